// Waveforms drawn from real sample data, checked against an independent
// reading of the same WAVE file by Python.

#include "engine/projects/Projects.h"
#include "engine/samples/VPointer.h"
#include "engine/wave/SoundImport.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/testing/TestPaths.h"
#include "shell/arranger/WaveformDrawing.h"
#include "shell/arranger/tests/ArrangerTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vistrel::testing {
namespace {

    constexpr win::COLORREF kWave = 0x00FF00;
    constexpr win::COLORREF kSecond = 0x0000FF;

    // Columns of the waveform: column 0 is the first frame alone, column k
    // the frames [s + trunc((k - 1) d), s + trunc(k d)) with d = frames /
    // (width + 1), their span widened by 0 (the zero line). y = trunc(top +
    // (32767 - v) x h / 65535). Prints "top bottom" per column.
    const char* kReferenceScript = R"(
import math, struct, sys, wave
w = wave.open(sys.argv[1], 'rb')
n = w.getnframes()
data = struct.unpack('<%dh' % n, w.readframes(n))
first, last, width, height = [int(a) for a in sys.argv[2:6]]
d = (last - first) / (width + 1)
p = height / 65535.0
y0 = 32767 * p
def y(v): return math.trunc(y0 - v * p)
prev = first
for k in range(width + 1):
    sk = first + math.trunc(k * d)
    if k == 0:
        lo = hi = data[first]
    else:
        span = data[prev:sk]
        lo = min(0, min(span)); hi = max(0, max(span))
    prev = sk
    print(y(hi), y(lo))
)";

    class WaveformTest : public ArrangerTest {
    protected:
        void TearDown() override
        {
            for (ProjektInfo* p : opened)
                DeleteProjekt(p);
            ArrangerTest::TearDown();
        }

        SampleInfo* OpenWave(const std::string& path)
        {
            ProjektInfo* p = OpenProjektFile(path, 1, kOpenWaveFile, win::MMIO_READ);
            EXPECT_NE(p, nullptr);
            if (!p)
                return nullptr;
            opened.push_back(p);
            if (p->length <= 0)
                p->length = int32_t(FirstTrack(p)->length / FirstTrack(p)->channels);
            return FirstTrack(p);
        }

        // Top and bottom row of the waveform colour in each column; -1 when
        // the column is empty.
        static std::vector<std::pair<int, int>> Columns(const QImage& image)
        {
            std::vector<std::pair<int, int>> columns;
            for (int x = 0; x < image.width(); ++x) {
                int top = -1;
                int bottom = -1;
                for (int y = 0; y < image.height(); ++y) {
                    if ((image.pixel(x, y) & 0xFFFFFF) == 0x00FF00) {
                        if (top < 0)
                            top = y;
                        bottom = y;
                    }
                }
                columns.emplace_back(top, bottom);
            }
            return columns;
        }

        std::vector<ProjektInfo*> opened;
    };

    TEST_F(WaveformTest, DenseColumnsMatchMinimaAndMaximaReadByPython)
    {
        const std::string wav = PathOf("sine.wav");
        ASSERT_EQ(RunProgram({ "sox", "-r", "44100", "-c", "1", "-n", "-b", "16", wav, "synth", "40000s", "sine",
                      "20-2000", "vol", "0.8" }),
            0);
        SampleInfo* track = OpenWave(wav);
        ASSERT_NE(track, nullptr);
        ViewRegion v = View(0, 0, 399, 99, 0, 40000);
        QImage image(400, 100, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            gdi::DeviceContext dc(image);
            DrawWaveform(dc, opened.back(), track, v, kWave, kSecond, 0);
        }
        const std::string script = PathOf("reference.py");
        std::ofstream(script) << kReferenceScript;
        std::string out;
        ASSERT_EQ(RunProgram({ "python3", script, wav, "0", "40000", "399", "99" }, &out), 0);
        std::istringstream lines(out);
        const auto columns = Columns(image);
        int compared = 0;
        for (int k = 0; k < 400; ++k) {
            int top = 0;
            int bottom = 0;
            ASSERT_TRUE(lines >> top >> bottom) << k;
            EXPECT_NEAR(columns[size_t(k)].first, top, 1) << "column " << k;
            EXPECT_NEAR(columns[size_t(k)].second, bottom, 1) << "column " << k;
            ++compared;
        }
        EXPECT_EQ(compared, 400);
        image.save(QString::fromStdString(std::string(VISTREL_SCREENSHOT_DIR) + "/waveform-sine.png"));
    }

    TEST_F(WaveformTest, ZoomedInDrawsSamplesWithSeparatorsAndStopsAtTheEndOfTheData)
    {
        // 40 samples over 400 columns: ten columns a sample, separators
        // between them, and each value step higher than two rows.
        SampleInfo* track = MemoryTrack(40, 16);
        std::vector<int16_t> values(40);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = int16_t(i % 2 ? 6 : -4);
        VPointer* w = CreateShortPointer(track, 0, kPointerWrite, __FILE__, __LINE__);
        ASSERT_EQ(WriteShortSamples(w, values.data(), 40), 40);
        FreeVPointer(w, __FILE__, __LINE__);
        Project()->length = 1000;
        Project()->kind = kProjektSlideshow;
        ViewRegion v = View(0, 0, 399, 99, 0, 40);
        v.topValue = 10;
        v.bottomValue = -10;
        QImage image(400, 100, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            gdi::DeviceContext dc(image);
            DrawWaveform(dc, Project(), track, v, kWave, kSecond, 0);
        }
        // Separators through the full height before every new sample (not
        // before the first), and a value line at every step of the value:
        // 21 steps over 99 rows.
        int separators = 0;
        for (int x = 0; x < 400; ++x) {
            bool full = true;
            for (int y = 0; y < 100 && full; ++y)
                full = image.pixel(x, y) == QColor(Qt::red).rgb(); // COLORREF 0x0000FF
            separators += full ? 1 : 0;
        }
        EXPECT_EQ(separators, 39);
        int valueLines = 0;
        for (int y = 0; y < 100; ++y)
            valueLines += image.pixel(399, y) == QColor(Qt::red).rgb() ? 1 : 0;
        EXPECT_GE(valueLines, 18);
        EXPECT_LE(valueLines, 20);
        // The samples themselves, from the zero line (49) to y = 49 - v x 99
        // / 20 in integers: -4 reaches row 68, 6 row 20.
        QImage plain(400, 100, QImage::Format_RGB32);
        plain.fill(Qt::black);
        {
            gdi::DeviceContext dc(plain);
            DrawWaveform(dc, Project(), track, v, kWave, -1, 0);
        }
        const auto columns = Columns(plain);
        EXPECT_EQ(columns[5].first, 49);
        EXPECT_EQ(columns[5].second, 68);
        EXPECT_EQ(columns[15].first, 20);
        EXPECT_EQ(columns[15].second, 49);
        image.save(QString::fromStdString(std::string(VISTREL_SCREENSHOT_DIR) + "/waveform-zoomed.png"));

        // A view reaching past the data stops drawing where the data ends.
        QImage past(400, 100, QImage::Format_RGB32);
        past.fill(Qt::black);
        v.last = 80;
        {
            gdi::DeviceContext dc(past);
            DrawWaveform(dc, Project(), track, v, kWave, -1, 0);
        }
        const auto cut = Columns(past);
        EXPECT_GE(cut[150].first, 0);
        EXPECT_EQ(cut[250].first, -1);
        DeleteSample(nullptr, track);
    }

    struct ClipCase {
        const char* name;
        int32_t topValue, bottomValue;
        int16_t value;
        int wantTop, wantBottom; ///< rows of the first dense column; -1 none
    };
    // A constant track over a dense view 100 rows high.
    const ClipCase kClipCases[] = {
        // Wholly above 0: spans go down to the bottom edge.
        { "RangeAboveZero", 2000, 1000, 1500, 50, 99 },
        // Wholly below 0: spans go up to the top edge.
        { "RangeBelowZero", -1000, -2000, -1500, 0, 50 },
        // Extremes outside the range: not drawn.
        { "OutsideTheRange", 2000, 1000, 500, -1, -1 },
    };
    class WaveformClipping : public WaveformTest, public ::testing::WithParamInterface<ClipCase> {};

    TEST_P(WaveformClipping, SpansFollowTheValueRange)
    {
        const ClipCase& c = GetParam();
        SampleInfo* track = MemoryTrack(4000, 16);
        std::vector<int16_t> values(4000, c.value);
        VPointer* w = CreateShortPointer(track, 0, kPointerWrite, __FILE__, __LINE__);
        WriteShortSamples(w, values.data(), 4000);
        FreeVPointer(w, __FILE__, __LINE__);
        Project()->length = 4000;
        ViewRegion v = View(0, 0, 99, 100, 0, 4000);
        v.topValue = c.topValue;
        v.bottomValue = c.bottomValue;
        QImage image(100, 101, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            gdi::DeviceContext dc(image);
            DrawWaveform(dc, Project(), track, v, kWave, -1, 0);
        }
        const auto columns = Columns(image);
        EXPECT_EQ(columns[10].first, c.wantTop);
        EXPECT_EQ(columns[10].second, c.wantBottom == 99 ? 100 : c.wantBottom);
        DeleteSample(nullptr, track);
    }
    INSTANTIATE_TEST_SUITE_P(Arranger, WaveformClipping, ::testing::ValuesIn(kClipCases),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(WaveformTest, OverviewPeaksDrawSymmetricAroundTheZeroLine)
    {
        SampleInfo* overview = MemoryTrack(1000, 16);
        overview->overviewLevel = 1;
        std::vector<int16_t> peaks(1000, 16384);
        VPointer* w = CreateShortPointer(overview, 0, kPointerWrite, __FILE__, __LINE__);
        WriteShortSamples(w, peaks.data(), 1000);
        FreeVPointer(w, __FILE__, __LINE__);
        Project()->length = 128000;
        ViewRegion v = View(0, 0, 99, 100, 0, 1000);
        QImage image(100, 101, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            gdi::DeviceContext dc(image);
            DrawWaveform(dc, Project(), overview, v, kWave, -1, 0);
        }
        const auto columns = Columns(image);
        const int zero = 49; // 32767 x 100 / 65535
        EXPECT_EQ(columns[50].first, 24);
        EXPECT_EQ(zero - columns[50].first, columns[50].second - zero - 1 + 1);
        DeleteSample(nullptr, overview);
    }

} // namespace
} // namespace vistrel::testing
