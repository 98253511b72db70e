/*
 * Finds out which FFmpeg audio encoders can fill a wave file by really opening them, and answers
 * codec and format questions from the result. WaveCodecs walks FFmpeg's codecs on its first call,
 * takes a preferred rate and channel count from ChosenRate and ChosenChannels, and keeps an
 * encoder when TryTarget can open it. FindWaveCodec and WaveTagFormats search that one shared
 * list, the latter running TryTarget again for each rate and channel count it tries. WaveTagName
 * and WaveFormatName turn entries and formats into display text.
 */
#include "media/wave/WaveCodecs.h"

#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace vistrel {

namespace {

    // A null rate list means the encoder states no restriction; otherwise the list ends with 0.
    // For 48000, 24000, 0 the loop finds no 44100 and the first entry, 48000, is returned.
    int32_t ChosenRate(const AVCodec* codec)
    {
        if (!codec->supported_samplerates)
            return 44100;
        for (const int* rate = codec->supported_samplerates; *rate; ++rate)
            if (*rate == 44100)
                return 44100;
        return codec->supported_samplerates[0];
    }

    int32_t ChosenChannels(const AVCodec* codec)
    {
        if (!codec->ch_layouts)
            return 2;
        // The list ends with a layout of zero channels. An encoder that lists mono alone gets 1.
        for (const AVChannelLayout* layout = codec->ch_layouts; layout->nb_channels; ++layout)
            if (layout->nb_channels == 2)
                return 2;
        return codec->ch_layouts[0].nb_channels;
    }

    // Opens the encoder once at `rate` and `channels`; only formats that
    // open are offered. Fills the target format from the opened encoder.
    bool TryTarget(const AVCodec* codec, uint16_t tag, int32_t rate, int32_t channels, WAVEFORMATEX& target)
    {
        AVCodecContext* context = avcodec_alloc_context3(codec);
        if (!context)
            return false;
        context->sample_rate = rate;
        av_channel_layout_default(&context->ch_layout, channels);
        context->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        // Encoders that honour this flag put their global headers in extradata, where the size
        // test below can see them.
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // A wave format holds at most 256 bytes of codec data.
        bool const opened = avcodec_open2(context, codec, nullptr) == 0 && context->extradata_size <= 256;
        if (opened) {
            int const bits = av_get_bits_per_sample(codec->id);
            target.wFormatTag = tag;
            target.nChannels = uint16_t(context->ch_layout.nb_channels);
            target.nSamplesPerSec = uint32_t(context->sample_rate);
            target.wBitsPerSample = uint16_t(bits);
            // Without a block size from the encoder, 16-bit stereo gives 2 * 16 / 8 = 4, and a
            // codec of fewer than 8 bits, or no fixed number (0), gets 1.
            target.nBlockAlign = uint16_t(context->block_align > 0 ? context->block_align
                                              : bits >= 8               ? target.nChannels * bits / 8
                                                                        : 1);
            // 16-bit stereo at 44100 Hz gives 44100 * 4 = 176400; a compressed codec at 128000
            // bit/s gives 16000.
            target.nAvgBytesPerSec = bits >= 8 ? target.nSamplesPerSec * target.nBlockAlign
                                               : uint32_t(context->bit_rate / 8);
            target.cbSize = 0;
        }
        // Reached whether or not the open succeeded, so a refused format leaves no context behind.
        // The target has to be filled before this.
        avcodec_free_context(&context);
        return opened;
    }

} // namespace

const std::vector<WaveCodec>& WaveCodecs()
{
    // Initialised once even when several threads call first. The list is not changed afterwards,
    // so pointers to its entries stay valid.
    static const std::vector<WaveCodec> list = [] {
        std::vector<WaveCodec> found;
        const AVCodecTag* const tags[] = { avformat_get_riff_audio_tags(), nullptr };
        void* state = nullptr;
        while (const AVCodec* codec = av_codec_iterate(&state)) {
            if (!av_codec_is_encoder(codec) || codec->type != AVMEDIA_TYPE_AUDIO
                || (codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL))
                continue;
            unsigned const tag = av_codec_get_tag(tags, codec->id);
            // The tag must name this codec when read back: PCM and float
            // tags by their bits, others only when the tag is the codec's
            // own (eac3 borrows ac3's, and the extensible tag names none).
            bool const byBits = tag == kWaveFormatPcm || tag == kWaveFormatIeeeFloat;
            // The upper bound also keeps the casts to uint16_t below lossless.
            if (tag == 0 || tag >= 0xFFFE || (!byBits && av_codec_get_id(tags, tag) != codec->id))
                continue;
            WaveCodec entry;
            if (!TryTarget(codec, uint16_t(tag), ChosenRate(codec), ChosenChannels(codec), entry.target))
                continue;
            entry.codec = codec;
            entry.formatTag = uint16_t(tag);
            entry.name = codec->name;
            entry.description = codec->long_name ? codec->long_name : codec->name;
            found.push_back(entry);
        }
        return found;
    }();
    return list;
}

const WaveCodec* FindWaveCodec(const WAVEFORMATEX& target)
{
    const WaveCodec* first = nullptr;
    for (const WaveCodec& entry : WaveCodecs()) {
        if (entry.formatTag != target.wFormatTag)
            continue;
        bool const bitsMatter = target.wFormatTag == kWaveFormatPcm || target.wFormatTag == kWaveFormatIeeeFloat;
        // A 24-bit PCM target passes over the 16-bit entry of the same tag. For tags other than
        // PCM and float the first entry in list order is taken.
        if (!bitsMatter || entry.target.wBitsPerSample == target.wBitsPerSample)
            return &entry;
        if (!first && !bitsMatter)
            first = &entry;
    }
    return first;
}

std::string WaveTagName(const WaveCodec& codec)
{
    if (codec.formatTag == kWaveFormatPcm)
        return "PCM";
    if (codec.formatTag == kWaveFormatIeeeFloat)
        return "IEEE Float";
    return codec.description;
}

std::vector<WAVEFORMATEX> WaveTagFormats(uint16_t tag)
{
    static const int32_t kRates[] = { 8000, 11025, 16000, 22050, 32000, 44100, 48000 };
    std::vector<WAVEFORMATEX> formats;
    for (const WaveCodec& entry : WaveCodecs()) {
        if (entry.formatTag != tag)
            continue;
        for (int32_t rate : kRates) {
            if (entry.codec->supported_samplerates) {
                bool listed = false;
                for (const int* r = entry.codec->supported_samplerates; *r; ++r)
                    listed = listed || *r == rate;
                if (!listed)
                    continue;
            }
            for (int32_t channels : { 1, 2 }) {
                WAVEFORMATEX format;
                // Channel counts are not looked up beforehand: a combination the encoder refuses
                // fails to open and is left out.
                if (TryTarget(entry.codec, tag, rate, channels, format))
                    formats.push_back(format);
            }
        }
    }
    return formats;
}

std::string WaveFormatName(const WAVEFORMATEX& format)
{
    char text[96];
    uint32_t const rate = format.nSamplesPerSec;
    const char* const channels = format.nChannels == 1 ? "Mono" : format.nChannels == 2 ? "Stereo" : "Multichannel";
    // The remainder is padded to three digits: 22050 becomes 22.050, where an unpadded 50 would
    // read as 22.50.
    std::snprintf(text, sizeof text, "%u.%03u kHz, %u Bit, %s", rate / 1000, rate % 1000,
        unsigned(format.wBitsPerSample), channels);
    std::string name = text;
    if (format.wFormatTag != kWaveFormatPcm && format.wFormatTag != kWaveFormatIeeeFloat) {
        std::snprintf(text, sizeof text, ", %u kBit/s", unsigned(format.nAvgBytesPerSec * 8 / 1000));
        name += text;
    }
    return name;
}

} // namespace vistrel
