// The spectral editor's dialogs offscreen: the drawable filter with its
// graph, faders and freehand drawing, the vocoder's faders and carrier list,
// and the spectral Advanced Settings; each saved as a screenshot.

#include "Dsp/spectral/SpectralEditSettings.h"
#include "Dsp/spectral/VocoderCarrierSettings.h"
#include "Dsp/tests/StreamFixture.h"
#include "Dsp/ui/AdvancedSettingsTemplate.h"
#include "Dsp/ui/CDSP6_TU.h"
#include "Dsp/ui/CFFTFILTERSUBCLASSNR.h"
#include "Dsp/ui/CFFTFILTERSUBCLASS_TU.h"
#include "Dsp/restoration/EngineBlocks.h"
#include "Dsp/restoration/FFTRestorationEngine.h"
#include "Dsp/ui/SpectralFilterGraph.h"
#include "controls/tests/SkinTestSupport.h"
#include "controls/tool/TU_Fader.h"
#include "controls/tool/ToolPictures.h"
#include "controls/SkinFiles.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace vistrel {
namespace {

    using testing::StreamTest;

    // The editor's state is reached through the global SpectralEditor() and outlives a dialog, so
    // the fixture clears it on both sides of a test.
    class SpectralEditorDialogTest : public StreamTest {
    protected:
        void SetUp() override
        {
            StreamTest::SetUp();
            ForgetToolPictures();
            SkinFolder();
            // Curves of an earlier test would bring their size and drawing into this one. Freed
            // buffers and firstOpening make the next dialog set them up anew.
            FreeSpectralBuffers();
            SpectralEditor().firstOpening = true;
        }
        void TearDown() override
        {
            FreeSpectralBuffers();
            ForgetToolPictures();
            StreamTest::TearDown();
        }

        // Leaves the widget shown, so a test can go on to send it mouse and key events. No exec()
        // runs here, so the event queue is turned by hand five times to let layout and paint
        // events through before the grab.
        static std::string Screenshot(QWidget& widget, const char* name)
        {
            widget.show();
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
            std::string const path = std::string(VISTREL_SCREENSHOT_DIR) + "/" + name;
            EXPECT_TRUE(widget.grab().toImage().save(QString::fromStdString(path)));
            return path;
        }

        ProjektInfo* Music(const std::string& name)
        {
            // Three seconds at half volume: pink noise on the left, a 440 Hz sine on the right.
            return ImportSox(name, { "-r", "44100", "-n", "-c", "2", "-b", "16", "-e", "signed-integer", "OUT",
                                       "synth", "3", "pinknoise", "sine", "440", "vol", "0.5" });
        }

        testing::ProgramHome home;
    };

    // The volume fader reads -40 to +20 dB; the graph's 0 dB line lies
    // 30/144 down with the default ranges; a stroke drawn low over part
    // of the graph lowers the gain of the bins under it only.
    TEST_F(SpectralEditorDialogTest, TheDrawableFilterDrawsAndReadsItsFaders)
    {
        ProjektInfo* project = Music("dialog.wav");
        ASSERT_NE(project, nullptr);
        CDSP6_TU dialog(project, kSpectralDrawableFilter, nullptr);
        dialog.resize(900, 520);
        Screenshot(dialog, "spectral-drawable-filter.png");
        // Opening the dialog on a project is enough for this: the curves exist and the analysis
        // has found a maximum before any control is touched.
        ASSERT_TRUE(SpectralEditor().curvesAllocated);
        EXPECT_GT(SpectralEditor().analysisMax, 0.0f);

        TU_Fader* volume = dialog.Fader(kSpecVolume);
        ASSERT_NE(volume, nullptr);
        // At these three steps the volume is the fader value minus 40: 60 gives 20 dB, 0 gives -40
        // dB and 40 gives 0 dB.
        volume->SetValue(60, true);
        EXPECT_EQ(SpectralEditor().settings.Vol, 20.0f);
        EXPECT_EQ(dialog.FaderText(kSpecVolume), QStringLiteral("20 dB"));
        volume->SetValue(0, true);
        EXPECT_EQ(SpectralEditor().settings.Vol, -40.0f);
        volume->SetValue(40, true);
        EXPECT_EQ(SpectralEditor().settings.Vol, 0.0f);

        SpectralFilterGraph* graph = dialog.Graph();
        SpectralGraphView const view = graph->CurrentView();
        EXPECT_NEAR(view.y0 - view.T, 30.0 / 144.0 * (view.B - view.T), 0.5);

        // A stroke near the bottom from 1 kHz to 2 kHz.
        int32_t const n = SpectralEditor().curveSize;
        // Goes from frequency to bin to pixel column. A bin is hz * n / 44100, so with a curve of
        // 4096 the frequency 1500 Hz falls on bin 139.
        auto xOf = [&](double hz) { return int(std::lround(BinToX(view, hz * n / 44100.0))); };
        int const y = view.B - 3;
        QTest::mousePress(graph, Qt::LeftButton, {}, QPoint(xOf(1000), y));
        for (int x = xOf(1000); x <= xOf(2000); x += 3)
            QTest::mouseMove(graph, QPoint(x, y));
        // A segment repaints only the columns around it.
        std::vector<std::pair<int32_t, int32_t>> const spans = graph->LastRepaintSpans();
        ASSERT_FALSE(spans.empty());
        // The loop moves in steps of 3, so its last move can stop short of xOf(2000): a distance
        // of 100 columns ends at 99. The spans were fetched before the release, so they belong to
        // that last segment.
        int const lastMove = xOf(1000) + (xOf(2000) - xOf(1000)) / 3 * 3;
        EXPECT_EQ(spans, StrokeRepaintSpans(view, lastMove - 3, lastMove));
        QTest::mouseRelease(graph, Qt::LeftButton, {}, QPoint(xOf(2000), y));
        // Held as a reference, so the reads below see the drawn curve and later the one reset by
        // the double click.
        const SpectralCurveSet& set = CurveSet(1);
        int32_t const b1500 = int32_t(1500.0 * n / 44100.0);
        EXPECT_LT(set.gain[size_t(b1500)], 0.001f);
        // 4000 Hz and 500 Hz lie on either side of the stroke and have to keep the untouched gain
        // of 1.
        EXPECT_EQ(set.gain[size_t(int32_t(4000.0 * n / 44100.0))], 1.0f);
        EXPECT_EQ(set.gain[size_t(int32_t(500.0 * n / 44100.0))], 1.0f);
        Screenshot(dialog, "spectral-drawable-filter-drawn.png");

        // A double click resets the curve.
        QTest::mouseDClick(graph, Qt::LeftButton, {}, QPoint(xOf(1500), y));
        EXPECT_EQ(set.gain[size_t(b1500)], 1.0f);
        // The preset file is looked for after reject, so it has to be there even when the dialog
        // closes without OK.
        dialog.reject();
        EXPECT_TRUE(std::filesystem::exists(ProgramFolder() / "fx-preset" / "fftfilt.tfi"));
    }

    // The vocoder's faders: pitch 1250 is 12 semitones (55 Hz), noise at 0
    // reads -100 dB; a carrier file that is no sound says "Bad file
    // format!".
    TEST_F(SpectralEditorDialogTest, TheVocoderReadsItsFadersAndRefusesABadCarrier)
    {
        ProjektInfo* project = Music("voice.wav");
        ASSERT_NE(project, nullptr);
        // Made before the dialog exists, so the list holds the two files written here and not the
        // carriers supplied to a missing folder.
        std::filesystem::create_directories(ProgramFolder() / "vocoder");
        {
            std::ofstream bad(ProgramFolder() / "vocoder" / "Broken.wav");
            bad << "this is no sound at all\n";
        }
        ASSERT_TRUE(Sox({ "-n", "-r", "44100", "-c", "1", "-b", "16", (ProgramFolder() / "vocoder" / "saw.wav").string(),
            "synth", "1", "sawtooth", "110" }));
        // Has to exist before the message comes up, so that the requester is recorded in Shown()
        // for the checks below.
        ui::ScriptedRequesters requesters;
        CDSP6_TU dialog(project, kSpectralVocoder, nullptr);
        dialog.resize(980, 470);
        Screenshot(dialog, "spectral-vocoder.png");
        dialog.Fader(kSpecPitch)->SetValue(1250, true);
        EXPECT_EQ(VocoderCarrier().semitones, 12);
        EXPECT_NEAR(VocoderCarrier().pitch, 55.0, 1e-9);
        EXPECT_EQ(dialog.FaderText(kSpecPitch), QStringLiteral("55.0 Hz"));
        // Passing through 10 makes the step to 0 a real change wherever the fader stood.
        dialog.Fader(kSpecNoise)->SetValue(10, true);
        dialog.Fader(kSpecNoise)->SetValue(0, true);
        EXPECT_EQ(VocoderCarrier().noiseDb, -100.0);
        EXPECT_EQ(dialog.FaderText(kSpecNoise), QStringLiteral("-100 dB"));

        auto* list = qobject_cast<QComboBox*>(dialog.Control(kSpecCarrierList));
        ASSERT_NE(list, nullptr);
        // The list shows names without their extension and does not judge the content: Broken is
        // offered like any other file and is refused when it is selected.
        ASSERT_EQ(list->findText("Broken"), 0);
        ASSERT_EQ(list->findText("saw"), 1);
        list->setCurrentIndex(0);
        EXPECT_FALSE(dialog.SelectCarrier());
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text, "Bad file format!");
        list->setCurrentIndex(1);
        EXPECT_TRUE(dialog.SelectCarrier());
        ASSERT_NE(VocoderCarrier().carrier, nullptr);
        // The loaded carrier joins the projects the fixture keeps. VocoderCarrier() is shared
        // state that outlives the test, so its pointer is cleared below and does not stay on this
        // test's project.
        projects.push_back(VocoderCarrier().carrier);
        dialog.reject();
        VocoderCarrier().carrier = nullptr;
    }

    // A program folder without "vocoder" gets the folder and the carriers
    // the program ships, listed by name, the first one chosen.
    TEST_F(SpectralEditorDialogTest, TheVocoderListsTheShippedCarriers)
    {
        ProjektInfo* project = Music("shipped.wav");
        ASSERT_NE(project, nullptr);
        // The case depends on the folder being absent, so this is checked before the dialog can
        // create it.
        ASSERT_FALSE(std::filesystem::exists(ProgramFolder() / "vocoder"));
        CDSP6_TU dialog(project, kSpectralVocoder, nullptr);
        dialog.FillCarrierList();
        auto* list = qobject_cast<QComboBox*>(dialog.Control(kSpecCarrierList));
        ASSERT_NE(list, nullptr);
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->itemText(i);
        EXPECT_EQ(names, (QStringList { "Breath", "MorphSample", "Organ" }));
        dialog.reject();
    }

    // The spectral Advanced Settings: 250 typed as threshold becomes
    // "100", "4096" sets the resolution; OK and " Settings..." of the
    // editor wait while it is open.
    TEST_F(SpectralEditorDialogTest, TheAdvancedSettingsLimitAndResize)
    {
        ProjektInfo* project = Music("adv.wav");
        ASSERT_NE(project, nullptr);
        CDSP6_TU dialog(project, kSpectralDrawableFilter, nullptr);
        dialog.show();
        // Command returns with the Advanced Settings still open, so the editor's disabled controls
        // can be checked in that state.
        dialog.Command(kSpecSettings);
        CFFTFILTERSUBCLASS_TU* advanced = dialog.AdvancedSettings();
        ASSERT_NE(advanced, nullptr);
        EXPECT_FALSE(dialog.Control(1)->isEnabled());
        EXPECT_FALSE(dialog.Control(kSpecSettings)->isEnabled());
        Screenshot(*advanced, "spectral-advanced-settings.png");

        auto* threshold = qobject_cast<QLineEdit*>(advanced->Control(kAdvThreshold));
        ASSERT_NE(threshold, nullptr);
        // Selecting first makes the typed digits replace the old number. The limit acts during
        // typing: text and setting change without an OK.
        threshold->selectAll();
        QTest::keyClicks(threshold, "250");
        EXPECT_EQ(threshold->text(), QStringLiteral("100"));
        EXPECT_EQ(SpectralEditor().settings.Threshold, 100);

        auto* resolution = qobject_cast<QComboBox*>(advanced->Control(kAdvResolution));
        ASSERT_NE(resolution, nullptr);
        // One choice has to reach three places: the stored setting, the curve size and the length
        // of the gain curve itself. A gain curve of another length would not match the bins
        // counted by curveSize.
        resolution->setCurrentIndex(resolution->findText("4096"));
        EXPECT_EQ(SpectralEditor().settings.Resolution, 4096);
        EXPECT_EQ(SpectralEditor().curveSize, 4096);
        EXPECT_EQ(CurveSet(1).gain.size(), 4096u);

        // From here on the editor no longer knows the window, so `advanced` must not be used
        // again.
        advanced->reject();
        EXPECT_EQ(dialog.AdvancedSettings(), nullptr);
        EXPECT_TRUE(dialog.Control(1)->isEnabled());
        dialog.reject();
    }

    // The denoiser's Advanced Settings keep a typed threshold of 250, and
    // "4096" sets the engine's FFT size; choosing the analysis time puts
    // the size of the stored resolution back.
    TEST_F(SpectralEditorDialogTest, TheDenoiserAdvancedSettingsWriteTheEngine)
    {
        CFFTRestorationEngine engine(kEngineOffline);
        DenoiserAdvancedValues values;
        bool closed = false;
        // The callback writes to `closed` by reference, and the window's edits land in engine and
        // values, so these locals have to outlive it. No smart pointer owns the window; the
        // deferred delete at the end takes care of it.
        auto* advanced = new CFFTFILTERSUBCLASSNR(nullptr, engine, values, [&] { closed = true; });
        Screenshot(*advanced, "denoiser-advanced-settings.png");
        auto* threshold = qobject_cast<QLineEdit*>(advanced->Control(kAdvThreshold));
        ASSERT_NE(threshold, nullptr);
        threshold->selectAll();
        QTest::keyClicks(threshold, "250");
        EXPECT_EQ(threshold->text(), QStringLiteral("250"));
        EXPECT_EQ(values.threshold, 250);
        auto* resolution = qobject_cast<QComboBox*>(advanced->Control(kAdvResolution));
        resolution->setCurrentIndex(resolution->findText("4096"));
        EXPECT_EQ(engine.spectrumSettings->fftSize, 4096);
        EXPECT_EQ(engine.denoiserSettings->fftSize, 4096);
        // Changed behind the window's back, so that the 4096 expected below has to come from the
        // resolution chosen before.
        engine.spectrumSettings->fftSize = 1024;
        auto* time = qobject_cast<QComboBox*>(advanced->Control(kAdvAnalysisTime));
        // The entry at index 4 is stored as the value 5.
        time->setCurrentIndex(4);
        EXPECT_EQ(values.analysisTime, 5);
        EXPECT_EQ(engine.spectrumSettings->fftSize, 4096);
        advanced->reject();
        EXPECT_TRUE(closed);
        EXPECT_FALSE(values.open);
        // No event loop runs here, so deferred deletes are carried out by hand, while the locals
        // the window works on still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

    // The columns a stroke segment repaints, by the frequency axis and the
    // bins in view.
    TEST(SpectralGraphRepaint, SpansOfAStrokeSegment)
    {
        // In the logarithmic view a segment right of column 501 repaints 20 columns to either
        // side: 600 to 620 gives 580 to 640, in both directions. Left of it the repaint runs from
        // L to 531. A segment that crosses, 480 to 560, gives both parts: 2 to 531 and 481 to 580.
        SpectralGraphView log;
        log.L = 2;
        log.R = 802;
        log.logFrequency = true;
        log.visible = 1000.0;
        SpectralGraphView linear = log;
        // In the linear view the direction counts. Moving right the margin is 10 columns, so 100
        // to 120 gives 90 to 130; moving left it is 30, so 120 to 100 gives 70 to 150.
        linear.logFrequency = false;
        SpectralGraphView few = linear;
        // With few bins in view the full width from L to R is repainted: here at 100 bins on the
        // linear axis, and below at 200 bins on the logarithmic one.
        few.visible = 100.0;
        SpectralGraphView fewLog = log;
        fewLog.visible = 200.0;
        using Spans = std::vector<std::pair<int32_t, int32_t>>;
        struct Case {
            const SpectralGraphView* view;
            // Start and end column of the segment; their order carries the stroke's direction.
            // Expected spans are cut to the graph: 790 to 800 would reach 820 and stops at 802,
            // and 5 to 8 would begin at -5 and starts at 2.
            int32_t previous, x;
            Spans spans;
        } const cases[] = {
            // 62.5 % of R is column 501.
            { &log, 600, 620, { { 580, 640 } } },
            { &log, 620, 600, { { 580, 640 } } },
            { &log, 100, 120, { { 2, 531 } } },
            { &log, 480, 560, { { 2, 531 }, { 481, 580 } } },
            { &log, 790, 800, { { 770, 802 } } },
            { &linear, 100, 120, { { 90, 130 } } },
            { &linear, 120, 100, { { 70, 150 } } },
            { &linear, 5, 8, { { 2, 18 } } },
            { &few, 100, 120, { { 2, 802 } } },
            { &fewLog, 600, 620, { { 2, 802 } } },
        };
        for (const Case& c : cases)
            EXPECT_EQ(StrokeRepaintSpans(*c.view, c.previous, c.x), c.spans) << c.previous << " " << c.x;
    }

} // namespace
} // namespace vistrel
