#pragma once
// The stream sets a Windows Media file is written with: the seven fixed
// sets of the silent configuration (chosen by a rates word) and the list of
// named profiles the settings dialog offers. Sound is always Windows Media
// Audio 2 (format tag 0x161), pictures Windows Media Video 8 (FFmpeg's
// wmv2), both written into an ASF file by FFmpeg's asf muxer.
//
// Thread: any.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vistrel {

/// Windows Media Audio 2.
constexpr uint16_t kWmaFormatTag = 0x161;
/// The lowest sound bit rate FFmpeg's wmav2 encoder accepts; a set asking
/// for less is written at this rate.
constexpr int32_t kLowestWmaBitRate = 24000;
/// The bits of a rates word that select a silent stream set.
constexpr uint32_t kSilentRatesMask = 0x00D0003F;

/// One profile: the sound stream and, when `videoBitRate` is above 0, the
/// picture stream. `script` adds the (always empty) marker stream.
struct WMProfile {
    std::string name;
    std::string description;
    int32_t audioBitRate = 0; ///< as the set asks for it
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int32_t videoBitRate = 0; ///< 0: sound only
    int32_t width = 0;
    int32_t height = 0;
    int32_t framesPerSecond = 0;
    int32_t quality = 100;
    int32_t keyFrameSeconds = 8;
    bool script = false;

    bool HasVideo() const { return videoBitRate > 0; }
    /// The bit rate the sound encoder is opened with: the set's, or the
    /// lowest that wmav2 accepts.
    int32_t EncodedAudioBitRate() const { return audioBitRate < kLowestWmaBitRate ? kLowestWmaBitRate : audioBitRate; }
};

/// The stream set of a rates word (masked with kSilentRatesMask, it must
/// be one of the table's values), or none.
std::optional<WMProfile> SilentProfile(uint32_t ratesWord);

/// The profiles the settings dialog lists, by index.
const std::vector<WMProfile>& SystemProfiles();

/// True when this FFmpeg build can write Windows Media files: it has the
/// asf muxer and both encoders.
bool WindowsMediaRuntimeAvailable();

} // namespace vistrel
