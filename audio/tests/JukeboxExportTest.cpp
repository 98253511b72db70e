// The jukebox export: one wave file per track, each that track alone (read
// back by sox and compared with sox's own reading of the track's source),
// the file records handed to the table writer, and the tracks' mute and solo
// bits as the user left them.

#include "audio/JukeboxExport.h"
#include "audio/TrackMixing.h"
#include "audio/tests/PlaybackFixture.h"
#include "editing/Markers.h"
#include "platform/ByteOrder.h"
#include "platform/testing/Deadline.h"
#include "platform/win/Profile.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vistrel::testing {
namespace {

struct WrittenTable {
    std::string path;
    std::vector<uint8_t> records;
    double tempo = 0;
    int calls = 0;
};
WrittenTable s_table;
bool s_tableWriterFails = false;

bool RecordTable(const std::string& path, const uint8_t* records, double tempo)
{
    s_table.path = path;
    s_table.records.assign(records, records + size_t(kJukeboxRecordCount) * kJukeboxRecordBytes);
    s_table.tempo = tempo;
    s_table.calls += 1;
    return !s_tableWriterFails;
}

class JukeboxExport : public PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        s_table = WrittenTable {};
        s_tableWriterFails = false;
        RegisterJukeboxTableWriter(RecordTable);
    }
    void TearDown() override
    {
        RegisterJukeboxTableWriter(nullptr);
        PlaybackTest::TearDown();
    }

    // Three tracks: a tone, noise, and an empty one; the user has muted the
    // first and soloed the second, at -6 dB output; "E" at `frames`.
    void MakeShow(int32_t frames)
    {
        first = SoxWave("a.wav", frames, { "sine", "440", "sine", "660", "gain", "-8" });
        second = SoxWave("b.wav", frames, { "pinknoise", "whitenoise", "gain", "-9" });
        MakeSlideshow(3, frames + 3000);
        ProjektInfo* p = slideshow->Project();
        p->rate = 44100;
        p->tempo = 97.5;
        p->volumeChoice = 1;
        std::snprintf(p->name, sizeof p->name, "Holiday.PRD");
        Place(0, WaveSource(first), 0, frames);
        Place(1, WaveSource(second), 0, frames);
        slideshow->Track(0)->state |= kTrackMuted | kTrackSoloSet;
        slideshow->Track(1)->state |= kTrackSoloSet | kTrackSoloMine;
        slideshow->Track(2)->state |= kTrackSoloSet;
        NewCursorEntry(p, frames, "E", nullptr);
        for (int i = 0; i < 3; ++i)
            states[i] = slideshow->Track(i)->state;
    }

    std::string Base() { return PathOf("export/show"); }
    void AnswerSaveDialog()
    {
        std::filesystem::create_directories(PathOf("export"));
        requesters.QueueFileDialogAnswer({ true, { Base() + ".wav" } });
    }

    std::string first, second;
    int32_t states[3] = {};
};

TEST_F(JukeboxExport, EachTrackAloneInItsOwnFile)
{
    int32_t const frames = 20000;
    MakeShow(frames);
    AnswerSaveDialog();
    ProjektInfo* p = slideshow->Project();
    EXPECT_EQ(ExportTracksForJukebox(p), win::S_OK);

    // Each file is the track's source, whatever the user's mute, solo and
    // output reduction; the empty track gets none.
    EXPECT_EQ(SoxRaw(Base() + "00.wav"), SoxRaw(first));
    EXPECT_EQ(SoxRaw(Base() + "01.wav"), SoxRaw(second));
    EXPECT_FALSE(std::filesystem::exists(Base() + "02.wav"));

    // The user's bits and reduction are back.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(slideshow->Track(i)->state, states[i]) << "track " << i;
    EXPECT_EQ(p->volumeChoice, 1);

    ASSERT_EQ(s_table.calls, 1);
    EXPECT_EQ(s_table.path, Base() + ".lrt");
    EXPECT_EQ(s_table.tempo, 97.5);
    for (int k = 0; k < 2; ++k) {
        const uint8_t* r = s_table.records.data() + size_t(k) * kJukeboxRecordBytes;
        std::string const path = Base() + (k == 0 ? "00.wav" : "01.wav");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r)), k == 0 ? "show00.WAV" : "show01.WAV");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 260)), path);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 1008)), path);
        EXPECT_EQ(LoadLe32(r + 580), 3u);
        EXPECT_EQ(LoadLe32(r + 844), uint32_t(int64_t(frames) * 1000 / 44100));
    }
    const uint8_t* empty = s_table.records.data() + 2 * size_t(kJukeboxRecordBytes);
    EXPECT_TRUE(std::all_of(empty, empty + kJukeboxRecordBytes, [](uint8_t b) { return b == 0; }));

    // The save dialog opened in the export folder with the project's name.
    ASSERT_FALSE(requesters.Shown().empty());
    EXPECT_EQ(requesters.Shown().front().fileDialog.fileName, "Holiday");
    EXPECT_EQ(requesters.Shown().front().text, "Export slideshow...");
}

// A failure on the way (here the table) still gives the user's bits back.
TEST_F(JukeboxExport, FailureRestoresMuteAndSolo)
{
    MakeShow(6000);
    AnswerSaveDialog();
    s_tableWriterFails = true;
    EXPECT_EQ(ExportTracksForJukebox(slideshow->Project()), win::E_FAIL);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(slideshow->Track(i)->state, states[i]) << "track " << i;
    EXPECT_EQ(slideshow->Project()->volumeChoice, 1);
}

TEST_F(JukeboxExport, CancelExportsNothing)
{
    MakeShow(6000);
    requesters.QueueFileDialogAnswer({ false, {} });
    EXPECT_EQ(ExportTracksForJukebox(slideshow->Project()), win::S_FALSE);
    EXPECT_EQ(s_table.calls, 0);
    EXPECT_FALSE(std::filesystem::exists(Base() + "00.wav"));
}

// The jukebox program gets the table as one argument: quotes, spaces and
// shell characters in the name reach it unchanged and run nothing.
TEST_F(JukeboxExport, ProgramGetsTheTableAsOneArgument)
{
    MakeShow(4000);
    std::filesystem::create_directories(PathOf("export"));
    std::string const odd = PathOf("export/it's \"a\" show $(echo x); exit 3");
    requesters.QueueFileDialogAnswer({ true, { odd + ".wav" } });
    std::string const script = PathOf("jukebox.sh");
    std::string const seen = PathOf("seen.txt");
    {
        std::ofstream out(script);
        out << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << seen << ".part' && mv '" << seen << ".part' '"
            << seen << "'\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    ASSERT_EQ(win::WritePrivateProfileString("lurix-jukebox", "path", script.c_str(), "orvel.ini"), win::TRUE);
    EXPECT_EQ(ExportTracksForJukebox(slideshow->Project()), win::S_OK);
    // The program runs on its own; its report appears whole (renamed into
    // place); a busy machine may take its time.
    auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(testing::kStateDeadlineMs);
    while (!std::filesystem::exists(seen) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<uint8_t> const bytes = ReadBytes(seen);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "1|" + odd + ".lrt");
    win::WritePrivateProfileString("lurix-jukebox", "path", nullptr, "orvel.ini");
}

TEST_F(JukeboxExport, WhilePlayingOnlyStops)
{
    MakeShow(40000);
    ProjektInfo* p = slideshow->Project();
    ASSERT_TRUE(StartProjektPlayback(p, 0));
    ASSERT_TRUE(ThePlaybackState().playing);
    EXPECT_EQ(ExportTracksForJukebox(p), win::E_FAIL);
    Deliver();
    EXPECT_FALSE(ThePlaybackState().playing);
    EXPECT_TRUE(requesters.Shown().empty());
}

} // namespace
} // namespace vistrel::testing
