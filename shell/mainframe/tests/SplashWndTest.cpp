/*
 * Checks that the splash window shows the skin's picture at its own size, sits centred in the work
 * area, comes up once until reset, and stays away when switched off or when its picture can't be
 * loaded. CSplashWnd is driven through static calls whose state outlives a test, so the fixture
 * resets it before and after and points VISTREL_HOME at a temporary folder. Tests prepare the
 * folder or screen first, then enable and show, and read the outcome from SplashWindow(), where
 * null means no splash.
 */
#include "platform/testing/TestPaths.h"
#include "shell/mainframe/SplashWnd.h"

#include "shell/mainframe/ScreenMetrics.h"

#include "controls/SkinFiles.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"

#include <QCoreApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace vistrel {
namespace {

class Splash : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied into a string before setenv, which may invalidate the pointer from
        // getenv. An unset variable gives null, which std::string can't be built from, so it is
        // kept as empty.
        const char* old = std::getenv("VISTREL_HOME");
        m_old = old ? old : "";
        setenv("VISTREL_HOME", m_home.Path().c_str(), 1);
        CSplashWnd::ResetForTests();
    }
    void TearDown() override
    {
        CSplashWnd::ResetForTests();
        // The switch is process-wide, so it is left off for tests that run later.
        CSplashWnd::EnableSplash(false);
        setenv("VISTREL_HOME", m_old.c_str(), 1);
    }
    testing::TempDir m_home;
    std::string m_old;
};

TEST_F(Splash, ShowsTheSkinPictureOnce)
{
    SkinFolder();
    CSplashWnd::EnableSplash(true);
    CSplashWnd::ShowSplash(nullptr);
    CSplashWnd* splash = CSplashWnd::SplashWindow();
    ASSERT_NE(splash, nullptr);
    ASSERT_TRUE(splash->Picture());
    EXPECT_EQ(splash->size(), QSize(splash->Picture()->GetWidth(), splash->Picture()->GetHeight()));
    QCoreApplication::processEvents();
    // QImage treats images of different formats as unequal, so the grab is converted before it is
    // compared.
    QImage shot = splash->grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/splash.png");
    EXPECT_EQ(shot, splash->Picture()->ToImage());
    // Made once per run.
    CSplashWnd::HideSplash();
    EXPECT_EQ(CSplashWnd::SplashWindow(), nullptr);
    // The splash is still enabled, so the null window comes from the earlier showing. The loop in
    // the next test calls ResetForTests for this reason.
    CSplashWnd::ShowSplash(nullptr);
    EXPECT_EQ(CSplashWnd::SplashWindow(), nullptr);
}

// The splash stands in the middle of the screen the program is given (its
// work area, without the panels), whatever that screen's size.
TEST_F(Splash, IsCentredOnTheScreensWorkArea)
{
    SkinFolder();
    struct Case {
        const char* name;
        ScreenInfo screen;
    };
    auto screen = [](int width, int height, win::RECT work) {
        ScreenInfo info;
        info.width = width;
        info.height = height;
        info.workArea = work;
        return info;
    };
    const Case cases[] = {
        { "Laptop", screen(1280, 800, { 0, 0, 1280, 800 }) },
        { "FullHdWithPanel", screen(1920, 1080, { 0, 0, 1920, 1040 }) },
        { "PanelAtTheLeft", screen(1024, 768, { 64, 0, 1024, 768 }) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetScreenInfoForTests(&c.screen);
        CSplashWnd::ResetForTests();
        CSplashWnd::EnableSplash(true);
        CSplashWnd::ShowSplash(nullptr);
        CSplashWnd* splash = CSplashWnd::SplashWindow();
        ASSERT_NE(splash, nullptr);
        // RECT holds edges while QRect takes a size: PanelAtTheLeft gives 1024 - 64 = 960 by 768,
        // starting at x 64.
        QRect const work(c.screen.workArea.left, c.screen.workArea.top,
                         c.screen.workArea.right - c.screen.workArea.left,
                         c.screen.workArea.bottom - c.screen.workArea.top);
        QRect const frame = splash->frameGeometry();
        EXPECT_TRUE(work.contains(frame)) << frame.x() << "," << frame.y();
        // Equal margins left and right, above and below (one pixel apart
        // for an odd leftover).
        EXPECT_LE(std::abs((frame.left() - work.left()) - (work.right() - frame.right())), 1);
        EXPECT_LE(std::abs((frame.top() - work.top()) - (work.bottom() - frame.bottom())), 1);
        CSplashWnd::HideSplash();
    }
    SetScreenInfoForTests(nullptr);
}

TEST_F(Splash, DisabledShowsNothingAndAMissingPictureIsReported)
{
    ui::ScriptedRequesters requesters;
    CSplashWnd::EnableSplash(false);
    CSplashWnd::ShowSplash(nullptr);
    EXPECT_EQ(CSplashWnd::SplashWindow(), nullptr);
    EXPECT_TRUE(requesters.Shown().empty());

    // The folder exists but holds no bitmap, so enabling the splash leads to a failed load: no
    // window and one message.
    std::filesystem::create_directories(m_home.Path() / "Bitmaps" / "Default");
    CSplashWnd::EnableSplash(true);
    CSplashWnd::ShowSplash(nullptr);
    EXPECT_EQ(CSplashWnd::SplashWindow(), nullptr);
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_NE(requesters.Shown()[0].text.find("SplashScreen.bmp\" could not be loaded."), std::string::npos);
}

}  // namespace
}  // namespace vistrel
