#pragma once
// Moves one block of audio between a track's sample memory (or a plain
// memory buffer) and a float working buffer of interleaved channel pairs:
// ReadSampleBlockAsFloat fills the working buffer, WriteFloatBlockToSample
// writes it back with a gain in dB and clipping. The FFT restoration
// engine's offline passes, the tempo tools and the plug-in host read and
// write tracks with them.
//
// The working buffer holds frames of two floats (left, right), or one float
// a frame when a single channel of two mono tracks is moved. Values keep
// the 16-bit integer scale (full scale 32767); float tracks are brought to
// it by 32768 when asked. The working buffer and `memory` are walked from
// their beginnings: frame j of them is block index first + j, at track
// position trackPosition + first + j.
//
// Both stop early when KeepProcessing (the process-wide run flag) is
// cleared: the frames not reached stay as they were (reading: zeros).
// Thread: the user-interface thread (the pointers may load and write
// pages). Allocate sample pointers only.

#include <cstdint>

namespace vistrel {

struct SampleInfo;

/// The argument record of both functions. Fields that one of them does not
/// read are ignored by it; callers leave them 0.
struct BlockIoArgs {
    float* workBuffer = nullptr; ///< read: destination; write: source
    SampleInfo* trackA = nullptr; ///< the left or mono track, or the interleaved stereo track
    SampleInfo* trackB = nullptr; ///< the right track when the channels are two mono tracks
    int64_t writeEnd = 0; ///< write: first position no longer written
    int64_t writeStart = 0; ///< write: first position written
    int64_t sourceLength = 0; ///< read: positions at or beyond it read as zeros
    void* memory = nullptr; ///< memory source or destination
    int32_t memoryMode = 0; ///< 1: read or write `memory` instead of the tracks
    int32_t memoryIsFloat = 0; ///< `memory` holds floats (else 16-bit integers)
    int32_t first = 0; ///< first index of the block
    int32_t end = 0; ///< index one past the block
    int64_t trackPosition = 0; ///< track position of index 0 (may be negative)
    /// Read: 1 moves one channel only. Write: positions at or below it are
    /// neither written nor passed over (-1 writes from position 0).
    int64_t singleChannelOrSkipFloor = 0;
    /// Read: 1 scales float tracks by 32768. Write: 1 moves one channel only.
    int32_t floatScaleOrSingleChannel = 0;
    float gainDb = 0.0f; ///< write: gain in dB
    int32_t floatScale = 0; ///< write: the float-track scaling flag
    float divisor = 1.0f; ///< write: divisor for 16-bit tracks and memory output
};

/// Fills `workBuffer` with the frames first .. end - 1: from `memory`
/// (memoryMode 1: two floats x 32768, or two 16-bit values, a frame), or
/// from the tracks: positions before the track start or at or beyond
/// `sourceLength` (or the track's end) read as zeros; samples are taken by
/// their value (16-bit samples as integers; float samples x 32768 with the
/// scaling flag). 1; 0 when a sample pointer cannot be made (the buffer is
/// then all zeros) or the arguments are unusable.
int ReadSampleBlockAsFloat(const BlockIoArgs& args);

/// Writes the frames first .. end - 1 of `workBuffer` times 10^(gainDb /
/// 20): into `memory` (memoryMode 1) as floats / 32768 or as 16-bit values
/// clipped to -32767 .. 32767 and truncated; into `memory` as 16-bit values
/// when it is set without memoryMode (value x g / D clipped to the track's
/// range and truncated); else into the tracks at positions writeStart ..
/// writeEnd - 1 (value x g / D rounded to the nearest integer and clipped to
/// the track's range). D is `divisor`, for a float track 32768 (scaling flag
/// 1) or 1. Returns the number of frames written or passed, 0 when a sample
/// pointer cannot be made (nothing written).
int64_t WriteFloatBlockToSample(const BlockIoArgs& args);

} // namespace vistrel
