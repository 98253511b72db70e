/*
 * Tests the video writer by closing real files and reading them back: through the header and frame
 * table, with a Python walker, djpeg and ffprobe, and with CJpegVideoStream. A writer is
 * configured, opened, fed with frames and closed; the tests look at the table only after Close.
 * The table has one entry for each slot and one more for the end, so a slot that repeats the
 * previous frame shows as an entry equal to the next one. The outside programs have to be
 * installed for the tests that run them.
 */
#include "media/ovv/JpegVideoExport.h"
#include "platform/testing/TestPaths.h"

#include "media/ovv/JpegVideoStream.h"
#include "media/ovv/tests/OvvTestFiles.h"
#include "engine/core/EngineState.h"
#include "engine/wave/HDProjektHeader.h"
#include "platform/ByteOrder.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/FileBytes.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vistrel {
namespace {

    // The frame table as the header points at it.
    std::vector<uint64_t> FrameTable(const std::vector<uint8_t>& file)
    {
        // Header data at 24 (top list) + 16 (chunk header).
        uint64_t const tableOffset = LoadLe64(&file[40 + 8]);
        // Within the header record, the table offset is at byte 8 and the frame count at byte 16.
        uint64_t const count = LoadLe64(&file[40 + 16]);
        std::vector<uint64_t> table;
        // The loop runs one past the count to take in the end entry: 12 frames give 13 entries.
        for (uint64_t i = 0; i <= count; ++i)
            table.push_back(LoadLe64(&file[tableOffset + 8 * i]));
        return table;
    }

    std::string OvvWalkScript() { return std::string(VISTREL_SOURCE_DIR) + "/media/ovv/tests/ovv_walk.py"; }

    TEST(JpegVideoExport, FileWalkedByAnOutsideReaderAndEveryFrameDecodedByDjpeg)
    {
        testing::TempDir dir;
        std::string const path = (dir / "show.ovv").string();
        std::vector<int64_t> numbers;
        for (int64_t i = 0; i < 12; ++i)
            numbers.push_back(i);
        ASSERT_TRUE(ovvtest::WriteNumberedFrames(path, numbers, 96, 64));
        std::filesystem::create_directories(dir / "frames");
        std::string out;
        ASSERT_EQ(testing::RunProgram({ "python3", OvvWalkScript(), path, (dir / "frames").string() }, &out), 0) << out;
        // The numbers have no gaps, so there are as many slots as stored frames.
        EXPECT_EQ(out, "chunks=12 slots=12\n");
        for (int i = 0; i < 12; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "frame%04d.jpg", i);
            std::string ppm;
            ASSERT_EQ(testing::RunProgram({ "djpeg", "-pnm", (dir / "frames" / name).string() }, &ppm), 0);
            EXPECT_EQ(ppm.substr(0, 9), "P6\n96 64\n") << name;
        }
        std::vector<uint64_t> const table = FrameTable(ReadFileBytes(path));
        EXPECT_EQ(table.size(), 13u);
        // The listing does not descend into the frames folder, so the extracted pictures are not
        // counted.
        std::vector<std::filesystem::path> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            left.push_back(entry.path().filename());
        EXPECT_EQ(left.size(), 2u) << "the file and the frames folder, no temporary file";
    }

    // The first number written, 5, takes slot 0, so slots count from the first frame and not from
    // zero. The missing 7 and 8 become slots 2 and 3, which hold no data of their own.
    TEST(JpegVideoExport, GapsBecomeRepeatSlots)
    {
        testing::TempDir dir;
        std::string const path = (dir / "gaps.ovv").string();
        ASSERT_TRUE(ovvtest::WriteNumberedFrames(path, { 5, 6, 9 }));
        std::vector<uint64_t> const table = FrameTable(ReadFileBytes(path));
        ASSERT_EQ(table.size(), 6u) << "slots: 5, 6, repeat, repeat, 9";
        EXPECT_LT(table[0], table[1]);
        EXPECT_LT(table[1], table[2]);
        EXPECT_EQ(table[2], table[3]);
        EXPECT_EQ(table[3], table[4]);
        EXPECT_LT(table[4], table[5]);
        std::string out;
        std::filesystem::create_directories(dir / "frames");
        ASSERT_EQ(testing::RunProgram({ "python3", OvvWalkScript(), path, (dir / "frames").string() }, &out), 0) << out;
        // The walker finds three stored frames behind the five slots, so the repeats cost table
        // entries but no frame chunks.
        EXPECT_EQ(out, "chunks=3 slots=5\n");

        // Frames 0 then 2: the first frame's time is 0, so no repeat.
        ASSERT_TRUE(ovvtest::WriteNumberedFrames(path, { 0, 2 }));
        // Three entries are two slots and the end, although number 1 was left out. The path is the
        // one used above, so nothing of the longer earlier file may remain in the table.
        EXPECT_EQ(FrameTable(ReadFileBytes(path)).size(), 3u);
    }

    TEST(JpegVideoExport, MillisecondTimesAtTheFrameRate)
    {
        testing::TempDir dir;
        std::string const path = (dir / "ms.ovv").string();
        CJpegVideoExport* writer = ovvtest::ConfiguredWriter(32, 32, 25.0);
        ASSERT_NE(writer, nullptr);
        ASSERT_EQ(writer->Open(path.c_str(), nullptr, 0, nullptr, 0), win::S_OK);
        PackedDIB* frame = ovvtest::SolidFrame(32, 32, 1, 2, 3);
        // At 25 frames per second a frame lasts 40 ms, so these times are frames 0, 1 and 3. With
        // the repeat for frame 2 that makes four slots and the end entry.
        for (int64_t ms : { 0, 40, 120 })
            EXPECT_EQ(writer->WriteVideoFrame(2, ms, frame, nullptr), win::S_OK);
        FreeFrameDIB(frame);
        EXPECT_EQ(writer->Close(), win::S_OK);
        EXPECT_EQ(writer->ShowResult(), win::E_NOTIMPL);
        writer->Release();
        std::vector<uint64_t> const table = FrameTable(ReadFileBytes(path));
        ASSERT_EQ(table.size(), 5u) << "40 -> 120 ms is two frames: one repeat";
        EXPECT_EQ(table[2], table[3]);
    }

    // Takes one writer through its calls in and out of order: a second Configure, queries before
    // opening, then Close and a frame while no file is open. A second writer that was never
    // configured has to refuse even Open and GetFormats.
    TEST(JpegVideoExport, StatesAndSettings)
    {
        CJpegVideoExport* writer = ovvtest::ConfiguredWriter(320, 240, 30.0, 85);
        ASSERT_NE(writer, nullptr);
        EXPECT_EQ(writer->Header().largestFrame, 960u * 240u) << "(321 x 3 = 963, rounded down to 4) x height";
        uint8_t blobBytes[72];
        ExportSettingsBlob blob { blobBytes, 72 };
        EXPECT_EQ(writer->Configure(nullptr, 0, 1, 0, &blob), win::E_FAIL) << "configured once";
        ExportVideoInfo info;
        EXPECT_EQ(writer->GetFormats(&info, nullptr, nullptr), win::S_OK);
        EXPECT_EQ(info.outputKind, 1024);
        EXPECT_EQ(info.frameRect.right, 320);
        EXPECT_DOUBLE_EQ(info.framesPerSecond, 30.0);
        EXPECT_STREQ(info.description, "IJL Jpeg Q =  85");
        EXPECT_EQ(writer->GetFormats(&info, blobBytes, nullptr), win::OLE_E_ADVF) << "no audio format is asked for";
        EXPECT_EQ(writer->GetFormats(nullptr, nullptr, &blob), win::S_OK);
        // The settings come back as a header record, with the quality at byte 28.
        EXPECT_EQ(LoadLe32(blobBytes + 28), 85u);
        EXPECT_EQ(writer->Close(), win::E_FAIL) << "not open";
        EXPECT_EQ(writer->WriteVideoFrame(4, 0, nullptr, nullptr), win::OLE_E_ADVF);
        // The folder does not exist, so the file cannot be created, and the writer reports that
        // with a code of its own rather than the general failure.
        EXPECT_EQ(writer->Open("/nonexistent-folder/x.ovv", nullptr, 0, nullptr, 0), kAccessDenied);
        writer->Release();

        auto* fresh = new CJpegVideoExport(0);
        EXPECT_EQ(fresh->Open("/tmp/never.ovv", nullptr, 0, nullptr, 0), win::OLE_E_ADVF);
        EXPECT_EQ(fresh->GetFormats(&info, nullptr, nullptr), win::OLE_E_ADVF);
        fresh->Release();
    }

    // A file size limit of 6000 bytes plays the full disk. The writer has to report the failed
    // frame, yet Close must succeed and leave a file whose table, frames and length agree.
    TEST(JpegVideoExport, FullDiskKeepsAPlayableFileWithItsFrameTable)
    {
        testing::TempDir dir;
        std::string const path = (dir / "full.ovv").string();
        CJpegVideoExport* writer = ovvtest::ConfiguredWriter(64, 48, 25.0);
        ASSERT_NE(writer, nullptr);
        ASSERT_EQ(writer->Open(path.c_str(), nullptr, 0, nullptr, 0), win::S_OK);

        struct rlimit old { };
        getrlimit(RLIMIT_FSIZE, &old);
        // Exceeding the limit raises SIGXFSZ, which by default ends the process. With the signal
        // ignored, the write fails with an error instead, as it would on a full disk.
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        // Only the soft limit is lowered, so the old value can be restored afterwards.
        small.rlim_cur = 6000;
        setrlimit(RLIMIT_FSIZE, &small);
        int written = 0;
        win::HRESULT failed = win::S_OK;
        for (int i = 0; i < 100 && failed == win::S_OK; ++i) {
            uint8_t b, g, r;
            ovvtest::FrameColour(i, b, g, r);
            PackedDIB* frame = ovvtest::SolidFrame(64, 48, b, g, r);
            failed = writer->WriteVideoFrame(4, i, frame, nullptr);
            FreeFrameDIB(frame);
            written += failed == win::S_OK;
        }
        // Close runs while the limit still holds, so the table has to fit into the same 6000
        // bytes. Lifting the limit earlier would leave nothing to test.
        win::HRESULT const closed = writer->Close();
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        writer->Release();
        EXPECT_EQ(failed, win::E_FAIL);
        EXPECT_EQ(closed, win::S_OK);
        // With at least three frames written, some can be given up and a playable file still
        // remains.
        ASSERT_GT(written, 2);

        std::vector<uint8_t> const file = ReadFileBytes(path);
        EXPECT_LE(file.size(), 6000u);
        std::vector<uint64_t> const table = FrameTable(file);
        uint64_t const kept = table.size() - 1;
        EXPECT_GE(kept, 1u);
        EXPECT_LT(kept, uint64_t(written)) << "trailing frames made room for the table";
        // Byte 48 is the table offset again: 24 for the top list, 16 for the chunk header and 8
        // into the record.
        uint64_t const tableOffset = LoadLe64(&file[48]);
        // The size of `table` already includes the end entry, so eight bytes for each entry reach
        // exactly to the end of the file.
        EXPECT_EQ(file.size(), tableOffset + 8 * table.size()) << "cut right after the table";

        std::string out;
        std::filesystem::create_directories(dir / "frames");
        ASSERT_EQ(testing::RunProgram({ "python3", OvvWalkScript(), path, (dir / "frames").string() }, &out), 0) << out;

        auto* reader = new CJpegVideoStream();
        reader->AddRef();
        ASSERT_EQ(reader->Open(path.c_str(), MEDIASUBTYPE_RGB24, 0), win::S_OK);
        ASSERT_EQ(reader->Start(2, 0, 0), win::S_OK);
        for (uint64_t k = 0; k < kept; ++k) {
            // Slot k begins at k x 40 ms. The frames differ in colour by number, so a wrong table
            // entry would show as a wrong red value.
            int64_t time = int64_t(k * 40);
            PackedDIB* picture = nullptr;
            ASSERT_EQ(reader->GetFrame(2, &time, nullptr, &picture, 0, 0), win::S_OK) << k;
            uint8_t b, g, r;
            ovvtest::FrameColour(int32_t(k), b, g, r);
            EXPECT_NEAR(PackedDIBPixels(picture)[2], r, 8) << k;
        }
        // One millisecond past the end: with 5 frames kept, the video ends at 200 and 201 is asked
        // for.
        int64_t beyond = int64_t(kept * 40 + 1);
        PackedDIB* none = nullptr;
        EXPECT_EQ(reader->GetFrame(2, &beyond, nullptr, &none, 0, 0), win::E_FAIL);
        reader->Stop();
        reader->Release();
    }

    TEST(JpegVideoExport, SoundGoesToAWaveFileWithItsSoundtrackProject)
    {
        ASSERT_EQ(InitEngine(), 1);
        testing::TempDir dir;
        std::string const path = (dir / "show.ovv").string();
        CJpegVideoExport* writer = ovvtest::ConfiguredWriter(32, 32, 25.0);
        ASSERT_NE(writer, nullptr);
        WAVEFORMATEX pcm;
        pcm.wFormatTag = 1;
        pcm.nChannels = 2;
        pcm.nSamplesPerSec = 44100;
        pcm.nBlockAlign = 4;
        pcm.nAvgBytesPerSec = 44100 * 4;
        pcm.wBitsPerSample = 16;
        // The sound format is set before Open, and the same format is then passed to Open.
        ASSERT_EQ(writer->SetAudioFormat(&pcm, 0), win::S_OK);
        ASSERT_EQ(writer->Open(path.c_str(), nullptr, 0, &pcm, 0), win::S_OK);
        // 44100 samples a second at 25 frames a second are 1764 for each frame, here with two
        // channels. Twenty-five such blocks make exactly one second.
        std::vector<int16_t> block(1764 * 2, 1000);
        PackedDIB* frame = ovvtest::SolidFrame(32, 32, 9, 9, 9);
        for (int k = 0; k < 25; ++k) {
            EXPECT_EQ(writer->WriteVideoFrame(4, k, frame, nullptr), win::S_OK);
            int32_t taken = 0;
            // Position and length count sample frames, while `taken` comes back in bytes: 1764 x 4
            // = 7056.
            EXPECT_EQ(writer->WriteAudio(4, k * 1764, block.data(), 1764, &taken), win::S_OK);
            EXPECT_EQ(taken, 1764 * 4);
        }
        FreeFrameDIB(frame);
        EXPECT_EQ(writer->Close(), win::S_OK);
        writer->Release();

        // The sound file takes the video's name with the extension in capitals, which matters
        // where file names are case-sensitive.
        std::string const wave = (dir / "show.WAV").string();
        std::string out;
        ASSERT_EQ(testing::RunProgram({ "ffprobe", "-v", "error", "-show_entries",
                                          "stream=codec_name,sample_rate,channels:stream=duration_ts", "-of",
                                          "csv=p=0", wave },
                      &out),
            0);
        // The last number is the duration in ticks of the stream's time base, here one tick for
        // each sample: 25 x 1764 = 44100.
        EXPECT_EQ(out, "pcm_s16le,44100,2,44100\n") << "one second of sound";
        EXPECT_EQ(ReadHDProjektHeader((dir / "show.HDP").string()), 1) << "the project names the video";
        ExitEngine();
    }

    // Looks for the same two extensions that the sound test finds, so the files must come from the
    // sound and not from every export.
    TEST(JpegVideoExport, WithoutSoundNoWaveFileAndNoProject)
    {
        testing::TempDir dir;
        ASSERT_TRUE(ovvtest::WriteNumberedFrames((dir / "silent.ovv").string(), { 0, 1 }));
        EXPECT_FALSE(std::filesystem::exists(dir / "silent.WAV"));
        EXPECT_FALSE(std::filesystem::exists(dir / "silent.HDP"));
    }

} // namespace
} // namespace vistrel
