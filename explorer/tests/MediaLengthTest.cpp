// The media lengths the file list keeps for its rows: WAVE files written by
// sox, a take written by the program's own take writer, audio-CD track
// files; damaged and truncated headers give no length (and, under the
// sanitizers, no report); the list keeps the lengths of a folder it shows.

#include "explorer/MediaLength.h"

#include "editing/DropFiles.h"
#include "editing/PlaceSources.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/FileIO.h"
#include "engine/projectfile/ObjectFiles.h"
#include "engine/projects/PlayListEntry.h"
#include "explorer/FileListLocation.h"
#include "explorer/FileTypes.h"
#include "explorer/list/AppListView.h"
#include "explorer/list/FileListModel.h"
#include "platform/ByteOrder.h"
#include "platform/testing/TestMain.h"
#include "platform/win/Mmio.h"

#include <gtest/gtest.h>

#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace vistrel {
namespace {

using testing::RunProgram;

std::string Sox(const fs::path& path, const std::vector<std::string>& format, const std::string& seconds)
{
    std::vector<std::string> args { "sox", "-q", "-D", "-n" };
    args.insert(args.end(), format.begin(), format.end());
    args.insert(args.end(), { path.string(), "synth", seconds, "sine", "440" });
    EXPECT_EQ(RunProgram(args), 0) << path;
    return path.string();
}

// The duration sox itself reads from the file, in whole milliseconds.
int64_t SoxiMs(const std::string& path)
{
    std::string out;
    EXPECT_EQ(RunProgram({ "soxi", "-s", path }, &out), 0);
    std::string rate;
    EXPECT_EQ(RunProgram({ "soxi", "-r", path }, &rate), 0);
    return std::stoll(out) * 1000 / std::stoll(rate);
}

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Le32(uint32_t v)
{
    std::string s(4, '\0');
    StoreLe32(s.data(), v);
    return s;
}

std::string Le64(uint64_t v) { return Le32(uint32_t(v)) + Le32(uint32_t(v >> 32)); }

// A chunk: its id, its size (the body's unless given) and the body, padded
// to an even length.
std::string Chunk(const std::string& id, const std::string& body, int64_t size = -1)
{
    std::string out = id + Le32(uint32_t(size < 0 ? body.size() : size)) + body;
    if (body.size() % 2)
        out += '\0';
    return out;
}

std::string Riff(const std::string& form, const std::string& body) { return Chunk("RIFF", form + body); }

// The "fmt " of an audio-CD track file: version, track, serial, start and
// length in sectors, and the two times as frame, second, minute.
std::string CdaFormat(uint32_t sectors)
{
    std::string body = std::string("\x01\x00\x07\x00", 4) + Le32(0x1234) + Le32(0) + Le32(sectors);
    body += std::string(8, '\0');
    return body;
}

// An object core record of 248 bytes with `start` and `end`.
std::string ObjectRecord(int64_t start, int64_t end)
{
    std::string record(248, '\0');
    record.replace(16, 8, Le64(uint64_t(start)));
    record.replace(24, 8, Le64(uint64_t(end)));
    return record;
}

// --- WAVE files written by sox ----------------------------------------------

struct SoxWave {
    const char* name;
    std::vector<std::string> format;
    const char* seconds;
    int length;
};

const SoxWave kSoxWaves[] = {
    { "Stereo16", { "-r", "44100", "-c", "2", "-b", "16" }, "2.5", -2500 },
    { "Mono16", { "-r", "44100", "-c", "1", "-b", "16" }, "2.5", -2500 },
    { "Stereo8", { "-r", "44100", "-c", "2", "-b", "8" }, "2.5", -2500 },
    { "Mono24", { "-r", "44100", "-c", "1", "-b", "24" }, "2.5", -2500 },
    { "Stereo24", { "-r", "44100", "-c", "2", "-b", "24" }, "2.5", -2500 },
    { "Float32", { "-r", "44100", "-c", "2", "-e", "floating-point", "-b", "32" }, "2.5", -2500 },
    // WAVE_FORMAT_EXTENSIBLE (sox writes it for more than two channels).
    { "SixChannels", { "-r", "48000", "-c", "6", "-b", "16" }, "1.25", -1250 },
    // 1.0001 s at 22050 Hz is 22052 frames: 1000.09 ms, truncated.
    { "Truncated", { "-r", "22050", "-c", "1", "-b", "16" }, "1.0001", -1000 },
};

class SoxWaveTable : public ::testing::TestWithParam<SoxWave> {};

TEST_P(SoxWaveTable, ShowsItsDuration)
{
    testing::TempDir dir;
    std::string const wave = Sox(dir / "take one.WAV", GetParam().format, GetParam().seconds);
    EXPECT_EQ(GetMediaLength(wave, GetFileTypeCode(wave)), GetParam().length);
    EXPECT_EQ(GetMediaLength(wave, 0), -int(SoxiMs(wave))) << "as sox reads it";
}

INSTANTIATE_TEST_SUITE_P(MediaLength, SoxWaveTable, ::testing::ValuesIn(kSoxWaves),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MediaLength, OnlyANameEndingInWavIsReadAsAWave)
{
    testing::TempDir dir;
    std::string const wave = Sox(dir / "a.wav", { "-r", "44100", "-c", "1", "-b", "16" }, "0.5");
    fs::copy_file(wave, dir / "a.wa");
    // ".wa" has list type 0 too (a prefix of ".wav"), but is no wave name.
    ASSERT_EQ(GetFileTypeCode("a.wa"), 0);
    EXPECT_EQ(GetMediaLength((dir / "a.wa").string(), 0), kNoMediaLength);
    // Types without a length keep -1 whatever the file holds.
    EXPECT_EQ(GetMediaLength(wave, 4), kNoMediaLength);
    EXPECT_EQ(GetMediaLength(wave, 0), -500);
}

// A recording cut short: its data chunk claims more than the file holds;
// only the frames there count.
TEST(MediaLength, AWaveCutInItsDataCountsTheFramesItHolds)
{
    testing::TempDir dir;
    std::string const wave = Sox(dir / "whole.wav", { "-r", "44100", "-c", "2", "-b", "16" }, "2.5");
    std::string const bytes = Bytes(wave);
    size_t const data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    // One second of stereo 16-bit frames and half a frame more.
    WriteBytes(dir / "cut.wav", bytes.substr(0, data + 8 + 44100 * 4 + 2));
    EXPECT_EQ(GetMediaLength((dir / "cut.wav").string(), 0), -1000);
}

// --- Damaged files -----------------------------------------------------------

struct Damaged {
    const char* name;
    const char* file;
    int type;
    // Makes the file's bytes from those of a sound written by sox.
    std::string (*bytes)(const std::string& sox);
};

std::string CutAt(const std::string& sox, const char* tag, int after)
{
    return sox.substr(0, sox.find(tag) + size_t(after));
}

const Damaged kDamaged[] = {
    { "WaveCutInItsRiffHeader", "a.wav", 0, [](const std::string& s) { return s.substr(0, 10); } },
    { "WaveCutInItsFormat", "a.wav", 0, [](const std::string& s) { return CutAt(s, "fmt ", 14); } },
    { "WaveCutBeforeItsData", "a.wav", 0, [](const std::string& s) { return CutAt(s, "data", 6); } },
    { "WaveWithoutFormat", "a.wav", 0,
        [](const std::string&) { return Riff("WAVE", Chunk("data", std::string(400, '\0'))); } },
    { "WaveWithAShortFormat", "a.wav", 0,
        [](const std::string&) {
            return Riff("WAVE", Chunk("fmt ", std::string("\x01\x00\x01\x00", 4) + Le32(44100)) + Chunk("data", "ab"));
        } },
    { "WaveOfBlockAlignZero", "a.wav", 0,
        [](const std::string& s) {
            std::string b = s;
            b[b.find("fmt ") + 8 + 12] = '\0';
            b[b.find("fmt ") + 8 + 13] = '\0';
            return b;
        } },
    { "WaveOfRateZero", "a.wav", 0,
        [](const std::string& s) { return std::string(s).replace(s.find("fmt ") + 8 + 4, 4, Le32(0)); } },
    { "WaveOfAFormatChunkLargerThanTheFile", "a.wav", 0,
        [](const std::string& s) { return std::string(s).replace(s.find("fmt ") + 4, 4, Le32(0x7FFFFFF0)); } },
    { "CompressedWave", "a.wav", 0,
        [](const std::string& s) { return std::string(s).replace(s.find("fmt ") + 8, 2, std::string("\x02\x00", 2)); } },
    { "NoRiffAtAll", "a.wav", 0, [](const std::string& s) { return "ID3" + s; } },
    { "TakeWithoutObjects", "a.tak", 187,
        [](const std::string&) { return Riff("PRDL", Chunk("SOBJ", std::string(64, '\0'))); } },
    { "TakeWithAShortRecord", "a.tak", 187,
        [](const std::string&) {
            return Riff("PRDL", Chunk("LIST", "objs" + Chunk("objc", ObjectRecord(0, 44100).substr(0, 28))));
        } },
    { "TakeCutInItsRecord", "a.tak", 187,
        [](const std::string&) {
            return Riff("PRDL", Chunk("LIST", "objs" + Chunk("objc", ObjectRecord(0, 44100)))).substr(0, 12 + 12 + 8 + 30);
        } },
    { "TakeEndingBeforeItStarts", "a.tak", 187,
        [](const std::string&) {
            return Riff("PRDL", Chunk("LIST", "objs" + Chunk("objc", ObjectRecord(44100, 100))));
        } },
    { "TakeOfAnEndlessSpan", "a.tak", 187,
        [](const std::string&) {
            return Riff("PRDL", Chunk("LIST", "objs" + Chunk("objc", ObjectRecord(INT64_MIN, INT64_MAX))));
        } },
    { "TakeLongerThanALengthHolds", "a.tak", 187,
        [](const std::string&) {
            return Riff("PRDL", Chunk("LIST", "objs" + Chunk("objc", ObjectRecord(0, int64_t(1) << 50))));
        } },
    { "TrackFileWithAShortFormat", "Track01.cda", 131,
        [](const std::string&) { return Riff("CDDA", Chunk("fmt ", CdaFormat(20000).substr(0, 14))); } },
    { "TrackFileCutInItsFormat", "Track01.cda", 131,
        [](const std::string&) { return Riff("CDDA", Chunk("fmt ", CdaFormat(20000))).substr(0, 12 + 8 + 10); } },
    { "TrackFileOfAnotherForm", "Track01.cda", 131,
        [](const std::string&) { return Riff("WAVE", Chunk("fmt ", CdaFormat(20000))); } },
    { "EmptyFile", "a.wav", 0, [](const std::string&) { return std::string(); } },
};

class DamagedTable : public ::testing::TestWithParam<Damaged> {};

TEST_P(DamagedTable, ShowsNoLength)
{
    testing::TempDir dir;
    std::string const sox = Bytes(Sox(dir / "sox.wav", { "-r", "44100", "-c", "2", "-b", "16" }, "0.5"));
    fs::path const file = dir / GetParam().file;
    WriteBytes(file, GetParam().bytes(sox));
    EXPECT_EQ(GetMediaLength(file.string(), GetParam().type), kNoMediaLength);
}

INSTANTIATE_TEST_SUITE_P(MediaLength, DamagedTable, ::testing::ValuesIn(kDamaged),
    [](const auto& info) { return std::string(info.param.name); });

// --- Audio-CD track files ------------------------------------------------------

TEST(MediaLength, ATrackFileGivesItsSectorsAsMilliseconds)
{
    testing::TempDir dir;
    struct Case {
        uint32_t sectors;
        int length;
    };
    // 20 000 sectors are 11 760 000 samples, 266 666 ms; a track of more
    // than 65 535 sectors keeps its full length.
    for (const Case c : { Case { 20000, -266666 }, Case { 70000, -933333 }, Case { 0, 0 } }) {
        fs::path const track = dir / "Track07.cda";
        WriteBytes(track, Riff("CDDA", Chunk("fmt ", CdaFormat(c.sectors))));
        EXPECT_EQ(GetMediaLength(track.string(), GetFileTypeCode("Track07.cda")), c.length) << c.sectors;
    }
}

// --- Takes written by the program ----------------------------------------------

class TakeLength : public testing::SlideshowPlacingTest {
protected:
    // A take of the object made from a sox sound of `seconds`.
    std::string WriteTake(const std::string& name, const std::string& seconds)
    {
        ProjektInfo* show = NewShow(4);
        std::string const wave = Sox(dir / (name + ".wav"), { "-r", "44100", "-c", "1", "-b", "16" }, seconds);
        PlayListEntry* object = InsertFileAtPosition(wave, wave.c_str(), 1, 0, show, kInsertAll, true, 0, 1);
        EXPECT_NE(object, nullptr);
        std::string const path = (dir / (name + ".tak")).string();
        win::HMMIO file = win::mmioOpen(path.c_str(), win::MMIO_CREATE | win::MMIO_READWRITE);
        EXPECT_NE(file, nullptr);
        EXPECT_EQ(WriteTakeFile(show, TrackAt(show, 1), object, path, file), 1);
        MioClose(file);
        objectSamples = object->end - object->start;
        return path;
    }
    int64_t objectSamples = -1;
};

TEST_F(TakeLength, ATakeShowsTheLengthOfItsObject)
{
    std::string const take = WriteTake("Voice", "1.25");
    EXPECT_EQ(objectSamples, 55125);
    EXPECT_EQ(ReadTakeLengthSamples(take), 55125);
    EXPECT_EQ(GetMediaLength(take, GetFileTypeCode(take)), -1250);
}

// --- Through the list ---------------------------------------------------------

TEST_F(TakeLength, TheListKeepsTheLengthsOfTheFolderItShows)
{
    fs::path const folder = dir / "Media";
    fs::create_directories(folder);
    std::string const take = WriteTake("Voice", "0.75");
    fs::rename(take, folder / "Voice.tak");
    Sox(folder / "Song.wav", { "-r", "48000", "-c", "2", "-b", "24" }, "3.2");
    WriteBytes(folder / "Track02.cda", Riff("CDDA", Chunk("fmt ", CdaFormat(750))));
    WriteBytes(folder / "Broken.wav", "RIFF");
    WriteBytes(folder / "Photo.jpg", "not read for a length");
    fs::create_directories(folder / "Sub");

    CAppListView list("Input Section Test", 1.0f, 1.0f);
    list.resize(640, 400);
    list.show();
    list.ListFolder(xAppPath(folder.string(), 0));
    list.SetViewMode(ViewDetails);
    ASSERT_EQ(list.ActiveView(), list.DetailsView());
    struct Row {
        const char* name;
        int length;
    };
    for (const Row& row : { Row { "Voice.tak", -750 }, Row { "Song.wav", -3200 }, Row { "Track02.cda", -10000 },
             Row { "Broken.wav", kNoMediaLength }, Row { "Photo.jpg", kNoMediaLength }, Row { "Sub", -1 } }) {
        QModelIndex const at = list.Model().IndexOfPath((folder / row.name).string());
        ASSERT_TRUE(at.isValid()) << row.name;
        EXPECT_EQ(list.Model().Item(at)->Length(), row.length) << row.name;
    }
}

} // namespace
} // namespace vistrel
