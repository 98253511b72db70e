// The real-time FFT filter dialog as the compound restoration effect's FFT
// filter face opens it: volume fader, RESET, a curve drawn with the mouse,
// presets, OK and Cancel; and the dehisser's layout of the same dialog.

#include "AudioEffects/CompoundDenoisDehiss.h"
#include "AudioEffects/EffectFactory.h"
#include "Dsp/display/SpectrumScales.h"
#include "Dsp/presets/FilterPresetFiles.h"
#include "Dsp/restoration/FFTRestorationHost.h"
#include "Dsp/tests/StreamFixture.h"
#include "Dsp/ui/CDSP9.h"
#include "Dsp/ui/FilterSpectrumView.h"
#include "Dsp/ui/SpectralEditorService.h"
#include "controls/QV_Fader.h"
#include "controls/dialogs/DialogRun.h"
#include "platform/testing/TestPaths.h"

#include <QComboBox>
#include <QPushButton>

#include <cmath>
#include <fstream>

namespace vistrel::testing {
namespace {

    // Opens the faces' editors with no user present: the dialog runner is replaced by a callback
    // that gets the CDSP9, works its controls and returns the answer. Each test has its own
    // compound effect, whose face 202 is the FFT filter and face 201 the dehisser.
    class FilterDialogTest : public StreamTest {
    protected:
        void SetUp() override
        {
            StreamTest::SetUp();
            // The editors open through the Dsp service, as the program installs it.
            InstallSpectralEditorService(true);
            // The static_cast relies on id 203 creating this class. A null result stays null
            // through the cast, so the check below still catches it.
            compound = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
            ASSERT_NE(compound, nullptr);
        }
        void TearDown() override
        {
            // The runner holds references to locals of the test body, which are gone by now, so it
            // is cleared first.
            SetDialogRunner({});
            InstallSpectralEditorService(false);
            // TearDown also runs when the assertion in SetUp has failed, and then there is no
            // effect to release.
            if (compound)
                compound->Release();
            StreamTest::TearDown();
        }
        // Linear gains, one per bin, with 1.0 as unity. The pointer is fetched again at each use,
        // also while the dialog is open.
        float* Curve() { return static_cast<float*>(compound->Face(202)->GetParameterBufferData(10, 0)); }
        /// Runs the FFT filter face's editor with `drive` as the user.
        int32_t RunFilterEditor(const std::function<int(CDSP9&)>& drive)
        {
            SetDialogRunner([&](QDialog& d) {
                auto* dialog = dynamic_cast<CDSP9*>(&d);
                EXPECT_NE(dialog, nullptr);
                // EXPECT_NE does not leave the function, so a dialog of another class has to be
                // turned away here before it is dereferenced.
                if (!dialog)
                    return int(QDialog::Rejected);
                // Qt lays a dialog out when it is shown, which the mouse positions and the
                // screenshots depend on.
                dialog->show();
                return drive(*dialog);
            });
            return compound->Face(202)->RunEditor(0);
        }
        static void Mouse(FilterSpectrumView& view, win::UINT message, int x, int y)
        {
            // As Windows reports it, the left button counts as held during the press and the
            // moves, but no longer in the release message.
            view.sendMessage(message, message == ui::WM_LBUTTONUP ? 0 : ui::MK_LBUTTON, ui::MAKELPARAM(x, y));
        }
        CCompoundDenoisDehiss* compound = nullptr;
    };

    TEST_F(FilterDialogTest, VolumeFaderResetAndAnswers)
    {
        // Taken before the editor opens, as the later expectations are ratios to this gain.
        float const start = Curve()[100];
        float afterFader = 0.0f;
        float afterBottom = 0.0f;
        EXPECT_EQ(RunFilterEditor([&](CDSP9& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Realtime-FFT-Filter"));
            auto* fader = dialog.findChild<QV_Fader*>(QStringLiteral("767"));
            EXPECT_NE(fader, nullptr);
            // Position 20 is 0 dB and a step is 1 dB, so 30 means +10 dB, a gain of 10^0.5 or
            // about 3.16.
            fader->SetPos(30, true, true);
            // Read while the dialog is still open: the fader acts on the curve at once and does
            // not wait for OK.
            afterFader = Curve()[100];
            EXPECT_EQ(compound->Face(202)->GetParameterValue(7), 10.0f);
            // The bottom of the fader: -20 dB, one more dB below 0 dB.
            fader->SetPos(0, true, true);
            afterBottom = Curve()[100];
            dialog.findChild<QPushButton*>(QStringLiteral("352"))->click();
            EXPECT_EQ(fader->GetPos(), 20);
            return int(QDialog::Accepted);
        }), 2) << "OK";
        EXPECT_NEAR(afterFader, start * std::pow(10.0f, 0.5f), 1e-4);
        // Position 0 is -20 dB, and the extra dB makes it -21, a factor of 10^-1.05 or about
        // 0.089.
        EXPECT_NEAR(afterBottom, start * std::pow(10.0f, -21.0f * 0.05f), 1e-6);
        EXPECT_NEAR(Curve()[100], start, 1e-5) << "RESET brings the curve back to unity";
        // RunEditor answers 2 for an accepted dialog and 3 for a rejected one.
        EXPECT_EQ(RunFilterEditor([](CDSP9&) { return int(QDialog::Rejected); }), 3) << "Cancel";
    }

    TEST_F(FilterDialogTest, CurveDrawnWithTheMouseCutsTheHighs)
    {
        int a = 0;
        int b = 0;
        EXPECT_EQ(RunFilterEditor([&](CDSP9& dialog) {
            FilterSpectrumView& view = *dialog.View();
            CFFTRestorationEngine& engine = *compound->host->engine;
            engine.spectrumSettings->frequencyScale = 1;
            // Recomputed after the scale change, because the pixel columns below come from
            // BinToOffset and must fit the axis the view now uses.
            ComputeSpectrumView(engine);
            GraphRect const& r = *engine.graphRect;
            // From the column of 2 kHz to the right edge, near the bottom.
            int const x0 = r.left + int(std::ceil(BinToOffset(engine, 2000.0f * 2048 / 44100)));
            int const y = r.bottom - 3;
            Mouse(view, ui::WM_LBUTTONDOWN, x0, y);
            // The moves are 7 columns apart, so the bins between two of them are cut only if the
            // view joins the points.
            for (int x = x0; x < r.right; x += 7)
                Mouse(view, ui::WM_MOUSEMOVE, x, y);
            // Steps of 7 can stop short of the right edge, so a last move goes there exactly.
            Mouse(view, ui::WM_MOUSEMOVE, r.right - 1, y);
            Mouse(view, ui::WM_LBUTTONUP, r.right - 1, y);
            // The first bin is rounded up from one column inside the stroke and the last one down
            // from just before its end, which keeps partly covered bins at the edges out of the
            // check.
            a = int(std::ceil(OffsetToBin(engine, float(x0 - r.left + 1))));
            b = int(OffsetToBin(engine, float(r.right - 2 - r.left)));
            view.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/fft-filter-display.png");
            dialog.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/fft-filter-dialog.png");
            return int(QDialog::Accepted);
        }), 2);
        // With a at or above b the loop below would check little or nothing and still pass.
        ASSERT_LT(a, b);
        // The limit is -30 dB, a gain of about 0.032; the stroke ran three pixels above the bottom
        // of the graph.
        for (int bin = a; bin <= b; ++bin)
            ASSERT_LT(Curve()[bin], std::pow(10.0f, -30.0f / 20.0f)) << bin;
        EXPECT_EQ(Curve()[10], 1.0f) << "bins below 2 kHz stay";
    }

    TEST_F(FilterDialogTest, PresetChosenFromTheList)
    {
        std::filesystem::path const folder = PresetFolder();
        {
            // The files have to be complete before the dialog opens, since its list is expected to
            // hold the preset from the start. The temporary stream closes at the end of its
            // statement, the curve's at the end of the scope.
            std::ofstream(folder / "Quiet.frf") << "[FFT-Filter-Parameter]\nLevelFigure=-6\nVol2old=1.0\n";
            std::ofstream curve(folder / "Quiet.frfx", std::ios::binary);
            std::vector<float> const half(1024, 0.5f);
            curve.write(reinterpret_cast<const char*>(half.data()), 4096);
        }
        EXPECT_EQ(RunFilterEditor([&](CDSP9& dialog) {
            auto* list = dialog.findChild<QComboBox*>(QStringLiteral("981"));
            EXPECT_EQ(list->count(), 1);
            list->setCurrentIndex(0);
            // QComboBox sends activated only for a user's choice, not for setCurrentIndex, so the
            // test sends it itself.
            emit list->activated(0);
            // LevelFigure -6 puts the fader at 20 - 6 = 14. The curve gets -7 dB because of the
            // extra dB below zero: 0.5 x 0.447 is about 0.223.
            EXPECT_EQ(dialog.findChild<QV_Fader*>(QStringLiteral("767"))->GetPos(), 14);
            return int(QDialog::Accepted);
        }), 2);
        // The curve's gains and the volume inside them: 0.5 x 10^(-7 x 0.05).
        EXPECT_NEAR(Curve()[10], 0.5f * std::pow(10.0f, -7.0f * 0.05f), 1e-5);
        std::filesystem::remove_all(folder);
    }

    TEST_F(FilterDialogTest, DehisserLayout)
    {
        // RunFilterEditor opens face 202, so the dehisser needs a runner of its own.
        SetDialogRunner([&](QDialog& d) {
            auto* dialog = dynamic_cast<CDSP9*>(&d);
            EXPECT_NE(dialog, nullptr);
            if (!dialog)
                return int(QDialog::Rejected);
            dialog->show();
            EXPECT_EQ(RealtimeDialogTemplate, kDehisserDialogTemplate);
            dialog->findChild<QV_Fader*>(QStringLiteral("984"))->SetPos(70, true, true);
            dialog->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/dehisser-dialog.png");
            return int(QDialog::Accepted);
        });
        EXPECT_EQ(compound->Face(201)->RunEditor(0), 2);
        EXPECT_EQ(compound->Face(201)->GetParameterValue(0), 70.0f);
        // The template is global state that outlives the dialog, so closing the dehisser's editor
        // has to bring back the filter's value.
        EXPECT_EQ(RealtimeDialogTemplate, 1564);
    }

} // namespace
} // namespace vistrel::testing

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffectsService.h"
#include "AudioEffects/EffectPairs.h"
#include "engine/services/EffectsService.h"

namespace vistrel::testing {
namespace {

    // Command 33737 edits the FFT filter of the master effects on a copy:
    // OK keeps the copy, Cancel puts the filter back.
    TEST_F(FilterDialogTest, MasterFilterEditedOnACopy)
    {
        ProjektInfo* show = ImportSox("master.wav", { "-n", "-r", "44100", "-c", "2", "-b", "16", "OUT", "synth", "1",
                                                       "sine", "440" });
        ASSERT_NE(show, nullptr);
        // The service is installed before the effect pair is made and removed after the pair is
        // freed.
        InstallAudioEffectsService(true);
        CreateProjectFxPair(show);
        CAudioEffect** pair = ProjectFxPair(*show);
        ASSERT_NE(pair, nullptr);
        static_cast<CAudioEffChain*>(pair[0])->Append(CreateAudioEffect(203));
        // Looked up anew at each call, because after an OK the chain may hold the edited copy and
        // not the filter found earlier.
        auto level = [&] { return pair[0]->FindFirst(202, kFindSkipHidden)->GetParameterValue(7); };
        auto runner = [](int position, int answer) {
            // Captures by value, since the returned runner is used after the outer lambda's
            // parameters are gone.
            return [position, answer](QDialog& d) {
                auto* dialog = dynamic_cast<CDSP9*>(&d);
                EXPECT_NE(dialog, nullptr);
                if (!dialog)
                    return int(QDialog::Rejected);
                dialog->findChild<QV_Fader*>(QStringLiteral("767"))->SetPos(position, true, true);
                return answer;
            };
        };
        SetDialogRunner(runner(30, QDialog::Accepted));
        Effects().EditMasterFFTFilter(show);
        EXPECT_EQ(level(), 10.0f);
        // Position 5 would be -15 dB, so a Cancel that kept the edited copy would show in the
        // level.
        SetDialogRunner(runner(5, QDialog::Rejected));
        Effects().EditMasterFFTFilter(show);
        EXPECT_EQ(level(), 10.0f) << "Cancel puts the filter back";
        FreeProjectFxPair(show);
        InstallAudioEffectsService(false);
    }

} // namespace
} // namespace vistrel::testing
