// The Windows Media writer configured silently: each rates word gives, as
// ffprobe reads the file, an ASF file with Windows Media Audio 2 at the
// set's rate and channels (its bit rate within 10 %) and Windows Media Video
// at the set's size and rate, or no video for the sound-only sets; a word
// outside the table is refused. Also the clip's attributes, the refusal of
// YUY2 frames, closing twice, and a writer let go while open.

#include "media/writers/tests/WriterTestSupport.h"
#include "media/writers/wm/WMVExport.h"

#include "platform/testing/TestMain.h"
#include "media/readers/VideoConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace vistrel::testing {
namespace {

namespace fs = std::filesystem;

// Runs whole exports through a writer configured without a dialog and has ffprobe say what came
// out. The usual path is SilentWriter, which configures by a rates word, then OpenFor, Feed, Close
// and the probe. That order is needed because OpenFor and Feed take the frame size and rate from
// the configured writer, and because the probes read a finished file. The table pairs an input
// word with the numbers expected back, so another set needs a row and no new code.
struct SilentCase {
    // Given to Configure and matched as a whole: 0x800000 | 0x1000 is one set, while 0x3 is
    // refused although 0x1 and 0x2 each have a row.
    uint32_t rates;
    int sampleRate, channels, audioBitRate; // the bit rate wmav2 writes
    int width, height, fps; // 0: sound only
};

// The sets below 24 kbit/s are written at 24 kbit/s, wmav2's lowest rate.
const SilentCase kSilentCases[] = {
    { 0x1, 32000, 2, 24000, 0, 0, 0 },
    { 0x2, 8000, 1, 24000, 160, 120, 12 },
    { 0x4, 32000, 2, 40000, 0, 0, 0 },
    { 0x8, 11025, 1, 24000, 160, 120, 15 },
    { 0x400000, 11025, 1, 24000, 160, 120, 15 },
    { 0x10, 44100, 2, 96000, 0, 0, 0 },
    { 0x20, 22050, 2, 32000, 320, 240, 15 },
    { 0x800000 | 0x1000, 22050, 2, 32000, 320, 240, 15 },
    { 0x100000, 22050, 1, 24000, 0, 0, 0 },
};

// Makes unique_ptr give the writer back through Release instead of delete, also when a failed
// ASSERT leaves the test early. The closing test relies on it to let go of an open writer.
struct Released {
    void operator()(IOVVideoExport* w) const
    {
        if (w)
            w->Release();
    }
};
using WriterPtr = std::unique_ptr<IOVVideoExport, Released>;

// The third argument, 1, keeps the dialog away; the settings tests pass 0 and get one. EXPECT is
// used because ASSERT returns no value and cannot stand in a function that returns one.
WriterPtr SilentWriter(uint32_t rates)
{
    WriterPtr writer(CreateWindowsMediaExporter());
    EXPECT_EQ(writer->Configure(nullptr, 0, 1, int32_t(rates), nullptr), win::S_OK);
    return writer;
}

// Writes `seconds` of frames at the writer's size and rate and of a 44.1 kHz
// stereo tone, as the render loop hands them over.
void Feed(IOVVideoExport* writer, double seconds)
{
    ExportVideoInfo info;
    ASSERT_EQ(writer->GetFormats(&info, nullptr, nullptr), win::S_OK);
    // Sound-only sets report 320 x 240 at 25 frames a second, so the loop needs no case of its own
    // for them.
    int32_t const width = info.frameRect.right;
    int32_t const height = info.frameRect.bottom;
    int const frames = int(std::lround(seconds * info.framesPerSecond));
    // Samples per channel for one frame: 3675 at 12 frames a second, 2940 at 15, 1764 at 25. These
    // divide evenly, so two seconds end at 88200 samples for each; a rate that does not would lose
    // a fraction per frame and leave the sound short.
    int32_t const perFrame = int32_t(44100 / info.framesPerSecond);
    int64_t position = 0;
    for (int i = 0; i < frames; ++i) {
        PackedDIB* frame = MakeMovingFrame(width, height, i);
        // Starts at -1 so that the 0 expected below proves the writer stored a value.
        int32_t bytes = -1;
        ASSERT_EQ(writer->WriteVideoFrame(kTimeFormatFrameOrSample, i, frame, &bytes), win::S_OK);
        EXPECT_EQ(bytes, 0);
        FreeFrameDIB(frame);
        std::vector<int16_t> const tone = MakeTone(position, perFrame, 44100);
        ASSERT_EQ(writer->WriteAudio(kTimeFormatFrameOrSample, position, tone.data(), perFrame, &bytes), win::S_OK);
        position += perFrame;
    }
}

// The sound format is the one Feed delivers, whatever the set writes; bringing 44.1 kHz stereo to
// 8000 Hz mono for 0x2 is the writer's work. The writer must be configured first, as the picture
// size comes from it.
void OpenFor(IOVVideoExport* writer, const std::string& path)
{
    ExportVideoInfo info;
    ASSERT_EQ(writer->GetFormats(&info, nullptr, nullptr), win::S_OK);
    win::BITMAPINFOHEADER const format = RgbFrameFormat(info.frameRect.right, info.frameRect.bottom);
    WAVEFORMATEX const pcm = PcmFormat(44100, 2);
    ASSERT_EQ(writer->Open(path.c_str(), &format, 1764, &pcm, 0), win::S_OK);
}

// Reads entries of the container, where ProbeStream reads those of one stream. The option nw=1
// drops the section wrappers and leaves key=value lines, which ProbeValue searches.
std::string ProbeFormat(const std::string& path, const std::string& entries)
{
    std::string out;
    EXPECT_EQ(RunProgram({ "ffprobe", "-v", "error", "-show_entries", entries, "-of", "default=nw=1", path }, &out),
        0);
    return out;
}

TEST(WindowsMediaSilent, EachRatesWordGivesItsStreams)
{
    fs::path const folder = ScratchFolder("silent");
    for (const SilentCase& c : kSilentCases) {
        SCOPED_TRACE(::testing::Message() << "rates 0x" << std::hex << c.rates);
        WriterPtr writer = SilentWriter(c.rates);
        ExportVideoInfo info;
        ASSERT_EQ(writer->GetFormats(&info, nullptr, nullptr), win::S_OK);
        EXPECT_EQ(info.outputKind, 32);
        EXPECT_EQ(info.frameMode, 1);
        if (c.width == 0) {
            EXPECT_EQ(info.outputFlags, 0x80u);
            EXPECT_EQ(info.frameRect.right, 320);
            EXPECT_EQ(info.frameRect.bottom, 240);
            EXPECT_EQ(info.framesPerSecond, 25.0);
        } else {
            EXPECT_EQ(info.outputFlags, 0u);
            EXPECT_EQ(info.frameRect.right, c.width);
            EXPECT_EQ(info.frameRect.bottom, c.height);
            EXPECT_EQ(info.framesPerSecond, double(c.fps));
        }
        // The word is written in decimal, 0x20 giving clip32.asf, so no row overwrites the file of
        // another.
        std::string const path = (folder / ("clip" + std::to_string(c.rates) + ".asf")).string();
        OpenFor(writer.get(), path);
        Feed(writer.get(), 2.0);
        ASSERT_EQ(writer->Close(), win::S_OK);

        EXPECT_EQ(ProbeValue(ProbeFormat(path, "format=format_name"), "format_name"), "asf");
        std::string const audio = ProbeStream(path, "a:0", "codec_name,codec_tag,sample_rate,channels,bit_rate");
        EXPECT_EQ(ProbeValue(audio, "codec_name"), "wmav2");
        EXPECT_EQ(ProbeValue(audio, "codec_tag"), "0x0161");
        EXPECT_EQ(ProbeValue(audio, "sample_rate"), std::to_string(c.sampleRate));
        EXPECT_EQ(ProbeValue(audio, "channels"), std::to_string(c.channels));
        double const bitRate = std::atof(ProbeValue(audio, "bit_rate").c_str());
        EXPECT_NEAR(bitRate, c.audioBitRate, 0.1 * c.audioBitRate);
        std::string const video = ProbeStream(path, "v", "codec_name,width,height,r_frame_rate,nb_read_frames", true);
        if (c.width == 0) {
            EXPECT_EQ(ProbeValue(video, "codec_name"), "") << "no video stream";
        } else {
            EXPECT_EQ(ProbeValue(video, "codec_name"), "wmv2");
            EXPECT_EQ(ProbeValue(video, "width"), std::to_string(c.width));
            EXPECT_EQ(ProbeValue(video, "height"), std::to_string(c.height));
            EXPECT_EQ(ProbeValue(video, "r_frame_rate"), std::to_string(c.fps) + "/1");
            EXPECT_EQ(ProbeValue(video, "nb_read_frames"), std::to_string(2 * c.fps));
        }
        double const duration = std::atof(ProbeValue(ProbeFormat(path, "format=duration"), "duration").c_str());
        // The tolerance is one frame, about 0.083 s at 12 frames a second. Sound-only rows have 0
        // there and use 25, which also avoids a division by zero.
        EXPECT_NEAR(duration, 2.0, 1.0 / (c.fps ? c.fps : 25)) << "as long as what was written";
    }
}

// 0x3 and 0x21 join words that are valid alone, 0x0 has no bit set, and 0x40 and 0x200000 are
// single bits without a row. After the refusal the same writer must also fail GetFormats, Close
// and Open.
TEST(WindowsMediaSilent, WordsOutsideTheTableAreRefused)
{
    for (uint32_t rates : { 0x3u, 0x0u, 0x40u, 0x21u, 0x200000u }) {
        WriterPtr writer(CreateWindowsMediaExporter());
        EXPECT_EQ(writer->Configure(nullptr, 0, 1, int32_t(rates), nullptr), win::E_FAIL) << std::hex << rates;
        ExportVideoInfo info;
        EXPECT_EQ(writer->GetFormats(&info, nullptr, nullptr), win::OLE_E_ADVF);
        EXPECT_EQ(writer->Close(), win::E_FAIL);
        WAVEFORMATEX const pcm = PcmFormat(44100, 2);
        EXPECT_EQ(writer->Open("/tmp/never.wmv", nullptr, 0, &pcm, 0), win::E_FAIL);
    }
}

TEST(WindowsMediaSilent, AttributesAreWrittenAsUtf8)
{
    fs::path const folder = ScratchFolder("attributes");
    WriterPtr writer = SilentWriter(0x20);
    auto& exporter = static_cast<CWMVExport&>(*writer);
    ClipAttributes clip;
    // Letters outside ASCII make a wrong encoding show: the last letter here is two bytes, C3 9F,
    // in UTF-8 but the single byte DF in Latin-1.
    clip.title = "Sommer am Fluß";
    clip.author = "Zoë";
    clip.copyright = "© 2026";
    clip.description = "A walk";
    exporter.ExportSettings().SetClipAttributes(&clip);
    std::string const path = (folder / "tagged.wmv").string();
    OpenFor(writer.get(), path);
    Feed(writer.get(), 1.0);
    ASSERT_EQ(writer->Close(), win::S_OK);
    std::string const tags = ProbeFormat(path, "format_tags");
    EXPECT_EQ(ProbeValue(tags, "TAG:title"), clip.title);
    EXPECT_EQ(ProbeValue(tags, "TAG:artist"), clip.author) << "the author, as FFmpeg names it";
    EXPECT_EQ(ProbeValue(tags, "TAG:copyright"), clip.copyright);
    EXPECT_EQ(ProbeValue(tags, "TAG:comment"), clip.description);
}

// The size is the one set 0x8 writes, 160 x 120, so that the pixel format alone is the reason for
// the refusal.
TEST(WindowsMediaSilent, YuyvFramesAreRefusedSoTheRenderLoopHandsRgb)
{
    fs::path const folder = ScratchFolder("yuy2");
    WriterPtr writer = SilentWriter(0x8);
    win::BITMAPINFOHEADER format = RgbFrameFormat(160, 120);
    format.biBitCount = 16;
    format.biCompression = kCompressionYuy2;
    WAVEFORMATEX const pcm = PcmFormat(44100, 2);
    std::string const path = (folder / "yuy2.wmv").string();
    EXPECT_NE(writer->Open(path.c_str(), &format, 1764, &pcm, 0), win::S_OK);
    EXPECT_FALSE(fs::exists(path));
    // A sound-only set takes any frame format and drops the frames.
    WriterPtr sound = SilentWriter(0x4);
    std::string const wma = (folder / "sound.WMA").string();
    ASSERT_EQ(sound->Open(wma.c_str(), &format, 1764, &pcm, 0), win::S_OK);
    // These frames are 320 x 240 although Open was told 160 x 120. It makes no difference to a set
    // that drops the pictures.
    Feed(sound.get(), 1.0);
    EXPECT_EQ(sound->Close(), win::S_OK);
    EXPECT_EQ(ProbeValue(ProbeStream(wma, "a:0", "codec_name"), "codec_name"), "wmav2");
}

TEST(WindowsMediaSilent, ClosingTwiceIsHarmlessAndLettingGoWhileOpenFinishesTheFile)
{
    fs::path const folder = ScratchFolder("close");
    std::string const path = (folder / "twice.wmv").string();
    {
        WriterPtr writer = SilentWriter(0x20);
        OpenFor(writer.get(), path);
        Feed(writer.get(), 1.0);
        EXPECT_EQ(writer->Close(), win::S_OK);
        auto const size = fs::file_size(path);
        EXPECT_EQ(writer->Close(), win::S_OK);
        EXPECT_EQ(fs::file_size(path), size);
        EXPECT_GT(static_cast<CWMVExport&>(*writer).LargestPosition(), 0u);
    }
    EXPECT_EQ(ProbeValue(ProbeStream(path, "v:0", "codec_name"), "codec_name"), "wmv2");

    std::string const open = (folder / "open.wmv").string();
    {
        // Has no Close on purpose: the end of the scope releases the writer, and the file must
        // still be readable afterwards.
        WriterPtr writer = SilentWriter(0x2);
        OpenFor(writer.get(), open);
        Feed(writer.get(), 1.0);
    }
    EXPECT_EQ(ProbeValue(ProbeStream(open, "v:0", "codec_name"), "codec_name"), "wmv2");
    // Anything besides the two exports, such as a working file, would be found here.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_TRUE(entry.path() == path || entry.path() == open) << "left behind: " << entry.path();
}

TEST(WindowsMediaSilent, AFrameNumberAbove32BitsRaisesTheLargestPosition)
{
    fs::path const folder = ScratchFolder("large");
    WriterPtr writer = SilentWriter(0x2);
    OpenFor(writer.get(), (folder / "large.wmv").string());
    PackedDIB* frame = MakeMovingFrame(160, 120, 0);
    // This is 4294967301, which would become 5 if cut to 32 bits. The 1 is widened before the
    // shift, since a 32-bit value cannot be shifted by 32.
    int64_t const beyond = (int64_t(1) << 32) + 5;
    EXPECT_EQ(writer->WriteVideoFrame(kTimeFormatFrameOrSample, beyond, frame, nullptr), win::S_OK);
    FreeFrameDIB(frame);
    EXPECT_EQ(static_cast<CWMVExport&>(*writer).LargestPosition(), uint64_t(beyond));
    EXPECT_EQ(writer->Close(), win::S_OK);
}

} // namespace
} // namespace vistrel::testing
