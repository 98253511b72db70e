#pragma once
// What whole-program tests of the storyboard share: the slides of the
// first track, their names, their rectangles and hot spots, a slide's
// button menus, a guard that lets the program close without asking, and a
// settled mouse drag on a view.

#include "editing/StoryboardLayout.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/Settle.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPoint>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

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

} // namespace vistrel::testing
