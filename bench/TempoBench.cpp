// Tempo of twelve 30 s drum loops (kick, snare on 2 and 4, hi-hats, a bass
// line; some swung, some under pink noise) made with sox when the benchmark
// starts, found in process by the beat tracker and the tempo analysis as the
// BPM Finder's analysis feeds them (16000-frame blocks, an analysis every
// 60000 frames). Printed: each file's tempo, the share within 2 % of the
// true tempo (octave errors count as wrong) and the speed in times real time
// on one core (CPU clock). For finding where the time goes; the comparison
// with the aubio library is made on whole processes by vistrel_audio_bench
// (bench/audio).

#include "BenchTools.h"
#include "tempo/BeatTracker.h"
#include "tempo/TempoEstimation.h"
#include "tempo/tests/DrumLoop.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace vistrel;

constexpr int kSeconds = 30;

struct Loop {
    testing::DrumLoopStyle style;
    std::string path;
};

const std::vector<Loop>& Loops()
{
    static std::vector<Loop> loops = [] {
        std::string const dir
            = (std::filesystem::temp_directory_path() / ("vistrel-tempo-" + std::to_string(getpid()))).string();
        double const tempos[] = { 72, 85, 90, 100, 110, 120, 128, 135, 140, 150, 165, 174 };
        std::vector<Loop> made;
        for (int i = 0; i < 12; ++i) {
            Loop loop;
            loop.style.bpm = tempos[i];
            loop.style.swing = i % 3 == 1;
            loop.style.pink = i % 2 == 0;
            loop.style.fourOnFloor = i % 4 == 3;
            loop.style.seconds = kSeconds;
            loop.path = dir + "/loop" + std::to_string(int(tempos[i])) + ".wav";
            if (!testing::MakeDrumLoop(loop.path, dir + "/work", loop.style))
                return std::vector<Loop>();
            made.push_back(loop);
        }
        return made;
    }();
    return loops;
}

/// The 16-bit stereo frames of a WAVE file's data chunk.
std::vector<int16_t> ReadWave(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            size = uint32_t(std::min<size_t>(size, bytes.size() - at - 8));
            std::vector<int16_t> frames(size / 2);
            std::memcpy(frames.data(), bytes.data() + at + 8, frames.size() * 2);
            return frames;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

/// The file's tempo as the tracker and the analysis find it.
double OurTempo(const std::string& path, BeatTracker& tracker)
{
    std::vector<int16_t> const frames = ReadWave(path);
    InitBeatTracker(tracker);
    ClearTempoAnalysis(tracker, tracker.analysis);
    tracker.analysis.seedFromPeaks = 1;
    ResetBeatTracker(tracker, 1);
    BeatSourceInfo source;
    int32_t const total = int32_t(frames.size() / 2);
    source.srcLength = source.srcEnd = total;
    for (int32_t start = 0; start < total; start += 16000) {
        int32_t const count = std::min(16000, total - start);
        FeedBeatTracker(tracker, nullptr, nullptr, frames.data() + 2 * size_t(start), nullptr, nullptr,
            tracker.beatRing, count, start, 0, source, 0, start == 0 ? 1 : 0, 100);
        tracker.analysis.analysisPosition = tracker.position;
        UpdateTempoAnalysis(tracker, count, 0, 0, source, nullptr);
    }
    return tracker.analysis.autoTempo;
}

bool Within2Percent(double found, double truth) { return std::fabs(found - truth) <= 0.02 * truth; }

void TempoOfDrumLoops(benchmark::State& state)
{
    std::vector<Loop> const& loops = Loops();
    if (loops.size() != 12)
        return state.SkipWithError("sox could not make the drum loops");
    auto tracker = std::make_unique<BeatTracker>();
    std::vector<double> ours(loops.size());
    bench::Timing mine;
    for (auto _ : state) {
        bench::Timing const t = bench::Timed([&] {
            for (size_t i = 0; i < loops.size(); ++i)
                ours[i] = OurTempo(loops[i].path, *tracker);
        });
        mine = t;
        state.SetIterationTime(t.wall);
    }
    int ourHits = 0;
    std::printf("\ntempo of 12 sox drum loops of %d s (true / Vistrel tempo):\n", kSeconds);
    for (size_t i = 0; i < loops.size(); ++i) {
        bool const ourHit = Within2Percent(ours[i], loops[i].style.bpm);
        ourHits += ourHit;
        std::printf("  %5.1f%s%s%s: %7.2f %s\n", loops[i].style.bpm, loops[i].style.swing ? " swing" : "",
            loops[i].style.pink ? " pink" : "", loops[i].style.fourOnFloor ? " four" : "", ours[i],
            ourHit ? "ok" : "--");
    }
    double const speed = double(kSeconds) * double(loops.size()) / mine.cpu;
    state.counters["vistrel_within_2pct"] = double(ourHits) / double(loops.size());
    state.counters["vistrel_x_realtime_cpu"] = speed;
    std::printf("  within 2 %%: %d of 12; speed on one core (CPU clock, file read included): %.0fx real time\n",
        ourHits, speed);
}
BENCHMARK(TempoOfDrumLoops)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
