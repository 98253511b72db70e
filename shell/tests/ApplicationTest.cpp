/*
 * Runs shell::Application and shell::RunApplication on the QApplication that already exists when a
 * test starts. Run() blocks in the event loop, so each test first queues a zero-delay timer. Its
 * callback fires once the loop turns, looks at the window or the opened project where the test
 * needs them, and ends the loop by closing the window or calling exit. What it saw is kept in
 * locals and checked after the loop has returned.
 */
#include "shell/Application.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/Requesters.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/StartWindow.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

TEST(Application, StartsOffscreenAndEndsWithZeroWhenItsWindowCloses)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    shell::Application application(*app, { "show.dsq" });
    EXPECT_EQ(QCoreApplication::applicationName(), "Vistrel");
    EXPECT_EQ(QCoreApplication::organizationName(), "Vistrel");
    EXPECT_EQ(application.Arguments(), QStringList({ "show.dsq" }));
    EXPECT_EQ(ui::InstalledRequesterBackend(), nullptr) << "offscreen, no Qt dialog may wait for an answer";

    QString title;
    bool visible = false;
    bool hasCentralArea = false;
    QTimer::singleShot(0, [&] {
        shell::StartWindow* window = application.Window();
        ASSERT_NE(window, nullptr);
        title = window->windowTitle();
        visible = window->isVisible();
        hasCentralArea = window->centralWidget() != nullptr;
        window->close();
    });
    EXPECT_EQ(application.Run(), 0);
    EXPECT_EQ(title, "Vistrel");
    EXPECT_TRUE(visible);
    EXPECT_TRUE(hasCentralArea);
    // The window is gone once Run() has returned, which is why title, visibility and central area
    // were copied out inside the callback.
    EXPECT_EQ(application.Window(), nullptr);
}

TEST(Application, RunApplicationReturnsTheLoopsExitCode)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    // Queued rather than called directly, because exit has no effect before the loop runs. The 3
    // cannot be mistaken for the 0 of an ordinary close.
    QTimer::singleShot(0, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(shell::RunApplication(*app, {}), 3);
}

// The file named on the command line opens as the program's own open opens
// it; one that cannot be opened is reported and the program runs on.
TEST(Application, OpensTheFileNamedOnTheCommandLine)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    vistrel::testing::TempDir dir;
    std::string const wave = (dir / "Take.wav").string();
    ASSERT_EQ(vistrel::testing::RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wave, "synth",
                  "0.1", "sine", "440" }),
        0);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // program tries to read it.
    std::ofstream(dir / "notes.wav") << "plain text, not a sound";
    struct Case {
        const char* name;
        std::string path;
        bool opens;
    };
    const Case cases[] = {
        { "WaveFile", wave, true },
        { "Missing", (dir / "missing.wav").string(), false },
        { "NotASound", (dir / "notes.wav").string(), false },
    };
    for (const Case& c : cases) {
        // New for each case, so Shown() holds only this case's messages, and declared before the
        // application so that it outlives it.
        ui::ScriptedRequesters requesters;
        shell::Application application(*app, { QString::fromStdString(c.path) });
        bool opened = false;
        QTimer::singleShot(0, [&] {
            opened = application.OpenedProjekt() != nullptr;
            application.Window()->close();
        });
        EXPECT_EQ(application.Run(), 0) << c.name;
        EXPECT_EQ(opened, c.opens) << c.name;
        bool reported = false;
        for (const ui::ShownRequest& shown : requesters.Shown())
            reported = reported || shown.text == "The file " + c.path + " cannot be opened.";
        EXPECT_EQ(reported, !c.opens) << c.name;
    }
}
