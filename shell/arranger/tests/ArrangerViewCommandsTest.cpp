// The commands the arranger view answers itself, sent along the view's
// command route as its menus and keys send them, in the running program
// with a slideshow of three photos on the timeline.

#include "editing/Markers.h"
#include "editing/Ranges.h"
#include "editing/Snapping.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "platform/ui/CommandTarget.h"
#include "resources/MainMenus.h"
#include "resources/MenuResources.h"
#include "shell/mainframe/MainMenus.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/arranger/tests/TimelineSlideshowProgram.h"
#include "shell/tests/PopupMenuSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

using vistrel::testing::WithTimelineSlideshow;
using vistrel::testing::StartMarker;
using vistrel::testing::Press;

TEST(ArrangerViewCommands, NumberedMarkersAreSetAndVisited)
{
    WithTimelineSlideshow([](vistrel::CMainFrame*, vistrel::ProjektInfo* project, shell::CRud4View* view) {
        using namespace vistrel;
        view->setFocus();
        const int32_t frame = int32_t(GetSnapUnit(project, kSnapUnitRaster));
        MoveCursorEntry(project, "S", 0, -1, false, false);
        for (int i = 0; i < 3; ++i)
            Press(view, Qt::Key_Right, Qt::ShiftModifier);
        ASSERT_EQ(StartMarker(project), 3 * frame);
        // "Set marker" 1 and 10 where the start marker stands.
        EXPECT_TRUE(ui::RouteCommand(view, 32843, 0));
        Press(view, Qt::Key_Right, Qt::ShiftModifier);
        EXPECT_TRUE(ui::RouteCommand(view, 32852, 0));
        ASSERT_NE(FindCursorEntry(project, "1"), nullptr);
        ASSERT_NE(FindCursorEntry(project, "10"), nullptr);
        EXPECT_EQ(GetCursorEntryPos(project, "1"), 3 * frame);
        EXPECT_EQ(GetCursorEntryPos(project, "10"), 4 * frame);
        EXPECT_EQ(FindCursorEntry(project, "2"), nullptr);

        // "Goto marker": the start marker and the range start go there.
        MoveCursorEntry(project, "S", 0, -1, false, false);
        EXPECT_TRUE(ui::RouteCommand(view, 32853, 0));
        EXPECT_EQ(StartMarker(project), 3 * frame);
        EXPECT_EQ(project->markedRange.start, 3 * frame);
        EXPECT_TRUE(ui::RouteCommand(view, 32862, 0));
        EXPECT_EQ(StartMarker(project), 4 * frame);
        // A marker that was never set leaves the start marker.
        EXPECT_TRUE(ui::RouteCommand(view, 32854, 0));
        EXPECT_EQ(StartMarker(project), 4 * frame);
    });
}

TEST(ArrangerViewCommands, RangesAreStoredAndMovedToTheEnds)
{
    WithTimelineSlideshow([](vistrel::CMainFrame*, vistrel::ProjektInfo* project, shell::CRud4View* view) {
        using namespace vistrel;
        const int32_t length = project->length;
        const int32_t a = length / 4, b = length / 2;
        SetRangeMarkers(project, a, b);
        ASSERT_EQ(project->markedRange.start, a);
        ASSERT_EQ(project->markedRange.end, b);

        // "F1" and "F6" keep the marked range.
        EXPECT_TRUE(ui::RouteCommand(view, 32820, 0));
        EXPECT_TRUE(ui::RouteCommand(view, 32825, 0));
        for (const char* name : { "F1", "F6" }) {
            const PlayListEntry* stored = FindRangeEntry(project, name);
            ASSERT_NE(stored, nullptr) << name;
            EXPECT_EQ(stored->start, a) << name;
            EXPECT_EQ(stored->end, b) << name;
        }
        EXPECT_EQ(FindRangeEntry(project, "F2"), nullptr);

        // The range's start to 0, then its end to the slideshow's end.
        EXPECT_TRUE(ui::RouteCommand(view, 32874, 0));
        EXPECT_EQ(project->markedRange.start, 0);
        EXPECT_EQ(project->markedRange.end, b);
        EXPECT_TRUE(ui::RouteCommand(view, 32875, 0));
        EXPECT_EQ(project->markedRange.start, 0);
        EXPECT_EQ(project->markedRange.end, length);

        // The copy the keyboard moves kept comes back.
        SetRangeMarkers(project, a, b);
        ASSERT_EQ(project->markedRange.start, a);
        EXPECT_TRUE(ui::RouteCommand(view, 32876, 0));
        EXPECT_EQ(project->markedRange.start, 0);
        EXPECT_EQ(project->markedRange.end, length);

        // Commands without an effect are still the view's.
        const BlockRange before = project->markedRange;
        EXPECT_TRUE(ui::RouteCommand(view, 32830, 0));
        EXPECT_TRUE(ui::RouteCommand(view, 32966, 0));
        EXPECT_EQ(project->markedRange.start, before.start);
        EXPECT_EQ(project->markedRange.end, before.end);
    });
}

TEST(ArrangerViewCommands, DisplayTypesAndTheStoryboardKey)
{
    WithTimelineSlideshow([](vistrel::CMainFrame*, vistrel::ProjektInfo* project, shell::CRud4View* view) {
        using namespace vistrel;
        view->setFocus();
        EXPECT_TRUE(ui::RouteCommand(view, 32947, 0));
        EXPECT_EQ(project->displayType, 1);
        EXPECT_TRUE(IsStoryboardDisplay(project));
        EXPECT_TRUE(ui::RouteCommand(view, 32946, 0));
        EXPECT_EQ(project->displayType, 2);
        EXPECT_FALSE(IsStoryboardDisplay(project));

        // Tab toggles between the storyboard and the timeline, and new
        // slideshows take the display.
        project->displayType = 0;
        const bool storyboard = IsStoryboardDisplay(project);
        Press(view, Qt::Key_Tab);
        EXPECT_NE(IsStoryboardDisplay(project), storyboard) << "arranger mode " << project->arrangerMode;
        EXPECT_EQ(Settings().ProjectDrawMode, project->displayType);
        EXPECT_TRUE(view->hasFocus()) << "Tab does not move the focus on";
        Press(view, Qt::Key_Tab);
        EXPECT_EQ(IsStoryboardDisplay(project), storyboard);
        EXPECT_EQ(Settings().ProjectDrawMode, project->displayType);
    });
}

// The Edit menu carries "Set marker" and "Goto marker"; their commands go
// from the main window to the active slideshow's view.
TEST(ArrangerViewCommands, MarkersFromTheEditMenu)
{
    WithTimelineSlideshow([](vistrel::CMainFrame* frame, vistrel::ProjektInfo* project, shell::CRud4View* view) {
        using namespace vistrel;
        ASSERT_EQ(GetActiveArrangerView(), view);
        const res::MenuResource* edit = res::FindMenuResource(res::kEditMenu);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(res::MenuStringOf(*edit, 32843), "Marker 1\t  Ctrl + Alt + 1");
        EXPECT_EQ(res::MenuStringOf(*edit, 32855), "Marker 3\t  Shift + 3");

        // The menu as the Edit button shows it: the popup with its markers,
        // enabled.
        QStringList markers;
        bool enabled = false;
        vistrel::testing::WhenMenuOpens([&](QMenu& menu) {
            for (QAction* action : menu.actions())
                if (action->menu() && action->text() == "Set marker")
                    for (QAction* item : action->menu()->actions()) {
                        markers << item->text();
                        enabled = enabled || item->isEnabled();
                    }
            QTest::keyClick(&menu, Qt::Key_Escape);
        });
        frame->ShowToolMenu(res::kEditMenu, QRect(view->mapToGlobal(QPoint(20, 20)), QSize(10, 10)), false);
        EXPECT_EQ(markers.size(), 3) << markers.join(", ").toStdString();
        EXPECT_TRUE(enabled);

        // What the menu's choice does: marker 1 at the start marker, and
        // back to it.
        const int32_t at = project->length / 3;
        MoveCursorEntry(project, "S", at, -1, false, false);
        EXPECT_TRUE(QueryMainCommandState(32843).enabled);
        EXPECT_TRUE(RouteMainCommand(*frame, 32843, 0));
        EXPECT_EQ(GetCursorEntryPos(project, "1"), GetCursorEntryPos(project, "S"));
        MoveCursorEntry(project, "S", 0, -1, false, false);
        EXPECT_TRUE(RouteMainCommand(*frame, 32853, 0));
        EXPECT_EQ(GetCursorEntryPos(project, "S"), GetCursorEntryPos(project, "1"));
        EXPECT_GT(GetCursorEntryPos(project, "S"), 0);
    });
}

} // namespace
