// vistrel_tempo_job: tempo of drum loops through the program's own beat
// tracker and tempo analysis, as one process that the audio benchmark starts
// fresh and times from outside: each 16-bit stereo WAVE file is read in
// 16000-frame blocks, each block fed to the tracker as it arrives and the
// analysis updated after it, as the BPM Finder's analysis feeds them.
//
//   vistrel_tempo_job FILE...
//
// Prints one line per file: its tempo in BPM (0 when it cannot be read).

#include "tempo/BeatTracker.h"
#include "tempo/TempoEstimation.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace vistrel;

namespace {

constexpr int32_t kBlockFrames = 16000;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Moves `file` to the start of its data chunk; the chunk's size in bytes,
// -1 when the file is no WAVE file of 16-bit stereo frames.
int64_t FindWaveData(std::FILE* file)
{
    char riff[12];
    if (std::fread(riff, 1, 12, file) != 12 || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return -1;
    bool stereo16 = false;
    for (;;) {
        char header[8];
        if (std::fread(header, 1, 8, file) != 8)
            return -1;
        uint32_t size = 0;
        std::memcpy(&size, header + 4, 4);
        if (std::memcmp(header, "data", 4) == 0)
            return stereo16 ? int64_t(size) : -1;
        if (std::memcmp(header, "fmt ", 4) == 0 && size >= 16) {
            unsigned char format[16];
            if (std::fread(format, 1, 16, file) != 16)
                return -1;
            // Plain PCM or its extensible form, two channels, 16 bits.
            int const tag = format[0] | format[1] << 8;
            stereo16 = (tag == 1 || tag == 0xFFFE) && format[2] == 2 && format[3] == 0 && format[14] == 16;
            size -= 16;
        }
        if (std::fseek(file, long(size + (size & 1)), SEEK_CUR) != 0)
            return -1;
    }
}

// The tempo of the file at `path`, -1 when it cannot be read.
double Tempo(const char* path, BeatTracker& tracker, std::vector<int16_t>& block)
{
    File file(std::fopen(path, "rb"));
    int64_t const bytes = file ? FindWaveData(file.get()) : -1;
    if (bytes <= 0)
        return -1;
    InitBeatTracker(tracker);
    ClearTempoAnalysis(tracker, tracker.analysis);
    tracker.analysis.seedFromPeaks = 1;
    ResetBeatTracker(tracker, 1);
    BeatSourceInfo source;
    int32_t const total = int32_t(bytes / 4);
    source.srcLength = source.srcEnd = total;
    for (int32_t start = 0; start < total; start += kBlockFrames) {
        int32_t const wanted = std::min(kBlockFrames, total - start);
        auto const count = int32_t(std::fread(block.data(), 4, size_t(wanted), file.get()));
        if (count <= 0)
            break;
        FeedBeatTracker(tracker, nullptr, nullptr, block.data(), nullptr, nullptr, tracker.beatRing, count, start, 0,
            source, 0, start == 0 ? 1 : 0, 100);
        tracker.analysis.analysisPosition = tracker.position;
        UpdateTempoAnalysis(tracker, count, 0, 0, source, nullptr);
        if (count < wanted)
            break;
    }
    return tracker.analysis.autoTempo;
}

} // namespace

int main(int argc, char** argv)
{
    auto tracker = std::make_unique<BeatTracker>();
    std::vector<int16_t> block(2 * size_t(kBlockFrames));
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        double const tempo = Tempo(argv[i], *tracker, block);
        failed += tempo < 0 ? 1 : 0;
        std::printf("%.3f\n", std::max(tempo, 0.0));
    }
    return failed ? 1 : 0;
}
