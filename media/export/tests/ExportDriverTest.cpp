// The export driver with the bitmap-series writer: a fixed output name that
// exists is taken into the job before the caller's buffer gets its marker.

#include "media/export/tests/ExportFixture.h"

#include "media/export/BMPSeriesExport.h"
#include "media/export/ExportDriver.h"

#include <filesystem>
#include <fstream>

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

} // namespace
} // namespace vistrel::testing
