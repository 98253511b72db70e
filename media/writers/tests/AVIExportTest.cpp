/*
 * Drives the AVI writer through its export interface and through the free functions for
 * compressors and files, then judges the finished files with ffprobe and ffmpeg. On the interface
 * the path is Configure with an encoded settings blob, SetAudioFormat, Open, frames with their
 * sound, and Close; calls out of that order are refused with set codes. The free functions open a
 * compressor, open a file with it, write frames, close the file and then the compressor. Both ways
 * share the one record behind ExportSettings(), which a silent Configure overwrites, so tests that
 * depend on it fill it first. Files are probed after the close.
 */
#include "media/writers/AVIExport.h"
#include "media/writers/AviFileWriter.h"
#include "media/writers/VideoExportSettings.h"
#include "media/writers/tests/WriterTestSupport.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

namespace vistrel {
namespace {

using namespace vistrel::testing;

// Fields not named here keep the defaults of the record. The key-frame interval counts frames, so
// 10 at 25 frames per second means one every 0.4 seconds.
VideoExportSettings SettingsOf(int32_t width, int32_t height, double rate, int32_t keyFrames)
{
    VideoExportSettings s;
    s.width = width;
    s.height = height;
    s.framesPerSecond = rate;
    s.keyFrameInterval = keyFrames;
    s.quality = 90;
    return s;
}

// Configures a new AVI writer silently with `settings` and sets 44100/2/16 sound.
WriterPtr ConfiguredWriter(const VideoExportSettings& settings)
{
    uint8_t bytes[kVideoExportSettingsBytes];
    EncodeVideoExportSettings(settings, bytes);
    // The blob merely points at the local array, so it must not be used after this function
    // returns.
    ExportSettingsBlob blob { bytes, kVideoExportSettingsBytes };
    WriterPtr writer(CreateAviExporter());
    // The 1 asks for a silent configure from the blob, with no dialog. The checks here are EXPECT
    // because ASSERT needs a function that returns void.
    EXPECT_EQ(writer->Configure(nullptr, 0, 1, 0, &blob), win::S_OK);
    WAVEFORMATEX const pcm = PcmFormat(44100, 2);
    // The sound format comes second and completes the writer. From then on it refuses another
    // Configure or SetAudioFormat until it has been closed.
    EXPECT_EQ(writer->SetAudioFormat(&pcm, 0), win::S_OK);
    return writer;
}

// Feeds frames [first, first + count) of the render loop's pattern: one
// frame, then the sound block that belongs to it.
void Feed(IOVVideoExport& writer, int32_t width, int32_t height, int32_t first, int32_t count, double rate)
{
    for (int32_t k = first; k < first + count; ++k) {
        // The picture follows k while the writer is given k - first, so each file counts from 0.
        // With first 7 and count 5, pictures 7 to 11 become frames 0 to 4.
        PackedDIB* frame = MakeMovingFrame(width, height, k);
        ASSERT_NE(frame, nullptr);
        int32_t bytes = -1;
        EXPECT_EQ(writer.WriteVideoFrame(4, k - first, frame, &bytes), win::S_OK) << k;
        // The frame stays the caller's and is freed straight after the write, so a writer that
        // needs the pixels later must have copied them by then.
        FreeFrameDIB(frame);
        // Both edges are rounded from the start of the file instead of adding up rounded lengths,
        // so blocks join without gaps and without drift. At 25 frames per second each holds 1764
        // samples; at 29.97 the first two would hold 1471 and 1472.
        auto const begin = static_cast<int64_t>(std::llround((k - first) * 44100 / rate));
        auto const end = static_cast<int64_t>(std::llround((k - first + 1) * 44100 / rate));
        std::vector<int16_t> const tone = MakeTone(begin, static_cast<int32_t>(end - begin), 44100);
        int32_t audioBytes = 0;
        EXPECT_EQ(writer.WriteAudio(4, begin, tone.data(), static_cast<int32_t>(end - begin), &audioBytes), win::S_OK);
        // A stereo sample of 16 bits takes 4 bytes, so 1764 samples make 7056.
        EXPECT_EQ(audioBytes, (end - begin) * 4);
    }
}

TEST(AVIExport, HundredFramesWithSoundReadBackByFfprobe)
{
    std::string const path = (ScratchFolder("hundred") / "out.avi").string();
    WriterPtr writer = ConfiguredWriter(SettingsOf(320, 240, 25.0, 10));
    // The formats can be asked for once the writer is configured, before a file is open. The right
    // and bottom of the rectangle carry the width and height of the settings.
    ExportVideoInfo info;
    ASSERT_EQ(writer->GetFormats(&info, nullptr, nullptr), win::S_OK);
    EXPECT_EQ(info.outputKind, 1);
    EXPECT_EQ(info.frameRect.right, 320);
    EXPECT_EQ(info.frameRect.bottom, 240);
    win::BITMAPINFOHEADER const format = RgbFrameFormat(320, 240);
    WAVEFORMATEX const pcm = PcmFormat(44100, 2);
    // 1764 is the number of sound samples that go with one frame, 44100 / 25.
    ASSERT_EQ(writer->Open(path.c_str(), &format, 1764, &pcm, 0), win::S_OK);
    Feed(*writer, 320, 240, 0, 100, 25.0);
    ASSERT_EQ(writer->Close(), win::S_OK);

    // The last argument makes ffprobe count the frames by reading them, which nb_read_frames
    // needs.
    std::string const video = ProbeStream(path, "v:0", "codec_name,width,height,r_frame_rate,nb_read_frames", true);
    EXPECT_EQ(ProbeValue(video, "codec_name"), "mpeg4") << video;
    EXPECT_EQ(ProbeValue(video, "width"), "320");
    EXPECT_EQ(ProbeValue(video, "height"), "240");
    EXPECT_EQ(ProbeValue(video, "r_frame_rate"), "25/1");
    EXPECT_EQ(ProbeValue(video, "nb_read_frames"), "100");
    std::string const audio = ProbeStream(path, "a:0", "codec_name,sample_rate,channels,bits_per_sample");
    EXPECT_EQ(ProbeValue(audio, "codec_name"), "pcm_s16le") << audio;
    EXPECT_EQ(ProbeValue(audio, "sample_rate"), "44100");
    EXPECT_EQ(ProbeValue(audio, "channels"), "2");
    EXPECT_EQ(ProbeValue(audio, "bits_per_sample"), "16");
    std::vector<int64_t> const keys = ProbeKeyFrames(path);
    // With an interval of 10, the hundred frames hold ten key frames, the last at 90.
    EXPECT_EQ(keys, (std::vector<int64_t> { 0, 10, 20, 30, 40, 50, 60, 70, 80, 90 }));
    // Only the finished file is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()),
                            std::filesystem::directory_iterator {}),
              1);
}

// Frames are converted beside the encoding of the ones before them: each
// comes out in its place with its own picture. Even grey frames, each a
// level of its own, read back by ffmpeg as grey levels.
TEST(AVIExport, FramesComeOutInTheirOrderWithTheirOwnPictures)
{
    std::string const path = (ScratchFolder("order") / "out.avi").string();
    int32_t const width = 160, height = 96, count = 24;
    WriterPtr writer = ConfiguredWriter(SettingsOf(width, height, 25.0, 6));
    win::BITMAPINFOHEADER const format = RgbFrameFormat(width, height);
    WAVEFORMATEX const pcm = PcmFormat(44100, 2);
    ASSERT_EQ(writer->Open(path.c_str(), &format, 1764, &pcm, 0), win::S_OK);
    // Gives levels from 20 to 219. Neighbouring frames lie at least 97 apart (20, 117, 214, 111
    // for the first four), so two swapped pictures miss the tolerance by far.
    auto level = [](int32_t k) { return (k * 97) % 200 + 20; };
    for (int32_t k = 0; k < count; ++k) {
        // Taken just for its buffer and header; the drawn pixels are overwritten next.
        PackedDIB* frame = MakeMovingFrame(width, height, 0);
        ASSERT_NE(frame, nullptr);
        // The same value in blue, green and red makes grey. The size uses the row stride, so
        // padding at the row ends is filled too.
        std::memset(PackedDIBPixels(frame), level(k), size_t(DIBRowStride(width, 24) * height));
        int32_t bytes = 0;
        EXPECT_EQ(writer->WriteVideoFrame(4, k, frame, &bytes), win::S_OK) << k;
        FreeFrameDIB(frame);
    }
    ASSERT_EQ(writer->Close(), win::S_OK);

    // Asks for bare 8-bit grey pictures on standard output, one byte per pixel and no headers, so
    // frame k starts at k * 15360.
    std::string const luma = RunTool("ffmpeg",
        { "-v", "error", "-i", QString::fromStdString(path), "-f", "rawvideo", "-pix_fmt", "gray", "-" });
    size_t const frameBytes = size_t(width) * height;
    // The returned text is one byte longer than the pictures: 15360 * 24 + 1 = 368641. The loop
    // below reads just the picture bytes.
    ASSERT_EQ(luma.size(), frameBytes * count + 1);
    for (int32_t k = 0; k < count; ++k) {
        double sum = 0;
        // char may be signed, and levels above 127 would then count as negative, hence the cast in
        // the sum.
        for (size_t i = 0; i < frameBytes; ++i)
            sum += uint8_t(luma[size_t(k) * frameBytes + i]);
        // The mean over the picture is compared, with a margin of 4 for what colour conversion and
        // coding shift.
        EXPECT_NEAR(sum / double(frameBytes), level(k), 4) << "frame " << k;
    }
}

TEST(AVIExport, DropFrameRateIsStoredAsRateOverHundred)
{
    std::string const path = (ScratchFolder("ntsc") / "out.avi").string();
    WriterPtr writer = ConfiguredWriter(SettingsOf(160, 120, 29.97, 15));
    win::BITMAPINFOHEADER const format = RgbFrameFormat(160, 120);
    // 1471 is the whole part of 44100 / 29.97. The null sound format leaves the file without a
    // sound stream, although the writer was given a format beforehand; the last check relies on
    // this.
    ASSERT_EQ(writer->Open(path.c_str(), &format, 1471, nullptr, 0), win::S_OK);
    // Frames 0 to 30, just enough to reach the third key frame at an interval of 15.
    for (int32_t k = 0; k < 31; ++k) {
        PackedDIB* frame = MakeMovingFrame(160, 120, k);
        // The byte count may be null when the caller does not want it.
        EXPECT_EQ(writer->WriteVideoFrame(4, k, frame, nullptr), win::S_OK);
        FreeFrameDIB(frame);
    }
    ASSERT_EQ(writer->Close(), win::S_OK);
    // The stream header holds scale 100 and rate 2997.
    EXPECT_EQ(ProbeValue(ProbeStream(path, "v:0", "time_base"), "time_base"), "100/2997");
    EXPECT_EQ(ProbeKeyFrames(path), (std::vector<int64_t> { 0, 15, 30 }));
    EXPECT_TRUE(ProbeStream(path, "a:0", "codec_name").find("codec_name") == std::string::npos);
}

// Every listed compressor but the refused one writes a file ffprobe reads
// with its codec and frame count.
TEST(AVIExport, EveryListedCompressorWritesAReadableFile)
{
    std::filesystem::path const folder = ScratchFolder("compressors");
    // Pairs the handler that opens the compressor with the codec name ffprobe reports. Handlers
    // have four characters, so "dib " keeps its trailing space.
    const std::pair<const char*, const char*> kCodecs[] = {
        { "mjpg", "mjpeg" }, { "fmp4", "mpeg4" }, { "div3", "msmpeg4v3" },
        { "ffv1", "ffv1" },  { "hfyu", "huffyuv" }, { "dib ", "rawvideo" },
    };
    // The free functions get no settings blob, so the shared record is filled before the file is
    // opened.
    ExportSettings() = SettingsOf(64, 48, 25.0, 5);
    for (auto const& [handler, codec] : kCodecs) {
        std::string const path = (folder / (std::string(codec) + ".avi")).string();
        AviCompressor* compressor = OpenAviCompressor(handler);
        ASSERT_NE(compressor, nullptr) << handler;
        // Answers 1 when the file is open. The write and close calls take no handle and work on
        // the current file, so each file is closed before the next round opens its own.
        ASSERT_EQ(OpenAviVideo(RgbFrameFormat(64, 48), path.c_str(), 1764, compressor), 1) << handler;
        for (int32_t k = 0; k < 12; ++k) {
            PackedDIB* frame = MakeMovingFrame(64, 48, k);
            EXPECT_EQ(WriteAviVideoFrame(frame, k, false, nullptr), 1);
            FreeFrameDIB(frame);
        }
        EXPECT_EQ(CloseAvi(), 1) << handler;
        // The compressor belongs to the caller and is closed after the file that uses it.
        CloseAviCompressor(compressor);
        std::string const probe = ProbeStream(path, "v:0", "codec_name,nb_read_frames", true);
        EXPECT_EQ(ProbeValue(probe, "codec_name"), codec) << handler << probe;
        EXPECT_EQ(ProbeValue(probe, "nb_read_frames"), "12") << handler;
    }
}

TEST(AVIExport, TemporalCompressorKeyFramesAtIntervalAndForcedOnes)
{
    std::string const path = (ScratchFolder("forced") / "out.avi").string();
    ExportSettings() = SettingsOf(64, 48, 25.0, 15);
    AviCompressor* compressor = OpenAviCompressor("fmp4");
    ASSERT_EQ(OpenAviVideo(RgbFrameFormat(64, 48), path.c_str(), 1764, compressor), 1);
    // Opening the file takes the interval over from the shared record for a compressor that codes
    // differences between frames.
    EXPECT_EQ(CurrentAviCompressorSettings().keyFrameInterval, 15);
    for (int32_t k = 0; k < 40; ++k) {
        PackedDIB* frame = MakeMovingFrame(64, 48, k);
        // The third argument forces a key frame, here at frame 20, which is 5 frames after the
        // regular one at 15.
        EXPECT_EQ(WriteAviVideoFrame(frame, k, k == 20, nullptr), 1);
        FreeFrameDIB(frame);
    }
    EXPECT_EQ(CloseAvi(), 1);
    CloseAviCompressor(compressor);
    // The forced key frame at 20 restarts the count: 35 is the next one.
    EXPECT_EQ(ProbeKeyFrames(path), (std::vector<int64_t> { 0, 15, 20, 35 }));
}

TEST(AVIExport, IntraCompressorHasNoKeyFrameInterval)
{
    std::string const path = (ScratchFolder("intra") / "out.avi").string();
    ExportSettings() = SettingsOf(64, 48, 25.0, 15);
    AviCompressor* compressor = OpenAviCompressor("mjpg");
    ASSERT_EQ(OpenAviVideo(RgbFrameFormat(64, 48), path.c_str(), 1764, compressor), 1);
    // Motion JPEG codes each frame as a whole picture, so the interval reads 0 although the record
    // holds 15.
    EXPECT_EQ(CurrentAviCompressorSettings().keyFrameInterval, 0);
    // Closing succeeds even though no frame was written.
    EXPECT_EQ(CloseAvi(), 1);
    CloseAviCompressor(compressor);
}

// Microsoft Video 1, which the writer refuses, is neither offered nor
// opened.
TEST(AVIExport, MicrosoftVideoOneIsNotOffered)
{
    // Both ways to the compressor are checked: by its handler and through the list.
    EXPECT_EQ(OpenAviCompressor("msvc"), nullptr);
    for (const AviCompressorInfo* info : EnumAviCompressors())
        EXPECT_STRNE(info->handler, "msvc");
}

// The compressor itself opens; the failure comes when the file is created. It must give the answer
// 0 and exactly one message.
TEST(AVIExport, FileInMissingFolderGivesCreateMessage)
{
    ui::ScriptedRequesters requesters;
    ExportSettings() = SettingsOf(64, 48, 25.0, 15);
    AviCompressor* compressor = OpenAviCompressor("fmp4");
    EXPECT_EQ(OpenAviVideo(RgbFrameFormat(64, 48), "/nonexistent-folder/x.avi", 1764, compressor), 0);
    // A failed open does not take the compressor over, so the caller still closes it.
    CloseAviCompressor(compressor);
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].text, "Error creating new AVI file.");
}

// The size-limit split: close, fetch the settings, configure silently with
// them, open the next part. The second part must keep going, and a second
// close of a finished writer does nothing.
TEST(AVIExport, SplitReopensAfterCloseAndSecondCloseDoesNothing)
{
    std::filesystem::path const folder = ScratchFolder("split");
    std::string const first = (folder / "name.avi").string();
    std::string const second = (folder / "name_2.avi").string();
    WriterPtr writer = ConfiguredWriter(SettingsOf(64, 48, 25.0, 5));
    win::BITMAPINFOHEADER const format = RgbFrameFormat(64, 48);
    WAVEFORMATEX const pcm = PcmFormat(44100, 2);
    ASSERT_EQ(writer->Open(first.c_str(), &format, 1764, &pcm, 0), win::S_OK);
    Feed(*writer, 64, 48, 0, 7, 25.0);

    // The settings are fetched in two steps: a blob without a buffer gets just the size, then a
    // second call with a buffer of that size gets the bytes. Both happen while the writer is still
    // configured.
    ExportSettingsBlob sizeOnly;
    ASSERT_EQ(writer->GetFormats(nullptr, nullptr, &sizeOnly), win::S_OK);
    ASSERT_EQ(sizeOnly.size, kVideoExportSettingsBytes);
    std::vector<uint8_t> bytes(size_t(sizeOnly.size));
    ExportSettingsBlob blob { bytes.data(), sizeOnly.size };
    ASSERT_EQ(writer->GetFormats(nullptr, nullptr, &blob), win::S_OK);

    ASSERT_EQ(writer->Close(), win::S_OK);
    // The first close takes the writer back to its unconfigured state, so a second close gets the
    // same code as on a new writer, and Configure is accepted again.
    EXPECT_EQ(writer->Close(), win::OLE_E_ADVF);
    EXPECT_EQ(writer->Configure(nullptr, 0, 1, 0, &blob), win::S_OK);
    writer->SetAudioFormat(&pcm, 0);
    ASSERT_EQ(writer->Open(second.c_str(), &format, 1764, &pcm, 0), win::S_OK);
    // The pictures go on at 7, but frame numbers and sound start again at 0, so the second file
    // stands on its own with 5 frames and not 12.
    Feed(*writer, 64, 48, 7, 5, 25.0);
    ASSERT_EQ(writer->Close(), win::S_OK);
    EXPECT_EQ(writer->Close(), win::OLE_E_ADVF);

    EXPECT_EQ(ProbeValue(ProbeStream(first, "v:0", "nb_read_frames", true), "nb_read_frames"), "7");
    EXPECT_EQ(ProbeValue(ProbeStream(second, "v:0", "nb_read_frames", true), "nb_read_frames"), "5");
    EXPECT_EQ(ProbeValue(ProbeStream(second, "a:0", "codec_name"), "codec_name"), "pcm_s16le");
}

// Walks one writer interface through its states: new, configured with sound, and open. OLE_E_ADVF
// answers calls that need a configured writer, E_FAIL the other refusals checked here.
TEST(AVIExport, StateRules)
{
    WriterPtr writer(CreateAviExporter());
    ExportVideoInfo info;
    uint8_t audio[20] = {};
    // Asking for nothing at all fails with its own code, even on a new writer. A real request to
    // that writer is refused for its state.
    EXPECT_EQ(writer->GetFormats(nullptr, nullptr, nullptr), win::E_FAIL);
    EXPECT_EQ(writer->GetFormats(&info, nullptr, nullptr), win::OLE_E_ADVF);
    EXPECT_EQ(writer->GetFormats(nullptr, audio, nullptr), win::OLE_E_ADVF);
    // The state is judged before the arguments, so the null frame still gets the code for an
    // unconfigured writer.
    EXPECT_EQ(writer->WriteVideoFrame(4, 0, nullptr, nullptr), win::OLE_E_ADVF);
    EXPECT_EQ(writer->Close(), win::OLE_E_ADVF);
    WAVEFORMATEX const pcm = PcmFormat(44100, 2);
    EXPECT_EQ(writer->SetAudioFormat(&pcm, 1), win::E_FAIL);
    writer = ConfiguredWriter(SettingsOf(64, 48, 25.0, 5));
    EXPECT_EQ(writer->SetAudioFormat(&pcm, 0), win::E_FAIL); // complete
    uint8_t bytes[kVideoExportSettingsBytes];
    // These settings are valid, so the refusal below comes from the writer already being complete.
    EncodeVideoExportSettings(ExportSettings(), bytes);
    ExportSettingsBlob blob { bytes, kVideoExportSettingsBytes };
    EXPECT_EQ(writer->Configure(nullptr, 0, 1, 0, &blob), win::E_FAIL);
    ASSERT_EQ(writer->GetFormats(nullptr, audio, nullptr), win::S_OK);
    // The sample rate of a WAVEFORMATEX starts at byte 4, lowest byte first: 68 + 172 * 256 =
    // 44100.
    EXPECT_EQ(audio[4] | audio[5] << 8 | audio[6] << 16, 44100);

    std::string const path = (ScratchFolder("state") / "out.avi").string();
    win::BITMAPINFOHEADER const format = RgbFrameFormat(64, 48);
    ASSERT_EQ(writer->Open(path.c_str(), &format, 1764, nullptr, 0), win::S_OK);
    // The refused second open leaves the first file usable, as the frame written below shows.
    EXPECT_EQ(writer->Open(path.c_str(), &format, 1764, nullptr, 0), win::E_FAIL);
    PackedDIB* frame = MakeMovingFrame(64, 48, 0);
    // A refused write leaves the frame untouched, so the same one can be passed again with 4.
    EXPECT_EQ(writer->WriteVideoFrame(2, 0, frame, nullptr), win::E_FAIL);
    EXPECT_EQ(writer->WriteVideoFrame(4, 0, frame, nullptr), win::S_OK);
    FreeFrameDIB(frame);
    EXPECT_EQ(writer->Close(), win::S_OK);
}

TEST(AVIExport, SilentConfigureRestoresAllNineSettings)
{
    VideoExportSettings wanted;
    wanted.width = 720;
    wanted.height = 576;
    wanted.framesPerSecond = 29.97;
    wanted.recalcModifiedOnly = 1;
    wanted.previewModifiedOnly = 1;
    wanted.noAudioTrack = 1;
    wanted.frameType = 2;
    wanted.keyFrameInterval = 12;
    wanted.quality = 55;
    // The record is reset first, so a match afterwards can come just from the blob given to
    // Configure.
    ExportSettings() = VideoExportSettings {};
    WriterPtr writer = ConfiguredWriter(wanted);
    uint8_t a[kVideoExportSettingsBytes];
    uint8_t b[kVideoExportSettingsBytes];
    // The encoded bytes are compared, not the structures, so padding between the fields cannot
    // upset the result.
    EncodeVideoExportSettings(wanted, a);
    EncodeVideoExportSettings(ExportSettings(), b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
    ExportVideoInfo info;
    ASSERT_EQ(writer->GetFormats(&info, nullptr, nullptr), win::S_OK);
    EXPECT_EQ(info.outputFlags, 4u);
    // The frameType of the settings comes back as frameMode.
    EXPECT_EQ(info.frameMode, 2);
    EXPECT_DOUBLE_EQ(info.framesPerSecond, 29.97);
}

// Both %1 and a lone % are replaced by the path, quotes come from the template alone, and the
// /close option is dropped. A template without a placeholder stays as it is; the path is not
// appended.
TEST(AVIExport, PlayCommandTemplate)
{
    EXPECT_EQ(BuildPlayCommand("player /play /close \"%1\"", "/tmp/a.avi"), "player /play \"/tmp/a.avi\"");
    EXPECT_EQ(BuildPlayCommand("player %1 %", "x.avi"), "player x.avi x.avi");
    EXPECT_EQ(BuildPlayCommand("player", "x.avi"), "player");
}

} // namespace
} // namespace vistrel
