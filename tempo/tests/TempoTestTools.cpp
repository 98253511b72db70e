/*
 * Makes and decodes sound files by running sox through the shell, then drives a tracker over the
 * decoded samples in blocks. Failed sox runs come back as an empty path or vector, which callers
 * have to check. Feeding prepares the tracker first, then alternates beat detection with the
 * optional tempo analysis.
 */
#include "tempo/tests/TempoTestTools.h"

#include "tempo/TempoEstimation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vistrel::testing {

namespace {

std::string FixtureFolder()
{
    char const* base = std::getenv("VISTREL_TEST_FIXTURES");
    // An empty variable counts as unset; otherwise the folder would become relative to the working
    // directory.
    std::filesystem::path folder = base && *base ? base : std::filesystem::temp_directory_path();
    folder /= "tempo";
    std::filesystem::create_directories(folder);
    return folder.string();
}

} // namespace

std::string MakeWithSox(const std::string& name, const std::string& inputs, const std::string& effects)
{
    std::string const path = FixtureFolder() + "/" + name;
    // The inputs and effects stay unquoted so that one string can carry several sox arguments,
    // including quoted pipes.
    std::string const command
        = "sox -q " + inputs + " -r 44100 -b 16 -c 2 '" + path + "' " + effects + " 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return {};
    return path;
}

std::vector<int16_t> ReadFrames16(const std::string& path)
{
    std::string const raw = path + ".raw";
    std::string const command = "sox -q '" + path + "' -t raw -e signed -b 16 -c 2 -r 44100 -L '" + raw + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> frames(bytes.size() / 2);
    // Joins the low byte first, matching -L, whatever the host's byte order. The uint8_t casts
    // prevent sign extension: bytes FF 7F give 32767.
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = int16_t(uint16_t(uint8_t(bytes[2 * i])) | uint16_t(uint8_t(bytes[2 * i + 1])) << 8);
    return frames;
}

void FeedSource(BeatTracker& tracker, const std::vector<int16_t>& frames, const FeedOptions& options,
    std::vector<int32_t>* beatList, std::vector<std::string>* texts)
{
    InitBeatTracker(tracker);
    ClearTempoAnalysis(tracker, tracker.analysis);
    tracker.analysis.seedFromPeaks = 1;
    if (beatList) {
        // Sized before feeding because the tracker holds a raw pointer into it; trimmed to the
        // real count at the end.
        beatList->assign(kBeatListCapacity + 1000, 0);
        tracker.externalList = beatList->data();
    }
    ResetBeatTracker(tracker, options.mode);
    BeatSourceInfo source;
    int32_t const total = int32_t(frames.size() / 2);
    source.srcLength = total;
    source.srcEnd = total;
    // The block size must be positive or the loop never advances. With 16000, 40000 frames go in
    // as 16000, 16000 and 8000.
    for (int32_t start = 0; start < total; start += options.blockFrames) {
        int32_t const count = std::min(options.blockFrames, total - start);
        FeedBeatTracker(tracker, nullptr, nullptr, frames.data() + 2 * size_t(start), nullptr, nullptr,
            tracker.beatRing, count, start, 0, source, 0, start == 0 ? 1 : 0, options.firstBeatMode);
        if (options.analyse) {
            tracker.analysis.analysisPosition = tracker.position;
            UpdateTempoAnalysis(tracker, count, 0, 0, source, nullptr);
            // Stores a text when it differs from the last one stored, so a text can recur later.
            if (texts && (texts->empty() || texts->back() != tracker.analysis.detectionText))
                texts->push_back(tracker.analysis.detectionText);
        }
    }
    if (beatList)
        beatList->resize(size_t(tracker.externalCount));
}

} // namespace vistrel::testing
