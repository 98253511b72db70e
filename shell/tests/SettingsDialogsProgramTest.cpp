// The settings, properties and information dialogs reached from the running
// program as the user reaches them (keys and menu commands), offscreen:
// each is looked at (a screenshot goes to the build folder), the option
// boxes reach the ini file the program writes at exit, the track count of
// the properties adds and deletes tracks, and the stretch mouse mode (Alt+4)
// makes an edge drag set a sound object's speed, which the mix plays at the
// same pitch.

#include "controls/dialogs/ArrangementProperties.h"
#include "controls/dialogs/DialogControls.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/dialogs/InformationDialogs.h"
#include "controls/dialogs/MemoryDisplay.h"
#include "controls/dialogs/ObjectDialogs.h"
#include "controls/dialogs/OptionsDialog.h"
#include "controls/dialogs/PathDialog.h"
#include "controls/dialogs/SmallQuestionDialogs.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/ArrangementQueries.h"
#include "editing/ObjectDrag.h"
#include "editing/StoryboardLayout.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Projects.h"
#include "engine/samples/SampleInfo.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/TimelineScroll.h"
#include "shell/documents/OpenFiles.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainMenus.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/NothingToSave.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/ProjectObjects.h"
#include "shell/tests/StoryboardSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

using namespace vistrel;
using vistrel::testing::ProgramHome;
using vistrel::testing::Settle;
namespace fs = std::filesystem;

using vistrel::testing::NothingToSave;

// The folder is created on demand; create_directories does nothing when it is already there, so
// any test may be the first to take a screenshot.
std::string ShotPath(const char* name)
{
    fs::create_directories(VISTREL_SCREENSHOT_DIR);
    return std::string(VISTREL_SCREENSHOT_DIR) + "/" + name;
}

using vistrel::testing::PressInView;

// Works for push buttons, check boxes and radio buttons alike, since all are QAbstractButton.
// click() goes through the control's own signals and does nothing on a disabled one. The dialogs
// here take 1 as OK and 2 as Cancel.
void ClickControl(QWidget& dialog, int id)
{
    auto* button = ControlById<QAbstractButton>(dialog, id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

using vistrel::testing::FindObject;

// An empty answer becomes 0, because stoll would throw on it; the failed exit code has then been
// reported already. The 64-bit result can hold a flag word whether it was written signed or as an
// unsigned 32-bit number.
int64_t Crudini(const fs::path& ini, const char* section, const char* key)
{
    std::string out;
    EXPECT_EQ(vistrel::testing::RunProgram({ "crudini", "--get", ini.string(), section, key }, &out), 0) << key;
    return std::stoll(out.empty() ? "0" : out);
}

// Answers each dialog by its kind with `answer`, counting the kinds shown.
struct Answers {
    // The key is the window title. The tests replace a handler between steps, so the same dialog
    // can be answered differently each time it opens.
    std::map<std::string, std::function<void(QDialog&)>> byTitle;
    std::map<std::string, int> shown;
    // Stands in for the modal loop: the dialog is shown, its pending events are handled, and the
    // handler runs synchronously on it. The caller gets the dialog's own result, so it goes on as
    // after a user's answer.
    int Run(QDialog& dialog)
    {
        dialog.show();
        QCoreApplication::processEvents();
        std::string const title = dialog.windowTitle().toStdString();
        // Counted before the handler runs, so a handler can tell its first call by a count of 1.
        // Reading a title that was never shown gives 0, as operator[] adds the entry.
        ++shown[title];
        auto found = byTitle.find(title);
        if (found == byTitle.end()) {
            ADD_FAILURE() << "an unexpected dialog: " << title;
            dialog.reject();
        } else {
            found->second(dialog);
        }
        // A handler that closed nothing must not leave the dialog open; it then counts as
        // cancelled.
        if (dialog.isVisible())
            dialog.reject();
        return dialog.result();
    }
};

// One long session in a single program run: each step leaves the slideshow in the state the next
// one needs, and the flag words read before the first dialog are compared with the ini file only
// after the program has ended.
TEST(SettingsDialogsProgram, EachDialogOpensFromItsKeyAndTheOptionsReachTheIniFile)
{
    ProgramHome home;
    fs::path const media = home.Path() / "Sounds";
    fs::create_directories(media);
    std::string const sine = (media / "Sine.wav").string();
    ASSERT_EQ(vistrel::testing::RunProgram(
                  { "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", sine, "synth", "3", "sine", "440", "vol", "0.5" }),
        0);
    ui::ScriptedRequesters requesters;
    Answers answers;
    SetDialogRunner([&](QDialog& dialog) { return answers.Run(dialog); });
    int32_t flagsBefore = 0, flags2Before = 0;
    int count = 0;
    // The table gives for each option its control, the flag word it belongs to and its bit; count
    // is filled in by the call. The same table drives the flipping and the final comparison.
    const OptionBit* bits = OptionBits(count);

    int const code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame& frame) {
        NothingToSave const nothingToSave;
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);

        // A: every box of the options flips.
        flagsBefore = Settings().Flags;
        // Both words are taken before the dialog opens, as OK changes them.
        flags2Before = Settings().Flags2;
        answers.byTitle["Audio and Video Options"] = [&](QDialog& d) {
            EXPECT_TRUE(d.grab().save(QString::fromStdString(ShotPath("options.png"))));
            for (int i = 0; i < count; ++i) {
                // Each box is inverted instead of set, so the check does not depend on the
                // defaults the program started with.
                auto* box = ControlById<QCheckBox>(d, bits[i].control);
                box->setChecked(!box->isChecked());
            }
            ClickControl(d, 1);
        };
        PressInView(frame, *view, Qt::Key_A);
        EXPECT_EQ(answers.shown["Audio and Video Options"], 1) << "A opened no options";

        // E: the properties offer 4 and 8 tracks only; a new slideshow's
        // own count shows no choice when it is neither.
        int32_t const tracks = project->trackCount;
        // Both bits are set by hand so that the check after OK proves something; had they been
        // clear already, it would pass without the dialog touching them.
        Settings().Flags |= 0x80000 | 0x100000;
        // The handler captures this by reference: 863 picks 4 tracks and 864 picks 8, and changing
        // the variable redirects the next run of the same handler.
        int choose = 863;
        answers.byTitle["Slideshow properties"] = [&](QDialog& d) {
            int offered = 0;
            // isVisibleTo asks whether a control would show within the dialog, and each true adds
            // 1. Of the seven track count choices just two may be offered.
            for (int id : { 863, 864, 865, 866, 867, 868, 878 })
                offered += ControlById(d, id)->isVisibleTo(&d);
            EXPECT_EQ(offered, 2) << "no count above 8";
            // With a track count other than 4 or 8 both comparisons expect false, so neither
            // choice may be marked.
            EXPECT_EQ(IsChecked(d, 863), project->trackCount == 4);
            EXPECT_EQ(IsChecked(d, 864), project->trackCount == 8);
            if (answers.shown["Slideshow properties"] == 1) {
                EXPECT_TRUE(d.grab().save(QString::fromStdString(ShotPath("slideshow-properties.png"))));
            }
            ClickControl(d, choose);
            ClickControl(d, 1);
        };
        PressInView(frame, *view, Qt::Key_E);
        EXPECT_EQ(answers.shown["Slideshow properties"], 1) << "E opened no properties";
        EXPECT_EQ(Settings().Flags & (0x80000 | 0x100000), 0) << "OK gives full-rate stereo output";
        // The steps below need exactly 4 tracks to start from, whatever the new slideshow had, so
        // this one is an ASSERT.
        ASSERT_EQ(project->trackCount, 4) << "from " << tracks;
        // 8 on the 4-track slideshow adds 4; Ctrl+Z takes them back.
        choose = 864;
        PressInView(frame, *view, Qt::Key_E);
        EXPECT_EQ(project->trackCount, 8);
        PressInView(frame, *view, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(project->trackCount, 4) << "Ctrl+Z takes the added tracks back";
        // The undo left 4 tracks and choose is still 864, so the same key adds the four tracks
        // again for the deletion test.
        PressInView(frame, *view, Qt::Key_E);
        ASSERT_EQ(project->trackCount, 8);
        // 4 on the 8-track slideshow: tracks 5 to 8 go, with their objects.
        ASSERT_TRUE(vistrel::testing::DropFiles(*view, { sine }));
        SampleInfo* sineTrack = nullptr;
        ASSERT_NE(FindObject(project, "Sine", &sineTrack), nullptr);
        // The test does not assume where the drop puts the sound. Indices 4 to 7 are the tracks 5
        // to 8 that are about to go; only if the sound lies on one of them must it vanish with
        // them.
        bool onLast = false;
        for (int t = 4; t < 8; ++t)
            onLast |= TrackAt(project, t) == sineTrack;
        choose = 863;
        PressInView(frame, *view, Qt::Key_E);
        EXPECT_EQ(project->trackCount, 4);
        if (onLast) {
            EXPECT_EQ(FindObject(project, "Sine", nullptr), nullptr) << "the objects of tracks 5 to 8 went";
            // The later steps rename a sound object, so a sound lost with its track is dropped
            // again.
            ASSERT_TRUE(vistrel::testing::DropFiles(*view, { sine }));
        }

        // Ctrl+J, Ctrl+I, Ctrl+E: the slideshow, the system and the object.
        answers.byTitle["Slideshow information"] = [&](QDialog& d) {
            EXPECT_EQ(ControlById<QLabel>(d, 252)->text(), QString::fromUtf8(project->name));
            EXPECT_TRUE(d.grab().save(QString::fromStdString(ShotPath("slideshow-information.png"))));
            ClickControl(d, 1);
        };
        answers.byTitle["System information"] = [&](QDialog& d) {
            EXPECT_TRUE(d.grab().save(QString::fromStdString(ShotPath("system-information-program.png"))));
            ClickControl(d, 1);
        };
        answers.byTitle["Object properties"] = [&](QDialog& d) {
            // The information line holds the path of the sound's file; only the start of the file
            // name is compared, with its slash and dot, and the extension is left open.
            EXPECT_TRUE(ControlById<QLabel>(d, 253)->text().contains(QStringLiteral("/Sine.")));
            EXPECT_TRUE(d.grab().save(QString::fromStdString(ShotPath("object-properties.png"))));
            auto* name = ControlById<QLineEdit>(d, 460);
            name->setText(QStringLiteral("Tone"));
            ClickControl(d, 1);
        };
        PressInView(frame, *view, Qt::Key_J, Qt::ControlModifier);
        PressInView(frame, *view, Qt::Key_I, Qt::ControlModifier);
        // The sound is looked up only now, as the deletion above may have replaced the earlier
        // object.
        PlayListEntry* sound = FindObject(project, "Sine", nullptr);
        if (!sound)
            sound = FindObject(project, "Waves", nullptr);
        ASSERT_NE(sound, nullptr);
        // Ctrl+E works on the selected object; the flag is set directly instead of clicking in the
        // view.
        sound->flags |= kEntrySelected;
        PressInView(frame, *view, Qt::Key_E, Qt::ControlModifier);
        EXPECT_EQ(answers.shown["Slideshow information"], 1);
        EXPECT_EQ(answers.shown["System information"], 1);
        EXPECT_EQ(answers.shown["Object properties"], 1);
        // The dialog renames the entry in place, so the pointer found before it opened shows the
        // new name.
        EXPECT_STREQ(sound->name, "Tone");

        // Ctrl+Alt+Shift+I twice: one memory display.
        PressInView(frame, *view, Qt::Key_I, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        // The second press must find the display that is already open. This window does not come
        // through the dialog runner, where Answers would report its title as unexpected, so it is
        // reached directly.
        PressInView(frame, *view, Qt::Key_I, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        ASSERT_NE(TheMemoryDisplay(), nullptr) << "Ctrl+Alt+Shift+I opened no memory display";
        int displays = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            displays += dynamic_cast<CMemoryDisplay*>(w) && w->isVisible();
        EXPECT_EQ(displays, 1);
        EXPECT_TRUE(TheMemoryDisplay()->grab().save(QString::fromStdString(ShotPath("memory-display-program.png"))));
        ClickControl(*TheMemoryDisplay(), 1);
        // A widget closed with deleteLater lives on until its DeferredDelete event is delivered.
        // Sending these events here makes the deletion happen before the next check instead of at
        // some later turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(TheMemoryDisplay(), nullptr);

        // The menu commands: About, System settings, Lock options.
        answers.byTitle["About Vistrel"] = [](QDialog& d) { ClickControl(d, 1); };
        answers.byTitle["System settings"] = [](QDialog& d) {
            EXPECT_TRUE(d.grab().save(QString::fromStdString(ShotPath("system-settings.png"))));
            ClickControl(d, 2);
        };
        answers.byTitle["Lock options"] = [](QDialog& d) {
            EXPECT_TRUE(d.grab().save(QString::fromStdString(ShotPath("lock-options.png"))));
            ClickControl(d, 2);
        };
        // The state is asked first, as a menu would do before offering the command; then the
        // command is routed by its number, without any menu being opened.
        for (uint32_t id : { 57664u, 32808u, 33061u }) {
            EXPECT_TRUE(QueryMainCommandState(id).enabled) << id;
            EXPECT_TRUE(RouteMainCommand(frame, id, 0)) << id;
        }
        EXPECT_EQ(answers.shown["About Vistrel"], 1);
        EXPECT_EQ(answers.shown["System settings"], 1);
        EXPECT_EQ(answers.shown["Lock options"], 1);

        // "Other tempo": the tempo dialog, kept to a tempo the grid can use.
        answers.byTitle["BPM settings"] = [](QDialog& d) {
            auto* edit = ControlById<QLineEdit>(d, 103);
            // The old tempo is selected so that the typed digits replace it instead of being added
            // to it.
            edit->selectAll();
            QTest::keyClicks(edit, "97.5");
            ClickControl(d, 1);
        };
        EXPECT_TRUE(RouteMainCommand(frame, 33450, 0));
        EXPECT_DOUBLE_EQ(project->tempo, 97.5);
        answers.byTitle["BPM settings"] = [](QDialog& d) {
            // setText puts the 0 in without typing it, so whatever the field does with single keys
            // plays no part. The dialog must turn it into 10.0, the value checked after OK.
            ControlById<QLineEdit>(d, 103)->setText(QStringLiteral("0"));
            ClickControl(d, 1);
        };
        EXPECT_TRUE(RouteMainCommand(frame, 33450, 0));
        EXPECT_DOUBLE_EQ(project->tempo, 10.0);

        // The slideshow's text, to be shown when it is loaded: saved and
        // loaded again, the slideshow shows it.
        fs::path const dsq = home.Path() / "Show.dsq";
        ASSERT_EQ(SaveProjektFile(project, dsq.string(), 1, 0), 1);
        // The counter goes back to 0 by hand, so that the slideshow just written does not count as
        // changed when the next one is opened.
        project->changeCounter = 0;
        ProjektInfo* loaded = shell::OpenSlideshow(dsq.string());
        ASSERT_NE(loaded, nullptr);
        // The window title carries the name of the slideshow, so this key matches only the text of
        // the loaded file.
        std::string const caption = "Text of the slideshow 'Show.dsq'";
        // No handler is set for this title yet, so a text shown on loading would also be reported
        // as an unexpected dialog.
        EXPECT_EQ(answers.shown[caption], 0) << "no text yet";
        answers.byTitle[caption] = [](QDialog& d) {
            // The cast to a reference throws if the dialog is of another class, which ends the
            // handler at once.
            auto& text = dynamic_cast<CHelp&>(d);
            QTest::keyClicks(text.Edit(), "Summer 2026");
            EXPECT_TRUE(d.grab().save(QString::fromStdString(ShotPath("slideshow-text.png"))));
            // 261 is the choice to show the text when the slideshow is loaded; without it the
            // second loading below would open no dialog.
            ClickControl(d, 261);
            ClickControl(d, 1);
        };
        EXPECT_TRUE(RouteMainCommand(frame, 33000, 0));
        EXPECT_EQ(answers.shown[caption], 1);
        ASSERT_EQ(SaveProjektFile(loaded, dsq.string(), 1, 0), 1);
        loaded->changeCounter = 0;
        // The slideshow is taken out of the program first, so the text seen next has to come from
        // the file and not from the copy in memory.
        EXPECT_TRUE(RouteMainCommand(frame, 33807, 0)) << "Remove slideshow";
        // The new handler only reads the text and confirms. The count goes from 1 to 2 because the
        // loading itself opens the dialog, without a command.
        answers.byTitle[caption] = [](QDialog& d) {
            EXPECT_EQ(dynamic_cast<CHelp&>(d).Edit()->toPlainText(), QStringLiteral("Summer 2026"));
            ClickControl(d, 1);
        };
        ASSERT_NE(shell::OpenSlideshow(dsq.string()), nullptr);
        EXPECT_EQ(answers.shown[caption], 2) << "the loaded slideshow showed no text";
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(requesters.Shown().empty()) << requesters.Shown().front().text;
    });
    // The runner holds a reference to the local answers, so it has to be removed before the test
    // returns.
    SetDialogRunner(nullptr);
    EXPECT_EQ(code, 0);

    // The ini file the program wrote at exit: every bit of the table flipped.
    fs::path const ini = ProgramIniPath();
    int64_t const flags = Crudini(ini, "Factors", "Flags");
    int64_t const flags2 = Crudini(ini, "Factors", "Flags2");
    for (int i = 0; i < count; ++i) {
        // Comparing with zero turns each masked bit into a yes or no, so the position of the bit
        // does not matter. A bit 0x4 that was set before must be clear in the file, and the other
        // way round.
        int32_t const before = bits[i].word == 1 ? flagsBefore : flags2Before;
        int64_t const after = bits[i].word == 1 ? flags : flags2;
        EXPECT_NE((before & bits[i].bit) != 0, (after & bits[i].bit) != 0) << bits[i].control;
    }
}

// Goes through the new slideshow command three ways: at the start with the stored settings, where
// a dialog would be unexpected, then with a cancelled and with a confirmed properties dialog.
TEST(SettingsDialogsProgram, ANewSlideshowAsksItsPropertiesUnlessTheyAreToBeUsed)
{
    ProgramHome home;
    Answers answers;
    SetDialogRunner([&](QDialog& dialog) { return answers.Run(dialog); });
    ui::ScriptedRequesters requesters;
    int const code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame& frame) {
        NothingToSave const nothingToSave;
        ProjektInfo* first = GetActiveProjekt();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(answers.shown["Slideshow properties"], 0) << "the settings are used as they are";
        // From here on a new slideshow has to ask. The confirmed dialog below ticks the box that
        // sets this back to 1, which is checked at the end.
        Settings().ProjectUseProperties = 0;

        // Cancel: no new slideshow.
        answers.byTitle["Slideshow properties"] = [](QDialog& d) { ClickControl(d, 2); };
        EXPECT_TRUE(RouteMainCommand(frame, 33070, 0));
        EXPECT_EQ(answers.shown["Slideshow properties"], 1) << "Ctrl+N asked nothing";
        // Cancel must leave the same slideshow active; comparing the pointer shows that no other
        // one took its place.
        EXPECT_EQ(GetActiveProjekt(), first);

        // OK: the name and the track count the user chose.
        answers.byTitle["Slideshow properties"] = [](QDialog& d) {
            for (int id : { 821, 322, 323 })
                EXPECT_FALSE(ControlById(d, id)->isEnabled()) << id << " without a slideshow window";
            EXPECT_TRUE(ControlById(d, 320)->isEnabled());
            auto* name = ControlById<QLineEdit>(d, 852);
            name->setText(QStringLiteral("Trip.DSQ"));
            ClickControl(d, 864);
            // 876 is the box that makes later slideshows use these properties without asking;
            // click() toggles it, so it has to start unticked, as it does with the setting at 0.
            ClickControl(d, 876);
            ClickControl(d, 1);
        };
        EXPECT_TRUE(RouteMainCommand(frame, 33070, 0));
        EXPECT_EQ(answers.shown["Slideshow properties"], 2);
        ProjektInfo* made = GetActiveProjekt();
        ASSERT_NE(made, nullptr);
        // Without this check the name and the track count could have been written into the old
        // slideshow instead of a new one.
        ASSERT_NE(made, first);
        EXPECT_STREQ(made->name, "Trip.DSQ");
        EXPECT_EQ(made->trackCount, 8);
        EXPECT_EQ(Settings().ProjectUseProperties, 1) << "the box was ticked";
        EXPECT_TRUE(requesters.Shown().empty()) << requesters.Shown().front().text;
    });
    SetDialogRunner(nullptr);
    EXPECT_EQ(code, 0);
}

// The left channel of a 16-bit stereo mix written as a mono WAVE file.
void WriteMono(const fs::path& path, const std::vector<int16_t>& mix)
{
    // The samples go to a raw file beside the target first, as sox then writes the WAVE header.
    fs::path const raw = path.string() + ".raw";
    {
        // The inner block closes the stream, and so flushes it, before sox reads the file.
        std::ofstream out(raw, std::ios::binary);
        // Left and right alternate, so every second value is the left channel. The condition i + 1
        // < size skips an unpaired value at the end and holds for an empty mix too.
        for (size_t i = 0; i + 1 < mix.size(); i += 2)
            out.write(reinterpret_cast<const char*>(&mix[i]), 2);
    }
    // A raw file has no header, so rate, sample format and channel count must all be given to sox.
    ASSERT_EQ(vistrel::testing::RunProgram({ "sox", "-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c",
                  "1", raw.string(), path.string() }),
        0);
}

// The strongest frequency of a WAVE file by numpy's FFT.
double PeakFrequency(const fs::path& wav)
{
    // The last line of the script turns the bin number into Hz, with x already cut to its middle
    // half. Two seconds at 44100 Hz leave 44100 samples and so bins of 1 Hz; four seconds give 0.5
    // Hz. Both are finer than the 2 Hz the tests allow.
    std::string out;
    std::string const script = "import sys, wave, numpy as np\n"
                               "w = wave.open(sys.argv[1])\n"
                               "x = np.frombuffer(w.readframes(w.getnframes()), dtype=np.int16).astype(float)\n"
                               "x = x[len(x)//4: 3*len(x)//4] * np.hanning(len(x)//2)\n"
                               "s = np.abs(np.fft.rfft(x))\n"
                               "print(np.argmax(s) * w.getframerate() / len(x))\n";
    EXPECT_EQ(vistrel::testing::RunProgram({ "/usr/bin/python3", "-c", script, wav.string() }, &out), 0);
    // No output gives 0 Hz, which is far from any expected pitch and so fails the caller's check
    // as well.
    return out.empty() ? 0.0 : std::stod(out);
}

// Doubles a sound's length by dragging its end edge with real mouse events, then checks the
// object's fields, the mix and the undo against the length measured before the drag.
TEST(SettingsDialogsProgram, TheStretchModeSetsAnObjectsSpeedByItsEdge)
{
    ProgramHome home;
    fs::path const media = home.Path() / "Sounds";
    fs::create_directories(media);
    std::string const sine = (media / "Sine.wav").string();
    ASSERT_EQ(vistrel::testing::RunProgram(
                  { "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", sine, "synth", "2", "sine", "440", "vol", "0.5" }),
        0);
    ui::ScriptedRequesters requesters;
    int const code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame& frame) {
        NothingToSave const nothingToSave;
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(vistrel::testing::DropFiles(*view, { sine }));
        SampleInfo* track = nullptr;
        PlayListEntry* sound = FindObject(project, "Sine", &track);
        ASSERT_NE(sound, nullptr);
        // In samples, taken before anything is changed; it is the measure for the drag, for the
        // tolerance check and for the undo.
        int32_t const length = sound->end - sound->start;

        // Alt+4: the drawing mode, checked in the menu while it holds.
        PressInView(frame, *view, Qt::Key_4, Qt::AltModifier);
        EXPECT_EQ(MouseMode(), 0x4002);
        // The two menu entries exclude each other: 485 is checked in this mode and 482 in the
        // single-objects mode, which the end of the test returns to.
        EXPECT_EQ(QueryMainCommandState(485).check, 1);
        EXPECT_EQ(QueryMainCommandState(482).check, 0);

        // Tab: the timeline, the whole slideshow and room after it in view.
        PressInView(frame, *view, Qt::Key_Tab);
        Settle(120);
        // The object has to end up twice as long within the visible width. Fitting the slideshow
        // to the view fills it, so one more step out makes the room; each step is given time to
        // settle before positions are read.
        ZoomToWholeProjekt(project, true);
        Settle(120);
        ZoomOutView(project, true);
        Settle(120);
        ASSERT_FALSE(StoryboardLayout().IsStoryboardDisplay(project));
        win::RECT r {};
        ASSERT_TRUE(StoryboardLayout().ObjectRect(project, track, sound, r));
        ObjectHotSpotRects spots {};
        // The middle of the object is used as the point to hit, since the call also fills in the
        // rectangles of all its handles, from which the end edge is taken.
        ASSERT_TRUE(StoryboardLayout().HitTestObject(project, track, sound, (r.left + r.right) / 2,
            (r.top + r.bottom) / 2, spots));
        const win::RECT& e = spots[kSpotEndEdge];
        ASSERT_GT(e.right, e.left) << "no end edge to grab";
        QPoint const edge((e.left + e.right) / 2, (e.top + e.bottom) / 2);
        // The edge moves by the object's length.
        int32_t const grabbed = StoryboardLayout().SampleAtX(project, track, edge.x());
        int x = edge.x();
        // Walks right pixel by pixel until the time has grown by one length. For 88200 samples the
        // target is grabbed + 88200, which makes the object 176400 long and its speed 0.5.
        while (x < view->width() - 1 && StoryboardLayout().SampleAtX(project, track, x) < grabbed + length)
            ++x;
        ASSERT_LT(x, view->width() - 1) << "twice the length does not fit the view";
        vistrel::testing::DragOnView(view, edge, QPoint(x, edge.y()));
        // The samples one pixel stands for at this zoom, at least 1. The mouse can hit no finer
        // position, so the new length may be off by two pixels' worth.
        int32_t const onePixel = std::max(1, StoryboardLayout().SampleAtX(project, track, x + 1)
                - StoryboardLayout().SampleAtX(project, track, x));
        EXPECT_NEAR(sound->end - sound->start, 2 * length, 2 * onePixel);
        EXPECT_NEAR(GetEntrySpeed(sound), 0.5, 0.01);

        // The mix: twice as long, still 440 Hz.
        std::vector<int16_t> const mix = vistrel::testing::OfflineMix(project, sound->start, sound->end);
        ASSERT_FALSE(mix.empty());
        fs::path const wav = home.Path() / "mix.wav";
        WriteMono(wav, mix);
        // The mix holds two values per sample position, so half its size must equal the length of
        // the object.
        EXPECT_EQ(int64_t(mix.size() / 2), int64_t(sound->end - sound->start));
        // Playing the sound at half speed without correcting the pitch would give 220 Hz here.
        EXPECT_NEAR(PeakFrequency(wav), 440.0, 2.0);
        EXPECT_TRUE(view->grab().save(QString::fromStdString(ShotPath("stretch-mode.png"))));

        // Ctrl+Z: speed 1 again.
        PressInView(frame, *view, Qt::Key_Z, Qt::ControlModifier);
        // The object is found again by name, as the undo may have put another entry in its place.
        sound = FindObject(project, "Sine", &track);
        ASSERT_NE(sound, nullptr);
        EXPECT_NEAR(GetEntrySpeed(sound), 1.0, 1e-6);
        EXPECT_EQ(sound->end - sound->start, length);

        PressInView(frame, *view, Qt::Key_1, Qt::AltModifier);
        EXPECT_EQ(MouseMode(), 0x402);
        EXPECT_EQ(QueryMainCommandState(482).check, 1);
    });
    EXPECT_EQ(code, 0);
}

// The RMS of the left channel of a stereo mix.
double LeftRms(const std::vector<int16_t>& mix)
{
    // The sum is kept in double, since the squares of a few loud 16-bit samples already exceed 32
    // bits. It is divided by the number of left samples, half the mix; a mix without a whole pair
    // gives 0.
    double sum = 0.0;
    for (size_t i = 0; i + 1 < mix.size(); i += 2)
        sum += double(mix[i]) * mix[i];
    return mix.size() >= 2 ? std::sqrt(sum / double(mix.size() / 2)) : 0.0;
}

// In the drawing mode (Alt+4) the volume handle of a sound (shown in the
// expert interface) sets its pitch:
// dragged to the top of the row the 440 Hz sine plays three semitones
// higher (numpy: 523 Hz) and as long as before; a double click on the
// handle gives the pitch back. In the single-objects mode (Alt+1) the same
// handle sets the volume, and the status line shows the level in dB while
// it is dragged, as the mix measures it.
TEST(SettingsDialogsProgram, TheDrawingModesVolumeHandleSetsTheSoundsPitch)
{
    ProgramHome home;
    fs::path const media = home.Path() / "Sounds";
    fs::create_directories(media);
    std::string const sine = (media / "Sine.wav").string();
    ASSERT_EQ(vistrel::testing::RunProgram(
                  { "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", sine, "synth", "2", "sine", "440", "vol", "0.5" }),
        0);
    ui::ScriptedRequesters requesters;
    int const code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame& frame) {
        NothingToSave const nothingToSave;
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(vistrel::testing::DropFiles(*view, { sine }));
        SampleInfo* track = nullptr;
        PlayListEntry* sound = FindObject(project, "Sine", &track);
        ASSERT_NE(sound, nullptr);
        int32_t const length = sound->end - sound->start;
        // The untouched mix is the 0 dB reference for the level measured at the end, so it has to
        // be made before any drag.
        std::vector<int16_t> const dry = vistrel::testing::OfflineMix(project, sound->start, sound->end);

        PressInView(frame, *view, Qt::Key_Tab);
        Settle(120);
        ASSERT_FALSE(StoryboardLayout().IsStoryboardDisplay(project));
        // "Expert": the objects show their volume handles.
        QWidget* expert = view->HeaderControl(33799);
        ASSERT_NE(expert, nullptr);
        QTest::mouseClick(expert, Qt::LeftButton);
        // The row and the handles are read only after the expert interface has settled, since it
        // changes what the objects show.
        Settle(120);
        // The handle, the top and the middle of the sound's row.
        auto handle = [&]() {
            win::RECT r {};
            EXPECT_TRUE(StoryboardLayout().ObjectRect(project, track, sound, r));
            ObjectHotSpotRects spots {};
            EXPECT_TRUE(StoryboardLayout().HitTestObject(
                project, track, sound, (r.left + r.right) / 2, (r.top + r.bottom) / 2, spots));
            const win::RECT& v = spots[kSpotVolume];
            EXPECT_GT(v.right, v.left) << "no volume handle";
            return QPoint((v.left + v.right) / 2, (v.top + v.bottom) / 2);
        };
        win::RECT row {};
        ASSERT_TRUE(StoryboardLayout().ObjectRect(project, track, sound, row));
        auto measured = [&](const char* name) {
            std::vector<int16_t> const mix = vistrel::testing::OfflineMix(project, sound->start, sound->end);
            fs::path const wav = home.Path() / name;
            WriteMono(wav, mix);
            // Compared with the length from before the first drag: a change of pitch must not make
            // the sound longer or shorter.
            EXPECT_EQ(int64_t(mix.size() / 2), int64_t(length));
            return PeakFrequency(wav);
        };

        PressInView(frame, *view, Qt::Key_4, Qt::AltModifier);
        ASSERT_EQ(MouseMode(), 0x4002);
        QPoint const at = handle();
        // The handle goes straight up to one pixel inside the row; the x stays the same.
        vistrel::testing::DragOnView(view, at, QPoint(at.x(), row.top + 1));
        sound = FindObject(project, "Sine", &track);
        ASSERT_NE(sound, nullptr);
        EXPECT_NEAR(sound->playState.pitch, 3.0, 0.15);
        EXPECT_EQ(sound->volume, 0xFFFF) << "the drag sets the pitch, not the level";
        // Three of twelve semitones make a factor of 2 to the power 0.25, about 1.189, so 440 Hz
        // becomes about 523.3 Hz.
        EXPECT_NEAR(measured("raised.wav"), 440.0 * std::pow(2.0, 3.0 / 12.0), 4.0);

        QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, handle());
        Settle(120);
        sound = FindObject(project, "Sine", &track);
        ASSERT_NE(sound, nullptr);
        // An exact comparison, as the double click has to reset the pitch and not merely come
        // close.
        EXPECT_EQ(sound->playState.pitch, 0.0f);
        EXPECT_NEAR(measured("back.wav"), 440.0, 2.0);

        // Alt+1: the handle sets the level, shown in dB while it moves.
        PressInView(frame, *view, Qt::Key_1, Qt::AltModifier);
        ASSERT_EQ(MouseMode(), 0x402);
        QPoint const from = handle();
        // A little below the middle of the row, far enough from the top to lower the level
        // clearly.
        QPoint const to(from.x(), (row.top + row.bottom) / 2 + 6);
        // The drag is made of single events here because the status text has to be read while the
        // button is still down.
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(view, (from + to) / 2);
        QTest::mouseMove(view, to);
        std::string const shown = frame.StatusText();
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
        Settle(120);
        sound = FindObject(project, "Sine", &track);
        ASSERT_NE(sound, nullptr);
        EXPECT_LT(sound->volume, 0xFFFF);
        EXPECT_EQ(sound->playState.pitch, 0.0f);
        long db = 1;
        ASSERT_EQ(std::sscanf(shown.c_str(), "V: %ld dB", &db), 1) << shown;
        // Twenty times the logarithm of the ratio of the two RMS values is the change in dB; half
        // the amplitude gives about -6. The status line shows whole dB, hence the tolerance of 1.
        double const level = 20.0 * std::log10(LeftRms(vistrel::testing::OfflineMix(project, sound->start, sound->end))
            / LeftRms(dry));
        EXPECT_LT(db, 0);
        EXPECT_NEAR(double(db), level, 1.0) << shown;
    });
    EXPECT_EQ(code, 0);
    // This test expects no message box or file dialog at all, so each one shown is a failure with
    // its text.
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
