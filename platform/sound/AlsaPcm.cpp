/*
 * Wraps the ALSA calls that capture and playback have in common: mapping a sample width to a
 * format, testing a format on a PCM, opening one, and listing names. The results follow ALSA's
 * convention of negative error codes, with successes reduced to 0.
 */
#include "platform/sound/AlsaPcm.h"

#include <cerrno>
#include <cstdlib>
#include <set>

namespace vistrel::sound {

snd_pcm_format_t AlsaFormat(int32_t bits)
{
    switch (bits) {
    case 8:
        return SND_PCM_FORMAT_U8;
    case 16:
        return SND_PCM_FORMAT_S16_LE;
    // Three packed bytes per sample, not a 32-bit container, so a stereo frame takes 6 bytes.
    case 24:
        return SND_PCM_FORMAT_S24_3LE;
    case 32:
        return SND_PCM_FORMAT_S32_LE;
    default:
        return SND_PCM_FORMAT_UNKNOWN;
    }
}

int TestAlsaPcmFormat(const std::string& pcmName, snd_pcm_stream_t stream, const SoundFormat& format, bool& opened)
{
    snd_pcm_t* pcm = nullptr;
    // Non-blocking, so that a device in use elsewhere answers with an error at once and does not
    // hold up the caller.
    int rc = snd_pcm_open(&pcm, pcmName.c_str(), stream, SND_PCM_NONBLOCK);
    opened = rc >= 0;
    if (!opened)
        return rc;
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_malloc(&hw);
    rc = snd_pcm_hw_params_any(pcm, hw);
    snd_pcm_format_t const f = AlsaFormat(format.bitsPerSample);
    // Each test runs only if the one before passed, so `rc` keeps the first error. An unmapped
    // width counts as -EINVAL without asking the PCM.
    if (rc >= 0)
        rc = f == SND_PCM_FORMAT_UNKNOWN ? -EINVAL : snd_pcm_hw_params_test_format(pcm, hw, f);
    if (rc >= 0)
        rc = snd_pcm_hw_params_test_channels(pcm, hw, unsigned(format.channels));
    if (rc >= 0)
        rc = snd_pcm_hw_params_test_rate(pcm, hw, unsigned(format.rate), 0);
    snd_pcm_hw_params_free(hw);
    snd_pcm_close(pcm);
    return rc < 0 ? rc : 0;
}

int OpenAlsaPcm(snd_pcm_t*& pcm, const std::string& pcmName, snd_pcm_stream_t stream, const SoundFormat& format,
    unsigned latencyUs)
{
    pcm = nullptr;
    snd_pcm_format_t const f = AlsaFormat(format.bitsPerSample);
    // Checked before opening, so an unmapped width never touches the device.
    int rc = f == SND_PCM_FORMAT_UNKNOWN ? -EINVAL : 0;
    if (rc >= 0)
        rc = snd_pcm_open(&pcm, pcmName.c_str(), stream, 0);
    // The 1 lets ALSA resample in software when the hardware does not run at the requested rate.
    if (rc >= 0)
        rc = snd_pcm_set_params(
            pcm, f, SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(format.channels), unsigned(format.rate), 1, latencyUs);
    if (rc < 0) {
        // The open may have worked and only the parameters failed; the handle then has to be
        // closed here, since the caller gets null.
        if (pcm)
            snd_pcm_close(pcm);
        pcm = nullptr;
    }
    return rc < 0 ? rc : 0;
}

std::vector<std::string> AlsaPcmNames(const char* direction)
{
    // The set sorts the names and drops repeated ones; "default" goes in first, so the list is not
    // empty even when ALSA gives no hints.
    std::set<std::string> names { "default" };
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) >= 0 && hints) {
        for (void** h = hints; *h; ++h) {
            char* name = snd_device_name_get_hint(*h, "NAME");
            char* io = snd_device_name_get_hint(*h, "IOID");
            // No IOID: the PCM plays and records.
            if (name && (!io || std::string(io) == direction) && std::string(name) != "null")
                names.insert(name);
            // ALSA allocates these strings for the caller to free; either may be null, which free
            // accepts.
            std::free(name);
            std::free(io);
        }
        snd_device_name_free_hint(hints);
    }
    return { names.begin(), names.end() };
}

} // namespace vistrel::sound
