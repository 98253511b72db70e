// The progress window of a menu export: the render loop's progress shows in
// it, and its Cancel button stops the export after the frame being written.

#include "controls/dialogs/ProgressDlg.h"
#include "media/export/ExportProgress.h"
#include "media/export/tests/ExportFixture.h"
#include "platform/Clock.h"

#include <QProgressBar>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace vistrel::testing {
namespace {

using ExportProgress_ = ExportTest;

TEST_F(ExportProgress_, TheLoopShowsTheWindowAndCancelStopsIt)
{
    MakeShow(44100 / 5); // five frames at 25 per second
    // The recorder is read after the loop has returned, so the test lets go of it only on its last
    // line.
    RecordingWriter* recorder = new RecordingWriter(VideoInfo(32, 24, 25.0));
    CProgressDlg1 window;
    CExportProgress progress(window);
    VideoExportJob& j = Job(recorder, PathOf("show.avi"), 32, 24);
    j.callback = &progress;

    // Once the window shows, the user presses Cancel.
    bool shown = false;
    // Read while the window is up, since the end of the export closes it.
    int maximum = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The timer keeps firing, so the flag limits the test to one click, and the bar and button
        // are touched only once the window exists and is visible.
        if (shown || !window.WindowExists() || !window.isVisible())
            return;
        shown = true;
        maximum = window.Bar()->maximum();
        // The button is found by its Qt object name, so this string must match the one the dialog
        // sets.
        window.findChild<QPushButton*>(QStringLiteral("2"))->click();
    });
    // A zero interval fires whenever Qt has worked through its pending events. The loop call below
    // blocks this thread, so the click can only come from events handled during that call.
    watch.start(0);
    EXPECT_EQ(ExportRenderLoop(&j), -1);
    watch.stop();
    EXPECT_TRUE(shown);
    // 44100 / 5 = 8820 samples, at 1764 a frame, make five steps.
    EXPECT_EQ(maximum, 5);
    EXPECT_EQ(recorder->frameTimes.size(), 1u) << "stopped after the frame being written";
    QApplication::processEvents();
    EXPECT_FALSE(window.isVisible()) << "the end of the export closes the window";
    recorder->Release();
}

TEST(ExportProgress, StatusTextGoesToTheTitleAndTheInterfaceAnswers)
{
    CProgressDlg1 window;
    CExportProgress progress(window);
    EXPECT_EQ(progress.BeginProgress(nullptr, 0, 10), win::S_OK);
    EXPECT_EQ(progress.SetStatusText(nullptr, 0), win::E_POINTER);
    EXPECT_EQ(progress.SetStatusText("Writing Holiday.avi", 0), win::S_OK);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Writing Holiday.avi"));
    progress.SetProgress(4);
    EXPECT_EQ(window.Bar()->value(), 4);
    EXPECT_EQ(progress.IsCancelled(), 0);

    void* face = nullptr;
    EXPECT_EQ(progress.QueryInterface(IID_IOVUserInterfaceCallback, &face), win::S_OK);
    // A void pointer carries no type, so the address must be exactly that of the interface part of
    // the object.
    EXPECT_EQ(face, static_cast<IOVUserInterfaceCallback*>(&progress));
    EXPECT_EQ(progress.AddRef(), 2u);
    EXPECT_EQ(progress.Release(), 1u);
    EXPECT_EQ(progress.Reserved10(0, 0, 0), win::E_NOTIMPL);
    progress.EndProgress();
}

TEST(ExportProgress, TheBarMovesAFewTimesASecondNotForEveryFrame)
{
    // The program's clock, stepped by the test: the waits follow the steps,
    // however fast the machine runs.
    struct SetClock {
        explicit SetClock(int64_t ms) { SetClockMillisecondsForTests(ms); }
        // Puts the real clock back even if the test leaves early; otherwise later tests in this
        // process would run on the frozen time.
        ~SetClock() { SetClockMillisecondsForTests(std::nullopt); }
    };
    constexpr int64_t kStart = 1700000000000;
    int64_t const interval = CExportProgress::kInterval.count();
    SetClock clock(kStart);
    CProgressDlg1 window;
    CExportProgress progress(window);
    progress.BeginProgress(nullptr, 0, 100);
    progress.SetProgress(1);
    EXPECT_EQ(window.Bar()->value(), 1) << "the first position shows at once";
    progress.SetProgress(2);
    SetClockMillisecondsForTests(kStart + interval - 1);
    progress.SetProgress(3);
    EXPECT_EQ(window.Bar()->value(), 1) << "frames within the interval do not repaint the window";
    SetClockMillisecondsForTests(kStart + interval);
    // Exactly one interval after position 1 is already enough, whereas one millisecond less held
    // back position 3.
    progress.SetProgress(4);
    EXPECT_EQ(window.Bar()->value(), 4) << "once the interval passed the bar moves on";
    // This is interval + 1 after position 1 but only 1 ms after position 4, so 5 is held back.
    SetClockMillisecondsForTests(kStart + interval + 1);
    progress.SetProgress(5);
    EXPECT_EQ(window.Bar()->value(), 4) << "the interval counts from the last position shown";
    SetClockMillisecondsForTests(kStart);
    progress.SetProgress(6);
    EXPECT_EQ(window.Bar()->value(), 6) << "a clock set back does not hold the bar";

    progress.EndProgress();
    QApplication::processEvents(); // the window closes
    // The clock still stands where position 6 was shown, so 7 can appear only if a new start
    // forgets the last time shown.
    progress.BeginProgress(nullptr, 0, 50);
    progress.SetProgress(7);
    EXPECT_EQ(window.Bar()->value(), 7) << "a new progress shows its first position at once";
    progress.EndProgress();
}

} // namespace
} // namespace vistrel::testing
