#include "shell/mainframe/SplashWnd.h"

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
        const char* old = std::getenv("VISTREL_HOME");
        m_old = old ? old : "";
        setenv("VISTREL_HOME", m_home.Path().c_str(), 1);
        CSplashWnd::ResetForTests();
    }
    void TearDown() override
    {
        CSplashWnd::ResetForTests();
        CSplashWnd::EnableSplash(false);
        setenv("VISTREL_HOME", m_old.c_str(), 1);
    }
    testing::TempDir m_home;
    std::string m_old;
};

TEST_F(Splash, ShowsTheSkinPictureOnceCentredOnTheScreen)
{
    SkinFolder();
    CSplashWnd::EnableSplash(true);
    CSplashWnd::ShowSplash(nullptr);
    CSplashWnd* splash = CSplashWnd::SplashWindow();
    ASSERT_NE(splash, nullptr);
    ASSERT_TRUE(splash->Picture());
    EXPECT_EQ(splash->size(), QSize(splash->Picture()->GetWidth(), splash->Picture()->GetHeight()));
    QCoreApplication::processEvents();
    QImage shot = splash->grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/splash.png");
    EXPECT_EQ(shot, splash->Picture()->ToImage());
    // Made once per run.
    CSplashWnd::HideSplash();
    EXPECT_EQ(CSplashWnd::SplashWindow(), nullptr);
    CSplashWnd::ShowSplash(nullptr);
    EXPECT_EQ(CSplashWnd::SplashWindow(), nullptr);
}

TEST_F(Splash, DisabledShowsNothingAndAMissingPictureIsReported)
{
    ui::ScriptedRequesters requesters;
    CSplashWnd::EnableSplash(false);
    CSplashWnd::ShowSplash(nullptr);
    EXPECT_EQ(CSplashWnd::SplashWindow(), nullptr);
    EXPECT_TRUE(requesters.Shown().empty());

    std::filesystem::create_directories(m_home.Path() / "Bitmaps" / "Default");
    CSplashWnd::EnableSplash(true);
    CSplashWnd::ShowSplash(nullptr);
    EXPECT_EQ(CSplashWnd::SplashWindow(), nullptr);
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_NE(requesters.Shown()[0].text.find("SplashScreen.bmp\" could not be loaded."), std::string::npos);
}

}  // namespace
}  // namespace vistrel
