// Feedback while objects and their edges are dragged: the inverted outline,
// the ticks in the ruler and what the video monitor is asked to show.

#include "engine/services/VideoService.h"
#include "platform/gdi/DeviceContext.h"
#include "shell/arranger/DragFeedback.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/tests/ArrangerTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace vistrel::testing {
namespace {

    // The defaulted comparison lets whole lists of calls be compared, in order and number.
    struct MonitorCall {
        bool projectFrame; // RenderVideoFrame, else ShowObjectFrameInMonitor
        int32_t position;
        bool operator==(const MonitorCall&) const = default;
    };

    // Records the requests in the order they arrive instead of showing a frame, so a test can
    // check which of the two calls was made and with what position.
    class RecordingVideo : public VideoService {
    public:
        void RenderVideoFrame(ProjektInfo*, int32_t position) override { calls.push_back({ true, position }); }
        void ShowObjectFrameInMonitor(PlayListEntry*, int32_t position) override
        {
            calls.push_back({ false, position });
        }
        std::vector<MonitorCall> calls;
    };

    class DragFeedbackTest : public ArrangerTest {
    protected:
        void SetUp() override
        {
            ArrangerTest::SetUp();
            // The service is registered by address and belongs to the fixture, so TearDown has to
            // unregister it before the fixture is destroyed.
            RegisterVideoService(&video);
            Project()->rate = kRate;
            Project()->kind = kProjektWave;
            Project()->firstVisibleTrack[0] = 0;
            Project()->trackSpan[0] = 2;
            // 10 samples a pixel: view 0 shows 0 to 6000 samples on 600 pixels.
            int32_t* v = Track(0)->views[0];
            // With ten samples a pixel and the left edge at 20, sample s lies at x = 20 + s / 10;
            // the expected columns in the tests below follow from this.
            v[kViewLeft] = 20;
            v[kViewTop] = 40;
            v[kViewWidth] = 600;
            v[kViewHeight] = 100;
            v[kViewTopValue] = 32767;
            v[kViewBottomValue] = -32768;
            v[kViewFirstSample] = 0;
            v[kViewRightSample] = 6000;
            Track(0)->trackFlags = kTrackShowsFades | kTrackShowsVolumes;
        }
        void TearDown() override
        {
            RegisterVideoService(nullptr);
            FreeTrackDrawState(*Track(0));
            ForgetProjektDrawState(Project());
            ArrangerTest::TearDown();
        }
        // Counts the pixels that differ in a rectangle whose right and lower bounds are left out.
        // Both images must cover the rectangle.
        static int Changed(const QImage& a, const QImage& b, int x0, int y0, int x1, int y1)
        {
            int n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    n += a.pixel(x, y) != b.pixel(x, y);
            return n;
        }
        RecordingVideo video;
    };

    TEST_F(DragFeedbackTest, OutlineFollowsFadesAndVolumeAndComesOffAgain)
    {
        // From 1000 to 4000, fades of 500, at half volume: x 120 to 420,
        // ramps 50 pixels wide, the volume line halfway down the view.
        PlayListEntry* o = Add(0, 1000, 4000);
        o->drawnFadeIn = o->drawnFadeOut = 500;
        // 0x8000 is the middle of the range, so this is level 16384. It lies 16383 levels below
        // the top value 32767, which gives the 24 rows used below.
        o->volume = 0x8000 + 0x4000;
        QImage image(700, 200, QImage::Format_RGB32);
        // Inverting 0x404040 gives 0xBFBFBF, far enough from the fill to tell outline pixels from
        // untouched ones.
        image.fill(0x404040);
        const QImage before = image;
        {
            gdi::DeviceContext dc(image);
            DrawObjectDragOutline(dc, Project(), Track(0), 0, o);
        }
        const auto inverted = [&](int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) == 0xBFBFBF; };
        // The base line lies at 141, just below the view, whose last row is 139.
        const int bottom = 40 + 100 + 1;
        const int volumeY = 40 + 24; // 16383 x 100 / 65535, truncated
        EXPECT_TRUE(inverted(120, bottom));
        EXPECT_TRUE(inverted(300, bottom));
        EXPECT_TRUE(inverted(250, volumeY)); // the volume line between the ramps
        EXPECT_FALSE(inverted(150, volumeY)); // left of the fade-in's end
        EXPECT_TRUE(inverted(170, volumeY));
        // The ramp climbs from (120, 141) to (170, 64), so at x 145 it passes near row 102. Five
        // columns are searched to allow for how the line is rounded.
        int ramp = 0; // halfway up the fade-in, at x 145
        for (int x = 143; x <= 147; ++x)
            ramp += inverted(x, (volumeY + bottom) / 2);
        EXPECT_GE(ramp, 1);
        EXPECT_FALSE(inverted(450, bottom));
        {
            gdi::DeviceContext dc(image);
            // The same call with the object and view unchanged inverts the same pixels back.
            // Whoever moves the object must therefore take the outline off first, with the old
            // values.
            DrawObjectDragOutline(dc, Project(), Track(0), 0, o);
        }
        EXPECT_EQ(image, before);

        // A view starting in the middle of the fade-in: the ramp starts at the
        // view's left edge at its interpolated height.
        Track(0)->views[0][kViewFirstSample] = 1250;
        // Both ends move by 1250, which keeps ten samples a pixel. The fade-in runs from 1000 to
        // 1500, so the view starts at its middle, and at x 21 the ramp should be near row 101.
        Track(0)->views[0][kViewRightSample] = 7250;
        {
            gdi::DeviceContext dc(image);
            DrawObjectDragOutline(dc, Project(), Track(0), 0, o);
        }
        int cut = 0; // the ramp's end point itself is left out, as lines end
        for (int y = 95; y <= 102; ++y)
            cut += inverted(21, y);
        EXPECT_GE(cut, 1);
        EXPECT_TRUE(inverted(20, bottom));
        // The object begins 25 pixels left of the view, but nothing may be drawn over the columns
        // before the view's edge.
        EXPECT_EQ(Changed(image, before, 0, 0, 20, 200), 0);

        // Nothing in the storyboard display.
        image = before;
        // Only the display type differs from the earlier calls that did draw an outline.
        Project()->displayType = 1;
        {
            gdi::DeviceContext dc(image);
            DrawObjectDragOutline(dc, Project(), Track(0), 0, o);
        }
        EXPECT_EQ(image, before);
    }

    TEST_F(DragFeedbackTest, RulerTicksStandAboveTheViewInsideTheStrip)
    {
        QImage image(700, 200, QImage::Format_RGB32);
        image.fill(0x2060A0);
        const QImage before = image;
        {
            gdi::DeviceContext dc(image);
            DrawRulerPositionTicks(dc, Project(), 3000, -1);
        }
        // Sample 3000 is 300 pixels into the view, so its tick stands at x 320, black from row 25
        // to row 37.
        const int x = 20 + 300;
        for (int y = 40 - 15; y < 40 - 2; ++y)
            EXPECT_EQ(image.pixel(x, y) & 0xFFFFFF, 0u) << y;
        // Only the strip from 18 to 1 above the view changes.
        EXPECT_GT(Changed(image, before, 15, 22, 631, 39), 0);
        // These four checks surround the strip above, below, left and right. It reaches from
        // column 15 to 630, a little past the view's 20 to 619 on both sides.
        EXPECT_EQ(Changed(image, before, 0, 0, 700, 22), 0);
        EXPECT_EQ(Changed(image, before, 0, 39, 700, 200), 0);
        EXPECT_EQ(Changed(image, before, 0, 0, 15, 200), 0);
        EXPECT_EQ(Changed(image, before, 631, 0, 700, 200), 0);
    }

    TEST_F(DragFeedbackTest, MonitorShowsTheDraggedEdge)
    {
        SampleInfo picture {};
        picture.sampleFlags = kSamplePicture;
        SampleInfo title {};
        title.sampleFlags = kSampleTitle;
        // The object's place in the project and its range in the source differ by 8000, so a
        // position shows which of the two scales it was taken from.
        PlayListEntry* o = Add(0, 10000, 50000);
        o->sourceStart = 2000;
        o->sourceEnd = 42000;
        o->fadeIn = 300;
        o->fadeOut = 400;
        // For a picture the monitor gets the project's frame at a timeline position; for audio and
        // titles it gets the object's own frame at a source position.
        struct Row {
            SampleInfo* source;
            int kind;
            // Matters for the whole object: with false a picture moved as a whole asks for
            // nothing, while the edge rows ask for a frame even so.
            bool show;
            // An end edge asks for a position just inside the object, 50000 - 44 + 1 = 49957, and
            // a fade for its inner end, 2000 + 300 = 2300. A title moved as a whole shows the
            // middle of its source, 2000 + 40000 / 2 = 22000. The edge kind 6 asks for nothing.
            std::vector<MonitorCall> calls;
        } rows[] = {
            { &picture, kEdgeStart, false, { { true, 10000 } } },
            { &picture, kEdgeEnd, false, { { true, 50000 - 44 + 1 } } },
            { &picture, kEdgeFadeOut, false, { { true, 50000 - 400 } } },
            { &audio, kEdgeVolume, false, { { false, 2000 } } },
            { &audio, kEdgeEnd, false, { { false, 42000 - 44 + 1 } } },
            { &audio, kEdgeFadeIn, false, { { false, 2300 } } },
            { &picture, kEdgeWholeObject, false, {} },
            { &picture, kEdgeWholeObject, true, { { true, 10000 } } },
            { &title, kEdgeWholeObject, true, { { false, 2000 + 20000 } } },
            { &audio, kEdgeWholeObject, true, { { false, 2000 } } },
            { &audio, 6, true, {} },
        };
        for (const Row& r : rows) {
            // The recorder only adds to its list, so calls from the row before have to be dropped
            // here.
            video.calls.clear();
            o->sourceTrack = r.source;
            ShowObjectEdgeFeedback(Project(), Track(0), o, r.kind, r.show);
            EXPECT_EQ(video.calls, r.calls) << r.kind << " " << r.source->sampleFlags;
        }
    }

} // namespace
} // namespace vistrel::testing
