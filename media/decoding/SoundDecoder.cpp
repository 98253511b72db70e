/*
 * Demuxes one sound stream, decodes it with FFmpeg and converts each frame to interleaved 16-bit
 * samples. Open builds a State and runs its Next until the first frame has set up the converter,
 * and only then stores it in `m`, so a failed Open leaves the decoder closed. The samples decoded
 * on the way wait in `first`; Decode hands those out before it calls Next again. Within State,
 * Next reads packets, Receive drains the decoder and Convert appends to the caller's buffer. The
 * timestamps Next notes feed FractionDone.
 */
#include "media/decoding/SoundDecoder.h"

#include "media/decoding/FFmpegHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace vistrel {

namespace {

    // swr_free wants the address of the pointer; it clears only this local copy, which is enough
    // because the unique_ptr drops its own.
    struct SwrFree {
        void operator()(SwrContext* s) const { swr_free(&s); }
    };

} // namespace

// Members are destroyed in reverse order, so the converter and codec go before `input`, which owns
// the stream that `stream` merely points to.
struct SoundDecoder::State {
    ffmpeg::FormatPtr input;
    AVStream* stream = nullptr;
    ffmpeg::CodecPtr codec;
    ffmpeg::PacketPtr packet;
    ffmpeg::FramePtr frame;
    std::unique_ptr<SwrContext, SwrFree> swr;
    std::vector<uint8_t> first; ///< the samples decoded while opening
    int32_t channels = 0;
    int32_t rate = 0;
    // Format and channel count of the first frame, kept to notice a later frame the converter was
    // not set up for.
    int inFormat = -1;
    int inChannels = 0;
    int64_t lastPts = AV_NOPTS_VALUE;
    bool ended = false;

    bool OpenDecoder()
    {
        const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!decoder)
            return false;
        codec.reset(avcodec_alloc_context3(decoder));
        packet.reset(av_packet_alloc());
        frame.reset(av_frame_alloc());
        if (!codec || !packet || !frame || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0)
            return false;
        // Tells the decoder the unit of the packets' timestamps, which the codec parameters do not
        // carry.
        codec->pkt_timebase = stream->time_base;
        return avcodec_open2(codec.get(), decoder, nullptr) >= 0;
    }

    // Builds the converter from a decoded frame. The rate is the same on both sides, so only the
    // sample format and the channel count change.
    bool SetUpConversion(const AVFrame* f)
    {
        AVChannelLayout in {};
        // A layout without known speaker positions gives the mixer nothing to go by, so the usual
        // layout for that channel count is assumed, and mono when there is no count.
        if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || f->ch_layout.nb_channels <= 0)
            av_channel_layout_default(&in, std::max(f->ch_layout.nb_channels, 1));
        else if (av_channel_layout_copy(&in, &f->ch_layout) < 0)
            return false;
        channels = in.nb_channels == 1 ? 1 : 2;
        rate = f->sample_rate;
        inFormat = f->format;
        inChannels = f->ch_layout.nb_channels;
        AVChannelLayout out {};
        av_channel_layout_default(&out, channels);
        SwrContext* made = nullptr;
        int const result = swr_alloc_set_opts2(
            &made, &out, AV_SAMPLE_FMT_S16, rate, &in, AVSampleFormat(f->format), rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        swr.reset(made);
        // The order matters: after a failed allocation `swr` is null, and the check of `result`
        // keeps it from reaching swr_init.
        return result >= 0 && rate > 0 && swr_init(swr.get()) >= 0;
    }

    // Appends the converted samples to `out`. Null `data` with 0 samples drains what the converter
    // holds back.
    bool Convert(const uint8_t** data, int samples, std::vector<uint8_t>& out)
    {
        int const room = swr_get_out_samples(swr.get(), samples);
        if (room < 0)
            return false;
        if (room == 0)
            return true;
        size_t const at = out.size();
        // Room is an upper bound in samples per channel: 1024 in stereo reserve 1024 * 2 * 2 =
        // 4096 bytes. If 1000 are made, the resize below cuts the piece to 4000.
        out.resize(at + size_t(room) * size_t(channels) * 2);
        uint8_t* planes[1] = { out.data() + at };
        int const made = swr_convert(swr.get(), planes, room, data, samples);
        // On failure `out` gets its old length back, so the caller never sees the unfilled room.
        if (made < 0) {
            out.resize(at);
            return false;
        }
        out.resize(at + size_t(made) * size_t(channels) * 2);
        return true;
    }

    /// Takes every frame the decoder has ready.
    bool Receive(std::vector<uint8_t>& out)
    {
        while (true) {
            int const got = avcodec_receive_frame(codec.get(), frame.get());
            // EAGAIN means the decoder wants another packet, EOF that it is fully drained; both
            // end this round normally.
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0)
                return false;
            bool ok = true;
            if (!swr)
                ok = SetUpConversion(frame.get());
            else if (frame->format != inFormat || frame->sample_rate != rate
                     || frame->ch_layout.nb_channels != inChannels)
                ok = false; // the stream changed its format midway
            // `extended_data` rather than `data`, since planar sound with more than eight channels
            // has plane pointers that do not fit into `data`.
            ok = ok && Convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples, out);
            av_frame_unref(frame.get());
            if (!ok)
                return false;
        }
    }

    // Reads on until one packet of our stream has been decoded, or the file ends.
    Step Next(std::vector<uint8_t>& out)
    {
        if (ended)
            return Step::End;
        while (true) {
            int const read = av_read_frame(input.get(), packet.get());
            if (read == AVERROR_EOF) {
                // Set before draining, so later calls return End instead of sending a drained
                // decoder another packet, even when the draining fails.
                ended = true;
                // What the decoder and the converter still hold.
                if (avcodec_send_packet(codec.get(), nullptr) < 0 || !Receive(out))
                    return Step::Failed;
                // Without a single decoded frame there is no converter to drain.
                if (swr && !Convert(nullptr, 0, out))
                    return Step::Failed;
                // Samples drained here go out as More; the next call then reports End.
                return out.empty() ? Step::End : Step::More;
            }
            if (read < 0)
                return Step::Failed;
            // Packets of other streams may still arrive despite the discard setting, and their
            // timestamps must not move `lastPts`.
            bool const ours = packet->stream_index == stream->index;
            if (ours && packet->pts != AV_NOPTS_VALUE)
                lastPts = packet->pts;
            // A damaged packet is skipped, as players do; the decoder goes on.
            int const sent = ours ? avcodec_send_packet(codec.get(), packet.get()) : 0;
            bool const ok = sent >= 0 || sent == AVERROR_INVALIDDATA;
            // The packet is reused for every read, so its data is released before any of the ways
            // out below.
            av_packet_unref(packet.get());
            if (!ours)
                continue;
            if (!ok || !Receive(out))
                return Step::Failed;
            // More even if nothing was appended: a decoder may need several packets before its
            // first frame.
            return Step::More;
        }
    }
};

SoundDecoder::SoundDecoder() = default;
// Defined here because destroying `m` needs the complete State, which the header only declares.
SoundDecoder::~SoundDecoder() = default;

SoundDecoder::Opened SoundDecoder::Open(const std::string& path)
{
    Close();
    ffmpeg::QuietLogs();
    auto state = std::make_unique<State>();
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return Opened::Failed;
    // Owned from here on, so every early return closes the input.
    state->input.reset(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0)
        return Opened::Failed;
    int index = -1;
    // A sound stream without a decoder is passed over: with video at 0, an unknown codec at 1 and
    // a known one at 2, the index becomes 2.
    for (unsigned i = 0; i < raw->nb_streams && index < 0; ++i)
        if (raw->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO
            && avcodec_find_decoder(raw->streams[i]->codecpar->codec_id))
            index = int(i);
    if (index < 0)
        return Opened::NoSound;
    // Lets the demuxer drop the packets of the other streams instead of returning them.
    for (unsigned i = 0; i < raw->nb_streams; ++i)
        raw->streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    state->stream = raw->streams[index];
    if (!state->OpenDecoder())
        return Opened::NoSound;
    // Up to the first decoded frame: then the format is the decoder's own.
    while (!state->swr) {
        // One packet may yield no frame, so this repeats; all samples gathered meanwhile stay in
        // `first`.
        Step const step = state->Next(state->first);
        if (step == Step::Failed)
            return Opened::Failed;
        if (step == Step::End)
            break;
    }
    if (!state->swr)
        return Opened::NoSound;
    m = std::move(state);
    return Opened::Sound;
}

void SoundDecoder::Close() { m.reset(); }

bool SoundDecoder::IsOpen() const { return m != nullptr; }

int32_t SoundDecoder::Channels() const { return m ? m->channels : 0; }

int32_t SoundDecoder::Rate() const { return m ? m->rate : 0; }

int64_t SoundDecoder::DurationUs() const
{
    if (!m)
        return 0;
    // The stream's own duration comes first, converted from its time base: 441000 units of 1/44100
    // s become 10000000. The container's duration is already in microseconds.
    if (m->stream->duration > 0 && m->stream->duration != AV_NOPTS_VALUE)
        return av_rescale_q(m->stream->duration, m->stream->time_base, AV_TIME_BASE_Q);
    return m->input->duration > 0 ? m->input->duration : 0;
}

SoundDecoder::Step SoundDecoder::Decode(std::vector<uint8_t>& out)
{
    if (!m)
        return Step::Failed;
    // The samples from opening go out first, or the start of the sound would be missing.
    if (!m->first.empty()) {
        out.insert(out.end(), m->first.begin(), m->first.end());
        m->first.clear();
        m->first.shrink_to_fit();
        return Step::More;
    }
    return m->Next(out);
}

int64_t SoundDecoder::FractionDone() const
{
    if (!m)
        return 0;
    AVStream* stream = m->stream;
    int64_t duration = stream->duration;
    int64_t const start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    // The container's duration stands in for a missing one, converted to the stream's time base
    // because `lastPts` is counted in it.
    if ((duration <= 0 || duration == AV_NOPTS_VALUE) && m->input->duration > 0)
        duration = av_rescale_q(m->input->duration, AV_TIME_BASE_Q, stream->time_base);
    if (duration <= 0 || duration == AV_NOPTS_VALUE || m->lastPts == AV_NOPTS_VALUE)
        return 0;
    // With start 500, duration 10000 and last time 5500 this gives 5000 * 0x10000 / 10000 =
    // 0x8000, one half. The clamp is needed since the duration may be an estimate that the
    // timestamps overrun.
    return std::clamp<int64_t>(av_rescale(m->lastPts - start, 0x10000, duration), 0, 0x10000);
}

} // namespace vistrel
