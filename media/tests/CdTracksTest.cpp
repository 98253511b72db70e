// Audio-CD tracks: the track list's lines and the copy's byte count, the
// ".cda" track files, and a disc image made with sox read through libcdio
// as cd-info reads it.

#include "media/cd/CdDialogs.h"
#include "media/cd/CdTracks.h"
#include "media/cd/CdaFile.h"
#include "platform/ByteOrder.h"
#include "platform/cd/CdDrive.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"

#include <QSpinBox>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace vistrel {
namespace {

    namespace fs = std::filesystem;
    using testing::RunProgram;

    // A ".cda" file of `sectors` sectors.
    void WriteCda(const std::string& path, uint32_t sectors)
    {
        // The file is 44 bytes: an 8-byte RIFF header and the 36 bytes its size field gives, made
        // of 4 for "CDDA", 8 for the chunk's header and 24 for its data. The data starts at offset
        // 20, which puts the sector count at 32.
        uint8_t file[44] = {};
        std::memcpy(file, "RIFF", 4);
        StoreLe32(file + 4, 36);
        std::memcpy(file + 8, "CDDAfmt ", 8);
        StoreLe32(file + 16, 24);
        StoreLe16(file + 20, 1);
        StoreLe16(file + 22, 7);
        StoreLe32(file + 28, 150);
        StoreLe32(file + 32, sectors);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file), sizeof file);
    }

    TEST(CdTracks, LinesSummaryAndCopySizes)
    {
        cd::TrackInfo track;
        track.number = 1;
        // Positions are in sectors, 75 to a second: 150 is 00:02, and 16875 is 225 s, shown as
        // 03:45.
        track.start = 150;
        track.length = 16875;
        EXPECT_EQ(CdTrackLine(track), "01\t 00:02 \t03:45 \tAudio\tNo\t");
        track.number = 12;
        track.data = true;
        track.copyFlag = true;
        EXPECT_EQ(CdTrackLine(track), "12\t 00:02 \t03:45 \tData\tYes\t");
        // Two tracks of 3:00: 360 s x 176400 plus 1/128 of that.
        int64_t const bytes = CdRequiredBytes(2 * 3 * 60 * 75);
        EXPECT_EQ(bytes, 63504000 + 496125);
        // The 27000 sectors are 360 s, hence 6:00. The byte count 64000125 is shown with dots
        // between the thousands.
        EXPECT_EQ(CdSelectionSummary(2, 2 * 3 * 60 * 75, bytes),
            "Selected CD tracks: 2\nTotal Time:  6:00\nRequired memory: 64.000.125 Bytes");
        EXPECT_EQ(CdCopyErrorText(260), "User abort!");
        EXPECT_EQ(CdCopyErrorText(14), "DAC error: No CD !");
        EXPECT_EQ(CdCopyErrorText(4), "");
    }

    // The drive set-up refuses fewer read sectors than twice the sync
    // sectors and keeps the drive as it was; a set-up file keeps the drives.
    TEST(CdTracks, DriveSetUpChecksItsSectorsAndIsStored)
    {
        // Catches the message boxes the dialog would open and records their texts, so the test can
        // run unattended.
        ui::ScriptedRequesters requesters;
        CdDriveConfig drive;
        drive.source = "/dev/sr0";
        drive.name = "Drive";
        drive.sectorsPerCycle = 27;
        drive.syncSectors = 3;
        struct Case {
            int sectors, sync;
            bool taken;
        };
        // With 6 sync sectors the limit is 12: 10 is refused, and 12, exactly double, is taken.
        // The refused case must come first, as it expects the drive's initial 27 and 3.
        for (Case c : { Case { 10, 6, false }, Case { 12, 6, true } }) {
            CConfigDlg dialog(drive);
            // The dialog is expected to hold two spin boxes, the read sectors first and the sync
            // sectors second. Another box, or another order, breaks the indexes below.
            auto spins = dialog.findChildren<QSpinBox*>();
            ASSERT_EQ(spins.size(), 2);
            spins[0]->setValue(c.sectors);
            spins[1]->setValue(c.sync);
            dialog.accept();
            EXPECT_EQ(drive.sectorsPerCycle, c.taken ? c.sectors : 27);
            EXPECT_EQ(drive.syncSectors, c.taken ? c.sync : 3);
        }
        // One message for two dialogs shows that the accepted case raised none.
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text,
            "The number of read sectors must be double as much as the number of sync sectors!");

        // The process id in the name keeps test runs going on at the same time out of each other's
        // files.
        fs::path const file = fs::path(::testing::TempDir()) / ("drives-" + std::to_string(::getpid()) + ".cfg");
        drive.copyMode = 2;
        ASSERT_TRUE(StoreCdDrives({ drive }, file.string()));
        std::vector<CdDriveConfig> read;
        ASSERT_TRUE(ReadCdDrives(read, file.string()));
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].source, "/dev/sr0");
        // The values 12 and 6 are those the accepted dialog wrote into `drive`, so this also
        // covers the way from the dialog to the file.
        EXPECT_EQ(read[0].sectorsPerCycle, 12);
        EXPECT_EQ(read[0].syncSectors, 6);
        EXPECT_EQ(read[0].copyMode, 2);
        EXPECT_FALSE(ReadCdDrives(read, file.string() + ".missing"));
        // A failed read must leave the caller's list alone: the drive read before is still there.
        EXPECT_EQ(read.size(), 1u);
        fs::remove(file);
    }

    TEST(CdTracks, TrackFilesGiveLengthAndNumber)
    {
        fs::path const dir = fs::path(::testing::TempDir()) / ("cda-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        struct Case {
            uint32_t sectors;
            int64_t samples;
            int64_t ms;
        };
        // A sector holds 588 samples per channel: 20000 x 588 = 11760000, which at 44100 Hz is
        // 266666.67 ms, cut to 266666. The second count, 70000, is too large for 16 bits, so it
        // fails if the reader takes only the low half of the field.
        for (Case c : { Case { 20000, 11760000, 266666 }, Case { 70000, 41160000, 933333 } }) {
            WriteCda((dir / "Track07.cda").string(), c.sectors);
            EXPECT_EQ(ReadCdaTrackSamples((dir / "Track07.cda").string()), c.samples);
            EXPECT_EQ(GetCdaTrackLength((dir / "Track07.cda").string()), c.ms);
        }
        EXPECT_EQ(TrackNumberFromCdaName((dir / "Track07.cda").string()), 7);
        // Without digits after "Track" the number falls back to 1. A bare "7.cda" does so too,
        // although it begins with a digit.
        EXPECT_EQ(TrackNumberFromCdaName("Track"), 1);
        EXPECT_EQ(TrackNumberFromCdaName("7.cda"), 1);
        // Not a track file: no length (1 ms, as a failed query gives).
        std::ofstream(dir / "Other.cda") << "RIFF....WAVE";
        EXPECT_EQ(ReadCdaTrackSamples((dir / "Other.cda").string()), -1);
        EXPECT_EQ(GetCdaTrackLength((dir / "Other.cda").string()), 1);
        fs::remove_all(dir);
    }

    TEST(CdTracks, CueSheetsWhoseTracksAreNotNumberedFromOneAreRefused)
    {
        fs::path const dir = fs::path(::testing::TempDir()) / ("cue-numbers-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // Two seconds of silence for the sheets to name.
        std::ofstream(dir / "disc.bin", std::ios::binary) << std::string(2 * 75 * 2352, '\0');
        // Each case turns into a sheet of its own. The numbers must start at 1 and rise by one;
        // leading zeros make no difference.
        struct Case {
            const char* what;
            const char* keyword;
            const char* tracks; // the TRACK lines' numbers, each with an INDEX line
            bool opens;
        } const cases[] = {
            { "numbered 1, 2", "TRACK", "01 02", true },
            { "numbers without a leading zero", "TRACK", "1 2 3", true },
            { "the first track is 69", "TRACK", "69", false },
            { "the first track is 2", "TRACK", "02 03", false },
            { "a number left out", "TRACK", "01 03", false },
            { "a number twice", "TRACK", "01 01", false },
            { "a number that is no number", "TRACK", "01 2x", false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            std::string sheet = "FILE \"disc.bin\" BINARY\n";
            std::istringstream numbers(c.tracks);
            int frame = 0;
            // Each track starts 10 frames after the one before, at 00:00:00, 00:00:10 and so on.
            // The start times therefore rise in every sheet, and only the numbering can be the
            // reason for a refusal.
            for (std::string number; numbers >> number; frame += 10)
                sheet += std::string("  ") + c.keyword + " " + number + " AUDIO\n    INDEX 01 00:00:"
                    + (frame < 10 ? "0" : "") + std::to_string(frame) + "\n";
            std::string const cue = (dir / "disc.cue").string();
            // The temporary stream closes at the end of this statement, so the whole sheet is on
            // disk before `Open` reads it. Each case overwrites the same file.
            std::ofstream(cue, std::ios::binary) << sheet;
            std::string error;
            std::unique_ptr<cd::Disc> disc = cd::Disc::Open(cue, &error);
            EXPECT_EQ(disc != nullptr, c.opens) << sheet;
            if (!c.opens) {
                // The text is compared in full, so a sheet refused for another reason fails the
                // test.
                EXPECT_EQ(error, "The disc image " + cue + " is damaged: its tracks are not numbered 1, 2, 3, ...");
            }
        }
        fs::remove_all(dir);
    }

    TEST(CdTracks, TrackFileWithAChunkNearFourGigabytesIsRefused)
    {
        // A form whose first chunk claims 4 GiB - 8 bytes: walking past it
        // in 32 bits lands on the same chunk again, for ever.
        fs::path const dir = fs::path(::testing::TempDir()) / ("cda-huge-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::string const path = (dir / "Track03.cda").string();
        uint8_t file[44] = {};
        std::memcpy(file, "RIFF", 4);
        StoreLe32(file + 4, 36);
        std::memcpy(file + 8, "CDDAjunk", 8);
        // With the chunk's 8-byte header the size makes 0xFFFFFFF8 + 8 = 2^32, which is 0 in 32
        // bits.
        StoreLe32(file + 16, 0xFFFFFFF8u);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file), sizeof file);
        // Read on a thread of its own, so that a reader that loops fails the
        // test instead of hanging it.
        auto done = std::make_shared<std::promise<int64_t>>();
        std::future<int64_t> result = done->get_future();
        // The thread is detached because joining a reader that loops would hang as well. It holds
        // its own copies of the path and of the shared promise, so it can outlast the test body
        // after a timeout.
        std::thread([done, path] { done->set_value(ReadCdaTrackSamples(path)); }).detach();
        ASSERT_EQ(result.wait_for(std::chrono::milliseconds(testing::kStateDeadlineMs)), std::future_status::ready) << "the reader does not end";
        // The file has no "fmt " chunk to find, so the answer is that of a file that is no track.
        EXPECT_EQ(result.get(), -1);
        fs::remove_all(dir);
    }

    // Two audio tracks made with sox in one BIN file with a cue sheet: the
    // track list agrees with cd-info, and a track read back through
    // cd-paranoia is the bytes sox wrote.
    TEST(CdTracks, ADiscImageReadsAsCdInfoReadsIt)
    {
        fs::path const dir = fs::path(::testing::TempDir()) / ("cdimage-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::string const one = (dir / "one.raw").string(), two = (dir / "two.raw").string();
        // Raw 16-bit little-endian stereo at 44100 Hz is the layout of audio sectors. The 225 s
        // fill exactly 16875 sectors, so the second track begins on a sector boundary.
        ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-t", "raw", "-e", "signed", "-b", "16", "-L",
                      one, "synth", "225", "sine", "330", "vol", "0.2" }),
            0);
        ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-t", "raw", "-e", "signed", "-b", "16", "-L",
                      two, "synth", "2", "sine", "550", "sine", "770", "vol", "0.3" }),
            0);
        {
            // The block closes the image before the cue sheet's readers open it.
            std::ofstream bin(dir / "disc.bin", std::ios::binary);
            for (const std::string& part : { one, two }) {
                std::ifstream in(part, std::ios::binary);
                bin << in.rdbuf();
            }
        }
        // Index times count from the start of the BIN file, so the second track's 03:45:00 is the
        // length of the first.
        std::ofstream(dir / "disc.cue") << "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                           "  TRACK 02 AUDIO\n    INDEX 01 03:45:00\n";
        std::string const cue = (dir / "disc.cue").string();
        std::string info;
        ASSERT_EQ(RunProgram({ "cd-info", "--no-header", "--no-device-info", "--no-cddb", "--no-analyze", "-q",
                      "--cue-file", cue },
                      &info),
            0)
            << info;

        std::string error;
        std::unique_ptr<cd::Disc> disc = cd::Disc::Open(cue, &error);
        ASSERT_NE(disc, nullptr) << error;
        EXPECT_TRUE(disc->Present());
        ASSERT_EQ(disc->TrackCount(), 2);
        cd::TrackInfo first, second;
        ASSERT_TRUE(disc->Track(1, &first));
        ASSERT_TRUE(disc->Track(2, &second));
        EXPECT_EQ(CdTrackLine(first), "01\t 00:02 \t03:45 \tAudio\tNo\t");
        // Disc times include the 2 s before the first track: the second starts at sector 16875 +
        // 150 = 17025, which is 227 s or 03:47. Its length, 150 sectors, is 00:02.
        EXPECT_EQ(CdTrackLine(second), "02\t 03:47 \t00:02 \tAudio\tNo\t");
        // cd-info lists each track with its MSF start and LSN.
        EXPECT_NE(info.find("  1: 00:02:00  000000 audio"), std::string::npos) << info;
        // Here the sector number counts from the first track, hence 016875, while the time beside
        // it includes the 2 s.
        EXPECT_NE(info.find("  2: 03:47:00  016875 audio"), std::string::npos) << info;

        std::string copy = (dir / "two.wav").string();
        {
            // The block ends the writer before sox opens the copy.
            CHDSave writer(copy);
            ASSERT_EQ(writer.Lasterror(), 0);
            CDAC copier(disc.get(), &writer, second.start, second.length);
            copier.Copy();
            EXPECT_EQ(copier.Lasterror(), 0);
            // Both sides count sample data without a header: 150 sectors x 2352 = 352800 bytes,
            // the same as 2 s x 176400.
            EXPECT_EQ(writer.Bytes(), int64_t(fs::file_size(two)));
        }
        std::string raw;
        // Turns the wave back into raw samples, so that the header doesn't enter the comparison.
        ASSERT_EQ(RunProgram({ "sox", copy, "-t", "raw", "-e", "signed", "-b", "16", "-L", (dir / "back.raw").string() },
                      &raw),
            0)
            << raw;
        std::ifstream a(two, std::ios::binary), b(dir / "back.raw", std::ios::binary);
        std::string const want((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
        std::string const got((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
        // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes and not several
        // hundred thousand bytes of sound.
        EXPECT_TRUE(want == got) << "copied " << got.size() << " bytes of " << want.size();
        fs::remove_all(dir);
    }

} // namespace
} // namespace vistrel
