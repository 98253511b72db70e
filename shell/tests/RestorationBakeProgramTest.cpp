// The denoiser baked into a sound in the whole program, offscreen. A sox
// file of 2 s of white noise at -30 dBFS, then 3 s of a 1 kHz sine over the
// same noise, is dropped onto a new slideshow and selected; the noise print
// is captured from its first 2 s into the denoiser face of the sound's
// restoration effect and the face is switched on (the denoiser dialog, where
// a user does this, has no menu item or mixer control that opens it on an
// object). Effects > "Save audio effects..." keeps that setting as an .afx
// file, and Effects > "Load audio effects..." applies it again and bakes it
// into the sound (command 3031). sox then measures the baked sound: the
// noise-only lead-in is at least 10 dB lower, the band-passed sine within
// 1 dB; on a stereo file both channels alike.

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/CompoundDenoisDehiss.h"
#include "AudioEffects/EffectPairs.h"
#include "controls/tests/SkinTestSupport.h"
#include "Dsp/restoration/FFTOfflineDenoiser.h"
#include "editing/TrackObjects.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/wave/WaveFile.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainMenus.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramCommandIds.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/SoundObjectSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::DropFiles;
using vistrel::testing::PopupChooser;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;
using vistrel::testing::Settle;
using vistrel::testing::SoundObject;
namespace fs = std::filesystem;

using vistrel::testing::kEffectsButton;

void ChooseEffectsItem(CMainFrame& frame, const QString& item)
{
    PopupChooser chooser({ item });
    RouteMainCommand(frame, kEffectsButton, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(chooser.Chosen()) << chooser.Seen().join("\n").toStdString();
    Settle();
}

// sox's RMS level (dB) of channel `channel` (1-based) of `path` after
// `effects`.
double SoxRmsDb(const std::string& path, int channel, const std::string& effects)
{
    std::string out;
    EXPECT_EQ(RunProgram({ "sh", "-c", "sox '" + path + "' -n remix " + std::to_string(channel) + " " + effects
                                           + " stats 2>&1" },
                  &out),
        0);
    auto const at = out.find("RMS lev dB");
    EXPECT_NE(at, std::string::npos) << out;
    return at == std::string::npos ? 0.0 : std::stod(out.substr(at + 10));
}

} // namespace

TEST(RestorationBakeProgram, ADenoiserLoadedFromTheEffectsMenuIsBakedIntoTheSound)
{
    for (int channels : { 1, 2 }) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        ProgramHome home;
        fs::path const music = home.Path() / "Music";
        fs::create_directories(music);
        std::string const c = std::to_string(channels);
        std::string const noise = (home.Path() / "noise.wav").string();
        std::string const tone = (home.Path() / "tone.wav").string();
        std::string const wave = (music / "Narration.wav").string();
        ASSERT_EQ(RunProgram({ "sox", "-R", "-D", "-n", "-r", "44100", "-c", c, "-b", "16", noise, "synth", "5",
                      "whitenoise", "vol", "0.0548" }),
            0);
        ASSERT_EQ(RunProgram({ "sox", "-R", "-D", "-n", "-r", "44100", "-c", c, "-b", "16", tone, "synth", "3",
                      "sine", "1000", "vol", "0.5", "pad", "2" }),
            0);
        ASSERT_EQ(RunProgram({ "sox", "-R", "-D", "-m", "-v", "1", noise, "-v", "1", tone, wave }), 0);
        std::string const afx = (home.Path() / "Narration.afx").string();
        std::string const out = (home.Path() / "out.wav").string();

        ui::ScriptedRequesters requesters;
        int const code = RunProgramInProcess({}, [&](CMainFrame& frame) {
            ProjektInfo* project = GetActiveProjekt();
            ASSERT_NE(project, nullptr);
            struct Unchanged {
                ProjektInfo* project;
                ~Unchanged()
                {
                    if (ProjektInfo* p = GetActiveProjekt())
                        p->changeCounter = 0;
                }
            } const unchanged { project };
            auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
            ASSERT_NE(view, nullptr);
            ASSERT_TRUE(DropFiles(*view, { wave }));
            Settle();
            PlayListEntry* sound = SoundObject(project);
            ASSERT_NE(sound, nullptr);
            TrackObjectOperation(FindTrackOfEntry(sound), sound->start, sound->end, TrackOperation::SelectOverlapping);
            ProjektInfo* const original = sound->sourceProjekt;

            // The print from the lead-in, the denoiser on.
            if (!ObjectFxPair(*sound))
                CreateObjectFxPair(sound, nullptr, -1);
            ASSERT_NE(ObjectFxPair(*sound), nullptr);
            auto* compound = static_cast<CCompoundDenoisDehiss*>(ObjectFxPair(*sound)[0]->FindFirst(203, 0));
            ASSERT_NE(compound, nullptr);
            CAudioEffect* denoiser = compound->Face(200);
            {
                CFFTOfflineDenoiser analysis(denoiser);
                analysis.RunDenoiserAnalysis(original, 0, 0, 2 * 44100);
            }
            ASSERT_TRUE(denoiser->SetOn(true, true, false));

            requesters.QueueFileDialogAnswer({ true, { afx }, 0 });
            ChooseEffectsItem(frame, "Save audio effects...");
            ASSERT_TRUE(fs::exists(afx));
            requesters.QueueFileDialogAnswer({ true, { afx }, 0 });
            ChooseEffectsItem(frame, "Load audio effects...");
            EXPECT_EQ(requesters.PendingAnswers(), 0u);

            sound = SoundObject(project);
            ASSERT_NE(sound, nullptr);
            ASSERT_NE(sound->sourceProjekt, original) << "the effects were baked into a copy of the sound";
            EXPECT_EQ(ObjectFxPair(*sound), nullptr) << "and the object's effects reset";
            ASSERT_EQ(SaveProjektAsWave(out, sound->sourceProjekt), 1);
        });
        EXPECT_EQ(code, 0);
        for (const ui::ShownRequest& shown : requesters.Shown())
            if (shown.kind != ui::RequestKind::FileDialog)
                ADD_FAILURE() << "shown: " << shown.text;
        ASSERT_TRUE(fs::exists(out));

        std::vector<double> leadDrop, toneChange;
        for (int channel = 1; channel <= channels; ++channel) {
            SCOPED_TRACE(channel);
            leadDrop.push_back(SoxRmsDb(wave, channel, "trim 0 2") - SoxRmsDb(out, channel, "trim 0 2"));
            toneChange.push_back(
                SoxRmsDb(out, channel, "trim 2 3 sinc 900-1100") - SoxRmsDb(wave, channel, "trim 2 3 sinc 900-1100"));
            EXPECT_GE(leadDrop.back(), 10.0);
            EXPECT_LT(std::abs(toneChange.back()), 1.0);
        }
        if (channels == 2) {
            EXPECT_NEAR(leadDrop[0], leadDrop[1], 1.0) << "both channels alike";
            EXPECT_NEAR(toneChange[0], toneChange[1], 0.2) << "both channels alike";
        }
    }
}
