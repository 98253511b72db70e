// Compressed sound and videos in the running program: an MP3 dropped on the
// timeline lies there as an audio object whose samples are ffmpeg's decode;
// a click on an MP3 in the file manager plays it (the file device writes
// the decoded samples) and a second click stops it; a click on a video
// shows its frames in the monitor on the file list's timer until its end;
// two videos named alike from two folders each bring their own sound.

#include "audio/PlaybackUnit.h"
#include "controls/tests/SkinTestSupport.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"
#include "explorer/list/AppListView.h"
#include "explorer/list/FileListModel.h"
#include "media/preview/DSVideoStream.h"
#include "media/preview/MediaFilePreview.h"
#include "platform/sound/SoundDevices.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/KeyTracker.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/services/SubsystemServices.h"
#include "shell/tests/FileManagerSupport.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/NothingToSave.h"
#include "video/monitor/VideoMonitor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>

#include <algorithm>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using vistrel::testing::ArrangerOf;
using vistrel::testing::ClickRow;
using vistrel::testing::ExpectNoMessages;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::TrackObjects;
using vistrel::testing::WithFileListAt;

// Takes the bytes as 16-bit samples in the machine's own byte order, which fits ffmpeg's s16le on
// a little-endian machine. A last odd byte is dropped: 5 bytes give 2 samples and 4 bytes are
// copied.
std::vector<int16_t> Samples(const std::string& bytes)
{
    std::vector<int16_t> values(bytes.size() / 2);
    std::memcpy(values.data(), bytes.data(), values.size() * 2);
    return values;
}

// The reference the program's own decode is measured against: raw 16-bit samples from ffmpeg's
// standard output, left and right in turn. `-ac 2` gives two channels whatever the source has, and
// `-vn` leaves out a picture stream. A failed run is reported but does not stop the caller, which
// gets whatever was written.
std::vector<int16_t> FfmpegDecode(const std::string& path)
{
    std::string out;
    EXPECT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-i", path, "-vn", "-f", "s16le", "-ac", "2", "-" }, &out), 0);
    return Samples(out);
}

// The track's length counts single values, not stereo pairs: for a stereo sound of 132300 pairs it
// is 264600, so the result compares directly with the interleaved output of ffmpeg. The samples
// are copied out before the pointer is freed, and a short read fails the case.
std::vector<int16_t> AllTrackSamples(vistrel::SampleInfo* track)
{
    std::vector<int16_t> values(size_t(track->length));
    vistrel::VPointer* p = vistrel::CreateShortPointer(track, 0, vistrel::kPointerRead, __FILE__, __LINE__);
    EXPECT_EQ(vistrel::ReadShortSamples(p, values.data(), int64_t(values.size())), int64_t(values.size()));
    vistrel::FreeVPointer(p, __FILE__, __LINE__);
    return values;
}

/// A 3 s stereo MP3 of two tones made by sox and ffmpeg in `folder`.
std::string MakeMp3(const std::filesystem::path& folder, const char* name, const char* seconds)
{
    std::filesystem::create_directories(folder);
    std::string const wav = (folder / "source.wav").string();
    // Each channel gets its own tone, 440 and 660 Hz, so swapped or mixed channels would show in a
    // sample comparison.
    EXPECT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", seconds, "sine", "440",
                  "sine", "660", "vol", "0.5" }),
        0);
    std::string const mp3 = (folder / name).string();
    EXPECT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "libmp3lame", "-b:a", "192k", mp3 }), 0);
    // The source goes away so that the folder, which some cases open in the file list, holds the
    // MP3 alone.
    std::filesystem::remove(wav);
    return mp3;
}

using vistrel::testing::NothingToSave;

// Compares the dropped object's source sample for sample with ffmpeg's decode, so a shift by one
// sample or a different gain fails as surely as a missing sound.
TEST(CompressedMediaProgram, ADroppedMp3IsHeardAsFfmpegDecodesIt)
{
    ProgramHome home;
    std::string const mp3 = MakeMp3(home.Path() / "Music", "Song.mp3", "3");
    std::vector<int16_t> const reference = FfmpegDecode(mp3);
    // Three seconds of stereo are 3 * 44100 * 2 = 264600 values; at most about 4096 may be
    // missing, so more than 260504 are needed. Without this an empty reference could match an
    // empty track.
    ASSERT_GT(reference.size(), size_t(3 * 44100 * 2 - 4096));
    ui::ScriptedRequesters requesters;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
        NothingToSave forget;
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        shell::CRud4View* view = ArrangerOf(project);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(vistrel::testing::DropFiles(*view, { mp3 }));
        vistrel::PlayListEntry* song = nullptr;
        // Searches the tracks in order and stops after the first one with a match. `rfind("Song",
        // 0) == 0` tests the start of the name, so a name with something after "Song" still
        // matches.
        for (int t = 0; t < project->trackCount && !song; ++t)
            for (vistrel::PlayListEntry* object : TrackObjects(vistrel::TrackAt(project, t)))
                if (std::string(object->name).rfind("Song", 0) == 0)
                    song = object;
        ASSERT_NE(song, nullptr) << "an audio object appears";
        vistrel::ProjektInfo* source = song->sourceProjekt;
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->rate, 44100);
        // The project's length counts stereo pairs, hence half the number of values in the
        // reference, while the track read in the next check counts both channels.
        EXPECT_EQ(int64_t(source->length), int64_t(reference.size()) / 2);
        EXPECT_EQ(AllTrackSamples(vistrel::FirstTrack(source)), reference);
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(vistrel::Settings().HDDirectory) / "Song.HDP"));
    }),
        0);
    ExpectNoMessages(requesters);
}

// Goes through three clicks on the same row: the first plays the sound to its end, the second
// starts it again, the third stops it midway. The file device records what was played, so the
// first run can be compared with ffmpeg's decode.
TEST(CompressedMediaProgram, AClickOnAnMp3PlaysItsDecodeAndASecondClickStopsIt)
{
    ProgramHome home;
    std::filesystem::path const music = home.Path() / "Music";
    std::string const mp3 = MakeMp3(music, "Short.mp3", "1");
    std::vector<int16_t> const reference = FfmpegDecode(mp3);
    std::string const played = (home.Path() / "played.wav").string();
    // The device list outlasts the program run, so it is set before the program starts and emptied
    // after it. A failed ASSERT in the callback leaves just the callback, and the reset below
    // still happens.
    vistrel::sound::SetSoundDevicesForTests({ vistrel::sound::FileSoundDeviceEntry(played) });
    ui::ScriptedRequesters requesters;
    WithFileListAt(music, [&](vistrel::CMainFrame&, vistrel::CAppListView& list) {
        QModelIndex const row = list.Model().IndexOfPath(mp3);
        ASSERT_TRUE(row.isValid());
        ClickRow(list.ActiveView(), row);
        EXPECT_TRUE(vistrel::Playback().PlaybackActive()) << "the click plays the sound";
        vistrel::PlaybackUnit* unit = vistrel::PlaybackUnitAt(0);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->playMode, vistrel::kPlayMediaPreview);
        EXPECT_TRUE(list.PreviewTimerActive());
        // It plays to its end (the bound only stops a hung run).
        QDeadlineTimer const bound(vistrel::testing::kStateDeadlineMs);
        // Playback needs the event loop to move on, so events are processed here instead of
        // sleeping. The check after the loop tells a real end from the bound running out.
        while (vistrel::Playback().PlaybackActive() && !bound.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_FALSE(vistrel::Playback().PlaybackActive());
        // The units are closed before the file is read, so that the recording is no longer being
        // written when sox opens it.
        vistrel::CloseAllPlaybackUnits();
        std::vector<int16_t> const sound = vistrel::testing::SoxSamples(played);
        // Must stop the case when too little was played, because the comparison below takes
        // `reference.size()` samples from the start of `sound`.
        ASSERT_GE(sound.size(), reference.size());
        EXPECT_EQ(std::vector<int16_t>(sound.begin(), sound.begin() + std::ptrdiff_t(reference.size())), reference);
        // The recording may run on past the sound, but what follows has to be zero; a repeated or
        // leftover buffer would fail here.
        for (size_t i = reference.size(); i < sound.size(); ++i)
            ASSERT_EQ(sound[i], 0) << "after the sound only silence, at " << i;

        // Played to its end, a click plays it again; a second click stops it.
        ClickRow(list.ActiveView(), row);
        EXPECT_TRUE(vistrel::Playback().PlaybackActive());
        ClickRow(list.ActiveView(), row);
        QApplication::processEvents();
        EXPECT_FALSE(vistrel::Playback().PlaybackActive());
        EXPECT_FALSE(vistrel::MediaPreviewRunning());
    });
    vistrel::sound::SetSoundDevicesForTests({});
    ExpectNoMessages(requesters);
}

// Follows a video preview from the click to its own end while counting what was seen on the way:
// the frame numbers of the stream and the pictures in the monitor. Both have to advance, since a
// stream could move on while the monitor keeps showing one picture.
TEST(CompressedMediaProgram, AClickOnAVideoShowsItsFramesUntilItsEnd)
{
    ProgramHome home;
    std::filesystem::path const videos = home.Path() / "Videos";
    std::filesystem::create_directories(videos);
    std::string const clip = (videos / "Walk.avi").string();
    // Four seconds at 25 frames a second are about 100 frames, far more than the six different
    // ones the checks below need, so a busy machine may skip many of them.
    ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=4",
                  "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=4", "-c:v", "mpeg4", "-c:a",
                  "pcm_s16le", "-shortest", clip }),
        0);
    std::string const played = (home.Path() / "played.wav").string();
    vistrel::sound::SetSoundDevicesForTests({ vistrel::sound::FileSoundDeviceEntry(played) });
    // Saving a picture does not create its folder, so the folder is made first.
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    ui::ScriptedRequesters requesters;
    WithFileListAt(videos, [&](vistrel::CMainFrame& frame, vistrel::CAppListView& list) {
        vistrel::CGraphics* monitor = vistrel::VideoMonitor();
        ASSERT_NE(monitor, nullptr);
        ClickRow(list.ActiveView(), list.Model().IndexOfPath(clip));
        vistrel::MediaPreview* preview = vistrel::CurrentMediaPreview();
        ASSERT_NE(preview, nullptr);
        ASSERT_NE(preview->video, nullptr) << "the video shows in the monitor";
        EXPECT_TRUE(monitor->MediaPlaying());
        EXPECT_TRUE(vistrel::Playback().PlaybackActive()) << "its sound plays";
        EXPECT_TRUE(list.PreviewTimerActive());
        // Sets, so that a frame seen in several rounds counts once: a preview stuck on its first
        // frame would leave one entry however long the loop runs.
        std::set<int64_t> frames;
        std::set<qint64> pictures;
        bool shot = false;
        QDeadlineTimer const bound(vistrel::testing::kStateDeadlineMs);
        while (vistrel::CurrentMediaPreview() && !bound.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            // The preview is fetched anew after each round of events, because that round may have
            // ended it; the pointer from before the loop must not be used here.
            if (vistrel::MediaPreview* p = vistrel::CurrentMediaPreview(); p && p->video)
                frames.insert(p->video->LastFrame());
            // The cache key differs between pictures with different contents, so it tells new
            // pictures apart without comparing pixels.
            if (monitor->MediaPlaying())
                pictures.insert(monitor->MediaPicture().cacheKey());
            // Taken once six different frame numbers have been seen. If saving fails, `shot` stays
            // false and the next round tries again; no check depends on the picture.
            if (!shot && frames.size() > 5) {
                shot = frame.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/file-manager-video-preview.png");
            }
        }
        EXPECT_EQ(vistrel::CurrentMediaPreview(), nullptr) << "the preview stops at the end";
        EXPECT_GT(frames.size(), 5u) << "the frames advance on the list's timer";
        EXPECT_GT(pictures.size(), 5u);
        EXPECT_FALSE(monitor->MediaPlaying());
        // One more round of events before the timer is checked, as the loop above ends as soon as
        // the preview is gone.
        QCoreApplication::processEvents();
        EXPECT_FALSE(list.PreviewTimerActive());
    });
    vistrel::sound::SetSoundDevicesForTests({});
    ExpectNoMessages(requesters);
}

// Both clips are called clip.mov and differ in their folder and tone, 440 and 880 Hz. If sources
// were told apart by file name alone, the second video would get the first one's sound, which the
// sample comparison would show.
TEST(CompressedMediaProgram, TwoVideosNamedAlikeFromTwoFoldersBringTheirOwnSound)
{
    ProgramHome home;
    std::vector<std::string> clips;
    const char* tones[] = { "440", "880" };
    for (int i = 0; i < 2; ++i) {
        std::filesystem::path const folder = home.Path() / ("Trip" + std::to_string(i));
        std::filesystem::create_directories(folder);
        std::string const tone = (folder / "tone.wav").string();
        ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "1", "sine", tones[i],
                      "vol", "0.5" }),
            0);
        std::string const clip = (folder / "clip.mov").string();
        // Input 0 is the tone and input 1 the test picture, so the maps take video from 1 and
        // sound from 0. The test picture has no end of its own; `-shortest` ends the clip with the
        // one-second tone. The sound stays uncompressed, so nothing is lost between tone and clip.
        ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-i", tone, "-f", "lavfi", "-i",
                      "testsrc=size=160x120:rate=25", "-shortest", "-map", "1:v", "-map", "0:a", "-c:v", "mjpeg", "-c:a",
                      "pcm_s16le", clip }),
            0);
        clips.push_back(clip);
    }
    ui::ScriptedRequesters requesters;
    EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [&](vistrel::CMainFrame&) {
        NothingToSave forget;
        vistrel::ProjektInfo* project = vistrel::GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        shell::CRud4View* view = ArrangerOf(project);
        ASSERT_NE(view, nullptr);
        for (const std::string& clip : clips)
            ASSERT_TRUE(vistrel::testing::DropFiles(*view, { clip }));
        // Each video brings a sound object; their sources are two files.
        std::vector<vistrel::ProjektInfo*> sounds;
        // Keeps the objects that have a source and whose track is not flagged as video, which
        // leaves out the picture half of each clip.
        for (int t = 0; t < project->trackCount; ++t)
            for (vistrel::PlayListEntry* object : TrackObjects(vistrel::TrackAt(project, t)))
                if (object->sourceTrack && !(object->sourceTrack->sampleFlags & vistrel::kSampleVideo)
                    && object->sourceProjekt)
                    sounds.push_back(object->sourceProjekt);
        ASSERT_EQ(sounds.size(), 2u);
        // The same source twice would mean that the second drop reused the sound of the first.
        ASSERT_NE(sounds[0], sounds[1]);
        std::set<std::string> files;
        for (size_t i = 0; i < 2; ++i) {
            vistrel::ProjektInfo* sound = sounds[i];
            std::string const owner(sound->soundtrackPath);
            // The sound names the video it came from, so each is compared with its own clip
            // whatever order the tracks are in.
            auto const which = std::find(clips.begin(), clips.end(), owner);
            // Has to stop the case, as `*which` is read next and would be past the end of the list
            // for an unknown path.
            ASSERT_NE(which, clips.end()) << owner;
            std::string theirs;
            ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-i", *which, "-vn", "-f", "s16le", "-" }, &theirs), 0);
            EXPECT_EQ(AllTrackSamples(vistrel::FirstTrack(sound)), Samples(theirs)) << owner;
            files.insert(std::string(sound->name));
        }
        // Different projects could still share one name, so the names are counted as well.
        EXPECT_EQ(files.size(), 2u);
    }),
        0);
    ExpectNoMessages(requesters);
}

} // namespace

namespace {

// The MP3 lasts 20 s so that it is still playing when the key goes down. The key is held through
// rounds of the event loop until the preview has ended or the bound has passed.
TEST(CompressedMediaProgram, EscapeEndsAnMp3PreviewOfTheFileList)
{
    ProgramHome home;
    std::filesystem::path const music = home.Path() / "Music";
    std::string const mp3 = MakeMp3(music, "Long.mp3", "20");
    std::string const played = (home.Path() / "played.wav").string();
    vistrel::sound::SetSoundDevicesForTests({ vistrel::sound::FileSoundDeviceEntry(played) });
    ui::ScriptedRequesters requesters;
    WithFileListAt(music, [&](vistrel::CMainFrame&, vistrel::CAppListView& list) {
        QModelIndex const row = list.Model().IndexOfPath(mp3);
        ASSERT_TRUE(row.isValid());
        ClickRow(list.ActiveView(), row);
        ASSERT_TRUE(vistrel::MediaPreviewRunning());
        ASSERT_TRUE(list.PreviewTimerActive());
        // Sets the tracked key state rather than sending a key event, so Escape reads as down
        // until it is released below.
        ui::SetKeyDownForTests(ui::VK_ESCAPE, true);
        QDeadlineTimer const bound(vistrel::testing::kStateDeadlineMs);
        while (vistrel::MediaPreviewRunning() && !bound.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        // Released before the checks, so that the key does not stay down for whatever runs after
        // this, even when the preview failed to end.
        ui::SetKeyDownForTests(ui::VK_ESCAPE, false);
        EXPECT_FALSE(vistrel::MediaPreviewRunning()) << "Escape ends the preview";
        EXPECT_FALSE(vistrel::Playback().PlaybackActive());
        EXPECT_FALSE(list.PreviewTimerActive());
    });
    vistrel::sound::SetSoundDevicesForTests({});
    ExpectNoMessages(requesters);
}

} // namespace
