/*
 * Runs the opening functions against a real engine with files made on the spot: waves from the sox
 * program and slideshows from the project saver. The fixture starts the engine and points the
 * folder settings at a temporary tree, while scripted requesters record messages and answer file
 * dialogs. The tests then compare three things after each open: the returned project, the engine's
 * project lists, and the folder settings with the current file name. Two plain tests at the end
 * cover the path split and the volume lookup without the engine.
 */
#include "shell/documents/OpenFiles.h"

#include "editing/EditingServices.h"
#include "editing/Rud4Doc.h"
#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/EditingService.h"
#include "engine/core/Pools.h"
#include "engine/core/Lists.h"
#include "platform/desktop/Volumes.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace shell {
namespace {

    using namespace vistrel;
    using vistrel::testing::RunProgram;
    using vistrel::testing::TempDir;

    // Tests share no files, as each gets its own temporary folder. Those that leave a project open
    // rely on TearDown to close it.
    class OpenFilesTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_EQ(InitEngine(), 1);
            RegisterEditingServices();
            // Three separate folders let a test tell from a setting which one it points at: user
            // files are never created in the folders the settings start with.
            std::filesystem::create_directories(dir / "hd");
            std::filesystem::create_directories(dir / "shows");
            std::filesystem::create_directories(dir / "user");
            // The closing slash matches the form in which SplitFolderAndName stores folders, so
            // settings can be compared as text.
            Settings().HDDirectory = (dir / "hd").string() + "/";
            Settings().VipDirectory = (dir / "shows").string() + "/";
            Settings().ProjectPath = (dir / "shows").string() + "/";
            Settings().ImportDirectory1 = (dir / "hd").string() + "/";
        }
        void TearDown() override
        {
            CurrentProjekt = nullptr;
            // Projects are closed while the editing service and the engine still exist; the
            // reverse order would leave the close without them.
            EXPECT_TRUE(CloseAllProjekts());
            RegisterEditingService(nullptr);
            ExitEngine();
        }

        // Makes a quarter of a second of 16-bit stereo, 11025 frames at 44100 Hz. The sox program
        // must be installed.
        std::string SoxWave(const std::string& name)
        {
            const std::string path = (dir / "user" / name).string();
            EXPECT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "0.25",
                          "sine", "440" }),
                0);
            return path;
        }

        // A slideshow written by the project-file saver, closed again.
        std::string SavedSlideshow(const std::string& name)
        {
            ProjektInfo* show = NewSlideshow(0);
            EXPECT_NE(show, nullptr);
            const std::string path = (dir / "user" / name).string();
            EXPECT_EQ(SaveProjektFile(show, path, 1, 0), 1);
            // Clears the change count before the close, so the helper leaves no project open and
            // the test starts with an empty engine.
            show->changeCounter = 0;
            EXPECT_EQ(CloseProjekt(show), 1);
            return path;
        }

        static int OpenProjektCount() { return Engine()->slideshowCount + Engine()->waveProjektCount; }

        // Compares addresses only and does not read through `project`, so it can be asked about
        // one that has been closed.
        static bool IsOpenSlideshow(const ProjektInfo* project)
        {
            for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
                if (AsProjekt(n) == project)
                    return true;
            return false;
        }

        // Gives a slideshow an object of its own: it is no longer untouched.
        static void Touch(ProjektInfo* show)
        {
            // Relies on a new slideshow having at least one track.
            auto* track = reinterpret_cast<SampleInfo*>(FirstNode(&show->tracks));
            // The entry is not marked as a placeholder here, which is what makes
            // GetReusableSingleProject refuse the slideshow.
            PlayListEntry* entry = CreatePlayListEntry(__FILE__, __LINE__, false);
            entry->start = 0;
            entry->end = 1000;
            // AddTail also gets the track's entry count, so list and count stay in step.
            AddTail(&track->playList, &entry->node, &track->entryCount);
            show->changeCounter = 1;
        }

        TempDir dir;
        ui::ScriptedRequesters requesters;
    };

    TEST_F(OpenFilesTest, SoxWaveOpensInPlaceAndKeepsTheHardDiskFolder)
    {
        const std::string path = SoxWave("tone.wav");
        // Taken before the open, because OpenAnyFile changes this setting for the duration of the
        // load.
        const std::string hd = Settings().HDDirectory;
        ProjektInfo* project = OpenAnyFile(path, 1, true, false, nullptr, false, 0.0f, 0);
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(project->kind, kProjektWave);
        EXPECT_EQ(project->rate, 44100);
        EXPECT_EQ(Settings().HDDirectory, hd);
        EXPECT_EQ(CurrentFileName(), "tone.wav");
        // In place: nothing was copied into the hard-disk folder, and the
        // user's file survives the project.
        EXPECT_TRUE(std::filesystem::is_empty(dir / "hd"));
        EXPECT_EQ(CloseProjekt(project), 1);
        EXPECT_TRUE(std::filesystem::exists(path));

        // The reuse flag gives the open project back instead of a second one.
        ProjektInfo* first = OpenAnyFile(path, 1, true, false, nullptr, false, 0.0f, 0);
        ASSERT_NE(first, nullptr);
        // Only the reuse argument differs from the call before; the same pointer and a count of 1
        // show that no second project was made.
        EXPECT_EQ(OpenAnyFile(path, 1, true, false, nullptr, true, 0.0f, 0), first);
        EXPECT_EQ(Engine()->waveProjektCount, 1);
    }

    TEST_F(OpenFilesTest, UnknownFileGivesBadFileFormatAndTouchesNothing)
    {
        // An untouched slideshow is the one state in which OpenSlideshow could close something, so
        // its survival below means the type check came first.
        ProjektInfo* show = NewSlideshow(0);
        ASSERT_NE(show, nullptr);
        const std::string path = (dir / "user" / "x.xyz").string();
        std::ofstream(path) << "nothing the program knows";
        EXPECT_EQ(OpenAnyFile(path, 1, true, false, nullptr, false, 0.0f, 0), nullptr);
        // Exactly one message: the file exists, so only the unknown type is reported.
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text,
            "Bad file format!\n\n" + path + "\n\nis of no kind ORVEL Vistrel opens.");
        EXPECT_EQ(requesters.Shown()[0].helpId, 1850);

        // Loading it as a slideshow says the same and closes nothing, though
        // the open slideshow is untouched and would be replaced.
        EXPECT_EQ(OpenSlideshow(path), nullptr);
        EXPECT_EQ(requesters.Shown().back().text,
            "Bad file format!\n\n" + path + "\n\nis not an ORVEL Vistrel slideshow.");
        EXPECT_TRUE(IsOpenSlideshow(show));
        EXPECT_EQ(OpenProjektCount(), 1);

        // A missing file is reported by the open and gives nothing either.
        EXPECT_EQ(OpenAnyFile((dir / "user" / "gone.wav").string(), 1, true, false, nullptr, false, 0.0f, 0),
            nullptr);
        EXPECT_EQ(OpenProjektCount(), 1);
    }

    TEST_F(OpenFilesTest, SavedSlideshowReplacesAnUntouchedNewOneOnly)
    {
        const std::string path = SavedSlideshow("saved.dsq");

        // Untouched new slideshow: replaced.
        ProjektInfo* fresh = NewSlideshow(0);
        ASSERT_NE(fresh, nullptr);
        // Confirms the precondition of the replacement; without it the checks below would not
        // exercise the closing.
        ASSERT_EQ(GetReusableSingleProject(), fresh);
        const std::string vip = Settings().VipDirectory;
        ProjektInfo* loaded = OpenSlideshow(path);
        ASSERT_NE(loaded, nullptr);
        EXPECT_FALSE(IsOpenSlideshow(fresh));
        EXPECT_TRUE(IsOpenSlideshow(loaded));
        EXPECT_EQ(Engine()->slideshowCount, 1);
        // The folder setting is back at its old value although the file came from the user folder,
        // while the current name did change.
        EXPECT_EQ(Settings().VipDirectory, vip);
        EXPECT_EQ(CurrentFileName(), "saved.dsq");

        // A changed slideshow stays beside the loaded one.
        Touch(loaded);
        EXPECT_EQ(GetReusableSingleProject(), nullptr);
        const std::string other = (dir / "user" / "other.dsq").string();
        // A second file name keeps the two loaded slideshows apart on disk.
        std::filesystem::copy_file(path, other);
        ProjektInfo* again = OpenSlideshow(other);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(IsOpenSlideshow(loaded));
        EXPECT_EQ(Engine()->slideshowCount, 2);
        // Clears the count that Touch set, so that TearDown can close this slideshow as unchanged.
        loaded->changeCounter = 0;
    }

    TEST_F(OpenFilesTest, SlideshowDialogLoadsTheChosenFileAndCancelChangesNothing)
    {
        const std::string path = SavedSlideshow("dialog.dsq");
        ProjektInfo* fresh = NewSlideshow(0);
        ASSERT_NE(fresh, nullptr);

        EXPECT_EQ(OpenSlideshowDialog(0), nullptr); // no answer queued: cancelled
        EXPECT_TRUE(IsOpenSlideshow(fresh));

        // The name without extension gets ".DSQ"; the file name is matched
        // by the file system as given, so save the upper-case name too.
        std::filesystem::copy_file(path, dir / "user" / "dialog.DSQ");
        // The answer names the file without extension, so the load succeeds only if the extension
        // is added before the file is looked up.
        requesters.QueueFileDialogAnswer({ true, { (dir / "user" / "dialog").string() }, 0 });
        ProjektInfo* loaded = OpenSlideshowDialog(0);
        ASSERT_NE(loaded, nullptr);
        EXPECT_FALSE(IsOpenSlideshow(fresh));
        EXPECT_EQ(Engine()->slideshowCount, 1);
        // Index 1 is the confirmed dialog; index 0 is the one cancelled above.
        const auto& dialog = requesters.Shown()[1].fileDialog;
        EXPECT_EQ(dialog.title, "Load slideshow...");
        // Checks that the folder ends in "shows" with no closing slash: for "/tmp/a/shows", 12
        // characters long, rfind gives 7, which is 12 - 5.
        EXPECT_EQ(dialog.folder.rfind("shows"), dialog.folder.size() - 5) << dialog.folder;
        // The dialog remembers the folder it was confirmed in.
        EXPECT_EQ(Settings().VipDirectory, (dir / "user").string() + "/");
    }

    TEST_F(OpenFilesTest, SlideshowDialogReplacesNothingWhilePlaybackRuns)
    {
        // Overrides only the one question the dialog asks before it opens.
        struct Playing : AudioService {
            bool IsPlaying() override { return true; }
        } playing;
        const std::string path = SavedSlideshow("p.dsq");
        RegisterAudioService(&playing);
        ProjektInfo* fresh = NewSlideshow(0);
        // Queued as a probe: had a dialog appeared, it would have used this answer up.
        requesters.QueueFileDialogAnswer({ true, { path }, 0 });
        EXPECT_EQ(OpenSlideshowDialog(0), nullptr);
        EXPECT_TRUE(IsOpenSlideshow(fresh));
        EXPECT_EQ(requesters.PendingAnswers(), 1u); // no dialog was shown
        // `playing` is local to this test, so it must be unregistered before it goes out of scope
        // and before TearDown closes projects.
        RegisterAudioService(nullptr);
    }

    TEST(SplitFolderAndName, GivesFolderWithSeparatorAndNameWithExtension)
    {
        struct Row {
            const char* path;
            const char* folder;
            const char* name;
        };
        // The rows cover a full path, a bare name with an empty folder, and a file in the root,
        // where the folder is the slash alone.
        const Row rows[] = {
            { "/home/u/show.dsq", "/home/u/", "show.dsq" },
            { "show.dsq", "", "show.dsq" },
            { "/show", "/", "show" },
        };
        for (const Row& row : rows) {
            // Filled beforehand, so that the bare name row proves the folder is overwritten with
            // nothing rather than skipped.
            std::string folder = "x";
            std::string name = "y";
            SplitFolderAndName(row.path, &folder, &name);
            EXPECT_EQ(folder, row.folder) << row.path;
            EXPECT_EQ(name, row.name) << row.path;
            std::string onlyName;
            // A null folder is skipped and the name still arrives.
            SplitFolderAndName(row.path, nullptr, &onlyName);
            EXPECT_EQ(onlyName, row.name);
        }
    }

    TEST(Volumes, OpticalFileSystemsAreIsoAndUdf)
    {
        EXPECT_TRUE(desktop::IsOpticalFileSystem("iso9660"));
        EXPECT_TRUE(desktop::IsOpticalFileSystem("UDF"));
        EXPECT_FALSE(desktop::IsOpticalFileSystem("ext4"));
        EXPECT_FALSE(desktop::IsOpticalFileSystem(""));
        TempDir dir;
        // Expects the temporary folder to lie on a volume that is not optical.
        auto volume = desktop::FindVolume(dir.Path().string());
        ASSERT_TRUE(volume.has_value());
        EXPECT_FALSE(volume->optical);
        EXPECT_FALSE(volume->rootPath.empty());
        // A path that does not exist gives no volume at all, which is why ReadCdVolumeLabel tests
        // for a value before it asks whether the volume is optical.
        EXPECT_FALSE(desktop::FindVolume((dir / "missing").string()).has_value());
    }

} // namespace
} // namespace shell
