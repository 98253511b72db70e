// The BPM Finder (Alt+Y) and the Loop Finder (Alt+X) in the whole program
// on sound objects dropped onto a slideshow: a 30 s drum loop of 120 BPM
// gives the slideshow its tempo and grid and moves onto a bar line; mono,
// 8-bit and short objects are refused with the program's texts; the Loop
// Finder crops a sound to one bar, looped.

#include "controls/dialogs/DialogRun.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/Markers.h"
#include "editing/TrackObjects.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/SoundObjectSupport.h"
#include "tempo/BpmFinderDialog.h"
#include "tempo/LoopFinderDialog.h"
#include "tempo/tests/DrumLoop.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

namespace {

using namespace vistrel;
using vistrel::testing::DropFiles;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;
using vistrel::testing::Settle;
using vistrel::testing::SoundObject;

// Drops the file, selects its sound as a user drags a selection over it.
PlayListEntry* DropAndSelect(shell::CRud4View& view, ProjektInfo* project, const std::string& path)
{
    if (!DropFiles(view, { path }))
        return nullptr;
    Settle();
    PlayListEntry* sound = SoundObject(project);
    // The range handed over is the object's own start to end on its own track, so the overlap test
    // takes in the whole sound. When the drop leaves no sound object, nothing is selected and null
    // goes back to the caller, which has to check it.
    if (sound)
        TrackObjectOperation(FindTrackOfEntry(sound), sound->start, sound->end, TrackOperation::SelectOverlapping);
    return sound;
}

// Empties the slideshow of sounds between two cases. Each pass asks for a sound object again,
// selects everything from 0 to INT_MAX on that object's track and removes the selection, so
// several tracks are cleared one after another. The loop ends only when no sound object is found,
// so it depends on each removal succeeding.
void RemoveSounds(ProjektInfo* project)
{
    for (PlayListEntry* sound; (sound = SoundObject(project));) {
        SampleInfo* track = FindTrackOfEntry(sound);
        TrackObjectOperation(track, 0, INT_MAX, TrackOperation::SelectOverlapping);
        TrackObjectOperation(track, 0, INT_MAX, TrackOperation::RemoveSelected);
    }
}

using vistrel::testing::ActiveSlideshowUnchanged;

// Writes the 120 BPM drum loop below the program's home and returns its path. A failure to write
// is recorded but does not stop the test, so the path comes back either way and the later drop
// then has to fail.
std::string MakeDrumLoopFile(const ProgramHome& home)
{
    std::filesystem::create_directories(home.Path() / "Music");
    std::string const path = (home.Path() / "Music" / "Loop120.wav").string();
    vistrel::testing::DrumLoopStyle style;
    style.bpm = 120;
    style.fourOnFloor = true;
    EXPECT_TRUE(vistrel::testing::MakeDrumLoop(path, (home.Path() / "work").string(), style));
    return path;
}

TEST(TempoFindersProgram, AltYGivesTheSlideshowTheLoopsTempoAndPutsItOnABarLine)
{
    ProgramHome home;
    std::string const loop = MakeDrumLoopFile(home);
    ui::ScriptedRequesters requesters;
    double shownTempo = 0;
    // The runner stands in for the dialog's own message loop and leaves what it saw in shownTempo.
    // A dialog of another type is rejected at once; shownTempo then stays 0 and the tempo check
    // below fails instead of the test hanging.
    SetDialogRunner([&](QDialog& dialog) {
        auto* finder = dynamic_cast<CFindBPMNew*>(&dialog);
        if (!finder)
            return int(QDialog::Rejected);
        finder->show();
        // Shown, it analyses and starts playing.
        const QDeadlineTimer until(vistrel::testing::kStateDeadlineMs);
        // Events are pumped in slices of at most 10 ms, because the dialog can get no further
        // while this lambda holds the thread. The deadline bounds the wait if playing never
        // starts.
        while (!finder->Playing() && !until.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(finder->Playing());
        // Read before OK is clicked, while the dialog still shows its result.
        shownTempo = finder->Tempo();
        QTest::mouseClick(finder->Control(kBpmOk), Qt::LeftButton);
        Settle();
        EXPECT_FALSE(finder->Playing());
        return finder->result();
    });
    // A failed ASSERT inside this lambda leaves only the lambda, so the runner below is still
    // reset.
    int const code = RunProgramInProcess({}, [&](CMainFrame&) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        ActiveSlideshowUnchanged const unchanged;
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        PlayListEntry* sound = DropAndSelect(*view, project, loop);
        ASSERT_NE(sound, nullptr);
        // Off the bar grid to begin with.
        int32_t const length = sound->end - sound->start;
        // Both ends move together to keep the length. At 120 BPM and 44100 samples a second a bar
        // is 88200 samples, so 5000 lies inside the first bar.
        sound->start = 5000;
        sound->end = 5000 + length;
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Y, Qt::AltModifier);
        Settle();
        EXPECT_NEAR(shownTempo, 120.0, 0.5);
        EXPECT_NEAR(project->tempo, 120.0, 0.5);
        EXPECT_EQ(project->gridDivision, 4);
        // One beat at 120 BPM is 44100 * 60 / 120 = 22050 samples. The margin of 100 fits the half
        // BPM allowed above: 119.5 BPM gives about 22142.
        EXPECT_NEAR(project->gridLength, 22050.0, 100.0);
        // Four beats of 60 / tempo seconds each, in samples. The slideshow's own tempo is used,
        // not a fixed 120, because a small deviation changes the bar: 119.5 BPM gives 88569
        // instead of 88200.
        auto const bar = int32_t(double(project->rate) * 240.0 / project->tempo);
        EXPECT_EQ(sound->start % bar, 0) << "on a bar line";
        // Position 0 would also pass the bar line check, so this demands that the sound moved
        // forward to a later line.
        EXPECT_GT(sound->start, 5000);
    });
    // The runner refers to local variables of this test, so it must not outlive them.
    SetDialogRunner({});
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

// The first three files each break one condition: one channel, 8 bits, or 9 seconds. The fourth is
// stereo, 16-bit and 30 seconds long, and is refused only once a marker cuts into it.
TEST(TempoFindersProgram, AltYRefusesMonoEightBitAndShortSounds)
{
    ProgramHome home;
    std::filesystem::create_directories(home.Path() / "Music");
    auto const music = [&](const char* name) { return (home.Path() / "Music" / name).string(); };
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "1", "-b", "16", music("Mono.wav"), "synth", "30", "sine",
                  "440", "vol", "0.3" }),
        0);
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "8", music("Eight.wav"), "synth", "30", "sine",
                  "440", "vol", "0.3" }),
        0);
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music("Short.wav"), "synth", "9", "sine",
                  "440", "vol", "0.3" }),
        0);
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music("Long.wav"), "synth", "30", "sine",
                  "440", "vol", "0.3" }),
        0);
    ui::ScriptedRequesters requesters;
    int dialogs = 0;
    SetDialogRunner([&](QDialog&) {
        ++dialogs;
        return int(QDialog::Rejected);
    });
    std::vector<std::string> expected;
    int const code = RunProgramInProcess({}, [&](CMainFrame&) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        ActiveSlideshowUnchanged const unchanged;
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        struct Case {
            const char* file;
            long text;
            bool cutByMarker;
        };
        for (Case const& c : { Case { "Mono.wav", 2481, false }, Case { "Eight.wav", 2455, false },
                 Case { "Short.wav", 1815, false }, Case { "Long.wav", 2227, true } }) {
            PlayListEntry* sound = DropAndSelect(*view, project, music(c.file));
            ASSERT_NE(sound, nullptr) << c.file;
            // The marker goes 21 * 44100 = 926100 samples into the sound, which divides its 30
            // seconds into 21 before and 9 after.
            if (c.cutByMarker)
                MoveCursorEntry(project, "S", sound->start + 21 * 44100, -1, true, false);
            // Requests pile up over the cases, so the count beforehand shows that this key press
            // added exactly one, which is then the last in the list.
            size_t const before = requesters.Shown().size();
            view->setFocus();
            QTest::keyClick(view, Qt::Key_Y, Qt::AltModifier);
            Settle();
            ASSERT_EQ(requesters.Shown().size(), before + 1) << c.file;
            std::string const text
                = c.text == 1815 ? FormatTableText(1815, 10L) : TableText(c.text);
            EXPECT_EQ(requesters.Shown().back().text, text) << c.file;
            // The sound goes before the next drop, so that the next search finds the new file's
            // object, and the marker returns to 0 so that it cannot affect a later case.
            RemoveSounds(project);
            MoveCursorEntry(project, "S", 0, -1, true, false);
        }
    });
    SetDialogRunner({});
    EXPECT_EQ(code, 0);
    // The refusal has to come before the finder's dialog is run at all.
    EXPECT_EQ(dialogs, 0);
}

TEST(TempoFindersProgram, AltXCropsTheSoundToALoopedBar)
{
    ProgramHome home;
    std::string const loop = MakeDrumLoopFile(home);
    ui::ScriptedRequesters requesters;
    // Stays -1 if the finder never runs, which the check for a value above 0 catches.
    int32_t loopStart = -1;
    SetDialogRunner([&](QDialog& dialog) {
        auto* finder = dynamic_cast<CFindBPM*>(&dialog);
        if (!finder)
            return int(QDialog::Rejected);
        finder->show();
        Settle();
        // The start marker onto the next onsets, the tempo typed: the loop
        // is one bar of four beats at 120 BPM from there.
        QTest::mouseClick(finder->Control(kLoopStartNext), Qt::LeftButton);
        QTest::mouseClick(finder->Control(kLoopStartNext), Qt::LeftButton);
        Settle();
        // Taken after both steps to the next onset and before cropping, as the reference for the
        // source and loop positions checked later.
        loopStart = finder->Start();
        auto* edit = finder->Control(kLoopTempoEdit);
        edit->setFocus();
        // Selecting all first makes the typed 120 replace the old tempo instead of being added to
        // it; Return then enters it.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, "120");
        QTest::keyClick(edit, Qt::Key_Return);
        // Looping is switched on before the crop, so that the crop is carried out with it set.
        QTest::mouseClick(finder->Control(kLoopLooped), Qt::LeftButton);
        QTest::mouseClick(finder->Control(kLoopCrop), Qt::LeftButton);
        Settle();
        return finder->result();
    });
    int const code = RunProgramInProcess({}, [&](CMainFrame&) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        ActiveSlideshowUnchanged const unchanged;
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        PlayListEntry* sound = DropAndSelect(*view, project, loop);
        ASSERT_NE(sound, nullptr);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_X, Qt::AltModifier);
        Settle();
        EXPECT_GT(loopStart, 0);
        EXPECT_EQ(sound->sourceStart, loopStart);
        // One bar of four beats at 120 BPM: 4 * 44100 * 60 / 120 = 88200 samples.
        EXPECT_EQ(sound->sourceEnd - sound->sourceStart, 88200);
        EXPECT_EQ(sound->loopStart, loopStart);
        EXPECT_EQ(sound->loopEnd, loopStart + 88200);
        EXPECT_NE(sound->flags & 0x40u, 0u);
        EXPECT_EQ(sound->start % 88200, 0);
        // The tempo was typed, not measured, so the margin is far narrower than in the BPM
        // Finder's test.
        EXPECT_NEAR(project->tempo, 120.0, 0.01);
    });
    SetDialogRunner({});
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
