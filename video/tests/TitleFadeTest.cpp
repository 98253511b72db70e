#include "video/tests/TitleFixture.h"

#include "video/GraphicBuffers.h"
#include "video/Titles.h"
#include "video/VideoFields.h"
#include "video/titles/TitleRendering.h"

#include <algorithm>
#include <fstream>

namespace vistrel::testing {
namespace {

class TitleFadeTest : public TitleFixture {};

// The brightest and the darkest byte of a frame.
std::pair<int, int> FrameRange(const PackedDIB* frame)
{
    int lowest = 255, highest = 0;
    for (int y = 0; y < DIBHeight(frame); ++y)
        for (int x = 0; x < DIBWidth(frame); ++x)
            for (int c : PixelAt(frame, x, y)) {
                lowest = std::min(lowest, c);
                highest = std::max(highest, c);
            }
    return { lowest, highest };
}

// White letters fading in over a grey photo: at the start of the fade the
// photo shows alone, half-way the letters are half-way between the grey and
// white, after the fade they are white. The fade is the title's opacity, so
// the letters never turn darker than the photo under them.
TEST_F(TitleFadeTest, AFadeInBlendsTheLettersOverThePictureByTheFadesLevel)
{
    ASSERT_TRUE(HaveProgram("convert")) << "ImageMagick's convert is missing: scripts/setup installs it";
    ProjektInfo* grey = PictureProject("xc:gray50", 64, 48);
    PlayListEntry* picture = CreatePlayListEntry(__FILE__, __LINE__, false);
    picture->start = 0;
    picture->end = 88200;
    picture->sourceProjekt = grey;
    picture->sourceTrack = SourceTrack(grey);
    ++picture->sourceTrack->si_Users;
    picture->sourceEnd = 88200;
    AddTail(&FirstTrack(m_show)->playList, &picture->node, &FirstTrack(m_show)->entryCount);

    std::string const path = (m_dir / "fade.rtf").string();
    std::ofstream(path, std::ios::binary)
        << "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}{\\colortbl ;\\red255\\green255\\blue255;}"
           "\\pard\\qc\\f0\\fs144\\b\\cf1 HHHH\\par}";
    PlayListEntry* title = AddTitle(path, 0, 88200, 1);
    title->sourceProjekt->hasFileName = 1;
    LoadTitleFile(title);
    VideoFlags(*title) = (VideoFlags(*title) & ~kTitleWhiteBackground) | kTitleBlackBackground | kTitleSmoothText;
    title->fadeIn = 44100;
    ASSERT_NE(RenderTitleToDIB(TitleScratchDocument(), title, 320, 240), 0);

    CGraphicBuffers buffers;
    buffers.Resize(320, 240);
    auto compose = [&](int32_t time) {
        PackedDIB* frame = ComposeFrame(m_show, time, nullptr, { 0, 0, 320, 240 }, buffers.Buffers(), nullptr);
        EXPECT_NE(frame, nullptr);
        return frame ? FrameRange(frame) : std::pair { 0, 0 };
    };
    auto const [startLow, startHigh] = compose(0);
    EXPECT_GE(startLow, 120) << "letters darker than the photo at the fade's start";
    EXPECT_LE(startHigh, 135) << "letters showing at the fade's start";
    auto const [halfLow, halfHigh] = compose(22050);
    EXPECT_GE(halfLow, 120) << "letters darker than the photo half-way";
    EXPECT_GE(halfHigh, 175);
    EXPECT_LE(halfHigh, 205);
    auto const [fullLow, fullHigh] = compose(66150);
    EXPECT_GE(fullLow, 120);
    EXPECT_GE(fullHigh, 250);
}

} // namespace
} // namespace vistrel::testing
