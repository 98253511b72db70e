#pragma once
// What the tests of the running program's file manager share: its file
// list, the user's mouse and keys on it, its drag dropped on a window,
// photos and a border made for it by ImageMagick, the objects its drops
// place on a slideshow's tracks, and the file manager's keys in the ini
// file.

#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "explorer/frame/InputFrameWnd.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/AppListView.h"
#include "explorer/list/FileListModel.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/win/Profile.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/tests/ProgramInProcess.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace vistrel::testing {

/// The list of the first file manager; null while there is none.
inline vistrel::CAppListView* FileList()
{
    vistrel::CInputFrameWnd* manager = vistrel::GetInputFrame(0);
    return manager ? manager->PaneHost()->GetListPane() : nullptr;
}

/// One left-button mouse event in the middle of the row `index`, with the
/// keys `modifiers` held.
inline void MouseOnRow(QAbstractItemView* view, const QModelIndex& index, QEvent::Type type,
    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QPoint const at = view->visualRect(index).center();
    QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(view->viewport(), &event);
}

/// A click on the row `index`; with Ctrl held it adds the row to the
/// selection.
inline void ClickRow(QAbstractItemView* view, const QModelIndex& index,
    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    MouseOnRow(view, index, QEvent::MouseButtonPress, modifiers);
    MouseOnRow(view, index, QEvent::MouseButtonRelease, modifiers);
}

/// A click on the row of the file `path`, the previews it starts stopped:
/// the file is the list's selection. Call under ASSERT_NO_FATAL_FAILURE.
inline void SelectListedFile(vistrel::CAppListView& list, const std::string& path)
{
    QModelIndex const row = list.Model().IndexOfPath(path);
    ASSERT_TRUE(row.isValid()) << "the file manager lists it";
    ClickRow(list.ActiveView(), row);
    list.StopAllPreviews();
}

/// The end of a drag of the list's selected rows over `target` at `at` (in
/// `target`'s coordinates): the drag the list's view would start, carrying
/// the list's data of its selection, enters, moves and is dropped there
/// (offscreen Qt runs no real drag). False when `target` refused it.
inline bool DropListSelection(vistrel::CAppListView& list, QWidget* target, QPoint at)
{
    QAbstractItemView* view = list.ActiveView();
    std::unique_ptr<QMimeData> data(
        view->model()->mimeData(view->selectionModel()->selectedIndexes()));
    if (!data)
        return false;
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return enter.isAccepted() && move.isAccepted() && drop.isAccepted();
}

inline void DoubleClickRow(QAbstractItemView* view, const QModelIndex& index)
{
    ClickRow(view, index);
    MouseOnRow(view, index, QEvent::MouseButtonDblClick);
    MouseOnRow(view, index, QEvent::MouseButtonRelease);
}

/// The user double-clicks the rows of `names` in `folder`, one after the
/// other.
inline void DoubleClickRows(vistrel::CAppListView& list, const std::filesystem::path& folder,
    std::initializer_list<const char*> names)
{
    for (const char* name : names)
        DoubleClickRow(list.ActiveView(), list.Model().IndexOfPath((folder / name).string()));
}

/// A key pressed and let go on `target`.
inline void PressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(target, &release);
}

/// Makes `folder` with a 320x240 gradient photo (by ImageMagick) for each of `names`.
inline void MakeGradientPhotos(const std::filesystem::path& folder, std::initializer_list<const char*> names)
{
    std::filesystem::create_directories(folder);
    for (const char* name : names)
        ASSERT_EQ(vistrel::testing::RunProgram(
                      { "convert", "-size", "320x240", "gradient:#2F7FE0-#F4D35E", (folder / name).string() }),
            0)
            << name;
}

/// Makes the border picture "Gold.jpg", plain gold (by ImageMagick), in the
/// folder `borders`.
inline void MakeGoldBorder(const std::filesystem::path& borders)
{
    std::filesystem::create_directories(borders);
    ASSERT_EQ(vistrel::testing::RunProgram(
                  { "convert", "-size", "320x240", "xc:#E3B341", (borders / "Gold.jpg").string() }),
        0);
}

/// The objects on `track` in track order, without its automatic markers.
inline std::vector<vistrel::PlayListEntry*> TrackObjects(const vistrel::SampleInfo* track)
{
    std::vector<vistrel::PlayListEntry*> objects;
    for (vistrel::ListNode* n = vistrel::FirstNode(&track->playList); n; n = vistrel::NextNode(n))
        if (!(vistrel::AsEntry(n)->flags & vistrel::kEntryAutoMarker))
            objects.push_back(vistrel::AsEntry(n));
    return objects;
}

/// The arranger view of `project`; null when it has none.
inline shell::CRud4View* ArrangerOf(vistrel::ProjektInfo* project)
{
    return dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
}

/// The first storyboard row of `project`; null when it shows none.
inline vistrel::SampleInfo* StoryboardRow(vistrel::ProjektInfo* project)
{
    for (int t = 0; t < project->trackCount; ++t)
        if (vistrel::IsStoryboardTrack(vistrel::TrackAt(project, t), project))
            return vistrel::TrackAt(project, t);
    return nullptr;
}

/// Runs the program in this process with the first file manager showing
/// `folder` and calls `look` with the main window and its file list; the
/// program must get through `look` and end cleanly.
inline void WithFileListAt(const std::filesystem::path& folder,
    const std::function<void(vistrel::CMainFrame&, vistrel::CAppListView&)>& look)
{
    bool looked = false;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        vistrel::ShowFolderInFileManager(0, folder.string());
        vistrel::CAppListView* list = FileList();
        ASSERT_NE(list, nullptr);
        look(frame, *list);
        looked = !::testing::Test::HasFatalFailure();
    }), 0);
    EXPECT_TRUE(looked);
}

/// Fails for every message box or question the program showed.
inline void ExpectNoMessages(const ui::ScriptedRequesters& requesters)
{
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "unexpected message: " << shown.text;
}

/// The key `key` of the first file manager's section of the program's ini
/// file; "<missing>" when it is not there.
inline std::string FileManagerIniText(const char* key)
{
    char buffer[300] = {};
    win::GetPrivateProfileString("Input Section 0", key, "<missing>", buffer, sizeof buffer,
        vistrel::ProgramIniPath().string().c_str());
    return buffer;
}

} // namespace vistrel::testing
