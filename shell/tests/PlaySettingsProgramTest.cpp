// The playback settings and the display choice from the running program,
// offscreen on the file sound device: P in the arranger opens the
// "Settings" dialog (a screenshot goes to the build folder), its buffer
// steps stop at their limits, the output cannot be switched while the
// slideshow plays but can afterwards, "Fullscreen..." and the File menu's
// "Full screen playback options..." ask for the display mode and store it,
// P closes the dialog again, and the dialog belongs to the main window.

#include "audio/Play.h"
#include "audio/PlaybackUnit.h"
#include "audio/RingOutput.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/tests/SkinTestSupport.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/ProgramFolder.h"
#include "platform/sound/SoundDevices.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/win/Profile.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/ToolBarHost.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/PopupMenuSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/NothingToSave.h"
#include "video/fullscreen/DisplayChoiceDialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using vistrel::testing::DropFiles;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgramInProcess;

std::string Stored(const char* section, const char* key)
{
    char text[128] = {};
    std::string const ini = vistrel::ProgramIniPath().string();
    win::GetPrivateProfileString(section, key, "<none>", text, sizeof text, ini.c_str());
    return text;
}

// Looks a control up by its number and checks its type. A missing control or one of another type
// is reported with its number but does not end the test, because a function that returns a value
// cannot use ASSERT. The caller gets null then and must check before it keeps the pointer.
template <typename Widget>
Widget* ControlOf(vistrel::Play& dialog, int id)
{
    auto* control = dynamic_cast<Widget*>(dialog.Control(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

// Replaces the whole text as a user would: without selectAll the keys would be added to the old
// number. Return ends the entry, and the test reads the setting straight after it.
void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

using vistrel::testing::PressInView;

TEST(PlaySettingsProgram, POpensTheSettingsWhoseOutputAndFullScreenChoiceTakeEffect)
{
    ProgramHome home;
    const std::filesystem::path media = home.Path() / "Pictures";
    std::filesystem::create_directories(media);
    const std::string music = (media / "Waves.wav").string();
    ASSERT_EQ(vistrel::testing::RunProgram(
                  { "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music, "synth", "8", "sine", "330", "vol", "0.5" }),
        0);
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    // With this single entry the device box must show exactly one line, for either output.
    vistrel::sound::SetSoundDevicesForTests({ vistrel::sound::FileSoundDeviceEntry((home.Path() / "played.wav").string()) });
    ui::ScriptedRequesters requesters;
    // The display mode dialog: the user picks the line `modeToPick`.
    QString modeToPick;
    // Counts display mode dialogs only: 1 after the button in the settings, 2 after the File menu.
    int modeQuestions = 0;
    // Stands in for running a dialog modally: it shows the dialog, picks, clicks and returns the
    // result in one go. Other dialogs are turned down without being shown. The lambda refers to
    // locals of this test, so it is taken out again before they go.
    vistrel::SetDialogRunner([&](QDialog& dialog) {
        if (!dynamic_cast<vistrel::CDisplayModeDialog*>(&dialog))
            return int(QDialog::Rejected);
        ++modeQuestions;
        dialog.show();
        auto* list = dialog.findChild<QListWidget*>(QString::number(vistrel::kDisplayChoiceList));
        // The match is exact, so modeToPick must have the spacing of the list, with two spaces
        // before "24bit".
        QList<QListWidgetItem*> const found = list->findItems(modeToPick, Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1) << modeToPick.toStdString();
        if (!found.isEmpty())
            list->setCurrentItem(found[0]);
        dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
        return dialog.result();
    });

    // An ASSERT in this lambda leaves only the lambda. The runner and the sound devices are still
    // put back below.
    const int code = RunProgramInProcess({}, [&](vistrel::CMainFrame& frame) {
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        vistrel::testing::NothingToSave const unchanged;
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { music }));

        PressInView(frame, *view, Qt::Key_P);
        vistrel::Play* dialog = vistrel::OpenPlaySettings();
        ASSERT_NE(dialog, nullptr) << "P opened no settings";
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Settings"));
        // The outputs are named as what they are here.
        EXPECT_EQ(ControlOf<QRadioButton>(*dialog, 154)->text(), QStringLiteral("ALSA, queued buffers"));
        EXPECT_EQ(ControlOf<QRadioButton>(*dialog, 155)->text(), QStringLiteral("ALSA, ring buffer"));
        // The output in force is read, not assumed, so the test holds for either one. `ring` keeps
        // the value from the start: after the switch further down, the expectations are turned
        // round.
        bool const ring = (vistrel::Settings().Flags2 & vistrel::kFlag2RingOutput) != 0;
        auto* wave = ControlOf<QRadioButton>(*dialog, 154);
        auto* directSound = ControlOf<QRadioButton>(*dialog, 155);
        auto* devices = ControlOf<QComboBox>(*dialog, 157);
        auto* buffer = ControlOf<QLineEdit>(*dialog, 118);
        ASSERT_TRUE(wave && directSound && devices && buffer);
        EXPECT_EQ(directSound->isChecked(), ring);
        EXPECT_EQ(wave->isChecked(), !ring);
        ASSERT_EQ(devices->count(), 1);
        EXPECT_EQ(devices->currentIndex(), 0);
        EXPECT_EQ(buffer->text().toInt(), ring ? vistrel::Settings().StudioBufferDirectSound : vistrel::Settings().StudioBuffer);
        EXPECT_TRUE(dialog->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/play-settings.png"));

        // The buffer steps: "-" stops below 128, "+" above 131072.
        int32_t& setting = ring ? vistrel::Settings().StudioBufferDirectSound : vistrel::Settings().StudioBuffer;
        auto* smaller = ControlOf<QPushButton>(*dialog, 127);
        auto* larger = ControlOf<QPushButton>(*dialog, 128);
        // The steps halve and double: 128 goes to 64 and stays there, 131072 goes to 262144 and
        // stays there.
        TypeInto(buffer, QStringLiteral("128"));
        EXPECT_EQ(setting, 128);
        smaller->click();
        EXPECT_EQ(buffer->text(), QStringLiteral("64"));
        EXPECT_EQ(setting, 64);
        smaller->click();
        EXPECT_EQ(buffer->text(), QStringLiteral("64")) << "\"-\" at 64 does nothing";
        EXPECT_EQ(setting, 64);
        TypeInto(buffer, QStringLiteral("131072"));
        larger->click();
        EXPECT_EQ(setting, 262144);
        larger->click();
        EXPECT_EQ(buffer->text(), QStringLiteral("262144")) << "\"+\" at 262144 does nothing";
        EXPECT_EQ(setting, 262144);
        // Typing reaches lower than the "-" button, down to 20, but 10 is refused: one message
        // appears and the setting keeps 262144. The 8192 typed next shows that the field still
        // takes a valid number afterwards.
        TypeInto(buffer, QStringLiteral("10"));
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text, "Please enter an integer between 20 and 262144.");
        EXPECT_EQ(setting, 262144);
        TypeInto(buffer, QStringLiteral("8192"));
        EXPECT_EQ(setting, 8192);

        // While the slideshow plays the output stays as it is.
        int32_t const flags2 = vistrel::Settings().Flags2;
        PressInView(frame, *view, Qt::Key_Space);
        ASSERT_NE(vistrel::ThePlaybackState().playing, 0) << "Space did not start the playback";
        (ring ? wave : directSound)->click();
        EXPECT_EQ(vistrel::Settings().Flags2, flags2);
        // A click checks a radio button by itself, so these two lines prove that the selection was
        // put back, not merely that the flags were left alone.
        EXPECT_EQ(directSound->isChecked(), ring);
        EXPECT_EQ(wave->isChecked(), !ring);
        EXPECT_EQ(vistrel::IsRingOutputSelected(), ring);
        // Nothing has stored the flags so far, so a refused switch must leave the key missing.
        EXPECT_EQ(Stored("Factors", "Flags2"), "<none>");
        PressInView(frame, *view, Qt::Key_Space);
        ASSERT_EQ(vistrel::ThePlaybackState().playing, 0);

        // Stopped, it switches, and the profile has the new flags at once.
        (ring ? wave : directSound)->click();
        // Only the bit of the ring output is compared: it must be cleared if it was set at the
        // start, and set if it was not.
        EXPECT_EQ(vistrel::Settings().Flags2 & vistrel::kFlag2RingOutput, ring ? 0 : vistrel::kFlag2RingOutput);
        EXPECT_EQ(vistrel::IsRingOutputSelected(), !ring);
        EXPECT_EQ(directSound->isChecked(), !ring);
        EXPECT_EQ(Stored("Factors", "Flags2"), std::to_string(vistrel::Settings().Flags2));
        // The field now shows the size kept for the other output, not the one typed above.
        EXPECT_EQ(buffer->text().toInt(), ring ? vistrel::Settings().StudioBuffer : vistrel::Settings().StudioBufferDirectSound);
        EXPECT_EQ(devices->count(), 1);

        // "Fullscreen..." asks for the display mode and stores it.
        modeToPick = QStringLiteral("640 x 480 x  24bit");
        ControlOf<QPushButton>(*dialog, 113)->click();
        EXPECT_EQ(modeQuestions, 1);
        EXPECT_EQ(Stored("Setup", "DDExclSurfaceWidth"), "640");
        EXPECT_EQ(Stored("Setup", "DDExclSurfaceHeight"), "480");
        EXPECT_EQ(Stored("Setup", "DDExclSurfaceBpp"), "24");

        // P in the arranger closes the dialog again.
        PressInView(frame, *view, Qt::Key_P);
        // Objects given to deleteLater wait for the event loop. Delivering those events here lets
        // the closed dialog be gone before the next line asks for it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(vistrel::OpenPlaySettings(), nullptr);

        // The File menu's "Full screen playback options..." asks as well.
        modeToPick = QStringLiteral("320 x 240 x  16bit");
        bool chosen = false;
        // Set up before the click, because the menu's own event loop may hold the click until the
        // menu closes.
        vistrel::testing::WhenMenuOpens([&](QMenu& menu) {
            for (QAction* action : menu.actions())
                if (action->text() == QStringLiteral("Full screen playback options...")) {
                    chosen = true;
                    menu.setActiveAction(action);
                    QTest::keyClick(&menu, Qt::Key_Return);
                    return;
                }
            // Without the item the menu is closed, or its loop would keep the test waiting;
            // `chosen` stays false and reports it.
            menu.close();
        });
        const QRect button = frame.ToolBar()->ButtonScreenRect(0);
        // The lookup by screen position can find nothing or a widget of another window, such as
        // one lying on top. The child of the main window at the same point is taken then.
        QWidget* target = QApplication::widgetAt(button.center());
        if (!target || target->window() != &frame)
            target = frame.childAt(frame.mapFromGlobal(button.center()));
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFromGlobal(button.center()));
        QCoreApplication::processEvents();
        EXPECT_TRUE(chosen) << "the File menu has no display options";
        EXPECT_EQ(modeQuestions, 2);
        EXPECT_EQ(Stored("Setup", "DDExclSurfaceWidth"), "320");
        EXPECT_EQ(Stored("Setup", "DDExclSurfaceBpp"), "16");
        // Still the one message about the number 10: neither display mode choice brought up
        // another.
        EXPECT_EQ(requesters.Shown().size(), 1u) << requesters.Shown().back().text;

        // The dialog belongs to the main window: it does not keep the
        // program running once the main window is closed.
        PressInView(frame, *view, Qt::Key_P);
        ASSERT_NE(vistrel::OpenPlaySettings(), nullptr);
        // Qt leaves windows with a transient parent out when it decides whether the last window
        // has closed, so this link is what is checked.
        QWindow* window = vistrel::OpenPlaySettings()->windowHandle();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->transientParent(), frame.windowHandle());
    });
    vistrel::SetDialogRunner(nullptr);
    vistrel::sound::SetSoundDevicesForTests({});
    EXPECT_EQ(code, 0);
}

} // namespace
