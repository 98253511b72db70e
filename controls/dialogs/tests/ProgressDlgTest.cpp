/*
 * Checks the progress dialog both through its callback interface and directly, and then the
 * arithmetic behind it. Through the callback, Begin makes the window and picks a divisor from the
 * range, SetPos scales each position onto the bar and the percentage label, KeepGoing polls for a
 * cancel, and End posts the close. That last step needs the event loop to run before its effect
 * can be seen. The arithmetic is tested on plain numbers and strings, with no window.
 */
#include "controls/dialogs/ProgressDlg.h"
#include "controls/dialogs/ProgressRules.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace vistrel {
namespace {

// The label's object name is its control number as text. The lookup is not checked, so a renamed
// label crashes the test instead of failing an expectation.
QString PercentText(CProgressDlg1& dialog) { return dialog.findChild<QLabel*>(QStringLiteral("1004"))->text(); }

TEST(ProgressDlg, ALargeRangeIsDividedToAThousandSteps)
{
    CProgressDlg1 progress;
    CUserInterfaceCallback& callback = progress;
    EXPECT_EQ(callback.Begin("Export", 0, 1000000), win::S_OK);
    ASSERT_TRUE(progress.WindowExists()) << "Begin makes the window";
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("Export"));
    EXPECT_EQ(progress.Divisor(), 1000);
    EXPECT_EQ(progress.Bar()->minimum(), 0);
    EXPECT_EQ(progress.Bar()->maximum(), 1000);
    EXPECT_EQ(progress.Bar()->value(), 0);
    // With a divisor of 1000, position 500000 lands on bar step 500.
    callback.SetPos(500000);
    EXPECT_EQ(progress.Bar()->value(), 500);
    EXPECT_EQ(PercentText(progress), QStringLiteral("50%"));
    // Both results round down: 999999 / 1000 is 999, and the label must not show 100% before the
    // end is reached.
    callback.SetPos(999999);
    EXPECT_EQ(progress.Bar()->value(), 999);
    EXPECT_EQ(PercentText(progress), QStringLiteral("99%"));
}

TEST(ProgressDlg, ASmallRangeKeepsItsPositions)
{
    CProgressDlg1 progress;
    CUserInterfaceCallback& callback = progress;
    // A null title falls back to the default one, and a range of 100 is small enough to go to the
    // bar undivided.
    callback.Begin(nullptr, 0, 100);
    EXPECT_EQ(progress.Divisor(), 1);
    EXPECT_EQ(progress.Bar()->maximum(), 100);
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("Progress dialog"));
    callback.SetPos(42);
    EXPECT_EQ(progress.Bar()->value(), 42);
    EXPECT_EQ(PercentText(progress), QStringLiteral("42%"));
    callback.SetPos(100);
    EXPECT_EQ(PercentText(progress), QStringLiteral("100%"));
}

TEST(ProgressDlg, CancelIsReportedOnceAndTheWindowStays)
{
    CProgressDlg1 progress;
    CUserInterfaceCallback& callback = progress;
    callback.Begin("Mixdown", 0, 1000);
    EXPECT_EQ(callback.KeepGoing(), 1);
    QTest::mouseClick(progress.findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
    EXPECT_EQ(callback.KeepGoing(), 0);
    // Reading the flag resets it, so a caller has to act on the first 0 it gets; the next call
    // reports 1 again.
    EXPECT_EQ(callback.KeepGoing(), 1) << "the flag is cleared when read";
    EXPECT_TRUE(progress.isVisible());
    // Escape raises the same flag as the button.
    QTest::keyClick(&progress, Qt::Key_Escape);
    EXPECT_EQ(callback.KeepGoing(), 0);
}

TEST(ProgressDlg, TheTitleCarriesThePercentageAndSamePercentagesChangeNothing)
{
    CProgressDlg1 progress("%d%c of notes.wav");
    progress.Create(nullptr);
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("0% of notes.wav"));
    // The spy starts after Create, so the initial "0%" title is not counted. Of the two calls with
    // 30, just the first may change the title.
    QSignalSpy titles(&progress, &QWidget::windowTitleChanged);
    progress.SetPosition(30);
    progress.SetPosition(30);
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("30% of notes.wav"));
    EXPECT_EQ(titles.count(), 1);
    progress.SetPosition(31);
    EXPECT_EQ(titles.count(), 2);
}

TEST(ProgressDlg, EndClosesOnceBackInTheEventLoop)
{
    // Declared before the dialog so that it is destroyed after it: a QWidget deletes the children
    // it still has, and the dialog lives on the stack.
    auto owner = std::make_unique<QWidget>();
    CProgressDlg1 progress;
    ASSERT_EQ(progress.Create(owner.get()), 1);
    CUserInterfaceCallback& callback = progress;
    EXPECT_EQ(callback.End(), win::S_OK);
    EXPECT_TRUE(progress.isVisible()) << "posted, not at once";
    QApplication::processEvents();
    EXPECT_FALSE(progress.isVisible());
    EXPECT_FALSE(progress.WindowExists());
    // Calls that arrive after the window has gone still return S_OK but leave the title alone, so
    // a job may go on reporting after End.
    EXPECT_EQ(callback.SetPos(10), win::S_OK);
    EXPECT_EQ(callback.SetText("ignored"), win::S_OK);
    EXPECT_NE(progress.windowTitle(), QStringLiteral("ignored"));
    EXPECT_TRUE(owner->isEnabled());
}

TEST(ProgressDlg, AnErrorIsShownWithTheErrorIcon)
{
    ui::ScriptedRequesters requesters;
    CProgressDlg1 progress;
    CUserInterfaceCallback& callback = progress;
    callback.Begin("Import", 0, 10);
    // A null message shows nothing, which is why one requester is expected after two calls.
    callback.ShowError(nullptr);
    callback.ShowError("The file could not be read.");
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].text, "The file could not be read.");
    EXPECT_EQ(requesters.Shown()[0].type & ui::MB_ICONMASK, ui::MB_ICONERROR);
    EXPECT_EQ(callback.Notify(1, 2, 3), win::S_OK);
}

TEST(ProgressRules, PercentFormatAndTimeLeft)
{
    EXPECT_EQ(ProgressPercent(50, 0, 100), 50);
    EXPECT_EQ(ProgressPercent(100, 0, 100), 100);
    EXPECT_EQ(ProgressPercent(150, 0, 100), 50) << "past the end wraps, as the percentage always did";
    // An empty range gives 0 instead of dividing by zero.
    EXPECT_EQ(ProgressPercent(5, 5, 5), 0);
    // The number and the percent sign are filled in and "%%" becomes "%", while "%s" stays as it
    // is.
    EXPECT_EQ(FillPercentFormat("%ld%c - 100%% of %s", 7), "7% - 100% of %s");
    EXPECT_EQ(FillPercentFormat("copy %n", 7), "copy %n") << "never handed to printf";
    EXPECT_EQ(ProgressDivisor(0, 32768), 1);
    // 32768 is the last range left undivided; one more gives 32769 / 1000, rounded down to 32.
    EXPECT_EQ(ProgressDivisor(0, 32769), 32);
    EXPECT_EQ(ProgressDivisor(0, 1000000), 1000);
    // No estimate is given this early, nor below at position 0, where there is no progress to
    // project from.
    EXPECT_EQ(TimeLeftText(500, 10, 100), "");
    EXPECT_EQ(TimeLeftText(10000, 0, 100), "");
    // 10 seconds for 25 of 100 leaves 75, so 30 seconds. In the next case 60 seconds for 1 leaves
    // 99 minutes, shown with hours.
    EXPECT_EQ(TimeLeftText(10000, 25, 100), "Time left: 0:30");
    EXPECT_EQ(TimeLeftText(60000, 1, 100), "Time left: 1:39:00");
}

TEST(ProgressDlg, Screenshot)
{
    CProgressDlg1 progress("Export: %d%c");
    progress.Create(nullptr);
    progress.SetPosition(64);
    QApplication::processEvents();
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    EXPECT_TRUE(progress.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/progress.png"));
}

} // namespace
} // namespace vistrel
