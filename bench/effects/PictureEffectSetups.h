#pragma once
// The picture effects the benchmarks time, as a user sets them on an object:
// each by its name, with the object's switch and value set (or its curve,
// for the blend with the original). The in-process benchmark and the
// whole-process job take the same list; OpenCvEffects.h holds the OpenCV
// operation each name stands beside.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vistrel {
struct PlayListEntry;
}

namespace vistrel::bench {

/// Samples a second of the objects the setups are made for; the fade lasts
/// one second of them.
constexpr int32_t kEffectRate = 44100;
/// Where in the object the effect is applied: half a second in.
constexpr int32_t kEffectTime = kEffectRate / 2;
/// The frames each whole-process job puts the effect on: each a fresh copy
/// of the decoded photo, as the renderer hands an object's picture to its
/// effects frame after frame, so that the effect, not starting the process
/// and decoding, is most of the job.
constexpr int kEffectFrames = 20;

struct PictureEffectSetup {
    const char* name;
    std::function<void(PlayListEntry&)> setup;
    /// The effect looks at the frame before (echo, difference colouring): a
    /// still picture has none, so it is timed only on moving frames.
    bool needsPreviousFrame = false;
};

/// Every effect, in the order the benchmarks print them.
const std::vector<PictureEffectSetup>& PictureEffectSetups();

/// The setup named `name`, null when there is none.
const PictureEffectSetup* FindPictureEffectSetup(const std::string& name);

} // namespace vistrel::bench
