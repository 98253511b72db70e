// The program's start and end as a whole: the application object brings up
// the main window with its project window, takes the command line, and ends
// orderly when the main window is closed.

#include "controls/SkinFiles.h"
#include "controls/tests/SkinTestSupport.h"
#include "engine/core/EngineState.h"
#include "engine/projects/Projects.h"
#include "platform/tests/FileText.h"
#include "platform/ui/Requesters.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/documents/DocTemplate.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/app/Rud4App.h"
#include "shell/mainframe/SplashWnd.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

using vistrel::testing::ProgramHome;
using vistrel::testing::ReadText;

// The QApplication exists before any test begins and is shared by all runs in the process; only
// the CRud4App is made anew for each run.
QApplication& App()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    EXPECT_NE(app, nullptr);
    return *app;
}

// What the poll in RunProgram read from the running program. The counts start at -1, which no real
// count can be, so a run whose loop never started can be told from one that opened nothing and
// reports 0.
struct Seen {
    int slideshows = -1;
    int waveProjekts = -1;
    int childFrames = -1;
    bool frameVisible = false;
    int buttons = -1;
};

// Runs the program with `arguments`; `look` runs once the loop has started,
// then the main window is closed as the user would close it.
int RunProgram(const QStringList& arguments, Seen& seen, const std::function<void(vistrel::CMainFrame&)>& look = {})
{
    // The reset is called on the class, before the application exists: several runs follow each
    // other in one process, and each has to begin like a fresh start.
    vistrel::CSplashWnd::ResetForTests();
    shell::CRud4App application;
    // Start-up may let events through before the loop runs; the look waits
    // for the loop.
    QTimer poll;
    // With interval 0 the timer fires whenever the event loop comes round, so the first look comes
    // as soon as LoopRunning turns true. Earlier ticks return and leave the timer going.
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!application.LoopRunning())
            return;
        // Stopped before anything else, so that events let through by the look or by the closing
        // cannot bring a second pass over the same window.
        poll.stop();
        vistrel::CMainFrame* frame = vistrel::GetMainFrame();
        if (!frame)
            return;
        // The numbers are copied out while the window is alive, because the tests compare them
        // only after Run has returned and the main window is gone.
        const vistrel::EngineInfo* engine = vistrel::Engine();
        seen.slideshows = engine->slideshowCount;
        seen.waveProjekts = engine->waveProjektCount;
        seen.childFrames = int(frame->MdiClient()->Children().size());
        seen.frameVisible = frame->isVisible();
        // Without a tool bar the value stays -1, which differs from a bar holding no buttons.
        seen.buttons = frame->ToolBar() ? frame->ToolBar()->ButtonCount() : -1;
        if (look)
            look(*frame);
        // Closing the main window is what ends the loop; without it Run would not return and the
        // test would hang.
        frame->close();
    });
    poll.start();
    // Run blocks until the program has ended, so the references the lambda holds to seen, look and
    // application stay valid for as long as it can be called.
    return application.Run(App(), arguments);
}

// The whole text has to match, so a message with the wrong path in it does not count as shown.
bool Showed(const ui::ScriptedRequesters& requesters, const std::string& text)
{
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.text == text)
            return true;
    return false;
}

TEST(Application, StartsWithOneSlideshowAndEndsOrderlyWhenTheMainWindowCloses)
{
    ProgramHome home;
    ui::ScriptedRequesters requesters;
    // Planted before the start: the check at the end of this test expects the run to have removed
    // it.
    std::ofstream(home.Path() / "preview.avi") << "left from the last preview";
    Seen seen;
    bool projectShownInFrame = false;
    EXPECT_EQ(RunProgram({}, seen,
                  [&](vistrel::CMainFrame& frame) {
                      // The engine's active project and the window area's active child must point
                      // at each other, and the child must fill the area: its left edge is at 0 and
                      // its bottom right corner is that of the client rectangle. The result is
                      // kept in a flag and checked after the run, which also fails the test if the
                      // look was never called.
                      vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
                      auto* child = frame.MdiClient()->ActiveChild();
                      projectShownInFrame = project && child && project->frameWindow == child
                          && child->ResourceId() == 148 && child->isVisible()
                          && child->geometry().bottomRight() == frame.MdiClient()->rect().bottomRight()
                          && child->geometry().left() == 0;
                      EXPECT_EQ(frame.GetWorkspace(), 0);
                      EXPECT_TRUE(frame.ToolBar()->ButtonChecked(2)) << "the slideshow workspace button is down";
                      EXPECT_FALSE(frame.TimerRunning()) << "the timer runs at rest";
                  }),
        0);
    EXPECT_EQ(seen.slideshows, 1);
    EXPECT_EQ(seen.waveProjekts, 0);
    EXPECT_EQ(seen.childFrames, 1);
    EXPECT_TRUE(seen.frameVisible);
    EXPECT_EQ(seen.buttons, 9);
    EXPECT_TRUE(projectShownInFrame);
    EXPECT_EQ(vistrel::GetMainFrame(), nullptr);
    // Read only after Run has returned, since the file holds NormalAbort=0 for as long as the
    // program runs.
    EXPECT_NE(ReadText(home.Path() / "vistrel.ini").find("NormalAbort=1"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(home.Path() / "preview.avi"));
    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(requesters.Shown().empty()) << requesters.Shown().front().text;
}

// While the program runs, the ini file says the end was not orderly.
TEST(Application, MarksTheRunAsNotYetEndedWhileRunning)
{
    ProgramHome home;
    ui::ScriptedRequesters requesters;
    Seen seen;
    std::string whileRunning;
    // The file has to be read inside the look, as an orderly end replaces the value with 1.
    RunProgram({}, seen, [&](vistrel::CMainFrame&) { whileRunning = ReadText(home.Path() / "vistrel.ini"); });
    EXPECT_NE(whileRunning.find("NormalAbort=0"), std::string::npos);
}

TEST(Application, CommandLineDecidesWhatOpens)
{
    ProgramHome home;
    std::string const wave = (home.Path() / "Take.wav").string();
    // sox writes a real sound of a tenth of a second, stereo with 16 bits at 44100 Hz. The
    // assertion stops the test when the tool fails, since the WaveFile case needs that file.
    ASSERT_EQ(vistrel::testing::RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wave, "synth",
                  "0.1", "sine", "440" }),
        0);
    // The name ends like a sound file but the content is text, so this case fails on what is in
    // the file, not on its name or absence.
    std::ofstream(home.Path() / "notes.wav") << "plain text, not a sound";
    std::string const missing = (home.Path() / "missing.dsq").string();
    std::string const notSound = (home.Path() / "notes.wav").string();
    struct Case {
        const char* name;
        QStringList arguments;
        int slideshows;
        int waveProjekts;
        std::string message;
    };
    // "-export show.dsq" starts with "-e" once joined, so it opens nothing and the file name after
    // it is ignored. The last two cases expect a message and no project.
    const Case cases[] = {
        { "NoArgument", {}, 1, 0, "" },
        { "ExportSwitch", { "-e" }, 0, 0, "" },
        { "ExportSwitchSlashUpper", { "/E" }, 0, 0, "" },
        { "ExportWord", { "-export", "show.dsq" }, 0, 0, "" },
        { "WaveFile", { QString::fromStdString(wave) }, 0, 1, "" },
        { "MissingFile", { QString::fromStdString(missing) }, 0, 0, "The file " + missing + " cannot be opened." },
        { "NotASound", { QString::fromStdString(notSound) }, 0, 0, "The file " + notSound + " cannot be opened." },
    };
    for (const Case& c : cases) {
        // Made anew for each case, so that a message from one case cannot satisfy or spoil the
        // next.
        ui::ScriptedRequesters requesters;
        Seen seen;
        // The code is 0 even for a file that cannot be opened: the user gets a message, but the
        // program itself started and ended normally.
        EXPECT_EQ(RunProgram(c.arguments, seen), 0) << c.name;
        EXPECT_EQ(seen.slideshows, c.slideshows) << c.name;
        EXPECT_EQ(seen.waveProjekts, c.waveProjekts) << c.name;
        if (!c.message.empty()) {
            EXPECT_TRUE(Showed(requesters, c.message)) << c.name;
        } else {
            EXPECT_TRUE(requesters.Shown().empty()) << c.name;
        }
    }
}

// A picture the main window cannot do without ends the start with message
// 2239 naming the file; the program ends with a non-zero code and no
// project.
TEST(Application, MissingSkinPictureEndsTheStartWithItsPath)
{
    for (const char* file : { "DefaultDlgL.bmp", "MainFrameBkgS.bmp", "StartCursor.bmp" }) {
        ProgramHome home;
        // Called for its effect, the result being dropped: the pictures have to be on disk before
        // one can be taken away, which the assertion on remove confirms.
        vistrel::SkinFolder();
        std::filesystem::path const picture = home.Path() / "Bitmaps" / file;
        ASSERT_TRUE(std::filesystem::remove(picture)) << file;
        ui::ScriptedRequesters requesters;
        Seen seen;
        EXPECT_NE(RunProgram({}, seen), 0) << file;
        // The poll fills the fields only once LoopRunning is true, so the untouched -1 proves that
        // the start ended before the loop.
        EXPECT_EQ(seen.slideshows, -1) << "the loop never ran: " << file;
        EXPECT_TRUE(Showed(requesters,
            "File \"" + picture.string()
                + "\" could not be loaded.\nPlease install the program again or contact our Customer Service."))
            << file;
        EXPECT_EQ(vistrel::GetMainFrame(), nullptr);
        // A start that failed must not leave the mark of a run still under way in the ini file.
        EXPECT_EQ(ReadText(home.Path() / "vistrel.ini").find("NormalAbort=0"), std::string::npos) << file;
    }
}

// A tool button the skin has no rectangle for ends the tool bar there; the
// program starts without the remaining buttons.
TEST(Application, MissingToolButtonKeyStartsWithoutTheRemainingButtons)
{
    ProgramHome home;
    std::filesystem::path const layout = vistrel::SkinFolder() / "Surface.ini";
    std::string text = ReadText(layout);
    size_t const at = text.find("TOOLBUTTON_03=");
    ASSERT_NE(at, std::string::npos);
    // Cuts the whole line with its line break: for a key at 100 and a break at 120 the count is
    // 120 + 1 - 100 = 21. The layout's other keys stay in place.
    text.erase(at, text.find('\n', at) + 1 - at);
    std::ofstream(layout, std::ios::binary | std::ios::trunc) << text;
    ui::ScriptedRequesters requesters;
    Seen seen;
    EXPECT_EQ(RunProgram({}, seen), 0);
    // A full layout gives nine buttons. One line is gone, yet six buttons are missing, which shows
    // that the bar stops at the gap and does not skip over it.
    EXPECT_EQ(seen.buttons, 3);
    EXPECT_EQ(seen.slideshows, 1);
    EXPECT_TRUE(requesters.Shown().empty());
}

}  // namespace
