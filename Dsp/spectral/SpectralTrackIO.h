#pragma once
// Reading and writing the spectral editor's material: a range of an
// interleaved stereo track, of two mono tracks (left, right) or of one
// mono track, as frames of one or two floats on the 16-bit scale (float
// tracks x 32768). Positions before 0 or at and past the end bound read as
// silence.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;

/// The tracks the editor reads and writes.
struct SpectralSource {
    SampleInfo* trackA = nullptr; ///< left or mono, or the interleaved stereo track
    SampleInfo* trackB = nullptr; ///< right, when the channels are two mono tracks
    int32_t channels = 1; ///< 1 or 2
    int64_t end = 0; ///< positions at or past it read as silence
    bool interleaved = false;
};

/// The source of a wave project's first tracks (an interleaved stereo
/// track, a left and right pair, or a mono track); `channels` 0 when the
/// project has no usable track.
SpectralSource SpectralSourceOf(ProjektInfo* project);

/// Fills `frames` x channels floats from `position` (may be negative).
/// False when a sample pointer cannot be made.
bool ReadSpectralFrames(const SpectralSource& source, int64_t position, int32_t frames, float* out);

/// Writes `frames` x channels floats at `position`, rounded and clipped to
/// the track's range. False when nothing could be written.
bool WriteSpectralFrames(const SpectralSource& source, int64_t position, int32_t frames, const float* in);

} // namespace vistrel
