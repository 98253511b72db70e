#pragma once
// What the whole-program tests of the disc workspace share: the main tool
// bar's buttons pressed as a hand does, the tool bar's menus, and the
// disc's edit tab controls found by name, and a slideshow of photos saved
// for a disc.

#include <QApplication>
#include <QStringList>
#include <QWidget>

#include <filesystem>
#include <string>
#include <vector>

namespace vistrel {
class CMainFrame;
struct ProjektInfo;
}

namespace vistrel::testing {

/// Presses and releases the main tool bar's button `index` (2 the
/// slideshows, 3 the disc workspace, 6 the disc's New, 7 Open, 8 Save).
void ClickToolButton(CMainFrame& frame, int index);

/// Clicks the main tool bar's button `index` and chooses `path` from the
/// menu it opens.
void ChooseFromToolMenu(CMainFrame& frame, int index, const QStringList& path);

/// The same for the File button (the tool bar's first).
void ChooseFromFileMenu(CMainFrame& frame, const QStringList& path);
/// The same for one item of the File menu.
void ChooseFileMenuItem(CMainFrame& frame, const QString& item);

/// Drops `photos` on the arranger view of `project`, has the program save the
/// slideshow as `dsq` and leaves it unchanged; its length in seconds.
double SavePhotoShow(ProjektInfo* project, const std::vector<std::string>& photos, const std::filesystem::path& dsq);

/// The visible widget named `name` of type T, else null.
template <class T> T* FindShown(const char* name)
{
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == QLatin1String(name))
            if (auto* found = dynamic_cast<T*>(widget); found && found->isVisible())
                return found;
    return nullptr;
}

} // namespace vistrel::testing
