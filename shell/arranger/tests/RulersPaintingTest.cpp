// Rulers, the paint pipeline of track views and the redraw entry points:
// tick steps and labels, the overview range, the image cache seen through
// repeated paints, the re-entry guard, titles and the small helpers.

#include "editing/Markers.h"
#include "editing/Ranges.h"
#include "editing/TimeFormats.h"
#include "platform/testing/TestPaths.h"
#include "shell/arranger/ArrangerSkin.h"
#include "engine/projects/Objects.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/gdi/DeviceContext.h"
#include "shell/arranger/DrawingHelpers.h"
#include "shell/arranger/ObjectDrawing.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/Redraw.h"
#include "shell/arranger/Rulers.h"
#include "shell/arranger/TrackViewPainting.h"
#include "shell/arranger/tests/ArrangerTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vistrel::testing {
namespace {

    // One window image for every project.
    class TestWindows : public ProjektWindows {
    public:
        // Every project of a test draws into this one image, 800 by 400 pixels on a dark grey
        // ground, so a test can read back any pixel that was painted.
        TestWindows() : image(800, 400, QImage::Format_RGB32) { image.fill(0x404040); }
        // Stands in for asking a window for its context. The caller owns the result until it hands
        // it to ReleaseDC, which deletes it, so the two calls must come in pairs.
        gdi::DeviceContext* GetDC(ProjektInfo*) override
        {
            // A closed window yields null and leaves `dcs` as it was, so the counter tells how
            // many contexts were really handed out.
            if (!open)
                return nullptr;
            ++dcs;
            // The new context paints straight into `image`, so the pixels stay there after the
            // context is released.
            return new gdi::DeviceContext(image);
        }
        void ReleaseDC(ProjektInfo*, gdi::DeviceContext* dc) override { delete dc; }
        int ClientWidth(ProjektInfo*) override { return image.width(); }
        void SetTitle(ProjektInfo*, const std::string& t) override { title = t; }
        QImage image;
        bool open = true;
        int dcs = 0;
        std::string title;
    };

    // Sets up two tracks, one view each, at a known scale. The pixel positions expected in the
    // tests follow from the numbers in SetUp, so changing one of them shifts the expectations too.
    class RulersPaintingTest : public ArrangerTest {
    protected:
        void SetUp() override
        {
            ArrangerTest::SetUp();
            // The registry gets the address of a member of this fixture, which is why TearDown has
            // to take it out again before the fixture is destroyed.
            RegisterProjektWindows(&windows);
            Project()->rate = kRate;
            // 120 beats a minute with 4 beats to the bar make a beat 500 ms and a bar 2000 ms. The
            // bar and beat steps in the tests are fractions and multiples of that bar.
            Project()->tempo = 120.0;
            Project()->beatsPerBar = 4;
            // 96 ticks to the beat, so half a beat reads as 48 in a label's third field.
            Project()->tickBase = 96;
            Project()->viewCount = 1;
            // The single view column starts at track 0 and spans two tracks. Tests that want one
            // track on show lower the span to 1.
            Project()->firstVisibleTrack[0] = 0;
            Project()->trackSpan[0] = 2;
            titleSource.sampleFlags = kSampleTitle;
            // The views stand at x 40 with their tops at 30 and 130. 600 pixels for 12 seconds
            // give 50 pixels a second.
            for (int n = 0; n < 2; ++n)
                SetView(n, 40, 30 + n * 100, 600, 80, 0, 12 * kRate);
        }
        // Releases what painting attached to the objects and tracks while these still exist, and
        // hands over to the base class last. The loop covers tracks 0 and 1, the two that the
        // tests here put objects on.
        void TearDown() override
        {
            for (int n = 0; n < 2; ++n) {
                for (ListNode* node = FirstNode(&Track(n)->playList); node; node = NextNode(node))
                    FreeObjectImageCache(*AsEntry(node));
                FreeTrackDrawState(*Track(n));
            }
            ForgetProjektDrawState(Project());
            // `windows` dies with the fixture, so the registry must not keep its address beyond
            // this point.
            RegisterProjektWindows(nullptr);
            ArrangerTest::TearDown();
        }
        // Fills the first view of track n by hand, in place of a layout run. Position and size are
        // in pixels, first and last in samples; the value range is set to the full span of 16-bit
        // samples.
        void SetView(int n, int left, int top, int width, int height, int32_t first, int32_t last)
        {
            int32_t* v = Track(n)->views[0];
            v[kViewLeft] = left;
            v[kViewTop] = top;
            v[kViewWidth] = width;
            v[kViewHeight] = height;
            v[kViewTopValue] = 32767;
            v[kViewBottomValue] = -32768;
            v[kViewFirstSample] = first;
            v[kViewRightSample] = last;
        }
        // Adds an object from start to end, in samples, with the shared title source and a fixed
        // colour. Tests about slides afterwards point sourceTrack at a picture source of their
        // own.
        PlayListEntry* Picture(int n, int32_t start, int32_t end)
        {
            PlayListEntry* o = Add(n, start, end);
            o->sourceTrack = &titleSource;
            o->firstColour = 0x806040;
            return o;
        }
        // Sums how often the images of the track's objects have been rendered. An object without a
        // cache adds nothing, so a sum that stays the same across a paint shows that the cached
        // images were used.
        int Renders(int n)
        {
            int sum = 0;
            for (ListNode* node = FirstNode(&Track(n)->playList); node; node = NextNode(node))
                if (const ObjectImageCache* c = GetObjectImageCache(AsEntry(node)))
                    sum += c->renders;
            return sum;
        }
        TestWindows windows;
        SampleInfo titleSource {};
    };

    TEST_F(RulersPaintingTest, TickStepsAndLabelsFollowTheTimeFormat)
    {
        // One expected entry of the step tables. The step is in milliseconds for the bar and time
        // code formats and in samples for the sample format.
        struct Row {
            int32_t format;
            double fps;
            int index;
            double step; // table unit
        };
        // The bar rows scale with the 2000 ms bar: 2000 / 16 = 125. The time code rows scale with
        // the frame: 1000 / 25 = 40 ms, five of them 200, while at 5 fps two frames of 200 ms make
        // 400. Index 13 lies past the thirteen bar steps and gives the huge 1e9, and -1 marks a
        // format that has no ticks.
        const Row rows[] = {
            { kTimeFormatBarsBeats, 25, 0, 125 }, // a/16 of a 2000 ms bar
            { kTimeFormatBarsBeats, 25, 4, 2000 },
            { kTimeFormatBarsBeats, 25, 12, 1024000 },
            { kTimeFormatBarsBeats, 25, 13, 1e9 },
            { kTimeFormatSmpte, 25, 0, 40 },
            { kTimeFormatSmpte, 25, 1, 200 }, // five frames from 10 fps
            { kTimeFormatSmpte, 5, 1, 400 }, // two frames from 2 fps
            { kTimeFormatSmpte, 1.9, 0, 1000 / 1.9 },
            { kTimeFormatSmpte, 1.9, 1, 1000 / 1.9 }, // one frame below 2 fps
            { kTimeFormatSmpte25, 25, 2, 1000 },
            { kTimeFormatSamples, 25, 17, 500000 },
            { kTimeFormatCd, 25, 0, -1 },
            { kTimeFormatFeet16mm, 25, 0, -1 },
            { kTimeFormatClock, 25, 0, -1 },
        };
        for (const Row& r : rows) {
            Project()->timeFormat = r.format;
            // The tables are built anew for each row, because the frame steps depend on the frame
            // rate passed in and the bar steps on the project's tempo.
            const TickTables t = BuildTickTables(Project(), r.fps);
            EXPECT_NEAR(GetTickStep(t, r.format, r.index), r.step, 1e-6) << r.format << " " << r.fps << " " << r.index;
        }

        // Bar:beat labels at 120 BPM over 12 seconds (6 bars) of 600 pixels.
        Project()->timeFormat = kTimeFormatBarsBeats;
        const ViewRegion view = View(0, 30, 600, 80, 0, 12 * kRate);
        const ViewTicks ticks = CalcViewTicks(Project(), view, 25);
        ASSERT_TRUE(ticks.valid);
        // At 120 beats a minute a beat lasts half a second, which is half the sample rate.
        const double beat = kRate / 2.0;
        EXPECT_GE(ticks.majorStep, beat);
        // Bars and beats count from one, so position 0 reads "1:1". Five beats on, one full bar
        // and one beat have passed, which gives "2:2".
        EXPECT_EQ(FormatTickLabel(Project(), view, ticks, 0, 25), "1:1");
        EXPECT_EQ(FormatTickLabel(Project(), view, ticks, 5 * beat, 25), "2:2");
        // With a major step below a beat, two fields could not tell neighbouring labels apart, so
        // the tick field is added: half a beat is 48 of 96 ticks.
        ViewTicks quarter = ticks;
        quarter.majorStep = beat / 4;
        EXPECT_EQ(FormatTickLabel(Project(), view, quarter, beat / 2, 25), "1:1:48");
        // The first major tick is the roundest position inside one step.
        EXPECT_GT(ticks.firstMajor, 0);
        EXPECT_LE(ticks.firstMajor, ticks.majorStep);
        // Up to two finer steps lie below the major one. At index 0 or 1 the table has fewer than
        // two to offer, so the count falls to the index itself.
        EXPECT_EQ(ticks.minorCount, ticks.index >= 2 ? 2 : ticks.index);

        // Formats without ticks draw neither grid nor labels.
        QImage image(700, 200, QImage::Format_RGB32);
        image.fill(0x123456);
        // QImage copies share their pixels until one of them is written to, so painting into
        // `image` leaves `before` as it is.
        const QImage before = image;
        // This format's step is -1, as in the rows above, so the call has to leave the image
        // untouched to the last pixel.
        Project()->timeFormat = kTimeFormatCd;
        Project()->kind = kProjektWave;
        {
            // The inner block ends the context, and with it the painting, before the image is
            // compared.
            gdi::DeviceContext dc(image);
            DrawTimeGrid(dc, Project(), View(40, 60, 600, 80, 0, 12 * kRate), false, 0);
        }
        EXPECT_EQ(image, before);
        // The same call with a format that has ticks is the counter-check: without it the equality
        // above would also hold for a grid that draws nothing at all.
        Project()->timeFormat = kTimeFormatBarsBeats;
        {
            gdi::DeviceContext dc(image);
            DrawTimeGrid(dc, Project(), View(40, 60, 600, 80, 0, 12 * kRate), false, 0);
        }
        EXPECT_NE(image, before);
    }

    // The ruler strip and the grid, pixel by pixel, against the step tables
    // for a few zooms and time formats: the major step is the first table
    // step wider than the text of the view's last position and a "0", the
    // two below it are the minor steps. From a view starting at a position
    // that every step divides, the ticks of step m stand at m, 2m, ...; the
    // finest minor step ticks 1 pixel just above the view, the other minor
    // step 3 pixels, and each major step draws a grid line through it. A
    // wave project's strip ends above the view's frame line, which takes
    // the row just above the view: there only the upper 2 pixels of the
    // longer ticks show.
    TEST_F(RulersPaintingTest, TicksAndGridLinesStandAtTheTableSteps)
    {
        // The steps are written out here and not taken from BuildTickTables, so that an error in
        // those tables cannot confirm itself.
        const double samples[] = { 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000,
            100000, 200000, 500000 };
        const double a = 2000; // one bar at 120 beats per minute, in ms
        // The list goes from 64 bars straight to 256. Its thirteenth entry, 512 bars or 1024000
        // ms, is the one the tick step test expects at index 12.
        const double bars[] = { a / 16, a / 8, a / 4, a / 2, a, 2 * a, 4 * a, 8 * a, 16 * a, 32 * a, 64 * a,
            256 * a, 512 * a };
        const double frame = 40; // ms at 25 frames per second
        const double timeCode[] = { frame, 5 * frame, 1000, 2000, 5000, 10000, 30000, 60000, 120000, 300000,
            600000, 3600000 };
        // The rows mix both project kinds, since their strips differ, with wide and narrow ranges.
        // The second one starts far from zero, so that ticks counted from sample 0 and ticks
        // counted from the view's start would show a difference in the arithmetic.
        struct Row {
            int32_t kind;
            int32_t format;
            int32_t first, last;
        } rows[] = {
            { kProjektWave, kTimeFormatSamples, 0, 60000 },
            { kProjektWave, kTimeFormatSamples, 1000000, 1006000 },
            { kProjektWave, kTimeFormatSmpte, 0, 60 * kRate },
            { kProjektSlideshow, kTimeFormatBarsBeats, 0, 12 * kRate },
            { kProjektSlideshow, kTimeFormatBarsBeats, 0, 3 * kRate },
            { kProjektSlideshow, kTimeFormatSmpte, 0, 10 * kRate },
        };
        // The 40 ms frame above holds for 25 frames a second only, so a different program setting
        // stops the test here and not in a flood of tick errors.
        ASSERT_EQ(ProgramFramesPerSecond(), 25.0);
        // Pure green has its one set byte in the middle, so it reads the same in a COLORREF and in
        // a QImage pixel, whose red and blue lie the other way round.
        Settings().GridColor = 0x00FF00;
        constexpr int kLeft = 40, kTop = 60, kWidth = 600, kHeight = 80;
        for (const Row& r : rows) {
            SCOPED_TRACE(std::to_string(r.format) + " from " + std::to_string(r.first) + " to "
                + std::to_string(r.last));
            Project()->kind = r.kind;
            Project()->timeFormat = r.format;
            const ViewRegion view = View(kLeft, kTop, kWidth, kHeight, r.first, r.last);
            // The steps in samples, from the tables as listed.
            std::vector<double> table;
            if (r.format == kTimeFormatSamples)
                table.assign(std::begin(samples), std::end(samples));
            // Bar and time code steps come in milliseconds and are turned into samples, so that
            // one search serves all three formats. The sample table was already filled above, and
            // this list is then empty.
            for (double ms : r.format == kTimeFormatBarsBeats ? std::vector<double>(std::begin(bars), std::end(bars))
                     : r.format == kTimeFormatSmpte           ? std::vector<double>(std::begin(timeCode), std::end(timeCode))
                                                              : std::vector<double> {})
                table.push_back(ms * kRate / 1000);
            const double span = r.last - r.first;
            // The label's width in pixels, turned into samples at span / kWidth samples a pixel.
            // In the first row that is 100 samples a pixel: a text 40 pixels wide would need 4000
            // samples, and the step chosen would be 5000.
            const double minimum = GetAppFontTextWidth(FormatPositionAs(r.format, *Project(), r.last, 0, false) + "0")
                * span / kWidth;
            size_t i = 0;
            // A step exactly as wide as the text is passed over too, as labels would touch. The
            // loop has no end check, so a row added above must keep the minimum below its table's
            // last step.
            while (table[i] <= minimum)
                ++i;
            // The two minor steps are read at i - 1 and i - 2, so the view must not be zoomed in
            // so far that the major step is one of the first two.
            ASSERT_GE(i, 2u);
            const double major = table[i], coarse = table[i - 1], fine = table[i - 2];
            // The pixel columns of a step's positions, the view's first sample left out. Positions
            // are cut to whole samples before they are scaled: at 44100 Hz a step of 125 ms is
            // 5512.5 samples, so its first tick lies at 5512. With 60000 samples on show, sample
            // 5000 falls on 40 + 50 = 90. A set is used because close positions can share a
            // column.
            auto columns = [&](double step) {
                std::set<int> xs;
                for (double t = r.first + step; t <= r.last; t += step)
                    xs.insert(kLeft + int(std::lround((double(int32_t(t)) - r.first) * kWidth / span)));
                return xs;
            };

            QImage image(700, 200, QImage::Format_RGB32);
            image.fill(0x123456);
            {
                gdi::DeviceContext dc(image);
                DrawTimeGrid(dc, Project(), view, true, 0);
            }
            const bool slideshow = r.kind == kProjektSlideshow;
            const QRgb tick = slideshow ? qRgb(0x9B, 0xA1, 0xA8) : qRgb(0, 0, 0);
            const std::set<int> coarseTicks = columns(coarse);
            const std::set<int> fineTicks = columns(fine);
            const std::set<int> majorTicks = columns(major);
            // Row 59 for a slideshow and row 58 for a wave project, where row 59 belongs to the
            // frame line.
            const int below = slideshow ? kTop - 1 : kTop - 2; // the strip's lowest row
            int mismatches = 0;
            for (int x = kLeft; x <= kLeft + kWidth; ++x) {
                // Measures the tick from the strip's lowest row upwards and stops at 3 pixels.
                // Setting the alpha byte makes the comparison independent of what the RGB32 image
                // holds there.
                int length = 0;
                while (length < 3 && (image.pixel(x, below - length) | 0xFF000000) == tick)
                    ++length;
                // The coarse step is asked first, because its positions can fall on fine ones and
                // the longer tick wins. The major step has no length of its own here: at steps
                // 1000, 2000 and 5000, position 5000 is no multiple of 2000 and would show as a
                // fine tick.
                const int want = coarseTicks.count(x) ? (slideshow ? 3 : 2) : (fineTicks.count(x) && slideshow ? 1 : 0);
                // Each wrong column is counted, but only the first five are reported, so that a
                // shifted grid does not bury the log. The count as a whole is checked after the
                // loop.
                if (length != want && ++mismatches <= 5)
                    ADD_FAILURE() << "tick at x " << x << " is " << length << " pixels long, want " << want;
                if (!slideshow && (image.pixel(x, kTop - 1) & 0xFFFFFF) != 0x123456 && ++mismatches <= 5)
                    ADD_FAILURE() << "the frame row is drawn at x " << x;
                // One row at half height decides where the grid lines are. That they reach the
                // view's first and last row is checked separately below.
                const bool grid = (image.pixel(x, kTop + kHeight / 2) & 0xFFFFFF) == 0x00FF00;
                if (grid != (majorTicks.count(x) > 0) && ++mismatches <= 5)
                    ADD_FAILURE() << "grid line at x " << x << ": " << grid;
            }
            EXPECT_EQ(mismatches, 0);
            // Without at least two major lines the column comparison would say little about their
            // distance.
            EXPECT_GE(majorTicks.size(), 2u);
            for (int x : majorTicks) {
                EXPECT_EQ(image.pixel(x, kTop) & 0xFFFFFF, 0x00FF00u) << x;
                EXPECT_EQ(image.pixel(x, kTop + kHeight - 1) & 0xFFFFFF, 0x00FF00u) << x;
            }
            // The labels read on the strip: black on a wave project's light
            // strip, the skin's text colour on a slideshow's dark band.
            int ink = 0;
            // Rows 43 to 55 hold the label text. The range ends above the longest tick, which
            // reaches up to row 57, so ticks do not count as ink.
            for (int y = kTop - 17; y < kTop - 4; ++y)
                for (int x = kLeft; x < kLeft + kWidth; ++x)
                    ink += slideshow ? qGray(image.pixel(x, y)) > 0xC0 : qGray(image.pixel(x, y)) < 0x40;
            EXPECT_GT(ink, 10);
        }
    }

    TEST_F(RulersPaintingTest, OverviewRangeOfAnEmptyProjectAndThumbs)
    {
        Project()->kind = kProjektWave;
        Project()->length = 0;
        // Starting from -1 shows that both ends of the range are really written, also for a
        // project of length zero.
        int32_t first = -1, last = -1;
        OverviewRange(Project(), first, last);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(last, 16000);
        ViewRegion bar = View(40, 150, 600, 12, 0, 0);
        win::RECT thumb {};
        // A project without length has no scale to place a thumb on, so the function reports
        // false.
        EXPECT_FALSE(CalcWaveOverviewThumb(Project(), bar, View(40, 30, 600, 80, 0, 8000), thumb));

        // 100 seconds across 600 pixels are 6 pixels a second: 50 seconds make 300 pixels, and a
        // tenth of a second makes 0.6.
        Project()->length = 100 * kRate;
        struct Row {
            int32_t first, last;
            bool exact;
            int left, width;
        } rows[] = {
            { 0, 50 * kRate, false, 40, 300 },
            { 0, kRate / 10, false, 40, 20 }, // never narrower than 20
            { 0, kRate / 10, true, 40, 1 }, // 0.6 pixels, rounded
        };
        for (const Row& r : rows) {
            const win::RECT t = GetOverviewThumbRect(Project(), bar, View(40, 30, 600, 80, r.first, r.last), r.exact);
            EXPECT_EQ(t.left, r.left);
            EXPECT_EQ(t.right - t.left, r.width);
        }
        ASSERT_TRUE(CalcWaveOverviewThumb(Project(), bar, View(40, 30, 600, 80, 0, kRate / 10), thumb));
        // The same 0.6 pixels come out as 10 here, so this function widens a small thumb to a
        // smaller minimum than the 20 of GetOverviewThumbRect.
        EXPECT_EQ(thumb.right - thumb.left, 10);
    }

    TEST_F(RulersPaintingTest, SecondPaintCopiesAndAMarkedTrackRendersOnlyItsObjects)
    {
        // Three objects of 4 seconds fill the first view from edge to edge, and the second track
        // gets one, so the two render counts can be told apart.
        for (int i = 0; i < 3; ++i)
            Picture(0, i * 4 * kRate, (i + 1) * 4 * kRate);
        Picture(1, 0, 6 * kRate);
        // The temporary context lives until the end of this statement, so the painting is complete
        // when the image is read. Going through the pointer gives the named object that a
        // non-const reference needs.
        PaintProjektViews(*std::make_unique<gdi::DeviceContext>(windows.image), Project(), 1);
        EXPECT_EQ(Renders(0), 3);
        EXPECT_EQ(Renders(1), 1);
        const QImage first = windows.image;

        // Set back to zero so that the counts below belong to the second paint alone.
        PaintCounters() = {};
        {
            gdi::DeviceContext dc(windows.image);
            PaintProjektViews(dc, Project(), 1);
        }
        EXPECT_EQ(Renders(0) + Renders(1), 4); // nothing rendered again
        // One copy for each of the two track views, and no view drawn afresh.
        EXPECT_EQ(PaintCounters().copied, 2);
        EXPECT_EQ(PaintCounters().drawn, 0);
        EXPECT_EQ(windows.image, first);

        // Marking asks for a repaint and also declares the track's contents changed. The second
        // part is what makes the cached object images be rendered again, in place of a mere copy.
        MarkTrackForRedraw(Track(0));
        EXPECT_EQ(Track(0)->redrawCounter, 1);
        EXPECT_EQ(Track(0)->contentsChangedCounter, 1);
        RedrawDirtyTrackViews(Project());
        // Three renders from the first paint and three more now. The other track was not marked
        // and stays at one.
        EXPECT_EQ(Renders(0), 6);
        EXPECT_EQ(Renders(1), 1);
        EXPECT_FALSE(IsTrackFlaggedForRedraw(Track(0)));
    }

    TEST_F(RulersPaintingTest, StripsComeFromTheOffscreenCopyWhileItShowsTheView)
    {
        Picture(0, 0, 4 * kRate);
        PaintProjektViews(*std::make_unique<gdi::DeviceContext>(windows.image), Project(), 1);
        const QImage painted = windows.image;
        // Spoils two columns in the window but not in the offscreen copy. Whichever column is
        // painted over again must therefore have come from that copy.
        for (int y = 30; y < 110; ++y) {
            windows.image.setPixel(100, y, 0xFF0000);
            windows.image.setPixel(200, y, 0xFF0000);
        }
        PaintCounters() = {};
        RedrawViewStrip(Project(), Track(0), 0, 100, 101, 30, 110);
        // Only the strip comes back; nothing is painted or copied whole.
        EXPECT_EQ(windows.image.pixel(100, 50), painted.pixel(100, 50));
        EXPECT_EQ(windows.image.pixel(200, 50) & 0xFFFFFF, 0xFF0000u);
        // Copying a strip moves neither counter, so `copied` stands for whole views.
        EXPECT_EQ(PaintCounters().drawn, 0);
        EXPECT_EQ(PaintCounters().copied, 0);
        // A view whose range moved is painted again.
        Track(0)->views[0][kViewFirstSample] = kRate;
        // The offscreen copy still shows the old range and may not be used, so a request for a one
        // pixel strip leads to a full drawing of the view.
        RedrawViewStrip(Project(), Track(0), 0, 100, 101, 30, 110);
        EXPECT_EQ(PaintCounters().drawn, 1);
    }

    TEST_F(RulersPaintingTest, EmptyViewsAndNestedPaintsDrawNothing)
    {
        Picture(0, 0, 4 * kRate);
        // A view without width or without height has nothing to draw, and the call says so by
        // returning 0. The usable size is put back afterwards for the rest of the test.
        SetView(0, 40, 30, 0, 80, 0, 12 * kRate);
        EXPECT_EQ(DrawTrackView(Project(), Track(0), 0, false, 0, 1), 0);
        SetView(0, 40, 30, 600, 0, 0, 12 * kRate);
        EXPECT_EQ(DrawTrackView(Project(), Track(0), 0, false, 0, 1), 0);
        SetView(0, 40, 30, 600, 80, 0, 12 * kRate);

        const QImage before = windows.image;
        const int dcs = windows.dcs;
        // Raising the counter by hand makes the next call look like one made from within a running
        // paint. It must be lowered again, or the later call would be turned away as well.
        ++DrawingInProgress();
        // The nested call returns 1 just as a real paint does below, so the result does not tell
        // them apart. The unchanged image and the unchanged number of contexts do.
        EXPECT_EQ(DrawTrackView(Project(), Track(0), 0, false, 0, 1), 1);
        --DrawingInProgress();
        EXPECT_EQ(windows.image, before);
        EXPECT_EQ(windows.dcs, dcs);
        EXPECT_EQ(DrawTrackView(Project(), Track(0), 0, false, 0, 1), 1);
        EXPECT_NE(windows.image, before);
        // The real paint has raised and lowered the counter in balance. A count left over here
        // would block the paints after it.
        EXPECT_EQ(DrawingInProgress(), 0);

        // Without a window nothing is painted and the redraw flags stay.
        windows.open = false;
        // The flag has to outlast the failed redraw, so that the track is still due for painting
        // once a window is there.
        SetTrackRedrawFlag(Track(1), true);
        EXPECT_EQ(RedrawProjekt(Project()), Project());
        EXPECT_TRUE(IsTrackFlaggedForRedraw(Track(1)));
    }

    // The storyboard row shows an icon in the gap behind every slide and, for
    // the first slide, its incoming one at its left end; titles laid over the
    // slides carry none.
    TEST_F(RulersPaintingTest, TransitionIconsOfTheStoryboardRow)
    {
        Project()->displayType = 1; // storyboard
        // The icon is all key colour except one green pixel at (8, 15). That pixel gives the
        // icon's place: found at x 120, it means an icon that starts at x 112.
        skin.transition.fill(0xFF00FF);
        skin.transition.setPixel(8, 15, 0x00FF00u | 0xFF000000u);
        SampleInfo pictureSource {};
        pictureSource.sampleFlags = kSamplePicture;
        PlayListEntry* a = Picture(0, 0, 4 * kRate);
        PlayListEntry* b = Picture(0, 4 * kRate, 8 * kRate);
        PlayListEntry* t = Picture(0, kRate, 2 * kRate);
        a->sourceTrack = b->sourceTrack = &pictureSource;
        // Marks the third object as a title laid over the slides. Its time, from second 1 to 2,
        // lies inside the first slide, and it must add no icon.
        t->flags2 |= kEntryAttached;
        // Collects the green pixels row by row, each row from left to right. The expected lists
        // have to be written in that order, as vectors compare element by element.
        auto marks = [](const QImage& img) {
            std::vector<QPoint> at;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if ((img.pixel(x, y) & 0xFFFFFF) == 0x00FF00)
                        at.emplace_back(x, y);
            return at;
        };
        // Slots of 120 pixels; the slides' rows centred in a view 140 high
        // (top 30), the icon 25 below that: its marked pixel at y 70.
        QImage image(600, 200, QImage::Format_RGB32);
        image.fill(0);
        const ViewRegion view = View(0, 0, 600, 140, 0, 12 * kRate);
        {
            gdi::DeviceContext dc(image);
            DrawTrackTransitions(view, dc, { 0, 0, 600, 140 }, Project(), Track(0));
        }
        // The first mark is the incoming icon of the first slide, the other two are those behind
        // each slide. Each icon is centred on a slot's edge, so the first one begins 8 pixels left
        // of the view.
        EXPECT_EQ(marks(image), (std::vector<QPoint> { { 0, 70 }, { 120, 70 }, { 240, 70 } }));
        EXPECT_EQ(image.pixel(1, 70) & 0xFFFFFF, 0u); // the key colour stays out

        // The icon behind the first slide covers columns 112 to 127, and the right edge of a clip
        // is exclusive. A clip that takes in just column 112 or just column 127 still yields the
        // marked pixel at 120, so the clip decides whether the icon is drawn and does not trim it.
        struct ClipRow {
            win::RECT clip;
            PlayListEntry* object;
            bool first;
            int drawn;
        } clips[] = {
            { { 500, 0, 600, 140 }, a, false, 0 }, // wholly right of the clip
            { { 0, 0, 112, 140 }, a, false, 0 }, // ends where the icon begins
            { { 0, 0, 113, 140 }, a, false, 1 },
            { { 128, 0, 600, 140 }, a, false, 0 }, // begins where the icon ends
            { { 127, 0, 600, 140 }, a, false, 1 },
            { { 0, 0, 600, 140 }, a, true, 1 },
        };
        for (const ClipRow& r : clips) {
            image.fill(0);
            {
                gdi::DeviceContext dc(image);
                DrawTransitionIcon(view, dc, r.clip, Project(), Track(0), r.object, r.first);
            }
            EXPECT_EQ(int(marks(image).size()), r.drawn) << r.clip.left << "-" << r.clip.right;
        }

        // Around one slide: the first one gets both of its own; a later one
        // its predecessor's and its own.
        for (auto [object, expected] : { std::pair { a, std::vector<QPoint> { { 0, 70 }, { 120, 70 } } },
                 std::pair { b, std::vector<QPoint> { { 120, 70 }, { 240, 70 } } } }) {
            image.fill(0);
            {
                gdi::DeviceContext dc(image);
                DrawObjectTransitions(view, dc, { 0, 0, 600, 140 }, Project(), Track(0), object);
            }
            EXPECT_EQ(marks(image), expected);
        }
    }

    TEST_F(RulersPaintingTest, TransitionIconDrawnAgainThroughTheOffscreenCopy)
    {
        Project()->displayType = 1; // storyboard
        // One track on show is enough here, as the marks are looked for in a single row of the
        // window.
        Project()->trackSpan[0] = 1;
        skin.transition.fill(0xFF00FF);
        skin.transition.setPixel(8, 15, 0x00FF00u | 0xFF000000u);
        SampleInfo pictureSource {};
        pictureSource.sampleFlags = kSamplePicture;
        PlayListEntry* a = Picture(0, 0, 4 * kRate);
        Picture(0, 4 * kRate, 8 * kRate)->sourceTrack = &pictureSource;
        a->sourceTrack = &pictureSource;
        // Reads row 70 alone. The slides' row fills a view 80 high, so it starts at the view's
        // top, and the mark lies at 30 + 25 + 15 = 70.
        auto marks = [&] {
            std::vector<int> xs;
            for (int x = 0; x < windows.image.width(); ++x)
                if ((windows.image.pixel(x, 70) & 0xFFFFFF) == 0x00FF00)
                    xs.push_back(x);
            return xs;
        };
        PaintProjektViews(*std::make_unique<gdi::DeviceContext>(windows.image), Project(), 1);
        // The slot edges 0, 120 and 240, moved right by the view's left edge of 40.
        EXPECT_EQ(marks(), (std::vector<int> { 40, 160, 280 }));
        // With the copy the whole view comes back from it; without one only
        // the icon is drawn, straight into the window.
        windows.image.fill(0);
        EXPECT_TRUE(RedrawTransitionIcon(a, Track(0), Project(), false));
        EXPECT_EQ(marks(), (std::vector<int> { 40, 160, 280 }));
        // Throws away the track's offscreen copy. From here on there is nothing to copy from, and
        // the icon behind the first slide, at 40 + 120 = 160, comes back alone.
        FreeTrackDrawState(*Track(0));
        windows.image.fill(0);
        EXPECT_TRUE(RedrawTransitionIcon(a, Track(0), Project(), false));
        EXPECT_EQ(marks(), (std::vector<int> { 160 }));
        windows.open = false;
        // Without a window there is no context to draw in, and the caller learns it from the
        // result.
        EXPECT_FALSE(RedrawTransitionIcon(a, Track(0), Project(), false));
    }

    TEST_F(RulersPaintingTest, PlacedRulerButtonsShowTheirPictures)
    {
        QImage normal(20, 16, QImage::Format_RGB32);
        normal.fill(0xFF0000);
        QImage pressed = normal;
        pressed.fill(0x00FF00);
        // The rectangle is left, top, right, bottom. Red for the normal and green for the pressed
        // picture let one pixel tell the button's state.
        PlaceRulerButton(Project(), 0, kRulerScrollLeft, { 10, 300, 30, 316 }, normal, pressed);
        // Top and bottom are equal, and a button with no height counts as hidden: its place stays
        // black below.
        PlaceRulerButton(Project(), 0, kRulerZoomIn, { 100, 300, 120, 300 }, normal, pressed); // hidden
        PlaceOverviewBar(Project(), 0, { 40, 320, 640, 336 });
        // The bar was given by its edges and is kept by position and size: 640 - 40 = 600 wide and
        // 336 - 320 = 16 high.
        const ViewRegion& bar = DrawStateOf(Project()).overviewBar[0];
        EXPECT_EQ(bar.left, 40);
        EXPECT_EQ(bar.top, 320);
        EXPECT_EQ(bar.width, 600);
        EXPECT_EQ(bar.height, 16);
        windows.image.fill(0);
        {
            gdi::DeviceContext dc(windows.image);
            DrawViewRulers(dc, Project());
        }
        EXPECT_EQ(windows.image.pixel(15, 305) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(windows.image.pixel(105, 305) & 0xFFFFFF, 0u);
        // The toggle draws the pressed picture into the window by itself. No further call of
        // DrawViewRulers is needed to see it.
        ToggleRulerButton(Project(), DrawStateOf(Project()).buttons[0][kRulerScrollLeft]);
        EXPECT_EQ(windows.image.pixel(15, 305) & 0xFFFFFF, 0x00FF00u);
    }

    TEST_F(RulersPaintingTest, TitlesAndHelpers)
    {
        // A wave project's title adds the sample rate, a slideshow's is the bare name, and a
        // disc's gets a space on either side. The text is kept in the project and passed to the
        // window alike.
        struct TitleRow {
            int32_t kind;
            const char* name;
            const char* title;
        } titles[] = {
            { kProjektWave, "song", "song 44100 Hz" },
            { kProjektSlideshow, "Holiday.dsq", "Holiday.dsq" },
            { kProjektDisc, "Disc", " Disc " },
        };
        for (const TitleRow& r : titles) {
            Project()->kind = r.kind;
            std::strcpy(Project()->name, r.name);
            UpdateDocumentTitle(Project());
            EXPECT_STREQ(Project()->titleText, r.title);
            EXPECT_EQ(windows.title, r.title);
        }

        // Track labels of a slideshow.
        Project()->kind = kProjektSlideshow;
        // Tracks are numbered from one, and a track without objects gets its number with nothing
        // behind it.
        RefreshTrackLabel(Project(), Track(1));
        EXPECT_STREQ(Track(1)->label, " 2 : ");
        PlayListEntry* o = Picture(0, 0, kRate);
        ProjektInfo source {};
        // For a picture file the label takes the name of the folder it lies in, cut here after 20
        // characters, which leaves the space at the end.
        std::strcpy(source.folder, "/pics/A very long holiday folder name/");
        std::strcpy(source.name, "img1.jpg");
        o->sourceProjekt = &source;
        RefreshTrackLabel(Project(), Track(0));
        EXPECT_STREQ(Track(0)->label, " 1 : A very long holiday ");
        std::strcpy(source.folder, "/pics/");
        // For this source the file's own name without its extension is used, and the folder is
        // passed over.
        std::strcpy(source.name, "Show.syn");
        RefreshTrackLabel(Project(), Track(0));
        EXPECT_STREQ(Track(0)->label, " 1 : Show");
        // The object's own file comes before its source's.
        SetEntryText(o, "/pics/Alpha/a.jpg");
        std::strcpy(source.folder, "/hd/");
        std::strcpy(source.name, "rc_src1.HDP");
        RefreshTrackLabel(Project(), Track(0));
        EXPECT_STREQ(Track(0)->label, " 1 : Alpha");
        SetEntryText(o, nullptr);
        RefreshTrackLabel(Project(), Track(0));
        EXPECT_STREQ(Track(0)->label, " 1 : hd");
        // The source is a local of this test, while the object stays in the track until TearDown,
        // so the link is cut before the local goes.
        o->sourceProjekt = nullptr;

        // The percentage is the share of the first colour, worked out for each byte and cut to a
        // whole number: 0x80 at 40 percent with 0xFF gives 51.2 + 153 = 204.2, which is 0xCC, and
        // 0x20 gives 165.8, which becomes 0xA5. A share above 100 counts as 100.
        struct MixRow {
            win::COLORREF a, b;
            int percent;
            win::COLORREF mixed;
        } mixes[] = {
            { 0x804020, 0xFFFFFF, 40, 0xCCB2A5 },
            { 0x804020, 0x000000, 50, 0x402010 },
            { 0x804020, 0x123456, 100, 0x804020 },
            { 0xFFFFFF, 0x000000, 150, 0xFFFFFF }, // capped
        };
        for (const MixRow& m : mixes)
            EXPECT_EQ(MixColors(m.a, m.b, m.percent), m.mixed) << m.percent;

        CSortStringArray names;
        for (const char* s : { "b", "A", "c" })
            names.Add(s);
        names.Sort();
        EXPECT_EQ(names.Items(), (std::vector<std::string> { "A", "b", "c" }));
        // Letter case does not count for the order, and an equal name goes behind the one already
        // there: "B" lands at index 2, after "b". By character codes it would have come before
        // "b", at index 1.
        EXPECT_EQ(names.InsertSorted("B"), 2);
        EXPECT_EQ(names.Items(), (std::vector<std::string> { "A", "b", "B", "c" }));

        char buffer[8];
        // The size counts the terminating zero, so 4 leaves room for three characters.
        EXPECT_STREQ(CopyStringN(buffer, "abcd", 4), "abc");
        EXPECT_STREQ(CopyStringN(buffer, "ab", 4), "ab");
        EXPECT_TRUE(IsNearlyEqual(1.0, 1.0000001, 1e-6));
        EXPECT_FALSE(IsNearlyEqual(1.0, 1.1, 1e-6));

        // The total is compared with its value before, as other images may already be counted in
        // it. 30 by 20 pixels at 4 bytes each add 2400.
        const int64_t memory = BitmapMemoryTotal();
        QImage holder;
        ASSERT_TRUE(CreateOffscreen(holder, 30, 20));
        EXPECT_EQ(BitmapMemoryTotal(), memory + 30 * 20 * 4);
        FreeOffscreen(holder);
        EXPECT_EQ(BitmapMemoryTotal(), memory);

        LogFontRecord lf;
        SetupLogFont(lf, "", 12, 2);
        EXPECT_EQ(lf.font.faceName, "Arial");
        // A negative height asks GDI for the height of the characters themselves, not of the whole
        // line cell.
        EXPECT_EQ(lf.font.height, -12);
        EXPECT_EQ(lf.font.weight, 700);
        EXPECT_FALSE(lf.font.italic);
        // The same record is filled a second time, so the bold weight of the first call must be
        // replaced and not carried over. Style 2 gave bold upright, style 1 gives italic at weight
        // 500.
        SetupLogFont(lf, "Verdana", 10, 1);
        EXPECT_EQ(lf.font.weight, 500);
        EXPECT_TRUE(lf.font.italic);
    }

    TEST_F(RulersPaintingTest, LabelsAndGridOfAWaveProject)
    {
        Project()->kind = kProjektWave;
        Project()->timeFormat = kTimeFormatBarsBeats;
        Project()->length = 12 * kRate;
        Project()->showGrid = 1;
        Project()->trackSpan[0] = 1;
        Settings().GridColor = 0xA0A0A0;
        DrawStateOf(Project()).overviewBar[0] = View(40, 120, 600, 12, 0, 0);
        // 600 pixels for 6 seconds are 100 pixels a second, and the view covers three bars.
        SetView(0, 40, 50, 600, 60, 0, 6 * kRate);
        windows.image.fill(0xC0C0C0);
        RedrawProjekt(Project());
        // The saved picture is for looking at; the checks below read the image in memory.
        windows.image.save(QString::fromStdString(std::string(VISTREL_SCREENSHOT_DIR) + "/rulers-wave.png"));
        // A label's black pixels above the view, the grid colour inside it.
        int black = 0;
        // The rows end 4 pixels above the view, which keeps the ticks out of the count.
        for (int y = 50 - 18; y < 50 - 4; ++y)
            for (int x = 40; x < 640; ++x)
                black += qGray(windows.image.pixel(x, y)) < 0x60;
        EXPECT_GT(black, 20);
        int grid = 0;
        for (int x = 40; x < 640; ++x)
            grid += (windows.image.pixel(x, 80) & 0xFFFFFF) == 0xA0A0A0;
        EXPECT_GE(grid, 3);
    }

    // A slideshow on the timeline with the default skin: the ruler band with
    // bar:beat labels, the start and end markers, a stored range, the grid
    // through both tracks and the overview bar with its thumb.
    TEST_F(RulersPaintingTest, ScreenshotOfASlideshowTimelineWithItsRulers)
    {
        ArrangerDrawSkin drawSkin;
        RulerSkin rulerSkin;
        ASSERT_TRUE(LoadArrangerDrawSkin(drawSkin, false));
        ASSERT_TRUE(LoadRulerSkin(rulerSkin));
        RegisterArrangerDrawSkin(&drawSkin);
        RegisterRulerSkin(&rulerSkin);
        Settings().DisplayFlagTable[0] = kDisplayContents | kDisplayObjectNames | kDisplayObjectColours | 0x40;
        Project()->timeFormat = kTimeFormatBarsBeats;
        // The slideshow is twice as long as the 12 seconds that the views show, so the thumb at
        // the end has to cover half the bar.
        Project()->length = 24 * kRate;
        Project()->showGrid = 1;
        Settings().GridColor = 0x5A544F; // a line a little lighter than the tracks
        // 720 pixels for 12 seconds are 60 pixels a second. The second view starts at 170, where
        // the first one ends, so the grid lines run on without a gap.
        SetView(0, 40, 70, 720, 100, 0, 12 * kRate);
        SetView(1, 40, 170, 720, 70, 0, 12 * kRate);
        DrawStateOf(Project()).overviewBar[0] = View(64, 262, 629, 16, 0, 0);
        const struct {
            int track;
            int32_t start, end;
            win::COLORREF colour;
            const char* name;
        } objects[] = {
            { 0, 0, 4 * kRate, 0x8A6A3C, "Beach" },
            { 0, 4 * kRate, 8 * kRate, 0x6A3C8A, "Dusk" },
            { 0, 8 * kRate, 12 * kRate, 0x3C6A8A, "Forest" },
            { 1, kRate, 3 * kRate, 0x3C8A6A, "Caption" },
        };
        for (const auto& o : objects) {
            PlayListEntry* placed = Picture(o.track, o.start, o.end);
            std::strncpy(placed->name, o.name, sizeof placed->name - 1);
            placed->firstColour = o.colour;
        }
        ASSERT_NE(NewCursorEntry(Project(), kRate, "S", nullptr), nullptr);
        ASSERT_NE(NewCursorEntry(Project(), 9 * kRate, "E", nullptr), nullptr);
        PlayListEntry* range = NewRangeEntry(Project(), 4 * kRate, 8 * kRate, 0, 0, "Chorus");
        ASSERT_NE(range, nullptr);
        range->firstColour = 0xFF9E4A; // the skin's accent
        // Only the image inside the registered window object is replaced, so the registration
        // stays valid. Contexts made from now on paint into the new one.
        windows.image = QImage(800, 300, QImage::Format_RGB32);
        windows.image.fill(0x201D1C);
        RedrawProjekt(Project());
        windows.image.save(QString::fromStdString(std::string(VISTREL_SCREENSHOT_DIR) + "/rulers-timeline.png"));
        // The ruler's left part four times enlarged, to see the ticks.
        windows.image.copy(30, 40, 260, 40)
            .scaled(1040, 160)
            .save(QString::fromStdString(std::string(VISTREL_SCREENSHOT_DIR) + "/rulers-timeline-ticks-4x.png"));

        // The dark ruler band from the skin behind the strip, light labels
        // on it, the start marker's flag at one second.
        const QRgb face = rulerSkin.barMiddle.pixel(100, 10);
        EXPECT_LT(qGray(face), 0x40);
        int faceCount = 0;
        int light = 0;
        for (int y = 70 - 18; y < 70; ++y)
            for (int x = 40; x < 760; ++x) {
                faceCount += windows.image.pixel(x, y) == face;
                light += qGray(windows.image.pixel(x, y)) > 0xC0;
            }
        // The band is 18 rows of 720 pixels, and more than 10 rows' worth must show its face;
        // labels, ticks and markers may cover the rest.
        EXPECT_GT(faceCount, 720 * 10);
        EXPECT_GT(light, 20);
        // The start marker stands at one second, 60 pixels right of the view's edge at 40. Its
        // flag is drawn with its left edge on that column, so column 0 of the picture lies there
        // and column 2 two pixels further right.
        const int markerX = 40 + 60;
        EXPECT_EQ(windows.image.pixel(markerX, 70 - 18 + 12), rulerSkin.startMarker.pixel(0, 12));
        EXPECT_EQ(windows.image.pixel(markerX + 2, 70 - 18 + 12), rulerSkin.startMarker.pixel(2, 12));
        // The thumb covers half of the bar.
        const win::RECT thumb = GetOverviewThumbRect(Project(), DrawStateOf(Project()).overviewBar[0],
            TrackViewRegion(Track(0), 0), false);
        // Half of the bar's 629 pixels is 314.5, rounded up to 315.
        EXPECT_EQ(thumb.right - thumb.left, 315);
        // The ruler skin is a local of this test, so the registered pointer has to go before it
        // does.
        RegisterRulerSkin(nullptr);
    }

} // namespace
} // namespace vistrel::testing
