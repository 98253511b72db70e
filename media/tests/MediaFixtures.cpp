/*
 * Generates the media files the tests read by running command-line tools, and measures pictures
 * against them. The first request for the folder triggers the whole generation through
 * SharedFixtureFolder; later requests in the same process return the stored path. Tool failures
 * surface as fatal googletest failures, which decide at the end whether the folder counts as made.
 * The comparison functions work on packed 24-bit DIBs, whose rows lie bottom-up and padded after a
 * 40-byte header, while reference pictures from ffmpeg are top-down and unpadded. The level clips
 * and FrameOfLevel depend on the same luma formula, so they must change together.
 */
#include "media/tests/MediaFixtures.h"

#include "engine/testing/SharedFixtureFolder.h"
#include "imaging/PackedDIB.h"
#include "platform/testing/Deadline.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace vistrel::testing {

// The space added at the end keeps a successful run without output apart from a failure: ffmpeg at
// "-v error" normally prints nothing, yet the result is not empty. Callers that parse the text
// have to tolerate that space.
std::string RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished also returns false when the program could not be started or the deadline
    // passed. A crash is caught by the exit status, and an error the tool reports itself by the
    // exit code.
    if (!process.waitForFinished(kStateDeadlineMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput().toStdString() + " ";
}

namespace {

    // The assertion returns from this function only; the caller goes on with the next clip. The
    // failure stays recorded in the running test, where MediaFixtureFolder looks for it at the
    // end. Googletest's ASSERT macros need a function that returns void.
    void Make(const QStringList& arguments)
    {
        QStringList full { "-v", "error", "-y" };
        full += arguments;
        ASSERT_FALSE(RunTool("ffmpeg", full).empty()) << arguments.join(' ').toStdString();
    }

    QString Q(const std::string& s) { return QString::fromStdString(s); }

    // ffmpeg's testsrc2: coloured, with nothing in it that a mirror, a turn
    // or a swap of red and blue leaves as it was, and moving from frame to
    // frame.
    void MakeColourClips(const std::string& dir)
    {
        auto at = [&](const char* name) { return Q(dir + "/" + name); };
        auto colourClip = [&](const char* size, const char* seconds, QStringList codec, const char* name) {
            QStringList a { "-f", "lavfi", "-i", QString("testsrc2=size=%1:rate=25:duration=%2").arg(size, seconds) };
            a += codec;
            a << at(name);
            Make(a);
        };
        // "-g 5" limits the distance between key frames to 5, so most frames can only be decoded
        // by starting from an earlier one.
        QStringList const h264 { "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "5" };
        colourClip("128x96", "1", { "-c:v", "mpeg4", "-q:v", "2", "-g", "5", "-pix_fmt", "yuv420p" }, "colour.avi");
        colourClip("128x96", "1", { "-c:v", "mjpeg", "-q:v", "2", "-pix_fmt", "yuvj420p" }, "colour.mov");
        colourClip("128x96", "1", { "-c:v", "wmv2", "-q:v", "2", "-pix_fmt", "yuv420p" }, "colour.asf");
        colourClip("128x96", "1", { "-c:v", "mpeg2video", "-b:v", "2M", "-minrate", "2M", "-maxrate", "2M", "-bufsize",
                                    "1M", "-g", "6", "-pix_fmt", "yuv420p" }, "colour.mpg");
        colourClip("720x576", "0.4", { "-c:v", "dvvideo", "-pix_fmt", "yuv420p" }, "colourdv.avi");
        colourClip("128x96", "1", h264, "colour.mp4");
        // An ".m4v" as the iTunes store sells them: H.264 in an MP4 container.
        colourClip("128x96", "1", h264 + QStringList { "-f", "mp4" }, "colour.m4v");
        // Matroska and WebM.
        colourClip("128x96", "1", h264, "colour.mkv");
        colourClip("128x96", "1", { "-c:v", "libvpx", "-b:v", "2M", "-pix_fmt", "yuv420p" }, "colour.webm");
        // A phone's video of variable frame rate: frames 45 and 21 ms apart
        // by turns, its sound 67 ms longer than its pictures.
        Make({ "-f", "lavfi", "-i", "testsrc2=size=128x96:rate=30:duration=6.9", "-f", "lavfi", "-i",
               "sine=frequency=440:sample_rate=48000:duration=6.967", "-vf",
               "settb=1/1000,setpts='(N*100/3+12*mod(N\\,2))/1000/TB'", "-fps_mode", "passthrough", "-enc_time_base",
               "1/1000", "-video_track_timescale", "1000", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "30",
               "-c:a", "aac", at("variable.mp4") });
        // HDV: 1440 x 1080 stored, pixels 4:3 wide, shown 16:9.
        colourClip("1440x1080", "0.2", { "-vf", "setsar=4/3", "-c:v", "mpeg2video", "-q:v", "4", "-pix_fmt", "yuv420p" },
                   "hdv.mov");
        // A phone's video: stored lying on its side (96 x 64), with a
        // display matrix that turns it upright. ffmpeg 5.1 writes the matrix
        // from the "rotate" tag only when it copies the stream.
        colourClip("96x64", "1", h264, "lying.mp4");
        // Needs lying.mp4 from the step before. "-c copy" takes over the encoded pictures
        // unchanged, so the three files differ from it in their orientation data and not in their
        // stored pixels.
        for (const char* turn : { "90", "180", "270" })
            Make({ "-i", at("lying.mp4"), "-c", "copy", "-metadata:s:v:0", QString("rotate=%1").arg(turn),
                   at((std::string("rotated") + turn + ".mp4").c_str()) });
    }

    void MakeAll(const std::string& dir)
    {
        auto at = [&](const char* name) { return Q(dir + "/" + name); };
        // Frame 0 gets luma 16, frame 1 gets 24 and frame 24 gets 208, which stays inside the
        // video range of 16 to 235. Frame 25 starts again at 16. Chroma of 128 keeps the picture
        // grey.
        QString const levels = "geq=lum='16+8*mod(N,25)':cb=128:cr=128";
        auto levelClip = [&](const char* size, const char* seconds, QStringList codec, const char* name) {
            QStringList a { "-f", "lavfi", "-i", QString("color=c=black:s=%1:r=25:d=%2").arg(size, seconds), "-vf",
                            levels };
            a += codec;
            a << at(name);
            Make(a);
        };
        // The huge scene change threshold stops the encoder from adding key frames of its own when
        // the level jumps, so the spacing set by "-g 5" holds.
        levelClip("64x48", "1", { "-c:v", "mpeg4", "-q:v", "2", "-g", "5", "-sc_threshold", "1000000000", "-pix_fmt", "yuv420p" }, "clip.avi");
        levelClip("64x48", "1", { "-c:v", "mjpeg", "-q:v", "2", "-pix_fmt", "yuvj420p" }, "clip.mov");
        // Two seconds are 50 frames, so each level occurs twice: frame 30 looks like frame 5.
        levelClip("64x48", "2", { "-c:v", "wmv2", "-q:v", "2", "-pix_fmt", "yuv420p" }, "clip.asf");
        levelClip("64x48", "0.48", { "-c:v", "wmv2", "-q:v", "2", "-pix_fmt", "yuv420p" }, "short.asf");
        // Constant rate: the program stream then stamps every frame.
        levelClip("64x48", "1", { "-c:v", "mpeg2video", "-b:v", "2M", "-minrate", "2M", "-maxrate", "2M", "-bufsize", "1M",
                                  "-g", "6", "-pix_fmt", "yuv420p" }, "clip.mpg");
        levelClip("720x576", "1", { "-c:v", "dvvideo", "-pix_fmt", "yuv420p" }, "dv.avi");
        // Rows alternate between luma 50 and 200, which lets a test tell the two fields apart. Raw
        // video keeps that sharp; a lossy codec could blur neighbouring rows into each other. 0.08
        // s at 25 frames a second gives 2 frames.
        Make({ "-f", "lavfi", "-i", "color=c=black:s=720x576:r=25:d=0.08", "-vf",
               "geq=lum='if(mod(Y,2),200,50)':cb=128:cr=128", "-c:v", "rawvideo", "-pix_fmt", "bgr24",
               at("fields.avi") });
        // Without the explicit maps ffmpeg would choose a single audio stream, and the file would
        // lack its second one.
        Make({ "-f", "lavfi", "-i", "color=c=black:s=64x48:r=25:d=0.2", "-f", "lavfi", "-i",
               "sine=d=0.2", "-f", "lavfi", "-i", "sine=d=0.2", "-map", "0", "-map", "1", "-map", "2", "-c:v",
               "mpeg4", "-c:a", "pcm_s16le", at("three.avi") });
        Make({ "-f", "lavfi", "-i", "sine=d=0.2", "-c:a", "pcm_s16le", at("audio.avi") });
        // MPEG sound alone in a system stream, named like a video.
        Make({ "-f", "lavfi", "-i", "sine=d=0.5", "-c:a", "mp2", "-f", "mpeg", at("sound.mpg") });
        // The "s" in "10000s" makes sox count samples, not seconds, so the file has exactly 10000
        // frames, about 0.23 s at 44100 Hz.
        ASSERT_FALSE(RunTool("sox", { "-n", "-r", "44100", "-c", "2", "-b", "16", at("tone.wav"), "synth",
                                      "10000s", "sine", "440" })
                         .empty());
        ASSERT_FALSE(RunTool("sox", { "-n", "-r", "44100", "-c", "1", "-e", "floating-point", "-b", "32",
                                      at("float.wav"), "synth", "0.1", "sine", "440" })
                         .empty());
        // sox writes a WAVE of more than 16 bits in the extensible format.
        ASSERT_FALSE(RunTool("sox", { "-n", "-c", "1", "-b", "24", at("tone24.wav"), "synth", "0.1", "sine",
                                      "440" })
                         .empty());
        // copy_file throws when the target exists, so this relies on a folder that does not hold
        // an earlier "tone". tone.wav must have been made by now; a failed sox run has already
        // left the function.
        std::filesystem::copy_file(dir + "/tone.wav", dir + "/tone");
        MakeColourClips(dir);
        for (const char* picture : { "picture.bmp", "picture.jpg", "picture.gif" })
            ASSERT_FALSE(RunTool("convert", { "-size", "16x16", "xc:red", at(picture) }).empty());
    }

} // namespace

const std::string& MediaFixtureFolder()
{
    // The static is initialised once per process, so a failed generation is not tried again by
    // later calls.
    static std::string const path = SharedFixtureFolder("media", [](const std::string& dir) {
        MakeAll(dir);
        // Looks at the test that is running now, so any fatal failure recorded in it, even one
        // from before the generation, makes the folder count as not made.
        return !::testing::Test::HasFatalFailure();
    });
    // Stands outside the initialiser so that each later caller fails with this message too, not
    // just the test that triggered the generation.
    EXPECT_FALSE(path.empty()) << "the media fixtures could not be made";
    return path;
}

std::string Fixture(const std::string& name) { return MediaFixtureFolder() + "/" + name; }

int64_t ProbeDurationMs(const std::string& path, bool container)
{
    QStringList a { "-v", "error" };
    if (container)
        a += { "-show_entries", "format=duration" };
    else
        a += { "-select_streams", "v:0", "-show_entries", "stream=duration" };
    // The output options drop the section wrapper and the key, leaving the bare number of seconds.
    // "0.480000" becomes 480, and a failed run becomes -1.
    a += { "-of", "default=nw=1:nk=1", Q(path) };
    std::string const out = RunTool("ffprobe", a);
    return out.empty() ? -1 : int64_t(std::stod(out) * 1000.0);
}

// Starts the process itself because RunTool's extra space would spoil raw pixel data and the size
// check below.
std::vector<uint8_t> FfmpegFrameBgr(const std::string& path, int64_t index, int32_t width, int32_t height)
{
    QProcess process;
    // The backslash keeps the comma inside select's expression; a bare one would end the filter.
    // Frames are counted from 0.
    process.start("ffmpeg", { "-v", "error", "-nostdin", "-i", Q(path), "-vf",
                              QString("select=eq(n\\,%1),scale=%2:%3").arg(index).arg(width).arg(height),
                              "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgr24", "-" });
    if (!process.waitForFinished(kStateDeadlineMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    QByteArray const bytes = process.readAllStandardOutput();
    // Raw BGR rows have no padding, so 128 x 96 must give exactly 36,864 bytes. An index past the
    // end gives no picture data and also ends here.
    if (bytes.size() != qsizetype(width) * height * 3)
        return {};
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

PictureDifference CompareWithReference(const uint8_t* dib, const std::vector<uint8_t>& reference)
{
    PictureDifference d;
    int64_t const width = DIBWidth(dib), height = DIBHeight(dib);
    // All checks come before the first pixel is read, since the loops index both buffers by these
    // sizes. Returning `d` untouched hands back its -1 defaults, which a real difference can never
    // be.
    if (DIBBitCount(dib) != 24 || size_t(width * height * 3) != reference.size() || width <= 0 || height <= 0)
        return d;
    int64_t const stride = DIBRowStride(width, 24);
    const uint8_t* bits = dib + 40;
    // Both sides hold blue, green, red, so `c` needs no swapping. At height 96, picture row 0 is
    // compared with memory row 95. Only the DIB side uses the stride; the reference is packed
    // tightly.
    auto diff = [&](int64_t x, int64_t y, int c) {
        // Memory row height - 1 - y holds picture row y.
        return std::abs(int(bits[(height - 1 - y) * stride + x * 3 + c]) - int(reference[size_t((y * width + x) * 3 + c)]));
    };
    double sum = 0;
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                sum += diff(x, y, c);
    d.mean = sum / double(width * height * 3);
    // Blocks of 8 x 8 pixels: a wrong corner or a shifted edge shows here
    // even when the whole picture's mean hides it.
    d.worstBlock = 0;
    // One 8 x 8 block that is off by 64 in a perfect 128 x 96 picture gives a mean of only 64 /
    // 192, about 0.33, but a worstBlock of 64.
    for (int64_t by = 0; by < height; by += 8)
        for (int64_t bx = 0; bx < width; bx += 8) {
            double block = 0;
            int64_t count = 0;
            // Blocks at the right and bottom edges are cut off at the picture, and `count` holds
            // the pixels really visited, so a narrow block is averaged over its own size.
            for (int64_t y = by; y < std::min(by + 8, height); ++y)
                for (int64_t x = bx; x < std::min(bx + 8, width); ++x, ++count)
                    for (int c = 0; c < 3; ++c)
                        block += diff(x, y, c);
            d.worstBlock = std::max(d.worstBlock, block / double(count * 3));
        }
    return d;
}

// Expects a 24-bit picture with a size above zero and does not check for it. Row order makes no
// difference to a mean, so the bottom-up storage is ignored; the stride still matters, to leave
// out the padding.
int64_t FrameOfLevel(const uint8_t* dib)
{
    int64_t const width = DIBWidth(dib), height = DIBHeight(dib);
    int64_t const stride = DIBRowStride(width, 24);
    const uint8_t* bits = dib + 40;
    double sum = 0;
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width * 3; ++x)
            sum += bits[y * stride + x];
    double const mean = sum / double(width * height * 3);
    // One frame step is 1.164 * 8 = 9.312 levels. Frame 3 has luma 40, which becomes about 27.9 in
    // RGB and divides to 3. Rounding absorbs coding errors of up to about 4.6 levels. The result
    // is the frame number modulo 25.
    return std::llround(mean / (1.164 * 8));
}

} // namespace vistrel::testing
