// Photos and titles in disc films keep their shape on the television: a
// square photo of a circle exported to a PAL and an NTSC DVD, an SVCD and a
// VCD is decoded by ffmpeg, scaled to the shape the stream's pixel aspect
// gives it, and the circle measures as wide as it is high; a title's "O"
// on the DVDs has the shape it has in a film of square pixels.

#include "media/export/tests/ExportFixture.h"

#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/services/PicturesService.h"
#include "imaging/ImagingServices.h"
#include "media/export/BMPSeriesExport.h"
#include "media/export/ExportDriver.h"
#include "media/helpers/TVNorm.h"
#include "media/writers/mpeg/GoMotionExport.h"
#include "media/writers/mpeg/MpegParams.h"
#include "video/VideoFields.h"
#include "video/titles/RichText.h"
#include "video/titles/TitleProjects.h"
#include "video/titles/TitleRecord.h"
#include "video/titles/TitleText.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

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
        Settings().UndoOptions = m_undo;
        ResetStoredMpegParams();
        RegisterBitmapSeriesSettingsDialog(nullptr);
        // The program's video service frees a title's record with its
        // object; the one of these tests does not.
        if (title)
            FreeTitleRecord(title);
        ExportTest::TearDown();
        RegisterPicturesService(nullptr);
    }

    ProjektInfo* titleProject = nullptr; // the engine deletes it with the other projects
    PlayListEntry* title = nullptr;

private:
    int32_t m_flags = 0;
    int32_t m_undo = Settings().UndoOptions;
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

// The bright box of a gray picture of `width` x `height`, top row first.
struct ShapeBox {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    double Width() const { return right - left + 1; }
    double Height() const { return bottom - top + 1; }
};

ShapeBox BrightShape(const std::string& gray, int width, int height)
{
    ShapeBox box;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (uint8_t(gray[size_t(y) * size_t(width) + size_t(x)]) > 128) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

// Frame 10 of a film as ffmpeg decodes it, scaled to its display shape.
std::string ShownDiscFrame(const std::string& film, int& width, int height)
{
    std::string raw;
    EXPECT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-i", film, "-vf",
                  "select=eq(n\\,10),scale=trunc(iw*sar):ih,setsar=1", "-vsync", "0", "-frames:v", "1", "-f",
                  "rawvideo", "-pix_fmt", "gray", "-" },
                  &raw),
        0);
    width = int(raw.size() / size_t(height));
    return raw;
}

bool SettingsOf768x576(ProjektInfo*, ExportVideoInfo* info)
{
    *info = VideoInfo(768, 576, 25.0);
    return true;
}

// The DVDs stand for the disc films here.
class DiscTitleShape : public DiscPictureShape {};

TEST_P(DiscTitleShape, ATitleKeepsItsShapeOnTheScreen)
{
    DiscShapeCase const& c = GetParam();
    // Titles take no undo step here: the editing library is not linked.
    Settings().UndoOptions = 0;
    RegisterImagingServices(); // frees a title project's picture with the project
    int32_t const length = 44100;
    MakeTone(length, 2);
    titleProject = CreateTitleProject(std::string(), slideshow->Project());
    ASSERT_NE(titleProject, nullptr);
    title = slideshow->AddObject(1, 0, length);
    title->sourceProjekt = titleProject;
    title->sourceTrack = AsTrack(FirstNode(&titleProject->tracks));
    ++title->sourceTrack->si_Users;
    title->sourceStart = 0;
    title->sourceEnd = length;
    ASSERT_EQ(CreateTitleRecord(title), 1);
    VideoFlags(*title) = kTitleBlackBackground;
    title->titleWord = kTitleSingleLine;
    {
        QTextDocument document;
        InitTitleDocument(document);
        SetPlainTitleText(document, "O");
        QTextCursor cursor(&document);
        cursor.select(QTextCursor::Document);
        QTextCharFormat white;
        white.setForeground(Qt::white);
        white.setFontPointSize(96);
        cursor.mergeCharFormat(white);
        StoreTitleText(title, document);
    }

    // The "O" in a film of square pixels at the DVD's screen shape.
    RegisterBitmapSeriesSettingsDialog(&SettingsOf768x576);
    char name[kExportFileNameBytes] = {};
    std::strncpy(name, PathOf("square.bmp").c_str(), sizeof name - 1);
    ASSERT_EQ(ExportSlideshow(slideshow->Project(), &CreateBitmapSeriesExporter, 185, ".bmp", ".bmp", 0, 0, nullptr,
                  nullptr, name, 0, 0, nullptr),
        0);
    std::vector<uint8_t> const bitmap = ReadBytes(PathOf("square00010.bmp"));
    ASSERT_EQ(bitmap.size(), 54u + 768 * 576 * 3);
    std::string squareGray(size_t(768 * 576), '\0');
    for (int y = 0; y < 576; ++y)
        for (int x = 0; x < 768; ++x)
            squareGray[size_t(y) * 768 + size_t(x)] = char(bitmap[54 + size_t(575 - y) * 768 * 3 + size_t(x) * 3 + 1]);
    ShapeBox const square = BrightShape(squareGray, 768, 576);
    ASSERT_GT(square.Height(), 20) << "the title is drawn";

    // The same on the DVD, as the screen shows it.
    std::strncpy(name, PathOf("title.mpg").c_str(), sizeof name - 1);
    ASSERT_EQ(ExportSlideshow(slideshow->Project(), &CreateGoMotionExport, 0, ".mpg", ".mp2", 1, c.flag, nullptr,
                  nullptr, name, 0, 0, nullptr),
        0);
    int shownWidth = 0;
    std::string const shown = ShownDiscFrame(PathOf("title.mpg"), shownWidth, c.displayHeight);
    ASSERT_EQ(shownWidth, c.displayWidth);
    ShapeBox const disc = BrightShape(shown, shownWidth, c.displayHeight);
    double const heightScale = double(c.displayHeight) / 576;
    EXPECT_NEAR(disc.Height() / heightScale, square.Height(), 2.5) << "the title's height";
    EXPECT_GT(square.Height(), 60) << "a large title";
    EXPECT_NEAR((disc.Width() / disc.Height()) / (square.Width() / square.Height()), 1.0, 0.03)
        << "the disc's O " << disc.Width() << " x " << disc.Height() << ", the square film's " << square.Width()
        << " x " << square.Height();
}

INSTANTIATE_TEST_SUITE_P(ExportDriver, DiscPictureShape, ::testing::ValuesIn(kDiscShapes),
    [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(ExportDriver, DiscTitleShape, ::testing::Values(kDiscShapes[0], kDiscShapes[1]),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vistrel::testing
