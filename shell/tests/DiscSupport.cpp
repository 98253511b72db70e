/*
 * Drives the main window through its own tool bar and arranger view, so a test takes the same
 * input path as a user. Failed checks are recorded in gtest, and the calling test carries on after
 * them.
 */
#include "shell/tests/DiscSupport.h"

#include "editing/ArrangementQueries.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/ProjektInfo.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainToolBar.h"
#include "shell/tests/MainRoadSupport.h"

#include <QTest>
#include <gtest/gtest.h>

namespace vistrel::testing {

double SavePhotoShow(ProjektInfo* project, const std::vector<std::string>& photos, const std::filesystem::path& dsq)
{
    shell::CRud4View* view = ViewOf(project);
    EXPECT_NE(view, nullptr);
    // EXPECT does not stop the function, and ASSERT cannot be used where a value is returned, so
    // null needs its own exit.
    if (!view)
        return 0.0;
    EXPECT_TRUE(DropFiles(*view, photos));
    EXPECT_EQ(SaveProjektFile(project, dsq.string(), 1, 0), 1);
    project->changeCounter = 0;
    // Arrangement units over units per second: an end of 250 at rate 100 gives 2.5.
    return double(GetArrangementEnd(project)) / project->rate;
}

void ClickToolButton(CMainFrame& frame, int index)
{
    auto* bar = dynamic_cast<MainToolBar*>(frame.ToolBar());
    ASSERT_NE(bar, nullptr);
    // Sent straight to the button, so it works even when another window covers it.
    bar->Button(index)->sendMessage(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MAKELPARAM(5, 5));
    bar->Button(index)->sendMessage(ui::WM_LBUTTONUP, 0, ui::MAKELPARAM(5, 5));
    QCoreApplication::processEvents();
}

void ChooseFromToolMenu(CMainFrame& frame, int index, const QStringList& path)
{
    SCOPED_TRACE(path.join(" > ").toStdString());
    const QRect button = frame.ToolBar()->ButtonScreenRect(index);
    // The click goes to whatever widget is on top at that screen point, so the button must be
    // uncovered.
    QWidget* under = QApplication::widgetAt(button.center());
    ASSERT_NE(under, nullptr) << "nothing under the tool button";
    // Must exist before the click, which may open the menu before it returns.
    PopupChooser chooser(path);
    QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFromGlobal(button.center()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(chooser.Chosen()) << chooser.Seen().join("\n").toStdString();
}

void ChooseFromFileMenu(CMainFrame& frame, const QStringList& path) { ChooseFromToolMenu(frame, 0, path); }

void ChooseFileMenuItem(CMainFrame& frame, const QString& item) { ChooseFromToolMenu(frame, 0, QStringList { item }); }

} // namespace vistrel::testing
