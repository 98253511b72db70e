// The audio menu's offline commands in the whole program on a slideshow
// with a sox-made stereo sound: Ctrl+B reverses the selected sound (its
// offline mix is sox's reverse over the object's span) and Ctrl+Z gives the
// old source back; "Changes pitch" answered +12 in the requester raises a
// 1 kHz tone an octave; a slideshow saved after three processes and opened
// again with the processed copies deleted rebuilds them from the history and
// mixes as before; on the timeline the right button on a selected sound
// object opens its menu, whose "Reverse" does what Ctrl+B does.

#include "controls/dialogs/DialogRun.h"
#include "controls/dialogs/SmallQuestionDialogs.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/TrackObjects.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/ObjectPlayState.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/samples/VPointer.h"
#include "engine/testing/SampleStoreFixture.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/TestMain.h"
#include "platform/win/Profile.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/ObjectFrame.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/documents/NumberRequesters.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainMenus.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/PopupMenuSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/SoundObjectSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDeadlineTimer>
#include <QStringList>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::DropFiles;
using vistrel::testing::OfflineMix;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;
using vistrel::testing::SoxSamples;
using vistrel::testing::Settle;
using vistrel::testing::DropOnActiveSlideshow;
using vistrel::testing::SelectSoundObject;
using vistrel::testing::SoundObject;

// Command numbers as RouteMainCommand takes them. A processed sound's history holds the same
// numbers: the rebuild test finds 33135 and 33125 in the first column of its rows.
constexpr uint32_t kPitchShift = 33135;
constexpr uint32_t kNormalize = 33125;
constexpr uint32_t kResample = 33133;

// Mixes exactly the object's own span, from its start to its end on the timeline. The play states
// are freed on both sides of the mix, so each mix starts without those of an earlier one and
// leaves none for the next.
std::vector<int16_t> MixOf(ProjektInfo* project, const PlayListEntry* object)
{
    FreeProjektPlayStates(project);
    std::vector<int16_t> mix = OfflineMix(project, object->start, object->end);
    FreeProjektPlayStates(project);
    return mix;
}

// The strongest frequency in [low, high] Hz of the left channel (1 Hz
// steps, Goertzel) over the middle of a stereo mix.
double Frequency(const std::vector<int16_t>& mix, double low, double high)
{
    // The mix is interleaved stereo, so two values make a frame. A tenth is left out at each end
    // to keep the edges of the sound out of the measure: one second has 44100 frames, of which
    // 4410 up to 39690 are used.
    size_t const frames = mix.size() / 2, from = frames / 10, to = frames - frames / 10;
    // The power starts below zero so that the first candidate is taken even for silence. An empty
    // or silent mix therefore gives `low`, not 0.
    double best = 0.0, bestPower = -1.0;
    for (double f = low; f <= high; f += 1.0) {
        // The recurrence is tuned to f for a rate of 44100, so a mix made at another rate would be
        // measured at the wrong frequency.
        double const w = 2.0 * std::cos(2.0 * M_PI * f / 44100.0);
        double s1 = 0.0, s2 = 0.0;
        for (size_t i = from; i < to; ++i) {
            double const s0 = mix[2 * i] + w * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        // The power at f follows from the last two states alone; the phase is not needed. With a
        // strict comparison below, the lower of two equally strong frequencies stays.
        double const power = s1 * s1 + s2 * s2 - w * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

// The greatest distance between two samples at the same place, which lets a caller allow for
// rounding. Two empty mixes differ by 0.
int32_t LargestDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
    // Two 16-bit samples are at most 65535 apart, so 65536 marks a difference in length and cannot
    // pass for a small deviation, however alike the common part is.
    int32_t worst = a.size() == b.size() ? 0 : 65536;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        worst = std::max(worst, std::abs(int32_t(a[i]) - int32_t(b[i])));
    return worst;
}

using vistrel::testing::ActiveSlideshowUnchanged;

// Compares the program's mix with what sox makes of the same file, first after the reverse and
// then after the undo. Both comparisons cover the whole sound, and the source pointer tells
// whether the object plays the media file or a copy.
TEST(OfflineAudioProgram, CtrlBReversesTheSoundAndCtrlZGivesTheOldSourceBack)
{
    ProgramHome home;
    std::filesystem::create_directories(home.Path() / "Music");
    std::string const wave = (home.Path() / "Music" / "Drums.wav").string();
    // The first channel sweeps from 300 to 900 Hz and the second stays at 1200 Hz. The sweep makes
    // the reversed sound clearly different from the original, which a steady tone would hardly be,
    // and the unequal channels show up a swap.
    ASSERT_EQ(RunProgram({ "sox", "-r", "44100", "-n", "-c", "2", "-b", "16", wave, "synth", "1", "sine", "300-900",
                  "sine", "1200", "vol", "0.4" }),
        0);
    std::string const reversed = (home.Path() / "reversed.wav").string();
    ASSERT_EQ(RunProgram({ "sox", wave, reversed, "reverse" }), 0);
    // Lives outside the program's run, so that what was shown can still be read when the program
    // has ended.
    ui::ScriptedRequesters requesters;
    int const code = RunProgramInProcess({}, [&](CMainFrame&) {
        ActiveSlideshowUnchanged const unchanged;
        ProjektInfo* project = nullptr;
        shell::CRud4View* view = nullptr;
        // A fatal failure inside a helper leaves only that helper. The wrapper makes it end this
        // function as well, before the null project or view is used.
        ASSERT_NO_FATAL_FAILURE(DropOnActiveSlideshow(wave, project, view));
        PlayListEntry* sound = SelectSoundObject(project);
        ASSERT_NE(sound, nullptr);
        ProjektInfo* const original = sound->sourceProjekt;
        // The object must play its source from end to end; otherwise its mix could not be compared
        // with the complete sox files.
        ASSERT_EQ(sound->sourceEnd - sound->sourceStart, original->length);

        view->setFocus();
        QTest::keyClick(view, Qt::Key_B, Qt::ControlModifier);
        Settle();
        // Looked up again after the command, so the test does not depend on the entry outliving
        // the edit.
        sound = SoundObject(project);
        ASSERT_NE(sound, nullptr);
        // A different source shows that the reverse went into a new project and not into the one
        // the media file was loaded as.
        ASSERT_NE(sound->sourceProjekt, original);
        std::vector<int16_t> const mix = MixOf(project, sound);
        std::vector<int16_t> const want = SoxSamples(reversed);
        // One step of a 16-bit sample is allowed for rounding. A wrong length gives 65536 and
        // fails here too.
        EXPECT_LE(LargestDifference(mix, want), 1);

        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        Settle();
        // After an undo both the project and the object are fetched afresh, since pointers from
        // before it may no longer be the current ones.
        project = GetActiveProjekt();
        sound = SoundObject(project);
        ASSERT_NE(sound, nullptr);
        // The same pointer is expected, not merely equal samples: the undo has to bring back the
        // old source itself.
        EXPECT_EQ(sound->sourceProjekt, original);
        EXPECT_LE(LargestDifference(MixOf(project, sound), SoxSamples(wave)), 1);
    });
    // A failed ASSERT in the lambda leaves only the lambda, so the exit code and the shown
    // requesters are checked in that case too.
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

// The samples of every track of `source`, as the object plays them, written
// to `path` for cmp.
void DumpSamples(ProjektInfo* source, const std::string& path)
{
    // The tracks follow one another in list order, each as its raw 16-bit samples. Two dumps of
    // the same source are therefore byte for byte equal as long as no sample and no track length
    // has changed.
    std::vector<uint8_t> bytes;
    for (ListNode* t = FirstNode(&source->tracks); t; t = NextNode(t)) {
        SampleInfo* track = AsTrack(t);
        std::vector<int16_t> values(size_t(track->length));
        // The pointer is created for reading from sample 0 and has to be deleted again below, once
        // for each track.
        VPointer* p = CreateSamplePointer(track, 0, kPointerRead, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        // The count read must be the whole track. A short read would leave zeros in the rest of
        // the buffer, and two such dumps could agree by accident.
        EXPECT_EQ(ReadShortSamples(p, values.data(), int64_t(values.size())), int64_t(values.size()));
        DeleteVPointer(p, __FILE__, __LINE__);
        auto const* raw = reinterpret_cast<const uint8_t*>(values.data());
        bytes.insert(bytes.end(), raw, raw + values.size() * sizeof(int16_t));
    }
    vistrel::testing::WriteBytes(path, bytes);
}

// Escape pressed while a ten-minute sound is being processed stops the
// pass: the object plays the source it played, whose samples are those from
// before (cmp), and the undo list is as it was. A normalize of the user's
// media file (made into a copy), a resample to 150 % (into a new project),
// and a normalize of a processed copy, which normalize changes in place.
TEST(OfflineAudioProgram, EscapeStopsALongProcessAndLeavesTheSoundAsItWas)
{
    ProgramHome home;
    std::filesystem::create_directories(home.Path() / "Music");
    std::string const wave = (home.Path() / "Music" / "Long.wav").string();
    // Ten minutes at 44100 Hz are 26,460,000 samples, so that the pass is still running when the
    // timer below notices it and presses Escape.
    ASSERT_EQ(RunProgram({ "sox", "-r", "44100", "-n", "-c", "1", "-b", "16", wave, "synth", "600", "sine", "440",
                  "vol", "0.3" }),
        0);
    ui::ScriptedRequesters requesters;
    // Answers the number requester with 150, which the resample round asks for. The runner stays
    // set beyond this test's program run and is taken out again at the end.
    SetNumberDialogRunner([](NumberDialogRun& run) {
        run.values = { 150.0f };
        return true;
    });
    int const code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ActiveSlideshowUnchanged const unchanged;
        ProjektInfo* project = nullptr;
        shell::CRud4View* view = nullptr;
        ASSERT_NO_FATAL_FAILURE(DropOnActiveSlideshow(wave, project, view));
        PlayListEntry* sound = SelectSoundObject(project);
        ASSERT_NE(sound, nullptr);
        ASSERT_EQ(sound->sourceProjekt->length, 600 * 44100);

        // The rounds run in this order on one and the same sound. Each one relies on the round
        // before having left it untouched, and the last one adds a reverse before it starts.
        struct Round {
            const char* what;
            uint32_t command;
            long working; ///< the status text while the samples are changed
            bool processedCopy; ///< reversed first: the sound plays a copy of its own
        } const rounds[] = {
            { "normalize, the user's media file", kNormalize, 1906, false },
            { "resample", kResample, 1882, false },
            { "normalize, a processed copy in place", kNormalize, 1906, true },
        };
        for (const Round& round : rounds) {
            SCOPED_TRACE(round.what);
            // The reverse is allowed to finish here. Only then does the sound play a copy that the
            // normalize can change in place, which the changed source pointer confirms.
            if (round.processedCopy) {
                ProjektInfo* const media = sound->sourceProjekt;
                view->setFocus();
                QTest::keyClick(view, Qt::Key_B, Qt::ControlModifier);
                Settle();
                sound = SelectSoundObject(project);
                ASSERT_NE(sound, nullptr);
                ASSERT_NE(sound->sourceProjekt, media);
            }
            // Everything is recorded after the optional reverse, so that its undo step and its new
            // source count as the state to be kept.
            ProjektInfo* const source = sound->sourceProjekt;
            int32_t const sourceStart = sound->sourceStart, sourceEnd = sound->sourceEnd, end = sound->end;
            int32_t const undoCount = project->undoCount, changes = project->changeCounter;
            std::string const before = (home.Path() / "before.raw").string();
            std::string const after = (home.Path() / "after.raw").string();
            DumpSamples(source, before);

            // Escape once the samples are being worked on.
            std::string const working = TableText(round.working);
            bool pressed = false;
            // The command below returns only when the process has ended or been stopped, so the
            // key has to come from a timer. It fires because events are handled while the samples
            // are being worked on.
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                // The timer ticks every 5 ms and would find the same text many times; the flag
                // lets Escape through once.
                if (!pressed && frame.StatusText() == working) {
                    pressed = true;
                    QTest::keyClick(view, Qt::Key_Escape);
                }
            });
            watch.start(5);
            view->setFocus();
            // The command counts as handled although its process is broken off, so true is
            // expected here.
            EXPECT_TRUE(RouteMainCommand(frame, round.command, 0));
            // Stopped before the remaining events are handled, so that no Escape can be sent after
            // the command. A set flag therefore proves that the key came during the process.
            watch.stop();
            Settle();
            EXPECT_TRUE(pressed);

            sound = SoundObject(project);
            ASSERT_NE(sound, nullptr);
            // For the normalize in place, the source and the positions would be the same even if
            // the stop had failed to restore the samples; the comparison of the dumps below is
            // what decides that round.
            EXPECT_EQ(sound->sourceProjekt, source);
            EXPECT_EQ(sound->sourceStart, sourceStart);
            EXPECT_EQ(sound->sourceEnd, sourceEnd);
            EXPECT_EQ(sound->end, end);
            // Neither a new undo step nor a counted change may remain, or Ctrl+Z would seem to do
            // nothing after a stopped process.
            EXPECT_EQ(project->undoCount, undoCount);
            EXPECT_EQ(project->changeCounter, changes);
            DumpSamples(source, after);
            // The exit code of cmp is 0 only when the two files are identical.
            EXPECT_EQ(RunProgram({ "cmp", before, after }), 0);
        }
    });
    // The runner is shared by the whole test process; left in place, it would answer the number
    // requesters of later tests with 150.
    SetNumberDialogRunner({});
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

// Runs the program twice. The first run processes the sound three times, keeps the mix in memory
// and saves the slideshow; then the copies are deleted from disk, and the second run opens the
// slideshow and has to arrive at the same mix.
TEST(OfflineAudioProgram, ProcessedSoundsAreRebuiltFromTheHistoryWhenTheCopiesAreGone)
{
    ProgramHome home;
    std::filesystem::create_directories(home.Path() / "Music");
    std::string const wave = (home.Path() / "Music" / "Tone.wav").string();
    ASSERT_EQ(RunProgram({ "sox", "-r", "44100", "-n", "-c", "2", "-b", "16", wave, "synth", "1", "sine", "1000",
                  "vol", "0.3" }),
        0);
    std::filesystem::create_directories(home.Path() / "Slideshows");
    std::string const dsq = (home.Path() / "Slideshows" / "Tone.dsq").string();
    // Declared outside both runs, because the project and its objects do not outlast the first
    // one.
    std::vector<int16_t> before;
    std::string processed;
    {
        // The inner block ends the first run's requesters before the second run sets up its own.
        ui::ScriptedRequesters requesters;
        SetNumberDialogRunner([](NumberDialogRun& run) {
            run.values = { 12.0f };
            return true;
        });
        int const code = RunProgramInProcess({}, [&](CMainFrame& frame) {
            ActiveSlideshowUnchanged const unchanged;
            ProjektInfo* project = nullptr;
            shell::CRud4View* view = nullptr;
            ASSERT_NO_FATAL_FAILURE(DropOnActiveSlideshow(wave, project, view));
            PlayListEntry* sound = SelectSoundObject(project);
            ASSERT_NE(sound, nullptr);
            // The span is kept to show that the pitch shift leaves the length alone, unlike a
            // resample, which changes both.
            int32_t const span = sound->end - sound->start;
            // Pitch +12 semitones, then reverse and normalize.
            EXPECT_TRUE(RouteMainCommand(frame, kPitchShift, 0));
            Settle();
            sound = SoundObject(project);
            ASSERT_NE(sound, nullptr);
            EXPECT_EQ(sound->end - sound->start, span);
            // Twelve semitones are a factor of 2^(12/12) = 2, so 1000 Hz becomes 2000 Hz. The
            // search starts at 1500 Hz, which leaves the old pitch out, and 20 Hz or 1 % of
            // deviation is allowed.
            EXPECT_NEAR(Frequency(MixOf(project, sound), 1500, 2500), 2000.0, 20.0);
            view->setFocus();
            QTest::keyClick(view, Qt::Key_B, Qt::ControlModifier);
            Settle();
            EXPECT_TRUE(RouteMainCommand(frame, kNormalize, 0));
            Settle();
            sound = SoundObject(project);
            ASSERT_NE(sound, nullptr);
            // The history has one row for each process, the oldest first, with the command number
            // in column 0: pitch shift, the reverse from Ctrl+B, then normalize. The order
            // matters, because a rebuild has to repeat the steps as they were made.
            EXPECT_EQ(sound->sourceProjekt->processingHistory[0][0], 33135);
            EXPECT_EQ(sound->sourceProjekt->processingHistory[1][0], 33104);
            EXPECT_EQ(sound->sourceProjekt->processingHistory[2][0], 33125);
            // Taken from the finished sound just before saving; the second run is measured against
            // it.
            before = MixOf(project, sound);
            ASSERT_EQ(SaveProjektFile(project, dsq, 0, 0), 1);
            // The path of the copy the object plays at the end. Its folder is where the copies are
            // looked for below.
            processed = std::filesystem::path(sound->sourceProjekt->folder) / sound->sourceProjekt->name;
        });
        SetNumberDialogRunner({});
        // The second run needs the saved slideshow, so the test stops here if the first one
        // failed.
        ASSERT_EQ(code, 0);
        for (const ui::ShownRequest& shown : requesters.Shown())
            ADD_FAILURE() << "shown: " << shown.text;
    }
    // A failed ASSERT in the first run ends only its lambda. The empty mix shows that the run did
    // not get to its end.
    ASSERT_FALSE(before.empty());
    // The processed copies are gone; the media file is where it was.
    std::filesystem::path const folder = std::filesystem::path(processed).parent_path();
    // The prefix takes in every copy in the folder whose name goes on with a 0 after "Tone", not
    // just the last one, so no intermediate result is left to start from. "Tone.wav" and
    // "Tone.dsq" have a dot in that place and stay.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("Tone0", 0) == 0)
            std::filesystem::remove(entry.path());
    // Confirms that the copy's name really matched the prefix; if it still existed, the second run
    // could simply load it.
    ASSERT_FALSE(std::filesystem::exists(processed));

    ui::ScriptedRequesters requesters;
    // The slideshow is opened through the program's argument, so it is already the active one when
    // the lambda starts.
    int const code = RunProgramInProcess({ QString::fromStdString(dsq) }, [&](CMainFrame&) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        ActiveSlideshowUnchanged const unchanged;
        PlayListEntry* sound = SoundObject(project);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->sourceProjekt->processingHistory[2][0], 33125);
        std::vector<int16_t> const after = MixOf(project, sound);
        EXPECT_EQ(after.size(), before.size());
        // No tolerance here, unlike in the comparisons with sox: the same steps on the same media
        // file must give the same samples. Comparing inside EXPECT_TRUE makes a failure print one
        // number and not two long vectors.
        EXPECT_TRUE(after == before) << "largest difference " << LargestDifference(after, before);
    });
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace

namespace {

// Gives the same command twice, first with Cancel and then with OK as the answer to the warning,
// and checks that only the second one changes the rates.
TEST(OfflineAudioProgram, HalvingTheRateAsksInTheWarningDialogFirst)
{
    ProgramHome home;
    std::filesystem::create_directories(home.Path() / "Music");
    std::string const wave = (home.Path() / "Music" / "Voice.wav").string();
    ASSERT_EQ(RunProgram({ "sox", "-r", "44100", "-n", "-c", "2", "-b", "16", wave, "synth", "1", "sine", "440",
                  "vol", "0.3" }),
        0);
    ui::ScriptedRequesters requesters;
    std::vector<std::string> warnings;
    // The runner below refers to this variable, so changing it between the two commands changes
    // the answer without a new runner.
    int answer = QDialog::Rejected;
    SetDialogRunner([&](QDialog& shown) {
        // A dialog of another kind is reported and cancelled, so that it neither passes for the
        // warning nor waits for a user.
        if (!dynamic_cast<CWarning*>(&shown)) {
            ADD_FAILURE() << "an unexpected dialog: " << shown.windowTitle().toStdString();
            return int(QDialog::Rejected);
        }
        warnings.push_back(shown.windowTitle().toStdString());
        return answer;
    });
    int const code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ActiveSlideshowUnchanged const unchanged;
        ProjektInfo* project = nullptr;
        shell::CRud4View* view = nullptr;
        ASSERT_NO_FATAL_FAILURE(DropOnActiveSlideshow(wave, project, view));
        PlayListEntry* sound = SelectSoundObject(project);
        ASSERT_NE(sound, nullptr);
        int32_t const rate = project->rate;
        int32_t const end = sound->end;

        // Cancel in the warning: nothing changes.
        EXPECT_TRUE(RouteMainCommand(frame, 32952, 0));
        Settle();
        // Rate and end are compared with the values from before the command, because a cancelled
        // warning must leave both as they were.
        EXPECT_EQ(project->rate, rate);
        EXPECT_EQ(sound->end, end);

        answer = QDialog::Accepted;
        EXPECT_TRUE(RouteMainCommand(frame, 32952, 0));
        Settle();
        // The slideshow and the sound's source are halved together: a rate of 44100 would become
        // 22050 in both.
        EXPECT_EQ(project->rate, rate / 2);
        EXPECT_EQ(sound->sourceProjekt->rate, rate / 2);
    });
    // Taken out again because it refers to local variables of this test.
    SetDialogRunner(nullptr);
    EXPECT_EQ(code, 0);
    // Two entries mean one warning for each command, the cancelled one included.
    EXPECT_EQ(warnings, (std::vector<std::string> { "Warning", "Warning" }));
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace

namespace {

// The point a third of the way into `object` on the timeline, half-way down
// its track's view.
QPoint PointOnObject(ProjektInfo* project, PlayListEntry* object)
{
    SampleInfo* track = FindTrackOfEntry(object);
    ViewRegion region;
    // Without a track or a region the result is the null point, which a caller can test with
    // isNull before clicking. With a region starting at 90 and 300 wide, x is 90 + 100 = 190, well
    // away from the edges of the object.
    if (!track || !CalcViewRegion(region, TrackViewRegion(track, 0), object, track, project, kRegionObject,
                      kRegionAbsolute, 0))
        return {};
    return { region.left + region.width / 3, region.top + region.height / 2 };
}

// First makes sure that an unselected sound gets no menu, then selects it with a click, picks
// "Reverse" from the menu and compares the mix with sox, as the Ctrl+B test does.
TEST(OfflineAudioProgram, TheSoundObjectsRightButtonMenuReversesItAndOffersTheQuickPresets)
{
    ProgramHome home;
    std::filesystem::create_directories(home.Path() / "Music");
    std::string const wave = (home.Path() / "Music" / "Drums.wav").string();
    ASSERT_EQ(RunProgram({ "sox", "-r", "44100", "-n", "-c", "2", "-b", "16", wave, "synth", "1", "sine", "300-900",
                  "sine", "1200", "vol", "0.4" }),
        0);
    std::string const reversed = (home.Path() / "reversed.wav").string();
    ASSERT_EQ(RunProgram({ "sox", wave, reversed, "reverse" }), 0);
    ui::ScriptedRequesters requesters;
    int const code = RunProgramInProcess({}, [&](CMainFrame&) {
        ActiveSlideshowUnchanged const unchanged;
        ProjektInfo* project = nullptr;
        shell::CRud4View* view = nullptr;
        ASSERT_NO_FATAL_FAILURE(DropOnActiveSlideshow(wave, project, view));
        // Tab is pressed only when the storyboard is showing, since the point on the object is
        // calculated for the timeline.
        if (IsStoryboardDisplay(project)) {
            view->setFocus();
            QTest::keyClick(view, Qt::Key_Tab);
            Settle();
        }
        ASSERT_FALSE(IsStoryboardDisplay(project)) << "Tab shows the timeline";
        // Looked up without selecting it, because the first part of the test needs the sound
        // unselected.
        PlayListEntry* sound = SoundObject(project);
        ASSERT_NE(sound, nullptr);
        ProjektInfo* const original = sound->sourceProjekt;
        QPoint const at = PointOnObject(project, sound);
        ASSERT_FALSE(at.isNull());

        // Without a selected sound object the right button opens no menu.
        {
            bool opened = false;
            // An open menu would hold up the click until somebody closed it. The timer notes the
            // menu and closes it, so a wrong menu makes the test fail and not hang.
            QTimer watch;
            watch.setInterval(10);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                    opened = true;
                    menu->close();
                }
            });
            watch.start();
            QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, at);
            Settle();
            EXPECT_FALSE(opened) << "a menu without a selected sound object";
        }

        // A click selects the sound; the right button then opens its menu.
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
        Settle();
        // Without the selection the right button would open nothing, and the handler registered
        // below would wait for a menu that never comes.
        ASSERT_TRUE(sound->flags & kEntrySelected);
        QStringList items;
        bool chosen = false;
        // Registered before the right click, because the menu has to be dealt with while it is
        // open.
        vistrel::testing::WhenMenuOpens([&](QMenu& menu) {
            for (QAction* action : menu.actions())
                items << action->text();
            QString const shot = QString::fromStdString(
                (std::filesystem::path(VISTREL_SCREENSHOT_DIR) / "sound_object_menu.png").string());
            std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
            menu.grab().save(shot);
            // Only the beginning of the text is compared, so anything that follows the word in the
            // entry does not matter. A disabled entry is passed over.
            for (QAction* action : menu.actions())
                if (action->text().startsWith(QStringLiteral("Reverse")) && action->isEnabled()) {
                    chosen = true;
                    menu.setActiveAction(action);
                    // The entry is made active and Return is sent to the menu, so the choice goes
                    // through the menu's own key handling and closes it as for a user.
                    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QCoreApplication::sendEvent(&menu, &enter);
                    return;
                }
            // Reached only when no entry was chosen; the menu must not stay open, or the test
            // could not go on to report it.
            menu.close();
        });
        QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, at);
        Settle();
        ASSERT_TRUE(chosen) << "no enabled Reverse among: " << items.join(QStringLiteral(", ")).toStdString();
        for (const char* preset : { "Distort", "Echo", "Reverb" })
            EXPECT_TRUE(items.contains(QString::fromLatin1(preset))) << preset;
        EXPECT_TRUE(items.contains(QStringLiteral("Stereo -> 2 mono objects...")));

        sound = SoundObject(project);
        ASSERT_NE(sound, nullptr);
        ASSERT_NE(sound->sourceProjekt, original) << "Reverse made no processed copy";
        EXPECT_LE(LargestDifference(MixOf(project, sound), SoxSamples(reversed)), 1);
    });
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace

namespace {

// The mix of the first two seconds from `object`'s start, written raw
// (16-bit stereo) to `path` for numpy.
std::vector<int16_t> TwoSecondsFrom(ProjektInfo* project, const PlayListEntry* object, const std::string& path)
{
    FreeProjektPlayStates(project);
    // Always two seconds, whatever the object's end is: 88200 frames. Mixes of the dry sound, an
    // effect and the undone sound thus have the same size and can be compared directly.
    std::vector<int16_t> mix = OfflineMix(project, object->start, object->start + 2 * 44100);
    FreeProjektPlayStates(project);
    std::vector<uint8_t> bytes(mix.size() * 2);
    std::memcpy(bytes.data(), mix.data(), bytes.size());
    vistrel::testing::WriteBytes(path, bytes);
    return mix;
}

// numpy's measures of a raw stereo mix of a 0.2 s 1 kHz burst followed by
// silence: the energy off the 1 kHz line within the burst against the line
// (harmonics, dB), and the level of 0.25-0.45 s and of 0.55-0.7 s against
// the burst (dB): what a distortion, a reverb and a half-second echo raise.
struct BurstMeasures {
    // All three in dB relative to the burst itself, so the loudness of the whole sound does not
    // count. Higher means more of what the effect adds.
    double harmonics = 0, early = 0, late = 0;
};

BurstMeasures MeasureBurst(const std::string& path)
{
    // Reads the left channel only. The burst is cut to 0.02-0.18 s to keep its edges out, and the
    // window keeps the tone's energy near its line, taken as 60 Hz to either side. The added 1e-12
    // keeps the logarithm finite: complete silence gives a very low level, not an error.
    std::string const script
        = "import sys, numpy as np\n"
          "x = np.fromfile(sys.argv[1], dtype='<i2').astype(float).reshape(-1, 2)[:, 0]\n"
          "r = 44100\n"
          "b = x[int(0.02 * r):int(0.18 * r)]\n"
          "s = np.abs(np.fft.rfft(b * np.hanning(len(b)))) ** 2\n"
          "f = np.fft.rfftfreq(len(b), 1 / r)\n"
          "line = s[np.abs(f - 1000) < 60].sum()\n"
          "off = s[np.abs(f - 1000) >= 60].sum()\n"
          "p = lambda a, z: (x[int(a * r):int(z * r)] ** 2).mean() + 1e-12\n"
          "burst = p(0.02, 0.18)\n"
          "print(10 * np.log10(off / line + 1e-12), 10 * np.log10(p(0.25, 0.45) / burst),"
          " 10 * np.log10(p(0.55, 0.7) / burst))\n";
    std::string out;
    BurstMeasures m;
    // The exit code is what reports a script that failed; the measures then stay at 0.
    EXPECT_EQ(RunProgram({ "python3", "-c", script, path }, &out), 0) << out;
    std::istringstream in(out);
    in >> m.harmonics >> m.early >> m.late;
    return m;
}

// The sound object's quick effects as a user meets them: on the timeline
// the right button on the selected sound opens its menu; "Distort", "Echo"
// and "Reverb" each render their effect into the sound (numpy: harmonics
// in the burst, a level where the half-second echo falls, a tail after the
// burst), and Ctrl+Z gives back the sound as it was, sample for sample. A
// preset the skin names that cannot be found is reported.
TEST(OfflineAudioProgram, TheQuickEffectsOfTheSoundMenuChangeTheSoundAndUndoGivesItBack)
{
    ProgramHome home;
    std::filesystem::create_directories(home.Path() / "Music");
    std::string const wave = (home.Path() / "Music" / "Burst.wav").string();
    // A burst of 0.2 s and 1.8 s of silence make the two seconds that are mixed. What an effect
    // leaves behind the burst falls into silence and can be measured there.
    ASSERT_EQ(RunProgram({ "sox", "-r", "44100", "-n", "-c", "2", "-b", "16", wave, "synth", "0.2", "sine", "1000",
                  "vol", "0.3", "pad", "0", "1.8" }),
        0);
    ui::ScriptedRequesters requesters;
    int const code = RunProgramInProcess({}, [&](CMainFrame&) {
        ActiveSlideshowUnchanged const unchanged;
        ProjektInfo* project = nullptr;
        shell::CRud4View* view = nullptr;
        ASSERT_NO_FATAL_FAILURE(DropOnActiveSlideshow(wave, project, view));
        if (IsStoryboardDisplay(project)) {
            view->setFocus();
            QTest::keyClick(view, Qt::Key_Tab);
            Settle();
        }
        ASSERT_FALSE(IsStoryboardDisplay(project)) << "Tab shows the timeline";
        std::string const raw = (home.Path() / "mix.raw").string();
        PlayListEntry* sound = SoundObject(project);
        ASSERT_NE(sound, nullptr);
        // Every undo below is compared with this mix.
        std::vector<int16_t> const original = TwoSecondsFrom(project, sound, raw);
        BurstMeasures const dry = MeasureBurst(raw);
        // The dry sound has to lie well below the levels expected of the effects, or passing those
        // would prove nothing: harmonics under -50 dB against -30 dB for "Distort", for example.
        EXPECT_LT(dry.harmonics, -50.0);
        EXPECT_LT(dry.early, -80.0);
        EXPECT_LT(dry.late, -80.0);

        // Selects the sound with a click and picks the named entry from its menu. It refers to
        // `project` and `sound` outside, so it follows the project fetched after an undo and
        // leaves `sound` at the object as it is after the command.
        auto choose = [&](const char* item) {
            sound = SoundObject(project);
            QPoint const at = PointOnObject(project, sound);
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
            Settle();
            bool chosen = false;
            vistrel::testing::WhenMenuOpens([&](QMenu& menu) {
                for (QAction* action : menu.actions())
                    if (action->text() == QLatin1String(item) && action->isEnabled()) {
                        chosen = true;
                        menu.setActiveAction(action);
                        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                        QCoreApplication::sendEvent(&menu, &enter);
                        return;
                    }
                menu.close();
            });
            // The handler is in place before this click. The text must match exactly here, and the
            // menu is closed if no enabled entry does.
            QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, at);
            Settle();
            EXPECT_TRUE(chosen) << item;
            sound = SoundObject(project);
        };
        // Names for each effect the one measure it has to raise and the level to be passed. The
        // echo is looked for at 0.55-0.7 s, where a burst repeated after half a second sounds from
        // 0.5 to 0.7 s; the reverb is looked for at 0.25-0.45 s, right behind the burst.
        struct Effect {
            const char* item;
            double BurstMeasures::*raised;
            double above; ///< dB
        } const effects[] = {
            { "Distort", &BurstMeasures::harmonics, -30.0 },
            { "Echo", &BurstMeasures::late, -20.0 },
            { "Reverb", &BurstMeasures::early, -50.0 },
        };
        for (const Effect& effect : effects) {
            SCOPED_TRACE(effect.item);
            // Since each round ends with an undo, each effect starts from the dry sound and not
            // from the result of the one before.
            ProjektInfo* const before = SoundObject(project)->sourceProjekt;
            choose(effect.item);
            ASSERT_NE(sound, nullptr);
            EXPECT_NE(sound->sourceProjekt, before) << "the effect was not rendered into a new sound";
            TwoSecondsFrom(project, sound, raw);
            EXPECT_GT(MeasureBurst(raw).*effect.raised, effect.above);

            view->setFocus();
            QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
            Settle();
            project = GetActiveProjekt();
            sound = SoundObject(project);
            ASSERT_NE(sound, nullptr);
            EXPECT_EQ(sound->sourceProjekt, before);
            std::vector<int16_t> const back = TwoSecondsFrom(project, sound, raw);
            // Equality without tolerance: the undo gives back the old source, so nothing is
            // calculated anew that could be rounded differently.
            EXPECT_TRUE(back == original) << "largest difference " << LargestDifference(back, original);
        }
        // Nothing may have been shown up to here, so the single request counted below can only be
        // about the missing preset.
        EXPECT_TRUE(requesters.Shown().empty());

        // The skin names a preset that is nowhere: the user is told, and
        // the sound stays.
        std::string const skin = (ProgramFolder() / "Bitmaps" / "Default" / "Surface.ini").string();
        // Changed while the program is running, so the test also relies on the entry being read
        // when the effect is chosen. It is the one behind "Reverb".
        ASSERT_TRUE(win::WritePrivateProfileString("AUDIO_FX_PRESET", "AudioFX_03", "Missing.fxp", skin.c_str()));
        ProjektInfo* const kept = SoundObject(project)->sourceProjekt;
        choose("Reverb");
        EXPECT_EQ(SoundObject(project)->sourceProjekt, kept);
        // Fatal when it fails, because the next lines read the first element.
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_NE(requesters.Shown()[0].text.find("Cannot open file"), std::string::npos) << requesters.Shown()[0].text;
        EXPECT_NE(requesters.Shown()[0].text.find("Missing.fxp"), std::string::npos) << requesters.Shown()[0].text;
    });
    EXPECT_EQ(code, 0);
    // The message provoked above is expected; any other one is a failure.
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.text.find("Missing.fxp") == std::string::npos)
            ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace

namespace {

// The rows of column `x` of `shot` between `top` and `bottom` drawn in
// `colour`.
int RowsOf(const QImage& shot, QRgb colour, int x, int top, int bottom)
{
    // Counts exact matches of the colour and leaves `bottom` out. The column and the rows must lie
    // inside the picture.
    int rows = 0;
    for (int y = top; y < bottom; ++y)
        rows += shot.pixel(x, y) == colour;
    return rows;
}

// "Changes pitch and tempo" at 125 % on a full-scale tone: the sound plays
// as sox's speed 1.25 makes it, and the timeline at once shows the shorter
// object with its waveform as tall as before (the screenshots are in the
// build's screenshot folder). A 48 kHz sound in the 44.1 kHz slideshow
// plays resampled and is labelled "RES".
TEST(OfflineAudioProgram, AResampledSoundShowsItsWaveformAtOnce)
{
    ProgramHome home;
    std::filesystem::create_directories(home.Path() / "Music");
    std::string const wave = (home.Path() / "Music" / "Tone.wav").string();
    // At 125 % the 3 s become 3 / 1.25 = 2.4 s and the 300 Hz become 300 * 1.25 = 375 Hz; the
    // checks of length and pitch below rest on these numbers.
    ASSERT_EQ(RunProgram({ "sox", "-r", "44100", "-n", "-c", "2", "-b", "16", wave, "synth", "3", "sine", "300",
                  "vol", "0.6" }),
        0);
    // What sox's speed 1.25 makes of it, in length and pitch.
    std::string const faster = (home.Path() / "faster.wav").string();
    ASSERT_EQ(RunProgram({ "sox", wave, faster, "speed", "1.25" }), 0);
    std::string const rate48 = (home.Path() / "Music" / "Voice48.wav").string();
    ASSERT_EQ(RunProgram({ "sox", "-r", "48000", "-n", "-c", "2", "-b", "16", rate48, "synth", "1", "sine", "440",
                  "vol", "0.3" }),
        0);
    ui::ScriptedRequesters requesters;
    SetNumberDialogRunner([](NumberDialogRun& run) {
        run.values = { 125.0f };
        return true;
    });
    int const code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ActiveSlideshowUnchanged const unchanged;
        ProjektInfo* project = nullptr;
        shell::CRud4View* view = nullptr;
        ASSERT_NO_FATAL_FAILURE(DropOnActiveSlideshow(wave, project, view));
        if (IsStoryboardDisplay(project)) {
            view->setFocus();
            QTest::keyClick(view, Qt::Key_Tab);
            Settle();
        }
        ASSERT_FALSE(IsStoryboardDisplay(project)) << "Tab shows the timeline";
        PlayListEntry* sound = SelectSoundObject(project);
        ASSERT_NE(sound, nullptr);
        SampleInfo* track = FindTrackOfEntry(sound);
        // The place of the object before the resample. All columns and rows measured later come
        // from it, so both pictures are read at the same points.
        ViewRegion before;
        ASSERT_TRUE(CalcViewRegion(before, TrackViewRegion(track, 0), sound, track, project, kRegionObject,
            kRegionAbsolute, 0));
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        // Draws the view at the moment of the call, saves the picture and also returns it for the
        // pixel checks.
        auto shoot = [&](const char* name) {
            QImage const shot = view->grab().toImage();
            shot.save(QString::fromStdString((std::filesystem::path(VISTREL_SCREENSHOT_DIR) / name).string()));
            return shot;
        };
        // A few rows are left out at the top and bottom so that only the inside of the object is
        // measured.
        int const top = before.top + 4, bottom = before.top + before.height - 14;
        // Columns clear of the grid lines of the seconds.
        int const middle = before.left + before.width * 2 / 5, tail = before.left + before.width * 9 / 10;
        QImage const dry = shoot("resample_before.png");
        // The waveform's colour: the tone fills the row's middle.
        QRgb const waveColour = dry.pixel(middle, (top + bottom) / 2);
        int const tall = RowsOf(dry, waveColour, middle, top, bottom);
        // A waveform of a few rows would make the comparison of heights below meaningless.
        EXPECT_GT(tall, 10);

        EXPECT_TRUE(RouteMainCommand(frame, kResample, 0));
        Settle();
        sound = SoundObject(project);
        ASSERT_NE(sound, nullptr);
        std::vector<int16_t> const mix = MixOf(project, sound);
        // Both sizes count single values, two to a frame, so 4 allows a difference of two frames
        // in about 105,840.
        EXPECT_NEAR(double(mix.size()), double(SoxSamples(faster).size()), 4.0);
        EXPECT_NEAR(Frequency(mix, 300, 450), 375.0, 2.0);
        QImage const wet = shoot("resample_after.png");
        // Measured in the old colour at the old column. A waveform missing until some later redraw
        // would give close to no rows, while a fifth less in height is accepted.
        EXPECT_GE(RowsOf(wet, waveColour, middle, top, bottom), tall * 8 / 10) << "the waveform of the resampled sound";
        // Where the object ended before, the timeline is as empty as after it.
        int const empty = before.left + before.width + 30;
        int differing = 0;
        // Compared row by row with the empty column and not with one fixed colour, so whatever the
        // background looks like from top to bottom does not matter.
        for (int y = top; y < bottom; ++y)
            differing += wet.pixel(tail, y) != wet.pixel(empty, y);
        EXPECT_EQ(differing, 0) << "the object is drawn as long as before";

        // Played at the slideshow's rate through the resampler.
        view->setFocus();
        // Removes the first sound before the 48 kHz one is dropped.
        QTest::keyClick(view, Qt::Key_Delete);
        Settle();
        ASSERT_NO_FATAL_FAILURE(DropOnActiveSlideshow(rate48, project, view));
        PlayListEntry* voice = nullptr;
        // The new sound is recognised by its source's rate. The outer loop ends with the first
        // track that holds such an object.
        for (int32_t t = 0; t < project->trackCount && !voice; ++t)
            for (PlayListEntry* o = FirstTrackEntry(TrackAt(project, t)); o; o = NextEntry(o))
                if (o->sourceProjekt && o->sourceProjekt->rate == 48000)
                    voice = o;
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(voice->playState.stretchKind, 1);
        std::string const label = ObjectLabelText(project, voice);
        EXPECT_EQ(label.substr(label.size() - 4), " RES") << label;
    });
    // Cleared for the tests that follow, which would otherwise get 125 as the answer to their
    // number requesters.
    SetNumberDialogRunner({});
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
