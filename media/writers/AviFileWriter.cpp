#include "media/writers/AviFileWriter.h"

#include "engine/core/Messages.h"
#include "media/decoding/FFmpegHandles.h"
#include "media/writers/FieldEncoding.h"
#include "media/writers/FrameQuantiser.h"
#include "media/writers/VideoExportSettings.h"
#include "media/writers/WriterPipeline.h"
#include "platform/AtomicWrite.h"
#include "platform/ui/Requesters.h"
#include "media/readers/VideoConversion.h"

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace vistrel {

namespace {

constexpr long kMsgCannotUseCompressor = 314;

// A frame converted into the encoder's format by the caller, beside the
// encoding of the frames before it; each has its own converter, which keeps
// state of its own.
struct AviConversion {
    FieldConverter converter;
    ffmpeg::FramePtr frame;
    bool converted = false;
};

struct AviOutput {
    AVFormatContext* format = nullptr;
    AVStream* video = nullptr;
    AVStream* audio = nullptr;
    ffmpeg::CodecPtr encoder;
    // The frames in the encoder's format, converted field by field when
    // the file holds two fields per frame; one is free when only this list
    // holds it.
    std::vector<std::shared_ptr<AviConversion>> conversions;
    int32_t frameMode = kFrameModeWhole;
    ffmpeg::PacketPtr packet;
    AVPixelFormat inputFormat = AV_PIX_FMT_NONE;
    int32_t inputWidth = 0;
    int32_t inputHeight = 0;
    bool headerWritten = false;
    bool failed = false;
    int32_t framesSinceKey = -1;
    // A temporal compressor at a quality shares that quality's bits among
    // the frames (FrameQuantiser.h); the worker's. Frames since the last
    // key frame the encoder wrote, -1 before the first.
    bool spreadQuality = false;
    FrameQuantiser quantiser;
    int32_t framesSinceKeyPacket = -1;
    std::filesystem::path target;
    std::filesystem::path temporary;
    // Converts, encodes and muxes on its own thread once the file is open;
    // from then on the FFmpeg state above is the worker's.
    std::unique_ptr<WriterPipeline> pipeline;
};

AviOutput s_out;
// Compressed bytes the worker wrote and no call has reported yet.
std::atomic<int64_t> s_unreported { 0 };
AviCompressorSettings s_settings;

void MessageCannotUse()
{
    MessageBoxId(kMsgCannotUseCompressor, ui::MB_OK | ui::MB_ICONEXCLAMATION);
}

// Frees everything of the open file; the temporary file is removed when
// `removeFile` is set.
void ReleaseOutput(bool removeFile)
{
    s_out.pipeline.reset();
    if (s_out.format) {
        if (s_out.format->pb)
            avio_closep(&s_out.format->pb);
        avformat_free_context(s_out.format);
    }
    if (removeFile && !s_out.temporary.empty()) {
        std::error_code ignored;
        std::filesystem::remove(s_out.temporary, ignored);
    }
    s_out = AviOutput {};
}

AVPixelFormat EncoderPixelFormat(const AviCompressorInfo& info)
{
    std::string const name = info.encoderName;
    if (name == "mjpeg")
        return AV_PIX_FMT_YUVJ420P;
    if (name == "ffv1")
        return AV_PIX_FMT_BGR0;
    if (name == "huffyuv")
        return AV_PIX_FMT_RGB24;
    if (name == "rawvideo")
        return AV_PIX_FMT_BGR24;
    if (name == "msvideo1")
        return AV_PIX_FMT_RGB555LE;
    return AV_PIX_FMT_YUV420P;
}

AVPixelFormat InputPixelFormat(uint32_t compression, int32_t bitCount)
{
    if (compression == win::BI_RGB && bitCount == 24)
        return AV_PIX_FMT_BGR24;
    if (compression == kCompressionYuy2 && bitCount == 16)
        return AV_PIX_FMT_YUYV422;
    return AV_PIX_FMT_NONE;
}

AVPixelFormat InputPixelFormat(const win::BITMAPINFOHEADER& h)
{
    return InputPixelFormat(h.biCompression, h.biBitCount);
}

bool EnsureHeader()
{
    if (s_out.headerWritten)
        return true;
    if (s_out.failed || !s_out.format)
        return false;
    if (avformat_write_header(s_out.format, nullptr) < 0) {
        s_out.failed = true;
        return false;
    }
    s_out.headerWritten = true;
    return true;
}

// Moves every packet the encoder has ready into the file; `key` is set
// when one of them holds a key frame.
bool DrainEncoder(int32_t* bytesWritten, bool* key = nullptr)
{
    AVCodecContext* enc = s_out.encoder.get();
    for (;;) {
        int const r = avcodec_receive_packet(enc, s_out.packet.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            return false;
        AVPacket* p = s_out.packet.get();
        int const size = p->size;
        if (key && (p->flags & AV_PKT_FLAG_KEY))
            *key = true;
        p->stream_index = s_out.video->index;
        av_packet_rescale_ts(p, enc->time_base, s_out.video->time_base);
        if (av_interleaved_write_frame(s_out.format, p) < 0)
            return false;
        if (bytesWritten)
            *bytesWritten += size;
    }
}

// A new conversion with a frame of the encoder's size and format; null
// without memory.
std::shared_ptr<AviConversion> NewConversion()
{
    auto c = std::make_shared<AviConversion>();
    c->frame.reset(av_frame_alloc());
    if (!c->frame)
        return nullptr;
    c->frame->format = s_out.encoder->pix_fmt;
    c->frame->width = s_out.encoder->width;
    c->frame->height = s_out.encoder->height;
    if (av_frame_get_buffer(c->frame.get(), 0) < 0)
        return nullptr;
    return c;
}

// A conversion that no frame uses any more, or a new one.
std::shared_ptr<AviConversion> FreeConversion()
{
    for (const std::shared_ptr<AviConversion>& c : s_out.conversions)
        if (c.use_count() == 1)
            return c;
    std::shared_ptr<AviConversion> c = NewConversion();
    if (c)
        s_out.conversions.push_back(c);
    return c;
}

// A frame's rows converted into the conversion's frame, on the caller's
// thread, reading only what stays as it is while the file is open.
bool ConvertFrame(AviConversion& c, const uint8_t* bits, AVPixelFormat frameFormat, bool bottomUp)
{
    AVFrame* f = c.frame.get();
    if (av_frame_make_writable(f) < 0)
        return false;
    int const height = s_out.inputHeight;
    const uint8_t* src[4] = {};
    int srcStride[4] = {};
    if (frameFormat == AV_PIX_FMT_BGR24) {
        int const stride = static_cast<int>(DIBRowStride(s_out.inputWidth, 24));
        if (bottomUp) {
            // Bottom-up rows: start at the top row and step backwards.
            src[0] = bits + int64_t(stride) * (height - 1);
            srcStride[0] = -stride;
        } else {
            src[0] = bits;
            srcStride[0] = stride;
        }
    } else {
        src[0] = bits;
        srcStride[0] = static_cast<int>(DIBRowStride(s_out.inputWidth, 16));
    }
    return c.converter.Convert(
        src[0], srcStride[0], frameFormat, s_out.inputWidth, height, f, IsFieldMode(s_out.frameMode));
}

// The worker's part of a frame: once converted, encoded, and every packet
// ready written.
bool EncodeFrame(AviConversion& c, AVPixelFormat frameFormat, int64_t frameNumber, bool requestKey)
{
    bool const converted = c.converted;
    if (!EnsureHeader())
        return false;
    s_out.inputFormat = frameFormat;
    if (!converted) {
        s_out.failed = true;
        return false;
    }
    AVFrame* f = c.frame.get();
    MarkFrameFields(f, s_out.frameMode);
    f->pts = frameNumber;
    f->pict_type = requestKey ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    int32_t quantiser = 0;
    if (s_out.spreadQuality) {
        // The encoder makes a key frame where it is asked for one and where
        // its group of pictures ends.
        bool const key = requestKey || s_out.framesSinceKeyPacket < 0
            || s_out.framesSinceKeyPacket + 1 >= s_out.encoder->gop_size;
        quantiser = NextFrameQuantiser(s_out.quantiser, key);
        f->quality = FF_QP2LAMBDA * quantiser;
    } else if (s_out.encoder->flags & AV_CODEC_FLAG_QSCALE) {
        f->quality = s_out.encoder->global_quality;
    }
    int32_t written = 0;
    bool key = false;
    bool const ok = avcodec_send_frame(s_out.encoder.get(), f) >= 0 && DrainEncoder(&written, &key);
    s_unreported += written;
    if (s_out.spreadQuality) {
        s_out.framesSinceKeyPacket = key ? 0 : s_out.framesSinceKeyPacket + 1;
        CountEncodedFrame(s_out.quantiser, key, quantiser, written);
    }
    if (!ok)
        s_out.failed = true;
    return ok;
}

// The worker's part of a sound block: one packet of the copied samples.
bool WriteAudioPacket(const std::vector<uint8_t>& samples, int64_t position, int32_t count)
{
    if (!EnsureHeader())
        return false;
    ffmpeg::PacketPtr packet(av_packet_alloc());
    if (!packet || av_new_packet(packet.get(), static_cast<int>(samples.size())) < 0)
        return false;
    std::memcpy(packet->data, samples.data(), samples.size());
    packet->stream_index = s_out.audio->index;
    packet->pts = packet->dts = position;
    packet->duration = count;
    packet->flags |= AV_PKT_FLAG_KEY;
    if (av_interleaved_write_frame(s_out.format, packet.get()) < 0) {
        s_out.failed = true;
        return false;
    }
    return true;
}

} // namespace

const AviCompressorSettings& CurrentAviCompressorSettings()
{
    return s_settings;
}

bool IsAviOpen()
{
    return s_out.format != nullptr;
}

int32_t InitCompressorSettings(const win::BITMAPINFOHEADER* frameFormat, AviCompressor* compressor,
                               AviCompressorSettings* settings)
{
    if (!frameFormat || !compressor || !settings)
        return 0;
    *settings = AviCompressorSettings {};
    settings->valid = 1;
    if (InputPixelFormat(*frameFormat) == AV_PIX_FMT_NONE || frameFormat->biWidth <= 0
        || frameFormat->biHeight == 0) {
        MessageCannotUse();
        return 0;
    }
    if (!compressor->info)
        return 0;
    std::memcpy(settings->handler, compressor->info->handler, 5);
    settings->compressor = compressor;
    settings->keyFrameInterval
        = (compressor->info->flags & VIDCF_TEMPORAL) ? ExportSettings().keyFrameInterval : 0;
    settings->quality = (compressor->info->flags & VIDCF_QUALITY) ? compressor->quality : -1;
    return 1;
}

int32_t OpenAviVideo(const win::BITMAPINFOHEADER& frameFormat, const char* fileName, int64_t samplesPerFrame,
                     AviCompressor* compressor)
{
    (void)samplesPerFrame;
    ffmpeg::QuietLogs();
    if (IsAviOpen())
        CloseAvi();
    s_out = AviOutput {};
    s_settings = AviCompressorSettings {};
    if (!fileName || !*fileName) {
        MessageBoxText("Error creating new AVI file.");
        return 0;
    }
    s_out.target = fileName;
    s_out.temporary = CreateTemporaryBeside(s_out.target);
    if (s_out.temporary.empty()
        || avformat_alloc_output_context2(&s_out.format, av_guess_format("avi", nullptr, nullptr), nullptr,
                                          s_out.temporary.c_str())
            < 0
        || avio_open(&s_out.format->pb, s_out.temporary.c_str(), AVIO_FLAG_WRITE) < 0) {
        MessageBoxText("Error creating new AVI file.");
        ReleaseOutput(true);
        return 0;
    }

    if (!InitCompressorSettings(&frameFormat, compressor, &s_settings)) {
        ReleaseOutput(true);
        return 0;
    }
    if (std::strcmp(s_settings.handler, "msvc") == 0) {
        MessageCannotUse();
        ReleaseOutput(true);
        return 0;
    }

    VideoExportSettings const& settings = ExportSettings();
    int const rate100 = static_cast<int>(settings.framesPerSecond * 100.0);
    if (rate100 <= 0) {
        MessageCannotUse();
        ReleaseOutput(true);
        return 0;
    }
    AviCompressorInfo const& info = *compressor->info;
    const AVCodec* codec = avcodec_find_encoder_by_name(info.encoderName);
    s_out.encoder.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!s_out.encoder) {
        MessageCannotUse();
        ReleaseOutput(true);
        return 0;
    }
    AVCodecContext* enc = s_out.encoder.get();
    s_out.inputFormat = InputPixelFormat(frameFormat);
    s_out.inputWidth = frameFormat.biWidth;
    s_out.inputHeight = std::abs(frameFormat.biHeight);
    enc->width = s_out.inputWidth;
    enc->height = s_out.inputHeight;
    enc->pix_fmt = EncoderPixelFormat(info);
    enc->time_base = AVRational { 100, rate100 };
    enc->framerate = AVRational { rate100, 100 };
    enc->max_b_frames = 0;
    enc->gop_size = s_settings.keyFrameInterval > 0 ? s_settings.keyFrameInterval : 600;
    enc->thread_count = 0;
    enc->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (info.flags & VIDCF_QUALITY) {
        int32_t const quantiser = QualityToQuantiser(s_settings.quality);
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        enc->global_quality = FF_QP2LAMBDA * quantiser;
        s_out.spreadQuality = (info.flags & VIDCF_TEMPORAL) != 0;
        s_out.quantiser = StartFrameQuantiser(quantiser);
    }
    if (std::strcmp(info.handler, "dib ") != 0)
        enc->codec_tag = MKTAG(std::toupper(info.handler[0]), std::toupper(info.handler[1]),
                               std::toupper(info.handler[2]), std::toupper(info.handler[3]));
    if (s_out.format->oformat->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // "Frames" gives whole frames; "Field A" and "Field B" an interlaced
    // file with that field first.
    s_out.frameMode = settings.frameType;
    SetEncoderFrameMode(enc, s_out.frameMode);
    AVDictionary* options = nullptr;
    // Key frames come only where they are asked for, never at scene changes.
    av_dict_set(&options, "sc_threshold", "1000000000", 0);
    // No trellis quantisation (each block's coefficients chosen by the bits
    // they cost against the error they leave): libavcodec does it in plain
    // code, and at the fine quantisers still photos take (FrameQuantiser.h)
    // it took two fifths of a 1080p export's CPU for 0.2 dB.
    int const opened = avcodec_open2(enc, codec, &options);
    av_dict_free(&options);
    if (opened < 0) {
        MessageCannotUse();
        ReleaseOutput(true);
        return 0;
    }

    s_out.video = avformat_new_stream(s_out.format, nullptr);
    if (!s_out.video || avcodec_parameters_from_context(s_out.video->codecpar, enc) < 0) {
        ReleaseOutput(true);
        return 0;
    }
    s_out.video->time_base = enc->time_base;
    s_out.video->avg_frame_rate = enc->framerate;

    s_out.packet.reset(av_packet_alloc());
    std::shared_ptr<AviConversion> first = NewConversion();
    if (!first || !s_out.packet) {
        CloseAvi();
        MessageCannotUse();
        return 0;
    }
    s_out.conversions.push_back(std::move(first));
    s_unreported = 0;
    s_out.pipeline = std::make_unique<WriterPipeline>(2);
    return 1;
}

int32_t CreateAviAudioStream(const WAVEFORMATEX& format, int64_t lengthValue)
{
    (void)lengthValue;
    if (!s_out.format || s_out.headerWritten || s_out.audio || format.nChannels == 0
        || format.nSamplesPerSec == 0) {
        MessageBoxText("Error creating new video stream.");
        return 0;
    }
    AVStream* st = avformat_new_stream(s_out.format, nullptr);
    if (!st) {
        MessageBoxText("Error creating new video stream.");
        return 0;
    }
    AVCodecParameters* par = st->codecpar;
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->codec_id = AV_CODEC_ID_PCM_S16LE;
    par->sample_rate = static_cast<int>(format.nSamplesPerSec);
    av_channel_layout_default(&par->ch_layout, format.nChannels);
    par->bits_per_coded_sample = 16;
    par->block_align = 2 * format.nChannels;
    par->bit_rate = int64_t(par->block_align) * par->sample_rate * 8;
    st->time_base = AVRational { 1, par->sample_rate };
    s_out.audio = st;
    return 1;
}

int32_t WriteAviVideoFrame(const PackedDIB* frame, int64_t frameNumber, bool forceKey, int32_t* bytesWritten)
{
    if (!s_out.encoder || !frame || !s_out.pipeline || s_out.pipeline->Failed())
        return 0;
    if (DIBWidth(frame) != s_out.inputWidth || std::abs(DIBHeight(frame)) != s_out.inputHeight)
        return 0;
    // Each frame is read in the format its own header states, as a
    // compressor reads it: the file may have been opened for YUY2 frames and
    // be handed 24-bit ones (or the other way round, frame by frame).
    AVPixelFormat const frameFormat = InputPixelFormat(DIBCompression(frame), DIBBitCount(frame));
    if (frameFormat == AV_PIX_FMT_NONE)
        return 0;
    bool requestKey = false;
    if (s_settings.keyFrameInterval > 0
        && (s_out.framesSinceKey < 0 || s_out.framesSinceKey == s_settings.keyFrameInterval || forceKey))
        requestKey = true;
    if (requestKey)
        s_out.framesSinceKey = 0;

    bool const bottomUp = DIBHeight(frame) > 0;
    std::shared_ptr<AviConversion> conversion = FreeConversion();
    if (!conversion)
        return 0;
    // Converted here, straight from the caller's rows into the encoder's
    // format, beside the encoding of the frames before it: the caller may
    // compose the next frame into its buffer as soon as this returns, and
    // the rows are read once instead of being copied for the worker first.
    conversion->converted = ConvertFrame(*conversion, DIBBits(frame), frameFormat, bottomUp);
    s_out.pipeline->Submit([conversion, frameFormat, frameNumber, requestKey](std::vector<uint8_t>&) {
        return EncodeFrame(*conversion, frameFormat, frameNumber, requestKey);
    });
    ++s_out.framesSinceKey;
    if (bytesWritten)
        *bytesWritten += int32_t(s_unreported.exchange(0));
    return 1;
}

int32_t WriteAviAudio(int64_t position, int32_t count, const int16_t* samples, int32_t* bytesWritten,
                      int32_t channels)
{
    if (!samples || !bytesWritten)
        return 0;
    if (!s_out.audio || count < 0 || channels <= 0 || !s_out.pipeline || s_out.pipeline->Failed())
        return 0;
    int64_t const bytes = int64_t(count) * channels * 2;
    if (bytes > INT32_MAX)
        return 0;
    std::vector<uint8_t> copy = s_out.pipeline->TakeBuffer(size_t(bytes));
    std::memcpy(copy.data(), samples, copy.size());
    s_out.pipeline->Submit(
        [position, count](std::vector<uint8_t>& block) { return WriteAudioPacket(block, position, count); },
        std::move(copy));
    *bytesWritten = static_cast<int32_t>(bytes);
    return 1;
}

int32_t CloseAvi()
{
    if (!s_out.format)
        return 0;
    // The worker's jobs end first; the state is the caller's again.
    s_out.pipeline.reset();
    s_unreported = 0;
    // A file whose frames failed part-way is still completed: what was
    // written stays readable. Only a file that cannot be completed goes.
    bool const headerOk = EnsureHeader();
    bool encoderOk = s_out.encoder != nullptr && !s_out.failed;
    if (s_out.encoder && headerOk)
        encoderOk = avcodec_send_frame(s_out.encoder.get(), nullptr) >= 0 && DrainEncoder(nullptr) && encoderOk;
    bool fileOk = headerOk && av_write_trailer(s_out.format) >= 0;
    if (s_out.format->pb && avio_closep(&s_out.format->pb) < 0)
        fileOk = false;
    if (fileOk && ReplaceWithTemporary(s_out.temporary, s_out.target))
        s_out.temporary.clear();
    else
        fileOk = false;
    ReleaseOutput(true);
    s_settings.compressor = nullptr;
    return encoderOk && fileOk ? 1 : 0;
}

} // namespace vistrel
