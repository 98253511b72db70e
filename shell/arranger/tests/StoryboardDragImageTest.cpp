// What the user sees while a slide is dragged along the running program's
// storyboard: the drag picture at the mouse with the slide in its frame,
// the red insertion mark, and the slide's own slot dimmed to half its
// brightness; after the release, wherever it happens, the slide is whole
// again.

#include "editing/StoryboardLayout.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"
#include "platform/testing/TestPaths.h"
#include "shell/arranger/BigCursor.h"
#include "shell/arranger/StoryboardLayoutAdapter.h"
#include "shell/arranger/StoryboardSkin.h"
#include "shell/arranger/tests/TimelineSlideshowProgram.h"
#include "shell/arranger/tests/ViewMouse.h"
#include "shell/arranger/tests/ViewShots.h"
#include "shell/tests/StoryboardSupport.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace vistrel;

using vistrel::testing::Mouse;

void Tab(QWidget* view)
{
    for (const QEvent::Type type : { QEvent::KeyPress, QEvent::KeyRelease }) {
        QKeyEvent event(type, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
    }
}

using vistrel::testing::Slides;
using vistrel::testing::Shot;

// The centre of the picture frame of the slide's slot.
QPoint PictureCentre(ProjektInfo* project, PlayListEntry* slide)
{
    win::RECT slot {}, frame {};
    EXPECT_TRUE(StoryboardLayout().ObjectRect(project, FirstTrack(project), slide, slot));
    EXPECT_TRUE(GetStoryboardSlideFrame(&frame));
    return { slot.left + GetStoryboardSlideSpacing() / 2 + (frame.left + frame.right) / 2,
        slot.top + (frame.top + frame.bottom) / 2 };
}

// The summed channels of the 9 x 9 pixels around `at`.
long Brightness(const QImage& shot, QPoint at)
{
    long sum = 0;
    for (int y = at.y() - 4; y <= at.y() + 4; ++y)
        for (int x = at.x() - 4; x <= at.x() + 4; ++x) {
            const QRgb c = shot.pixel(x, y);
            sum += qRed(c) + qGreen(c) + qBlue(c);
        }
    return sum;
}

// Runs `look` with the program's slideshow of three photos switched to the
// storyboard by its key (Tab).
void WithStoryboard(const std::function<void(ProjektInfo*, shell::CRud4View*)>& look)
{
    vistrel::testing::WithTimelineSlideshow([&](CMainFrame*, ProjektInfo* project, shell::CRud4View* view) {
        Tab(view);
        QCoreApplication::processEvents();
        ASSERT_TRUE(StoryboardLayout().IsStoryboardDisplay(project));
        ASSERT_EQ(Slides(project).size(), 3u);
        look(project, view);
    });
}

TEST(StoryboardDragImage, TheDraggedSlideIsDimmedInItsSlotAndTheImageCarriesIt)
{
    WithStoryboard([](ProjektInfo* project, shell::CRud4View* view) {
        const std::vector<PlayListEntry*> s = Slides(project);
        const QImage before = Shot(view);
        const QPoint bPicture = PictureCentre(project, s[1]);
        const long whole = Brightness(before, bPicture);
        ASSERT_GT(whole, 81 * 3 * 100) << "the orange middle of the second photo";
        win::RECT b {}, c {};
        ASSERT_TRUE(StoryboardLayout().ObjectRect(project, FirstTrack(project), s[1], b));
        ASSERT_TRUE(StoryboardLayout().ObjectRect(project, FirstTrack(project), s[2], c));
        const int y = (b.top + b.bottom) / 2;
        const QPoint from((b.left + b.right) / 2, y);
        const QPoint to(c.right - (c.right - c.left) / 4, y);

        Mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int k = 1; k <= 3; ++k)
            Mouse(view, QEvent::MouseMove, from + (to - from) * k / 3, Qt::LeftButton);
        ASSERT_TRUE(HasStoryboardDragFeedback(project));
        const QImage during = Shot(view);
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        EXPECT_TRUE(during.save(QString(VISTREL_SCREENSHOT_DIR) + "/storyboard-drag-dimmed.png"));

        // The slot shows the slide at 127/256 of its brightness.
        const double ratio = double(Brightness(during, bPicture)) / double(whole);
        EXPECT_GT(ratio, 0.45) << "dimmed, not blacked out";
        EXPECT_LT(ratio, 0.52) << "the slot shows the slide dimmed";
        // The other slides stay as they are.
        const QPoint aPicture = PictureCentre(project, s[0]);
        EXPECT_EQ(Brightness(during, aPicture), Brightness(before, aPicture));

        // The drag image (placed as the tool places it, kept in the
        // storyboard's area) shows the slide whole in its frame.
        const StoryboardDragMetrics m = StoryboardLayout().DragMetrics();
        win::RECT row {}, dragFrame {};
        ASSERT_TRUE(StoryboardLayout().TrackViewRect(project, FirstTrack(project), row));
        ASSERT_TRUE(GetStoryboardDragFrame(&dragFrame));
        win::RECT image {};
        image.left = to.x() - m.dragWidth / 2;
        image.top = row.top + (row.bottom - row.top - m.slideHeight) / 2 + m.dragOffsetY;
        image.right = image.left + m.dragWidth;
        image.bottom = image.top + m.slideHeight;
        image = MoveIntoArea(image, StoryboardArea(project));
        const QPoint carried(image.left + (dragFrame.left + dragFrame.right) / 2,
            image.top + (dragFrame.top + dragFrame.bottom) / 2);
        EXPECT_EQ(Brightness(during, carried), whole) << "the image carries the slide undimmed";
        EXPECT_EQ(during.pixel(carried), before.pixel(bPicture));

        Mouse(view, QEvent::MouseButtonRelease, to, Qt::NoButton);
        EXPECT_FALSE(HasStoryboardDragFeedback(project));
        const std::vector<PlayListEntry*> after = Slides(project);
        ASSERT_EQ(after[2], s[1]) << "the slide went behind the third";
        const QImage released = Shot(view);
        EXPECT_EQ(Brightness(released, PictureCentre(project, s[1])), whole) << "whole again in its new slot";
    });
}

// Wherever the release happens, the slide is whole again afterwards.
TEST(StoryboardDragImage, TheSlideIsWholeAgainAfterEveryRelease)
{
    WithStoryboard([](ProjektInfo* project, shell::CRud4View* view) {
        const std::vector<PlayListEntry*> s = Slides(project);
        const QImage before = Shot(view);
        const QPoint bPicture = PictureCentre(project, s[1]);
        const long whole = Brightness(before, bPicture);
        win::RECT b {}, row {};
        ASSERT_TRUE(StoryboardLayout().ObjectRect(project, FirstTrack(project), s[1], b));
        ASSERT_TRUE(StoryboardLayout().TrackViewRect(project, FirstTrack(project), row));
        const int y = (b.top + b.bottom) / 2;
        const QPoint from((b.left + b.right) / 2, y);
        struct Case {
            const char* what;
            QPoint to;
        };
        const Case cases[] = {
            { "on its own place", from + QPoint(6, 0) },
            { "back and forth on the row", from },
            { "below the storyboard row", QPoint(from.x() + 40, row.bottom + 20) },
        };
        for (const Case& k : cases) {
            Mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
            Mouse(view, QEvent::MouseMove, from + QPoint(20, 0), Qt::LeftButton);
            const double ratio = double(Brightness(Shot(view), bPicture)) / double(whole);
            EXPECT_LT(ratio, 0.52) << k.what << ": dimmed while dragged";
            Mouse(view, QEvent::MouseMove, k.to, Qt::LeftButton);
            Mouse(view, QEvent::MouseButtonRelease, k.to, Qt::NoButton);
            ASSERT_EQ(Slides(project), s) << k.what << ": not moved";
            EXPECT_EQ(Brightness(Shot(view), bPicture), whole) << k.what << ": whole again";
            // A new press right after the release (before any repaint)
            // starts from the whole slide too.
            Mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
            Mouse(view, QEvent::MouseMove, from + QPoint(20, 0), Qt::LeftButton);
            Mouse(view, QEvent::MouseButtonRelease, from, Qt::NoButton);
            EXPECT_EQ(Brightness(Shot(view), bPicture), whole) << k.what << ": whole after a second drag";
        }
    });
}

} // namespace
