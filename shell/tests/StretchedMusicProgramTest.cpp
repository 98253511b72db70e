// A slideshow whose music plays at speed 0.9, offscreen: photos and a sox
// sine are dropped onto the storyboard and saved; the saved music object is
// given the speed 0.9 in the project file (the program has no command that
// sets an object's speed; the stretch trim drag is not wired to the view);
// the program opens the file as the user opens it, and the music plays,
// mixes offline and exports stretched: its mix is 1 / 0.9 times as long
// and keeps 440 Hz (aubio), the played sound is the offline mix and the
// AVI's sound is the offline mix.

#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "audio/ProjectOutput.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/ArrangementQueries.h"
#include "editing/Rud4Doc.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/ObjectPlayState.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "platform/sound/SoundDevices.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/FileBytes.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/NothingToSave.h"
#include "shell/tests/ProgramCommandIds.h"
#include "shell/tests/ProgramInProcess.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vistrel::testing::DropFiles;
using vistrel::testing::OfflineMix;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;
using vistrel::testing::SoxSamples;
using vistrel::testing::kExportAvi;
constexpr float kSpeed = 0.9f;
constexpr int32_t kMusicFrames = 8 * 44100;
// The project file's object records: "objc" chunks of 248 bytes, and the
// fields the speed changes.
constexpr size_t kObjectRecordBytes = 248;
constexpr size_t kSourceStartField = 8, kSourceEndField = 12, kStartField = 16, kEndField = 24, kNameField = 120,
                 kSpeedField = 188, kStretchKindField = 204;
// The stretch kind the program gives an object it stretches: the pitch
// method (stretched with grains unless beat slices are allowed).
constexpr int32_t kStretchKindOfStretchedObject = 2;

using vistrel::testing::FileBytes;
using vistrel::testing::WriteFileBytes;

template <typename T> T Get(const std::vector<uint8_t>& b, size_t at)
{
    T v;
    std::memcpy(&v, &b[at], sizeof v);
    return v;
}

template <typename T> void Put(std::vector<uint8_t>& b, size_t at, T v) { std::memcpy(&b[at], &v, sizeof v); }

// Gives the saved object named "Waves..." the speed 0.9 as a stretched
// object is saved: the speed, the stretch kind, the source range at that
// speed and the length that follows. False when no such record is found.
bool StretchSavedMusic(const std::filesystem::path& path)
{
    std::vector<uint8_t> bytes = FileBytes(path);
    for (size_t i = 0; i + 8 + kObjectRecordBytes <= bytes.size(); ++i) {
        if (std::memcmp(&bytes[i], "objc", 4) != 0 || Get<uint32_t>(bytes, i + 4) != kObjectRecordBytes)
            continue;
        size_t const r = i + 8;
        if (std::strncmp(reinterpret_cast<const char*>(&bytes[r + kNameField]), "Waves", 5) != 0)
            continue;
        int32_t const sourceStart = int32_t(Get<int32_t>(bytes, r + kSourceStartField) / kSpeed);
        int32_t const sourceEnd = int32_t(Get<int32_t>(bytes, r + kSourceEndField) / kSpeed);
        int64_t const start = Get<int64_t>(bytes, r + kStartField);
        Put<int32_t>(bytes, r + kSourceStartField, sourceStart);
        Put<int32_t>(bytes, r + kSourceEndField, sourceEnd);
        Put<int64_t>(bytes, r + kEndField, start + sourceEnd - sourceStart);
        Put<float>(bytes, r + kSpeedField, kSpeed);
        Put<int32_t>(bytes, r + kStretchKindField, kStretchKindOfStretchedObject);
        WriteFileBytes(path, bytes);
        return true;
    }
    return false;
}

vistrel::PlayListEntry* MusicObject(vistrel::ProjektInfo* project)
{
    for (int t = 0; t < project->trackCount; ++t)
        for (vistrel::ListNode* n = vistrel::FirstNode(&vistrel::TrackAt(project, t)->playList); n;
             n = vistrel::NextNode(n))
            if (std::strncmp(vistrel::AsEntry(n)->name, "Waves", 5) == 0)
                return vistrel::AsEntry(n);
    return nullptr;
}

// Frames of the left channel up to the last one louder than -40 dB.
int32_t SoundingLength(const std::vector<int16_t>& mix)
{
    for (int32_t i = int32_t(mix.size() / 2) - 1; i >= 0; --i)
        if (std::abs(mix[size_t(2 * i)]) > 300)
            return i + 1;
    return 0;
}

// aubio's median pitch of the left channel of frames [from, to).
double AubioPitch(const std::vector<int16_t>& mix, int32_t from, int32_t to, const std::filesystem::path& folder)
{
    std::filesystem::path const raw = folder / "pitch.raw", wav = folder / "pitch.wav";
    {
        std::ofstream out(raw, std::ios::binary | std::ios::trunc);
        for (int32_t i = from; i < to; ++i)
            out.write(reinterpret_cast<const char*>(&mix[size_t(2 * i)]), 2);
    }
    EXPECT_EQ(RunProgram({ "sox", "-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c", "1", raw.string(),
                  wav.string() }),
        0);
    std::string text;
    EXPECT_EQ(RunProgram({ "aubio", "pitch", "-u", "Hz", wav.string() }, &text), 0);
    std::istringstream lines(text);
    std::vector<double> pitches;
    double t, hz;
    while (lines >> t >> hz)
        if (hz > 0.0)
            pitches.push_back(hz);
    if (pitches.empty())
        return 0.0;
    std::nth_element(pitches.begin(), pitches.begin() + long(pitches.size() / 2), pitches.end());
    return pitches[pitches.size() / 2];
}

// The offline mix from a stopped transport: no object holds a reading
// position from an earlier mix.
std::vector<int16_t> MixFromStop(vistrel::ProjektInfo* project, int32_t from, int32_t to)
{
    vistrel::FreeProjektPlayStates(project);
    std::vector<int16_t> mix = OfflineMix(project, from, to);
    vistrel::FreeProjektPlayStates(project);
    return mix;
}

} // namespace

TEST(StretchedMusic, MusicAtSpeed09PlaysMixesAndExportsStretched)
{
    ProgramHome home;
    std::filesystem::path const media = home.Path() / "Pictures";
    std::filesystem::create_directories(media);
    std::string const beach = (media / "Beach.jpg").string();
    std::string const forest = (media / "Forest.jpg").string();
    std::string const music = (media / "Waves.wav").string();
    ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", "gradient:blue-yellow", beach }), 0);
    ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", "xc:red", forest }), 0);
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music, "synth",
                  std::to_string(kMusicFrames) + "s", "sine", "440", "vol", "0.5" }),
        0);
    std::filesystem::path const shows = home.Path() / "Slideshows";
    std::filesystem::create_directories(shows);
    std::string const dsq = (shows / "Holiday.dsq").string();
    std::string const avi = (home.Path() / "Holiday.avi").string();
    std::string const played = (home.Path() / "played.wav").string();

    // The slideshow made and saved as the main road makes it.
    int32_t musicLength = 0;
    {
        ui::ScriptedRequesters requesters;
        int const code = RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
            vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
            ASSERT_NE(project, nullptr);
            auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
            ASSERT_NE(view, nullptr);
            ASSERT_TRUE(DropFiles(*view, { beach, forest }));
            ASSERT_TRUE(DropFiles(*view, { music }));
            vistrel::PlayListEntry* object = MusicObject(project);
            ASSERT_NE(object, nullptr);
            EXPECT_FLOAT_EQ(object->playState.speed, 1.0f);
            musicLength = object->end - object->start;
            ASSERT_EQ(vistrel::SaveProjektFile(project, dsq, 1, 0), 1);
            project->changeCounter = 0;
        });
        ASSERT_EQ(code, 0);
    }
    ASSERT_TRUE(StretchSavedMusic(dsq)) << "the saved slideshow holds the music object";

    // The program opens the stretched slideshow, plays its music on the file
    // device, mixes it and exports it.
    vistrel::sound::SetSoundDevicesForTests({ vistrel::sound::FileSoundDeviceEntry(played) });
    ui::ScriptedRequesters requesters;
    requesters.QueueFileDialogAnswer({ true, { avi }, 0 });
    int aviAsked = 0;
    vistrel::SetDialogRunner([&](QDialog& dialog) { return vistrel::testing::AnswerAviSettings(dialog, aviAsked); });
    int const code = RunProgramInProcess({ QString::fromStdString(dsq) }, [&](vistrel::CMainFrame&) {
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        vistrel::testing::NothingToSave const unchanged;
        vistrel::PlayListEntry* object = MusicObject(project);
        ASSERT_NE(object, nullptr);
        EXPECT_FLOAT_EQ(object->playState.speed, kSpeed);
        int32_t const length = object->end - object->start;
        EXPECT_EQ(length, int32_t(musicLength / kSpeed));
        int32_t const end = vistrel::GetArrangementEnd(project);
        ASSERT_GE(end, object->end);

        // Mixed offline: the stretched music sounds for its whole new length
        // at its own pitch.
        std::vector<int16_t> const whole = MixFromStop(project, 0, end);
        ASSERT_EQ(whole.size(), size_t(2 * end));
        EXPECT_NEAR(SoundingLength(whole), object->end, 4096);
        int32_t const middle = object->start + length / 2;
        EXPECT_NEAR(AubioPitch(whole, middle - 88200, middle + 88200, home.Path()), 440.0, 3.0);

        // Played once over a second in the middle of the music: the device
        // plays what the offline mix gives for that second.
        int32_t const from = middle, to = middle + project->rate;
        std::filesystem::remove(played);
        vistrel::FreeProjektPlayStates(project);
        vistrel::testing::PlayRangeOnce(project, from, to);
        std::vector<int16_t> const second = MixFromStop(project, from, to);
        std::vector<int16_t> const heard = SoxSamples(played);
        ASSERT_GE(heard.size(), second.size()) << "the device wrote " << heard.size() / 2 << " frames";
        EXPECT_TRUE(std::equal(second.begin(), second.end(), heard.begin())) << "the played sound is the offline mix";
        EXPECT_NEAR(AubioPitch(heard, 0, int32_t(second.size() / 2), home.Path()), 440.0, 3.0);

        // Exported to an AVI file: its sound is the offline mix, with the
        // stretched music.
        vistrel::CRud4Doc* document = vistrel::FindDocumentOf(project);
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(document->OnCmdMsg(kExportAvi, 0));
        EXPECT_EQ(aviAsked, 1);
        std::string raw;
        ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-i", avi, "-map", "0:a:0", "-f", "s16le", "-" }, &raw), 0);
        std::vector<int16_t> sound(raw.size() / 2);
        std::memcpy(sound.data(), raw.data(), sound.size() * 2);
        EXPECT_NEAR(double(sound.size() / 2), double(end), project->rate / 25.0);
        std::vector<int16_t> const mixed = MixFromStop(project, 0, int32_t(sound.size() / 2));
        ASSERT_EQ(mixed.size(), sound.size());
        EXPECT_TRUE(mixed == sound) << "the AVI's sound is the offline mix";
        EXPECT_NEAR(SoundingLength(sound), object->end, 4096);
    });
    vistrel::SetDialogRunner(nullptr);
    vistrel::sound::SetSoundDevicesForTests({});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(requesters.PendingAnswers(), 0u) << "the export asked for its file";
    for (ui::ShownRequest const& shown : requesters.Shown())
        if (shown.kind != ui::RequestKind::FileDialog)
            ADD_FAILURE() << "shown: " << shown.text;
}
