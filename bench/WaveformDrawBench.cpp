// The waveform of a 60-minute stereo 16-bit track (44100 Hz) drawn 1920
// pixels wide and 100 high, side by side in one run with its baseline:
//   overview   the whole track: the drawing picks the overview's overview
//              (one peak per 128 x 128 frames) as an object's content does;
//   zoomed in  1920 x 64 frames from the middle of the track, read from the
//              track's file through the sample pointer (64 frames a column).
// The baseline reads the same samples through the same run access and
// takes their minimum and maximum per column without drawing; the ratio
// draw / baseline shows what the drawing adds. A frame at 60 Hz is 16.7 ms.
//
// The track is a sparse file of 635 MB whose zoomed-in window holds a sine;
// its overview levels are built in memory from a synthetic envelope, so the
// benchmark does not read the whole file to set itself up.

#include "engine/core/EngineState.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/samples/VPointer.h"
#include "platform/gdi/DeviceContext.h"
#include "shell/arranger/ArrangerFlags.h"
#include "shell/arranger/ObjectDrawing.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vistrel;

constexpr int64_t kFrames = int64_t(60) * 60 * 44100;
constexpr int kWidth = 1920;
constexpr int kHeight = 100;
constexpr int64_t kZoomFrames = int64_t(kWidth) * 64;
constexpr int64_t kZoomFirst = kFrames / 2;

void WriteShorts(SampleInfo* track, const std::vector<int16_t>& values)
{
    VPointer* w = CreateShortPointer(track, 0, kPointerWrite, __FILE__, __LINE__);
    WriteShortSamples(w, values.data(), int64_t(values.size()));
    FreeVPointer(w, __FILE__, __LINE__);
}

// The sparse track file with its overview levels; removed at exit.
class HourTrack {
public:
    HourTrack()
    {
        std::string folder = (std::filesystem::temp_directory_path() / "vistrel-wave-XXXXXX").string();
        if (!mkdtemp(folder.data()))
            std::abort();
        m_folder = folder;
        const std::string path = (m_folder / "hour.raw").string();
        int fd = open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ftruncate(fd, kFrames * 4) != 0)
            std::abort();
        std::vector<int16_t> window(size_t(kZoomFrames * 2));
        for (size_t i = 0; i < window.size(); i += 2) {
            const double t = double(i / 2) / 44100.0;
            window[i] = int16_t(20000 * std::sin(2 * M_PI * 220 * t));
            window[i + 1] = int16_t(12000 * std::sin(2 * M_PI * 330 * t));
        }
        if (pwrite(fd, window.data(), window.size() * 2, off_t(kZoomFirst * 4)) != ssize_t(window.size() * 2))
            std::abort();
        close(fd);
        InitEngine();
        track = CreateSample(
            nullptr, kFrames, 16, kSampleInFile | kSampleOpenExisting | kSampleStereo, path, true);
        if (!track)
            std::abort();
        track->minValue = -32768;
        track->maxValue = 32767;
        const int64_t level1Frames = kFrames / kOverviewFactor;
        const int64_t level2Frames = level1Frames / kOverviewFactor;
        SampleInfo* level1 = CreateSample(nullptr, level1Frames, 16, kSampleInMemory | kSampleStereo, "", false);
        SampleInfo* level2 = CreateSample(nullptr, level2Frames, 16, kSampleInMemory | kSampleStereo, "", false);
        level1->overviewLevel = 1;
        level2->overviewLevel = 2;
        auto envelope = [](int64_t frame, int64_t frames) {
            const double x = double(frame) / double(frames);
            return int16_t(8000 + 20000 * std::abs(std::sin(2 * M_PI * 7 * x)) * (0.6 + 0.4 * std::sin(97 * x)));
        };
        std::vector<int16_t> peaks(size_t(level1Frames * 2));
        for (int64_t f = 0; f < level1Frames; ++f)
            peaks[size_t(2 * f)] = peaks[size_t(2 * f + 1)] = envelope(f, level1Frames);
        WriteShorts(level1, peaks);
        peaks.assign(size_t(level2Frames * 2), 0);
        for (int64_t f = 0; f < level2Frames; ++f)
            peaks[size_t(2 * f)] = peaks[size_t(2 * f + 1)] = envelope(f, level2Frames);
        WriteShorts(level2, peaks);
        track->overview = level1;
        level1->overview = level2;
        project.kind = kProjektSlideshow;
        project.length = int32_t(kFrames);
        object.secondColour = 0xFFB87F;
    }
    ~HourTrack()
    {
        SampleInfo* level1 = track->overview;
        SampleInfo* level2 = level1->overview;
        track->overview = nullptr;
        level1->overview = nullptr;
        DeleteSample(nullptr, level2);
        DeleteSample(nullptr, level1);
        DeleteSample(nullptr, track);
        ExitEngine();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    HourTrack(const HourTrack&) = delete;
    HourTrack& operator=(const HourTrack&) = delete;

    SampleInfo* track = nullptr;
    ProjektInfo project {};
    PlayListEntry object {};

private:
    std::filesystem::path m_folder;
};

HourTrack& Hour()
{
    static HourTrack hour;
    return hour;
}

// Minimum and maximum per column of the same samples the drawing reads,
// through the same run access; the checksum keeps the work.
int64_t ScanColumns(SampleInfo* track, int64_t first, int64_t last)
{
    const double d = double(last - first) / (kWidth + 1);
    VPointer* p = CreateShortPointer(track, first * 2, kPointerRead, __FILE__, __LINE__);
    std::vector<int16_t> buffer;
    int64_t checksum = 0;
    int64_t previous = first;
    for (int k = 1; k <= kWidth; ++k) {
        const int64_t sk = first + int64_t(k * d);
        const int64_t n = (sk - previous) * 2;
        buffer.resize(size_t(n));
        ReadShortSamples(p, buffer.data(), n);
        int lo = 0;
        int hi = 0;
        for (int64_t i = 0; i < n; i += 2) {
            lo = std::min(lo, int(buffer[size_t(i)]));
            hi = std::max(hi, int(buffer[size_t(i)]));
        }
        checksum += hi - lo;
        previous = sk;
    }
    FreeVPointer(p, __FILE__, __LINE__);
    return checksum;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_WaveformDraw(benchmark::State& state)
{
    int argc = 1;
    char name[] = "bench";
    char* argv[] = { name, nullptr };
    static std::unique_ptr<QGuiApplication> app;
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    HourTrack& hour = Hour();
    const bool zoomed = state.range(0) == 1;
    ViewRegion region;
    region.width = kWidth - 1;
    region.height = kHeight - 1;
    region.topValue = 32767;
    region.bottomValue = -32768;
    region.first = zoomed ? int32_t(kZoomFirst) : 0;
    region.last = zoomed ? int32_t(kZoomFirst + kZoomFrames) : int32_t(kFrames);
    // The track the drawing ends up reading, for the baseline.
    SampleInfo* read = zoomed ? hour.track : hour.track->overview->overview;
    const int64_t scale = zoomed ? 1 : kOverviewFactor * kOverviewFactor;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    double drawTotal = 0;
    double scanTotal = 0;
    int64_t checksum = 0;
    for (auto _ : state) {
        image.fill(Qt::black);
        auto t0 = std::chrono::steady_clock::now();
        {
            gdi::DeviceContext dc(image);
            DrawObjectContent(dc, &hour.project, hour.track, region, &hour.object, 0xFFB87F, false,
                kDisplayContents, &hour.project);
        }
        auto t1 = std::chrono::steady_clock::now();
        checksum += ScanColumns(read, region.first / scale, region.last / scale);
        auto t2 = std::chrono::steady_clock::now();
        drawTotal += Seconds(t1 - t0);
        scanTotal += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t1 - t0));
        benchmark::DoNotOptimize(image.constBits());
    }
    benchmark::DoNotOptimize(checksum);
    const double n = double(state.iterations());
    state.counters["draw_ms"] = drawTotal / n * 1000;
    state.counters["scan_ms"] = scanTotal / n * 1000;
    state.counters["draw/scan"] = scanTotal > 0 ? drawTotal / scanTotal : 0;
    std::printf("%s: draw %.3f ms, baseline scan %.3f ms, ratio %.2f, frame budget 16.7 ms\n",
        zoomed ? "zoomed in" : "overview", drawTotal / n * 1000, scanTotal / n * 1000,
        scanTotal > 0 ? drawTotal / scanTotal : 0.0);
}
BENCHMARK(BM_WaveformDraw)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
