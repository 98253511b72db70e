// Photos in disc films keep their shape on the television: a square photo
// of a circle exported to a PAL and an NTSC DVD, an SVCD and a VCD is
// decoded by ffmpeg, scaled to the shape the stream's pixel aspect gives
// it, and the circle measures as wide as it is high.

#include "media/export/tests/ExportFixture.h"

#include "engine/core/ProgramSettings.h"
#include "media/export/ExportDriver.h"
#include "media/helpers/TVNorm.h"
#include "media/writers/mpeg/GoMotionExport.h"
#include "media/writers/mpeg/MpegParams.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

namespace vistrel::testing {
namespace {

struct DiscShapeCase {
    const char* name;
    int32_t norm;
    int32_t flag;
    int displayWidth; // the frame as a 4:3 screen shows it
    int displayHeight;
};

const DiscShapeCase kDiscShapes[] = {
    { "DvdPal", kTVNormPAL, kMpegFlagDvd, 768, 576 },
    { "DvdNtsc", kTVNormNTSC, kMpegFlagDvd, 640, 480 },
    { "SvcdPal", kTVNormPAL, kMpegFlagSvcd, 768, 576 },
    { "VcdNtsc", kTVNormNTSC, kMpegFlagVcd, 320, 240 },
};

class DiscPictureShape : public ExportTest, public ::testing::WithParamInterface<DiscShapeCase> {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        m_flags = Settings().Flags3;
        Settings().Flags3 = GetParam().norm == kTVNormNTSC ? kFlags3NTSC : kFlags3PAL;
        ResetStoredMpegParams();
    }
    void TearDown() override
    {
        Settings().Flags3 = m_flags;
        ResetStoredMpegParams();
        ExportTest::TearDown();
    }

private:
    int32_t m_flags = 0;
};

TEST_P(DiscPictureShape, ACircleStaysRoundOnTheScreen)
{
    DiscShapeCase const& c = GetParam();
    std::string const source = PathOf("circle-source.png");
    ASSERT_EQ(RunProgram({ "convert", "-size", "1200x1200", "xc:black", "-fill", "white", "-draw",
                  "circle 600,600 600,100", source }),
        0);
    int32_t const length = 44100;
    MakeTone(length, 2);
    Picture(0, source, 1200, 1200, 0, length);

    char name[kExportFileNameBytes] = {};
    std::strncpy(name, PathOf("circle.mpg").c_str(), sizeof name - 1);
    ASSERT_EQ(ExportSlideshow(slideshow->Project(), &CreateGoMotionExport, 0, ".mpg", ".mp2", 1, c.flag, nullptr,
                  nullptr, name, 0, 0, nullptr),
        0);
    std::string const film = PathOf("circle.mpg");
    ASSERT_TRUE(std::filesystem::exists(film));

    // ffmpeg's picture of frame 10 at the shape the stream's pixel aspect
    // asks for.
    std::string raw;
    ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-i", film, "-vf",
                  "select=eq(n\\,10),scale=trunc(iw*sar):ih,setsar=1", "-vsync", "0", "-frames:v", "1", "-f",
                  "rawvideo", "-pix_fmt", "gray", "-" },
                  &raw),
        0);
    // MPEG-1 stores the nearest of its table's pixel shapes (0.9157 for
    // NTSC's 10:11): the screen's width is ffmpeg's.
    ASSERT_EQ(raw.size() % size_t(c.displayHeight), 0u);
    int const shownWidth = int(raw.size() / size_t(c.displayHeight));
    EXPECT_NEAR(shownWidth, c.displayWidth, c.displayWidth * 0.005) << "the stream's pixels are not 4:3's";
    int left = shownWidth, right = -1, top = c.displayHeight, bottom = -1;
    for (int y = 0; y < c.displayHeight; ++y)
        for (int x = 0; x < shownWidth; ++x)
            if (uint8_t(raw[size_t(y) * size_t(shownWidth) + size_t(x)]) > 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GT(right, left);
    double const width = right - left + 1;
    double const height = bottom - top + 1;
    // The circle is 5/6 of the photo, the photo as high as the frame.
    EXPECT_NEAR(height, c.displayHeight * 5.0 / 6.0, c.displayHeight * 0.02);
    EXPECT_NEAR(width / height, 1.0, 0.01) << "circle " << width << " x " << height << " on the screen";
}

INSTANTIATE_TEST_SUITE_P(ExportDriver, DiscPictureShape, ::testing::ValuesIn(kDiscShapes),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vistrel::testing
