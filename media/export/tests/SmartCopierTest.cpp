// The copier of an export whose writer announces copying: its DV template,
// its piece list, and the export driver attaching it (smart rendering into
// a temporary file mixes the sound beforehand into a wave file beside the
// output and gives the writer no audio).

#include "media/export/tests/ExportFixture.h"

#include "media/export/ExportDriver.h"
#include "media/export/SmartCopier.h"
#include "media/tests/MediaFixtures.h"
#include "platform/ProgramFolder.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace vistrel::testing {
namespace {

namespace fs = std::filesystem;

// Runs the copier directly against a recording writer, then through the export driver with a
// writer that notes what it was offered. The fixture supplies the PAL template by placing the DV
// clip as "default.avi" in the program folder, and removes it afterwards. The direct tests end the
// copier's scope before releasing the writer it was built on. The driver test keeps its own
// reference to the writer, so what was noted at the open can still be read after the export.
class SmartCopier_ : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        fs::create_directories(ProgramFolder());
        fs::copy_file(Fixture("dv.avi"), ProgramFolder() / "default.avi", fs::copy_options::overwrite_existing);
    }
    void TearDown() override
    {
        // The error_code overload does not throw, so the base tear-down runs even if the template
        // cannot be removed.
        std::error_code error;
        fs::remove(ProgramFolder() / "default.avi", error);
        ExportTest::TearDown();
    }
};

TEST_F(SmartCopier_, TheTemplateGivesTheSourceFormat)
{
    auto* pal = new RecordingWriter(VideoInfo(720, 576, 25.0));
    {
        CSmartCopier copier(pal);
        EXPECT_TRUE(copier.Ready());
        const uint8_t* format = nullptr;
        ASSERT_EQ(copier.GetSourceFormat(&format), 1);
        // The format block begins with a rectangle of four 32-bit integers; copying them out
        // avoids any alignment assumption about the byte pointer.
        int32_t rect[4];
        std::memcpy(rect, format, sizeof rect);
        EXPECT_EQ(rect[0], 0);
        EXPECT_EQ(rect[1], 0);
        EXPECT_EQ(rect[2], 720);
        EXPECT_EQ(rect[3], 576);
    }
    pal->Release();

    ExportVideoInfo info = VideoInfo(720, 480, 29.97);
    // This flag selects the other template, which the set-up does not provide.
    info.outputFlags = kOutputNtscTemplate;
    auto* ntsc = new RecordingWriter(info);
    {
        CSmartCopier copier(ntsc);
        EXPECT_FALSE(copier.Ready()) << "no \"defNTSC.avi\" in the program folder";
        const uint8_t* format = nullptr;
        EXPECT_EQ(copier.GetSourceFormat(&format), 0);
        EXPECT_EQ(format, nullptr);
    }
    ntsc->Release();
}

TEST_F(SmartCopier_, PiecesAreTheFilesWrittenInModeTwo)
{
    std::string const wave = PathOf("out.WAV");
    std::ofstream(wave) << "mixed";
    auto* writer = new RecordingWriter(VideoInfo(720, 576, 25.0));
    {
        CSmartCopier copier(writer);
        // A frame time of 0 or a missing file name is refused with 0. 40.0 is one frame in
        // milliseconds at 25 per second.
        EXPECT_EQ(copier.SetTarget(2, 0.0, "out.avi", wave.c_str()), 0);
        EXPECT_EQ(copier.SetTarget(2, 40.0, nullptr, wave.c_str()), 0);
        ASSERT_EQ(copier.SetTarget(2, 40.0, "out.avi", wave.c_str()), 1);
        // Each call adds the current piece file, so the list becomes out.avi, then out_2.avi.
        EXPECT_EQ(copier.AddPiece(nullptr), 1);
        copier.SetPieceFile("out_2.avi");
        EXPECT_EQ(copier.AddPiece(nullptr), 1);

        int32_t count = -1;
        ASSERT_EQ(copier.GetListCount(1, &count), win::S_OK);
        ASSERT_EQ(count, 2);
        ASSERT_EQ(copier.GetListCount(0, &count), win::S_OK);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(copier.GetListCount(2, &count), win::E_FAIL);
        EXPECT_EQ(copier.GetListCount(1, nullptr), win::E_POINTER);
        ExportListItem item;
        ASSERT_EQ(copier.GetListItem(1, 1, &item), win::S_OK);
        EXPECT_STREQ(item.fileName, "out_2.avi");
        EXPECT_EQ(item.timeFormat, 2);
        EXPECT_EQ(item.validFields, 0x0A);
        ASSERT_EQ(copier.GetListItem(1, 0, &item), win::S_OK);
        EXPECT_STREQ(item.fileName, "out.avi");
        // The sound item only adds its bit to what the caller left: 0x80 | 0x02 = 0x82.
        item.validFields = 0x80;
        ASSERT_EQ(copier.GetListItem(0, 0, &item), win::S_OK);
        EXPECT_EQ(item.fileName, wave);
        EXPECT_EQ(item.validFields, 0x82) << "the audio item is not cleared first";
        // Index 2 is one past the two pieces: the call returns 0 and writes nothing, so callers
        // must take their bounds from GetListCount.
        ExportListItem untouched;
        untouched.start = 7.0;
        EXPECT_EQ(copier.GetListItem(1, 2, &untouched), 0);
        EXPECT_EQ(untouched.start, 7.0);
        EXPECT_EQ(copier.GetListItem(3, 0, &item), win::E_FAIL);
        EXPECT_EQ(copier.GetListItem(1, 0, nullptr), win::E_POINTER);
    }
    writer->Release();
    EXPECT_FALSE(fs::exists(wave)) << "mode 2 deletes the mixed sound with the copier";
}

// A writer that announces copying and smart rendering into a temporary
// file; at its open it notes whether the sound was mixed beside the output.
class SmartWriter : public RecordingWriter {
public:
    using RecordingWriter::RecordingWriter;
    win::HRESULT Open(const char* name, const win::BITMAPINFOHEADER* format, int64_t samples,
        const WAVEFORMATEX* audio, int32_t pass) override
    {
        // The writer writes into the staging folder beside the output.
        fs::path const output = fs::path(name).parent_path().parent_path() / fs::path(name).filename();
        outputFolder = output.parent_path();
        // The upper-case extension matters where file names are case-sensitive.
        fs::path const wave = fs::path(output).replace_extension(".WAV");
        waveMixed = fs::exists(wave);
        if (waveMixed)
            RunProgram({ "soxi", "-s", wave.string() }, &waveSamples);
        audioOffered = audio != nullptr;
        return RecordingWriter::Open(name, format, samples, audio, pass);
    }
    fs::path outputFolder;
    bool waveMixed = false;
    // Starts as true so that a writer never opened fails the check.
    bool audioOffered = true;
    std::string waveSamples;
};

SmartWriter* s_smartWriter = nullptr;
// The driver takes a plain function without context, hence the global. The added reference is the
// driver's; the test keeps the first one.
IOVVideoExport* SmartWriterFactory()
{
    s_smartWriter->AddRef();
    return s_smartWriter;
}

TEST_F(SmartCopier_, TheDriverMixesTheSoundFirstAndGivesTheWriterNone)
{
    // Ten frames of 44100 / 25 = 1764 samples.
    constexpr int32_t kTenFrames = 17640;
    MakeShow(kTenFrames);
    ExportVideoInfo info = VideoInfo(160, 120, 25.0);
    info.outputFlags = 0x8 | 0x10;
    s_smartWriter = new SmartWriter(info);
    EXPECT_EQ(ExportSlideshow(slideshow->Project(), &SmartWriterFactory, 2279, ".ovv", ".ovv", 1, 0, nullptr,
                  nullptr, nullptr, 0, 0, nullptr),
        0);
    EXPECT_EQ(s_smartWriter->frameTimes.size(), 10u);
    EXPECT_TRUE(s_smartWriter->waveMixed);
    // The "-1" keeps stoi from throwing on empty text when no wave was found.
    EXPECT_EQ(std::stoi(s_smartWriter->waveSamples.empty() ? "-1" : s_smartWriter->waveSamples), kTenFrames);
    EXPECT_FALSE(s_smartWriter->audioOffered);
    EXPECT_TRUE(s_smartWriter->audioCounts.empty());
    // rfind from position 0 matches only at the start, making this a prefix test.
    EXPECT_EQ(s_smartWriter->outputFolder.filename().string().rfind("vistrel-export", 0), 0u)
        << s_smartWriter->outputFolder;
    EXPECT_FALSE(fs::exists(s_smartWriter->outputFolder)) << "the temporary output goes with the export";
    s_smartWriter->Release();
    s_smartWriter = nullptr;
}

} // namespace
} // namespace vistrel::testing
