// The rhythmic gater in the whole program: a sox-made 16-bit stereo sine
// dropped onto the slideshow, selected, Alt+W; in the dialog the segment
// spin cycles 16 -> 32 -> 64 -> 128 -> 16, the filter faders show their
// centre, bandwidth and level, "Reset All" and "Volume" give the identity
// at full level, OK gates the sound: the object plays a processed copy
// that equals the sine sample for sample except the first 100 units
// (fade-in) and the last 100 frames (fade-out).

#include "controls/dialogs/DialogRun.h"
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
using vistrel::testing::SoundObject;

std::vector<int16_t> TrackSamplesUpTo(SampleInfo* track, int64_t count)
{
    std::vector<int16_t> samples(static_cast<size_t>(count));
    VPointer* pointer = CreateShortPointer(track, 0, kPointerRead, __FILE__, __LINE__);
    if (!pointer)
        return {};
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
    ASSERT_EQ(RunProgram({ "sox", "-r", "44100", "-n", "-c", "2", "-b", "16", wave, "synth", "1", "sine",
                  "440", "sine", "660", "vol", "0.7" }),
        0);
    std::vector<int16_t> const sine = SoxSamples(wave);
    ASSERT_EQ(sine.size(), size_t(2 * 44100));
    ui::ScriptedRequesters requesters;
    int dialogs = 0;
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
        click(kGaterResetAll);
        std::vector<std::string> cycle { count() };
        for (int i = 0; i < 4; ++i) {
            click(kGaterCountUp);
            cycle.push_back(count());
        }
        EXPECT_EQ(cycle, (std::vector<std::string> { "16", "32", "64", "128", "16" }));

        qobject_cast<QRadioButton*>(dialog->Control(kGaterFilter))->click();
        GaterSettings const& s = TheGaterSettings();
        struct Row {
            int fader, frequency, bandwidth, level;
        };
        for (Row const& r :
            { Row { 0, 398, 199, 20 }, Row { 100, 3229, 1614, 30 }, Row { 200, 26192, 13096, 40 } }) {
            dialog->Fader(7)->SetValue(r.fader, true);
            EXPECT_EQ(s.stepFrequency[7], r.frequency) << r.fader;
            EXPECT_EQ(s.stepBandwidth[7], r.bandwidth) << r.fader;
            EXPECT_EQ(s.stepLevel[7], r.level) << r.fader;
        }
        qobject_cast<QRadioButton*>(dialog->Control(kGaterVolume))->click();
        click(kGaterResetAll);
        click(kGaterOk);
        return dialog->result();
    });
    int const code = RunProgramInProcess({}, [&](CMainFrame&) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        ActiveSlideshowUnchanged const unchanged;
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { wave }));
        Settle();
        PlayListEntry* sound = SoundObject(project);
        ASSERT_NE(sound, nullptr);
        TrackObjectOperation(
            FindTrackOfEntry(sound), sound->start, sound->end, TrackOperation::SelectOverlapping);
        ProjektInfo* const original = sound->sourceProjekt;

        view->setFocus();
        QTest::keyClick(view, Qt::Key_W, Qt::AltModifier);
        Settle();
        EXPECT_EQ(dialogs, 1);
        sound = SoundObject(project);
        ASSERT_NE(sound, nullptr);
        ASSERT_NE(sound->sourceProjekt, original) << "the gate works on a copy";
        std::vector<int16_t> const gated = TrackSamplesUpTo(sound->sourceTrack, 2 * 44100);
        ASSERT_EQ(gated.size(), sine.size());
        int32_t differing = 0;
        for (int32_t u = 0; u < 2 * 44100; ++u) {
            int32_t const frame = u / 2;
            int32_t want = sine[size_t(u)];
            if (u < 100)
                want = int32_t(std::trunc(double(u - u % 2) * want * 0.01));
            else if (frame >= 44100 - 100)
                want = int32_t(std::trunc(double(want) * (44100 - frame) * 0.01));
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

} // namespace
