// Audio-CD track files in the whole program, on a disc image made with sox
// (two tracks in one BIN file with a cue sheet) that the program setting
// shows as a drive, and a track file ("Track02.cda") whose start and length
// are those of track 2: a click in the file manager plays the track through
// the sound card (an image cannot play itself) and a second click stops it;
// dropped on the storyboard the track is copied into "Track02.WAV" with the
// very samples of the disc and becomes an object; dropped again in a later
// run the copy is used again; a track file that no disc holds says why and offers recording.
// The file manager shows the image as a drive among the drives of "This
// Computer", and in it a track file for each audio track, which plays on a
// click and is copied when it is dragged onto the slideshow.

#include "audio/PlaybackUnit.h"
#include "controls/tests/SkinTestSupport.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "explorer/FolderListing.h"
#include "explorer/ItemKinds.h"
#include "explorer/list/AppListView.h"
#include "explorer/list/FileListModel.h"
#include "platform/ByteOrder.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/win/Profile.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/documents/FilePreview.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/services/SubsystemServices.h"
#include "shell/tests/FileManagerSupport.h"
#include "shell/tests/CueDiscSupport.h"
#include "shell/tests/MainRoadSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::ClickRow;
using vistrel::testing::DropFiles;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::SoxSamples;
using vistrel::testing::WriteCueDisc;
using vistrel::testing::ExpectNoMessages;
using vistrel::testing::WithFileListAt;

// A ".cda" track file of track `number`: `start` and `length` in sectors.
void WriteCda(const std::filesystem::path& path, int number, uint32_t start, uint32_t length)
{
    uint8_t file[44] = {};
    std::memcpy(file, "RIFF", 4);
    StoreLe32(file + 4, 36);
    std::memcpy(file + 8, "CDDAfmt ", 8);
    StoreLe32(file + 16, 24);
    StoreLe16(file + 20, 1);
    StoreLe16(file + 22, uint16_t(number));
    StoreLe32(file + 28, start);
    StoreLe32(file + 32, length);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file), sizeof file);
}

std::vector<int16_t> RawSamples(const std::string& path)
{
    std::vector<int16_t> samples(std::filesystem::file_size(path) / 2);
    std::ifstream(path, std::ios::binary)
        .read(reinterpret_cast<char*>(samples.data()), std::streamsize(2 * samples.size()));
    return samples;
}

std::vector<PlayListEntry*> ObjectsOf(ProjektInfo* project, const std::string& stem)
{
    std::vector<PlayListEntry*> found;
    for (int32_t t = 0; t < project->trackCount; ++t)
        for (PlayListEntry* o = FirstTrackEntry(TrackAt(project, t)); o; o = NextEntry(o))
            if (o->sourceProjekt && std::string(o->sourceProjekt->name).find(stem) == 0)
                found.push_back(o);
    return found;
}

// A disc image of two audio tracks made with sox, 3 s of 330 Hz and 2 s of
// 550 + 770 Hz ("one.raw" and "two.raw" beside it), in a BIN file with a
// cue sheet that the program setting shows as a drive.
void MakeDisc(const std::filesystem::path& dir)
{
    std::filesystem::create_directories(dir);
    std::string const one = (dir / "one.raw").string(), two = (dir / "two.raw").string();
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-t", "raw", "-e", "signed", "-b", "16", "-L", one,
                  "synth", "3", "sine", "330", "vol", "0.2" }),
        0);
    ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-t", "raw", "-e", "signed", "-b", "16", "-L", two,
                  "synth", "2", "sine", "550", "sine", "770", "vol", "0.3" }),
        0);
    WriteCueDisc(dir, { one, two }, { "00:00:00", "00:03:00" });
}

TEST(CdTrackFileProgram, ATrackFilePlaysOnAClickAndIsCopiedIntoTheSlideshowWhenDropped)
{
    ProgramHome home;
    std::filesystem::path const dir = home.Path() / "Disc";
    std::filesystem::path const music = home.Path() / "Music";
    std::filesystem::create_directories(music);
    std::string const two = (dir / "two.raw").string();
    ASSERT_NO_FATAL_FAILURE(MakeDisc(dir));
    // Track 2 starts 3 s (225 frames) after the disc's 150 lead-in frames
    // and lasts 150 frames; track 5 is on no disc.
    std::filesystem::path const track = music / "Track02.cda";
    WriteCda(track, 2, 150 + 225, 150);
    std::filesystem::path const stray = home.Path() / "Track05.cda";
    WriteCda(stray, 5, 150, 7500);

    ui::ScriptedRequesters requesters;
    requesters.QueueChoiceAnswer(1); // "Cancel" to the offer to record
    std::filesystem::path wave, preview;
    std::vector<int16_t> previewed;
    bool played = false, stopped = false;
    size_t first = 0, again = 0, none = 0;
    int32_t length = -1;
    bool sameSource = false;
    WithFileListAt(music, [&](CMainFrame&, CAppListView& list) {
        wave = std::filesystem::path(Settings().HDDirectory) / "Track02.WAV";
        preview = std::filesystem::path(Settings().HDDirectory) / "CdPreview.wav";
        QModelIndex const row = list.Model().IndexOfPath(track.string());
        ASSERT_TRUE(row.isValid());
        ClickRow(list.ActiveView(), row);
        PlaybackUnit* unit = PlaybackUnitAt(0);
        played = Playback().PlaybackActive() && unit && unit->playMode == kPlayWaveFiles;
        if (std::filesystem::exists(preview))
            previewed = SoxSamples(preview.string());
        ClickRow(list.ActiveView(), row);
        QApplication::processEvents();
        stopped = !Playback().PlaybackActive();

        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { track.string() }));
        std::vector<PlayListEntry*> objects = ObjectsOf(project, "Track02");
        first = objects.size();
        if (first == 1)
            length = objects[0]->end - objects[0]->start;
        project->changeCounter = 0;
    });
    // In a later run of the program the copy of the first is used again.
    WithFileListAt(music, [&](CMainFrame&, CAppListView&) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DropFiles(*view, { track.string() }));
        std::vector<PlayListEntry*> const objects = ObjectsOf(project, "Track02");
        again = objects.size();
        if (again == 1)
            sameSource = objects[0]->end - objects[0]->start == 2 * 44100
                && std::filesystem::path(objects[0]->sourceProjekt->folder).lexically_normal()
                    == (wave.parent_path() / "").lexically_normal();
        DropFiles(*view, { stray.string() });
        none = ObjectsOf(project, "Track05").size();
        project->changeCounter = 0;
    });
    std::vector<int16_t> const want = RawSamples(two);
    EXPECT_TRUE(played) << "a click plays the track";
    EXPECT_TRUE(stopped) << "a second click stops it";
    EXPECT_TRUE(previewed == want) << previewed.size() << " samples of " << want.size();

    ASSERT_EQ(first, 1u);
    EXPECT_EQ(length, 2 * 44100);
    ASSERT_TRUE(std::filesystem::exists(wave));
    std::vector<int16_t> const copied = SoxSamples(wave.string());
    EXPECT_TRUE(copied == want) << copied.size() << " samples of " << want.size();
    // The later drop uses the first copy: no further file, no question.
    EXPECT_EQ(again, 1u);
    EXPECT_TRUE(sameSource);
    std::vector<std::string> waves;
    for (const auto& entry : std::filesystem::directory_iterator(wave.parent_path()))
        if (entry.path().extension() == ".WAV" || entry.path().extension() == ".wav")
            waves.push_back(entry.path().filename().string());
    std::sort(waves.begin(), waves.end());
    EXPECT_EQ(waves, (std::vector<std::string> { "CdPreview.wav", "Track02.WAV" }));

    EXPECT_EQ(none, 0u);
    std::vector<std::string> texts;
    for (const ui::ShownRequest& shown : requesters.Shown())
        texts.push_back(shown.text);
    EXPECT_EQ(texts,
        (std::vector<std::string> { "DAC error: Drive not found !",
            "Error loading CD track.\nCD tracks can also be loaded using the audio capture dialog." }));
    EXPECT_EQ(Settings().Flags2 & 0x10, 0);
}

TEST(CdTrackFileProgram, TheFileManagerShowsADiscImageAsADriveWhoseTracksPlayAndDropAsTrackFiles)
{
    ProgramHome home;
    std::filesystem::path const dir = home.Path() / "Disc";
    ASSERT_NO_FATAL_FAILURE(MakeDisc(dir));
    std::string const cue = (dir / "disc.cue").string();
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    ui::ScriptedRequesters requesters;
    bool driveListed = false, played = false, stopped = false;
    std::vector<std::string> names;
    std::vector<int> lengths;
    std::vector<int16_t> previewed;
    size_t placed = 0;
    int32_t length = -1;
    std::filesystem::path wave;
    WithFileListAt(home.Path(), [&](CMainFrame&, CAppListView& list) {
        list.ListFolder(xAppPath("This Computer", ThisComputer));
        QModelIndex const drive = list.Model().IndexOfPath(cue);
        driveListed = drive.isValid() && list.IsDriveRow(drive.row());
        ASSERT_TRUE(drive.isValid()) << "the disc image is no drive of the list";
        list.OpenItem(drive.row());
        EXPECT_EQ(list.CurrentFolder().Path(), cue);
        for (int row = 0; row < list.Model().rowCount(); ++row) {
            const ListedItem* item = list.Model().Item(list.Model().index(row, 0));
            names.push_back(item->Label());
            lengths.push_back(item->Length());
        }
        EXPECT_TRUE(list.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/file-manager-cd-tracks.png"));
        // Backspace goes back to the drives, the image's row selected.
        list.GoUpOneLevel();
        EXPECT_EQ(list.CurrentFolder().Path(), "This Computer");
        EXPECT_EQ(list.SelectedPaths(), std::vector<std::string> { cue });
        list.OpenItem(list.Model().IndexOfPath(cue).row());

        std::string const track = cue + "/Track02.cda";
        QModelIndex const row = list.Model().IndexOfPath(track);
        ASSERT_TRUE(row.isValid());
        wave = std::filesystem::path(Settings().HDDirectory) / "Track02.WAV";
        std::filesystem::path const preview = std::filesystem::path(Settings().HDDirectory) / "CdPreview.wav";
        ClickRow(list.ActiveView(), row);
        PlaybackUnit* unit = PlaybackUnitAt(0);
        played = Playback().PlaybackActive() && unit && unit->playMode == kPlayWaveFiles;
        if (std::filesystem::exists(preview))
            previewed = SoxSamples(preview.string());
        ClickRow(list.ActiveView(), row);
        QApplication::processEvents();
        stopped = !Playback().PlaybackActive();

        // Dragged onto the slideshow, the track is copied.
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        shell::CRud4View* view = vistrel::testing::ArrangerOf(project);
        ASSERT_NE(view, nullptr);
        list.ActiveView()->selectionModel()->select(
            row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ASSERT_TRUE(vistrel::testing::DropListSelection(list, view, view->rect().center()));
        std::vector<PlayListEntry*> const objects = ObjectsOf(project, "Track02");
        placed = objects.size();
        if (placed == 1)
            length = objects[0]->end - objects[0]->start;
        project->changeCounter = 0;
    });
    EXPECT_TRUE(driveListed);
    EXPECT_EQ(names, (std::vector<std::string> { "Track01.cda", "Track02.cda" }));
    EXPECT_EQ(lengths, (std::vector<int> { -3000, -2000 }));
    std::vector<int16_t> const want = RawSamples((dir / "two.raw").string());
    EXPECT_TRUE(played) << "a click plays the track";
    EXPECT_TRUE(stopped) << "a second click stops it";
    EXPECT_TRUE(previewed == want) << previewed.size() << " samples of " << want.size();
    ASSERT_EQ(placed, 1u);
    EXPECT_EQ(length, 2 * 44100);
    ASSERT_TRUE(std::filesystem::exists(wave));
    std::vector<int16_t> const copied = SoxSamples(wave.string());
    EXPECT_TRUE(copied == want) << copied.size() << " samples of " << want.size();
    ExpectNoMessages(requesters);
}

} // namespace
