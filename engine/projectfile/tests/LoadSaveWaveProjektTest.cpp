// Saving and loading wave project files: a RAM project keeps its samples in
// the file, an HD project names its track files; both are made from WAVE
// files that sox writes and compared sample for sample.

#include "engine/projectfile/LoadSave.h"

#include "engine/core/EngineState.h"
#include "engine/core/FileIO.h"
#include "engine/core/Paths.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/wave/SoundImport.h"
#include "engine/samples/VPointer.h"
#include "engine/testing/SampleStoreFixture.h"
#include "platform/testing/TestMain.h"
#include "engine/testing/ChunkWalk.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    using testing::RunProgram;

    // Each test turns a sound written by sox into a project, saves it, and then reopens the file
    // or damages its bytes and reads it. MaxWaveLen, set before the import, decides whether the
    // project is held in memory or in files. Projects pass through Keep, which lists them for
    // deletion in TearDown, so a failed assertion in mid-test still leaves them to be cleaned up.
    // Forget deletes one early, so that a following load cannot lean on it. Samples turns a
    // project into plain vectors, the form in which the states before and after are compared.
    class LoadSaveWaveProjektTest : public testing::SampleStoreTest {
    protected:
        void SetUp() override
        {
            SampleStoreTest::SetUp();
            // The copy must be taken before HDDirectory is changed on the next line, or TearDown
            // would put back the test's own folder.
            saved = Settings();
            Settings().HDDirectory = PathOf("") + "/";
        }
        void TearDown() override
        {
            // Projects are deleted while the base fixture is still up and the test's settings
            // still apply; the base is torn down last.
            for (ProjektInfo* project : open)
                DeleteProjekt(project);
            Settings() = saved;
            SampleStoreTest::TearDown();
        }

        // Returns its argument unchanged, null included, so it can wrap a call that may fail and
        // leave the null check to the test. Null is not listed.
        ProjektInfo* Keep(ProjektInfo* project)
        {
            if (project)
                open.push_back(project);
            return project;
        }

        void Forget(ProjektInfo* project)
        {
            // The pointer leaves the list before the project is deleted; otherwise TearDown would
            // delete it a second time.
            std::erase(open, project);
            DeleteProjekt(project);
        }

        // A stereo 16-bit WAVE file of a chord and noise, made by sox.
        std::string SoxWave(const std::string& name)
        {
            const std::string path = PathOf(name);
            // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a
            // function that returns a value. At 22050 Hz, 0.2 seconds give 4410 frames.
            EXPECT_EQ(
                RunProgram({ "sox", "-n", "-r", "22050", "-c", "2", "-b", "16", "-e", "signed-integer", "-t",
                    "wav", path, "synth", "0.2", "sine", "300", "sine", "510", "pinknoise", "vol", "0.7" }),
                0);
            return path;
        }

        static std::vector<std::vector<float>> Samples(ProjektInfo* project)
        {
            std::vector<std::vector<float>> tracks;
            for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node)) {
                // The cast relies on the list node being the first member of SampleInfo.
                auto* track = reinterpret_cast<SampleInfo*>(node);
                // The vector is added before the pointer is made, so a track that cannot be read
                // still counts as an empty entry. The reference holds until the next emplace_back,
                // which comes in the next round.
                std::vector<float>& samples = tracks.emplace_back();
                VPointer* pointer = CreateSamplePointer(track, 0, kPointerRead, __FILE__, __LINE__);
                if (!pointer)
                    continue;
                // The counter sets just the number of reads; the position moves inside the
                // pointer.
                for (int64_t i = 0; i < track->length; ++i)
                    samples.push_back(ReadFloatSample(pointer));
                FreeVPointer(pointer, __FILE__, __LINE__);
            }
            return tracks;
        }

        ProgramSettings saved;
        // Pointers listed here must still be live when TearDown runs.
        std::vector<ProjektInfo*> open;
    };

    TEST_F(LoadSaveWaveProjektTest, RamProjectLoadsSampleExact)
    {
        // 16777216 is far above the 4410 frames of the sound, so the import stays in memory; the
        // flag check below confirms it.
        Settings().MaxWaveLen = 1 << 24;
        ProjektInfo* project = Keep(ImportFileAsProjekt(SoxWave("chord.wav"), 0, nullptr, 120.0, 0));
        ASSERT_NE(project, nullptr);
        ASSERT_TRUE(project->sampleFlags & kSampleInMemory);
        // Samples, and the length further down, are copied out while the project exists, since
        // Forget deletes it before the load.
        const auto before = Samples(project);
        const std::string path = PathOf("chord.rap");
        ASSERT_EQ(SaveProjektFile(project, path, 0, 0), 1);
        EXPECT_EQ(testing::TopLevelChunks(path), "SRAP data LIST:rngs LIST:crss PROI ofnm");
        const int32_t length = project->length;
        Forget(project);

        ProjektInfo* loaded = Keep(OpenProjektFile(path, 1, kOpenMemory, win::MMIO_READ));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->kind, kProjektWave);
        EXPECT_EQ(loaded->length, length);
        EXPECT_EQ(loaded->rate, 22050);
        // Compares track count, track lengths and float values exactly, with no tolerance.
        EXPECT_EQ(Samples(loaded), before);
    }

    TEST_F(LoadSaveWaveProjektTest, HDProjectFileLoadsItsTracks)
    {
        Settings().MaxWaveLen = 16; // every WAVE file becomes an HD project
        ProjektInfo* project = Keep(ImportFileAsProjekt(SoxWave("long.wav"), 0, nullptr, 120.0, 0));
        ASSERT_NE(project, nullptr);
        ASSERT_TRUE(project->sampleFlags & kSampleInFile);
        const auto before = Samples(project);
        // The path comes from the project's own folder and name, so it has to be built before
        // Forget.
        const std::string path = BuildPath(project->folder, project->name);
        // The import saved the project file already; saving again in place
        // replaces it.
        ASSERT_TRUE(SaveProjektInPlace(project));
        EXPECT_EQ(testing::TopLevelChunks(path), "SHDP LIST:rngs LIST:crss PROI ofnm LIST:INFO tavu");
        const int32_t tracks = project->trackCount;
        project->projektFlags |= kProjektUserFiles; // keep the track files
        Forget(project);

        ProjektInfo* loaded = Keep(OpenProjektFile(path, 1, kOpenHD, win::MMIO_READWRITE));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->trackCount, tracks);
        EXPECT_TRUE(loaded->sampleFlags & kSampleInFile);
        // The samples are read through the track files again, which is why those had to outlive
        // the first project.
        EXPECT_EQ(Samples(loaded), before);
        // TearDown deletes this project too, so it gets the same flag as the first one.
        loaded->projektFlags |= kProjektUserFiles;
    }

    TEST_F(LoadSaveWaveProjektTest, RamFileCutShortFailsWithAMessage)
    {
        Settings().MaxWaveLen = 1 << 24;
        ProjektInfo* project = Keep(ImportFileAsProjekt(SoxWave("cut.wav"), 0, nullptr, 120.0, 0));
        ASSERT_NE(project, nullptr);
        const std::string path = PathOf("cut.rap");
        ASSERT_EQ(SaveProjektFile(project, path, 0, 0), 1);
        auto bytes = testing::ReadBytes(path);
        // Leaves 1852 bytes: 12 of form header, 8 + 824 for the "SRAP" chunk, then the 8-byte
        // header and first 1000 bytes of the "data" chunk. The header is thus whole and the read
        // fails among the samples.
        bytes.resize(12 + 8 + 824 + 8 + 1000);
        testing::WriteBytes(path, bytes);
        const size_t before = requesters.Shown().size();
        win::HMMIO file = MioOpenCopy(path, win::MMIO_READ, true);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(ReadProjektFile(path, file, 1), nullptr);
        MioClose(file);
        // The project made before the failure stays open with what was read.
        for (ListNode* node = FirstNode(&Engine()->waveProjekts); node; node = NextNode(node))
            if (std::find(open.begin(), open.end(), reinterpret_cast<ProjektInfo*>(node)) == open.end()) {
                // The reader returned null, so the engine's list is the way to reach this project.
                // Keep hands it to TearDown.
                Keep(reinterpret_cast<ProjektInfo*>(node));
                break;
            }
        EXPECT_GT(requesters.Shown().size(), before);
        EXPECT_TRUE(Reported("Read error"));
    }

    TEST_F(LoadSaveWaveProjektTest, ARamLengthBeyondTheFileIsRefusedBeforeAnythingIsMade)
    {
        Settings().MaxWaveLen = 1 << 24;
        ProjektInfo* project = Keep(ImportFileAsProjekt(SoxWave("huge.wav"), 0, nullptr, 120.0, 0));
        ASSERT_NE(project, nullptr);
        const std::string path = PathOf("huge.rap");
        ASSERT_EQ(SaveProjektFile(project, path, 0, 0), 1);
        // The intact file, from which both rounds start afresh. This local hides the fixture's
        // member of the same name.
        const auto saved = testing::ReadBytes(path);
        // "SRAP" comes first in the form: its length is the first word of
        // its data. A length of 2113929616 frames in 1136 bytes, and one of
        // 1136 frames, whose samples alone need more than the file holds.
        auto projects = [] {
            size_t n = 0;
            for (ListNode* node = FirstNode(&Engine()->waveProjekts); node; node = NextNode(node))
                ++n;
            return n;
        };
        // Even at one byte per sample, 1136 stereo frames need 2272 bytes, twice what the file
        // holds. The larger length still fits a signed 32-bit integer.
        for (int64_t length : { int64_t(1136), int64_t(2113929616) }) {
            auto bytes = saved;
            bytes.resize(1136);
            // Guards the offset used next: 12 bytes of form header and 8 of chunk header put the
            // length at byte 20.
            ASSERT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "SRAP");
            // Writes the length as 64 bits, lowest byte first: 1136 is 0x470, so byte 20 becomes
            // 0x70, byte 21 becomes 0x04 and the other six zero.
            for (int i = 0; i < 8; ++i)
                bytes[size_t(20 + i)] = uint8_t(uint64_t(length) >> (8 * i));
            testing::WriteBytes(path, bytes);
            const size_t before = projects();
            const size_t shown = requesters.Shown().size();
            win::HMMIO file = MioOpenCopy(path, win::MMIO_READ, true);
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(ReadProjektFile(path, file, 1), nullptr) << length;
            MioClose(file);
            // Unlike the read cut short among the samples, this one must leave the engine's list
            // as it was.
            EXPECT_EQ(projects(), before) << "no project made for " << length;
            EXPECT_GT(requesters.Shown().size(), shown);
            EXPECT_TRUE(Reported("Read error")) << length;
        }
    }

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

    // Saving, loading and saving again must give identical bytes, so a value lost or altered by
    // the load shows up in the second file. The clock is fixed so that both saves see the same
    // time.
    TEST_F(LoadSaveWaveProjektTest, ImportedOneTrackProjectSavesLoadsAndSavesTheSame)
    {
        // The first visible track of every view lies on one of its tracks.
        SetClockForTests(1700000000);
        const std::string wav = PathOf("one.wav");
        ASSERT_EQ(RunProgram({ "sox", "-n", "-r", "22050", "-c", "1", "-b", "16", "-t", "wav", wav, "synth",
                      "0.05", "sine", "300" }),
            0);
        Settings().MaxWaveLen = 1 << 24;
        ProjektInfo* project = Keep(ImportFileAsProjekt(wav, 0, nullptr, 120.0, 0));
        ASSERT_NE(project, nullptr);
        ASSERT_EQ(project->trackCount, 1);
        for (int32_t first : project->firstVisibleTrack)
            EXPECT_EQ(first, 0);
        const std::string a = PathOf("a.rap");
        const std::string b = PathOf("b.rap");
        ASSERT_EQ(SaveProjektFile(project, a, 0, 0), 1);
        ProjektInfo* loaded = Keep(OpenProjektFile(a, 1, kOpenMemory, win::MMIO_READ));
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(SaveProjektFile(loaded, b, 0, 0), 1);
        // Comparing inside EXPECT_TRUE keeps a failure from printing the contents of both files.
        EXPECT_TRUE(testing::ReadBytes(a) == testing::ReadBytes(b));
        // Hands the clock back, so later tests do not run at the fixed time.
        SetClockForTests(std::nullopt);
    }

} // namespace
} // namespace vistrel
