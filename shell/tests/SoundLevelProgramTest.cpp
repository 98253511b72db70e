// The level of a dropped sound in the exported film: a user drops a photo
// and a stereo sine made by sox at -6 dBFS on the program's new slideshow,
// leaves the mixer as it is, and exports the slideshow to an AVI. ffmpeg
// reads the film's sound back; over the steady middle of the tone its RMS
// level is the source's within 0.1 dB: a track at its default mix settings
// (full volume, centre pan) and a slideshow at its default volume step
// neither lower nor raise the sound.

#include "controls/tests/DialogRunnerScope.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/Rud4Doc.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/NothingToSave.h"
#include "shell/tests/ProgramCommandIds.h"
#include "shell/tests/ProgramInProcess.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using vistrel::testing::DialogRunnerScope;
using vistrel::testing::DropFiles;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;
using vistrel::testing::SoxSamples;
using vistrel::testing::kExportAvi;

// The RMS level in dBFS of the samples between the first and the last one
// above -40 dBFS, a quarter of a second left off at either end (the
// object's edges and the encoder's start).
double SteadyLevelDb(const std::vector<int16_t>& samples, int rate)
{
    size_t first = samples.size(), last = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs(int(samples[i])) > 328) {
            first = std::min(first, i);
            last = i;
        }
    size_t const margin = size_t(rate / 4) * 2;
    if (first >= samples.size() || last < first + 2 * margin + 2)
        return -200.0;
    double sum = 0;
    size_t const from = first + margin, to = last - margin;
    for (size_t i = from; i < to; ++i)
        sum += double(samples[i]) * double(samples[i]);
    return 10.0 * std::log10(sum / double(to - from) / (32768.0 * 32768.0));
}

TEST(SoundLevelProgram, ADroppedSoundKeepsItsLevelInTheExportedFilm)
{
    ProgramHome home;
    const std::filesystem::path media = home.Path() / "Pictures";
    std::filesystem::create_directories(media);
    const std::string photo = (media / "Meadow.jpg").string();
    const std::string tone = (media / "Tone.wav").string();
    ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", "xc:green", photo }), 0);
    // A 1 kHz sine at -6.02 dBFS (peak), 3 s, on both channels.
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "3", "sine", "1000",
                  "vol", "0.5" }),
        0);
    const std::vector<int16_t> source = SoxSamples(tone);
    ASSERT_FALSE(source.empty());
    const double sourceDb = SteadyLevelDb(source, 44100);
    ASSERT_NEAR(sourceDb, -9.03, 0.05) << "sox made the tone at -6 dBFS (peak)";

    const std::filesystem::path films = home.Path() / "Films";
    std::filesystem::create_directories(films);
    const std::string avi = (films / "Tone.avi").string();
    ui::ScriptedRequesters requesters;
    requesters.QueueFileDialogAnswer({ true, { avi }, 0 });
    // The AVI settings: 320 x 240, 25 frames/s, MPEG-4 Part 2, then OK.
    int asked = 0;
    DialogRunnerScope runner([&](QDialog& shown) { return vistrel::testing::AnswerAviSettings(shown, asked); });
    const int code = RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
        // The slideshow the program opens at its start, made as the New
        // command makes one.
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        vistrel::testing::NothingToSave const unchanged;
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { photo }));
        ASSERT_TRUE(DropFiles(*view, { tone }));
        vistrel::CRud4Doc* document = vistrel::FindDocumentOf(project);
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(document->OnCmdMsg(kExportAvi, 0));
        EXPECT_EQ(asked, 1) << "the AVI export asked for its settings";
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(requesters.PendingAnswers(), 0u) << "the export asked for its file";

    std::string raw;
    ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-i", avi, "-map", "0:a:0", "-f", "s16le", "-ac", "2", "-" }, &raw),
        0);
    std::vector<int16_t> sound(raw.size() / 2);
    std::memcpy(sound.data(), raw.data(), sound.size() * 2);
    const double exportedDb = SteadyLevelDb(sound, 44100);
    EXPECT_NEAR(exportedDb, sourceDb, 0.1) << "the tone's RMS level in the film against the dropped file's (dBFS)";
}

}  // namespace
