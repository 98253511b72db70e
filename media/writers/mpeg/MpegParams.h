#pragma once
// The MPEG encoder's parameter records and the store that keeps them
// between exports (the parameter side of the encoder: GetParams,
// SetParams, SetRegistryNames, DisplayAdvancedPropPage).
//
// The records are word arrays addressed by byte offset, as the writer
// reads and writes them; words it does not name keep what the store holds.
// Meanings used by the encoder (MpegEncoder.h): offset 0 the GOP length,
// 4 the distance of reference frames (1 + B frames), 8 the format code
// (1 MPEG-1, 2 VCD, 4 SVCD, 8 DVD), 12 the frame-rate code (1 23.976,
// 2 24, 3 25, 4 29.97, 5 30), 16 the constant bit rate, 44 the audio
// channels (0 mono, 1 stereo), 52 the audio rate, 60 the bit-rate mode
// (1 constant, 2 variable), 64 the variable-rate choice (1, 2: offset 76;
// 3..5: offset 80), 72 the peak bit rate, 124 and 128 the frame size.
// Thread: the user-interface thread.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vistrel {

template <size_t Bytes>
struct MpegWordRecord {
    int32_t words[Bytes / 4] = {};
    int32_t Get(size_t offset) const { return words[offset / 4]; }
    void Set(size_t offset, int32_t value) { words[offset / 4] = value; }
    float GetFloat(size_t offset) const
    {
        float f;
        std::memcpy(&f, &words[offset / 4], 4);
        return f;
    }
    void SetFloat(size_t offset, float value) { std::memcpy(&words[offset / 4], &value, 4); }
    friend bool operator==(const MpegWordRecord&, const MpegWordRecord&) = default;
};

/// The encoder's video and stream parameters (220 bytes).
using MpegParams = MpegWordRecord<220>;
/// The encoder's audio parameters (92 bytes).
using MpegAudioParams = MpegWordRecord<92>;

/// The 272-byte record handed to GetParams.
using MpegRegistryInfo = MpegWordRecord<272>;

/// Fills both records with the stored parameters. Before anything was
/// stored: format code 0 (none), PAL 25 frames/s, 720 x 576, constant
/// 6000 kbit/s, stereo 48000 Hz sound.
void GetParams(MpegParams* params, MpegAudioParams* audioParams, MpegRegistryInfo registryInfo);
/// Stores both records.
void SetParams(const MpegParams* params, const MpegAudioParams* audioParams);
/// Names the store after the company and product (kept, not used further).
void SetRegistryNames(const char* company, const char* product);
/// The encoder's own parameter page: there is none here; does nothing.
void DisplayAdvancedPropPage(int32_t flags);

/// Forgets what was stored (tests).
void ResetStoredMpegParams();

} // namespace vistrel
