// The denoiser dialog as the compound restoration effect's denoiser face
// opens it: the noise print library with its settings files (prints made by
// sox), the default print, the quick settings and the capture under the
// start marker.

#include "AudioEffects/CompoundDenoisDehiss.h"
#include "AudioEffects/EffectFactory.h"
#include "Dsp/presets/NoisePrintLibrary.h"
#include "Dsp/restoration/DenoiserQuickSettings.h"
#include "Dsp/restoration/FFTRestorationHost.h"
#include "Dsp/tests/StreamFixture.h"
#include "Dsp/ui/CDSP1.h"
#include "Dsp/ui/EditorProjekt.h"
#include "Dsp/ui/SpectralEditorService.h"
#include "controls/dialogs/DialogRun.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/AudioService.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <QCoreApplication>

#include <cmath>
#include <strings.h>
#include <fstream>
#include <iterator>

namespace vistrel::testing {
namespace {

    namespace fs = std::filesystem;

    // The project the dialog treats as the edited one. The source is installed as a plain function
    // pointer, which is why a global carries the test's choice; TearDown clears it.
    ProjektInfo* g_editorProjekt = nullptr;
    ProjektInfo* TestEditorProjekt() { return g_editorProjekt; }

    // Reads the file unconverted for an exact comparison. A file that cannot be opened gives an
    // empty string.
    std::string Bytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }

    // Puts a known print and its settings file into the real noise print folder, creates the
    // compound effect and lets a test drive the denoiser dialog through a callback instead of a
    // user. What SetUp installs globally, TearDown takes back, so that tests do not affect each
    // other.
    class DenoiserDialogTest : public StreamTest {
    protected:
        void SetUp() override
        {
            StreamTest::SetUp();
            // The editors open through the Dsp service, as the program installs it.
            InstallSpectralEditorService(true);
            folder = NoisePrintFolder();
            compound = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
            ASSERT_NE(compound, nullptr);
            // Hum at 50 Hz with its harmonics, and its settings file.
            ASSERT_TRUE(Sox({ "-R", "-n", "-r", "44100", "-c", "1", "-b", "16", (folder / "Hum.wav").string(), "synth",
                "2", "sine", "50", "sine", "mix", "150", "sine", "mix", "250", "vol", "0.2" }));
            // The temporary stream closes at the end of the statement, so the file is complete
            // before a dialog reads it. The values 7 and 20 are those the first test expects in
            // parameters 0 and 1.
            std::ofstream(folder / "Hum.nsa") << "[NoiseSampleAdditions]\nNoiseLevel=7\nNoiseReduction=20\n";
            SetEditorProjektSource(&TestEditorProjekt);
        }
        void TearDown() override
        {
            SetDialogRunner({});
            InstallSpectralEditorService(false);
            SetEditorProjektSource(nullptr);
            g_editorProjekt = nullptr;
            // SetUp can stop at its assertion before there is an effect, and TearDown runs even
            // then.
            if (compound)
                compound->Release();
            fs::remove(folder / "Hum.wav");
            fs::remove(folder / "Hum.nsa");
            // Written by the tests that capture a print; removing a file that does not exist is no
            // error.
            fs::remove(folder / "NoiseSample.wav");
            StreamTest::TearDown();
        }
        CAudioEffect* Denoiser() { return compound->Face(200); }
        // Control code 2 copies the current print's name into the buffer; code 1, used by the
        // tests, sets it.
        std::string PrintName()
        {
            char name[256] = {};
            Denoiser()->Control(2, reinterpret_cast<intptr_t>(name));
            return name;
        }
        // Installs a runner that shows the dialog and calls drive in place of a modal loop; what
        // drive returns is the dialog's result. RunEditor turns it into its own code: the tests
        // expect 2 for Accepted and 3 for Rejected.
        int32_t RunDenoiser(const std::function<int(CDSP1&)>& drive)
        {
            SetDialogRunner([&](QDialog& d) {
                auto* dialog = dynamic_cast<CDSP1*>(&d);
                // EXPECT rather than ASSERT, because a fatal assertion returns without a value and
                // cannot stand in a lambda that returns int.
                EXPECT_NE(dialog, nullptr);
                if (!dialog)
                    return int(QDialog::Rejected);
                dialog->show();
                return drive(*dialog);
            });
            return Denoiser()->RunEditor(0);
        }
        // Setting the index from code does not make Qt emit activated, which stands for a user's
        // choice, so the signal is emitted by hand. A missing entry ends only this helper, not the
        // test that called it.
        static void Choose(QComboBox* list, const QString& text)
        {
            int const index = list->findText(text);
            ASSERT_GE(index, 0) << text.toStdString();
            list->setCurrentIndex(index);
            emit list->activated(index);
        }
        fs::path folder;
        CCompoundDenoisDehiss* compound = nullptr;
    };

    TEST_F(DenoiserDialogTest, LibraryPrintWithItsSettings)
    {
        EXPECT_EQ(RunDenoiser([&](CDSP1& dialog) {
            QComboBox* list = dialog.NoisePrintList();
            EXPECT_GE(list->findText("Hum"), 0);
            EXPECT_GE(list->findText(kDefaultNoisePrint), 0) << "the shipped prints are in the library";
            EXPECT_LT(list->findText("NoiseSample"), 0);
            Choose(list, "Hum");
            EXPECT_EQ(Denoiser()->GetParameterValue(0), 7.0f) << "ampfaktor";
            EXPECT_EQ(Denoiser()->GetParameterValue(1), 20.0f) << "mix";
            EXPECT_EQ(PrintName(), "Hum");
            dialog.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/denoiser-dialog.png");
            return int(QDialog::Accepted);
        }), 2);
        // Analysed: the print holds the hum's 50 Hz (bin 2 at 2048 points).
        auto* print = static_cast<const float*>(Denoiser()->GetParameterBufferData(11, 0));
        ASSERT_NE(print, nullptr);
        // At 44100 Hz and 2048 points a bin is about 21.5 Hz wide, so 50 Hz falls at 2.3. Bin 20
        // is near 431 Hz, above the highest partial at 250 Hz, and should hold almost nothing.
        EXPECT_GT(print[2], 10.0f * print[20]);
    }

    TEST_F(DenoiserDialogTest, DefaultStandsForTheShippedPrint)
    {
        Denoiser()->Control(1, reinterpret_cast<intptr_t>("Default"));
        EXPECT_EQ(RunDenoiser([&](CDSP1& dialog) {
            EXPECT_EQ(dialog.NoisePrintList()->currentText().toStdString(), kDefaultNoisePrint);
            return int(QDialog::Rejected);
        }), 3);
        // The dialog was cancelled, yet "Default" has been replaced by the name of the print it
        // stands for.
        EXPECT_EQ(PrintName(), kDefaultNoisePrint);
        // A name that is not a plain file name is not looked up either.
        Denoiser()->Control(1, reinterpret_cast<intptr_t>("../../Hum"));
        RunDenoiser([](CDSP1&) { return int(QDialog::Rejected); });
        EXPECT_EQ(PrintName(), kDefaultNoisePrint);
    }

    // Walks through the 7 materials and 5 strengths. The expected values come from
    // GetQuickSettingCell itself, so this checks that the dialog carries a cell into the engine,
    // not that the table's numbers are right.
    TEST_F(DenoiserDialogTest, QuickSettingsCells)
    {
        RunDenoiser([&](CDSP1& dialog) {
            CFFTRestorationEngine& engine = *compound->host->engine;
            auto* material = dialog.findChild<QComboBox*>("387");
            auto* strength = dialog.findChild<QComboBox*>("388");
            for (int m = 0; m < 7; ++m) {
                for (int s = 0; s < 5; ++s) {
                    material->setCurrentIndex(m);
                    emit material->activated(m);
                    // Activating the material alone applies it with the strength of the round
                    // before, so the checks wait until both lists are set.
                    strength->setCurrentIndex(s);
                    emit strength->activated(s);
                    QuickSettingCell cell {};
                    EXPECT_TRUE(GetQuickSettingCell(m, s, &cell));
                    EXPECT_EQ(engine.denoiserSettings->fftSize, cell.fftSize) << m << s;
                    EXPECT_EQ(engine.spectrumSettings->fftSize, cell.fftSize);
                    // Expected to be 8 for each cell; unlike the other values it is not read from
                    // the cell.
                    EXPECT_EQ(engine.denoiserSettings->windowMode, 8);
                    EXPECT_EQ(engine.smoothingSettings->width, cell.width);
                    EXPECT_EQ(engine.smoothingSettings->attack, cell.attack);
                    EXPECT_EQ(engine.smoothingSettings->release, cell.release);
                    EXPECT_EQ(engine.noiseProfile->modeCode, cell.modeCode);
                    EXPECT_EQ(Denoiser()->GetParameterValue(1), cell.mix);
                }
            }
            return int(QDialog::Accepted);
        });
    }

    TEST_F(DenoiserDialogTest, CaptureAfterAQuickSettingLeavesTheLibraryPrint)
    {
        ProjektInfo* take = ImportSox("take.wav", { "-n", "-r", "44100", "-c", "1", "-b", "16", "OUT", "synth", "3",
                                                     "whitenoise", "vol", "0.1" });
        ASSERT_NE(take, nullptr);
        // Marks the second from 1 s to 2 s of a 3 s recording at 44100 Hz; the capture begins at
        // the start marker.
        take->markedRange.start = 44100;
        take->markedRange.end = 88200;
        g_editorProjekt = take;
        // Taken before the dialog opens and compared afterwards: with "Hum" chosen and a quick
        // setting applied, the capture must go to NoiseSample.wav and leave the library file as it
        // was, byte for byte.
        std::string const hum = Bytes(folder / "Hum.wav");
        RunDenoiser([&](CDSP1& dialog) {
            Choose(dialog.NoisePrintList(), "Hum");
            auto* material = dialog.findChild<QComboBox*>("387");
            material->setCurrentIndex(1);
            emit material->activated(1);
            dialog.findChild<QPushButton*>("471")->click();
            EXPECT_EQ(dialog.NoisePrintList()->currentText(), QStringLiteral("NoisePrint"));
            EXPECT_NE(dialog.CurrentNoisePrint(), nullptr);
            return int(QDialog::Accepted);
        });
        EXPECT_EQ(Bytes(folder / "Hum.wav"), hum);
        EXPECT_TRUE(fs::exists(folder / "NoiseSample.wav"));
        EXPECT_EQ(PrintName(), "NoisePrint");
        // The capture (0.25 s) is what the analysis saw: white noise, so the
        // print is broad.
        auto* print = static_cast<const float*>(Denoiser()->GetParameterBufferData(11, 0));
        EXPECT_GT(print[300], 0.0f);
    }

} // namespace
} // namespace vistrel::testing

namespace vistrel::testing {
namespace {

    // The curve buttons: "Limit" scales a noise curve above the print's
    // energy down to it; in gain mode the whole-print analysis makes the
    // curve's spectrum the print's analysis times the drawn curve.
    // "Advanced Settings..." opens them beside the denoiser, whose OK waits
    // until they are closed; a second press brings the same window forward.
    TEST_F(DenoiserDialogTest, AdvancedSettingsHoldOkUntilTheyClose)
    {
        RunDenoiser([&](CDSP1& dialog) {
            auto* open = qobject_cast<QPushButton*>(dialog.findChild<QWidget*>(QString::number(kAdvancedSettingsButton)));
            auto* ok = qobject_cast<QPushButton*>(dialog.findChild<QWidget*>(QStringLiteral("1")));
            EXPECT_NE(open, nullptr);
            EXPECT_NE(ok, nullptr);
            if (!open || !ok)
                return int(QDialog::Rejected);
            open->click();
            QList<CFFTFILTERSUBCLASSNR*> const shown = dialog.findChildren<CFFTFILTERSUBCLASSNR*>();
            EXPECT_EQ(shown.size(), 1);
            EXPECT_FALSE(ok->isEnabled());
            open->click();
            EXPECT_EQ(dialog.findChildren<CFFTFILTERSUBCLASSNR*>().size(), 1) << "one window at a time";
            if (shown.size() == 1) {
                EXPECT_TRUE(shown.front()->isVisible());
                shown.front()->reject();
                // Deletions requested with deleteLater wait for an event loop, and none runs here.
                // Delivering them by hand lets the closed window disappear, which the search for
                // remaining children below relies on.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            EXPECT_TRUE(ok->isEnabled());
            EXPECT_TRUE(dialog.findChildren<CFFTFILTERSUBCLASSNR*>().empty());
            return int(QDialog::Rejected);
        });
    }

    TEST_F(DenoiserDialogTest, CurveButtonsWorkOnTheChosenPrint)
    {
        RunDenoiser([&](CDSP1& dialog) {
            CFFTRestorationEngine& engine = *compound->host->engine;
            Choose(dialog.NoisePrintList(), "Hum");
            float const* analysis = static_cast<const float*>(Denoiser()->GetParameterBufferData(13, 0));
            float* spectrum = engine.spectrumBuffers->spectrum1;
            EXPECT_NE(spectrum, nullptr);
            EXPECT_NE(analysis, nullptr);
            if (!spectrum || !analysis)
                return int(QDialog::Rejected);
            // Lifts the curve to four times the print's energy, so the limit button has to scale
            // it by a quarter. The sums are compared, with a tolerance of 0.1 %, not the single
            // bins.
            for (int k = 0; k < 1024; ++k)
                spectrum[k] = 4.0f * analysis[k];
            dialog.findChild<QPushButton*>("373")->click();
            double s = 0, a = 0;
            for (int k = 0; k < 1024; ++k) {
                s += spectrum[k];
                a += analysis[k];
            }
            EXPECT_NEAR(s, a, a * 1e-3);
            dialog.findChild<QRadioButton*>("478")->click();
            // The radio button has to switch to gain mode first, as the curve is only then
            // multiplied with the analysis.
            EXPECT_EQ(engine.denoiserSettings->filterApply, 2);
            float* curve = compound->host->engine->paramStore->GetFilterBuffer(10, 0);
            curve[40] = 0.5f;
            dialog.findChild<QPushButton*>("362")->click();
            // A drawn value of 0.5 should halve the analysis at bin 40. The small absolute term
            // keeps the tolerance usable when the hum leaves next to nothing in that bin.
            EXPECT_NEAR(spectrum[40], analysis[40] * 0.5f, 1e-3f * analysis[40] + 1e-6f);
            return int(QDialog::Accepted);
        });
    }

} // namespace
} // namespace vistrel::testing

namespace vistrel::testing {
namespace {

    // The view's zoom buttons step its own zoom level 0 .. 10 ("All" and
    // "Max" jump to 0 and 10 and back), its bars set the view's values
    // counted from their top, "Save print..." saves the captured print
    // under the name the user chose, and "Play" plays the edited project.
    TEST_F(DenoiserDialogTest, ViewZoomBarsSaveAndPlay)
    {
        ProjektInfo* take = ImportSox("take.wav", { "-n", "-r", "44100", "-c", "1", "-b", "16", "OUT", "synth", "3",
                                                     "whitenoise", "vol", "0.1" });
        ASSERT_NE(take, nullptr);
        take->markedRange.start = 44100;
        take->markedRange.end = 88200;
        g_editorProjekt = take;
        ui::ScriptedRequesters requesters;
        std::string const saved = PathOf("MyPrint.hdp");
        // Queued before the dialog opens, so that the save button finds its answer without a user.
        requesters.QueueFileDialogAnswer({ true, { saved }, 0 });
        // The program's playback is another library's; here the toggle is
        // recorded.
        struct RecordingAudio : AudioService {
            void TogglePlayback(ProjektInfo* project, int32_t) override { toggled = project; }
            ProjektInfo* toggled = nullptr;
        } audio;
        // The service is a local object, so it is unregistered again before the test ends and the
        // pointer goes stale.
        RegisterAudioService(&audio);
        RunDenoiser([&](CDSP1& dialog) {
            CFFTRestorationEngine& engine = *compound->host->engine;
            // A reference to the live settings, so each check below sees the effect of the press
            // before it.
            DenoiserSettings const& d = *engine.denoiserSettings;
            auto press = [&](int id) {
                auto* b = dialog.findChild<QPushButton*>(QString::number(id));
                EXPECT_NE(b, nullptr) << id;
                if (b)
                    b->click();
            };
            EXPECT_EQ(d.zoomLevel, 0);
            press(kZoomOutButton);
            EXPECT_EQ(d.zoomLevel, 0) << "out at 0 stays";
            press(kZoomInButton);
            press(kZoomInButton);
            EXPECT_EQ(d.zoomLevel, 2);
            EXPECT_EQ(d.zoomX, 200) << "linear scale: level x 100";
            press(kZoomMaxButton);
            EXPECT_EQ(d.zoomLevel, 10);
            EXPECT_EQ(d.zoomX, 1000);
            press(kZoomInButton);
            EXPECT_EQ(d.zoomLevel, 10) << "in at 10 stays";
            EXPECT_EQ(d.zoomToggle, 0);
            press(kZoomAllButton);
            EXPECT_EQ(d.zoomLevel, 0);
            EXPECT_EQ(d.zoomX, 0);
            EXPECT_FLOAT_EQ(d.scrollX, 0.0f) << "zoom 0 scrolls to the start";
            press(kZoomAllButton);
            EXPECT_EQ(d.zoomLevel, 10) << "pressed again: the level before";
            // Logarithmic: 2^level, capped at 1000.
            dialog.findChild<QRadioButton*>(QString::number(kFrequencyLog))->click();
            press(kZoomOutButton);
            EXPECT_EQ(d.zoomLevel, 9);
            // 2^9 = 512, where the linear scale would give 900. Level 10 would be 1024 and is
            // capped at 1000.
            EXPECT_EQ(d.zoomX, 512);

            auto* horizontal = dialog.findChild<QScrollBar*>(QString::number(kViewHorizontalBar));
            auto* first = dialog.findChild<QScrollBar*>(QString::number(kViewScrollBar));
            auto* second = dialog.findChild<QScrollBar*>(QString::number(kViewSecondBar));
            EXPECT_TRUE(horizontal && first && second);
            if (!horizontal || !first || !second)
                return int(QDialog::Rejected);
            EXPECT_EQ(horizontal->value(), int(std::lround((1000.0f - d.scrollX) * 10.0f)))
                << "the bar follows the scroll the zoom kept";
            // The bar counts tenths from the top: 1000 - 4000 / 10 = 600. The two vertical bars
            // count whole steps, so 300 gives 700 and 900 gives 100.
            horizontal->setValue(4000);
            EXPECT_FLOAT_EQ(d.scrollX, 600.0f);
            first->setValue(300);
            EXPECT_EQ(d.offsetY, 700);
            second->setValue(900);
            EXPECT_FLOAT_EQ(d.zoomY, 100.0f);
            dialog.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/denoiser-dialog-view.png");

            // The capture has to come first, since saving works on the captured print.
            press(kCaptureButton);
            EXPECT_EQ(dialog.NoisePrintList()->currentText(), QStringLiteral("NoisePrint"));
            press(kSavePrivateButton);
            press(kPlayButton);
            return int(QDialog::Accepted);
        });
        RegisterAudioService(nullptr);
        bool asked = false;
        for (const ui::ShownRequest& r : requesters.Shown())
            if (r.kind == ui::RequestKind::FileDialog) {
                asked = true;
                EXPECT_EQ(r.fileDialog.fileName, "PrivateNoisePrintSample.hdp");
            }
        EXPECT_TRUE(asked) << "Save print... asks for a name";
        // A hard-disk project is written with the program's own letters.
        EXPECT_TRUE(fs::exists(saved) || fs::exists(PathOf("MyPrint.HDP"))) << saved;
        // The saved copy is open as a project of its own (the program closes
        // it at its end); the captured print stayed the dialog's.
        ProjektInfo* copy = nullptr;
        // Compares seven letters without regard to case, so an extension or capital letters in the
        // name do not matter. The copy is deleted only after the loop, because NextNode still
        // needs the node it stands on.
        for (ListNode* n = FirstNode(&Engine()->waveProjekts); n && !copy; n = NextNode(n))
            if (strncasecmp(AsProjekt(n)->name, "MyPrint", 7) == 0)
                copy = AsProjekt(n);
        EXPECT_NE(copy, nullptr);
        if (copy)
            DeleteProjekt(copy);
        EXPECT_EQ(audio.toggled, take) << "Play toggles the edited project's playback";
    }

} // namespace
} // namespace vistrel::testing
