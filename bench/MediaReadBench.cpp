// Frame reads through the media readers against FFmpeg's own decode of the
// same frames (libavformat/libavcodec/libswscale called directly, the same
// conversion to bottom-up BGR), in the same run. Clips are made with the
// ffmpeg program when the benchmark starts: 2 s of 1080p H.264 and 2 s of
// PAL DV in AVI. Counters: frames per second of each side and their ratio
// (ours / ffmpeg; above 1 means the readers are faster).

#include "BenchTools.h"
#include "media/decoding/ScaledPicture.h"
#include "media/interfaces/VideoStream.h"
#include "media/readers/AviDVStream.h"
#include "media/readers/QuickTimeMovie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace vistrel;
using Clock = std::chrono::steady_clock;

// Compares two ways of fetching the same list of frames from a clip, in order or at random.
// RunSideBySide opens a reader module, reads the list and releases it, then does the same with a
// PlainDecoder, so each side's time includes opening and closing. Both sides add a byte of each
// picture to a shared sum, which keeps the work from being optimised away. The frame count must
// match the clips, which run 2 s at 25 frames per second, and the frame lists are built from it.
constexpr int kFrames = 50;

const std::string& ClipFolder()
{
    // The lambda runs once, on the first call, so all benchmarks of the process share the clips.
    // With "-g 12" the H.264 clip has key frames at most 12 frames apart, which bounds how far a
    // random read must decode forward; DV codes each frame on its own.
    static std::string folder = [] {
        std::string dir = (std::filesystem::temp_directory_path() / ("vistrel-bench-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(dir);
        bench::RunTool({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=25:d=2", "-c:v", "libx264",
               "-g", "12", "-pix_fmt", "yuv420p", dir + "/hd.mov" });
        bench::RunTool({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=720x576:r=25:d=2", "-c:v", "dvvideo",
               "-pix_fmt", "yuv420p", dir + "/pal.avi" });
        return dir;
    }();
    return folder;
}

std::vector<int> RandomFrames()
{
    // The fixed seed gives the same 24 frame numbers on every call, so runs stay comparable.
    // Numbers lie in 0 to 49 and may repeat.
    std::mt19937 random(7);
    std::vector<int> frames(24);
    for (int& f : frames)
        f = int(random() % kFrames);
    return frames;
}

/// FFmpeg alone: open, then for each wanted frame seek (when not the next
/// one) to the key frame before it, decode forward and convert it.
class PlainDecoder {
public:
    explicit PlainDecoder(const std::string& path)
    {
        avformat_open_input(&m_input, path.c_str(), nullptr, nullptr);
        avformat_find_stream_info(m_input, nullptr);
        const AVCodec* codec = nullptr;
        m_stream = av_find_best_stream(m_input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        m_codec = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(m_codec, m_input->streams[m_stream]->codecpar);
        avcodec_open2(m_codec, codec, nullptr);
        m_packet = av_packet_alloc();
        m_frame = av_frame_alloc();
    }
    ~PlainDecoder()
    {
        // Accepts null, as when no frame was ever converted.
        sws_freeContext(m_scaler);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_codec);
        avformat_close_input(&m_input);
    }

    /// Decodes up to frame `index` and converts it; a checksum byte.
    uint8_t Frame(int index)
    {
        AVStream* s = m_input->streams[m_stream];
        // Reading on in order needs no seek; a repeated or earlier frame does, as does a jump
        // ahead.
        if (index != m_next) {
            // Turns a frame number into stream time units: at 25 frames per second and a time base
            // of 1/12800, frame 30 becomes 30 x 12800 / 25 = 15360.
            int64_t const pts = av_rescale_q(index, av_inv_q(s->avg_frame_rate), s->time_base);
            av_seek_frame(m_input, m_stream, pts, AVSEEK_FLAG_BACKWARD);
            // Without the flush, the decoder could still hand out frames from before the seek.
            avcodec_flush_buffers(m_codec);
            // Matches no frame number, so if this read finds nothing the next one seeks again.
            m_next = -1;
        }
        for (;;) {
            // Finished frames are taken out before another packet goes in, since one packet need
            // not yield exactly one frame.
            if (avcodec_receive_frame(m_codec, m_frame) == 0) {
                // The frame number comes from the timestamp, as decoding may start well before the
                // wanted frame: 1.2 s at 25 frames per second is frame 30. Rounding absorbs
                // timestamps that do not fall exactly on a frame.
                int64_t const n = std::llround(double(m_frame->best_effort_timestamp) * av_q2d(s->time_base) * av_q2d(s->avg_frame_rate));
                // Earlier frames are decoded only because later ones depend on them, and are
                // dropped unconverted. After a seek to a key frame at 24, a request for 30 passes
                // over 24 to 29.
                if (n >= index) {
                    m_next = int(n) + 1;
                    return Convert();
                }
                continue;
            }
            if (av_read_frame(m_input, m_packet) < 0) {
                // At the end of the file a null packet tells the decoder to give out the frames it
                // still holds back.
                avcodec_send_packet(m_codec, nullptr);
                if (avcodec_receive_frame(m_codec, m_frame) == 0)
                    return Convert();
                return 0;
            }
            // Packets of other streams, such as sound, are passed over, but every packet read must
            // be unreferenced before the next.
            if (m_packet->stream_index == m_stream)
                avcodec_send_packet(m_codec, m_packet);
            av_packet_unref(m_packet);
        }
    }

private:
    uint8_t Convert()
    {
        int const w = m_frame->width, h = m_frame->height;
        // Rows of a DIB are padded to a multiple of 4 bytes: a width of 5 gives 15, rounded up to
        // 16.
        int const stride = (w * 3 + 3) & ~3;
        // Reuses the context while size and format stay the same, and otherwise replaces it, so
        // the returned pointer must be kept.
        m_scaler = sws_getCachedContext(m_scaler, w, h, AVPixelFormat(m_frame->format), w, h, AV_PIX_FMT_RGB24,
                                        SWS_BICUBIC, nullptr, nullptr, nullptr);
        // Into FFmpeg's aligned, padded frame, red and blue turned round,
        // then packed bottom-up, as the readers do.
        if (!m_scaled.Scale(m_scaler, m_frame, w, h, AV_PIX_FMT_RGB24))
            return 0;
        m_scaled.SwapRedAndBlue();
        m_rgb.resize(size_t(stride) * size_t(h));
        m_scaled.CopyRows(m_rgb.data(), stride, int64_t(w) * 3, true);
        // The first byte of the middle row. For pictures of even height this is the same position
        // that RunSideBySide samples in the reader's picture.
        return m_rgb[size_t(stride) * size_t(h / 2)];
    }

    AVFormatContext* m_input = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    SwsContext* m_scaler = nullptr;
    int m_stream = -1;
    // The frame that decoding would deliver next without a seek; it starts at 0, so a first read
    // of frame 0 goes straight ahead.
    int m_next = 0;
    vistrel::ScaledPicture m_scaled;
    std::vector<uint8_t> m_rgb;
};

/// Reads `frames` through the reader made by `factory` and through FFmpeg
/// alone, timing each side.
void RunSideBySide(benchmark::State& state, const char* file, IOVVideoImportPlugIn* (*factory)(),
                   const std::vector<int>& frames)
{
    // Resolved before the loop, which keeps the making of the clips out of both timings.
    std::string const path = ClipFolder() + "/" + file;
    double oursSeconds = 0, plainSeconds = 0;
    int64_t read = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        IOVVideoImportPlugIn* module = factory();
        IOVVideoStream* reader = nullptr;
        // The module and the stream interface are separate pointers, and both are released on
        // every path.
        module->QueryInterface(IID_IOVVideoStream, reinterpret_cast<void**>(&reader));
        if (reader->Open(path.c_str(), MEDIASUBTYPE_RGB24, 0) != 0 || reader->Start(0, 0, 0) != 0) {
            state.SkipWithError("the reader does not open the clip");
            reader->Release();
            module->Release();
            return;
        }
        unsigned sum = 0;
        for (int f : frames) {
            // Milliseconds at 25 frames per second: frame 30 is asked for at 1200.
            int64_t time = int64_t(f) * 40;
            PackedDIB* picture = nullptr;
            // A failed read adds nothing to the sum but is still counted in the frame rate. The 40
            // skips the DIB header.
            if (reader->GetFrame(kTimeFormatMs, &time, nullptr, &picture, 0, 0) == 0 && picture)
                sum += picture[40 + DIBSizeImage(picture) / 2];
        }
        reader->Release();
        module->Release();
        oursSeconds += std::chrono::duration<double>(Clock::now() - start).count();

        start = Clock::now();
        {
            PlainDecoder plain(path);
            for (int f : frames)
                sum += plain.Frame(f);
        }
        plainSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(sum);
        read += int64_t(frames.size());
    }
    state.counters["ours_fps"] = double(read) / oursSeconds;
    state.counters["ffmpeg_fps"] = double(read) / plainSeconds;
    // Both sides read the same number of frames, so the ratio of rates is the inverse ratio of
    // times: 2 s for FFmpeg against 1 s for the reader gives 2.
    state.counters["ratio"] = plainSeconds / oursSeconds;
}

std::vector<int> SequentialFrames()
{
    std::vector<int> frames(kFrames);
    for (int i = 0; i < kFrames; ++i)
        frames[size_t(i)] = i;
    return frames;
}

void BM_HdH264Sequential(benchmark::State& state)
{
    RunSideBySide(state, "hd.mov", CreateReaderModule<CQuickTimeMovie>, SequentialFrames());
}
void BM_HdH264Random(benchmark::State& state)
{
    RunSideBySide(state, "hd.mov", CreateReaderModule<CQuickTimeMovie>, RandomFrames());
}
void BM_PalDvSequential(benchmark::State& state)
{
    RunSideBySide(state, "pal.avi", CreateReaderModule<CAviDVStream>, SequentialFrames());
}
void BM_PalDvRandom(benchmark::State& state)
{
    RunSideBySide(state, "pal.avi", CreateReaderModule<CAviDVStream>, RandomFrames());
}

// The time shown for each benchmark covers both sides together; only the counters tell them apart.
BENCHMARK(BM_HdH264Sequential)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HdH264Random)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PalDvSequential)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PalDvRandom)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
