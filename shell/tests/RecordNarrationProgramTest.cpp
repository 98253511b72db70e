// Recording narration in the whole program: the record command's key (R)
// over the slideshow opens the record window, whose record and stop buttons
// put a take recorded from the input device on the slideshow; the
// transport's record button opens it as well.
#include "audio/RecordTakeWindow.h"
#include "controls/tests/SkinTestSupport.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"
#include "platform/sound/SoundDevices.h"
#include "platform/sound/SoundInputDevices.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/TransportWnd.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/services/SubsystemServices.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/NothingToSave.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgramInProcess;

// Runs the whole program in-process and drives it from a callback: a key press, button clicks and
// pumped events stand in for the user, while a generated raw file stands in for the input device.
// The device lists are set before the program starts and cleared after it returns. The callback
// makes one full take, checks it in the project's tracks, closes the window and then opens it a
// second time from the transport.
TEST(RecordNarration, TheRecordKeyOpensTheRecordWindowWhichPutsATakeOnTheSlideshow)
{
    ProgramHome home;
    const std::string voice = (home.Path() / "voice.raw").string();
    // Raw output has no header, so the format is fixed here: 16-bit stereo at 44100 Hz. Twenty
    // seconds is far more than the 0.7 seconds recorded below.
    ASSERT_EQ(vistrel::testing::RunProgram({ "sox", "-r", "44100", "-c", "2", "-n", "-r", "44100", "-c", "2", "-b",
                  "16", "-e", "signed", "-t", "raw", voice, "synth", "20", "sine", "220", "vol", "0.5" }),
        0);
    vistrel::sound::SetSoundDevicesForTests({ vistrel::sound::NullSoundDeviceEntry() });
    vistrel::sound::SetSoundInputDevicesForTests({ vistrel::sound::FileSoundInputEntry(voice) });
    // QPixmap::save creates no directories, so without this both screenshot checks below could
    // fail.
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    ui::ScriptedRequesters requesters;

    const int code = RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        // A failed ASSERT returns from this lambda only; the exit code check and the device resets
        // after the run still happen.
        ASSERT_NE(project, nullptr);
        vistrel::testing::NothingToSave const unchanged;
        frame.activateWindow();
        QApplication::setActiveWindow(&frame);
        QCoreApplication::processEvents();
        // focusWidget is null when nothing holds the focus; the key then goes to the frame itself.
        QWidget* keyboard = QApplication::focusWidget() ? QApplication::focusWidget() : &frame;
        QTest::keyClick(keyboard, Qt::Key_R);
        QCoreApplication::processEvents();
        vistrel::CRecordTavu* dialog = vistrel::TheRecordTakeWindow();
        ASSERT_NE(dialog, nullptr) << "R opened no record window";
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->host, project);

        static_cast<QPushButton*>(dialog->Control(vistrel::kRecRecord))->click();
        ASSERT_TRUE(dialog->Recorder().Recording());
        QDeadlineTimer const bound(vistrel::testing::kStateDeadlineMs);
        // Pumps events in slices of at most 10 ms until 700 ms are recorded. The deadline only
        // keeps a stalled recorder from hanging the test; the length check below then judges what
        // was taken.
        while (dialog->Recorder().elapsedMs < 700 && !bound.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(frame.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/record-narration-main.png"));
        EXPECT_TRUE(dialog->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/record-narration-dialog.png"));
        static_cast<QPushButton*>(dialog->Control(vistrel::kRecStop))->click();
        EXPECT_FALSE(dialog->Recorder().Recording());
        vistrel::ProjektInfo* take = dialog->takePreview;
        ASSERT_NE(take, nullptr);
        // Length counts sample frames, so the bound is 11025, a quarter of a second. 700 ms would
        // be about 30870 frames, which leaves room for timing differences.
        EXPECT_GT(take->length, 44100 / 4);
        vistrel::PlayListEntry* placed = nullptr;
        // The outer loop stops after the first track with a match, but the inner one runs to that
        // track's end, so the last match there wins.
        for (int32_t t = 0; t < project->trackCount && !placed; ++t)
            for (vistrel::PlayListEntry* o = vistrel::FirstTrackEntry(vistrel::TrackAt(project, t)); o;
                 o = vistrel::NextEntry(o))
                if (std::strcmp(o->name, "Take1") == 0)
                    placed = o;
        ASSERT_NE(placed, nullptr) << "the take is not on the slideshow";
        // The end position is exclusive: an entry from 0 to 30870 is 30870 frames long.
        EXPECT_EQ(placed->end - placed->start, take->length);
        static_cast<QPushButton*>(dialog->Control(1))->click();
        QCoreApplication::processEvents();
        // The old dialog pointer is not used past this point; the window is looked up afresh
        // below.
        EXPECT_EQ(vistrel::TheRecordTakeWindow(), nullptr);

        // The transport's record button opens it again.
        shell::CTransport* transport = shell::TransportWindow();
        ASSERT_NE(transport, nullptr);
        vistrel::QV_UniButton& record = transport->Button(5);
        ASSERT_TRUE(record.isVisible());
        QTest::mouseClick(&record, Qt::LeftButton, {}, record.rect().center());
        QCoreApplication::processEvents();
        ASSERT_NE(vistrel::TheRecordTakeWindow(), nullptr) << "the record button opened no record window";
        vistrel::TheRecordTakeWindow()->reject();
        QCoreApplication::processEvents();
    });
    EXPECT_EQ(code, 0);
    // The lists were set by plain calls that no scope undoes, so they are emptied here for later
    // tests.
    vistrel::sound::SetSoundInputDevicesForTests({});
    vistrel::sound::SetSoundDevicesForTests({});
    // The one question: whether to keep the take (kept, its first answer).
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.text != "Keep that take?")
            ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
