#include "media/writers/mpeg/MpegEncoder.h"

#include "imaging/PackedDIB.h"
#include "media/decoding/FFmpegHandles.h"
#include "media/interfaces/PixelShapedExport.h"
#include "media/writers/FieldEncoding.h"
#include "platform/AtomicWrite.h"
#include "media/readers/VideoConversion.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vistrel {

namespace {

constexpr int64_t kAudioBitRate = 224000;

AVRational FrameRateOfCode(int32_t code)
{
    switch (code) {
    case 1:
        return { 24000, 1001 };
    case 2:
        return { 24, 1 };
    case 4:
        return { 30000, 1001 };
    case 5:
        return { 30, 1 };
    default:
        return { 25, 1 };
    }
}

const char* MuxerOfFormatCode(int32_t code)
{
    switch (code) {
    case 1:
        return "mpeg";
    case 2:
        return "vcd";
    case 4:
        return "svcd";
    case 8:
        return "dvd";
    default:
        return "vob";
    }
}

// The rate a disc's player reads the multiplex at, in bit/s: DVD-Video's
// 10.08 Mbit/s, a video CD's 75 sectors of 2352 bytes a second (its
// standard's 3528 units of 50 bytes), a super video CD's 150 sectors of
// 2324 bytes (6972 units); 0 lets the multiplexer choose.
int64_t MuxRateOfFormatCode(int32_t code)
{
    switch (code) {
    case 2:
        return 75 * 2352 * 8;
    case 4:
        return 150 * 2324 * 8;
    case 8:
        return 10080000;
    default:
        return 0;
    }
}

// The most a DVD's video may take of its multiplex, in bit/s.
constexpr int64_t kDvdVideoPeakRate = 9000000;

} // namespace

struct MpegEncoderContext {
    AVFormatContext* format = nullptr;
    AVStream* video = nullptr;
    AVStream* audio = nullptr;
    ffmpeg::CodecPtr videoEncoder;
    ffmpeg::CodecPtr audioEncoder;
    FieldConverter converter;
    int32_t frameMode = kFrameModeWhole;
    AVAudioFifo* fifo = nullptr;
    /// The pictures handed to the encoder; it holds each until it has coded
    /// it (see FreeVideoFrame).
    std::vector<ffmpeg::FramePtr> videoFrames;
    ffmpeg::FramePtr audioFrame;
    ffmpeg::PacketPtr packet;
    AVPixelFormat inputFormat = AV_PIX_FMT_NONE;
    int32_t inputWidth = 0;
    int32_t inputHeight = 0;
    bool inputBottomUp = false;
    int64_t framesIn = 0;
    int64_t samplesOut = 0;
    /// The frames that open a chapter, ascending (see ChapterKeyFrame).
    std::vector<int64_t> chapterFrames;
    int64_t longestGop = 0;
    int64_t gopCadence = 0;
    bool open = false;
    bool failed = false;
    MpegParams params;
    std::filesystem::path target;
    std::filesystem::path temporary;
};

namespace {

void Release(MpegEncoderContext& c, bool removeFile)
{
    if (c.format) {
        if (c.format->pb)
            avio_closep(&c.format->pb);
        avformat_free_context(c.format);
        c.format = nullptr;
    }
    if (c.fifo)
        av_audio_fifo_free(c.fifo);
    c.fifo = nullptr;
    c.videoEncoder.reset();
    c.audioEncoder.reset();
    c.videoFrames.clear();
    c.audioFrame.reset();
    c.packet.reset();
    c.video = c.audio = nullptr;
    if (removeFile && !c.temporary.empty()) {
        std::error_code ignored;
        std::filesystem::remove(c.temporary, ignored);
    }
    c.temporary.clear();
    c.open = false;
}

bool Drain(MpegEncoderContext& c, AVCodecContext* enc, AVStream* st, int64_t* bytes)
{
    for (;;) {
        int const r = avcodec_receive_packet(enc, c.packet.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            return false;
        AVPacket* p = c.packet.get();
        if (bytes)
            *bytes += p->size;
        p->stream_index = st->index;
        av_packet_rescale_ts(p, enc->time_base, st->time_base);
        if (av_interleaved_write_frame(c.format, p) < 0)
            return false;
    }
}

bool EncodeAudioFrames(MpegEncoderContext& c, bool flush)
{
    AVCodecContext* enc = c.audioEncoder.get();
    int const frameSize = enc->frame_size;
    while (av_audio_fifo_size(c.fifo) >= frameSize || (flush && av_audio_fifo_size(c.fifo) > 0)) {
        AVFrame* f = c.audioFrame.get();
        if (av_frame_make_writable(f) < 0)
            return false;
        int const got = av_audio_fifo_read(c.fifo, reinterpret_cast<void**>(f->data), frameSize);
        if (got < frameSize) // the last frame is padded with silence
            std::memset(f->data[0] + size_t(got) * 4, 0, size_t(frameSize - got) * 4);
        f->pts = c.samplesOut;
        c.samplesOut += frameSize;
        if (avcodec_send_frame(enc, f) < 0 || !Drain(c, enc, c.audio, nullptr))
            return false;
    }
    return true;
}

/// Whether `frame` is a key frame of a file with chapters. A DVD multiplex
/// begins a navigation unit (where a disc's chapter can start) at a key
/// frame only 0.4 s or more after the unit before; the groups of pictures
/// of each stretch between chapters are therefore spread evenly, none
/// longer than 0.6 s, the shorter first, so that the one opening the next
/// chapter always comes 0.4 s or more after the last unit's start. After the
/// last chapter the encoder's own cadence goes on.
bool ChapterKeyFrame(const MpegEncoderContext& c, int64_t frame)
{
    if (c.chapterFrames.empty())
        return false;
    auto next = std::upper_bound(c.chapterFrames.begin(), c.chapterFrames.end(), frame);
    int64_t const start = next == c.chapterFrames.begin() ? 0 : *(next - 1);
    int64_t const into = frame - start;
    if (into == 0)
        return true;
    if (next == c.chapterFrames.end())
        return into % c.gopCadence == 0;
    int64_t const length = *next - start;
    int64_t const groups = (length + c.longestGop - 1) / c.longestGop;
    for (int64_t j = 1; j < groups; ++j)
        if (into == j * length / groups)
            return true;
    return false;
}

// The encoder codes a picture of its size where it lies, without copying it
// into one of its own, when the picture's rows are as far apart as in its
// own pictures: rows aligned to 64 bytes, as its vector code has them.
constexpr int kEncoderRowAlign = 64;

/// A picture for the next frame that the encoder no longer holds: it keeps
/// each picture it takes until it has coded it (a B frame after the frame
/// that follows it), so a few are in turn; null when none can be made.
AVFrame* FreeVideoFrame(MpegEncoderContext& c)
{
    for (const ffmpeg::FramePtr& frame : c.videoFrames)
        if (av_frame_is_writable(frame.get()))
            return frame.get();
    AVCodecContext const* enc = c.videoEncoder.get();
    ffmpeg::FramePtr frame(av_frame_alloc());
    if (!enc || !frame)
        return nullptr;
    frame->format = enc->pix_fmt;
    frame->width = enc->width;
    frame->height = enc->height;
    if (av_frame_get_buffer(frame.get(), kEncoderRowAlign) < 0)
        return nullptr;
    c.videoFrames.push_back(std::move(frame));
    return c.videoFrames.back().get();
}

bool OpenVideo(MpegEncoderContext& c, const MpegParams& p)
{
    int32_t const formatCode = p.Get(8);
    bool const mpeg1 = formatCode == 1 || formatCode == 2;
    const AVCodec* codec = avcodec_find_encoder(mpeg1 ? AV_CODEC_ID_MPEG1VIDEO : AV_CODEC_ID_MPEG2VIDEO);
    c.videoEncoder.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!c.videoEncoder)
        return false;
    AVCodecContext* enc = c.videoEncoder.get();
    // The disc formats have their own frame sizes (SVCD is 480 wide);
    // offsets 124 and 128 give the size of the others.
    bool const ntscRate = p.Get(12) == 4;
    switch (formatCode) {
    case 2:
        enc->width = 352, enc->height = ntscRate ? 240 : 288;
        break;
    case 4:
        enc->width = 480, enc->height = ntscRate ? 480 : 576;
        break;
    case 8:
        enc->width = 720, enc->height = ntscRate ? 480 : 576;
        break;
    default:
        enc->width = p.Get(124), enc->height = p.Get(128);
        break;
    }
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    AVRational const rate = FrameRateOfCode(p.Get(12));
    enc->framerate = rate;
    enc->time_base = av_inv_q(rate);
    enc->gop_size = p.Get(0) > 0 ? p.Get(0) : 12;
    if (!c.chapterFrames.empty()) {
        // The key frames are all placed by ChapterKeyFrame, 0.6 s apart at
        // most (15 frames PAL, 18 NTSC, as DVD-Video allows).
        int64_t const fifths = int64_t(rate.den) * 5;
        c.longestGop = std::max<int64_t>(1, (int64_t(rate.num) * 3 + fifths / 2) / fifths);
        c.gopCadence = std::min<int64_t>(enc->gop_size, c.longestGop);
        enc->gop_size = int(c.longestGop) * 4;
    }
    enc->max_b_frames = p.Get(4) > 1 ? p.Get(4) - 1 : 0;
    // Slice threads by the picture's size: at DVD size two keep pace with
    // more, which only wait for each other beside the threads that compose
    // and convert the frames.
    enc->thread_count = std::clamp(enc->width * enc->height / 200000, 1, 8);
    enc->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (p.Get(60) == 2) {
        enc->bit_rate = p.Get(64) <= 2 ? p.Get(76) : p.Get(80);
        enc->rc_max_rate = p.Get(72) > enc->bit_rate ? p.Get(72) : enc->bit_rate;
        enc->rc_buffer_size = 224 * 1024 * 8;
        if (formatCode == 8)
            enc->rc_max_rate = std::min<int64_t>(enc->rc_max_rate, kDvdVideoPeakRate);
    } else {
        enc->bit_rate = p.Get(16);
        enc->rc_min_rate = enc->rc_max_rate = enc->bit_rate;
        enc->rc_buffer_size = mpeg1 ? 40 * 1024 * 8 : 224 * 1024 * 8;
    }
    if (enc->bit_rate <= 0 || enc->width <= 0 || enc->height <= 0)
        return false;
    // A disc's picture fills a 4:3 screen: its pixels are as wide as that
    // makes them (PAL DVD 16:15, NTSC DVD 8:9).
    if (formatCode == 2 || formatCode == 4 || formatCode == 8) {
        PixelAspect const aspect = PixelAspectOn4By3(enc->width, enc->height);
        enc->sample_aspect_ratio = AVRational { aspect.num, aspect.den };
    }
    SetEncoderFrameMode(enc, c.frameMode);
    AVDictionary* options = nullptr;
    if (!c.chapterFrames.empty()) {
        // A chapter's group of pictures refers to nothing before it; the
        // encoder's own scene cuts are off (it cannot keep them closed).
        enc->flags |= AV_CODEC_FLAG_CLOSED_GOP;
        av_dict_set(&options, "sc_threshold", "1000000000", 0);
    }
    // A bidirectional block keeps the two motion vectors each direction's
    // own search found, without searching the pair again together: about a
    // tenth of a DVD export's processor time, for under 0.1 dB of its
    // pictures; the stream is one any player reads alike.
    av_dict_set(&options, "bidir_refine", "0", 0);
    int const opened = avcodec_open2(enc, codec, &options);
    av_dict_free(&options);
    if (opened < 0)
        return false;
    c.video = avformat_new_stream(c.format, nullptr);
    if (!c.video || avcodec_parameters_from_context(c.video->codecpar, enc) < 0)
        return false;
    c.video->time_base = enc->time_base;
    c.video->sample_aspect_ratio = enc->sample_aspect_ratio;
    return FreeVideoFrame(c) != nullptr;
}

bool OpenAudio(MpegEncoderContext& c, const MpegParams& p)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
    c.audioEncoder.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!c.audioEncoder)
        return false;
    AVCodecContext* enc = c.audioEncoder.get();
    enc->sample_rate = p.Get(52);
    enc->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&enc->ch_layout, 2);
    enc->bit_rate = kAudioBitRate;
    enc->time_base = { 1, enc->sample_rate };
    if (enc->sample_rate <= 0 || avcodec_open2(enc, codec, nullptr) < 0)
        return false;
    c.audio = avformat_new_stream(c.format, nullptr);
    if (!c.audio || avcodec_parameters_from_context(c.audio->codecpar, enc) < 0)
        return false;
    c.audio->time_base = enc->time_base;
    c.fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_S16, 2, enc->frame_size * 4);
    c.audioFrame.reset(av_frame_alloc());
    if (!c.fifo || !c.audioFrame)
        return false;
    c.audioFrame->format = enc->sample_fmt;
    c.audioFrame->nb_samples = enc->frame_size;
    c.audioFrame->sample_rate = enc->sample_rate;
    av_channel_layout_copy(&c.audioFrame->ch_layout, &enc->ch_layout);
    return av_frame_get_buffer(c.audioFrame.get(), 0) >= 0;
}

// The stream header; a disc's multiplex at the rate its player reads.
bool WriteHeader(MpegEncoderContext& c, int32_t formatCode)
{
    AVDictionary* options = nullptr;
    if (int64_t const rate = MuxRateOfFormatCode(formatCode))
        av_dict_set_int(&options, "muxrate", rate, 0);
    // A CD's sector holds 2324 bytes of a video CD's stream.
    if (formatCode == 2 || formatCode == 4)
        av_dict_set_int(&options, "packetsize", 2324, 0);
    int const written = avformat_write_header(c.format, &options);
    av_dict_free(&options);
    return written >= 0;
}

} // namespace

MpegEncoderContext* GoMotionCreateContext()
{
    ffmpeg::QuietLogs();
    return new MpegEncoderContext;
}

void GoMotionDeleteContext(MpegEncoderContext* context)
{
    if (!context)
        return;
    if (context->open)
        CloseGoMotionEncoder(context);
    delete context;
}

int32_t OpenGoMotionEncoderEx(MpegEncoderContext* context, const MpegOpenRecord* record, const MpegParams* params)
{
    if (!context || !record || !params || !record->frameFormat || !record->fileName || context->open)
        return kMpegEncoderFailed;
    MpegEncoderContext& c = *context;
    win::BITMAPINFOHEADER const& h = *record->frameFormat;
    if (h.biCompression == kCompressionYuy2 && h.biBitCount == 16)
        c.inputFormat = AV_PIX_FMT_YUYV422;
    else if (h.biCompression == win::BI_RGB && h.biBitCount == 24)
        c.inputFormat = AV_PIX_FMT_BGR24;
    else
        return kMpegEncoderFailed;
    c.inputWidth = h.biWidth;
    c.inputHeight = std::abs(h.biHeight);
    c.inputBottomUp = c.inputFormat == AV_PIX_FMT_BGR24 && h.biHeight > 0;
    c.frameMode = record->frameMode;
    c.params = *params;
    c.framesIn = c.samplesOut = 0;
    c.failed = false;
    c.chapterFrames.clear();
    if (record->chapterStarts && record->chapterRate > 0) {
        AVRational const rate = FrameRateOfCode(params->Get(12));
        int64_t const per = int64_t(record->chapterRate) * rate.den;
        for (int64_t start : *record->chapterStarts)
            if (start > 0)
                c.chapterFrames.push_back((start * rate.num + per - 1) / per);
        std::sort(c.chapterFrames.begin(), c.chapterFrames.end());
        c.chapterFrames.erase(std::unique(c.chapterFrames.begin(), c.chapterFrames.end()), c.chapterFrames.end());
    }
    c.target = record->fileName;
    c.temporary = CreateTemporaryBeside(c.target);
    c.packet.reset(av_packet_alloc());
    if (c.temporary.empty() || !c.packet || c.inputWidth <= 0 || c.inputHeight <= 0
        || avformat_alloc_output_context2(&c.format, nullptr, MuxerOfFormatCode(params->Get(8)),
                                          c.temporary.c_str())
            < 0
        || !OpenVideo(c, *params) || ((record->hasAudio && record->audioFormat) && !OpenAudio(c, *params))
        || avio_open(&c.format->pb, c.temporary.c_str(), AVIO_FLAG_WRITE) < 0
        || !WriteHeader(c, params->Get(8))) {
        Release(c, true);
        return kMpegEncoderFailed;
    }
    c.open = true;
    return 0;
}

int32_t GetGoMotionParamsEx(MpegEncoderContext* context, MpegParams* params)
{
    if (!context || !context->open || !params)
        return kMpegEncoderFailed;
    *params = context->params;
    return 0;
}

void CloseGoMotionEncoder(MpegEncoderContext* context)
{
    if (!context || !context->open)
        return;
    MpegEncoderContext& c = *context;
    bool ok = !c.failed;
    if (c.audioEncoder) {
        ok = EncodeAudioFrames(c, true) && ok;
        ok = avcodec_send_frame(c.audioEncoder.get(), nullptr) >= 0 && Drain(c, c.audioEncoder.get(), c.audio, nullptr)
            && ok;
    }
    ok = avcodec_send_frame(c.videoEncoder.get(), nullptr) >= 0
        && Drain(c, c.videoEncoder.get(), c.video, nullptr) && ok;
    bool fileOk = av_write_trailer(c.format) >= 0;
    if (avio_closep(&c.format->pb) < 0)
        fileOk = false;
    if (fileOk && ReplaceWithTemporary(c.temporary, c.target))
        c.temporary.clear();
    Release(c, true);
}

int32_t CompressVideoFrame(MpegEncoderContext* context, const uint8_t* bits, int32_t, MpegStatistics* statistics)
{
    if (!context || !context->open || !bits)
        return -1;
    MpegEncoderContext& c = *context;
    AVFrame* f = FreeVideoFrame(c);
    if (!f)
        return -1;
    int const bitCount = c.inputFormat == AV_PIX_FMT_BGR24 ? 24 : 16;
    int const rowBytes = static_cast<int>(DIBRowStride(c.inputWidth, bitCount));
    const uint8_t* top = c.inputBottomUp ? bits + int64_t(rowBytes) * (c.inputHeight - 1) : bits;
    if (!c.converter.Convert(top, c.inputBottomUp ? -rowBytes : rowBytes, c.inputFormat, c.inputWidth,
                             c.inputHeight, f, IsFieldMode(c.frameMode))) {
        c.failed = true;
        return -1;
    }
    MarkFrameFields(f, c.frameMode);
    f->pict_type = ChapterKeyFrame(c, c.framesIn) ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    f->pts = c.framesIn++;
    int64_t bytes = 0;
    if (avcodec_send_frame(c.videoEncoder.get(), f) < 0 || !Drain(c, c.videoEncoder.get(), c.video, &bytes)) {
        c.failed = true;
        return -1;
    }
    if (statistics)
        statistics->videoBytes += bytes;
    return 0;
}

void CompressAudioFrame(MpegEncoderContext* context, MpegAudioRecord* audio, MpegStatistics*)
{
    if (!context || !context->open || !context->audioEncoder || !audio || !audio->samples || audio->byteCount <= 0)
        return;
    MpegEncoderContext& c = *context;
    void* planes[1] = { const_cast<int16_t*>(audio->samples) };
    if (av_audio_fifo_write(c.fifo, planes, audio->byteCount / 4) < 0 || !EncodeAudioFrames(c, false))
        c.failed = true;
}

} // namespace vistrel
