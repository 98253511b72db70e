// The spectrum display of the real-time FFT filter: its mappings and labels,
// its painting into the window's picture, and the curve editor that turns
// mouse strokes into filter gains.

#include "RestorationFixture.h"
#include "platform/testing/TestPaths.h"

#include "Dsp/display/CurveEditor.h"
#include "Dsp/display/EditorDisplay.h"
#include "Dsp/display/SpectrumPaint.h"
#include "Dsp/display/SpectrumScales.h"
#include "Dsp/restoration/EngineBuffers.h"
#include "platform/gdi/DeviceContext.h"

#include <cmath>

namespace vistrel::testing {
namespace {

    // Magenta has equal red and blue bytes, so it reads the same in either byte order. A pixel
    // that still has this colour after a paint was not drawn on.
    constexpr win::COLORREF kUntouched = 0xFF00FF;

    // Each test calls MakeFilterDisplay first, because the other helpers work on the engine it
    // builds. Tests then change engine->spectrumSettings directly and recompute or repaint, since
    // the geometry they read holds derived values.
    class SpectrumDisplayTest : public RestorationTest {
    protected:
        /// A realtime engine as the filter dialog sets it up: filter mode,
        /// buffers started, display area 40,30 480 x 240 at 44.1 kHz.
        void MakeFilterDisplay()
        {
            MakeEngine(kEngineRealtime);
            engine->controlState->filterMode = 1;
            // Kind 1 is the editor the filter tests paint with. With kind 0 the same paint call
            // leaves the picture alone, and the dehisser test switches to 2.
            engine->spectrumSettings->editorKind = 1;
            StartEngineBuffers(*engine);
            InitRealtimeEditorSettings(*engine);
            LoadEditorDisplaySettings(*engine);
            SetUpEditorDisplay(*engine, QRect(40, 30, 480, 240), 44100);
        }

        QImage Window()
        {
            // Larger than the 480 x 240 display area at 40,30: this leaves 40 pixels on the left,
            // 30 above, 80 on the right and 50 below, where margins and labels can be seen.
            QImage image(600, 320, QImage::Format_RGB32);
            image.fill(gdi::ToQColor(kUntouched));
            return image;
        }

        // fromX and toX are window columns, not offsets into the graph, so a full repaint passes
        // Rect().left and Rect().right.
        void Paint(QImage& image, int fromX, int toX)
        {
            gdi::DeviceContext dc(image);
            PaintEngineDisplay(*engine, fromX, toX, dc);
            dc.Flush();
        }

        // A reference into the engine, not a copy: a flag set on engine->graphRect is seen by the
        // next paint.
        GraphRect& Rect() { return *engine->graphRect; }
    };

    // Semitone 0 is A5 and octaves change at C, so s + 69 counts semitones from C0. For 7 that is
    // 76 = 6 x 12 + 4, the fifth note of octave 6: E6. Below C0 the name is two blanks down to
    // -87; -88 and 73, beyond the two ends, give an empty string.
    TEST(SpectrumLabels, NumbersAndNoteNames)
    {
        // The number text is both the expected result of the formatter and the input of the name
        // lookup, so the two functions must agree on its form, trailing point included.
        struct Case {
            double semitone;
            const char* number;
            const char* name;
        } const cases[] = {
            { 0, "0.", "A5" }, { -69, "-69.", "C0" }, { -68, "-68.", "C0#" }, { -58, "-58.", "B0" },
            { -57, "-57.", "C1" }, { -9, "-9.", "C5" }, { -1, "-1.", "G5#" }, { 1, "1.", "A5#" }, { 2, "2.", "B5" },
            { 3, "3.", "C6" }, { 72, "72.", "A11" }, { -75, "-75.", "  " }, { -87, "-87.", "  " },
            { -12, "-12.", "A4" }, { 7, "7.", "E6" }, { 73, "73.", "" }, { -88, "-88.", "" },
        };
        for (const auto& c : cases) {
            EXPECT_EQ(FormatLabelNumber(c.semitone), c.number);
            EXPECT_EQ(NoteNameOfSemitone(c.number), c.name) << c.number;
        }
        // A negative zero in text form must still name the reference note. A fraction keeps its
        // digits without an added point, and text that is no number gives an empty name.
        EXPECT_EQ(NoteNameOfSemitone("-0."), "A5");
        EXPECT_EQ(FormatLabelNumber(12.5), "12.5");
        EXPECT_EQ(NoteNameOfSemitone("x"), "");
    }

    // At zoom 0 the view holds all 1024 bins, half the FFT size of 2048; at zoom 1000 it holds 5
    // percent, 51.2 bins.
    TEST_F(SpectrumDisplayTest, LinearZoomShowsAShareOfTheBins)
    {
        MakeFilterDisplay();
        SpectrumSettings& s = *engine->spectrumSettings;
        s.frequencyScale = 1;
        s.scrollX = 0.0f;
        s.zoomX = 0;
        ComputeSpectrumView(*engine);
        EXPECT_FLOAT_EQ(engine->spectrumGeometry->visibleBins, 1024.0f);
        EXPECT_FLOAT_EQ(engine->spectrumGeometry->firstShownBin, 0.0f);
        s.zoomX = 1000;
        // The view is not recomputed by assigning a setting, so this call must come between the
        // new zoom and the checks. Bin 20, used for the round trip, lies inside the 51.2 bins now
        // shown.
        ComputeSpectrumView(*engine);
        EXPECT_NEAR(engine->spectrumGeometry->visibleBins, 1024.0f * 0.05f, 1e-3);
        // Bins map onto the width and back.
        EXPECT_NEAR(OffsetToBin(*engine, BinToOffset(*engine, 20.0f)), 20.0f, 1e-3);
    }

    TEST_F(SpectrumDisplayTest, LogarithmicScrollNeverShowsABinPastHalfTheSize)
    {
        MakeFilterDisplay();
        SpectrumSettings& s = *engine->spectrumSettings;
        s.frequencyScale = 2;
        // Six zooms by 21 scroll positions, both ends included, so that zoom and scroll are also
        // tried at their extremes together.
        for (int zoom : { 0, 1, 26, 69, 300, 1000 }) {
            for (int scroll = 0; scroll <= 1000; scroll += 50) {
                s.zoomX = int16_t(zoom);
                s.scrollX = float(scroll);
                ComputeSpectrumView(*engine);
                EXPECT_LE(engine->spectrumGeometry->lastShownBin, 1024.0f) << zoom << " " << scroll;
                // A logarithmic axis cannot start at bin 0, which has no logarithm, hence the
                // lower limit of 1.
                EXPECT_GE(engine->spectrumGeometry->firstShownBin, 1.0f);
                float const first = engine->spectrumGeometry->firstShownBin;
                // The tolerance grows with the bin, because a fixed error in the pixel offset is a
                // fixed ratio on a logarithmic axis.
                EXPECT_NEAR(OffsetToBin(*engine, BinToOffset(*engine, first * 1.5f)), first * 1.5f, first * 1e-3);
            }
        }
        // Level 0 is drawn like level 1.
        EXPECT_EQ(LevelToY(*engine, 0.0f, false), LevelToY(*engine, 1.0f, false));
    }

    TEST_F(SpectrumDisplayTest, NoteGridLineOfA5LiesAtItsBin)
    {
        MakeFilterDisplay();
        SpectrumSettings& s = *engine->spectrumSettings;
        s.frequencyScale = 2;
        s.labelMode = 2;
        // About an octave and a half around 880 Hz, so that every semitone
        // gets its line.
        s.zoomX = 1000;
        s.scrollX = 40.0f;
        ComputeSpectrumView(*engine);
        // Bin = frequency x FFT size / sample rate: 880 x 2048 / 44100 is about 40.87.
        float const bin = 880.0f * 2048.0f / 44100.0f;
        // If the note were scrolled out of view, the column computed below would lie outside the
        // graph and the pixel search would mean nothing.
        ASSERT_GT(bin, engine->spectrumGeometry->firstShownBin);
        ASSERT_LT(bin, engine->spectrumGeometry->lastShownBin);
        // BinToOffset counts from the graph's left edge, so the edge is added to get a window
        // column.
        int const x = Rect().left + int(std::lround(BinToOffset(*engine, bin)));
        QImage image = Window();
        Paint(image, Rect().left, Rect().right);
        image.save(QString(VISTREL_SCREENSHOT_DIR) + "/spectrum-note-grid.png");
        win::COLORREF const grid = gdi::ToColorRef(engine->displayPens->grid.colour);
        int rows = 0;
        int gridRows = 0;
        // The rows start and stop short of the graph's border, so that the frame is not counted as
        // grid.
        for (int y = Rect().top + 2; y < Rect().bottom - 1; ++y, ++rows) {
            // One column either way is accepted, since the painter may round the position
            // differently from lround.
            for (int dx = -1; dx <= 1; ++dx) {
                if (gdi::ToColorRef(image.pixelColor(x + dx, y)) == grid) {
                    ++gridRows;
                    break;
                }
            }
        }
        // A vertical line must fill over 80 percent of the rows; the rest may be hidden by
        // whatever is drawn across it. Horizontal grid lines alone would match in just a few rows.
        EXPECT_GT(gridRows, rows * 8 / 10) << "no grid line at column " << x;
    }

    TEST_F(SpectrumDisplayTest, NoLabelsLeavesTheMarginsAlone)
    {
        MakeFilterDisplay();
        engine->spectrumSettings->labelMode = 2;
        QImage labelled = Window();
        Paint(labelled, Rect().left, Rect().right);
        win::COLORREF const margin = gdi::ToColorRef(engine->displayPens->marginBrush);
        // Counts pixels outside the graph that are neither margin fill nor bare window, which
        // leaves the label text. The graph's edges count as inside, so its frame adds nothing.
        auto marginInk = [&](const QImage& image, win::COLORREF plain) {
            int ink = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    bool const inGraph = x >= Rect().left && x <= Rect().right && y >= Rect().top && y <= Rect().bottom;
                    win::COLORREF const c = gdi::ToColorRef(image.pixelColor(x, y));
                    if (!inGraph && c != plain && c != kUntouched)
                        ++ink;
                }
            return ink;
        };
        // Proves that the counter does find labels; without it the zero expected below could pass
        // for the wrong reason.
        EXPECT_GT(marginInk(labelled, margin), 100) << "labels are drawn in the margins";
        engine->graphRect->noLabels = 1;
        // A fresh picture, as labels from the first paint would otherwise remain and be counted.
        QImage bare = Window();
        Paint(bare, Rect().left, Rect().right);
        EXPECT_EQ(marginInk(bare, margin), 0);
        // Grid lines are still drawn.
        EXPECT_NE(bare.pixelColor(Rect().left + 1, Rect().top + 1), gdi::ToQColor(kUntouched));
    }

    TEST_F(SpectrumDisplayTest, StripRepaintAndBusyLock)
    {
        MakeFilterDisplay();
        QImage image = Window();
        Paint(image, Rect().left, Rect().right);
        // Taken before the inside is overwritten, as the reference for what the strip must look
        // like again.
        QImage const full = image.copy();
        // The graph's inside turned magenta, then a strip of 20 columns
        // repainted: only the strip changes.
        for (int y = Rect().top + 1; y < Rect().bottom; ++y)
            for (int x = Rect().left + 1; x < Rect().right; ++x)
                image.setPixelColor(x, y, gdi::ToQColor(kUntouched));
        // The strip covers offsets 100 to 120. The probes at 95, 110 and 125 keep clear of its
        // edges, so it does not matter whether the end column itself is painted.
        int const from = Rect().left + 100;
        Paint(image, from, from + 20);
        int const midY = (Rect().top + Rect().bottom) / 2;
        EXPECT_EQ(gdi::ToColorRef(image.pixelColor(from - 5, midY)), kUntouched);
        EXPECT_EQ(gdi::ToColorRef(image.pixelColor(from + 25, midY)), kUntouched);
        EXPECT_EQ(image.pixelColor(from + 10, midY), full.pixelColor(from + 10, midY));
        // A paint that cannot take the display lock draws nothing.
        QImage blocked = Window();
        {
            // The paint runs on this same thread, so it must give up rather than wait for the
            // lock. The braces release the lock before the next paint, whose empty result must
            // come from the editor kind alone.
            std::lock_guard<std::mutex> hold(DisplayPaintLock(1));
            Paint(blocked, Rect().left, Rect().right);
        }
        EXPECT_EQ(gdi::ToColorRef(blocked.pixelColor(Rect().left + 10, midY)), kUntouched);
        // Another editor kind paints nothing either.
        engine->spectrumSettings->editorKind = 0;
        Paint(blocked, Rect().left, Rect().right);
        EXPECT_EQ(gdi::ToColorRef(blocked.pixelColor(Rect().left + 10, midY)), kUntouched);
    }

    class CurveEditorTest : public SpectrumDisplayTest {
    protected:
        // Replays a mouse stroke. Points are given as x, y, but the editor functions take y before
        // x, hence second before first. At least one point is needed, as the first and last are
        // read unconditionally.
        void Stroke(std::initializer_list<std::pair<int, int>> points)
        {
            auto it = points.begin();
            BeginCurveStroke(*engine, nullptr, it->second, it->first);
            // The flag stays set while the moves are applied and is cleared before the last apply,
            // so the end of the stroke is handled as a finished one.
            engine->spectrumBuffers->drawing = 1;
            for (; it != points.end(); ++it) {
                DrawCurveStroke(*engine, nullptr, it->second, it->first);
                ApplyCurveStroke(*engine);
                // Clearing after each apply keeps columns already turned into gains from being
                // applied again with the next move.
                ClearDrawnPoints(*engine);
            }
            DrawCurveStroke(*engine, nullptr, (points.end() - 1)->second, (points.end() - 1)->first);
            engine->spectrumBuffers->hasLast = 0;
            engine->spectrumBuffers->drawing = 0;
            ApplyCurveStroke(*engine);
            ClearDrawnPoints(*engine);
        }
        // Linear factors indexed by bin: 1 leaves a bin unchanged, 0.5 halves it.
        float* Gains() { return filter->Buffer(10); }
    };

    TEST_F(CurveEditorTest, MovesTenColumnsApartFillTheColumnsBetween)
    {
        MakeFilterDisplay();
        BeginCurveStroke(*engine, nullptr, 150, 100);
        engine->spectrumBuffers->drawing = 1;
        DrawCurveStroke(*engine, nullptr, 150, 100);
        DrawCurveStroke(*engine, nullptr, 160, 110);
        // Indexed by window column and holding the window row; 0 means no point in that column.
        // From row 150 at column 100 to row 160 at column 110, column 105 gets 155.
        float const* p = engine->spectrumGeometry->drawnPoints;
        for (int x = 100; x <= 110; ++x)
            EXPECT_FLOAT_EQ(p[x], 150.0f + float(x - 100)) << x;
        EXPECT_EQ(p[99], 0.0f);
        EXPECT_EQ(p[111], 0.0f);
        // On or outside the graph's border nothing is recorded.
        DrawCurveStroke(*engine, nullptr, 150, Rect().left);
        DrawCurveStroke(*engine, nullptr, Rect().top, 200);
        EXPECT_EQ(p[Rect().left], 0.0f);
        EXPECT_EQ(p[200], 0.0f);
    }

    TEST_F(CurveEditorTest, StrokeOnTheZeroLineGivesUnityGains)
    {
        MakeFilterDisplay();
        engine->spectrumSettings->filterApply = 2;
        engine->spectrumSettings->frequencyScale = 1;
        // Must run before zeroLine is read, the row that stands for a gain of 1.
        ComputeGainAxis(*engine);
        int const zero = int(engine->spectrumGeometry->zeroLine);
        int const from = Rect().left + 50;
        int const to = Rect().left + 150;
        // First a cut, then the zero line over the same columns.
        Stroke({ { from, zero + 40 }, { to, zero + 40 } });
        ComputeSpectrumView(*engine);
        // The stroke spans offsets 50 to 150. Taking 51 and 149 and rounding inwards leaves out
        // bins at the ends that it may cover just in part.
        int const a = int(std::ceil(OffsetToBin(*engine, 51.0f)));
        int const b = int(OffsetToBin(*engine, 149.0f));
        ASSERT_LT(a, b);
        // Shows that the cut took effect, so the unity gains checked later come from the second
        // stroke and not from an untouched curve.
        EXPECT_LT(Gains()[(a + b) / 2], 0.5f);
        Stroke({ { from, zero }, { to, zero } });
        for (int bin = a; bin <= b; ++bin)
            ASSERT_EQ(Gains()[bin], 1.0f) << bin;
    }

    TEST_F(CurveEditorTest, TargetModeKeepsBinsUnderTheFloor)
    {
        MakeFilterDisplay();
        engine->spectrumSettings->filterApply = 3;
        engine->spectrumSettings->frequencyScale = 2;
        float* analysis = denoiser->Buffer(13);
        // Odd bins lie at 0.5 and even bins at 500, so neighbours must be treated differently
        // under one flat stroke. The 1025 values are half the FFT size plus one.
        for (int i = 0; i < 1025; ++i)
            analysis[i] = i % 2 ? 0.5f : 500.0f;
        int const y = (Rect().top + Rect().bottom) / 2;
        // Starts and ends one column inside the graph, because points on the border are not
        // recorded.
        Stroke({ { Rect().left + 1, y }, { Rect().right - 1, y } });
        float const* target = engine->spectrumBuffers->spectrum1;
        float const level = YToLevel(*engine, float(y));
        int checked = 0;
        for (int bin = 2; bin < 1000; ++bin) {
            if (analysis[bin] < 1.0f) {
                EXPECT_EQ(Gains()[bin], 1.0f) << bin;
                EXPECT_EQ(target[bin], analysis[bin]) << bin;
            } else {
                // A loud bin takes the drawn level as its target and gets the gain that brings it
                // there: level / 500 here. Quiet bins keep gain 1 and their own level as target.
                EXPECT_NEAR(target[bin], level, level * 1e-3) << bin;
                EXPECT_NEAR(Gains()[bin], target[bin] / analysis[bin], 1e-4) << bin;
            }
            ++checked;
        }
        EXPECT_EQ(checked, 998);
    }

    TEST_F(CurveEditorTest, FilterVolumeLivesInTheCurve)
    {
        MakeFilterDisplay();
        CFFTParameterStore& store = *engine->paramStore;
        Gains()[5] = 0.25f;
        store.SetValue(kFilterLevelId, 10.0f, false);
        ApplyFilterVolume(*engine);
        // 10 dB is a factor of 10^(10/20), about 3.162, so the drawn 0.25 becomes about 0.79. The
        // volume is multiplied into the curve itself.
        EXPECT_NEAR(Gains()[5], 0.25f * std::pow(10.0f, 0.5f), 1e-5);
        EXPECT_NEAR(Gains()[100], std::pow(10.0f, 0.5f), 1e-5);
        store.SetValue(kFilterLevelId, -41.0f, false);
        // The face clamps to its own range; the dialog's clamp is -40 dB.
        filter->SetParameterValue(kFilterLevelId, -41.0f, false, false);
        ApplyFilterVolume(*engine);
        EXPECT_EQ(store.GetValue(kFilterLevelId), -40.0f);
        // The store reads back -40, while the curve holds the factor for -41 dB, 10^-2.05 or about
        // 0.0089. The earlier +10 dB is gone from it: a new volume replaces the old one instead of
        // adding to it.
        EXPECT_NEAR(Gains()[100], std::pow(10.0f, -41.0f * 0.05f), 1e-6);
        ResetFilterVolume(*engine);
        EXPECT_NEAR(Gains()[100], 1.0f, 1e-5);
        // Resetting takes out the volume but keeps the drawn shape, so bin 5 returns to 0.25 and
        // not to 1.
        EXPECT_NEAR(Gains()[5], 0.25f, 1e-6);
    }

} // namespace
} // namespace vistrel::testing

namespace vistrel::testing {
namespace {

    // The dehisser's display: frequencies in kilohertz (nothing in the note
    // mode), the level view with its blue labels, the analysis and the
    // threshold, and the gain view with its green labels and the gain curve
    // alone; a view preset sets zoom and scroll for the face as well.
    TEST_F(SpectrumDisplayTest, DehisserDisplayLevelAndGainViews)
    {
        MakeFilterDisplay();
        SpectrumSettings& s = *engine->spectrumSettings;
        s.editorKind = 2;
        s.curveDisplay = 3;
        s.filterApply = 2;
        s.spectrumTarget = 1;
        s.labelMode = 1;
        s.grid = 2;
        s.displayExtraA = 2;
        SpectrumBuffers& b = *engine->spectrumBuffers;
        ASSERT_NE(b.curve2, nullptr);
        std::vector<float> analysis(1024, 0.0f);
        for (int k = 0; k < 1024; ++k) {
            // Falls from 200000 at bin 0 to about 195 at bin 1023 and crosses the flat threshold
            // of 3000 near bin 66, so the two curves are apart over most of the range.
            analysis[size_t(k)] = 2.0e5f / float(k + 1);
            b.curve2[k] = 3000.0f;
        }
        DisplayPens const& pens = *engine->displayPens;
        auto count = [&](const QImage& image, win::COLORREF colour, int x0, int y0, int x1, int y1) {
            int n = 0;
            for (int y = std::max(y0, 0); y <= std::min(y1, image.height() - 1); ++y)
                for (int x = std::max(x0, 0); x <= std::min(x1, image.width() - 1); ++x)
                    n += gdi::ToColorRef(image.pixelColor(x, y)) == colour;
            return n;
        };
        // Unlike the fixture's Paint, this hands the analysis and its length to the painter, and
        // it starts from a fresh window each time.
        auto paint = [&] {
            QImage image = Window();
            gdi::DeviceContext dc(image);
            PaintEngineDisplay(*engine, Rect().left, Rect().right, dc, 1, analysis.data(), 1024);
            dc.Flush();
            return image;
        };
        auto inGraph = [&](const QImage& image, const DisplayPen& pen) {
            return count(image, gdi::ToColorRef(pen.colour), Rect().left + 1, Rect().top + 1, Rect().right - 1,
                Rect().bottom - 1);
        };
        // Text is smoothed: a label pixel is one whose colour leans to the
        // text's.
        auto ink = [&](const QImage& image, int which, int x0, int y0, int x1, int y1) {
            // Blue or green must exceed both other channels by a margin, and black needs all three
            // below 110. Grey and the magenta fill therefore count as neither blue nor green, and
            // magenta's red and blue are too bright for black.
            int n = 0;
            for (int y = std::max(y0, 0); y <= std::min(y1, image.height() - 1); ++y)
                for (int x = std::max(x0, 0); x <= std::min(x1, image.width() - 1); ++x) {
                    QColor const c = image.pixelColor(x, y);
                    int const r = c.red(), g = c.green(), b = c.blue();
                    n += which == 0 ? (b > r + 60 && b > g + 60)
                        : which == 1 ? (g > r + 40 && g > b + 40)
                                     : (r < 110 && g < 110 && b < 110);
                }
            return n;
        };
        enum { kBlue, kGreen, kBlack };
        auto leftLabels = [&](const QImage& image, int which) {
            return ink(image, which, Rect().left - 25, Rect().top - 10, Rect().left - 1, Rect().bottom + 5);
        };
        auto topLabels = [&](const QImage& image) {
            return ink(image, kBlack, Rect().left - 10, Rect().top - 19, Rect().right + 9, Rect().top - 2);
        };

        QImage const level = paint();
        level.save(QString(VISTREL_SCREENSHOT_DIR) + "/dehisser-display-level.png");
        EXPECT_EQ(s.zoomX, 69);
        EXPECT_EQ(filter->GetParameterValue(kFilterZoomXId), 69.0f) << "the preset goes to the face";
        EXPECT_EQ(filter->GetParameterValue(kFilterScrollXId), 4.0f);
        EXPECT_GT(inGraph(level, pens.curves[0][0]), 50) << "analysis";
        EXPECT_GT(inGraph(level, pens.curves[0][2]), 50) << "threshold";
        EXPECT_GT(leftLabels(level, kBlue), 20) << "blue level labels";
        EXPECT_EQ(leftLabels(level, kGreen), 0);
        EXPECT_GT(topLabels(level), 20) << "kilohertz labels";

        s.gainView = 1;
        QImage const gain = paint();
        gain.save(QString(VISTREL_SCREENSHOT_DIR) + "/dehisser-display-gain.png");
        EXPECT_EQ(inGraph(gain, pens.curves[0][0]), 0) << "no analysis in the gain view";
        // The pen that drew the threshold now draws the gain curve, so the view is told apart by
        // the missing analysis colour and the green labels.
        EXPECT_GT(inGraph(gain, pens.curves[0][2]), 50) << "the gain curve";
        EXPECT_GT(leftLabels(gain, kGreen), 20) << "green gain labels";
        EXPECT_EQ(leftLabels(gain, kBlue), 0);

        // The gain view stays on; just the label mode changes. For this editor kind the strip
        // above the graph must then hold no dark pixel at all.
        s.labelMode = 2;
        EXPECT_EQ(topLabels(paint()), 0) << "the note mode draws no frequency labels";
    }

} // namespace
} // namespace vistrel::testing
