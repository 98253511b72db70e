/*
 * Holds the export settings in memory and moves them between three forms: the shared block, a
 * fixed 40-byte record and the values of an ini section. The shared objects are function statics
 * handed out by reference, so a change made through one call is seen by the next. Encoding and
 * decoding must keep the same offsets. The ini functions work on the caller's values and do not
 * touch the block; the writer's video information is filled from it.
 */
#include "media/writers/VideoExportSettings.h"

#include "platform/ProgramFolder.h"
#include "platform/win/Profile.h"
#include "video/monitor/MonitorGeometry.h"

#include <cstring>
#include <string>

namespace vistrel {

namespace {

constexpr const char* kSection = "AVI Export Settings";

// Writes the low byte first by shifting, so the record is the same whatever the machine's byte
// order: 320 becomes 40 01 00 00 in hexadecimal.
void Store32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Load32(const uint8_t* p)
{
    // The bytes are widened before shifting; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

VideoExportSettings& ExportSettings()
{
    static VideoExportSettings settings;
    return settings;
}

void EncodeVideoExportSettings(const VideoExportSettings& s, uint8_t out[kVideoExportSettingsBytes])
{
    // Signed fields pass through uint32_t with their bits kept, so -1 is stored as four FF bytes
    // and decodes to -1 again.
    Store32(out + 0, static_cast<uint32_t>(s.width));
    Store32(out + 4, static_cast<uint32_t>(s.height));
    uint64_t rate = 0;
    // Copies the bits of the double, since a cast would convert the value and lose the fraction.
    // 25.0 has the bits 0x4039000000000000, so the low half stored at offset 8 is zero and the
    // high half at offset 12 is 0x40390000.
    std::memcpy(&rate, &s.framesPerSecond, 8);
    Store32(out + 8, static_cast<uint32_t>(rate));
    Store32(out + 12, static_cast<uint32_t>(rate >> 32));
    Store32(out + 16, static_cast<uint32_t>(s.recalcModifiedOnly));
    Store32(out + 20, static_cast<uint32_t>(s.previewModifiedOnly));
    Store32(out + 24, static_cast<uint32_t>(s.noAudioTrack));
    Store32(out + 28, static_cast<uint32_t>(s.frameType));
    Store32(out + 32, static_cast<uint32_t>(s.keyFrameInterval));
    Store32(out + 36, static_cast<uint32_t>(s.quality));
}

bool DecodeVideoExportSettings(const void* bytes, int32_t size, VideoExportSettings& out)
{
    if (!bytes || size != kVideoExportSettingsBytes)
        return false;
    auto const* p = static_cast<const uint8_t*>(bytes);
    VideoExportSettings s;
    s.width = static_cast<int32_t>(Load32(p));
    s.height = static_cast<int32_t>(Load32(p + 4));
    // The high half is widened to 64 bits first, because shifting a 32-bit value by 32 is
    // undefined.
    uint64_t const rate = Load32(p + 8) | uint64_t(Load32(p + 12)) << 32;
    std::memcpy(&s.framesPerSecond, &rate, 8);
    s.recalcModifiedOnly = static_cast<int32_t>(Load32(p + 16));
    s.previewModifiedOnly = static_cast<int32_t>(Load32(p + 20));
    s.noAudioTrack = static_cast<int32_t>(Load32(p + 24));
    s.frameType = static_cast<int32_t>(Load32(p + 28));
    s.keyFrameInterval = static_cast<int32_t>(Load32(p + 32));
    s.quality = static_cast<int32_t>(Load32(p + 36));
    // Assigned as a whole after the last field is read, so the caller's block is not seen half
    // decoded.
    out = s;
    return true;
}

ExportSettingsChoices& LastExportSettingsChoices()
{
    static ExportSettingsChoices choices;
    return choices;
}

ExportFrameSize ExportMonitorSize()
{
    int32_t const width = MonitorFrameWidth();
    int32_t const height = MonitorFrameHeight();
    // Both sides must be positive, or both are replaced; a monitor width is not paired with the
    // fallback height.
    if (width > 0 && height > 0)
        return { width, height };
    return { 320, 240 };
}

ExportFrameSize& ExportReferenceSize()
{
    static ExportFrameSize size;
    return size;
}

// A null pointer skips its value, so a caller may ask for one setting alone. The numbers are
// passed on as the profile gives them, without a range check here.
void LoadAviExportSettings(int32_t* quality, int32_t* keyFrameRate, int32_t* compressorIndex)
{
    std::string const ini = ProgramIniPath().string();
    if (quality)
        *quality = static_cast<int32_t>(win::GetPrivateProfileInt(kSection, "CodecQuality", 100, ini.c_str()));
    if (keyFrameRate)
        *keyFrameRate = static_cast<int32_t>(win::GetPrivateProfileInt(kSection, "KeyFrameRate", 15, ini.c_str()));
    if (compressorIndex)
        *compressorIndex = static_cast<int32_t>(win::GetPrivateProfileInt(kSection, "Compressor", 0, ini.c_str()));
}

void SaveAviExportSettings(int32_t quality, int32_t keyFrameRate, int32_t compressorIndex)
{
    std::string const ini = ProgramIniPath().string();
    // Written as decimal text, the form GetPrivateProfileInt reads back. The results of the writes
    // are not reported.
    win::WritePrivateProfileString(kSection, "CodecQuality", std::to_string(quality).c_str(), ini.c_str());
    win::WritePrivateProfileString(kSection, "KeyFrameRate", std::to_string(keyFrameRate).c_str(), ini.c_str());
    win::WritePrivateProfileString(kSection, "Compressor", std::to_string(compressorIndex).c_str(), ini.c_str());
}

int32_t FillVideoInfoFromSettings(ExportVideoInfo* info, int32_t* quality)
{
    VideoExportSettings const& s = ExportSettings();
    if (info) {
        // Sets these four members and leaves the rest of the caller's record as it was. The frame
        // type is passed on unconverted, so its numbers have to be those of the frame modes.
        info->frameRect = { 0, 0, s.width, s.height };
        info->framesPerSecond = s.framesPerSecond;
        info->frameMode = s.frameType;
        info->outputFlags = s.noAudioTrack ? 4u : 0u;
    }
    if (quality)
        *quality = s.quality;
    return 1;
}

} // namespace vistrel
