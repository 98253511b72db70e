/*
 * Checks the import of sound files end to end: WAVE files from sox, libsndfile or hand-built RIFF
 * bytes go through ImportFileAsProjekt or OpenProjektFile, and the project's fields, samples,
 * overviews and files are compared with what another tool or plain arithmetic gives.
 * Settings().MaxWaveLen steers the path: a file above it becomes an HD project in the fixture's HD
 * folder, a smaller one is held in memory. Settings, services and open projects are shared by the
 * whole process, so they are put back after use. Further tests close or delete projects and check
 * which files stay.
 */
#include "engine/wave/SoundImport.h"

#include "engine/core/Lists.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/samples/Overview.h"
#include "engine/samples/PageCache.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/VPointer.h"
#include "engine/wave/WaveMetadata.h"
#include "engine/services/EditingService.h"
#include "engine/services/MediaService.h"
#include "engine/services/ShellService.h"
#include "engine/testing/FakeSlideshow.h"
#include "engine/testing/SampleStoreFixture.h"
#include "platform/ByteOrder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    using testing::ReadBytes;
    using testing::RunProgram;
    using testing::WriteBytes;

    // Gives each test an empty HD folder and a private copy of the settings, and deletes the
    // projects opened through Import when the test ends, whether it passed or returned early from
    // a failed ASSERT.
    class SoundImportTest : public testing::SampleStoreTest {
    protected:
        void SetUp() override
        {
            SampleStoreTest::SetUp();
            saved = Settings();
            // The slash at the end belongs to the value: tests append file names directly to it
            // and compare project->folder with the whole string.
            hdFolder = PathOf("hd") + "/";
            std::filesystem::create_directory(hdFolder);
            Settings().HDDirectory = hdFolder;
        }
        void TearDown() override
        {
            // Projects go first, while the settings they were imported under and the sample store
            // of the base class are still in place.
            for (ProjektInfo* project : openProjekts)
                DeleteProjekt(project);
            Settings() = saved;
            SampleStoreTest::TearDown();
        }

        // Imports with fixed arguments and hands a non-null project to TearDown for deletion. A
        // test that closes the project itself has to call ImportFileAsProjekt directly, or the
        // project would be deleted twice.
        ProjektInfo* Import(const std::string& path)
        {
            ProjektInfo* project = ImportFileAsProjekt(path, 0, nullptr, 120.0, 0);
            if (project)
                openProjekts.push_back(project);
            return project;
        }

        // A WAVE file made by sox from a short chord and noise.
        std::string SoxWave(const std::string& name, int channels, int bits, const std::string& encoding,
            const std::string& seconds = "0.3")
        {
            std::string const path = PathOf(name);
            // EXPECT and not ASSERT, because ASSERT returns without a value and this function
            // returns a string. If sox fails, the test goes on with the path and fails again where
            // the file is used.
            EXPECT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", std::to_string(channels), "-b",
                          std::to_string(bits), "-e", encoding, "-t", "wav", path, "synth", seconds, "sine",
                          "300", "sine", "510", "pinknoise", "vol", "0.7" }),
                0);
            return path;
        }

        // The order of a directory iterator is unspecified, so a direct comparison holds for at
        // most one entry; longer lists have to be sorted first.
        std::vector<std::string> HDFolderEntries() const
        {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(hdFolder))
                names.push_back(entry.path().filename().string());
            return names;
        }

        ProgramSettings saved;
        std::string hdFolder;
        std::vector<ProjektInfo*> openProjekts;
    };


    // Every sample of the track, as ReadFloatSample gives it.
    std::vector<float> TrackSamples(SampleInfo* track)
    {
        // The values come in file order, the channels of a stereo track interleaved. track->length
        // counts single values while project->length counts frames, so 1000 stereo frames give
        // 2000 entries here.
        std::vector<float> samples;
        // Without a pointer the result is empty, so callers that index into it check its size
        // first or compare whole vectors.
        VPointer* pointer = CreateSamplePointer(track, 0, kPointerRead, __FILE__, __LINE__);
        if (!pointer)
            return samples;
        // No position is passed: each read moves the pointer on by one value, starting from the 0
        // it was created with.
        for (int64_t i = 0; i < track->length; ++i)
            samples.push_back(ReadFloatSample(pointer));
        FreeVPointer(pointer, __FILE__, __LINE__);
        return samples;
    }

    // The track's samples in the byte form of sox's raw dump of `bits` bits.
    std::vector<uint8_t> TrackAsRaw(SampleInfo* track, int bits)
    {
        // Turns the floats back into the stored sample format, so that a comparison with sox's
        // dump checks length, byte order and value together.
        std::vector<uint8_t> raw;
        for (float value : TrackSamples(track)) {
            uint8_t bytes[4];
            if (bits == 8) {
                // The signed type comes first because converting a negative float straight to an
                // unsigned type is undefined. A value of -3 becomes int8_t -3 and then the byte
                // 0xFD.
                bytes[0] = uint8_t(int8_t(value));
            } else if (bits == 16) {
                StoreLe16(bytes, uint16_t(int16_t(value)));
            } else if (bits == 24) {
                Pack24(value, bytes);
            } else {
                // A 32-bit track holds floats, whose bytes are taken as they lie in memory; no
                // scaling or rounding may come between them and the dump.
                std::memcpy(bytes, &value, 4);
            }
            // Takes just the bytes in use of the four: one for 8 bits, two for 16, three for 24.
            raw.insert(raw.end(), bytes, bytes + bits / 8);
        }
        return raw;
    }

    // One format written by sox and the form in which its samples are dumped for comparison. Both
    // encodings are passed to sox as they stand, so they have to be names its "-e" option knows.
    struct SoxRow {
        const char* name;
        int channels;
        int bits;
        const char* encoding; ///< of the file
        const char* rawEncoding; ///< of the dump the track is compared with
        bool onDisk; ///< "MaxWaveLen" below the file's size
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const SoxRow& c, std::ostream* os) { *os << c.name; }

    // Joins the fixture with a SoxRow parameter, so each row runs as a test of its own with fresh
    // settings and an empty HD folder.
    class SoxImportTest : public SoundImportTest, public ::testing::WithParamInterface<SoxRow> { };

    TEST_P(SoxImportTest, ImportsTheSamplesSoxReads)
    {
        const SoxRow& row = GetParam();
        // The files hold 0.3 seconds, 13230 frames: the smallest, 8-bit mono, is over 13000 bytes
        // and exceeds 1000, while the largest, 32-bit stereo, is near 106000 and stays far below
        // 100000000.
        Settings().MaxWaveLen = row.onDisk ? 1000 : 100000000;
        std::string const path
            = SoxWave(std::string(row.name) + ".wav", row.channels, row.bits, row.encoding);
        std::string const raw = PathOf("dump.raw");
        // The reference is dumped from the finished file and not synthesised again, so whatever
        // sox did to the samples while writing is present on both sides.
        ASSERT_EQ(RunProgram({ "sox", path, "-t", "raw", "-e", row.rawEncoding, "-b",
                      std::to_string(row.bits), raw }),
            0);
        std::string frames;
        // soxi prints the samples per channel, which is the unit of project->length; the line
        // break after the number does not matter, as std::stol stops there.
        ASSERT_EQ(RunProgram({ "soxi", "-s", path }, &frames), 0);
        // Kept so that the end of the test can show that the import left the source file alone,
        // which matters most for rows where the samples stay on disk.
        std::vector<uint8_t> const before = ReadBytes(path);

        ProjektInfo* project = Import(path);
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(project->kind, kProjektWave);
        EXPECT_EQ(project->trackCount, 1);
        EXPECT_EQ(project->rate, 44100);
        EXPECT_EQ(project->length, std::stol(frames));
        SampleInfo* track = FirstTrack(project);
        EXPECT_EQ(track->channels, row.channels);
        EXPECT_EQ(track->bitsPerSample, row.bits);
        // The two ways differ in where the samples live and in the name: an HD project takes the
        // file's stem with ".HDP" and lies in the HD folder, a project in memory keeps the file's
        // own name.
        if (row.onDisk) {
            EXPECT_TRUE(track->sampleFlags & kSampleInFile);
            EXPECT_STREQ(project->name, (std::string(row.name) + ".HDP").c_str());
            EXPECT_STREQ(project->folder, hdFolder.c_str());
        } else {
            EXPECT_TRUE(track->sampleFlags & kSampleInMemory);
            EXPECT_STREQ(project->name, (std::string(row.name) + ".wav").c_str());
        }
        EXPECT_STREQ(project->mediaFile, path.c_str());
        // Compares whole vectors, so a missing or surplus sample at the end fails as well as a
        // wrong one.
        EXPECT_EQ(TrackAsRaw(track, row.bits), ReadBytes(raw));
        EXPECT_EQ(ReadBytes(path), before) << "the imported file was changed";
    }

    // The 8-bit rows pair an unsigned file with a signed dump because the track holds samples
    // around zero: silence is the byte 128 in an 8-bit WAVE file and 0 in the track.
    constexpr SoxRow kSoxRows[] = {
        { "unsigned8_mono", 1, 8, "unsigned-integer", "signed-integer", false },
        { "signed16_stereo", 2, 16, "signed-integer", "signed-integer", false },
        { "signed24_mono", 1, 24, "signed-integer", "signed-integer", false },
        { "signed24_stereo", 2, 24, "signed-integer", "signed-integer", false },
        { "float32_mono", 1, 32, "floating-point", "floating-point", false },
        { "float32_stereo", 2, 32, "floating-point", "floating-point", false },
        { "hd_unsigned8_mono", 1, 8, "unsigned-integer", "signed-integer", true },
        { "hd_signed16_stereo", 2, 16, "signed-integer", "signed-integer", true },
        { "hd_signed24_mono", 1, 24, "signed-integer", "signed-integer", true },
        { "hd_signed24_stereo", 2, 24, "signed-integer", "signed-integer", true },
        { "hd_float32_stereo", 2, 32, "floating-point", "floating-point", true },
    };

    // The row's name becomes part of the test name, so it has to be unique and made of letters,
    // digits and underscores.
    INSTANTIATE_TEST_SUITE_P(SoxFiles, SoxImportTest, ::testing::ValuesIn(kSoxRows),
        [](const auto& info) { return std::string(info.param.name); });

    // Files numbered by their extension would all share one stem; with the digits merged in,
    // "loop.007" and "loop.008" get HD projects of different names.
    TEST_F(SoundImportTest, HDProjectTakesTheNumericExtensionIntoItsName)
    {
        Settings().MaxWaveLen = 1000;
        std::string const wav = SoxWave("loop.wav", 2, 16, "signed-integer");
        std::string const path = PathOf("loop.007");
        // The extension now says nothing about the format, so the import has to recognise the WAVE
        // file by its contents.
        std::filesystem::rename(wav, path);
        ProjektInfo* project = Import(path);
        ASSERT_NE(project, nullptr);
        EXPECT_STREQ(project->name, "loop007.HDP");
        // The samples of this stereo import lie in a WAVE file of their own in the HD folder,
        // which has to carry the merged name too.
        EXPECT_TRUE(std::filesystem::exists(hdFolder + "loop007.WAV"));
    }

    // No answer is queued for the file dialog, which stands for the user cancelling it. The import
    // then has to give up without a project and without files of its own.
    TEST_F(SoundImportTest, TakenHDNameAsksAndCancellingLeavesNothing)
    {
        Settings().MaxWaveLen = 1000;
        std::string const path = SoxWave("song.wav", 1, 16, "signed-integer");
        // The three bytes are no valid project; it is the existence of the name that makes it
        // taken, not the contents.
        WriteBytes(hdFolder + "song.HDP", { 1, 2, 3 });
        EXPECT_EQ(Import(path), nullptr);
        ASSERT_FALSE(requesters.Shown().empty());
        EXPECT_EQ(requesters.Shown().back().kind, ui::RequestKind::FileDialog);
        EXPECT_EQ(requesters.Shown().back().text, "File name for HD-Project...");
        EXPECT_EQ(OpenProjektCount(), 0);
        // The folder holds a single entry, so the list can be compared without sorting; a track or
        // overview file left by the cancelled import would show up here.
        EXPECT_EQ(HDFolderEntries(), std::vector<std::string> { "song.HDP" });
    }

    TEST_F(SoundImportTest, TakenHDNameUsesTheNameChosen)
    {
        Settings().MaxWaveLen = 1000;
        std::string const path = SoxWave("song.wav", 1, 16, "signed-integer");
        WriteBytes(hdFolder + "song.HDP", { 1, 2, 3 });
        // Queued before the import, because the dialog is answered while Import runs. The chosen
        // path has no extension; the expected project name shows that the import adds ".HDP".
        requesters.QueueFileDialogAnswer({ true, { hdFolder + "other" }, 0 });
        ProjektInfo* project = Import(path);
        ASSERT_NE(project, nullptr);
        EXPECT_STREQ(project->name, "other.HDP");
        EXPECT_STREQ(project->folder, hdFolder.c_str());
    }

    // The rows cover both sides of the rule: the folder is dropped, an all-digit extension loses
    // its dot ("take.001" gives "take001"), and a mixed, missing or empty extension leaves the
    // name as it is.
    TEST(MergeNumericExtension, AppendsDigitsOnlyForAnAllDigitExtension)
    {
        struct Row {
            const char* path;
            const char* merged;
        };
        const Row rows[] = {
            { "take.001", "take001" },
            { "/music/loop.007", "loop007" },
            { "song.wav", "song.wav" },
            { "mix.1a", "mix.1a" },
            { "name.", "name." },
            { "plain", "plain" },
        };
        for (const Row& row : rows)
            EXPECT_EQ(MergeNumericExtension(row.path), row.merged) << row.path;
    }

    // The bytes of a RIFF chunk.
    std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& data, uint32_t declaredSize)
    {
        // The header is four id bytes and a little-endian size. The size comes from the caller and
        // not from `data`, so a chunk can claim more than it holds. No pad byte is added, so
        // callers pass data of even length.
        std::vector<uint8_t> bytes(8);
        std::memcpy(bytes.data(), id, 4);
        StoreLe32(bytes.data() + 4, declaredSize);
        bytes.insert(bytes.end(), data.begin(), data.end());
        return bytes;
    }

    // The outer size is computed from the real bytes, so the RIFF form itself is consistent and
    // any false size lies in an inner chunk alone.
    std::vector<uint8_t> WaveForm(const std::vector<std::vector<uint8_t>>& chunks)
    {
        std::vector<uint8_t> body { 'W', 'A', 'V', 'E' };
        for (const auto& chunk : chunks)
            body.insert(body.end(), chunk.begin(), chunk.end());
        return Chunk("RIFF", body, uint32_t(body.size()));
    }

    // The 16 bytes of a PCM format: tag 1, one channel, the rate, bytes per second, bytes per
    // frame, bits. The fields depend on each other, 2 bytes per frame times 44100 being 88200, so
    // a test that changes the channels or the rate has to set the others too.
    std::vector<uint8_t> Fmt16Mono()
    {
        std::vector<uint8_t> fmt(16);
        StoreLe16(fmt.data(), 1);
        StoreLe16(fmt.data() + 2, 1);
        StoreLe32(fmt.data() + 4, 44100);
        StoreLe32(fmt.data() + 8, 88200);
        StoreLe16(fmt.data() + 12, 2);
        StoreLe16(fmt.data() + 14, 16);
        return fmt;
    }

    TEST_F(SoundImportTest, TruncatedFormatChunkIsRefused)
    {
        std::vector<uint8_t> fmt = Fmt16Mono();
        // The chunk still declares 16 bytes while the file ends after 8 of them, inside the
        // bytes-per-second and frame size fields' half, so the read comes up short.
        fmt.resize(8);
        std::string const path = PathOf("short.wav");
        WriteBytes(path, WaveForm({ Chunk("fmt ", fmt, 16) }));
        EXPECT_EQ(Import(path), nullptr);
        EXPECT_TRUE(Reported("Failed to read format chunk!"));
        EXPECT_EQ(OpenProjektCount(), 0);
    }

    TEST_F(SoundImportTest, DamagedFileImportsTheSamplesThatAreThere)
    {
        std::vector<uint8_t> cue(4 + 24);
        // The number of cue points: over four thousand million are claimed, with room for one
        // record of 24 bytes behind it. A reader that trusted the count would run past the chunk.
        StoreLe32(cue.data(), 0xFFFFFFFF);
        std::vector<uint8_t> data(2000);
        // `i` counts bytes, so sample n holds 14 * n - 5000, from -5000 up to 8986 at n = 999. The
        // unsigned arithmetic wraps, and the cut to 16 bits restores the negative values.
        for (size_t i = 0; i < data.size(); i += 2)
            StoreLe16(data.data() + i, uint16_t(int16_t(i * 7 - 5000)));
        std::string const path = PathOf("damaged.wav");
        // The data chunk claims four times the bytes the file holds.
        WriteBytes(path,
            WaveForm({ Chunk("fmt ", Fmt16Mono(), 16), Chunk("cue ", cue, uint32_t(cue.size())),
                Chunk("data", data, uint32_t(data.size() * 4)) }));
        ProjektInfo* project = Import(path);
        ASSERT_NE(project, nullptr);
        // 2000 bytes of 16-bit mono are 1000 samples; the claimed 8000 bytes would have given
        // 4000.
        EXPECT_EQ(project->length, 1000);
        std::vector<float> const samples = TrackSamples(FirstTrack(project));
        ASSERT_EQ(samples.size(), 1000u);
        // The index counts samples here and bytes where the data was made, hence 14 in place of 7.
        // Distinct values show that the samples are not shifted, which a constant signal would
        // hide.
        for (size_t i = 0; i < samples.size(); ++i)
            ASSERT_EQ(samples[i], float(int16_t(i * 14 - 5000))) << i;
    }

    TEST_F(SoundImportTest, HalfRateOptionHalvesTheRateOfAnImport)
    {
        // sox's samples of the file, each pair of frames averaged, are the
        // project's; an odd last frame is dropped. 16-bit means are cut
        // toward zero; float ones are exact (a float track used to be cut
        // to its first half instead, played at half the rate).
        Settings().Flags |= kOptionHalfRate;
        // Both sample formats run through both storage paths, each with a file name of its own, so
        // no pass meets the files of an earlier one.
        for (int bits : { 16, 32 })
            for (bool onDisk : { false, true }) {
                SCOPED_TRACE(::testing::Message() << bits << (onDisk ? " disk" : " memory"));
                Settings().MaxWaveLen = onDisk ? 1000 : 1 << 24;
                std::string const name = std::to_string(bits) + (onDisk ? "disk.wav" : "memory.wav");
                std::string const encoding = bits == 32 ? "floating-point" : "signed-integer";
                std::string const wave = SoxWave(name, 2, bits, encoding, "0.1");
                std::string raw;
                // Without an encoding sox dumps the file's own, so the captured bytes are 16-bit
                // integers or floats as `bits` says.
                ASSERT_EQ(RunProgram({ "sox", wave, "-t", "raw", "-" }, &raw), 0);
                // Bytes to values: 0.1 seconds are 4410 stereo frames, 17640 bytes at 16 bits, and
                // 17640 * 8 / 16 gives 8820 values.
                std::vector<float> file(raw.size() * 8 / size_t(bits));
                for (size_t i = 0; i < file.size(); ++i) {
                    if (bits == 32) {
                        std::memcpy(&file[i], raw.data() + 4 * i, 4);
                    } else {
                        int16_t v;
                        std::memcpy(&v, raw.data() + 2 * i, 2);
                        file[i] = v;
                    }
                }
                ProjektInfo* project = Import(wave);
                ASSERT_NE(project, nullptr);
                // Pins the storage format, so a 32-bit import that was reduced to 16 bits on the
                // way could not pass.
                ASSERT_EQ(FirstTrack(project)->memBytesPerSample, bits / 8);
                EXPECT_EQ(project->rate, 22050);
                // Halving the rate is part of the import and must not count as a change made to
                // the project.
                EXPECT_EQ(project->changeCounter, 0);
                int64_t const frames = int64_t(file.size()) / 2;
                EXPECT_EQ(project->length, frames / 2);
                std::vector<float> const samples = TrackSamples(FirstTrack(project));
                // Protects the indexing below. The track may hold more than is compared, so this
                // is a lower bound; the exact length is checked on the project.
                ASSERT_GE(int64_t(samples.size()), frames / 2 * 2);
                for (int64_t f = 0; f < frames / 2; ++f)
                    for (int c = 0; c < 2; ++c) {
                        // Frame f of the project comes from frames 2f and 2f + 1 of the file,
                        // which begin at values 4f and 4f + 2. For f = 1 the left channel averages
                        // values 4 and 6.
                        float const a = file[size_t(4 * f + c)];
                        float const b = file[size_t(4 * f + 2 + c)];
                        // The 16-bit sum is formed in 32 bits, where it cannot overflow, and
                        // integer division cuts toward zero: -3 and -4 give -7 / 2 = -3.
                        float const pair = bits == 32 ? (a + b) * 0.5f : float((int32_t(a) + int32_t(b)) / 2);
                        ASSERT_EQ(samples[size_t(2 * f + c)], pair) << f << " " << c;
                    }
            }
        // 22050 Hz and below stay as they are.
        Settings().MaxWaveLen = 1 << 24;
        std::string const low = PathOf("low.wav");
        ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "22050", "-c", "1", "-b", "16", "-t", "wav", low, "synth",
                      "0.05", "sine", "300" }),
            0);
        ProjektInfo* project = Import(low);
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(project->rate, 22050);
        // 0.05 seconds at 22050 Hz are 1102.5 samples, which sox rounds up to 1103; a halved
        // import would have about 551.
        EXPECT_EQ(project->length, 1103);
    }

    // A rate for the format chunk, the storage path it is tried on and whether the import has to
    // take it.
    struct RateCase {
        const char* name;
        uint32_t rate;
        bool onDisk;
        bool accepted;
    };
    // The huge rate does not fit a signed 32-bit integer and would turn negative as an int32_t,
    // the type project->rate is compared in. The pair 384000 and 384001 pins the upper limit to
    // the exact value.
    const RateCase kRateCases[] = {
        { "HugeOnDisk", 0xFF00BB80u, true, false },
        { "HugeInMemory", 0xFF00BB80u, false, false },
        { "Zero", 0, false, false },
        { "AboveThePlayableRange", 384001, true, false },
        { "TopOfThePlayableRange", 384000, true, true },
        { "LowestPlayable", 1000, false, true },
    };
    class WaveRate : public SoundImportTest, public ::testing::WithParamInterface<RateCase> { };

    TEST_P(WaveRate, RatesThatCannotBePlayedAreRefusedWithAMessage)
    {
        const RateCase& c = GetParam();
        std::vector<uint8_t> fmt = Fmt16Mono();
        // Stereo: a file-backed stereo track keeps a WAVE header of its own.
        StoreLe16(fmt.data() + 2, 2);
        StoreLe32(fmt.data() + 4, c.rate);
        // Multiplied in 64 bits and then cut to the field's 32, as four times the huge rate does
        // not fit; the cut is well defined for unsigned types.
        StoreLe32(fmt.data() + 8, uint32_t(uint64_t(c.rate) * 4));
        StoreLe16(fmt.data() + 12, 4);
        // 4000 bytes at 4 bytes per frame make the 1000 frames expected below, and also exceed the
        // limit of 1000 that selects the disk path.
        std::vector<uint8_t> data(4000);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i * 13);
        std::string const path = PathOf("rate.wav");
        WriteBytes(path, WaveForm({ Chunk("fmt ", fmt, 16), Chunk("data", data, uint32_t(data.size())) }));
        Settings().MaxWaveLen = c.onDisk ? 1000 : 1 << 20;
        ProjektInfo* project = Import(path);
        EXPECT_EQ(project != nullptr, c.accepted);
        // The message has to appear exactly when the import is refused, so an accepted rate with a
        // warning fails just as a silent refusal does.
        EXPECT_EQ(Reported("sample rate"), !c.accepted);
        if (project) {
            EXPECT_EQ(project->rate, int32_t(c.rate));
            EXPECT_EQ(project->length, 1000);
        } else {
            // A refusal may come after a project was begun; nothing of it may stay in the list of
            // open projects.
            EXPECT_EQ(OpenProjektCount(), 0);
        }
    }
    INSTANTIATE_TEST_SUITE_P(SoundImport, WaveRate, ::testing::ValuesIn(kRateCases),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(SoundImportTest, FormatWithoutLayoutIsRefusedWithoutAProject)
    {
        std::string const path = SoxWave("quad.wav", 4, 16, "signed-integer", "0.05");
        EXPECT_EQ(Import(path), nullptr);
        // One message, the probe's, which says what is wrong.
        EXPECT_TRUE(Reported("Only mono and stereo"));
        // The count matters as well as the text: a second, general message from the importer after
        // the probe's would make it two.
        EXPECT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(OpenProjektCount(), 0);
    }

    TEST_F(SoundImportTest, FilesWithoutImporterAreReportedUnreadable)
    {
        struct Row {
            const char* name;
            std::vector<uint8_t> bytes;
        };
        const Row rows[] = {
            { "notes.txt", { 'h', 'e', 'l', 'l', 'o' } },
            { "picture.png", { 0x89, 'P', 'N', 'G' } },
            { "clip.avi", { 'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' ' } },
            { "tune.mid", { 'M', 'T', 'h', 'd' } },
        };
        // The requesters keep what earlier rows showed, so each row compares against the count
        // taken just before its own import.
        for (const Row& row : rows) {
            std::string const path = PathOf(row.name);
            WriteBytes(path, row.bytes);
            size_t const shownBefore = requesters.Shown().size();
            EXPECT_EQ(Import(path), nullptr) << row.name;
            ASSERT_EQ(requesters.Shown().size(), shownBefore + 1) << row.name;
            EXPECT_EQ(requesters.Shown().back().text,
                "The file format of \n" + path + "\ncannot be read by ORVEL Vistrel!");
        }
        EXPECT_EQ(OpenProjektCount(), 0);
    }

    // GetFileTypeId finds the WAVE file under the name "sound.007" as well. GetFileTypeIdChecked
    // also weighs the name: the same contents give unknown there, and a missing file with a known
    // extension gives the media type.
    TEST_F(SoundImportTest, FileTypesFollowContentsBeforeNames)
    {
        std::string const wave = SoxWave("sound.wav", 1, 16, "signed-integer", "0.01");
        std::string const renamed = PathOf("sound.007");
        std::filesystem::copy_file(wave, renamed);
        std::string const picture = PathOf("photo.JPG");
        WriteBytes(picture, { 0xFF, 0xD8, 0xFF });
        EXPECT_EQ(GetFileTypeId(wave), kFileTypeWave);
        EXPECT_EQ(GetFileTypeId(renamed), kFileTypeWave);
        EXPECT_EQ(GetFileTypeId(picture), kFileTypePicture);
        EXPECT_EQ(GetFileTypeIdChecked(renamed), kFileTypeUnknown);
        EXPECT_EQ(GetFileTypeIdChecked(wave), kFileTypeWave);
        EXPECT_EQ(GetFileTypeIdChecked(PathOf("missing.wav")), kFileTypeMedia);
    }

    // WAVE files in the extensible format, as sox writes every WAVE of more
    // than 16 bits and libsndfile writes on request: the probe takes each one
    // the import reads, without a message, by content and by name.
    TEST_F(SoundImportTest, ExtensibleWavesAreRecognisedByTheProbe)
    {
        struct Case {
            const char* name;
            int channels;
            int bits;
            int sndfileFormat; ///< 0: written by sox
        } const cases[] = {
            { "sox24mono.wav", 1, 24, 0 },
            { "sox24stereo.wav", 2, 24, 0 },
            { "sox32stereo.wav", 2, 32, 0 },
            { "wavex16.wav", 2, 16, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16 },
            { "wavexfloat.wav", 1, 32, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT },
        };
        // The rows written by libsndfile add formats that the sox rows lack, 16-bit PCM and float,
        // so the probe cannot pass by looking at the bit depth alone.
        for (const Case& c : cases) {
            std::string path;
            if (c.sndfileFormat == 0) {
                path = SoxWave(c.name, c.channels, c.bits, "signed-integer");
            } else {
                path = PathOf(c.name);
                SF_INFO format {};
                format.samplerate = 44100;
                format.channels = c.channels;
                format.format = c.sndfileFormat;
                SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &format);
                // libsndfile has no handle after a failed open, so the reason is asked for with a
                // null one.
                ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
                std::vector<float> frames(size_t(4410 * c.channels), 0.25f);
                // This call counts frames, not values: 4410 frames take 4410 * channels floats
                // from the buffer, which is sized to match.
                sf_writef_float(file, frames.data(), 4410);
                sf_close(file);
            }
            std::vector<uint8_t> const bytes = ReadBytes(path);
            // The check below reads bytes 20 and 21, so the file has to be long enough for that
            // first.
            ASSERT_GT(bytes.size(), 22u);
            // The format tag follows 12 bytes of RIFF header and 8 of chunk header when "fmt "
            // comes first. Should a tool write the plain format instead, the row fails here and
            // does not pass without testing anything.
            ASSERT_EQ(LoadLe16(&bytes[20]), 0xFFFE) << c.name << ": the file is extensible";
            size_t const shownBefore = requesters.Shown().size();
            EXPECT_EQ(GetFileTypeId(path), kFileTypeWave) << c.name;
            EXPECT_EQ(GetFileTypeIdChecked(path), kFileTypeWave) << c.name;
            // The probe asks about many files that are merely listed, so recognising one must not
            // show a requester.
            EXPECT_EQ(requesters.Shown().size(), shownBefore) << c.name;
            ProjektInfo* project = Import(path);
            ASSERT_NE(project, nullptr) << c.name;
            EXPECT_EQ(FirstTrack(project)->channels, c.channels) << c.name;
        }
    }

    TEST_F(SoundImportTest, InfoTextsOfTheFileComeWithTheImport)
    {
        std::string const plain = SoxWave("plain.wav", 2, 16, "signed-integer", "0.05");
        std::string const path = PathOf("tagged.wav");
        // Longer than the 400 bytes taken from one INFO chunk, so the test sees the text cut and
        // not dropped.
        std::string const comment(1000, 'c');
        ASSERT_EQ(RunProgram({ "sndfile-metadata-set", "--str-title", "Evening", "--str-comment", comment,
                      plain, path }),
            0);
        ProjektInfo* project = Import(path);
        ASSERT_NE(project, nullptr);
        EXPECT_STREQ(project->infoTexts[kInfoName], "Evening");
        EXPECT_EQ(std::string(project->infoTexts[kInfoComment]), std::string(400, 'c'));
    }

    // A mono 16-bit WAVE file of 88200 silent frames written by libsndfile,
    // with a sampler loop over [loopStart, loopEnd) when loopEnd > 0 and the
    // title bytes as they are given.
    void WriteSndfileWave(
        const std::string& path, int32_t loopStart, int32_t loopEnd, const std::string& title)
    {
        // 88200 frames are two seconds of silence. The ASSERTs in this helper leave the helper
        // alone, so after a failure the calling test still goes on to its import.
        SF_INFO format {};
        format.samplerate = 44100;
        format.channels = 1;
        format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &format);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        if (loopEnd > 0) {
            // Zeroed first, so the fields not named here are 0; the note and the key and velocity
            // limits give an instrument covering the full range.
            SF_INSTRUMENT instrument {};
            instrument.basenote = 60;
            instrument.velocity_hi = 127;
            instrument.key_hi = 127;
            instrument.loop_count = 1;
            instrument.loops[0] = { SF_LOOP_FORWARD, uint32_t(loopStart), uint32_t(loopEnd), 0 };
            ASSERT_EQ(sf_command(file, SFC_SET_INSTRUMENT, &instrument, sizeof instrument), SF_TRUE);
        }
        if (!title.empty()) {
            ASSERT_EQ(sf_set_string(file, SF_STR_TITLE, title.c_str()), 0);
        }
        // Mono, so the number of samples equals the number of frames and both counts of
        // sf_write_short agree.
        std::vector<short> silence(88200, 0);
        ASSERT_EQ(
            sf_write_short(file, silence.data(), sf_count_t(silence.size())), sf_count_t(silence.size()));
        sf_close(file);
    }

    // The editing side as far as an import uses it: resetting the views
    // clears the marked range, as the arranger's reset does.
    class RangeResettingEditing final : public EditingService {
    public:
        // Clears the range as the real service would. If the import read the file's loop before
        // this call, the loop would be lost and the test would see 0.
        void ResetRangeAndViews(ProjektInfo* project) override
        {
            project->markedRange.start = 0;
            project->markedRange.end = 0;
            ++resets;
        }
        // Shows that the reset really ran; without it a surviving range would prove nothing about
        // the order of the steps.
        int resets = 0;
    };

    TEST_F(SoundImportTest, LoopOfTheFileBecomesTheMarkedRange)
    {
        RangeResettingEditing editing;
        RegisterEditingService(&editing);
        std::string const path = PathOf("loop.wav");
        WriteSndfileWave(path, 1000, 50000, "");
        ProjektInfo* project = Import(path);
        // Taken back before the first ASSERT, which may leave the test: `editing` lives on the
        // stack, and the registration would otherwise outlast it.
        RegisterEditingService(nullptr);
        ASSERT_NE(project, nullptr);
        EXPECT_GE(editing.resets, 1);
        EXPECT_EQ(project->markedRange.start, 1000);
        // The sampler chunk holds the loop's last sample; libsndfile counts
        // its end one further.
        EXPECT_EQ(project->markedRange.end, 49999);
    }

    // The first row is valid UTF-8 and has to stay byte for byte. In the second, 0xE9 is followed
    // by a space, which UTF-8 does not allow, so the bytes are read as Windows-1252 and give the
    // same text.
    TEST_F(SoundImportTest, TextsOfTheFileBecomeUtf8)
    {
        struct Row {
            const char* name;
            std::string stored;
            std::string want;
        };
        const Row rows[] = {
            { "Utf8Kept", "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC" },
            { "Windows1252Decoded", "Caf\xE9 \x80", "Caf\xC3\xA9 \xE2\x82\xAC" },
        };
        for (const Row& row : rows) {
            std::string const path = PathOf(std::string(row.name) + ".wav");
            WriteSndfileWave(path, 0, 0, row.stored);
            ProjektInfo* project = Import(path);
            ASSERT_NE(project, nullptr) << row.name;
            EXPECT_EQ(std::string(project->infoTexts[kInfoName]), row.want) << row.name;
        }
    }

    TEST_F(SoundImportTest, OpeningAWaveFileAsAnHDProjectIsABadFormat)
    {
        std::string const path = SoxWave("plain.wav", 1, 16, "signed-integer", "0.01");
        // The file itself is sound; it is the kind asked for that does not match, so the refusal
        // has to come from the check of the HD project header.
        EXPECT_EQ(OpenProjektFile(path, 1, kOpenHD, win::MMIO_READ), nullptr);
        EXPECT_TRUE(Reported("Bad file format!"));
    }

    // An HD project "<name>.HDP" of a sox file, on disk in the HD folder and
    // closed again, its files left behind.
    class HDProjektFilesTest : public SoundImportTest {
    protected:
        // Returns the path of the project file, or an empty string after a failed import. It calls
        // ImportFileAsProjekt and not Import, because it closes the project itself.
        std::string MakeHDProjekt(const std::string& name, int channels)
        {
            Settings().MaxWaveLen = 1000;
            ProjektInfo* project = ImportFileAsProjekt(
                SoxWave(name + ".wav", channels, 16, "signed-integer"), 0, nullptr, 120.0, 0);
            EXPECT_NE(project, nullptr);
            if (!project)
                return {};
            // Set before DeleteProjekt, so that closing leaves the project's files in the folder
            // for the test to work on.
            project->projektFlags |= kProjektUserFiles;
            DeleteProjekt(project);
            return hdFolder + name + ".HDP";
        }

        std::vector<std::string> SortedHDFolderEntries() const
        {
            std::vector<std::string> names = HDFolderEntries();
            std::sort(names.begin(), names.end());
            return names;
        }
    };

    // The rows cross the channel count with keepTrackFiles. The kept files show how tracks are
    // stored: the stereo one as a ".WAV" file, the mono one as a file whose extension begins with
    // ".S0".
    TEST_F(HDProjektFilesTest, DeletesTheProjectWithTheFilesItsHeaderNames)
    {
        struct Row {
            const char* name;
            int channels;
            bool keepTrackFiles;
            std::vector<std::string> left;
        };
        const Row rows[] = {
            { "stereo", 2, false, {} },
            { "mono", 1, false, {} },
            { "kept", 2, true, { "kept.WAV" } },
            { "keptraw", 1, true, { "keptraw.S0\xC2\xB0" } },
        };
        for (const Row& row : rows) {
            std::string const path = MakeHDProjekt(row.name, row.channels);
            ASSERT_TRUE(std::filesystem::exists(path)) << row.name;
            // Makes sure there is something to delete, as the comparison with an empty list would
            // also hold for a project that never wrote its files.
            ASSERT_GE(HDFolderEntries().size(), 3u) << row.name; // project, track and overview file
            EXPECT_EQ(DeleteHDProjektFiles(path, row.keepTrackFiles), 1) << row.name;
            EXPECT_EQ(SortedHDFolderEntries(), row.left) << row.name;
            // A kept track file is removed by the test, so that the next row starts with an empty
            // folder.
            for (const std::string& left : row.left)
                std::filesystem::remove(hdFolder + left);
        }
        EXPECT_TRUE(requesters.Shown().empty());
    }

    // A wrong or missing file gives 0 in both cases. For the sound file there is also a message,
    // and it has to survive, since the caller may pass any path the user picked.
    TEST_F(HDProjektFilesTest, OtherFilesAreNotDeleted)
    {
        std::string const wave = SoxWave("plain.wav", 1, 16, "signed-integer", "0.01");
        EXPECT_EQ(DeleteHDProjektFiles(wave, false), 0);
        EXPECT_TRUE(Reported("Not a HD-Project!"));
        EXPECT_TRUE(std::filesystem::exists(wave));
        EXPECT_EQ(DeleteHDProjektFiles(PathOf("missing.HDP"), false), 0);
    }

    TEST_F(HDProjektFilesTest, FileThatStaysKeepsTheProjectFile)
    {
        std::string const path = MakeHDProjekt("locked", 2);
        // A folder in place of the overview file cannot be deleted as a file.
        std::filesystem::remove(hdFolder + "locked.H0");
        std::filesystem::create_directory(hdFolder + "locked.H0");
        // The inner folder is needed because an empty folder could still be removed by a call that
        // deletes files and empty folders alike.
        std::filesystem::create_directory(hdFolder + "locked.H0/inside");
        EXPECT_EQ(DeleteHDProjektFiles(path, false), 0);
        // The project file names the others, so it has to outlast a deletion that failed halfway;
        // otherwise the remaining files could no longer be found through it.
        EXPECT_TRUE(std::filesystem::exists(path));
    }

    TEST_F(HDProjektFilesTest, ClosingWithFilesLeavesNothingBehind)
    {
        Settings().MaxWaveLen = 1000;
        // Imported directly and not through Import, since the test closes the project itself and
        // TearDown would delete it a second time.
        ProjektInfo* project
            = ImportFileAsProjekt(SoxWave("close.wav", 2, 16, "signed-integer"), 0, nullptr, 120.0, 0);
        ASSERT_NE(project, nullptr);

        // A track in use blocks the close: it gives 0, the project stays open and its files stay
        // on disk. With the count back at 0 the same call goes through.
        FirstTrack(project)->si_Users = 1;
        EXPECT_EQ(CloseHDProjektAndFiles(project), 0);
        EXPECT_EQ(OpenProjektCount(), 1);
        EXPECT_TRUE(std::filesystem::exists(hdFolder + "close.HDP"));

        FirstTrack(project)->si_Users = 0;
        EXPECT_EQ(CloseHDProjektAndFiles(project), 1);
        EXPECT_EQ(OpenProjektCount(), 0);
        EXPECT_TRUE(HDFolderEntries().empty());
        EXPECT_EQ(CloseHDProjektAndFiles(nullptr), 0);
    }

    // The flag is set again after the project is reopened, and it makes the difference to the test
    // before, where the same close empties the folder.
    TEST_F(HDProjektFilesTest, ClosingKeepsTheTrackFilesOfTheUser)
    {
        // The project file and its overviews go; the track files, which the
        // user's-file flag marks as the user's, stay.
        std::string const path = MakeHDProjekt("mine", 2);
        std::vector<std::string> const before = SortedHDFolderEntries();
        ProjektInfo* project = OpenProjektFile(path, 1, kOpenHD, win::MMIO_READWRITE);
        ASSERT_NE(project, nullptr);
        project->projektFlags |= kProjektUserFiles;
        EXPECT_EQ(CloseHDProjektAndFiles(project), 1);
        std::vector<std::string> left = SortedHDFolderEntries();
        ASSERT_FALSE(left.empty());
        // Names are not listed outright; each one left must not be the project file or an
        // overview, and must have existed before, so closing may not create files either.
        for (const std::string& name : left) {
            EXPECT_NE(name, "mine.HDP");
            EXPECT_EQ(name.find(".H0"), std::string::npos) << name;
            EXPECT_NE(std::find(before.begin(), before.end(), name), before.end()) << name;
        }
    }

    TEST_F(SoundImportTest, ClosingAWaveFileOpenedInPlaceLeavesTheFile)
    {
        // Both ways of closing: the document's close, and the close that
        // deletes an HD project's files.
        for (bool withFiles : { false, true }) {
            std::string const wave = SoxWave("Take.WAV", 2, 16, "signed-integer", "0.05");
            std::vector<uint8_t> const bytes = ReadBytes(wave);
            ProjektInfo* project = OpenProjektFile(wave, 1, kOpenWaveFile, win::MMIO_READ);
            ASSERT_NE(project, nullptr);
            if (withFiles) {
                EXPECT_EQ(CloseHDProjektAndFiles(project), 1);
            } else {
                EXPECT_EQ(Editing().CloseProjekt(project), 1);
            }
            EXPECT_EQ(OpenProjektCount(), 0);
            ASSERT_TRUE(std::filesystem::exists(wave)) << withFiles;
            // Compared inside EXPECT_TRUE, so a failure prints the flag and not two dumps of the
            // whole file.
            EXPECT_TRUE(ReadBytes(wave) == bytes) << withFiles;
            // The second pass writes the same name again and has to begin without the first pass's
            // file.
            std::filesystem::remove(wave);
        }
    }

    // Opened for a mixdown, a WAVE file is read only, nothing is written
    // beside it and no overview is built; opened in place for editing, its
    // project file is saved and its overview made.
    TEST_F(SoundImportTest, AWaveFileOpenedToReadWritesNoProjectFile)
    {
        std::string const wave = SoxWave("Read.wav", 2, 16, "signed-integer", "0.05");
        std::string const project = PathOf("Read.HDP");
        for (int32_t kind : { kOpenWaveFileToRead, kOpenWaveFile }) {
            // Removes what an earlier pass wrote, so that the check for the project file speaks
            // for this `kind` alone.
            std::filesystem::remove(project);
            ProjektInfo* p = OpenProjektFile(wave, 1, kind, win::MMIO_READ);
            ASSERT_NE(p, nullptr) << kind;
            // 0.05 seconds at 44100 Hz are 2205 frames, whichever way the file is opened.
            EXPECT_EQ(p->length, 2205) << kind;
            // Three checks tie the kinds to their effects, each an equivalence: opening to read
            // has to lack the project file and the overview and carry the read-only flag, and
            // opening in place has to show the opposite.
            EXPECT_EQ(std::filesystem::exists(project), kind == kOpenWaveFile) << kind;
            EXPECT_EQ((p->projektFlags & kProjektReadOnly) != 0, kind == kOpenWaveFileToRead) << kind;
            EXPECT_EQ(FirstTrack(p)->overview == nullptr, kind == kOpenWaveFileToRead) << kind;
            EXPECT_EQ(Editing().CloseProjekt(p), 1);
        }
    }

    // Peak of group `group` (128 frames) of `channel`, as the overview
    // defines it: the larger of the highest value and the negated lowest,
    // each against 0, capped at `cap`.
    float PlainPeak(const std::vector<float>& samples, int channels, int channel, size_t group, float cap)
    {
        // Both extremes start at 0, so the peak is never negative: values 3, -9 and 5 give high 5
        // and low -9, hence 9. The cap matters on the negative side, where the full-scale minimum
        // negated is one more than the largest positive sample.
        float high = 0, low = 0;
        size_t const frames = samples.size() / size_t(channels);
        // The last group may be short, so its end is limited to the frames that exist.
        for (size_t f = group * 128; f < std::min(frames, (group + 1) * 128); ++f) {
            high = std::max(high, samples[f * size_t(channels) + size_t(channel)]);
            low = std::min(low, samples[f * size_t(channels) + size_t(channel)]);
        }
        return std::max(std::min(high, cap), std::min(-low, cap));
    }

    // Opening a WAVE file in place builds its overview straight from the
    // file, in blocks of 2^18 samples: both levels hold the plain peaks of
    // what they cover, and the same as building them again through the
    // sample pointers gives, whatever the length against the blocks and
    // the groups of 128 frames. The loud rows clip, so that the full-scale
    // minimum meets the cap; 8-bit samples take the cache's way.
    TEST_F(SoundImportTest, OverviewOfAWaveFileOpenedInPlaceHoldsThePeaksOfItsSamples)
    {
        struct Row {
            const char* name;
            int channels;
            int bits;
            int64_t frames;
            const char* volume;
        };
        // The lengths lie on and off both borders. 3 * 262144 + 1000 frames leave a last block of
        // seven whole groups and 104 frames, and 2 * 131072 + 128 * 3 + 5 stereo frames leave
        // three groups and 5 frames.
        const Row rows[] = {
            { "MonoShorterThanAGroup", 1, 16, 100, "0.7" },
            { "MonoOneWholeBlock", 1, 16, 262144, "0.7" },
            { "MonoBlocksAndAPartialGroup", 1, 16, 3 * 262144 + 1000, "4" },
            { "StereoShorterThanAGroup", 2, 16, 77, "4" },
            { "StereoOneWholeBlock", 2, 16, 131072, "0.7" },
            { "StereoBlocksAndAPartialGroup", 2, 16, 2 * 131072 + 128 * 3 + 5, "4" },
            { "StereoPartialLastBlockOfWholeGroups", 2, 16, 131072 + 128 * 40, "0.7" },
            { "EightBitStereo", 2, 8, 70000, "4" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            std::string const path = PathOf(std::string(row.name) + ".wav");
            // At sox's own rate a length in samples is taken as it stands.
            ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "48000", "-c", std::to_string(row.channels), "-b",
                          std::to_string(row.bits), "-t", "wav", path, "synth", std::to_string(row.frames) + "s",
                          "sine", "300", "sine", "510", "pinknoise", "vol", row.volume }),
                0);
            ProjektInfo* project = OpenProjektFile(path, 1, kOpenWaveFile, win::MMIO_READWRITE);
            ASSERT_NE(project, nullptr);
            EXPECT_EQ(project->length, row.frames);
            SampleInfo* track = FirstTrack(project);
            ASSERT_NE(track->overview, nullptr);
            ASSERT_NE(track->overview->overview, nullptr);
            int const channels = track->channels == 2 ? 2 : 1;
            ASSERT_EQ(channels, row.channels);
            float const cap = float(track->maxValue);
            std::vector<float> const samples = TrackSamples(track);
            std::vector<float> const level1 = TrackSamples(track->overview);
            std::vector<float> const level2 = TrackSamples(track->overview->overview);
            // With no samples the loops below would have nothing to compare and the row would pass
            // unseen.
            ASSERT_FALSE(samples.empty());
            size_t clipped = 0;
            for (size_t i = 0; i < level1.size(); ++i) {
                // The levels interleave channels like the samples do: in a stereo overview index 5
                // is channel 1 of group 2.
                ASSERT_EQ(level1[i], PlainPeak(samples, channels, int(i) % channels, i / size_t(channels), cap))
                    << i;
                clipped += level1[i] == cap;
            }
            // Loud rows have to reach the cap and the others must not, which shows that the cap is
            // really exercised. A row with no peaks at all cannot clip, so an empty level is left
            // out of the demand.
            EXPECT_EQ(clipped > 0, std::string(row.volume) == "4" && !level1.empty());
            // The second level is checked against the first and not the samples: one value covers
            // 128 peaks of 128 frames, 16384 frames in all.
            for (size_t i = 0; i < level2.size(); ++i)
                ASSERT_EQ(level2[i], PlainPeak(level1, channels, int(i) % channels, i / size_t(channels), cap))
                    << i;
            // Builds the peaks again over the same track, replacing the overview; `level1` is a
            // copy taken before, so the two ways can be compared.
            ASSERT_EQ(BuildSamplePeaks(track, 0, track->length, false), 1);
            EXPECT_EQ(TrackSamples(track->overview), level1) << "as through the sample pointers";
            EXPECT_EQ(Editing().CloseProjekt(project), 1);
        }
        EXPECT_TRUE(requesters.Shown().empty());
    }

    // Records the projects it is asked to redraw, in order. Registration is tied to its lifetime,
    // so an ASSERT that leaves the test early also takes it back; copying is barred because a
    // copy's destructor would clear the registration of the original.
    class RedrawShell final : public ShellService {
    public:
        RedrawShell() { RegisterShellService(this); }
        ~RedrawShell() override { RegisterShellService(nullptr); }
        RedrawShell(const RedrawShell&) = delete;
        RedrawShell& operator=(const RedrawShell&) = delete;
        void RedrawProjekt(ProjektInfo* project) override { redrawn.push_back(project); }
        std::vector<ProjektInfo*> redrawn;
    };

    TEST_F(SoundImportTest, SlideshowsPlayingFromASourceAreRefreshed)
    {
        Settings().MaxWaveLen = 1 << 30;
        ProjektInfo* source = Import(SoxWave("source.wav", 1, 16, "signed-integer", "0.01"));
        ASSERT_NE(source, nullptr);
        testing::FakeSlideshow playing(2);
        testing::FakeSlideshow other(1);
        // One slideshow gets an object that plays from `source`, the other an object without it,
        // so the test sees both who is refreshed and who is left alone.
        playing.AddObject(1, 0, 100)->sourceProjekt = source;
        other.AddObject(0, 0, 100);
        RedrawShell shell;

        // The flag decides whether a refresh counts as a change: with false the slideshow is just
        // redrawn and its counter stays 0, with true it is redrawn again and the counter goes to
        // 1.
        RefreshProjekteUsingSource(source, false);
        EXPECT_EQ(shell.redrawn, std::vector<ProjektInfo*> { playing.Project() });
        EXPECT_EQ(playing.Project()->changeCounter, 0);

        RefreshProjekteUsingSource(source, true);
        EXPECT_EQ(shell.redrawn.size(), 2u);
        EXPECT_EQ(playing.Project()->changeCounter, 1);
        EXPECT_EQ(other.Project()->changeCounter, 0);

        // Only a wave project is a source.
        RefreshProjekteUsingSource(playing.Project(), true);
        RefreshProjekteUsingSource(nullptr, true);
        // Still the two redraws from before: neither the slideshow passed as a source nor the null
        // project added one.
        EXPECT_EQ(shell.redrawn.size(), 2u);
    }

} // namespace
} // namespace vistrel
