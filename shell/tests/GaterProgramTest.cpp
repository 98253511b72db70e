// The rhythmic gater in the whole program: a sox-made 16-bit stereo sine
// dropped onto the slideshow, selected, Alt+W; in the dialog the segment
// spin cycles 16 -> 32 -> 64 -> 128 -> 16, the filter faders show their
// centre, bandwidth and level, "Reset All" and "Volume" give the identity
// at full level, OK gates the sound: the object plays a processed copy
// that equals the sine sample for sample except the first 100 units
// (fade-in) and the last 100 frames (fade-out).

#include "controls/dialogs/DialogRun.h"
#include "controls/tests/NotifyTestSupport.h"
#include "controls/tests/SkinTestSupport.h"
#include "controls/tool/TU_Fader.h"
#include "editing/TrackObjects.h"
#include "engine/core/Lists.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/samples/VPointer.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/SoundObjectSupport.h"
#include "tempo/GaterDialog.h"
#include "tempo/GaterSettings.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::DropFiles;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;
using vistrel::testing::SoxSamples;
using vistrel::testing::Settle;
using vistrel::testing::DropOnActiveSlideshow;
using vistrel::testing::SelectSoundObject;
using vistrel::testing::SoundObject;

// Reads interleaved 16-bit units from the start of the track. The count is in units, not frames,
// so one second of 44100 Hz stereo is 2 * 44100 = 88200. A shorter track gives a shorter vector
// and a track that can't be opened gives an empty one, so callers compare the size before they
// index into the result.
std::vector<int16_t> TrackSamplesUpTo(SampleInfo* track, int64_t count)
{
    std::vector<int16_t> samples(static_cast<size_t>(count));
    VPointer* pointer = CreateShortPointer(track, 0, kPointerRead, __FILE__, __LINE__);
    if (!pointer)
        return {};
    // Cut to the number of units really read; otherwise the zeros the vector was filled with would
    // pass for silence in the track.
    samples.resize(size_t(ReadShortSamples(pointer, samples.data(), count)));
    DeleteVPointer(pointer, __FILE__, __LINE__);
    return samples;
}

using vistrel::testing::ActiveSlideshowUnchanged;

TEST(GaterProgram, AltWGatesTheSelectedSineWithTheIdentitySequence)
{
    ProgramHome home;
    std::filesystem::create_directories(home.Path() / "Music");
    std::string const wave = (home.Path() / "Music" / "Sine.wav").string();
    // Each channel has its own pitch, 440 Hz left and 660 Hz right, so swapped or merged channels
    // would show up in the comparison by units.
    ASSERT_EQ(RunProgram({ "sox", "-r", "44100", "-n", "-c", "2", "-b", "16", wave, "synth", "1", "sine",
                  "440", "sine", "660", "vol", "0.7" }),
        0);
    std::vector<int16_t> const sine = SoxSamples(wave);
    ASSERT_EQ(sine.size(), size_t(2 * 44100));
    ui::ScriptedRequesters requesters;
    int dialogs = 0;
    // The callback stands in for the user and runs while Alt+W is being handled. It captures
    // locals of this test by reference, so it has to be taken out again before they go out of
    // scope.
    SetDialogRunner([&](QDialog& shown) {
        auto* dialog = dynamic_cast<CGATER*>(&shown);
        if (!dialog)
            return int(QDialog::Rejected);
        ++dialogs;
        dialog->show();
        Settle(50);
        // The skinned buttons post their clicks.
        auto click = [&](int id) {
            QTest::mouseClick(dialog->Control(id), Qt::LeftButton);
            Settle(20);
        };
        auto count
            = [&] { return qobject_cast<QLabel*>(dialog->Control(kGaterCountText))->text().toStdString(); };
        // The reset comes first so that the count starts from 16, whatever the settings held
        // before.
        click(kGaterResetAll);
        std::vector<std::string> cycle { count() };
        // Four clicks after the first reading give five entries, so the wrap from 128 back to 16
        // is covered too.
        for (int i = 0; i < 4; ++i) {
            click(kGaterCountUp);
            cycle.push_back(count());
        }
        EXPECT_EQ(cycle, (std::vector<std::string> { "16", "32", "64", "128", "16" }));

        qobject_cast<QRadioButton*>(dialog->Control(kGaterFilter))->click();
        // A reference, not a copy: the checks below see each fader change as it is made.
        GaterSettings const& s = TheGaterSettings();
        struct Row {
            int fader, frequency, bandwidth, level;
        };
        // The bandwidth is half the frequency, rounded down (3229 gives 1614), and the level is 20
        // plus a tenth of the fader value. The frequency grows by equal factors: each 100 fader
        // units multiply it by about 8.11.
        for (Row const& r :
            { Row { 0, 398, 199, 20 }, Row { 100, 3229, 1614, 30 }, Row { 200, 26192, 13096, 40 } }) {
            // Nothing settles between this call and the checks, so the new value must reach the
            // settings before SetValue returns.
            dialog->Fader(7)->SetValue(r.fader, true);
            EXPECT_EQ(s.stepFrequency[7], r.frequency) << r.fader;
            EXPECT_EQ(s.stepBandwidth[7], r.bandwidth) << r.fader;
            EXPECT_EQ(s.stepLevel[7], r.level) << r.fader;
        }
        // Back to the volume faders and a second reset, because the loop above left step 8 with
        // changed filter values and the comparison below expects full level in all steps.
        qobject_cast<QRadioButton*>(dialog->Control(kGaterVolume))->click();
        click(kGaterResetAll);
        click(kGaterOk);
        return dialog->result();
    });
    // A failed ASSERT in here leaves only this lambda; the exit code and the shown requests are
    // still checked afterwards.
    int const code = RunProgramInProcess({}, [&](CMainFrame&) {
        ActiveSlideshowUnchanged const unchanged;
        ProjektInfo* project = nullptr;
        shell::CRud4View* view = nullptr;
        // A fatal failure inside the helper would return only from the helper, and the test would
        // go on with null pointers; the wrapper stops it here.
        ASSERT_NO_FATAL_FAILURE(DropOnActiveSlideshow(wave, project, view));
        PlayListEntry* sound = SelectSoundObject(project);
        ASSERT_NE(sound, nullptr);
        // Kept from before the command, to tell afterwards whether the object plays from another
        // source.
        ProjektInfo* const original = sound->sourceProjekt;

        view->setFocus();
        QTest::keyClick(view, Qt::Key_W, Qt::AltModifier);
        Settle();
        EXPECT_EQ(dialogs, 1);
        // Looked up anew, since the command may have changed the object list.
        sound = SoundObject(project);
        ASSERT_NE(sound, nullptr);
        ASSERT_NE(sound->sourceProjekt, original) << "the gate works on a copy";
        std::vector<int16_t> const gated = TrackSamplesUpTo(sound->sourceTrack, 2 * 44100);
        ASSERT_EQ(gated.size(), sine.size());
        int32_t differing = 0;
        // Works out the expected value of each unit from the source. Fade-in: u - u % 2 gives both
        // channels of a frame the same gain, so units 0 and 1 are silent and units 50 and 51 get
        // 0.5; a sample of -1001 there becomes -500, cut towards zero. Fade-out: frame 44000 still
        // has gain 1.0 and the last frame, 44099, has 0.01, so the sound ends just above silence.
        for (int32_t u = 0; u < 2 * 44100; ++u) {
            int32_t const frame = u / 2;
            int32_t want = sine[size_t(u)];
            if (u < 100)
                want = int32_t(std::trunc(double(u - u % 2) * want * 0.01));
            else if (frame >= 44100 - 100)
                want = int32_t(std::trunc(double(want) * (44100 - frame) * 0.01));
            // Every mismatch is counted, but only the first four are printed, so a wholly wrong
            // result doesn't flood the log.
            if (gated[size_t(u)] != want && ++differing < 5)
                ADD_FAILURE() << "unit " << u << ": " << gated[size_t(u)] << " for " << want;
        }
        EXPECT_EQ(differing, 0);
    });
    SetDialogRunner({});
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

// Stepped levels as a user sets them: in the dialog the faders of steps
// 1 .. 16 are dragged down by different amounts (each reads a value of
// 0 .. 200, 100 being full level), OK gates the sound. numpy measures each
// of the 16 segments of the gated copy against the same stretch of the
// source: its RMS is the source's times the step's fader value / 100.
TEST(GaterProgram, AltWGatesEachSegmentAtTheLevelOfItsFader)
{
    ProgramHome home;
    std::filesystem::create_directories(home.Path() / "Music");
    std::string const wave = (home.Path() / "Music" / "Steps.wav").string();
    // At a volume of 0.3 the peak is near 9830, so even a step at fader value 200, twice the
    // level, would not clip and distort the measured ratio.
    ASSERT_EQ(RunProgram({ "sox", "-r", "44100", "-n", "-c", "2", "-b", "16", wave, "synth", "1", "sine",
                  "440", "sine", "660", "vol", "0.3" }),
        0);
    ui::ScriptedRequesters requesters;
    int values[16] = {};
    int dialogs = 0;
    SetDialogRunner([&](QDialog& shown) {
        auto* dialog = dynamic_cast<CGATER*>(&shown);
        if (!dialog)
            return int(QDialog::Rejected);
        ++dialogs;
        dialog->show();
        Settle(50);
        // Puts all steps at the same level first, so that the differences come from the drags
        // alone.
        QTest::mouseClick(dialog->Control(kGaterResetAll), Qt::LeftButton);
        Settle(20);
        // The distance is (step * 7) % 16 * 3 pixels: 0 for step 0, 21 for step 1, 42 for step 2,
        // 15 for step 3. As 7 and 16 have no common factor, each of the 16 distances occurs once.
        for (int step = 0; step < 16; ++step) {
            TU_Fader* fader = dialog->Fader(step);
            win::RECT const thumb = fader->ThumbRect();
            QPoint const from((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
            // Down by 0 .. 45 pixels, steps in a jumbled order.
            QPoint const to = from + QPoint(0, (step * 7) % 16 * 3);
            vistrel::testing::Press(*fader, from);
            vistrel::testing::DragTo(*fader, to);
            vistrel::testing::ReleaseAt(*fader, to);
            // Read back from the fader instead of worked out from the pixels, so the test doesn't
            // depend on how long the fader's travel is.
            values[step] = fader->GetValue();
        }
        QTest::mouseClick(dialog->Control(kGaterOk), Qt::LeftButton);
        Settle(20);
        return dialog->result();
    });
    // Filled only when the lambda gets as far as writing the file; the check for an empty name
    // below catches an early return.
    std::string gatedWave;
    int const code = RunProgramInProcess({}, [&](CMainFrame&) {
        ActiveSlideshowUnchanged const unchanged;
        ProjektInfo* project = nullptr;
        shell::CRud4View* view = nullptr;
        ASSERT_NO_FATAL_FAILURE(DropOnActiveSlideshow(wave, project, view));
        PlayListEntry* sound = SelectSoundObject(project);
        ASSERT_NE(sound, nullptr);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_W, Qt::AltModifier);
        Settle();
        EXPECT_EQ(dialogs, 1);
        sound = SoundObject(project);
        ASSERT_NE(sound, nullptr);
        std::vector<int16_t> const gated = TrackSamplesUpTo(sound->sourceTrack, 2 * 44100);
        ASSERT_EQ(gated.size(), size_t(2 * 44100));
        std::string const raw = (home.Path() / "gated.raw").string();
        {
            // The inner block closes the stream, so all samples are on disk before sox opens the
            // file.
            std::ofstream out(raw, std::ios::binary);
            out.write(reinterpret_cast<const char*>(gated.data()), std::streamsize(gated.size() * 2));
        }
        gatedWave = (home.Path() / "gated.wav").string();
        // Raw samples carry no header, so rate, sample format and channel count have to be spelled
        // out for sox.
        EXPECT_EQ(RunProgram({ "sox", "-t", "raw", "-r", "44100", "-e", "signed-integer", "-b", "16", "-c",
                      "2", raw, gatedWave }),
            0);
    });
    SetDialogRunner({});
    EXPECT_EQ(code, 0);
    ASSERT_FALSE(gatedWave.empty());
    // Guards against a hollow pass: if the drags moved nothing, all ratios would be 1 and would
    // still match their faders.
    std::set<int> distinct(std::begin(values), std::end(values));
    EXPECT_GE(distinct.size(), 8u) << "the drags set different levels";

    // The RMS ratio of each segment (the middle 2000 frames of 44100 / 16),
    // both channels together.
    std::string const script
        = "import sys, wave, numpy as np\n"
          "def load(p):\n"
          "    w = wave.open(p)\n"
          "    return np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').astype(float)"
          ".reshape(-1, w.getnchannels())\n"
          "a, b = load(sys.argv[1]), load(sys.argv[2]); n = 44100 / 16\n"
          "for p in range(16):\n"
          "    m = int(p * n + n / 2); s = slice(m - 1000, m + 1000)\n"
          "    print(np.sqrt((b[s] ** 2).mean()) / np.sqrt((a[s] ** 2).mean()))\n";
    std::string out;
    ASSERT_EQ(RunProgram({ "python3", "-c", script, wave, gatedWave }, &out), 0) << out;
    std::istringstream in(out);
    // The measured windows stay clear of segment edges and fades. A segment is 2756.25 frames; for
    // the second one the middle is frame 4134, so frames 3134 to 5133 are used. The last window
    // ends before frame 43721, ahead of the fade-out at 44000.
    for (int step = 0; step < 16; ++step) {
        // Stays -1 if the script printed too few lines, which no fader value can match.
        double ratio = -1;
        in >> ratio;
        // The tolerance equals one fader unit: a step at 79 must measure between 0.78 and 0.80.
        EXPECT_NEAR(ratio, values[step] / 100.0, 0.01) << "segment " << step + 1;
    }
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
