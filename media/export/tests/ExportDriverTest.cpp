// The export driver with the bitmap-series writer: a fixed output name that
// exists is taken into the job before the caller's buffer gets its marker.
// The driver gives the job the size limit of the output's volume.

#include "media/export/tests/ExportFixture.h"

#include "media/export/BMPSeriesExport.h"
#include "media/export/ExportDriver.h"
#include "media/writers/ExportSizeLimit.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace vistrel::testing {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kTwoSecondsForDriver = 17640; // ten frames at 25 per second

bool SettingsOf160x120(ProjektInfo*, ExportVideoInfo* info)
{
    *info = VideoInfo(160, 120, 25.0);
    return true;
}

class ExportDriver_ : public ExportTest {
protected:
    void TearDown() override
    {
        RegisterBitmapSeriesSettingsDialog(nullptr);
        ExportTest::TearDown();
    }
};

TEST_F(ExportDriver_, AnExistingFixedNameIsStillTheOutputAndTheBufferSaysExists)
{
    MakeShow(kTwoSecondsForDriver);
    RegisterBitmapSeriesSettingsDialog(&SettingsOf160x120);
    fs::path const out = dir / "out";
    fs::create_directory(out);
    std::ofstream(out / "show.bmp") << "there before";
    char name[kExportFileNameBytes] = {};
    std::strncpy(name, (out / "show.xyz").c_str(), sizeof name - 1);

    EXPECT_EQ(ExportSlideshow(slideshow->Project(), &CreateBitmapSeriesExporter, 185, ".bmp", ".bmp", 0, 0, nullptr,
                  nullptr, name, 1, 0, nullptr),
        0);
    EXPECT_STREQ(name, "Exists!");
    EXPECT_TRUE(fs::exists(out / "show00000.bmp"));
    EXPECT_TRUE(fs::exists(out / "show00009.bmp"));
    EXPECT_FALSE(fs::exists(out / "show00010.bmp"));
    EXPECT_EQ(ReadBytes((out / "show00000.bmp").string()).size(), 54u + 160 * 3 * 120);
}

TEST_F(ExportDriver_, WithoutItsSettingsDialogTheWriterReportsCancellation)
{
    MakeShow(kTwoSecondsForDriver);
    char name[kExportFileNameBytes] = {};
    std::strncpy(name, PathOf("show.bmp").c_str(), sizeof name - 1);
    EXPECT_EQ(ExportSlideshow(slideshow->Project(), &CreateBitmapSeriesExporter, 185, ".bmp", ".bmp", 0, 0, nullptr,
                  nullptr, name, 1, 0, nullptr),
        1);
    EXPECT_FALSE(fs::exists(PathOf("show00000.bmp")));
}

// A writer whose every frame reports the largest byte count a frame can, so
// that a file grows past a volume's limit within a few frames.
class HugeFrameWriter final : public RecordingWriter {
public:
    HugeFrameWriter()
        : RecordingWriter(VideoInfo(32, 24, 25.0))
    {
    }
    win::HRESULT WriteVideoFrame(int32_t format, int64_t time, const PackedDIB* frame, int32_t* bytes) override
    {
        RecordingWriter::WriteVideoFrame(format, time, frame, bytes);
        *bytes = INT32_MAX;
        return 0;
    }
};

HugeFrameWriter* s_hugeWriter = nullptr;
IOVVideoExport* TakeHugeWriter() { return std::exchange(s_hugeWriter, nullptr); }

// The file names a ten-frame export to "show.avi" opens when every file is
// split once it grew past `limit`: the frame that finds the file too long
// still goes into it, then the next part opens.
std::vector<std::string> PartsUnder(uint64_t limit)
{
    std::vector<std::string> parts { "show.avi" };
    uint64_t length = 0;
    for (int frame = 0; frame < 10; ++frame) {
        bool const split = length > limit;
        length += uint64_t(INT32_MAX) + 1764 * 4; // the frame and its sound
        if (split) {
            length = 0;
            parts.push_back("show_" + std::to_string(parts.size() + 1) + ".avi");
        }
    }
    return parts;
}

TEST_F(ExportDriver_, TheJobTakesTheSizeLimitOfTheOutputsVolume)
{
    // /dev/shm is a tmpfs, whose limit (2139095040 bytes) one such frame
    // passes; the test folder's volume may allow far more.
    fs::path const shm = fs::path("/dev/shm") / ("vistrel-limit-" + std::to_string(getpid()));
    ASSERT_TRUE(fs::create_directory(shm));
    struct Removed {
        fs::path folder;
        ~Removed() { fs::remove_all(folder); }
    } removed { shm };
    MakeShow(kTwoSecondsForDriver);
    for (const fs::path& folder : { shm, fs::path(dir.Path()) }) {
        SCOPED_TRACE(folder.string());
        std::string const output = (folder / "show.avi").string();
        uint64_t const limit = GetMaxExportFileSize(output.c_str());
        if (folder == shm) {
            ASSERT_LT(limit, uint64_t(INT32_MAX)) << "a tmpfs";
        }
        auto* writer = new HugeFrameWriter;
        writer->AddRef(); // kept past the driver's release
        s_hugeWriter = writer;
        char name[kExportFileNameBytes] = {};
        std::strncpy(name, output.c_str(), sizeof name - 1);
        EXPECT_EQ(ExportSlideshow(slideshow->Project(), &TakeHugeWriter, 178, ".avi", ".wav", 0, 0, nullptr,
                      nullptr, name, 1, 0, nullptr),
            0);
        EXPECT_EQ(writer->frameTimes.size(), 10u);
        std::vector<std::string> opened;
        for (const std::string& call : writer->calls)
            if (call.rfind("open ", 0) == 0)
                opened.push_back(fs::path(call.substr(5)).filename().string());
        EXPECT_EQ(opened, PartsUnder(limit));
        writer->Release();
    }
}

} // namespace
} // namespace vistrel::testing
