#pragma once
// What whole-program tests of the storyboard share: the slides of the
// first track, their names, their rectangles and hot spots, a slide's
// button menus, a guard that lets the program close without asking, a
// settled mouse drag on a view, a click on a slide, and files dragged from
// the file manager's list onto the storyboard.

#include "editing/StoryboardLayout.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/tests/FileManagerSupport.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/Settle.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPoint>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vistrel::testing {

// The entries of the project's first track, in order.
inline std::vector<PlayListEntry*> Slides(ProjektInfo* project)
{
    std::vector<PlayListEntry*> out;
    for (PlayListEntry* e = FirstTrackEntry(FirstTrack(project)); e; e = NextEntry(e))
        out.push_back(e);
    return out;
}

// The slide names, with "|" between.
inline std::string SlideNames(ProjektInfo* project)
{
    std::string names;
    for (PlayListEntry* e : Slides(project))
        names += std::string(names.empty() ? "" : "|") + e->name;
    return names;
}

// However a look ends, the program closes without asking.
struct Unchanged {
    ProjektInfo* project;
    ~Unchanged()
    {
        if (project)
            project->changeCounter = 0;
    }
};

// The centre of `r`.
inline QPoint Centre(const win::RECT& r) { return { (r.left + r.right) / 2, (r.top + r.bottom) / 2 }; }

// Where the storyboard draws `slide` of the first track.
inline win::RECT SlideRect(ProjektInfo* project, PlayListEntry* slide)
{
    win::RECT r {};
    EXPECT_TRUE(StoryboardLayout().ObjectRect(project, FirstTrack(project), slide, r));
    return r;
}

// The hot spot `spot` of `slide` of the first track (empty when the slide
// does not show it).
inline win::RECT SpotOf(ProjektInfo* project, PlayListEntry* slide, int spot)
{
    ObjectHotSpotRects spots {};
    StoryboardLayout().HitTestObject(project, FirstTrack(project), slide, -1, -1, spots);
    return spots[size_t(spot)];
}

// Clicks the slide's hot spot `spot` and chooses `path` in the menu it opens.
inline void ChooseFromSlideMenu(QWidget* view, ProjektInfo* project, PlayListEntry* slide, int spot, const QStringList& path)
{
    SCOPED_TRACE(path.join(" > ").toStdString());
    const win::RECT r = SpotOf(project, slide, spot);
    ASSERT_GT(r.right, r.left) << "the slide shows the button";
    PopupChooser chooser(path);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, Centre(r));
    EXPECT_TRUE(chooser.Chosen()) << chooser.Seen().join("\n").toStdString();
}

// A slide dragged with the mouse from `from` to `to` of the view.
inline void DragOnView(QWidget* view, QPoint from, QPoint to)
{
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    const QPoint step = (to - from) / 4;
    for (int i = 1; i <= 3; ++i)
        QTest::mouseMove(view, from + i * step);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
    Settle(120);
}

// A point on the storyboard's empty part, right of the slides.
inline QPoint StoryboardEmptyPart(ProjektInfo* project)
{
    ViewRegion const region = TrackViewRegion(TrackAt(project, 0), 0);
    return { region.left + region.width - 20, region.top + region.height / 2 };
}

// The user selects `names` of `folder` in the file list (a click, then Ctrl
// and a click on each other) and drags them onto the storyboard at `at`
// (its empty part when not given). Call under ASSERT_NO_FATAL_FAILURE.
inline void DragRowsOntoStoryboard(CAppListView& list, ProjektInfo* project, const std::filesystem::path& folder,
    const std::vector<std::string>& names, std::optional<QPoint> at = {})
{
    for (size_t i = 0; i < names.size(); ++i) {
        QModelIndex const row = list.Model().IndexOfPath((folder / names[i]).string());
        ASSERT_TRUE(row.isValid()) << names[i];
        ClickRow(list.ActiveView(), row, i == 0 ? Qt::NoModifier : Qt::ControlModifier);
    }
    ASSERT_EQ(list.SelectedPaths().size(), names.size());
    ASSERT_TRUE(DropListSelection(list, ArrangerOf(project), at ? *at : StoryboardEmptyPart(project)));
    QApplication::processEvents();
}

// A point on the slide's picture, away from its buttons and marks.
inline QPoint OnSlidePicture(ProjektInfo* project, PlayListEntry* slide)
{
    win::RECT const r = SlideRect(project, slide);
    return { (r.left + r.right) / 2, r.top + (r.bottom - r.top) * 2 / 5 };
}

// A click on the slide's picture, with `keys` held.
inline void ClickSlide(QWidget* view, ProjektInfo* project, PlayListEntry* slide, Qt::KeyboardModifiers keys = {})
{
    QTest::mouseClick(view, Qt::LeftButton, keys, OnSlidePicture(project, slide));
    QApplication::processEvents();
}

} // namespace vistrel::testing
