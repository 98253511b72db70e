// The "Video performance monitor": its rows follow the stage stop-watches,
// its check box switches their recording, its period lives in the profile.

#include "platform/ProgramFolder.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/win/Profile.h"
#include "video/PerformanceDialog.h"
#include "video/StopWatch.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace vistrel {
namespace {

    // Opens the monitor with the same toggle call that closes it, drives its child widgets by id
    // and compares what they show with the stage stop-watches. The stop-watches, the open dialog
    // and the program's ini file outlive a single test, so SetUp brings the watches and the ini
    // file to a known state and TearDown closes what a test left open. A test body holds up the
    // event loop, so timer events arrive only where a test calls processEvents.
    class PerformanceDialog : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ResetVideoStopWatches();
            EnableVideoStopWatches(true);
            // Without the ini file no period saved by an earlier test can reach the next dialog. A
            // missing file is no error for remove().
            std::filesystem::remove(ProgramIniPath());
        }
        void TearDown() override
        {
            // The call is a toggle: without this check it would open a new dialog after a test
            // that had already closed its own.
            if (VideoPerformanceDialog())
                ToggleVideoPerformanceDialog(nullptr);
            QApplication::processEvents();
            ResetVideoStopWatches();
            EnableVideoStopWatches(true);
        }

        /// One measurement of `ms` milliseconds (at least) in `stage`.
        static void Measure(VideoStage stage, int ms)
        {
            VideoStopWatch(stage).Start();
            // sleep_for waits at least this long and may overrun, so the tests can rely on a lower
            // bound only.
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            VideoStopWatch(stage).Stop();
        }

        // Widgets carry their control id, in decimal, as their object name. The dialog must be
        // open when this is called; an id without a child of type T gives null.
        template <class T> T* Child(int id) { return VideoPerformanceDialog()->findChild<T*>(QString::number(id)); }

        // Handed to the toggle call as the dialog's parent. As a fixture member it is destroyed
        // after TearDown, when the dialog is already closed.
        QWidget owner;
    };

    TEST_F(PerformanceDialog, CommandOpensAndAgainClosesIt)
    {
        EXPECT_EQ(VideoPerformanceDialog(), nullptr);
        UpdateVideoPerformanceDialog(); // nothing open: nothing happens
        ToggleVideoPerformanceDialog(&owner);
        ASSERT_NE(VideoPerformanceDialog(), nullptr);
        EXPECT_TRUE(VideoPerformanceDialog()->isVisible());
        EXPECT_EQ(VideoPerformanceDialog()->windowTitle(), "Video performance monitor");
        ToggleVideoPerformanceDialog(&owner);
        EXPECT_EQ(VideoPerformanceDialog(), nullptr);
    }

    TEST_F(PerformanceDialog, RowsShowEachStagesReportAndLastMeasurement)
    {
        ToggleVideoPerformanceDialog(&owner);
        CPerformance* dialog = VideoPerformanceDialog();
        ASSERT_NE(dialog, nullptr);
        Measure(VideoStage::Mix, 30);
        Measure(VideoStage::PaintVideo, 5);
        UpdateVideoPerformanceDialog();
        // A row's index is also the number of its stage. The bar is compared with the watch, not
        // with the time slept: if Mix slept 30 ms but measured 34, its bar must read 34, and after
        // 130 ms it must read 100.
        for (int32_t row = 0; row < kPerformanceRowCount; ++row) {
            CStopWatch& watch = VideoStopWatch(VideoStage(row));
            EXPECT_TRUE(dialog->RowVisible(row));
            EXPECT_EQ(dialog->RowText(row).toStdString(), watch.GetReportText()) << row;
            // The bar ends at 100 ms, which a busy machine's 30 ms may pass.
            EXPECT_EQ(dialog->RowBarValue(row), std::min(int(watch.GetCurrent()), 100)) << row;
        }
        EXPECT_GE(dialog->RowBarValue(int32_t(VideoStage::Mix)), 30);
        EXPECT_EQ(dialog->RowBarValue(int32_t(VideoStage::DrawBmpAvi)), 0);

        // The timer refills the rows on its own.
        Measure(VideoStage::DrawBmpAvi, 20);
        // A stopped timer ends the test here instead of letting the loop below run into its
        // deadline.
        ASSERT_TRUE(dialog->TimerRunning());
        QDeadlineTimer const refilled(testing::kStateDeadlineMs);
        // Polls until row 0 shows the 20 ms just measured or the deadline passes. processEvents
        // delivers the due timer event; with the sleep alone the row would not change.
        while (dialog->RowBarValue(0) < 20 && !refilled.hasExpired()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            QApplication::processEvents();
        }
        EXPECT_GE(dialog->RowBarValue(0), 20);
    }

    TEST_F(PerformanceDialog, CheckBoxSwitchesRecordingAndResetClears)
    {
        ToggleVideoPerformanceDialog(&owner);
        auto* check = Child<QCheckBox>(CPerformance::kEnableCheck);
        ASSERT_NE(check, nullptr);
        // The box works in reverse: unchecked means that recording is on, and its text names what
        // the next click does.
        EXPECT_FALSE(check->isChecked());
        EXPECT_EQ(check->text(), "Disable");
        EXPECT_TRUE(VideoPerformanceDialog()->TimerRunning());

        check->click();
        EXPECT_EQ(check->text(), "Enable");
        EXPECT_FALSE(VideoPerformanceDialog()->TimerRunning());
        for (int32_t i = 0; i < kVideoStageCount; ++i)
            EXPECT_FALSE(VideoStopWatch(VideoStage(i)).IsEnabled()) << i;
        Measure(VideoStage::Mix, 1);
        EXPECT_EQ(VideoStopWatch(VideoStage::Mix).GetCount(), 0);

        check->click();
        EXPECT_EQ(check->text(), "Disable");
        EXPECT_TRUE(VideoPerformanceDialog()->TimerRunning());
        Measure(VideoStage::Mix, 1);
        // The count is 1, not 2: the measurement made while recording was off stays lost.
        EXPECT_EQ(VideoStopWatch(VideoStage::Mix).GetCount(), 1);

        Child<QPushButton>(CPerformance::kResetButton)->click();
        EXPECT_EQ(VideoStopWatch(VideoStage::Mix).GetCount(), 0);
    }

    TEST_F(PerformanceDialog, OpensUncheckedWhenRecordingIsOffAndRunsNoTimer)
    {
        // Comes before the opening, because the dialog takes its state from the stop-watches and
        // must not switch them back on.
        EnableVideoStopWatches(false);
        ToggleVideoPerformanceDialog(&owner);
        EXPECT_TRUE(Child<QCheckBox>(CPerformance::kEnableCheck)->isChecked());
        EXPECT_EQ(Child<QCheckBox>(CPerformance::kEnableCheck)->text(), "Enable");
        EXPECT_FALSE(VideoPerformanceDialog()->TimerRunning());
    }

    TEST_F(PerformanceDialog, PeriodComesFromTheProfileAndGoesBackOnClosing)
    {
        std::string const ini = ProgramIniPath().string();
        // SetUp deleted the ini file, so 250 can come only from here, and it has to be there
        // before the dialog opens.
        win::WritePrivateProfileString("Video Settings", "Performance Update Period", "250", ini.c_str());
        ToggleVideoPerformanceDialog(&owner);
        EXPECT_EQ(VideoPerformanceDialog()->Period(), 250);
        auto* edit = Child<QLineEdit>(CPerformance::kPeriodEdit);
        EXPECT_EQ(edit->text(), "250");
        // Out of range: kept as it was.
        edit->setText("0");
        Child<QPushButton>(CPerformance::kSetPeriodButton)->click();
        EXPECT_EQ(VideoPerformanceDialog()->Period(), 250);
        edit->setText("1000");
        Child<QPushButton>(CPerformance::kSetPeriodButton)->click();
        EXPECT_EQ(VideoPerformanceDialog()->Period(), 1000);
        ToggleVideoPerformanceDialog(&owner);
        // The default of 0 tells a missing key from a saved one; 1000 shows that closing replaced
        // the 250 from the start.
        EXPECT_EQ(win::GetPrivateProfileInt("Video Settings", "Performance Update Period", 0, ini.c_str()), 1000u);
    }

    // A refused text gives -1. Both ends of the range are accepted, their neighbours 0 and 1000001
    // are not, and blanks around the number do not matter.
    TEST(PerformancePeriod, TakesWholeNumbersFromOneToAMillion)
    {
        EXPECT_EQ(ParsePerformancePeriod("1"), 1);
        EXPECT_EQ(ParsePerformancePeriod(" 500 "), 500);
        EXPECT_EQ(ParsePerformancePeriod("1000000"), 1000000);
        EXPECT_EQ(ParsePerformancePeriod("1000001"), -1);
        EXPECT_EQ(ParsePerformancePeriod("0"), -1);
        EXPECT_EQ(ParsePerformancePeriod("-5"), -1);
        EXPECT_EQ(ParsePerformancePeriod("fast"), -1);
    }

    TEST_F(PerformanceDialog, OtherKeysGoToTheParentSpaceToTheMainWindow)
    {
        // Records the key without calling the base class. The event stays accepted, so Qt does not
        // pass it on; otherwise the P caught by `parent` would turn up in main's list too.
        struct KeyCatcher : QWidget {
            std::vector<int> keys;
            void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
        };
        KeyCatcher main;
        // Belongs to `main` once setParent has run, so it needs no delete.
        auto* parent = new KeyCatcher;
        parent->setParent(&main);
        ToggleVideoPerformanceDialog(parent);
        CPerformance* dialog = VideoPerformanceDialog();
        dialog->findChild<QPushButton*>(QString::number(CPerformance::kResetButton))->setFocus();
        // F4 is the counter-check: it must turn up in neither list.
        for (int key : { int(Qt::Key_Space), int(Qt::Key_P), int(Qt::Key_F4) }) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? " " : "");
            QApplication::sendEvent(dialog, &press);
        }
        QApplication::processEvents();
        EXPECT_EQ(main.keys, std::vector<int> { Qt::Key_Space });
        EXPECT_EQ(parent->keys, std::vector<int> { Qt::Key_P });
        // Closes the dialog while `parent` is still alive; both catchers go at the end of the
        // test.
        ToggleVideoPerformanceDialog(parent);
    }

    TEST_F(PerformanceDialog, Screenshot)
    {
        ToggleVideoPerformanceDialog(&owner);
        Measure(VideoStage::DrawBmpAvi, 42);
        Measure(VideoStage::FrameRead, 12);
        Measure(VideoStage::Decompress, 18);
        Measure(VideoStage::Mix, 7);
        Measure(VideoStage::PaintVideo, 3);
        UpdateVideoPerformanceDialog();
        CPerformance* dialog = VideoPerformanceDialog();
        dialog->adjustSize();
        QApplication::processEvents();
        // save() creates no folders, so the path has to exist first. Only the writing is checked;
        // the image is compared with nothing.
        QDir().mkpath(VISTREL_SCREENSHOT_DIR);
        EXPECT_TRUE(dialog->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/video_performance_monitor.png"));
    }

} // namespace
} // namespace vistrel
