// The real-time FFT filter of the master, offscreen: white noise from sox is
// dropped onto a new slideshow whose master effects hold the restoration
// effect (as a loaded master effects file gives them); command 33737 opens
// the filter dialog, where a curve cutting everything above 2 kHz is drawn
// with the mouse and confirmed; the slideshow then plays on the file
// device, and numpy's spectrum of the written WAVE shows the highs cut.

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/EffectFactory.h"
#include "AudioEffects/EffectPairs.h"
#include "Dsp/display/SpectrumScales.h"
#include "Dsp/restoration/FFTRestorationEngine.h"
#include "Dsp/ui/CDSP9.h"
#include "Dsp/ui/FilterSpectrumView.h"
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "audio/ProjectOutput.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/Rud4Doc.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/sound/SoundDevices.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/NothingToSave.h"
#include "shell/tests/ProgramInProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

namespace {

using vistrel::testing::DropFiles;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;

constexpr uint32_t kMasterFFTFilter = 33737;

// Draws a cut from 2 kHz to the right edge near the bottom of the gain axis
// and confirms the dialog.
int DrawHighCut(QDialog& shown, int& asked)
{
    auto* dialog = dynamic_cast<vistrel::CDSP9*>(&shown);
    if (!dialog) {
        ADD_FAILURE() << "an unexpected dialog: " << shown.windowTitle().toStdString();
        return int(QDialog::Rejected);
    }
    ++asked;
    dialog->show();
    QApplication::processEvents();
    vistrel::FilterSpectrumView& view = *dialog->View();
    vistrel::CFFTRestorationEngine& engine = view.Engine();
    engine.spectrumSettings->frequencyScale = 1;
    vistrel::ComputeSpectrumView(engine);
    vistrel::GraphRect const& r = *engine.graphRect;
    float const rate = float(engine.spectrumGeometry->sampleRate);
    int const x0 = r.left + int(std::ceil(vistrel::BinToOffset(engine, 2000.0f * 2048.0f / rate)));
    int const y = r.bottom - 2;
    auto mouse = [&](win::UINT message, int x) {
        view.sendMessage(message, message == ui::WM_LBUTTONUP ? 0 : ui::MK_LBUTTON, ui::MAKELPARAM(x, y));
    };
    mouse(ui::WM_LBUTTONDOWN, x0);
    for (int x = x0; x < r.right - 1; x += 5)
        mouse(ui::WM_MOUSEMOVE, x);
    mouse(ui::WM_MOUSEMOVE, r.right - 1);
    mouse(ui::WM_LBUTTONUP, r.right - 1);
    return int(QDialog::Accepted);
}

// numpy's mean power above 3 kHz over the mean power from 200 Hz to 1.5 kHz
// of the left channel of `wav`, in dB.
double HighToLowDb(const std::string& wav)
{
    std::string const script = R"(
import sys, wave, numpy as np
w = wave.open(sys.argv[1]); n = w.getnframes()
x = np.frombuffer(w.readframes(n), dtype='<i2').reshape(-1, w.getnchannels())[:, 0].astype(float)
x = x[len(x) // 4: 3 * len(x) // 4]
p = np.abs(np.fft.rfft(x * np.hanning(len(x)))) ** 2
f = np.fft.rfftfreq(len(x), 1.0 / w.getframerate())
hi = p[(f > 3000) & (f < 20000)].mean(); lo = p[(f > 200) & (f < 1500)].mean()
print(10 * np.log10(hi / lo))
)";
    std::string out;
    EXPECT_EQ(RunProgram({ "python3", "-c", script, wav }, &out), 0) << "numpy (python3-numpy) must be installed";
    std::istringstream in(out);
    double db = 0.0;
    in >> db;
    return db;
}

} // namespace

TEST(MasterFFTFilter, CurveDrawnInTheDialogCutsThePlayedMaster)
{
    ProgramHome home;
    std::filesystem::path const media = home.Path() / "Music";
    std::filesystem::create_directories(media);
    std::string const noise = (media / "Noise.wav").string();
    ASSERT_EQ(RunProgram({ "sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", noise, "synth", "5", "whitenoise",
                  "vol", "0.3" }),
        0);
    std::string const played = (home.Path() / "played.wav").string();
    double const before = HighToLowDb(noise);
    EXPECT_NEAR(before, 0.0, 1.0) << "white noise is flat";

    vistrel::sound::SetSoundDevicesForTests({ vistrel::sound::FileSoundDeviceEntry(played) });
    ui::ScriptedRequesters requesters;
    int asked = 0;
    vistrel::SetDialogRunner([&](QDialog& dialog) { return DrawHighCut(dialog, asked); });
    int const code = RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        vistrel::testing::NothingToSave const unchanged;
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { noise }));
        // The master effects with the restoration effect in their first chain.
        if (!vistrel::ProjectFxPair(*project))
            vistrel::CreateProjectFxPair(project);
        vistrel::CAudioEffect** pair = vistrel::ProjectFxPair(*project);
        ASSERT_NE(pair, nullptr);
        ASSERT_NE(pair[0], nullptr);
        static_cast<vistrel::CAudioEffChain*>(pair[0])->Append(vistrel::CreateAudioEffect(203));

        vistrel::CRud4Doc* document = vistrel::FindDocumentOf(project);
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(document->OnCmdMsg(kMasterFFTFilter, 0));
        EXPECT_EQ(asked, 1) << "the filter dialog opened";

        // Three seconds played once on the file device.
        std::filesystem::remove(played);
        vistrel::testing::PlayRangeOnce(project, 44100, 4 * 44100);
    });
    vistrel::SetDialogRunner(nullptr);
    vistrel::sound::SetSoundDevicesForTests({});
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(std::filesystem::exists(played));
    double const after = HighToLowDb(played);
    EXPECT_LT(after, before - 30.0) << "the highs are cut by at least 30 dB: " << before << " dB before, " << after
                                    << " dB after";
}
