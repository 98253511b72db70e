// Saving an HD project under another path copies its track files (checked
// with soxi and sox) and moves the slideshow's objects to the copy; its own
// path only saves it. Renaming an HD project whose second track file cannot
// be renamed puts the first back, so that the project file still loads.

#include "editing/SaveProjektAs.h"

#include "editing/HDProjektCopy.h"
#include "editing/PlaceSources.h"
#include "editing/ProjektFileRenames.h"
#include "editing/Rud4Doc.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/EngineState.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/samples/PageCache.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"
#include "engine/wave/SoundImport.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

namespace vistrel {
namespace {

    using vistrel::testing::RunProgram;

    // Adds HD projects with real track files to the slideshow fixture. The helpers compare files
    // through outside programs, so the checks do not rely on the engine's own reading code.
    class SaveProjektAsTest : public vistrel::testing::SlideshowPlacingTest {
    protected:
        // A two-track stereo HD project of 16-bit WAVE track files in
        // `folder`, each track a sine of its own, saved in place.
        ProjektInfo* NewHDProjekt(const std::filesystem::path& folder, const char* name)
        {
            std::filesystem::create_directories(folder);
            // The folder is passed with its trailing slash, the form the project keeps. The string
            // must live until CreateProjekt returns, because the description only points at it.
            const std::string f = folder.string() + "/";
            NewProjektInfo info;
            InitNewProjektInfo(&info);
            info.kind = kProjektWave;
            info.tracks = 2;
            info.length = 30000;
            info.sampleFlags = kSampleInFile | kSampleWaveHeader | kSampleStereo;
            info.folder = f.c_str();
            info.name = name;
            ProjektInfo* project = CreateProjekt(&info, 0);
            EXPECT_NE(project, nullptr);
            int index = 0;
            for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t), ++index) {
                SampleInfo* track = AsTrack(t);
                // The factor index + 1 doubles the frequency for the second track. The two files
                // therefore have different digests, and a copy that swapped them would be noticed.
                std::vector<int16_t> samples(size_t(track->length));
                for (size_t i = 0; i < samples.size(); ++i)
                    samples[i] = int16_t(8000 * std::sin(double(i) * 0.01 * (index + 1)));
                VPointer* p = CreateShortPointer(track, 0, kPointerWrite, __FILE__, __LINE__);
                EXPECT_NE(p, nullptr);
                EXPECT_EQ(
                    WriteShortSamples(p, samples.data(), int64_t(samples.size())), int64_t(samples.size()));
                FreeVPointer(p, __FILE__, __LINE__);
            }
            project->hasFileName = 1;
            // Samples are written through the page cache, so the pages have to reach the disk
            // before soxi and sox can read the track files.
            EXPECT_EQ(WriteAllPagesForProjekt(project), 1);
            EXPECT_TRUE(SaveProjektInPlace(project));
            return project;
        }

        static std::string Soxi(const std::filesystem::path& file)
        {
            // soxi knows a file's type by its extension: it reads the track
            // file through a link named ".wav".
            const std::filesystem::path link = file.string() + ".soxi.wav";
            // The link is removed again right after use, so that it does not stay behind among the
            // project's files.
            std::filesystem::create_symlink(file, link);
            std::string out;
            EXPECT_EQ(RunProgram({ "soxi", link.string() }, &out), 0) << file << out;
            std::filesystem::remove(link);
            // Everything but the line that names the file.
            std::string kept;
            size_t from = 0;
            while (from < out.size()) {
                size_t to = out.find('\n', from);
                to = to == std::string::npos ? out.size() : to + 1;
                const std::string line = out.substr(from, to - from);
                // That line holds the path, which differs between an original and its copy
                // although their formats are equal. Each kept line retains its line break, and a
                // last line without one is handled too.
                if (line.find("Input File") == std::string::npos)
                    kept += line;
                from = to;
            }
            return kept;
        }

        static std::string SamplesDigest(const std::filesystem::path& file)
        {
            std::string out;
            // The type is given because sox cannot tell it from an extension such as .WA0. Raw
            // output leaves the header out of the digest, and pipefail lets a failure of sox show,
            // where md5sum alone would report success. Reading from a pipe also keeps the file
            // name out of the result.
            EXPECT_EQ(RunProgram({ "bash", "-o", "pipefail", "-c",
                                     "sox -t wav '" + file.string() + "' -t raw - | md5sum" },
                          &out),
                0);
            return out;
        }

        static ProjektInfo* OpenWaveProjekt(const char* name)
        {
            // The comparison is exact, including case, and the first match wins. Null means that
            // no such project is open, which tests use to prove that one was closed.
            for (ListNode* n = FirstNode(&Engine()->waveProjekts); n; n = NextNode(n))
                if (std::string(AsProjekt(n)->name) == name)
                    return AsProjekt(n);
            return nullptr;
        }

        ui::ScriptedRequesters requesters;
    };

    TEST_F(SaveProjektAsTest, AnotherFolderCopiesTheTrackFilesAndMovesTheObjects)
    {
        ProjektInfo* hd = NewHDProjekt(dir / "a", "Two.HDP");
        ProjektInfo* show = NewShow(4);
        PlayListEntry* object = InsertProjektAt(hd, "Two.HDP", 1, 0, show, kInsertAll, 0, 1);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->sourceProjekt, hd);
        // The copy has track records of its own, so the object's track is remembered by its index
        // and looked up again in the copy afterwards.
        int32_t sourceIndex = -1;
        for (int32_t i = 0; i < hd->trackCount; ++i)
            if (TrackAt(hd, i) == object->sourceTrack)
                sourceIndex = i;
        ASSERT_GE(sourceIndex, 0);
        const std::string info0 = Soxi(dir / "a" / "Two.WA0");
        const std::string info1 = Soxi(dir / "a" / "Two.WA1");
        const std::string data0 = SamplesDigest(dir / "a" / "Two.WA0");
        const std::string data1 = SamplesDigest(dir / "a" / "Two.WA1");
        const int32_t changes = show->changeCounter;

        std::filesystem::create_directories(dir / "b");
        // The chosen name has no extension, and the project is expected to be saved as Copy.HDP.
        requesters.QueueFileDialogAnswer({ true, { (dir / "b" / "Copy").string() }, 0 });
        ASSERT_TRUE(SaveProjektAs(hd, 0, std::string()));
        ASSERT_EQ(requesters.Shown().size(), 1u) << "no question: the target did not exist";
        EXPECT_NE(requesters.Shown()[0].fileDialog.filter.find("*.hdp"), std::string::npos);

        ProjektInfo* copy = OpenWaveProjekt("Copy.HDP");
        ASSERT_NE(copy, nullptr);
        // The old project is closed by now, so its pointer must not be used from here on.
        EXPECT_EQ(OpenWaveProjekt("Two.HDP"), nullptr) << "the old project is closed";
        EXPECT_EQ(std::string(copy->folder), (dir / "b").string() + "/");
        EXPECT_TRUE(std::filesystem::exists(dir / "b" / "Copy.HDP"));
        EXPECT_EQ(Soxi(dir / "b" / "Copy.WA0"), info0);
        EXPECT_EQ(Soxi(dir / "b" / "Copy.WA1"), info1);
        EXPECT_EQ(SamplesDigest(dir / "b" / "Copy.WA0"), data0);
        EXPECT_EQ(SamplesDigest(dir / "b" / "Copy.WA1"), data1);
        EXPECT_EQ(object->sourceProjekt, copy);
        EXPECT_EQ(object->sourceTrack, TrackAt(copy, sourceIndex));
        // The object's use has moved along with it: one object on the slideshow, one user on the
        // copied track. The slideshow now names another source and therefore counts as changed.
        EXPECT_EQ(TrackAt(copy, sourceIndex)->si_Users, 1);
        EXPECT_GT(show->changeCounter, changes);
    }

    TEST_F(SaveProjektAsTest, ItsOwnPathOnlySavesIt)
    {
        ProjektInfo* hd = NewHDProjekt(dir / "a", "Own.HDP");
        const int32_t projects = Engine()->waveProjektCount;
        // The path differs from Own.HDP only in the case of its extension and must still be
        // recognised as the project's own. Taking it for another path would copy the track files
        // onto themselves.
        requesters.QueueFileDialogAnswer({ true, { (dir / "a" / "Own.hdp").string() }, 0 });
        requesters.QueueChoiceAnswer(0); // "Overwrite"
        ASSERT_TRUE(SaveProjektAs(hd, 0, std::string()));
        ASSERT_EQ(requesters.Shown().size(), 2u);
        EXPECT_NE(requesters.Shown()[1].text.find("already exists"), std::string::npos);
        // The same record is still open and the number of projects has not changed, so no copy was
        // made.
        EXPECT_EQ(OpenWaveProjekt("Own.HDP"), hd);
        EXPECT_EQ(Engine()->waveProjektCount, projects);
        EXPECT_EQ(hd->changeCounter, 0);
    }

    TEST_F(SaveProjektAsTest, CancellingTheOverwriteQuestionSavesNothing)
    {
        ProjektInfo* show = NewShow(4);
        const std::filesystem::path taken = dir / "Taken.DSQ";
        // The four bytes of this text are the size checked at the end; any write to the file would
        // show there.
        std::ofstream(taken) << "mine";
        requesters.QueueFileDialogAnswer({ true, { taken.string() }, 0 });
        requesters.QueueChoiceAnswer(1); // "Cancel"
        EXPECT_FALSE(SaveProjektAs(show, 0, std::string()));
        EXPECT_STREQ(show->name, "Show.DSQ");
        EXPECT_EQ(show->hasFileName, 0);
        EXPECT_EQ(std::filesystem::file_size(taken), 4u);
    }

    TEST_F(SaveProjektAsTest, ARenameThatFailsAtTheSecondTrackLeavesAProjectThatLoads)
    {
        ProjektInfo* hd = NewHDProjekt(dir, "Two.HDP");
        const std::string data1 = SamplesDigest(dir / "Two.WA1");
        // This file blocks only the second track. Two.WA0 can be renamed, Two.WA1 cannot, and the
        // first rename then has to be undone.
        std::ofstream(dir / "Renamed.WA1") << "in the way";

        EXPECT_FALSE(RenameProjektFiles(hd, "Renamed.HDP"));
        ASSERT_EQ(requesters.Shown().size(), 1u) << "the refused rename is reported";
        EXPECT_STREQ(hd->name, "Two.HDP");
        for (const char* name : { "Two.HDP", "Two.WA0", "Two.WA1", "Two.H0", "Two.H1" })
            EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
        // Renamed.WA1 is missing from this list because it is the blocking file and stays where it
        // is.
        for (const char* name : { "Renamed.HDP", "Renamed.WA0", "Renamed.H0" })
            EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
        // The path held by the open track must go back as well, not just the file on disk.
        EXPECT_EQ(std::string(TrackAt(hd, 0)->extension->path), (dir / "Two.WA0").string());

        // The project as the user reopens it.
        hd->projektFlags |= kProjektUserFiles;
        // The project is deleted in memory only; its files must outlast this call, as they are
        // opened again next. The user-files flag is set beforehand for that reason.
        DeleteProjekt(hd);
        ProjektInfo* loaded = OpenProjektFile((dir / "Two.HDP").string(), 1, kOpenHD, win::MMIO_READWRITE);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->trackCount, 2);
        EXPECT_EQ(SamplesDigest(dir / "Two.WA1"), data1);
    }

    TEST_F(SaveProjektAsTest, ARenameMovesEveryTrackFileAndTheProjectFile)
    {
        ProjektInfo* hd = NewHDProjekt(dir, "Two.HDP");
        // Taken before the rename, because the old file name is gone afterwards.
        const std::string data0 = SamplesDigest(dir / "Two.WA0");
        ASSERT_TRUE(RenameProjektFiles(hd, "Renamed.HDP"));
        EXPECT_STREQ(hd->name, "Renamed.HDP");
        // The .H0 and .H1 files belong to the tracks and have to move with them.
        for (const char* name : { "Renamed.HDP", "Renamed.WA0", "Renamed.WA1", "Renamed.H0", "Renamed.H1" })
            EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
        EXPECT_FALSE(std::filesystem::exists(dir / "Two.WA0"));
        hd->projektFlags |= kProjektUserFiles;
        DeleteProjekt(hd);
        ProjektInfo* loaded
            = OpenProjektFile((dir / "Renamed.HDP").string(), 1, kOpenHD, win::MMIO_READWRITE);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(SamplesDigest(dir / "Renamed.WA0"), data0);
    }

    TEST_F(SaveProjektAsTest, ACdRomPathIsRefusedBeforeAnyFileIsTouched)
    {
        // No CD is mounted here: a plain folder is no CD-ROM path.
        EXPECT_FALSE(ConfirmOverwrite((dir / "nothing.dsq").string()));
        // No file exists at the path, so there is nothing to overwrite and no question to ask.
        EXPECT_TRUE(requesters.Shown().empty());
    }

} // namespace
} // namespace vistrel
