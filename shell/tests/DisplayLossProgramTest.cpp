// The display goes away under the running program (the session logs out, a
// remote X server is lost): Qt's X plug-in ends the process with exit(1)
// from inside the message loop. The program has two slideshows open, each
// saved and changed since; it must end without a sanitizer report and
// leave both files as they were. The program runs in a fresh process of
// this test program on a private Xvfb, which the test kills.

#include "engine/projects/ProjektInfo.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/tests/FileText.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/app/Rud4App.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/ScreenMetrics.h"
#include "shell/mainframe/SplashWnd.h"
#include "shell/tests/ChildCase.h"
#include "shell/tests/DiscSupport.h"
#include "shell/tests/FileManagerSupport.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/PrivateXServer.h"
#include "shell/tests/Settle.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Set for the child: the folder the test reads after it (the child's own
// program folder is below it).
constexpr const char* kDisplayLossVariable = "VISTREL_DISPLAY_LOSS_FOLDER";
constexpr const char* kReadyFile = "ready.txt";
const char* const kShows[] = { "First.dsq", "Second.dsq" };

// Run in a fresh process by the test below, on the private X server: two
// slideshows, each saved under its own name and changed after, then the
// program waits for the display to go.
void LoseTheDisplayInAChild()
{
    fs::path const home = std::getenv(kDisplayLossVariable);
    vistrel::testing::MakeGradientPhotos(home / "Pictures", { "Beach.jpg", "Forest.jpg" });
    vistrel::ScreenInfo screen;
    screen.width = 1280;
    screen.height = 800;
    screen.workArea = { 0, 0, 1280, 800 };
    screen.bitsPerPixel = 32;
    vistrel::SetScreenInfoForTests(&screen);
    vistrel::CSplashWnd::ResetForTests();
    ui::ScriptedRequesters requesters;
    for (const char* show : kShows)
        requesters.QueueFileDialogAnswer({ true, { (home / show).string() }, 0 });

    shell::CRud4App application;
    QTimer start;
    start.setInterval(10);
    QObject::connect(&start, &QTimer::timeout, [&] {
        vistrel::CMainFrame* frame = vistrel::GetMainFrame();
        if (!application.LoopRunning() || !frame)
            return;
        start.stop();
        vistrel::testing::SettleUntil([&] { return frame->window()->isActiveWindow(); }, 5000);
        const char* const pictures[] = { "Beach.jpg", "Forest.jpg" };
        for (int i = 0; i < 2; ++i) {
            if (i == 1)
                vistrel::testing::ChooseFromToolMenu(*frame, 0, { "New slideshow" });
            vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
            shell::CRud4View* view = vistrel::testing::ViewOf(project);
            ASSERT_NE(view, nullptr);
            vistrel::testing::ChooseFromToolMenu(*frame, 0, { "Save slideshow as..." });
            vistrel::testing::Settle();
            std::error_code error;
            fs::copy_file(home / kShows[i], home / (std::string(kShows[i]) + ".before"), error);
            ASSERT_FALSE(error) << kShows[i] << " was not saved";
            ASSERT_TRUE(vistrel::testing::DropFiles(*view, { (home / "Pictures" / pictures[i]).string() }));
            vistrel::testing::Settle();
            EXPECT_GT(project->changeCounter, 0);
        }
        std::ofstream(home / kReadyFile) << "ready";
    });
    start.start();
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    application.Run(*app, {});
    ADD_FAILURE() << "the program's loop ended with the display there";
}

class DisplayLossChildRun : public ::testing::Test {
    void TestBody() override { LoseTheDisplayInAChild(); }
};
const bool kDisplayLossChildRunRegistered = [] {
    if (!std::getenv(kDisplayLossVariable))
        return false;
    ::testing::RegisterTest("DisplayLossChild", "TwoSlideshowsOpen", nullptr, nullptr, __FILE__, __LINE__,
        [] { return new DisplayLossChildRun; });
    return true;
}();

TEST(DisplayLoss, TheProgramEndsWithoutASanitizerReportAndLeavesTheFilesAsTheyWere)
{
    vistrel::testing::TempDir home;
    vistrel::testing::PrivateXServer display;
    ASSERT_TRUE(display.Running()) << "Xvfb did not start";
    fs::path const errors = home.Path() / "errors.txt";
    // The display is killed from a thread of its own once the child is
    // ready; the child runs until the display is gone. A child that ended
    // (or was ended by the deadline) before it was ready leaves the display.
    std::atomic<bool> childEnded = false;
    std::thread killer([&] {
        while (!childEnded && !fs::exists(home.Path() / kReadyFile))
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (childEnded)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        display.Kill();
    });
    int const code = vistrel::testing::RunChildCase("DisplayLossChild.*",
        { { "VISTREL_HOME", home.Path().string() }, { kDisplayLossVariable, home.Path().string() }, { "VISTREL_TEST_QPA_PLATFORM", "xcb" },
            { "DISPLAY", display.Name() }, { "ASAN_OPTIONS", vistrel::testing::LenientStringSanitizerOptions() } },
        errors, vistrel::testing::kWholeProgramDeadline);
    childEnded = true;
    killer.join();
    std::string const said = vistrel::testing::ReadText(errors);
    ASSERT_TRUE(fs::exists(home.Path() / kReadyFile)) << said;
    // Qt's plug-in ends the process with 1.
    EXPECT_EQ(code, 1) << said;
    for (const char* report : { "Sanitizer", "runtime error" })
        EXPECT_EQ(said.find(report), std::string::npos) << said;
    for (const char* show : kShows) {
        std::string const before = vistrel::testing::ReadText(home.Path() / (std::string(show) + ".before"));
        EXPECT_FALSE(before.empty()) << show;
        EXPECT_TRUE(vistrel::testing::ReadText(home.Path() / show) == before) << show << " was written over";
    }
}

} // namespace
