// The spectral editor in the whole program: a sox-made stereo noise dropped
// on a slideshow and selected, Alt+U opens "Drawable filter", a stroke drawn
// low across 1-2 kHz in its graph and OK take that band out of the object's
// sound (numpy's spectrum of the offline mix) and leave the rest as it was;
// Alt+V with the shipped carrier "MorphSample" turns it into a new,
// normalised sound.

#include "Dsp/spectral/SpectralEditSettings.h"
#include "Dsp/spectral/SpectralGraphView.h"
#include "Dsp/ui/AdvancedSettingsTemplate.h"
#include "Dsp/ui/CDSP6_TU.h"
#include "Dsp/ui/CFFTFILTERSUBCLASS_TU.h"
#include "Dsp/ui/SpectralFilterGraph.h"
#include "Dsp/ui/SpectralPreview.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/tests/DialogRunnerScope.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/TrackObjects.h"
#include "engine/projects/ObjectPlayState.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/AudioService.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/SoundObjectSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace vistrel;
using vistrel::testing::DropFiles;
using vistrel::testing::OfflineMix;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;
using vistrel::testing::Settle;
using vistrel::testing::DropOnActiveSlideshow;
using vistrel::testing::SelectSoundObject;
using vistrel::testing::SoundObject;

// The mix of the object as a WAVE file (sox makes it from the raw samples).
std::string MixFile(ProjektInfo* project, const PlayListEntry* object, const std::filesystem::path& path)
{
    // The play states are freed on both sides of the mix, so that neither earlier playback nor
    // this mix leaves its state behind for what reads the slideshow next.
    FreeProjektPlayStates(project);
    // The mix runs from the object's start to its end, so second 0 of the file is the start of the
    // object. BandDropOver counts its cutting times from there.
    std::vector<int16_t> const mix = OfflineMix(project, object->start, object->end);
    FreeProjektPlayStates(project);
    std::string const raw = path.string() + ".raw";
    {
        // The inner block closes the stream, and so flushes it, before sox opens the same file.
        std::ofstream out(raw, std::ios::binary);
        // The size counts single 16-bit values of both channels, two bytes each: 3 s of stereo at
        // 44100 Hz are 264600 values, or 529200 bytes.
        out.write(reinterpret_cast<const char*>(mix.data()), std::streamsize(mix.size() * 2));
    }
    // Raw samples carry no header, so rate, encoding, width and channels are spelled out for sox.
    // EXPECT and not ASSERT, because a fatal gtest check can't stand in a function that returns a
    // value.
    EXPECT_EQ(RunProgram({ "sox", "-t", "raw", "-r", "44100", "-e", "signed-integer", "-b", "16", "-c", "2", raw,
                  path.string() }),
        0);
    return path.string();
}

using vistrel::testing::ActiveSlideshowUnchanged;
using vistrel::testing::DialogRunnerScope;

// The dialog is worked by the runner's handler while the program handles the key press. The
// handler only notes what it saw in the locals below, and the program body checks them once Settle
// has returned.
TEST(SpectralEditorProgram, AltUDrawsABandOutOfTheSelectedSound)
{
    ProgramHome home;
    std::filesystem::create_directories(home.Path() / "Music");
    std::string const wave = (home.Path() / "Music" / "Noise.wav").string();
    // -R gives sox the same random seed on each run, so the noise repeats. White noise has energy
    // in each of the bands measured later, and the low volume keeps it well below clipping.
    ASSERT_EQ(RunProgram({ "sox", "-R", "-r", "44100", "-n", "-c", "2", "-b", "16", wave, "synth", "3", "whitenoise",
                  "vol", "0.3" }),
        0);
    ui::ScriptedRequesters requesters;
    bool opened = false, previewPlayed = false, previewStopped = false;
    bool originalPlayed = false, originalStopped = false;
    BlockRange originalRange {};
    int64_t sourceLength = 0;
    int64_t previewPosition = 0;
    DialogRunnerScope const runner([&](QDialog& shown) {
        auto* dialog = dynamic_cast<CDSP6_TU*>(&shown);
        // Any other dialog is turned away, so opened stays false unless the spectral editor itself
        // came up.
        if (!dialog)
            return int(QDialog::Rejected);
        opened = true;
        // The dialog gets its size and handles its events before the graph is read, because the
        // stroke's pixel positions are worked out from the graph's current view.
        dialog->resize(900, 520);
        dialog->show();
        QCoreApplication::processEvents();
        // Space plays the object through the filter and stops it again.
        dialog->setFocus();
        QTest::keyClick(dialog, Qt::Key_Space);
        previewPlayed = SpectralPreviewPlaying();
        // Events run between the two key presses so that playback has time to ask for blocks. The
        // position is read before the second Space ends the preview.
        Settle(200);
        previewPosition = SpectralPreviewPosition();
        QTest::keyClick(dialog, Qt::Key_Space);
        previewStopped = !SpectralPreviewPlaying();
        // "Play Orig." plays the object's whole source unfiltered; pressed
        // again it stops.
        if (PlayListEntry* object = SoundObject(GetActiveProjekt()); object && object->sourceProjekt) {
            ProjektInfo* source = object->sourceProjekt;
            // A short marked range is planted first. Had the range been the whole source already,
            // the later check for 0 to sourceLength would pass without the command having set
            // anything.
            source->markedRange.start = 1000;
            source->markedRange.end = 2000;
            sourceLength = source->length;
            dialog->Command(kSpecPlayOriginal);
            // Sound is running while the preview is not, which tells the unfiltered source from
            // the filtered preview.
            originalPlayed = Audio().IsPlaying() && !SpectralPreviewPlaying();
            // Copied while the source still plays, before the second press can change the range.
            originalRange = source->markedRange;
            dialog->Command(kSpecPlayOriginal);
            originalStopped = !Audio().IsPlaying();
        }
        SpectralFilterGraph* graph = dialog->Graph();
        SpectralGraphView const view = graph->CurrentView();
        int32_t const n = SpectralEditor().curveSize;
        // A frequency becomes a curve position by hz * n / 44100, then a pixel. With n at 1024,
        // 1000 Hz would be position 23.2 and 2000 Hz position 46.4.
        auto xOf = [&](double hz) { return int(std::lround(BinToX(view, hz * n / 44100.0))); };
        int const y = view.B - 2;
        QTest::mousePress(graph, Qt::LeftButton, {}, QPoint(xOf(1000), y));
        // The drag moves two pixels at a time at one height. An odd distance leaves the last move
        // one pixel short, and the release at 2000 Hz closes that gap.
        for (int x = xOf(1000); x <= xOf(2000); x += 2)
            QTest::mouseMove(graph, QPoint(x, y));
        QTest::mouseRelease(graph, Qt::LeftButton, {}, QPoint(xOf(2000), y));
        // The command ends the dialog, so the result handed back to the runner is read after it.
        dialog->Command(1);
        return dialog->result();
    });
    // A failed ASSERT in here leaves only this lambda. The program still closes, and the checks
    // after the run still take place.
    int const code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        // Declared first, so its destructor resets the change counter on each way out, a failed
        // ASSERT included.
        ActiveSlideshowUnchanged const unchanged;
        ProjektInfo* project = nullptr;
        shell::CRud4View* view = nullptr;
        // An ASSERT inside the helper returns from the helper alone. The wrapper passes the
        // failure on, so a null project or view is not used below.
        ASSERT_NO_FATAL_FAILURE(DropOnActiveSlideshow(wave, project, view));
        PlayListEntry* sound = SelectSoundObject(project);
        ASSERT_NE(sound, nullptr);
        // Kept only to compare addresses after the edit; it is not followed again.
        ProjektInfo* const original = sound->sourceProjekt;
        // This mix has to be taken before the key press, as it is the reference the filtered sound
        // is measured against.
        std::string const before = MixFile(project, sound, home.Path() / "before.wav");

        frame.activateWindow();
        QApplication::setActiveWindow(&frame);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_U, Qt::AltModifier);
        Settle();
        ASSERT_TRUE(opened) << "Alt+U opened no spectral editor";
        EXPECT_TRUE(previewPlayed);
        EXPECT_GT(previewPosition, 0) << "the playback unit asked for no preview block";
        EXPECT_TRUE(previewStopped);
        EXPECT_TRUE(originalPlayed) << "Play Orig.";
        EXPECT_EQ(originalRange.start, 0);
        EXPECT_EQ(originalRange.end, sourceLength) << "the whole source";
        EXPECT_TRUE(originalStopped);
        // The object is looked up again, because the pointer from before the command need not be
        // the one now on the track.
        sound = SoundObject(project);
        ASSERT_NE(sound, nullptr);
        // The edit gives the object another source and does not leave it on the one it had.
        EXPECT_NE(sound->sourceProjekt, original);
        std::string const after = MixFile(project, sound, home.Path() / "after.wav");

        std::string out;
        std::filesystem::path const script
            = std::filesystem::path(VISTREL_TEST_DATA).parent_path().parent_path().parent_path() / "Dsp" / "tests"
            / "data" / "band-drop.py";
        // The bands keep clear of the stroke's edges at 1000 and 2000 Hz: 1200-1800 lies inside
        // it, 3000-20000 above and 50-800 below, so the slopes at the edges don't count.
        ASSERT_EQ(RunProgram({ "python3", script.string(), before, after, "1200", "1800", "3000", "20000", "50", "800" },
                      &out),
            0)
            << out;
        std::istringstream in(out);
        // The zeros matter when the script prints nothing: a drop of 0 then fails the 40 dB check.
        double drop[3][2] = {};
        for (auto& d : drop)
            in >> d[0] >> d[1];
        // The first number of a pair is the smaller of the channels' drops, so the limit holds for
        // both. 40 dB leaves a hundredth of the amplitude.
        EXPECT_GE(drop[0][0], 40.0) << out;
        for (int band : { 1, 2 }) {
            EXPECT_LT(std::abs(drop[band][0]), 0.5) << out;
            EXPECT_LT(std::abs(drop[band][1]), 0.5) << out;
        }
    });
    EXPECT_EQ(code, 0);
    // The edit should run without a message or requester, so each one shown counts as a failure
    // and is reported with its text.
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

// numpy's drop (dB, the smaller of the channels) of the 1.2-1.8 kHz band
// from `before` to `after` over `seconds` from `at` (sox cuts both).
double BandDropOver(const std::string& before, const std::string& after, double at, double seconds)
{
    std::string const a = before + ".cut.wav", b = after + ".cut.wav";
    // Both files are cut at the same place and length, so the two spectra come from the same
    // stretch of noise. A later call overwrites the cuts of the one before.
    for (auto [from, to] : { std::pair { before, a }, std::pair { after, b } })
        EXPECT_EQ(RunProgram({ "sox", from, to, "trim", std::to_string(at), std::to_string(seconds) }), 0);
    std::filesystem::path const script
        = std::filesystem::path(VISTREL_TEST_DATA).parent_path().parent_path().parent_path() / "Dsp" / "tests"
        / "data" / "band-drop.py";
    std::string out;
    EXPECT_EQ(RunProgram({ "python3", script.string(), a, b, "1200", "1800" }, &out), 0) << out;
    std::istringstream in(out);
    // With no output this stays -1, which fails each of the caller's four checks, even the one for
    // the flat start, since 1.0 is not below 1.0.
    double smallest = -1;
    in >> smallest;
    return smallest;
}

// The dynamic filter as a user sets it up: " Settings..." and the linear
// morph, "Dynamic Start" left flat, "Dynamic End" with 1-2 kHz drawn down,
// OK. Over the object the band goes from untouched to gone: numpy measures
// its drop at the start, a quarter, three quarters and the end, where the
// blend from gain 1 to gain 0 keeps 1, 3/4, 1/4 and nothing of it.
TEST(SpectralEditorProgram, AltUMorphsFromTheStartCurveToTheEndCurveOverTheObject)
{
    ProgramHome home;
    std::filesystem::create_directories(home.Path() / "Music");
    std::string const wave = (home.Path() / "Music" / "Morph.wav").string();
    ASSERT_EQ(RunProgram({ "sox", "-R", "-r", "44100", "-n", "-c", "2", "-b", "16", wave, "synth", "4",
                  "whitenoise", "vol", "0.3" }),
        0);
    ui::ScriptedRequesters requesters;
    bool opened = false, linear = false;
    int16_t morphMode = 0;
    DialogRunnerScope const runner([&](QDialog& shown) {
        auto* dialog = dynamic_cast<CDSP6_TU*>(&shown);
        if (!dialog)
            return int(QDialog::Rejected);
        opened = true;
        dialog->resize(900, 520);
        dialog->show();
        QCoreApplication::processEvents();
        // A null or non-button control is passed over, and the checks after the dialog show the
        // missing effect. Events are handled after each click so that the next step finds its
        // result.
        auto click = [](QWidget* w) {
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                button->click();
            QCoreApplication::processEvents();
        };
        click(dialog->Control(kSpecSettings));
        if (CFFTFILTERSUBCLASS_TU* advanced = dialog->AdvancedSettings()) {
            click(advanced->Control(kAdvMorph1));
            // Read while the advanced settings are still open; morphMode reads the same setting
            // after they are closed and the stroke is drawn, so the choice must outlast both.
            linear = SpectralEditor().settings.Morph_Mode == 1;
            click(advanced->Control(1));
        }
        click(dialog->Control(kSpecDynamicStart));
        // Clicked last, so the stroke below goes into the end curve. Nothing is drawn between the
        // two clicks, which leaves the start curve flat.
        click(dialog->Control(kSpecDynamicEnd));
        SpectralFilterGraph* graph = dialog->Graph();
        SpectralGraphView const view = graph->CurrentView();
        int32_t const n = SpectralEditor().curveSize;
        auto xOf = [&](double hz) { return int(std::lround(BinToX(view, hz * n / 44100.0))); };
        int const y = view.B - 2;
        QTest::mousePress(graph, Qt::LeftButton, {}, QPoint(xOf(1000), y));
        for (int x = xOf(1000); x <= xOf(2000); x += 2)
            QTest::mouseMove(graph, QPoint(x, y));
        QTest::mouseRelease(graph, Qt::LeftButton, {}, QPoint(xOf(2000), y));
        morphMode = SpectralEditor().settings.Morph_Mode;
        dialog->Command(1);
        return dialog->result();
    });
    int const code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ActiveSlideshowUnchanged const unchanged;
        ProjektInfo* project = nullptr;
        shell::CRud4View* view = nullptr;
        ASSERT_NO_FATAL_FAILURE(DropOnActiveSlideshow(wave, project, view));
        PlayListEntry* sound = SelectSoundObject(project);
        ASSERT_NE(sound, nullptr);
        std::string const before = MixFile(project, sound, home.Path() / "before.wav");

        frame.activateWindow();
        QApplication::setActiveWindow(&frame);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_U, Qt::AltModifier);
        Settle();
        ASSERT_TRUE(opened) << "Alt+U opened no spectral editor";
        EXPECT_TRUE(linear) << "the Advanced Settings chose the linear morph";
        EXPECT_EQ(morphMode, 1);
        sound = SoundObject(project);
        ASSERT_NE(sound, nullptr);
        std::string const after = MixFile(project, sound, home.Path() / "after.wav");

        // The first and the last frame (1024 samples), and 0.2 s about a
        // quarter and three quarters of the 4 s.
        double const frameSeconds = 1024 / 44100.0;
        double const first = BandDropOver(before, after, 0.0, frameSeconds);
        // The window 0.9-1.1 s is centred on 1 s, a quarter of 4 s. The gain falls from 0.775 to
        // 0.725 across it, a drop of 2.2 to 2.8 dB around the expected 2.5.
        double const quarter = BandDropOver(before, after, 0.9, 0.2);
        double const threeQuarters = BandDropOver(before, after, 2.9, 0.2);
        double const last = BandDropOver(before, after, 4.0 - frameSeconds, frameSeconds);
        EXPECT_LT(std::abs(first), 1.0) << "the start curve, flat";
        EXPECT_NEAR(quarter, -20 * std::log10(0.75), 1.0);
        // About 12.0 dB is expected. Across 2.9-3.1 s the gain goes from 0.275 to 0.225, or 11.2
        // to 13.0 dB, a wider spread than at the quarter, hence the wider tolerance.
        EXPECT_NEAR(threeQuarters, -20 * std::log10(0.25), 1.5);
        EXPECT_GT(last, 20.0) << "the end curve takes the band out";
    });
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

TEST(SpectralEditorProgram, AltVVocodesTheSelectedSoundWithAShippedCarrier)
{
    ProgramHome home;
    std::filesystem::create_directories(home.Path() / "Music");
    std::string const wave = (home.Path() / "Music" / "Voice.wav").string();
    // The tremolo makes the level swell and fall four times a second, as a changing input for the
    // vocoder. The volume of 0.3 holds the source's peaks below about 9830.
    ASSERT_EQ(RunProgram({ "sox", "-R", "-r", "44100", "-n", "-c", "2", "-b", "16", wave, "synth", "2", "pinknoise",
                  "tremolo", "4", "80", "vol", "0.3" }),
        0);
    ui::ScriptedRequesters requesters;
    QString carrier;
    DialogRunnerScope const runner([&](QDialog& shown) {
        auto* dialog = dynamic_cast<CDSP6_TU*>(&shown);
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->show();
        QCoreApplication::processEvents();
        if (auto* list = qobject_cast<QComboBox*>(dialog->Control(kSpecCarrierList))) {
            // If the name is not in the list, findText gives -1, which clears the selection, and
            // the check on carrier fails.
            list->setCurrentIndex(list->findText("MorphSample"));
            carrier = list->currentText();
        }
        dialog->Command(1);
        return dialog->result();
    });
    int const code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ActiveSlideshowUnchanged const unchanged;
        ProjektInfo* project = nullptr;
        shell::CRud4View* view = nullptr;
        ASSERT_NO_FATAL_FAILURE(DropOnActiveSlideshow(wave, project, view));
        PlayListEntry* sound = SelectSoundObject(project);
        ASSERT_NE(sound, nullptr);
        ProjektInfo* const original = sound->sourceProjekt;
        frame.activateWindow();
        QApplication::setActiveWindow(&frame);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_V, Qt::AltModifier);
        Settle();
        EXPECT_EQ(carrier, QStringLiteral("MorphSample"));
        sound = SoundObject(project);
        ASSERT_NE(sound, nullptr);
        EXPECT_NE(sound->sourceProjekt, original);
        FreeProjektPlayStates(project);
        // The samples are examined directly here, as only their peak matters and no spectrum is
        // taken.
        std::vector<int16_t> const mix = OfflineMix(project, sound->start, sound->end);
        FreeProjektPlayStates(project);
        int peak = 0;
        // Widened to int before abs, as 32768, the magnitude of the lowest sample, does not fit in
        // 16 bits.
        for (int16_t v : mix)
            peak = std::max(peak, std::abs(int(v)));
        // Normalised after the vocoder.
        EXPECT_GT(peak, 30000);
    });
    EXPECT_EQ(code, 0);
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
