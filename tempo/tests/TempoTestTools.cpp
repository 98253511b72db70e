#include "tempo/tests/TempoTestTools.h"

#include "tempo/TempoEstimation.h"

#include "engine/testing/SharedFixtureFolder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vistrel::testing {

std::string MakeWithSox(const std::string& name, const std::string& inputs, const std::string& effects)
{
    std::string const folder = SharedFixtureFolder("tempo-" + name, [&](const std::string& dir) {
        std::string const command
            = "sox -q " + inputs + " -r 44100 -b 16 -c 2 '" + dir + "/" + name + "' " + effects + " 2>/dev/null";
        return std::system(command.c_str()) == 0;
    });
    return folder.empty() ? std::string() : folder + "/" + name;
}

std::vector<int16_t> ReadFrames16(const std::string& path)
{
    std::string const command = "sox -q '" + path + "' -t raw -e signed -b 16 -c 2 -r 44100 -L - 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + got);
    if (pclose(pipe) != 0)
        return {};
    std::vector<int16_t> frames(bytes.size() / 2);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = int16_t(uint16_t(bytes[2 * i]) | uint16_t(bytes[2 * i + 1]) << 8);
    return frames;
}

void FeedSource(BeatTracker& tracker, const std::vector<int16_t>& frames, const FeedOptions& options,
    std::vector<int32_t>* beatList, std::vector<std::string>* texts)
{
    InitBeatTracker(tracker);
    ClearTempoAnalysis(tracker, tracker.analysis);
    tracker.analysis.seedFromPeaks = 1;
    if (beatList) {
        beatList->assign(kBeatListCapacity + 1000, 0);
        tracker.externalList = beatList->data();
    }
    ResetBeatTracker(tracker, options.mode);
    BeatSourceInfo source;
    int32_t const total = int32_t(frames.size() / 2);
    source.srcLength = total;
    source.srcEnd = total;
    for (int32_t start = 0; start < total; start += options.blockFrames) {
        int32_t const count = std::min(options.blockFrames, total - start);
        FeedBeatTracker(tracker, nullptr, nullptr, frames.data() + 2 * size_t(start), nullptr, nullptr,
            tracker.beatRing, count, start, 0, source, 0, start == 0 ? 1 : 0, options.firstBeatMode);
        if (options.analyse) {
            tracker.analysis.analysisPosition = tracker.position;
            UpdateTempoAnalysis(tracker, count, 0, 0, source, nullptr);
            if (texts && (texts->empty() || texts->back() != tracker.analysis.detectionText))
                texts->push_back(tracker.analysis.detectionText);
        }
    }
    if (beatList)
        beatList->resize(size_t(tracker.externalCount));
}

} // namespace vistrel::testing
