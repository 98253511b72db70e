/*
 * Turns two fixed tables into WMProfile records: a row found by a rates word, or a list addressed
 * by index and built once. Both give the sound bit rate as the set asks for it; the raise to the
 * encoder's lowest rate comes later, in EncodedAudioBitRate(). Neither lookup checks whether
 * FFmpeg can write the result: that is a separate question, answered by the last function.
 */
#include "media/writers/wm/WindowsMediaProfiles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace vistrel {

namespace {

    // The table fills these members by position, so a member added in the middle shifts the
    // numbers of each row. A video bit rate of 0 means no picture stream, as HasVideo() tests just
    // that number.
    struct SilentSet {
        uint32_t ratesWord;
        uint32_t alias; ///< a second word for the same set, or 0
        int32_t audioBitRate, sampleRate, channels;
        int32_t videoBitRate, width, height, framesPerSecond;
    };

    // Audio only or with pictures, for 28.8 kbit/s and 56 kbit/s modems and
    // for dual-channel ISDN or DSL, and one further sound set.
    constexpr SilentSet kSilentSets[] = {
        { 0x1, 0, 22000, 32000, 2, 0, 0, 0, 0 },
        { 0x2, 0, 8000, 8000, 1, 16000, 160, 120, 12 },
        { 0x4, 0, 40000, 32000, 2, 0, 0, 0, 0 },
        { 0x8, 0x400000, 10000, 11025, 1, 32000, 160, 120, 15 },
        { 0x10, 0, 96000, 44100, 2, 0, 0, 0, 0 },
        { 0x20, 0x800000, 32000, 22050, 2, 64000, 320, 240, 15 },
        { 0x100000, 0, 16000, 22050, 1, 0, 0, 0, 0 },
    };

    // Quality, key frame interval and script keep the record's defaults (100, 8 and false), as
    // they do in Named.
    WMProfile FromSet(const SilentSet& set, std::string name)
    {
        WMProfile profile;
        profile.name = std::move(name);
        profile.description = "Custom Profile Description";
        profile.audioBitRate = set.audioBitRate;
        profile.sampleRate = set.sampleRate;
        profile.channels = set.channels;
        profile.videoBitRate = set.videoBitRate;
        profile.width = set.width;
        profile.height = set.height;
        profile.framesPerSecond = set.framesPerSecond;
        return profile;
    }

    // Sound-only entries leave out the last four arguments, and the resulting video bit rate of 0
    // marks them as such.
    WMProfile Named(const char* name, const char* description, int32_t audioBitRate, int32_t sampleRate,
        int32_t channels, int32_t videoBitRate = 0, int32_t width = 0, int32_t height = 0, int32_t fps = 0)
    {
        WMProfile profile;
        profile.name = name;
        profile.description = description;
        profile.audioBitRate = audioBitRate;
        profile.sampleRate = sampleRate;
        profile.channels = channels;
        profile.videoBitRate = videoBitRate;
        profile.width = width;
        profile.height = height;
        profile.framesPerSecond = fps;
        return profile;
    }

} // namespace

std::optional<WMProfile> SilentProfile(uint32_t ratesWord)
{
    uint32_t const masked = ratesWord & kSilentRatesMask;
    // The masked word must equal a row as a whole: 0x400000 finds the 0x8 row through its alias,
    // while 0x9 finds nothing. Without the check that an alias is set, a masked word of 0 would
    // match the first row.
    for (const SilentSet& set : kSilentSets)
        if (masked == set.ratesWord || (set.alias && masked == set.alias))
            return FromSet(set, "Custom Profile");
    return std::nullopt;
}

const std::vector<WMProfile>& SystemProfiles()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The activeProfile option is an index into this list: moving or inserting an entry
    // changes which profile a stored index selects.
    static const std::vector<WMProfile> profiles = {
        Named("Video for 28.8 kbit/s modems (160 x 120, 12 fps)", "Pictures and mono sound for slow modems", 8000,
            8000, 1, 16000, 160, 120, 12),
        Named("Video for 56 kbit/s modems (160 x 120, 15 fps)", "Pictures and mono sound for modems and ISDN",
            10000, 11025, 1, 32000, 160, 120, 15),
        Named("Video for ISDN and DSL (320 x 240, 15 fps)", "Pictures and stereo sound for dual-channel ISDN or DSL",
            32000, 22050, 2, 64000, 320, 240, 15),
        Named("Video for broadband (320 x 240, 25 fps)", "Pictures and stereo sound at 384 kbit/s", 64000, 44100, 2,
            320000, 320, 240, 25),
        Named("Video for local playback (640 x 480, 25 fps)", "Pictures and stereo sound at 1.2 Mbit/s", 128000,
            44100, 2, 1024000, 640, 480, 25),
        Named("Audio for 28.8 kbit/s modems (22 kbit/s stereo)", "Stereo sound for slow modems", 22000, 32000, 2),
        Named("Audio for 56 kbit/s modems (40 kbit/s stereo)", "Stereo sound for modems and ISDN", 40000, 32000, 2),
        Named("Audio for ISDN and DSL (96 kbit/s stereo)", "Stereo sound near CD quality", 96000, 44100, 2),
        Named("Audio, voice (16 kbit/s mono)", "Mono sound for speech", 16000, 22050, 1),
        Named("Audio, CD quality (128 kbit/s stereo)", "Stereo sound in CD quality", 128000, 44100, 2),
    };
    return profiles;
}

bool WindowsMediaRuntimeAvailable()
{
    // Looks up registrations only; no encoder is opened here.
    return av_guess_format("asf", nullptr, nullptr) && avcodec_find_encoder_by_name("wmv2")
        && avcodec_find_encoder_by_name("wmav2");
}

} // namespace vistrel
