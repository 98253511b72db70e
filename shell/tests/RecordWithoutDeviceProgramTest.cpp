// Recording narration on a machine without a capture device, in the whole
// program: ALSA still lists a capture device there ("default", or a card's
// device that is gone), which does not open. Record then says so in the
// record window's own layout, clear of its controls, and nothing plays,
// though the slideshow would play along with a recording.
#include "audio/RecordTakeWindow.h"
#include "controls/tests/SkinTestSupport.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Projects.h"
#include "platform/sound/SoundDevices.h"
#include "platform/sound/SoundInputDevices.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/Settle.h"
#include "shell/tests/NothingToSave.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgramInProcess;
namespace fs = std::filesystem;

using vistrel::testing::Settle;

// Drops a photo so that there is something to play, opens the record window with R, ticks the
// play-along box and presses record against an input that cannot open. The output device is a
// file, so whatever the program plays can still be read after it has ended. The window is
// inspected inside the run, the requesters and the played file after it.
TEST(RecordWithoutDevice, TheRecordWindowSaysTheDeviceDoesNotOpenAndNothingPlays)
{
    ProgramHome home;
    const fs::path photo = home.Path() / "beach.jpg";
    ASSERT_EQ(vistrel::testing::RunProgram(
                  { "convert", "-size", "320x240", "gradient:#2F7FE0-#F4D35E", photo.string() }),
        0);
    const fs::path played = home.Path() / "played.wav";
    vistrel::sound::SetSoundDevicesForTests({ vistrel::sound::FileSoundDeviceEntry(played.string()) });
    // Card 99 stands for a device that is listed but gone. The same name has to appear in the
    // notice looked for below.
    vistrel::sound::SetSoundInputDevicesForTests({ vistrel::sound::AlsaSoundInputEntry("hw:99,0") });
    fs::create_directories(VISTREL_SCREENSHOT_DIR);
    ui::ScriptedRequesters requesters;

    // A failed ASSERT in this lambda returns from the lambda alone, so the device lists are still
    // reset after the run.
    const int code = RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(vistrel::testing::DropFiles(*view, { photo.string() }));
        vistrel::testing::NothingToSave const unchanged;

        frame.activateWindow();
        QApplication::setActiveWindow(&frame);
        QCoreApplication::processEvents();
        // No widget may hold the focus here, and then the key goes to the main window.
        QWidget* keyboard = QApplication::focusWidget() ? QApplication::focusWidget() : &frame;
        QTest::keyClick(keyboard, Qt::Key_R);
        QCoreApplication::processEvents();
        vistrel::CRecordTavu* dialog = vistrel::TheRecordTakeWindow();
        ASSERT_NE(dialog, nullptr) << "R opened no record window";
        auto* playAlong = static_cast<QCheckBox*>(dialog->Control(vistrel::kRecPlayWhileRecording));
        ASSERT_TRUE(playAlong->isEnabled()) << "a slideshow with pictures can play along";
        // A click toggles the box, so it is clicked only when clear. The point near the left edge
        // hits the box itself even if the widget is wider than its text.
        if (!playAlong->isChecked())
            QTest::mouseClick(playAlong, Qt::LeftButton, {}, QPoint(6, playAlong->height() / 2));
        EXPECT_TRUE(playAlong->isChecked());

        auto* record = static_cast<QPushButton*>(dialog->Control(vistrel::kRecRecord));
        QTest::mouseClick(record, Qt::LeftButton, {}, record->rect().center());
        // The wait comes before the checks so that a recording or playback that starts late is
        // noticed too.
        Settle(300);
        EXPECT_FALSE(dialog->Recorder().Recording());
        EXPECT_TRUE(dialog->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/record-without-device.png"));

        // The dialog itself says why: a line of its layout, clear of every
        // other control.
        QLabel* notice = nullptr;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisible() && label->text().startsWith("Cannot open waveform input device 'hw:99,0'"))
                notice = label;
        ASSERT_NE(notice, nullptr) << "the dialog does not say that the device does not open";
        // Both rectangles are mapped to the dialog's coordinates, since a widget's own position is
        // relative to its parent.
        const QRect noticeArea(notice->mapTo(dialog, QPoint(0, 0)), notice->size());
        for (QWidget* other : dialog->findChildren<QWidget*>()) {
            // An ancestor of the notice would overlap it by nature. Deeper widgets are left out,
            // as only direct children of the dialog are compared.
            if (other == notice || !other->isVisible() || other->isAncestorOf(notice) || other->parentWidget() != dialog)
                continue;
            EXPECT_FALSE(QRect(other->mapTo(dialog, QPoint(0, 0)), other->size()).intersects(noticeArea))
                << other->objectName().toStdString();
        }
        dialog->reject();
        QCoreApplication::processEvents();
    });
    EXPECT_EQ(code, 0);
    // The device lists set above outlast the program run, so they are emptied for the tests that
    // follow in this process.
    vistrel::sound::SetSoundInputDevicesForTests({});
    vistrel::sound::SetSoundDevicesForTests({});
    // Any requester fails the test: the message belongs in the record window, not in a box of its
    // own.
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
    // No file and a file without samples both count as silence; sox reads the file only if it
    // exists.
    EXPECT_TRUE(!fs::exists(played) || vistrel::testing::SoxSamples(played.string()).empty())
        << "the slideshow played";
}

} // namespace
