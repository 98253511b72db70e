/*
 * Hands out the undecoded packets of a file's first video or audio stream through FFmpeg's
 * demuxer, with their times converted to 100 ns units. Open builds a separate State and moves it
 * into m only after each step has succeeded, so a non-null m means that a stream and a packet
 * exist. Next refills that one packet on each call, which ends the life of the data handed out
 * before.
 */
#include "media/decoding/PacketReader.h"

#include "media/decoding/FFmpegHandles.h"

namespace vistrel {

struct MediaPacketReader::State {
    AVFormatContext* input = nullptr;
    AVPacket* packet = nullptr;
    AVStream* stream = nullptr;

    // Also cleans up after an Open that returns early; both calls accept a pointer that is still
    // null.
    ~State()
    {
        av_packet_free(&packet);
        avformat_close_input(&input);
    }

    int64_t To100ns(int64_t value) const { return av_rescale_q(value, stream->time_base, AVRational { 1, 10000000 }); }
};

MediaPacketReader::MediaPacketReader() = default;
MediaPacketReader::~MediaPacketReader() = default;

bool MediaPacketReader::Open(const std::string& path, PacketStream which)
{
    Close();
    ffmpeg::QuietLogs();
    auto state = std::make_unique<State>();
    if (avformat_open_input(&state->input, path.c_str(), nullptr, nullptr) < 0)
        return false;
    if (avformat_find_stream_info(state->input, nullptr) < 0)
        return false;
    AVMediaType const type = which == PacketStream::FirstVideo ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    for (unsigned i = 0; i < state->input->nb_streams; ++i) {
        AVStream* s = state->input->streams[i];
        // Later streams of the wanted kind are discarded too, since the first match wins.
        if (!state->stream && s->codecpar->codec_type == type)
            state->stream = s;
        else
            s->discard = AVDISCARD_ALL;
    }
    state->packet = av_packet_alloc();
    if (!state->stream || !state->packet)
        return false;
    m = std::move(state);
    return true;
}

void MediaPacketReader::Close() { m.reset(); }

bool MediaPacketReader::IsOpen() const { return m != nullptr; }

std::string MediaPacketReader::CodecName() const
{
    return m ? avcodec_get_name(m->stream->codecpar->codec_id) : "";
}

int32_t MediaPacketReader::StreamIndex() const { return m ? m->stream->index : -1; }

int MediaPacketReader::Next(MediaPacket& packet)
{
    if (!m)
        return -1;
    av_packet_unref(m->packet);
    while (true) {
        int const read = av_read_frame(m->input, m->packet);
        if (read == AVERROR_EOF)
            return 0;
        if (read < 0)
            return -1;
        // Discarding is a request to the demuxer, so packets of other streams may still arrive and
        // are dropped here.
        if (m->packet->stream_index == m->stream->index)
            break;
        av_packet_unref(m->packet);
    }
    // Times count from the stream's own start: at a time base of 1/90000, start 900 and pts 4500
    // leave 3600 ticks, or 400000 units (40 ms).
    int64_t const start = m->stream->start_time == AV_NOPTS_VALUE ? 0 : m->stream->start_time;
    int64_t const pts = m->packet->pts != AV_NOPTS_VALUE ? m->packet->pts : m->packet->dts;
    packet.data = m->packet->data;
    packet.size = m->packet->size;
    packet.startTime = pts == AV_NOPTS_VALUE ? 0 : m->To100ns(pts - start);
    packet.endTime = packet.startTime + (m->packet->duration > 0 ? m->To100ns(m->packet->duration) : 0);
    packet.keyFrame = (m->packet->flags & AV_PKT_FLAG_KEY) != 0;
    return 1;
}

} // namespace vistrel
