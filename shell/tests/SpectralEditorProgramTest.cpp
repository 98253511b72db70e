// The spectral editor in the whole program: a sox-made stereo noise dropped
// on a slideshow and selected, Alt+U opens "Drawable filter", a stroke drawn
// low across 1-2 kHz in its graph and OK take that band out of the object's
// sound (numpy's spectrum of the offline mix) and leave the rest as it was;
// Alt+V with the shipped carrier "MorphSample" turns it into a new,
// normalised sound.

#include "Dsp/spectral/SpectralEditSettings.h"
#include "Dsp/spectral/SpectralGraphView.h"
#include "Dsp/ui/CDSP6_TU.h"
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
using vistrel::testing::SoundObject;

// The mix of the object as a WAVE file (sox makes it from the raw samples).
std::string MixFile(ProjektInfo* project, const PlayListEntry* object, const std::filesystem::path& path)
{
    FreeProjektPlayStates(project);
    std::vector<int16_t> const mix = OfflineMix(project, object->start, object->end);
    FreeProjektPlayStates(project);
    std::string const raw = path.string() + ".raw";
    {
        std::ofstream out(raw, std::ios::binary);
        out.write(reinterpret_cast<const char*>(mix.data()), std::streamsize(mix.size() * 2));
    }
    EXPECT_EQ(RunProgram({ "sox", "-t", "raw", "-r", "44100", "-e", "signed-integer", "-b", "16", "-c", "2", raw,
                  path.string() }),
        0);
    return path.string();
}

using vistrel::testing::ActiveSlideshowUnchanged;
using vistrel::testing::DialogRunnerScope;

TEST(SpectralEditorProgram, AltUDrawsABandOutOfTheSelectedSound)
{
    ProgramHome home;
    std::filesystem::create_directories(home.Path() / "Music");
    std::string const wave = (home.Path() / "Music" / "Noise.wav").string();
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
        if (!dialog)
            return int(QDialog::Rejected);
        opened = true;
        dialog->resize(900, 520);
        dialog->show();
        QCoreApplication::processEvents();
        // Space plays the object through the filter and stops it again.
        dialog->setFocus();
        QTest::keyClick(dialog, Qt::Key_Space);
        previewPlayed = SpectralPreviewPlaying();
        Settle(200);
        previewPosition = SpectralPreviewPosition();
        QTest::keyClick(dialog, Qt::Key_Space);
        previewStopped = !SpectralPreviewPlaying();
        // "Play Orig." plays the object's whole source unfiltered; pressed
        // again it stops.
        if (PlayListEntry* object = SoundObject(GetActiveProjekt()); object && object->sourceProjekt) {
            ProjektInfo* source = object->sourceProjekt;
            source->markedRange.start = 1000;
            source->markedRange.end = 2000;
            sourceLength = source->length;
            dialog->Command(kSpecPlayOriginal);
            originalPlayed = Audio().IsPlaying() && !SpectralPreviewPlaying();
            originalRange = source->markedRange;
            dialog->Command(kSpecPlayOriginal);
            originalStopped = !Audio().IsPlaying();
        }
        SpectralFilterGraph* graph = dialog->Graph();
        SpectralGraphView const view = graph->CurrentView();
        int32_t const n = SpectralEditor().curveSize;
        auto xOf = [&](double hz) { return int(std::lround(BinToX(view, hz * n / 44100.0))); };
        int const y = view.B - 2;
        QTest::mousePress(graph, Qt::LeftButton, {}, QPoint(xOf(1000), y));
        for (int x = xOf(1000); x <= xOf(2000); x += 2)
            QTest::mouseMove(graph, QPoint(x, y));
        QTest::mouseRelease(graph, Qt::LeftButton, {}, QPoint(xOf(2000), y));
        dialog->Command(1);
        return dialog->result();
    });
    int const code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        ActiveSlideshowUnchanged const unchanged;
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { wave }));
        Settle();
        PlayListEntry* sound = SoundObject(project);
        ASSERT_NE(sound, nullptr);
        TrackObjectOperation(FindTrackOfEntry(sound), sound->start, sound->end, TrackOperation::SelectOverlapping);
        ProjektInfo* const original = sound->sourceProjekt;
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
        sound = SoundObject(project);
        ASSERT_NE(sound, nullptr);
        EXPECT_NE(sound->sourceProjekt, original);
        std::string const after = MixFile(project, sound, home.Path() / "after.wav");

        std::string out;
        std::filesystem::path const script
            = std::filesystem::path(VISTREL_TEST_DATA).parent_path().parent_path().parent_path() / "Dsp" / "tests"
            / "data" / "band-drop.py";
        ASSERT_EQ(RunProgram({ "python3", script.string(), before, after, "1200", "1800", "3000", "20000", "50", "800" },
                      &out),
            0)
            << out;
        std::istringstream in(out);
        double drop[3][2] = {};
        for (auto& d : drop)
            in >> d[0] >> d[1];
        EXPECT_GE(drop[0][0], 40.0) << out;
        for (int band : { 1, 2 }) {
            EXPECT_LT(std::abs(drop[band][0]), 0.5) << out;
            EXPECT_LT(std::abs(drop[band][1]), 0.5) << out;
        }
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
            list->setCurrentIndex(list->findText("MorphSample"));
            carrier = list->currentText();
        }
        dialog->Command(1);
        return dialog->result();
    });
    int const code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        ActiveSlideshowUnchanged const unchanged;
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { wave }));
        Settle();
        PlayListEntry* sound = SoundObject(project);
        ASSERT_NE(sound, nullptr);
        TrackObjectOperation(FindTrackOfEntry(sound), sound->start, sound->end, TrackOperation::SelectOverlapping);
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
        std::vector<int16_t> const mix = OfflineMix(project, sound->start, sound->end);
        FreeProjektPlayStates(project);
        int peak = 0;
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
