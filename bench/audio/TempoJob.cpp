// vistrel_tempo_job: tempo of drum loops through the program's own beat
// tracker and tempo analysis, as one process that the audio benchmark starts
// fresh and times from outside: for each 16-bit stereo WAVE file, the file
// is read and fed to the tracker as the BPM Finder's analysis feeds it
// (16000-frame blocks, the analysis updated after each).
//
//   vistrel_tempo_job FILE...
//
// Prints one line per file: its tempo in BPM (0 when it cannot be read).

#include "tempo/BeatTracker.h"
#include "tempo/TempoEstimation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace vistrel;

namespace {

// The 16-bit stereo frames of a WAVE file's data chunk.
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

double Tempo(const std::vector<int16_t>& frames, BeatTracker& tracker)
{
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

} // namespace

int main(int argc, char** argv)
{
    auto tracker = std::make_unique<BeatTracker>();
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<int16_t> const frames = ReadWave(argv[i]);
        if (frames.empty()) {
            std::printf("0\n");
            ++failed;
            continue;
        }
        std::printf("%.3f\n", Tempo(frames, *tracker));
    }
    return failed ? 1 : 0;
}
