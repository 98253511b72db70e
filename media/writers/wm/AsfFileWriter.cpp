/*
 * Encodes 16-bit sound and packed pictures into an ASF container through FFmpeg, writing to a
 * temporary file that replaces the target at the end. Open builds the encoders, the resampler and
 * the temporary file; WriteAudio and WriteVideo then feed them, and Close flushes what is still
 * held back. Sound passes through the resampler into a fifo, because the encoder takes frames of a
 * set size, while a picture is scaled and encoded at once. Packets of both streams reach the muxer
 * through State::Drain. A non-null format marks the writer as open, and a failed encode sets a
 * flag that stops further writes and makes Close discard the file.
 */
#include "media/writers/wm/AsfFileWriter.h"

#include "media/decoding/FFmpegHandles.h"
#include "platform/AtomicWrite.h"
#include "media/readers/VideoConversion.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vistrel {

namespace {


    struct SwsFree {
        void operator()(SwsContext* c) const { sws_freeContext(c); }
    };
    // swr_free wants the address of a pointer so that it can null it; here that is only the
    // parameter's own copy.
    struct SwrFree {
        void operator()(SwrContext* c) const { swr_free(&c); }
    };
    struct FifoFree {
        void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
    };

    // Both compression and bit count must match, or the answer is AV_PIX_FMT_NONE and WriteVideo
    // refuses the picture. RGB rows hold blue first, hence the BGR formats.
    AVPixelFormat InputFormatOf(const PackedDIB* frame)
    {
        uint32_t const compression = DIBCompression(frame);
        int32_t const bits = DIBBitCount(frame);
        if (compression == kCompressionYuy2 && bits == 16)
            return AV_PIX_FMT_YUYV422;
        if (compression == 0 && bits == 24)
            return AV_PIX_FMT_BGR24;
        if (compression == 0 && bits == 32)
            return AV_PIX_FMT_BGRA;
        return AV_PIX_FMT_NONE;
    }

    void SetError(std::string* error, const std::string& text)
    {
        if (error)
            *error = text;
    }

} // namespace

struct AsfFileWriter::State {
    // Owned through a raw pointer and released in Free.
    AVFormatContext* format = nullptr;
    // Both stream pointers belong to format and die with it, so they are never freed on their own.
    AVStream* audioStream = nullptr;
    AVStream* videoStream = nullptr;
    ffmpeg::CodecPtr audio;
    ffmpeg::CodecPtr video;
    ffmpeg::FramePtr audioFrame;
    ffmpeg::FramePtr videoFrame;
    ffmpeg::PacketPtr packet;
    std::unique_ptr<SwrContext, SwrFree> resampler;
    // Holds converted samples until there are enough for a whole encoder frame.
    std::unique_ptr<AVAudioFifo, FifoFree> fifo;
    std::unique_ptr<SwsContext, SwsFree> scaler;
    // This and the next two fields describe the input the scaler was built for; WriteVideo
    // rebuilds it when one of them changes.
    AVPixelFormat scalerFormat = AV_PIX_FMT_NONE;
    int scalerWidth = 0;
    int scalerHeight = 0;
    int inputChannels = 0;
    // Count of real samples sent to the encoder, at the profile's rate. It is the next frame's
    // time stamp and, for Drain, the end of the sound.
    int64_t audioPts = 0;
    // Starts at -1 so that frame 0 counts as new.
    int64_t lastVideoPts = -1;
    // Sums packet sizes without the container's own bytes. Free leaves it alone, so the total can
    // still be read after Close.
    int64_t bytes = 0;
    // Points into convertBuffers, so it must be refilled whenever those are resized.
    std::vector<uint8_t*> convertPlanes;
    std::vector<std::vector<float>> convertBuffers;
    bool failed = false;
    std::filesystem::path target;
    // Not empty as long as a temporary file may lie on disk. Free keeps both paths, because Close
    // and Abort need them after it.
    std::filesystem::path temporary;

    // Copes with a half-built state and with repeated calls, so Open can use it at any point of
    // failure. The output is closed first, since avformat_free_context does not close pb.
    void Free()
    {
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
        format = nullptr;
        audioStream = videoStream = nullptr;
        audio.reset();
        video.reset();
        audioFrame.reset();
        videoFrame.reset();
        packet.reset();
        resampler.reset();
        fifo.reset();
        scaler.reset();
        scalerFormat = AV_PIX_FMT_NONE;
        audioPts = 0;
        lastVideoPts = -1;
        failed = false;
    }

    // Moves every packet the encoder has ready into the muxer. EAGAIN (it wants more input) and
    // EOF (it is flushed after a null frame) both end the loop as success.
    bool Drain(AVCodecContext* encoder, AVStream* stream)
    {
        for (;;) {
            int const r = avcodec_receive_packet(encoder, packet.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return false;
            packet->stream_index = stream->index;
            if (encoder == audio.get() && packet->pts != AV_NOPTS_VALUE) {
                // The encoder's first packet holds its start-up delay and is
                // stamped that much before 0 (the file keeps the negative
                // time), so that each sound decodes at the time of its
                // picture; the last packet ends with the last real sample,
                // not with the silence that fills its frame.
                packet->dts = packet->pts;
                // With audioPts at 5000, a last packet at 4096 lasting 2048 would end at 6144, so
                // its duration becomes 904. The lower bound of 1 covers a packet that starts at or
                // after the end of the sound.
                if (packet->duration > 0 && packet->pts + packet->duration > audioPts)
                    packet->duration = std::max<int64_t>(audioPts - packet->pts, 1);
            }
            // The muxer may have changed the stream's time base when the header was written.
            // Sample 22050 at 44100 Hz, for example, becomes 500 in a stream that counts
            // milliseconds.
            av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
            // The size has to be read first: av_interleaved_write_frame takes over the packet's
            // data and leaves the packet blank.
            bytes += packet->size;
            if (av_interleaved_write_frame(format, packet.get()) < 0)
                return false;
        }
    }

    // Encodes the whole frames waiting in the fifo; with `flush` the rest
    // too, filled up with silence.
    bool EncodeWaitingSound(bool flush)
    {
        // An encoder without a set frame size reports 0. The fallback must equal the one Open uses
        // for audioFrame, or the read below would not fit its buffer.
        int const frameSize = audio->frame_size > 0 ? audio->frame_size : 2048;
        // With a frame size of 2048 and 5000 samples waiting, two frames go out and 904 samples
        // stay; a flush sends those too, followed by 1144 samples of silence.
        while (av_audio_fifo_size(fifo.get()) >= frameSize || (flush && av_audio_fifo_size(fifo.get()) > 0)) {
            AVFrame* f = audioFrame.get();
            // The encoder may still refer to the previous frame's buffer; this gives the frame a
            // fresh one in that case.
            if (av_frame_make_writable(f) < 0)
                return false;
            int const got = av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(f->data), frameSize);
            if (got < 0)
                return false;
            if (got < frameSize)
                av_samples_set_silence(f->data, got, frameSize - got, audio->ch_layout.nb_channels, audio->sample_fmt);
            f->pts = audioPts;
            // Advances by the real samples only, and before Drain runs, because Drain cuts the
            // last packet at this value.
            audioPts += got;
            if (avcodec_send_frame(audio.get(), f) < 0 || !Drain(audio.get(), audioStream))
                return false;
        }
        return true;
    }
};

AsfFileWriter::AsfFileWriter()
    : m(std::make_unique<State>())
{
}

AsfFileWriter::~AsfFileWriter() { Abort(); }

bool AsfFileWriter::IsOpen() const { return m->format != nullptr; }

int64_t AsfFileWriter::BytesWritten() const { return m->bytes; }

// Sets up the encoders first and touches the disk last, so a refused profile creates no file.
// Until the temporary file exists a failure needs only Free; after that it needs Abort, which also
// deletes the file.
bool AsfFileWriter::Open(const std::string& path, const WMProfile& profile, const WAVEFORMATEX& input,
    const WMAttributes& attributes, std::string* error)
{
    Abort();
    ffmpeg::QuietLogs();
    // The 16-bit rule matches the AV_SAMPLE_FMT_S16 the resampler is given below, whatever the
    // input's format tag says.
    if (input.nChannels < 1 || input.nChannels > 8 || input.nSamplesPerSec == 0 || input.wBitsPerSample != 16
        || profile.channels < 1 || profile.sampleRate <= 0) {
        SetError(error, "The sound format cannot be written as Windows Media Audio.");
        return false;
    }
    const AVOutputFormat* asf = av_guess_format("asf", nullptr, nullptr);
    const AVCodec* wma = avcodec_find_encoder_by_name("wmav2");
    // Looked up only for a profile with pictures, so sound-only files can be written where wmv2 is
    // not built in.
    const AVCodec* wmv = profile.HasVideo() ? avcodec_find_encoder_by_name("wmv2") : nullptr;
    if (!asf || !wma || (profile.HasVideo() && !wmv)) {
        SetError(error, "This FFmpeg cannot write Windows Media files.");
        return false;
    }
    State& s = *m;
    if (avformat_alloc_output_context2(&s.format, asf, nullptr, nullptr) < 0 || !s.format) {
        SetError(error, "The Windows Media file cannot be made.");
        return false;
    }
    s.packet.reset(av_packet_alloc());

    // The sound stream.
    s.audio.reset(avcodec_alloc_context3(wma));
    AVCodecContext* a = s.audio.get();
    a->sample_rate = profile.sampleRate;
    av_channel_layout_default(&a->ch_layout, profile.channels);
    // One plane of floats per channel; the float vectors in convertBuffers depend on this format.
    a->sample_fmt = AV_SAMPLE_FMT_FLTP;
    a->bit_rate = profile.EncodedAudioBitRate();
    // One tick per sample, so audioPts serves as a time stamp unchanged.
    a->time_base = AVRational { 1, profile.sampleRate };
    // Such a container stores the codec headers itself. The flag takes effect only if it is set
    // before avcodec_open2.
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
        a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(a, wma, nullptr) < 0) {
        SetError(error, "The Windows Media Audio encoder refuses " + std::to_string(profile.audioBitRate)
                + " bit/s at " + std::to_string(profile.sampleRate) + " Hz.");
        s.Free();
        return false;
    }
    s.audioStream = avformat_new_stream(s.format, nullptr);
    // Copied after the encoder is opened, because opening fills in its extra data.
    if (!s.audioStream || avcodec_parameters_from_context(s.audioStream->codecpar, a) < 0) {
        s.Free();
        return false;
    }
    s.audioStream->time_base = a->time_base;

    // The picture stream.
    if (profile.HasVideo()) {
        s.video.reset(avcodec_alloc_context3(wmv));
        AVCodecContext* v = s.video.get();
        v->width = profile.width;
        v->height = profile.height;
        v->pix_fmt = AV_PIX_FMT_YUV420P;
        // One tick per picture, so the frame number is the time stamp.
        v->time_base = AVRational { 1, profile.framesPerSecond };
        v->framerate = AVRational { profile.framesPerSecond, 1 };
        v->bit_rate = profile.videoBitRate;
        // Key frame distance in pictures: 25 per second and 4 seconds give 100. A setting of 0 or
        // less counts as one second.
        v->gop_size = profile.framesPerSecond * std::max(profile.keyFrameSeconds, 1);
        v->max_b_frames = 0;
        if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
            v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(v, wmv, nullptr) < 0) {
            SetError(error, "The Windows Media Video encoder refuses the picture stream.");
            s.Free();
            return false;
        }
        s.videoStream = avformat_new_stream(s.format, nullptr);
        if (!s.videoStream || avcodec_parameters_from_context(s.videoStream->codecpar, v) < 0) {
            s.Free();
            return false;
        }
        s.videoStream->time_base = v->time_base;
        s.videoStream->avg_frame_rate = v->framerate;
        s.videoFrame.reset(av_frame_alloc());
        s.videoFrame->format = v->pix_fmt;
        s.videoFrame->width = v->width;
        s.videoFrame->height = v->height;
        if (av_frame_get_buffer(s.videoFrame.get(), 0) < 0) {
            s.Free();
            return false;
        }
    }

    // Sound conversion from the input's rate and channels.
    s.inputChannels = input.nChannels;
    AVChannelLayout inLayout;
    av_channel_layout_default(&inLayout, input.nChannels);
    SwrContext* resampler = nullptr;
    // swr_init runs only if the allocation succeeded, and swr_free accepts a null context, so one
    // branch handles both failures.
    if (swr_alloc_set_opts2(&resampler, &a->ch_layout, a->sample_fmt, a->sample_rate, &inLayout, AV_SAMPLE_FMT_S16,
            int(input.nSamplesPerSec), 0, nullptr)
            < 0
        || swr_init(resampler) < 0) {
        swr_free(&resampler);
        s.Free();
        return false;
    }
    s.resampler.reset(resampler);
    // Room for four frames is only a start; av_audio_fifo_write enlarges the fifo when needed.
    s.fifo.reset(av_audio_fifo_alloc(a->sample_fmt, a->ch_layout.nb_channels, std::max(a->frame_size, 1) * 4));
    s.audioFrame.reset(av_frame_alloc());
    s.audioFrame->format = a->sample_fmt;
    s.audioFrame->nb_samples = a->frame_size > 0 ? a->frame_size : 2048;
    s.audioFrame->sample_rate = a->sample_rate;
    av_channel_layout_copy(&s.audioFrame->ch_layout, &a->ch_layout);
    if (!s.fifo || av_frame_get_buffer(s.audioFrame.get(), 0) < 0) {
        s.Free();
        return false;
    }

    // Attributes, UTF-8.
    auto tag = [&](const char* key, const std::string& value) {
        if (!value.empty())
            av_dict_set(&s.format->metadata, key, value.c_str(), 0);
    };
    // The tags must be in place before avformat_write_header, which writes them out.
    tag("title", attributes.title);
    tag("author", attributes.author);
    tag("copyright", attributes.copyright);
    tag("comment", attributes.description);

    s.target = path;
    s.temporary = CreateTemporaryBeside(s.target);
    if (s.temporary.empty()) {
        SetError(error, "The file " + path + " cannot be written.");
        s.Free();
        return false;
    }
    // Times before 0 stay as they are: shifting them would move the
    // pictures by the sound's start-up delay.
    s.format->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
    // From here on a temporary file exists, hence Abort in place of Free on failure.
    if (avio_open(&s.format->pb, s.temporary.c_str(), AVIO_FLAG_WRITE) < 0
        || avformat_write_header(s.format, nullptr) < 0) {
        SetError(error, "The file " + path + " cannot be written.");
        Abort();
        return false;
    }
    s.bytes = 0;
    return true;
}

// A picture not later than the last one is dropped and still answered with true: after frame 10,
// frames 7 and 10 are skipped, while 14 is encoded and leaves a gap in the times.
bool AsfFileWriter::WriteVideo(const PackedDIB* frame, uint32_t frameNumber)
{
    State& s = *m;
    if (!s.format || s.failed || !frame)
        return false;
    if (!s.video)
        return true;
    AVPixelFormat const inFormat = InputFormatOf(frame);
    int const width = DIBWidth(frame);
    int const rawHeight = DIBHeight(frame);
    int const height = std::abs(rawHeight);
    if (inFormat == AV_PIX_FMT_NONE || width <= 0 || height <= 0)
        return false;
    // Ahead of the last frame only: the file's frames rise.
    if (int64_t(frameNumber) <= s.lastVideoPts)
        return true;
    // Building a scaler is costly, so it is kept while the pictures' format and size stay the
    // same. The output size is fixed by Open and needs no check.
    if (!s.scaler || s.scalerFormat != inFormat || s.scalerWidth != width || s.scalerHeight != height) {
        s.scaler.reset(sws_getContext(width, height, inFormat, s.video->width, s.video->height, AV_PIX_FMT_YUV420P,
            SWS_BICUBIC, nullptr, nullptr, nullptr));
        s.scalerFormat = inFormat;
        s.scalerWidth = width;
        s.scalerHeight = height;
        if (!s.scaler)
            return false;
    }
    int const bitCount = DIBBitCount(frame);
    int const stride = int(DIBRowStride(width, bitCount));
    const uint8_t* bits = DIBBits(frame);
    const uint8_t* src[4] = { bits, nullptr, nullptr, nullptr };
    int srcStride[4] = { stride, 0, 0, 0 };
    // 24-bit and 32-bit rows lie bottom-up unless the height is negative.
    if (inFormat != AV_PIX_FMT_YUYV422 && rawHeight > 0) {
        // Starts at the last stored row and walks backwards. With 480 rows of 1920 bytes, the
        // start is at 479 * 1920 = 919680 and each step is -1920.
        src[0] = bits + int64_t(stride) * (height - 1);
        srcStride[0] = -stride;
    }
    AVFrame* f = s.videoFrame.get();
    // The encoder may still hold the previous picture's buffer, which must not be overwritten.
    if (av_frame_make_writable(f) < 0)
        return false;
    sws_scale(s.scaler.get(), src, srcStride, 0, height, f->data, f->linesize);
    f->pts = frameNumber;
    s.lastVideoPts = frameNumber;
    if (avcodec_send_frame(s.video.get(), f) < 0 || !s.Drain(s.video.get(), s.videoStream)) {
        // The stream is no longer whole after this, so later writes are refused and Close removes
        // the file.
        s.failed = true;
        return false;
    }
    return true;
}

// Converts the samples to the encoder's rate and planar layout, queues them and encodes the whole
// frames. A remainder shorter than a frame waits in the fifo for the next call or for Close.
bool AsfFileWriter::WriteAudio(const int16_t* samples, int32_t frames)
{
    State& s = *m;
    if (!s.format || s.failed || !samples || frames < 0)
        return false;
    if (frames == 0)
        return true;
    // An upper bound that includes samples the resampler still holds from earlier calls.
    int const room = swr_get_out_samples(s.resampler.get(), frames);
    int const channels = s.audio->ch_layout.nb_channels;
    s.convertBuffers.resize(size_t(channels));
    s.convertPlanes.resize(size_t(channels));
    for (int c = 0; c < channels; ++c) {
        s.convertBuffers[size_t(c)].resize(size_t(std::max(room, 1)));
        // Set anew on each call, since the resize above can move a buffer.
        s.convertPlanes[size_t(c)] = reinterpret_cast<uint8_t*>(s.convertBuffers[size_t(c)].data());
    }
    // Interleaved input is a single plane, so one pointer serves all channels.
    const uint8_t* in[1] = { reinterpret_cast<const uint8_t*>(samples) };
    int const got = swr_convert(s.resampler.get(), s.convertPlanes.data(), room, in, frames);
    if (got < 0 || av_audio_fifo_write(s.fifo.get(), reinterpret_cast<void**>(s.convertPlanes.data()), got) < got
        || !s.EncodeWaitingSound(false)) {
        s.failed = true;
        return false;
    }
    return true;
}

// The order matters: resampler, fifo, encoders, trailer, closing the output, and only then the
// rename. An error at any of the checked steps leads to removal of the temporary file.
bool AsfFileWriter::Close()
{
    State& s = *m;
    if (!s.format)
        return false;
    bool ok = !s.failed;
    if (ok) {
        // The resampler's last samples, then every encoder drained.
        int const channels = s.audio->ch_layout.nb_channels;
        // Asks how many samples the resampler still holds. The buffers are sized here as well
        // because WriteAudio may never have been called.
        int const room = std::max(swr_get_out_samples(s.resampler.get(), 0), 1);
        for (int c = 0; c < channels; ++c) {
            s.convertBuffers.resize(size_t(channels));
            s.convertPlanes.resize(size_t(channels));
            s.convertBuffers[size_t(c)].resize(size_t(room));
            s.convertPlanes[size_t(c)] = reinterpret_cast<uint8_t*>(s.convertBuffers[size_t(c)].data());
        }
        // Null input makes the resampler give out its delayed samples.
        int const got = swr_convert(s.resampler.get(), s.convertPlanes.data(), room, nullptr, 0);
        if (got > 0)
            av_audio_fifo_write(s.fifo.get(), reinterpret_cast<void**>(s.convertPlanes.data()), got);
        // The null frame tells the encoder that no more sound follows, so the padded last frame
        // has to be sent before it.
        ok = s.EncodeWaitingSound(true) && avcodec_send_frame(s.audio.get(), nullptr) >= 0
            && s.Drain(s.audio.get(), s.audioStream);
        // Testing ok last lets the picture encoder be drained even when the sound failed.
        if (s.video)
            ok = avcodec_send_frame(s.video.get(), nullptr) >= 0 && s.Drain(s.video.get(), s.videoStream) && ok;
        // Also flushes the packets the muxer holds back for interleaving, so both encoders must be
        // drained by now.
        ok = av_write_trailer(s.format) >= 0 && ok;
    }
    // Closing writes out buffered bytes, so a full disk may show only here and must still count as
    // failure.
    if (s.format->pb)
        ok = avio_closep(&s.format->pb) >= 0 && ok;
    // The output is closed and everything released before the file is renamed or removed.
    s.Free();
    if (ok)
        ok = ReplaceWithTemporary(s.temporary, s.target);
    else {
        std::error_code ignored;
        std::filesystem::remove(s.temporary, ignored);
    }
    // With the path cleared, a later Abort, such as the destructor's, has nothing to delete.
    s.temporary.clear();
    return ok;
}

void AsfFileWriter::Abort()
{
    State& s = *m;
    // Nothing is open and no temporary file is left, which makes repeated calls harmless.
    if (!s.format && s.temporary.empty())
        return;
    // Closes the output before the file is removed.
    s.Free();
    if (!s.temporary.empty()) {
        std::error_code ignored;
        std::filesystem::remove(s.temporary, ignored);
        s.temporary.clear();
    }
}

} // namespace vistrel
