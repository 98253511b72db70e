#include "media/decoding/MediaDecoder.h"

#include "media/decoding/DisplayShape.h"
#include "media/decoding/FFmpegHandles.h"
#include "media/decoding/ScaledPicture.h"
#include "platform/win/WinTypes.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vistrel {

namespace {

    ffmpeg::FormatPtr OpenInput(const std::string& path)
    {
        ffmpeg::QuietLogs();
        AVFormatContext* context = nullptr;
        if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0)
            return nullptr;
        return ffmpeg::FormatPtr(context);
    }

    constexpr uint32_t Tag(const char* s) { return win::MakeFourCC(s[0], s[1], s[2], s[3]); }

    // The frames of a video stream whose container states no length of its
    // own (an elementary video stream: the demuxer only guesses it from the
    // bit rate), counted by its packets.
    int64_t CountVideoPackets(const std::string& path, int streamIndex)
    {
        ffmpeg::FormatPtr input = OpenInput(path);
        if (!input || avformat_find_stream_info(input.get(), nullptr) < 0 || streamIndex < 0
            || unsigned(streamIndex) >= input->nb_streams)
            return 0;
        AVPacket* packet = av_packet_alloc();
        if (!packet)
            return 0;
        int64_t frames = 0;
        while (av_read_frame(input.get(), packet) >= 0) {
            frames += packet->stream_index == streamIndex ? 1 : 0;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        return frames;
    }

} // namespace

bool InspectMediaFile(const std::string& path, bool readStreamInfo, MediaFileFacts& facts)
{
    facts = MediaFileFacts {};
    ffmpeg::FormatPtr input = OpenInput(path);
    if (!input)
        return false;
    if (readStreamInfo && avformat_find_stream_info(input.get(), nullptr) < 0)
        return false;
    facts.formatName = input->iformat ? input->iformat->name : "";
    facts.durationUs = input->duration == AV_NOPTS_VALUE ? 0 : input->duration;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* p = input->streams[i]->codecpar;
        MediaStreamFacts s;
        s.kind = p->codec_type == AVMEDIA_TYPE_VIDEO ? MediaStreamFacts::Kind::Video
            : p->codec_type == AVMEDIA_TYPE_AUDIO    ? MediaStreamFacts::Kind::Audio
                                                     : MediaStreamFacts::Kind::Other;
        s.codecTag = p->codec_tag;
        s.codecName = p->codec_id != AV_CODEC_ID_NONE ? avcodec_get_name(p->codec_id) : "";
        s.width = p->width;
        s.height = p->height;
        AVRational const rate = input->streams[i]->avg_frame_rate;
        s.framesPerSecond = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
        facts.streams.push_back(s);
    }
    return true;
}

bool IsAviContainer(const MediaFileFacts& facts) { return facts.formatName == "avi"; }

bool IsDvHandler(uint32_t codecTag)
{
    return codecTag == Tag("dvsd") || codecTag == Tag("dvhd") || codecTag == Tag("dvsl");
}

struct MediaDecoder::State {
    DecoderOptions options;
    ffmpeg::FormatPtr input;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    int streamIndex = -1;
    AVPacket* packet = nullptr;
    AVFrame* shown = nullptr; ///< the last frame at or before the target
    AVFrame* ahead = nullptr; ///< a decoded frame past the target, kept for later
    int64_t shownIndex = -1;
    int64_t aheadIndex = -1;
    int64_t lastDecodedIndex = -1;
    // Start times in microseconds from the stream's start, and serial
    // numbers that tell decoded frames apart (two frames of a variable rate
    // may round to the same frame number).
    int64_t shownUs = 0;
    int64_t aheadUs = 0;
    int64_t lastDecodedUs = -1;
    int64_t shownSerial = -1;
    int64_t aheadSerial = -1;
    bool endOfStream = false;
    bool drained = false;
    SwsContext* scaler = nullptr;
    DisplayShape shape; ///< the identity unless options.asShown
    ScaledPicture scaled; ///< the converted picture, before it is packed (and turned)
    PackedDIB* picture = nullptr;
    size_t pictureBytes = 0;
    int64_t pictureIndex = -1;
    int64_t pictureSerial = -1;
    int64_t startPts = 0;
    AVRational rate { 0, 1 };
    int64_t decodedFrames = 0;
    /// The last serial number given out; never counted back, so a picture
    /// converted before a count is reset is never taken for a later frame.
    int64_t lastSerial = 0;
    int64_t seeks = 0;
    int64_t countedLengthUs = 0; ///< for files that state no length

    ~State() { Release(); }

    void Release()
    {
        avcodec_free_context(&codec);
        av_packet_free(&packet);
        av_frame_free(&shown);
        av_frame_free(&ahead);
        sws_freeContext(scaler);
        scaler = nullptr;
        delete[] picture;
        picture = nullptr;
        pictureBytes = 0;
        shape = DisplayShape {};
        scaled = ScaledPicture {};
        input.reset();
        stream = nullptr;
        streamIndex = -1;
    }

    int64_t IndexOf(const AVFrame* frame) const
    {
        int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            pts = frame->pts;
        if (pts == AV_NOPTS_VALUE) // the frame after the one decoded last
            return lastDecodedIndex >= 0 ? lastDecodedIndex + 1 : shownIndex + 1;
        // Frame numbers by rounding, so a time stamp a tick off its frame
        // start still counts for that frame.
        double const seconds = double(pts - startPts) * av_q2d(stream->time_base);
        return std::llround(seconds * av_q2d(rate));
    }

    int64_t PtsOf(int64_t index) const
    {
        return startPts + av_rescale_q(index, av_inv_q(rate), stream->time_base);
    }

    int64_t UsOf(const AVFrame* frame) const
    {
        int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            pts = frame->pts;
        if (pts == AV_NOPTS_VALUE) // one frame after the one decoded last
            return lastDecodedUs + av_rescale_q(1, av_inv_q(rate), AVRational { 1, 1000000 });
        return av_rescale_q(pts - startPts, stream->time_base, AVRational { 1, 1000000 });
    }

    int64_t PtsOfUs(int64_t us) const
    {
        return startPts + av_rescale_q(us, AVRational { 1, 1000000 }, stream->time_base);
    }

    /// Decodes the next frame into `ahead`. False at the end of the stream
    /// (or on a read error, which ends the stream here too).
    bool DecodeNext()
    {
        for (;;) {
            int const got = avcodec_receive_frame(codec, ahead);
            if (got == 0) {
                aheadIndex = IndexOf(ahead);
                lastDecodedIndex = aheadIndex;
                aheadUs = UsOf(ahead);
                lastDecodedUs = aheadUs;
                aheadSerial = ++lastSerial;
                ++decodedFrames;
                return true;
            }
            if (got == AVERROR_EOF || drained)
                return false;
            if (got != AVERROR(EAGAIN))
                return false;
            if (endOfStream) {
                avcodec_send_packet(codec, nullptr);
                drained = true;
                continue;
            }
            int const read = av_read_frame(input.get(), packet);
            if (read < 0) {
                endOfStream = true;
                continue;
            }
            if (packet->stream_index == streamIndex) {
                int const sent = avcodec_send_packet(codec, packet);
                (void)sent; // a damaged packet is skipped; the next one may decode
            }
            av_packet_unref(packet);
        }
    }

    void TakeAhead()
    {
        av_frame_unref(shown);
        av_frame_move_ref(shown, ahead);
        shownIndex = aheadIndex;
        shownUs = aheadUs;
        shownSerial = aheadSerial;
        aheadIndex = -1;
        aheadSerial = -1;
    }

    bool HaveAhead() const { return aheadIndex >= 0; }
    bool HaveShown() const { return shownIndex >= 0; }

    void Forget()
    {
        av_frame_unref(shown);
        av_frame_unref(ahead);
        shownIndex = aheadIndex = lastDecodedIndex = lastDecodedUs = -1;
        shownSerial = aheadSerial = -1;
        endOfStream = drained = false;
    }

    /// Seeks to the key frame at or before `index`; false when the
    /// container refuses.
    bool SeekTo(int64_t index)
    {
        ++seeks;
        Forget();
        avcodec_flush_buffers(codec);
        int64_t const pts = PtsOf(std::max<int64_t>(index, 0));
        if (av_seek_frame(input.get(), streamIndex, pts, AVSEEK_FLAG_BACKWARD) >= 0)
            return true;
        return av_seek_frame(input.get(), streamIndex, startPts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) >= 0;
    }

    /// Seeks to the key frame at or before `us`; false when the container
    /// refuses.
    bool SeekToUs(int64_t us)
    {
        ++seeks;
        Forget();
        avcodec_flush_buffers(codec);
        if (av_seek_frame(input.get(), streamIndex, PtsOfUs(std::max<int64_t>(us, 0)), AVSEEK_FLAG_BACKWARD) >= 0)
            return true;
        return av_seek_frame(input.get(), streamIndex, startPts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) >= 0;
    }

    /// Goes back to the first packet of the file: by byte position where
    /// the container allows it (that never lands late), else by the first
    /// time stamp. False when the container refuses.
    bool SeekToStart()
    {
        ++seeks;
        Forget();
        avcodec_flush_buffers(codec);
        if (!(input->iformat->flags & AVFMT_NO_BYTE_SEEK) && av_seek_frame(input.get(), -1, 0, AVSEEK_FLAG_BYTE) >= 0)
            return true;
        return av_seek_frame(input.get(), streamIndex, startPts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) >= 0;
    }

    /// Index of the key frame at or before `index` by the container's
    /// index, or -1 when it has none.
    int64_t KeyFrameAtOrBefore(int64_t index) const
    {
        const AVIndexEntry* entry = avformat_index_get_entry_from_timestamp(stream, PtsOf(index), AVSEEK_FLAG_BACKWARD);
        if (!entry)
            return -1;
        double const seconds = double(entry->timestamp - startPts) * av_q2d(stream->time_base);
        return std::llround(seconds * av_q2d(rate));
    }

    /// Start time of the key frame at or before `us` by the container's
    /// index, or -1 when it has none.
    int64_t KeyFrameUsAtOrBefore(int64_t us) const
    {
        const AVIndexEntry* entry
            = avformat_index_get_entry_from_timestamp(stream, PtsOfUs(us), AVSEEK_FLAG_BACKWARD);
        if (!entry)
            return -1;
        return av_rescale_q(entry->timestamp - startPts, stream->time_base, AVRational { 1, 1000000 });
    }

    /// Decodes forward until `shown` is the last frame that starts at or
    /// before `us` (the next one, decoded to know where it starts, waits in
    /// `ahead`).
    void DecodeUpToUs(int64_t us)
    {
        for (;;) {
            if (!HaveAhead() && !DecodeNext())
                return;
            if (aheadUs > us && HaveShown())
                return;
            TakeAhead();
        }
    }

    /// Decodes forward until `shown` is the last frame at or before `index`.
    void DecodeUpTo(int64_t index)
    {
        for (;;) {
            if (!HaveAhead() && !DecodeNext())
                return;
            if (aheadIndex > index && HaveShown())
                return;
            TakeAhead();
            if (shownIndex >= index)
                return;
        }
    }

    bool Convert()
    {
        AVFrame* f = shown;
        bool const bgr = options.layout == FrameLayout::Bgr24BottomUp;
        int32_t const scaledWidth = bgr ? AspectWidth(f->width, shape) : f->width;
        int32_t const scaledHeight = f->height;
        int32_t width = scaledWidth, height = scaledHeight;
        if (bgr)
            ShownSize(f->width, f->height, shape, width, height);
        int const bits = bgr ? 24 : 16;
        int64_t const stride = DIBRowStride(width, bits);
        size_t const bytes = 40 + size_t(stride) * size_t(height);
        if (bytes != pictureBytes) {
            delete[] picture;
            picture = new (std::nothrow) uint8_t[bytes];
            pictureBytes = picture ? bytes : 0;
            if (!picture)
                return false;
        }
        win::BITMAPINFOHEADER h;
        h.biWidth = width;
        h.biHeight = height;
        h.biBitCount = win::WORD(bits);
        h.biCompression = bgr ? win::BI_RGB : win::MakeFourCC('Y', 'U', 'Y', '2');
        h.biSizeImage = win::DWORD(stride * height);
        win::StoreBitmapInfoHeader(h, picture);
        // Red first, as ffmpeg converts to RGB, then turned round: from a
        // picture of more than 8 bits swscale's BGR writer rounds a level
        // otherwise here and there.
        AVPixelFormat const target = bgr ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_YUYV422;
        // The conversion ffmpeg itself makes by default: bicubic (which
        // also interpolates the colour of a picture of more than 8 bits,
        // that no unscaled shortcut converts), with the frame's colour
        // matrix and range.
        scaler = sws_getCachedContext(scaler, f->width, f->height, AVPixelFormat(f->format), scaledWidth,
                                      scaledHeight, target, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!scaler)
            return false;
        UseColoursOf(f);
        // swscale writes into FFmpeg's own aligned and padded picture, never
        // into the packed rows of ours: its vector code runs past the end of
        // a line whose bytes are no multiple of the vector width.
        if (!scaled.Scale(scaler, f, scaledWidth, scaledHeight, target))
            return false;
        if (bgr)
            scaled.SwapRedAndBlue();
        uint8_t* rows = picture + 40;
        if (bgr && shape.turn != 0) {
            TurnIntoBottomUp(scaled.Rows(), scaledWidth, scaledHeight, scaled.Stride(), shape.turn, rows, stride);
            return true;
        }
        scaled.CopyRows(rows, stride, int64_t(width) * (bits / 8), bgr);
        return true;
    }

    /// Reads the frame's samples with its colour matrix (BT.601 where the
    /// stream states none) and range: limited, unless the frame says full
    /// (or its format is full-range YUV, which the scaler knows by itself).
    void UseColoursOf(const AVFrame* f)
    {
        int* readTable = nullptr;
        int* writeTable = nullptr;
        int readFull = 0, writeFull = 0, brightness = 0, contrast = 0, saturation = 0;
        if (sws_getColorspaceDetails(scaler, &readTable, &readFull, &writeTable, &writeFull, &brightness, &contrast,
                                     &saturation)
            < 0)
            return; // a conversion that keeps the samples as they are
        const int* matrix = sws_getCoefficients(f->colorspace);
        int const full = f->color_range == AVCOL_RANGE_JPEG ? 1 : readFull;
        if (full == readFull && std::memcmp(readTable, matrix, 4 * sizeof(int)) == 0)
            return;
        sws_setColorspaceDetails(scaler, matrix, full, writeTable, writeFull, brightness, contrast, saturation);
    }

    /// The pixel aspect and turn of the stream, from the container and the
    /// codec parameters.
    void ReadShape()
    {
        shape = DisplayShape {};
        AVRational const aspect = av_guess_sample_aspect_ratio(input.get(), stream, nullptr);
        if (aspect.num > 0 && aspect.den > 0) {
            shape.aspectNum = aspect.num;
            shape.aspectDen = aspect.den;
        }
        size_t size = 0;
        const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
        if (matrix && size >= 9 * sizeof(int32_t))
            shape.turn = QuarterTurnOfMatrix(reinterpret_cast<const int32_t*>(matrix));
    }

};

MediaDecoder::MediaDecoder()
    : m(std::make_unique<State>())
{
}

MediaDecoder::~MediaDecoder() = default;

bool MediaDecoder::Open(const std::string& path, const DecoderOptions& options)
{
    Close();
    if (options.asShown && options.layout != FrameLayout::Bgr24BottomUp)
        return false;
    m->options = options;
    m->input = OpenInput(path);
    if (!m->input || avformat_find_stream_info(m->input.get(), nullptr) < 0) {
        Close();
        return false;
    }
    const AVCodec* decoder = nullptr;
    m->streamIndex = av_find_best_stream(m->input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (m->streamIndex < 0 || !decoder) {
        Close();
        return false;
    }
    m->stream = m->input->streams[m->streamIndex];
    if (options.asShown)
        m->ReadShape();
    // Only the video stream is read; the demuxer skips the others' packets.
    for (unsigned i = 0; i < m->input->nb_streams; ++i)
        if (int(i) != m->streamIndex)
            m->input->streams[i]->discard = AVDISCARD_ALL;
    m->codec = avcodec_alloc_context3(decoder);
    if (!m->codec || avcodec_parameters_to_context(m->codec, m->stream->codecpar) < 0) {
        Close();
        return false;
    }
    m->codec->thread_count = options.threads;
    m->codec->lowres = std::clamp(options.lowres, 0, int(decoder->max_lowres));
    if (avcodec_open2(m->codec, decoder, nullptr) < 0) {
        Close();
        return false;
    }
    m->rate = m->stream->avg_frame_rate;
    if (m->rate.num <= 0 || m->rate.den <= 0)
        m->rate = m->stream->r_frame_rate;
    if (m->rate.num <= 0 || m->rate.den <= 0)
        m->rate = AVRational { 25, 1 };
    m->startPts = m->stream->start_time == AV_NOPTS_VALUE ? 0 : m->stream->start_time;
    m->countedLengthUs = 0;
    bool const coverPicture = (m->stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
    if (!coverPicture
        && (m->input->duration == AV_NOPTS_VALUE
            || m->input->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE))
        m->countedLengthUs
            = av_rescale_q(CountVideoPackets(path, m->streamIndex), av_inv_q(m->rate), AVRational { 1, 1000000 });
    m->packet = av_packet_alloc();
    m->shown = av_frame_alloc();
    m->ahead = av_frame_alloc();
    if (!m->packet || !m->shown || !m->ahead) {
        Close();
        return false;
    }
    m->decodedFrames = m->seeks = 0;
    m->pictureIndex = m->pictureSerial = -1;
    // The first frame tells the decoded size (which a low-resolution step
    // changes) and proves that the stream decodes.
    if (!FrameAt(0)) {
        Close();
        return false;
    }
    // A stream without a start time (an elementary video stream) starts
    // with its first picture, whatever time the decoder gave that.
    if (m->stream->start_time == AV_NOPTS_VALUE && m->HaveShown()) {
        int64_t const first = m->shown->best_effort_timestamp;
        if (first != AV_NOPTS_VALUE && first != m->startPts) {
            m->startPts = first;
            m->pictureIndex = m->pictureSerial = -1;
            if (!m->SeekToStart() || !FrameAt(0)) {
                Close();
                return false;
            }
            m->decodedFrames = m->seeks = 0;
        }
    }
    return true;
}

void MediaDecoder::Close()
{
    m->Release();
    m->shownIndex = m->aheadIndex = m->pictureIndex = m->pictureSerial = -1;
    m->shownSerial = m->aheadSerial = -1;
    m->endOfStream = m->drained = false;
}

bool MediaDecoder::IsOpen() const { return m->codec != nullptr; }

int32_t MediaDecoder::Width() const
{
    return m->picture ? DIBWidth(m->picture) : 0;
}

int32_t MediaDecoder::Height() const
{
    return m->picture ? DIBHeight(m->picture) : 0;
}

double MediaDecoder::FrameRate() const { return IsOpen() ? av_q2d(m->rate) : 0.0; }
int32_t MediaDecoder::FrameRateNum() const { return m->rate.num; }
int32_t MediaDecoder::FrameRateDen() const { return m->rate.den; }

int64_t MediaDecoder::VideoDurationUs() const
{
    if (!IsOpen())
        return 0;
    if (m->countedLengthUs > 0)
        return m->countedLengthUs;
    if (m->stream->duration != AV_NOPTS_VALUE && m->stream->duration > 0)
        return av_rescale_q(m->stream->duration, m->stream->time_base, AVRational { 1, 1000000 });
    return ContainerDurationUs();
}

int64_t MediaDecoder::ContainerDurationUs() const
{
    if (!m->input)
        return 0;
    if (m->countedLengthUs > 0)
        return m->countedLengthUs;
    return m->input->duration == AV_NOPTS_VALUE ? 0 : m->input->duration;
}

int64_t MediaDecoder::LengthUs() const
{
    int64_t const container = ContainerDurationUs();
    return container > 0 ? container : VideoDurationUs();
}

int64_t MediaDecoder::FrameCount() const
{
    if (!IsOpen())
        return 0;
    if (m->stream->nb_frames > 0)
        return m->stream->nb_frames;
    return std::llround(double(VideoDurationUs()) * 1e-6 * av_q2d(m->rate));
}

bool MediaDecoder::HasAudio() const
{
    if (!m->input)
        return false;
    for (unsigned i = 0; i < m->input->nb_streams; ++i)
        if (m->input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            return true;
    return false;
}

int32_t MediaDecoder::StreamCount() const { return m->input ? int32_t(m->input->nb_streams) : 0; }

PackedDIB* MediaDecoder::FrameAt(int64_t index, bool keyFrame, int64_t maxForward)
{
    if (!IsOpen())
        return nullptr;
    index = std::max<int64_t>(index, 0);
    if (keyFrame) {
        int64_t const key = m->KeyFrameAtOrBefore(index);
        if (key >= 0) {
            index = key;
        } else {
            // No index: the first frame after a backward seek is the key frame.
            if (!m->SeekTo(index) || !m->DecodeNext())
                return nullptr;
            m->TakeAhead();
            index = m->shownIndex;
        }
    }
    if (m->HaveShown() && index == m->shownIndex && m->pictureSerial == m->shownSerial)
        return m->picture;
    // Forward when the target is the next frame or one already decoded, or
    // when no key frame lies between the last frame and the target (so a
    // seek would decode the same frames again); without an index, when the
    // target is at most `maxForward` frames ahead.
    bool forward = false;
    if (m->HaveShown() && index >= m->shownIndex) {
        forward = index - m->shownIndex <= 1 || (m->HaveAhead() && index <= m->aheadIndex);
        if (!forward) {
            int64_t const key = m->KeyFrameAtOrBefore(index);
            forward = key >= 0 ? key <= m->shownIndex : index - m->shownIndex <= maxForward;
        }
    }
    if (!forward && !m->SeekTo(index))
        return nullptr;
    m->DecodeUpTo(index);
    // A seek that landed after the target (a container without an index
    // may do so), or where nothing decodes before the stream ends, goes
    // back further once, then to the start of the file's data: an MPEG
    // program stream asked for its first time stamp may land on its second
    // group of pictures, and asked for a time in its last one, past the
    // last key frame.
    if (!forward && (!m->HaveShown() || m->shownIndex > index)) {
        if (index > 0 && m->SeekTo(std::max<int64_t>(index - int64_t(std::ceil(av_q2d(m->rate) * 2)), 0)))
            m->DecodeUpTo(index);
        if ((!m->HaveShown() || m->shownIndex > index) && m->SeekToStart())
            m->DecodeUpTo(index);
    }
    return ShownPicture();
}

PackedDIB* MediaDecoder::ShownPicture()
{
    if (!m->HaveShown())
        return nullptr;
    if (m->pictureSerial != m->shownSerial || !m->picture) {
        if (!m->Convert())
            return nullptr;
        m->pictureIndex = m->shownIndex;
        m->pictureSerial = m->shownSerial;
    }
    return m->picture;
}

PackedDIB* MediaDecoder::FrameAtTime(int64_t us, int64_t maxForwardUs)
{
    if (!IsOpen())
        return nullptr;
    us = std::max<int64_t>(us, 0);
    // The frame on screen already, the next one known to start later.
    if (m->HaveShown() && m->shownUs <= us && m->HaveAhead() && m->aheadUs > us)
        return ShownPicture();
    // Forward when no key frame lies between the last frame and the target
    // (a seek would decode the same frames again); without an index, when
    // the target is at most `maxForwardUs` ahead.
    bool forward = false;
    if (m->HaveShown() && us >= m->shownUs) {
        int64_t const key = m->KeyFrameUsAtOrBefore(us);
        forward = key >= 0 ? key <= m->shownUs : us - m->shownUs <= maxForwardUs;
    }
    if (!forward && !m->SeekToUs(us))
        return nullptr;
    m->DecodeUpToUs(us);
    // A seek that landed after the target, or where nothing decodes before
    // the stream ends, goes back further once, then to the start of the
    // file's data.
    if (!forward && (!m->HaveShown() || m->shownUs > us)) {
        if (us > 0 && m->SeekToUs(std::max<int64_t>(us - 2000000, 0)))
            m->DecodeUpToUs(us);
        if ((!m->HaveShown() || m->shownUs > us) && m->SeekToStart())
            m->DecodeUpToUs(us);
    }
    return ShownPicture();
}

int64_t MediaDecoder::LastIndex() const { return m->pictureIndex; }
int64_t MediaDecoder::DecodedFrames() const { return m->decodedFrames; }
int64_t MediaDecoder::Seeks() const { return m->seeks; }
const DecoderOptions& MediaDecoder::Options() const { return m->options; }

} // namespace vistrel
