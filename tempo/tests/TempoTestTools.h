#pragma once
// Shared helpers of the tempo tests: sound files made by sox, read back as
// 16-bit stereo frames, and a whole source fed to a beat tracker block by
// block the way the BPM Finder's analysis feeds it.

#include "tempo/BeatTracker.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel::testing {

/// Runs "sox `inputs` <file> `effects`", the file `name` in the test
/// fixtures' folder as 44.1 kHz 16-bit stereo WAVE; its path, or empty when
/// sox failed.
std::string MakeWithSox(const std::string& name, const std::string& inputs, const std::string& effects);

/// The interleaved 16-bit stereo frames of a sound file, converted by sox.
std::vector<int16_t> ReadFrames16(const std::string& path);

/// How a source is fed.
struct FeedOptions {
    int32_t blockFrames = 16000;
    int32_t mode = 0;            ///< 0: beats also go to the source beat list
    int32_t firstBeatMode = 100;
    bool analyse = false;        ///< runs the tempo analysis after every block
};

/// Feeds `frames` (16-bit stereo) from frame 0 into a fresh tracker in
/// ring mode with peak seeding; `beatList` (when given, 16000 entries)
/// receives the source beat list.
void FeedSource(BeatTracker& tracker, const std::vector<int16_t>& frames, const FeedOptions& options,
    std::vector<int32_t>* beatList = nullptr, std::vector<std::string>* texts = nullptr);

} // namespace vistrel::testing
