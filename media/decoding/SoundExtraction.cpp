#include "media/decoding/SoundExtraction.h"

#include "media/decoding/FFmpegHandles.h"
#include "platform/AtomicWrite.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace vistrel {

namespace {

    struct SwrFree {
        void operator()(SwrContext* s) const { swr_free(&s); }
    };
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    /// Largest "data" chunk a RIFF file can describe.
    constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

    void PutLe(uint8_t* at, uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            at[i] = uint8_t(value >> (8 * i));
    }

    /// The 44-byte header of a 16-bit PCM WAVE file.
    std::vector<uint8_t> WaveHeader(int32_t channels, int32_t rate, uint32_t dataBytes)
    {
        std::vector<uint8_t> h(44, 0);
        std::copy_n("RIFF", 4, h.begin());
        PutLe(&h[4], 36 + dataBytes, 4);
        std::copy_n("WAVEfmt ", 8, h.begin() + 8);
        PutLe(&h[16], 16, 4);
        PutLe(&h[20], 1, 2); // PCM
        PutLe(&h[22], uint32_t(channels), 2);
        PutLe(&h[24], uint32_t(rate), 4);
        PutLe(&h[28], uint32_t(rate * channels * 2), 4);
        PutLe(&h[32], uint32_t(channels * 2), 2);
        PutLe(&h[34], 16, 2);
        std::copy_n("data", 4, h.begin() + 36);
        PutLe(&h[40], dataBytes, 4);
        return h;
    }

    /// Decodes one sound stream and writes its samples as 16-bit PCM.
    class SoundWriter {
    public:
        SoundWriter(AVFormatContext* input, int streamIndex, std::FILE* out, const SoundExtractionProgress& progress)
            : m_input(input)
            , m_stream(input->streams[streamIndex])
            , m_out(out)
            , m_progress(progress)
        {
        }

        bool OpenDecoder()
        {
            const AVCodec* codec = avcodec_find_decoder(m_stream->codecpar->codec_id);
            if (!codec)
                return false;
            m_codec.reset(avcodec_alloc_context3(codec));
            m_packet.reset(av_packet_alloc());
            m_frame.reset(av_frame_alloc());
            if (!m_codec || !m_packet || !m_frame
                || avcodec_parameters_to_context(m_codec.get(), m_stream->codecpar) < 0)
                return false;
            m_codec->pkt_timebase = m_stream->time_base;
            return avcodec_open2(m_codec.get(), codec, nullptr) >= 0;
        }

        SoundExtraction Run()
        {
            while (true) {
                int const read = av_read_frame(m_input, m_packet.get());
                if (read == AVERROR_EOF)
                    break;
                if (read < 0)
                    return SoundExtraction::Failed;
                bool const ours = m_packet->stream_index == m_stream->index;
                int64_t const pts = m_packet->pts;
                // A damaged packet is skipped, as players do; the decoder goes on.
                int const sent = ours ? avcodec_send_packet(m_codec.get(), m_packet.get()) : 0;
                bool const ok = sent >= 0 || sent == AVERROR_INVALIDDATA;
                av_packet_unref(m_packet.get());
                if (!ours)
                    continue;
                if (!ok || !Receive())
                    return SoundExtraction::Failed;
                // Reported whenever the fraction moves, so that a stop is
                // heard soon also in long files.
                int64_t const done = FractionDone(pts);
                if (m_progress && done != m_reported) {
                    m_reported = done;
                    if (!m_progress(done))
                        return SoundExtraction::Cancelled;
                }
            }
            if (avcodec_send_packet(m_codec.get(), nullptr) < 0 || !Receive() || !Flush())
                return SoundExtraction::Failed;
            if (!m_swr)
                return SoundExtraction::NoSound;
            if (m_progress && !m_progress(0x10000))
                return SoundExtraction::Cancelled;
            return SoundExtraction::Written;
        }

        int32_t Channels() const { return m_channels; }
        int32_t Rate() const { return m_rate; }
        uint64_t DataBytes() const { return m_dataBytes; }

    private:
        int64_t FractionDone(int64_t pts) const
        {
            int64_t duration = m_stream->duration;
            int64_t start = m_stream->start_time == AV_NOPTS_VALUE ? 0 : m_stream->start_time;
            if (duration <= 0 && m_input->duration > 0)
                duration = av_rescale_q(m_input->duration, AV_TIME_BASE_Q, m_stream->time_base);
            if (duration <= 0 || pts == AV_NOPTS_VALUE)
                return 0;
            int64_t const done = av_rescale(pts - start, 0x10000, duration);
            return std::clamp<int64_t>(done, 0, 0x10000);
        }

        bool SetUpConversion(const AVFrame* frame)
        {
            AVChannelLayout in {};
            if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0)
                av_channel_layout_default(&in, std::max(frame->ch_layout.nb_channels, 1));
            else if (av_channel_layout_copy(&in, &frame->ch_layout) < 0)
                return false;
            m_channels = in.nb_channels == 1 ? 1 : 2;
            m_rate = frame->sample_rate;
            m_inFormat = frame->format;
            m_inChannels = frame->ch_layout.nb_channels;
            AVChannelLayout out {};
            av_channel_layout_default(&out, m_channels);
            SwrContext* swr = nullptr;
            int const made = swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, m_rate, &in,
                                                 AVSampleFormat(frame->format), m_rate, 0, nullptr);
            av_channel_layout_uninit(&in);
            av_channel_layout_uninit(&out);
            m_swr.reset(swr);
            return made >= 0 && m_rate > 0 && swr_init(m_swr.get()) >= 0;
        }

        bool Convert(const uint8_t** data, int samples)
        {
            int const room = swr_get_out_samples(m_swr.get(), samples);
            if (room < 0)
                return false;
            if (room == 0)
                return true;
            m_buffer.resize(size_t(room) * size_t(m_channels) * 2);
            uint8_t* outPlanes[1] = { m_buffer.data() };
            int const made = swr_convert(m_swr.get(), outPlanes, room, data, samples);
            if (made < 0)
                return false;
            size_t const bytes = size_t(made) * size_t(m_channels) * 2;
            if (m_dataBytes + bytes > kMaxDataBytes)
                return false;
            if (bytes && std::fwrite(m_buffer.data(), 1, bytes, m_out) != bytes)
                return false;
            m_dataBytes += bytes;
            return true;
        }

        bool Receive()
        {
            while (true) {
                int const got = avcodec_receive_frame(m_codec.get(), m_frame.get());
                if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                    return true;
                if (got < 0)
                    return false;
                bool ok = true;
                if (!m_swr)
                    ok = SetUpConversion(m_frame.get());
                else if (m_frame->format != m_inFormat || m_frame->sample_rate != m_rate
                         || m_frame->ch_layout.nb_channels != m_inChannels)
                    ok = false; // the stream changed its format midway
                ok = ok && Convert(const_cast<const uint8_t**>(m_frame->extended_data), m_frame->nb_samples);
                av_frame_unref(m_frame.get());
                if (!ok)
                    return false;
            }
        }

        bool Flush() { return !m_swr || Convert(nullptr, 0); }

        AVFormatContext* m_input;
        AVStream* m_stream;
        std::FILE* m_out;
        const SoundExtractionProgress& m_progress;
        ffmpeg::CodecPtr m_codec;
        ffmpeg::PacketPtr m_packet;
        ffmpeg::FramePtr m_frame;
        std::unique_ptr<SwrContext, SwrFree> m_swr;
        std::vector<uint8_t> m_buffer;
        int32_t m_channels = 0;
        int32_t m_rate = 0;
        int m_inFormat = -1;
        int m_inChannels = 0;
        uint64_t m_dataBytes = 0;
        int64_t m_reported = -1;
    };

} // namespace

SoundExtraction ExtractSoundToWave(const std::string& mediaPath, const std::string& wavePath,
                                   const SoundExtractionProgress& progress)
{
    ffmpeg::QuietLogs();
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, mediaPath.c_str(), nullptr, nullptr) < 0)
        return SoundExtraction::Failed;
    ffmpeg::FormatPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return SoundExtraction::Failed;
    int streamIndex = -1;
    for (unsigned i = 0; i < input->nb_streams && streamIndex < 0; ++i)
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO
            && avcodec_find_decoder(input->streams[i]->codecpar->codec_id))
            streamIndex = int(i);
    if (streamIndex < 0)
        return SoundExtraction::NoSound;
    for (unsigned i = 0; i < input->nb_streams; ++i)
        input->streams[i]->discard = int(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    std::filesystem::path const target(wavePath);
    std::filesystem::path const temporary = CreateTemporaryBeside(target);
    if (temporary.empty())
        return SoundExtraction::Failed;
    auto discard = [&](SoundExtraction result) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return result;
    };
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(temporary.c_str(), "wb"));
    if (!out)
        return discard(SoundExtraction::Failed);
    std::vector<uint8_t> const placeholder = WaveHeader(1, 1, 0);
    if (std::fwrite(placeholder.data(), 1, placeholder.size(), out.get()) != placeholder.size())
        return discard(SoundExtraction::Failed);

    SoundWriter writer(input.get(), streamIndex, out.get(), progress);
    if (!writer.OpenDecoder())
        return discard(SoundExtraction::NoSound);
    SoundExtraction const result = writer.Run();
    if (result != SoundExtraction::Written)
        return discard(result);
    std::vector<uint8_t> const header = WaveHeader(writer.Channels(), writer.Rate(), uint32_t(writer.DataBytes()));
    if (std::fseek(out.get(), 0, SEEK_SET) != 0
        || std::fwrite(header.data(), 1, header.size(), out.get()) != header.size())
        return discard(SoundExtraction::Failed);
    if (std::fclose(out.release()) != 0)
        return discard(SoundExtraction::Failed);
    if (!ReplaceWithTemporary(temporary, target))
        return SoundExtraction::Failed;
    return SoundExtraction::Written;
}

} // namespace vistrel
