// Recording narration over the playing slideshow in the whole program,
// through ALSA itself: the default capture PCM is a file plugin over the
// null device reading a raw file made by sox. The slideshow plays (Space);
// "Records new audio / video material" asks for the capture source, audio
// opens the record window, which records three seconds (its time limit,
// to the sample) while the slideshow plays on. The take lies on the slideshow where the
// recording began and holds the input's bytes.
//
// An audio-CD track dropped on the slideshow with "Load CD tracks via record
// dialog" on opens the record window, and the recording plays that track
// along: the disc is an image made with sox (a cue sheet), which cannot play
// itself, so the track sounds through the sound card while the take records
// and stops with it; a track that ends first leaves the recording running.
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "audio/RecordDecisionDlg.h"
#include "audio/RecordTakeWindow.h"
#include "audio/RecordedTakes.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/Rud4Doc.h"
#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/MediaService.h"
#include "platform/sound/SoundDevices.h"
#include "platform/sound/SoundInputDevices.h"
#include "platform/ByteOrder.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/win/Profile.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/Settle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using namespace vistrel;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;
using vistrel::testing::SoxSamples;
namespace fs = std::filesystem;

using vistrel::testing::Settle;

/// ALSA's default PCM read from `infile` for the life of the object.
class AlsaFileCapture {
public:
    AlsaFileCapture(const fs::path& conf, const std::string& infile, const std::string& outfile)
    {
        std::ofstream(conf) << "pcm.!default { type file; slave.pcm { type null }; file \"" << outfile
                            << "\"; infile \"" << infile << "\"; format raw }\n";
        const char* saved = std::getenv("ALSA_CONFIG_PATH");
        m_had = saved != nullptr;
        m_saved = saved ? saved : "";
        setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
    }
    ~AlsaFileCapture()
    {
        if (m_had)
            setenv("ALSA_CONFIG_PATH", m_saved.c_str(), 1);
        else
            unsetenv("ALSA_CONFIG_PATH");
    }

private:
    bool m_had = false;
    std::string m_saved;
};

TEST(RecordWindowProgram, ARecordingOverThePlayingSlideshowLiesWhereItBeganAndHoldsTheInput)
{
    ProgramHome home;
    const std::string music = (home.Path() / "music.wav").string();
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music, "synth", "12", "sine", "300",
                  "vol", "0.3" }),
        0);
    const std::string voice = (home.Path() / "voice.raw").string();
    ASSERT_EQ(RunProgram({ "sox", "-r", "44100", "-c", "2", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed",
                  "-t", "raw", voice, "synth", "6", "sine", "440", "sine", "660", "vol", "0.6" }),
        0);
    AlsaFileCapture alsa(home.Path() / "asound.conf", voice, (home.Path() / "alsa-out.raw").string());
    const fs::path played = home.Path() / "played.wav";
    sound::SetSoundDevicesForTests({ sound::FileSoundDeviceEntry(played.string()) });
    sound::SetSoundInputDevicesForTests({ sound::AlsaSoundInputEntry("default") });
    fs::create_directories(VISTREL_SCREENSHOT_DIR);
    ui::ScriptedRequesters requesters;
    requesters.QueueChoiceAnswer(0); // keep the take

    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        struct Unchanged {
            ~Unchanged()
            {
                if (ProjektInfo* p = GetActiveProjekt())
                    p->changeCounter = 0;
                SetDialogRunner({});
            }
        } const unchanged;
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(vistrel::testing::DropFiles(*view, { music }));
        frame.activateWindow();
        QApplication::setActiveWindow(&frame);
        QCoreApplication::processEvents();

        // The slideshow plays.
        QWidget* keyboard = QApplication::focusWidget() ? QApplication::focusWidget() : &frame;
        QTest::keyClick(keyboard, Qt::Key_Space);
        vistrel::testing::SettleUntil([] { return ThePlaybackState().playing != 0; }, vistrel::testing::kStateDeadlineMs);
        ASSERT_TRUE(ThePlaybackState().playing) << "Space did not play the slideshow";
        // The recording begins a while into the slideshow, past its first
        // buffers.
        ASSERT_TRUE(vistrel::testing::SettleUntil(
            [] { return PlaybackUnitAt(0) && PlaybackUnitAt(0)->cursor > 2 * kRecordBufferFrames; },
            vistrel::testing::kStateDeadlineMs))
            << "the playing slideshow's cursor did not move on";

        // The capture source: audio.
        bool videoOff = false;
        SetDialogRunner([&](QDialog& dialog) {
            dialog.show();
            auto* audio = dialog.findChild<QAbstractButton*>(QString::number(kDecisionAudio));
            auto* video = dialog.findChild<QAbstractButton*>(QString::number(kDecisionVideo));
            if (!audio || !video)
                return int(QDialog::Rejected);
            videoOff = !video->isEnabled();
            audio->click();
            return dialog.result();
        });
        CRud4Doc* document = FindDocumentOf(project);
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(document->OnCmdMsg(32902, 0));
        SetDialogRunner({});
        EXPECT_TRUE(videoOff);
        CRecordTavu* window = TheRecordTakeWindow();
        ASSERT_NE(window, nullptr) << "choosing audio opened no record window";
        EXPECT_EQ(window->host, project);
        EXPECT_TRUE(ThePlaybackState().playing);

        // Three seconds: the time limit ends the recording.
        auto* limit = window->findChild<QLineEdit*>(QString::number(kRecTimeLimitField));
        ASSERT_NE(limit, nullptr);
        limit->setText("00:00:03:000");
        emit limit->editingFinished();
        window->findChild<QAbstractButton*>(QString::number(kRecTimeLimitSwitch))->click();
        auto* record = window->findChild<QAbstractButton*>(QString::number(kRecRecord));
        int32_t const before = PlaybackUnitAt(0)->cursor;
        record->click();
        int32_t const after = PlaybackUnitAt(0)->cursor;
        ASSERT_TRUE(window->Recorder().Recording());
        Settle(1000);
        EXPECT_TRUE(window->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/record-window-recording.png"));
        vistrel::testing::SettleUntil([&] { return !window->Recorder().Recording(); }, vistrel::testing::kStateDeadlineMs);
        ASSERT_FALSE(window->Recorder().Recording()) << "the time limit did not end the recording";
        EXPECT_TRUE(ThePlaybackState().playing) << "the slideshow stopped with the recording";

        ProjektInfo* take = window->takePreview;
        ASSERT_NE(take, nullptr);
        // Exactly the time limit: what the input gave beyond it is not kept.
        EXPECT_EQ(take->length, 3 * 44100);
        PlayListEntry* placed = nullptr;
        for (int32_t t = 0; t < project->trackCount; ++t)
            for (PlayListEntry* o = FirstTrackEntry(TrackAt(project, t)); o; o = NextEntry(o))
                if (o->sourceProjekt == take)
                    placed = o;
        ASSERT_NE(placed, nullptr) << "the take is not on the slideshow";
        EXPECT_GE(placed->start, before - kRecordBufferFrames);
        EXPECT_LE(placed->start, after + kRecordBufferFrames);
        EXPECT_GT(placed->start, 0);

        // The take file holds the input's first bytes.
        std::string name = take->name;
        std::string const wav = TheTakeSettings().folder + "/" + name.substr(0, name.rfind('.')) + ".WAV";
        std::string const raw = (home.Path() / "take.raw").string();
        ASSERT_EQ(RunProgram({ "sox", wav, "-t", "raw", "-e", "signed", "-b", "16", raw }), 0);
        EXPECT_EQ(fs::file_size(raw), uint64_t(take->length) * 4);
        EXPECT_EQ(RunProgram({ "cmp", "-n", std::to_string(fs::file_size(raw)), raw, voice }), 0);

        StopPlayback();
        window->findChild<QAbstractButton*>(QString::number(1))->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(TheRecordTakeWindow(), nullptr);
    });
    EXPECT_EQ(code, 0);
    sound::SetSoundInputDevicesForTests({});
    sound::SetSoundDevicesForTests({});
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.text != "Keep that take?")
            ADD_FAILURE() << "shown: " << shown.text;
}

TEST(RecordWindowProgram, ADroppedCdTrackOpensTheRecordWindowAndPlaysAlongWithTheRecording)
{
    ProgramHome home;
    fs::path const disc = home.Path() / "Disc";
    fs::path const music = home.Path() / "Music";
    fs::create_directories(disc);
    fs::create_directories(music);
    std::string const one = (disc / "one.raw").string(), two = (disc / "two.raw").string();
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-t", "raw", "-e", "signed", "-b", "16", "-L", one,
                  "synth", "3", "sine", "330", "vol", "0.2" }),
        0);
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-t", "raw", "-e", "signed", "-b", "16", "-L", two,
                  "synth", "1", "sine", "550", "sine", "770", "vol", "0.3" }),
        0);
    {
        std::ofstream bin(disc / "disc.bin", std::ios::binary);
        for (const std::string& part : { one, two }) {
            std::ifstream in(part, std::ios::binary);
            bin << in.rdbuf();
        }
    }
    std::ofstream(disc / "disc.cue") << "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                        "  TRACK 02 AUDIO\n    INDEX 01 00:03:00\n";
    // Track 2 of the disc: 3 s (225 frames) after the 150 lead-in frames,
    // 1 s (75 frames) long, shorter than the take.
    fs::path const track = music / "Track02.cda";
    {
        uint8_t file[44] = {};
        std::memcpy(file, "RIFF", 4);
        StoreLe32(file + 4, 36);
        std::memcpy(file + 8, "CDDAfmt ", 8);
        StoreLe32(file + 16, 24);
        StoreLe16(file + 20, 1);
        StoreLe16(file + 22, 2);
        StoreLe32(file + 28, 150 + 225);
        StoreLe32(file + 32, 75);
        std::ofstream(track, std::ios::binary).write(reinterpret_cast<const char*>(file), sizeof file);
    }
    win::WritePrivateProfileString("CD", "Images", (disc / "disc.cue").c_str(), "orvel.ini");

    const std::string voice = (home.Path() / "voice.raw").string();
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed", "-t", "raw", voice,
                  "synth", "6", "sine", "440", "vol", "0.5" }),
        0);
    AlsaFileCapture alsa(home.Path() / "asound.conf", voice, (home.Path() / "alsa-out.raw").string());
    const fs::path played = home.Path() / "played.wav";
    sound::SetSoundDevicesForTests({ sound::FileSoundDeviceEntry(played.string()) });
    sound::SetSoundInputDevicesForTests({ sound::AlsaSoundInputEntry("default") });
    fs::create_directories(VISTREL_SCREENSHOT_DIR);
    ui::ScriptedRequesters requesters;
    requesters.QueueChoiceAnswer(0); // keep the take

    bool along = false, alongAfterKeep = true, playingAfter = true;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        struct Unchanged {
            ~Unchanged()
            {
                if (ProjektInfo* p = GetActiveProjekt())
                    p->changeCounter = 0;
            }
        } const unchanged;
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        Settings().Flags2 |= 0x10; // "Load CD tracks via record dialog"
        frame.activateWindow();
        vistrel::testing::DropFiles(*view, { track.string() });
        QCoreApplication::processEvents();
        CRecordTavu* window = TheRecordTakeWindow();
        ASSERT_NE(window, nullptr) << "the dropped track opened no record window";
        EXPECT_EQ(window->host, project);
        EXPECT_NE(Engine()->recordingWord & kRecordingPlayCdAlong, 0);
        EXPECT_FALSE(ThePlaybackState().playing);

        auto* limit = window->findChild<QLineEdit*>(QString::number(kRecTimeLimitField));
        ASSERT_NE(limit, nullptr);
        limit->setText("00:00:02:000");
        emit limit->editingFinished();
        window->findChild<QAbstractButton*>(QString::number(kRecTimeLimitSwitch))->click();
        window->findChild<QAbstractButton*>(QString::number(kRecRecord))->click();
        ASSERT_TRUE(window->Recorder().Recording());
        PlaybackUnit* unit = PlaybackUnitAt(0);
        along = ThePlaybackState().playing && unit && unit->playMode == kPlayWaveFiles;
        Settle(500);
        EXPECT_TRUE(window->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/record-window-cd-along.png"));
        vistrel::testing::SettleUntil([&] { return !window->Recorder().Recording(); }, vistrel::testing::kStateDeadlineMs);
        ASSERT_FALSE(window->Recorder().Recording()) << "the time limit did not end the recording";
        QCoreApplication::processEvents();
        playingAfter = ThePlaybackState().playing;
        alongAfterKeep = (Engine()->recordingWord & kRecordingPlayCdAlong) != 0;
        ASSERT_NE(window->takePreview, nullptr);
        EXPECT_GE(window->takePreview->length, 2 * 44100) << "the track's end ended the recording";
        window->findChild<QAbstractButton*>(QString::number(1))->click();
        QCoreApplication::processEvents();
    });
    EXPECT_EQ(code, 0);
    sound::SetSoundInputDevicesForTests({});
    sound::SetSoundDevicesForTests({});
    EXPECT_TRUE(along) << "the CD track did not play along";
    EXPECT_FALSE(playingAfter) << "the CD track plays on after the recording";
    EXPECT_FALSE(alongAfterKeep) << "a kept take leaves the CD track to play along again";
    // What the sound card played is the track from its beginning, for as
    // long as it played: the file-fed capture is not held to the clock, so
    // how much of the track the sound card took before the take's time
    // limit depends on the machine (up to the first tenth of a second is
    // compared).
    ASSERT_TRUE(fs::exists(played));
    std::vector<int16_t> const out = SoxSamples(played.string());
    std::vector<int16_t> want(2 * 4410);
    std::ifstream(two, std::ios::binary).read(reinterpret_cast<char*>(want.data()), std::streamsize(2 * want.size()));
    constexpr size_t kStartSamples = 2 * 64;
    auto const start = std::search(out.begin(), out.end(), want.begin(), want.begin() + kStartSamples);
    ASSERT_NE(start, out.end()) << "the track's first 64 frames are not in the " << out.size() << " samples played";
    size_t const compared = std::min(want.size(), size_t(out.end() - start));
    EXPECT_TRUE(std::equal(want.begin(), want.begin() + std::ptrdiff_t(compared), start))
        << "the " << compared << " samples played from the track's start are not the track's";
    for (const ui::ShownRequest& shown : requesters.Shown())
        if (shown.text != "Keep that take?")
            ADD_FAILURE() << "shown: " << shown.text;
}

} // namespace
