#include "platform/testing/TestPaths.h"
#include "video/tests/TitleFixture.h"

#include "engine/core/ProgramSettings.h"
#include "video/FrameRenderer.h"
#include "video/Titles.h"
#include "video/VideoFields.h"
#include "video/monitor/MonitorGeometry.h"
#include "video/monitor/VideoMonitor.h"
#include "video/titles/TitleRendering.h"
#include "video/titles/TitleText.h"

#include <QApplication>
#include <QDir>

#include <fstream>

namespace vistrel::testing {
namespace {

class TitleMonitorTest : public TitleFixture {};

TEST_F(TitleMonitorTest, ShowsTheTitleOverThePicture)
{
    ASSERT_TRUE(HaveProgram("convert")) << "ImageMagick's convert is missing: scripts/setup installs it";
    ProjektInfo* rose = PictureProject("rose:", 70, 46);
    PlayListEntry* picture = CreatePlayListEntry(__FILE__, __LINE__, false);
    picture->start = 0;
    picture->end = 88200;
    picture->sourceProjekt = rose;
    picture->sourceTrack = SourceTrack(rose);
    ++picture->sourceTrack->si_Users;
    picture->sourceEnd = 88200;
    AddTail(&FirstTrack(m_show)->playList, &picture->node, &FirstTrack(m_show)->entryCount);

    std::string const path = (m_dir / "title.rtf").string();
    std::ofstream(path, std::ios::binary)
        << "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}{\\colortbl ;\\red255\\green255\\blue255;}"
           "\\pard\\qc\\f0\\fs96\\b\\cf1 Summer 2024\\par}";
    PlayListEntry* title = AddTitle(path, 0, 88200, 1);
    title->sourceProjekt->hasFileName = 1;
    LoadTitleFile(title);
    VideoFlags(*title) = (VideoFlags(*title) & ~kTitleWhiteBackground) | kTitleBlackBackground | kTitleSmoothText;
    TitleRecord& r = *TitleOf(title);
    r.flags |= kTitleOutlineOn | kTitleShadowOn;
    r.outlineWidth = 2;
    r.outlineFill = 1;
    r.outlineColour = 0xFF9E4A; // the accent blue, #4A9EFF
    r.shadowDx = r.shadowDy = 2;
    r.shadowColour = 0x201D1C;
    r.placementY = 0.2f; // vertical placement counts from the bottom
    // Drawn anew with its new look, as the title dialog's OK does: the
    // picture the file's loading drew has neither the outline nor the
    // shadow, and the monitor draws it anew only at a size other than the
    // one it was drawn at.
    ASSERT_NE(RenderTitleToDIB(TitleScratchDocument(), title, 0, 0), 0);

    // The monitor's size makes the titles render anew, which would take an
    // undo step of the slideshow (off in these tests: see TitleFixture).
    MonitorSkin skin = LoadMonitorSkin(1.0);
    ASSERT_FALSE(skin.picture.isNull());
    CGraphics monitor(nullptr, skin);
    monitor.SetDocked(true);
    monitor.resize(skin.picture.size());
    monitor.show();
    QApplication::processEvents();
    RerenderTitles(0, 0);
    ASSERT_NE(title->sourceProjekt->picture, nullptr);
    ASSERT_NE(RenderVideoFrame(m_show, 100), nullptr);
    QApplication::processEvents();

    QImage const shot = monitor.grab().toImage();
    QDir().mkpath(VISTREL_SCREENSHOT_DIR);
    ASSERT_TRUE(shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/video_monitor_title.png"));
    // The title's outline in the accent colour lies over the rose in the
    // lower half of the video area and nowhere in the upper half.
    win::RECT const area = monitor.VideoArea();
    auto accentPixels = [&](int top, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                QColor const c = shot.pixelColor(x, y);
                count += std::abs(c.red() - 0x4A) < 12 && std::abs(c.green() - 0x9E) < 12 && std::abs(c.blue() - 0xFF) < 12;
            }
        return count;
    };
    int const middleRow = (area.top + area.bottom) / 2;
    EXPECT_GT(accentPixels(middleRow, area.bottom), 100);
    EXPECT_EQ(accentPixels(area.top, middleRow), 0);
    QColor const middle = shot.pixelColor((area.left + area.right) / 2, area.top + (area.bottom - area.top) / 3);
    EXPECT_GT(middle.red(), middle.blue() + 30);
}

} // namespace
} // namespace vistrel::testing
