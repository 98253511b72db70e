// The right button on the running program's timeline: the zoom menu over
// the ruler buttons and the start marker's handle, none over the end
// marker's, and the current object's menu id by its source.

#include "editing/Markers.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "shell/arranger/ArrangerMenus.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/Rulers.h"
#include "shell/arranger/TimelineScroll.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/arranger/tests/TimelineSlideshowProgram.h"
#include "shell/arranger/tests/ViewMouse.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using vistrel::testing::WithTimelineSlideshow;

// Watches for the next popup menu: its item texts, then `choose` (an item
// starting with that text) or Escape.
class MenuWatch {
public:
    explicit MenuWatch(QString choose = {})
        : m_choose(std::move(choose))
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            m_poll.stop();
            for (QAction* action : menu->actions()) {
                items << action->text();
                if (!m_choose.isEmpty() && action->text().startsWith(m_choose))
                    menu->setActiveAction(action);
            }
            QTest::keyClick(menu, m_choose.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
        });
        m_poll.start();
    }
    QStringList items;

private:
    QString m_choose;
    QTimer m_poll;
};

void RightClick(QWidget* view, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(view->mapToGlobal(at)), Qt::RightButton,
        Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(view->mapToGlobal(at)), Qt::RightButton,
        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &release);
}

using vistrel::testing::Click;

TEST(ArrangerMenus, ZoomMenuOnTheRulerButtonsAndTheStartMarker)
{
    WithTimelineSlideshow([](vistrel::CMainFrame*, vistrel::ProjektInfo* project, shell::CRud4View* view) {
        using namespace vistrel;
        const int32_t* first = FirstTrack(project)->views[0];
        const int32_t whole = first[kViewRightSample] - first[kViewFirstSample];
        project->markedRange.start = project->markedRange.end = 0;
        ZoomInView(project, true);
        ASSERT_LT(first[kViewRightSample] - first[kViewFirstSample], whole);

        // On the zoom-in button: the three zoom commands; "entire slideshow"
        // shows it all again.
        const RulerButton& zoomIn = DrawStateOf(project).buttons[0][kRulerZoomIn];
        {
            MenuWatch watch("Zoom to show entire slideshow");
            RightClick(view, QPoint(zoomIn.left + zoomIn.width / 2, zoomIn.top + zoomIn.height / 2));
            ASSERT_EQ(watch.items.size(), 3) << watch.items.join(", ").toStdString();
            EXPECT_TRUE(watch.items[0].startsWith("Zoom to range between start"));
            EXPECT_TRUE(watch.items[2].startsWith("Zoom to show many pictures"));
        }
        EXPECT_EQ(first[kViewFirstSample], 0);
        EXPECT_EQ(first[kViewRightSample] - first[kViewFirstSample], whole);

        // On the start marker's handle the zoom menu; on the end marker's
        // none.
        SetRangeMarkers(project, project->length / 4, project->length / 2);
        const ViewRegion region = TrackViewRegion(FirstTrack(project), 0);
        const int y = first[kViewTop] - 8;
        {
            MenuWatch watch;
            RightClick(view, QPoint(SampleToViewX(project->length / 4, region, project) + 3, y));
            EXPECT_EQ(watch.items.size(), 3) << "the start marker's handle";
        }
        {
            MenuWatch watch;
            RightClick(view, QPoint(SampleToViewX(project->length / 2, region, project) - 3, y));
            EXPECT_TRUE(watch.items.isEmpty()) << "the end marker's handle";
        }
        EXPECT_EQ(GetCursorEntryPos(project, "S"), project->length / 4) << "a right click moves no marker";
        EXPECT_EQ(GetCursorEntryPos(project, "E"), project->length / 2);
    });
}

TEST(ArrangerMenus, ObjectMenuFollowsTheCurrentObjectsSource)
{
    WithTimelineSlideshow([](vistrel::CMainFrame*, vistrel::ProjektInfo* project, shell::CRud4View* view) {
        using namespace vistrel;
        EXPECT_EQ(shell::ObjectContextMenuId(project), 0u) << "no current object";
        PlayListEntry* photo = AsEntry(FirstNode(&FirstTrack(project)->playList));
        ASSERT_NE(photo, nullptr);
        // A left click on the photo selects it and makes it current.
        const ViewRegion region = TrackViewRegion(FirstTrack(project), 0);
        const QPoint on((SampleToViewX(photo->start, region, project) + SampleToViewX(photo->end, region, project)) / 2,
            FirstTrack(project)->views[0][kViewTop] + FirstTrack(project)->views[0][kViewHeight] / 2);
        Click(view, on);
        ASSERT_TRUE(photo->flags & kEntrySelected);
        EXPECT_EQ(shell::ObjectContextMenuId(project), shell::kVideoObjectMenu) << "a picture's menu";
        // The picture menu is the slide's picture effects menu.
        MenuWatch watch;
        RightClick(view, on);
        EXPECT_FALSE(watch.items.isEmpty());

        // A left click on an empty place of another track deselects it: no
        // object menu then.
        SampleInfo* other = TrackAt(project, 1);
        ASSERT_NE(other, nullptr);
        ASSERT_EQ(other->entryCount, 0);
        const QPoint empty(on.x(), other->views[0][kViewTop] + other->views[0][kViewHeight] / 2);
        Click(view, empty);
        ASSERT_FALSE(photo->flags & kEntrySelected);
        EXPECT_EQ(shell::ObjectContextMenuId(project), 0u);
    });
}

} // namespace
