// The key tracker against real windows: a key is held from its press to its
// release, and a press that closes its window (Escape in a dialog) is not
// taken as held for ever when its release goes where none of the program's
// windows sees it.

#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/KeyTracker.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using vistrel::testing::kStateDeadlineMs;

TEST(KeyTracker, EscapeThatClosesADialogIsNotHeldAfterTheMainWindowTakesOver)
{
    ui::InstallKeyTracker();
    ui::ReleaseAllKeys();
    QWidget main;
    main.resize(300, 200);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main, kStateDeadlineMs));

    // A press and release in the main window: held between them.
    QTest::keyPress(&main, Qt::Key_Escape);
    EXPECT_TRUE(ui::IsKeyDown(ui::VK_ESCAPE));
    QTest::keyRelease(&main, Qt::Key_Escape);
    EXPECT_FALSE(ui::IsKeyDown(ui::VK_ESCAPE));
    EXPECT_TRUE(ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE)) << "the press between two polls counts";
    EXPECT_FALSE(ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE));

    // Escape closes a dialog; the main window is active again before the
    // release, which goes to no window of the program.
    QDialog dialog(&main);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, kStateDeadlineMs));
    QTest::keyPress(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main, kStateDeadlineMs));
    // The window system's word that the active window changed comes in.
    EXPECT_TRUE(QTest::qWaitFor([] { return !ui::IsKeyDown(ui::VK_ESCAPE); }, kStateDeadlineMs));
    EXPECT_TRUE(ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE)) << "its press is still marked";
    EXPECT_FALSE(ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE)) << "a long job that starts now is not stopped";

    // Space held in the main window stays held while nothing changes.
    QTest::keyPress(&main, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui::IsKeyDown(ui::VK_SPACE));
    QTest::keyRelease(&main, Qt::Key_Space);
    EXPECT_FALSE(ui::IsKeyDown(ui::VK_SPACE));
    ui::ReleaseAllKeys();
}

} // namespace
