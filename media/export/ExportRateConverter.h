#pragma once
// The sample-rate converter of the export: when a writer asks for audio at
// another rate than the project's, the render loop feeds each mixed block
// through it and takes the converted audio out again in exactly one block
// per video frame. 16-bit stereo, linear interpolation in 16.16 fixed
// point; the frame lengths follow the ideal output count, rounded half up,
// so the total never drifts (at 48000 Hz and 29.97 frames per second the
// frames have 1601 or 1602 sample pairs).
//
// Thread: the thread of the render loop; one converter per export pass.

#include "platform/win/WinTypes.h"

#include <cstdint>

namespace vistrel {

/// Where the interpolation stands between two fed blocks.
struct InterpolatorState {
    const int16_t* source = nullptr; ///< next input sample pair
    int16_t* destination = nullptr;
    int32_t position = 65536; ///< 16.16 fixed point between `previous` and the current pair
    int16_t previous[2] = { 0, 0 }; ///< left, right
    int32_t reserved = 0;
};

struct ExportRateConverter {
    int32_t inRate = 0;
    int32_t outRate = 0;
    double framesPerSecond = 0.0;
    int32_t bitsPerSample = 16;
    int32_t channels = 2;
    double ratio = 0.0; ///< outRate / inRate
    int32_t step = 0; ///< input advance per output pair, 16.16 fixed point
    double samplesPerFrame = 0.0; ///< output pairs per video frame
    int32_t framesDone = 0;
    int32_t totalOut = 0; ///< output pairs handed out so far
    int16_t* outBuffer = nullptr;
    int32_t filled = 0; ///< pairs in outBuffer
    int32_t target = 0; ///< pairs of the current frame
    void* spareBuffer = nullptr;
    int32_t capacityBytes = 0;
    InterpolatorState* state = nullptr;
};

/// Sets the converter up: 0, or E_FAIL for anything but 16-bit stereo, a
/// rate or frame rate not above 0, or no memory (the caller then destroys
/// it). Allocates both buffers (memory type 32, cleared) and the state.
win::HRESULT InitRateConverter(ExportRateConverter& converter, int32_t inRate, int32_t outRate,
    double framesPerSecond, int32_t bitsPerSample, int32_t channels);

/// Converts `bytes` / 4 input pairs into the output buffer. 1 while the
/// current frame still needs input, 0 when it is complete; E_FAIL for no
/// input, no buffers, or a frame that was complete already. The buffer
/// grows when a block would produce more than it holds.
win::HRESULT FeedRateConverter(ExportRateConverter& converter, const int16_t* input, int32_t bytes);

/// The complete frame's samples and its length in pairs; null and 0 while
/// the frame is not complete.
const int16_t* RateConverterFrameData(const ExportRateConverter& converter);
int32_t RateConverterFrameLength(const ExportRateConverter& converter);

/// Hands the current frame out: the surplus moves to the front, the frame
/// count and total grow, the next frame's length is set.
void ConsumeRateConverterFrame(ExportRateConverter& converter);

/// Frees the buffers and the state; the record may be set up again.
void DestroyRateConverter(ExportRateConverter& converter);

/// Interpolates `count` input pairs from `state.source` to
/// `state.destination`, carrying the position and the last pair over to the
/// next call. Returns the output pairs written.
int32_t InterpolatePairs(InterpolatorState& state, int32_t count, int32_t step);

/// Output pairs that `count` input pairs can give at most from `state`.
int32_t MaxPairsFor(const InterpolatorState& state, int32_t count, int32_t step);

/// The length of frame `framesDone` when `totalOut` pairs were handed out:
/// truncate((framesDone + 1) x perFrame - totalOut + 0.5). The render loop
/// cuts its audio blocks with the same rule.
int32_t FrameBlockLength(int64_t framesDone, double perFrame, int64_t totalOut);

} // namespace vistrel
