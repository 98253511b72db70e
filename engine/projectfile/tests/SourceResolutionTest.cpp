// The search for a slideshow file's sources: the order of places, the
// sharing rules, the questions (Retry, Abort, Directory) answered by a
// script, the last pass from the media file, and a slideshow of sox sounds
// saved, closed and loaded again in a fresh engine.

#include "engine/projectfile/SourceResolution.h"

#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/EditingService.h"
#include "engine/services/FileOpenService.h"
#include "engine/wave/SoundImport.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    using testing::RunProgram;
    using testing::TempDir;

    class DocumentlessEditing : public EditingService {
    public:
        void OpenNewDocument() override { GlobalCreatedProjekt = CreateProjekt(GlobalNewProjekt, 0); }
    };

    // Records every open attempt (path, sharing, and whether the sources
    // were kept open meanwhile); opens through the engine's own opener when
    // `open` is set, else finds nothing.
    class RecordingOpener : public FileOpenService {
    public:
        RecordingOpener() { RegisterFileOpenService(this); }
        ~RecordingOpener() override { RegisterFileOpenService(nullptr); }

        ProjektInfo* OpenAnyFile(const std::string& path, int32_t loadFlag, bool report, int32_t kind,
            ProjektInfo* target, bool reuse, float tempo, int32_t options) override
        {
            tried.push_back(path);
            shared.push_back(reuse);
            keptOpen.push_back(KeepSourcesOpen);
            if (!open)
                return nullptr;
            return FileOpenService::OpenAnyFile(path, loadFlag, report, kind, target, reuse, tempo, options);
        }

        bool open = true;
        std::vector<std::string> tried;
        std::vector<bool> shared;
        std::vector<bool> keptOpen;
    };

    // A requester backend that "inserts a disc" when the question comes: a
    // new drive root appears, then it answers Retry (or Abort the second
    // time).
    class DiscInsertingRequesters final : public ui::RequesterBackend {
    public:
        explicit DiscInsertingRequesters(std::vector<std::string> rootsAfter)
            : m_rootsAfter(std::move(rootsAfter))
        {
            m_previous = ui::InstalledRequesterBackend();
            ui::SetRequesterBackend(this);
        }
        ~DiscInsertingRequesters() override { ui::SetRequesterBackend(m_previous); }

        int MessageBox(const std::string& text, const std::string&, win::UINT, int) override
        {
            boxes.push_back(text);
            return ui::IDOK;
        }
        int Choice(const std::string& text, const std::string&, const std::vector<std::string>&, int) override
        {
            questions.push_back(text);
            if (questions.size() > 1)
                return 1;
            SetDriveRootsForTests(m_rootsAfter);
            return 0;
        }
        bool FileDialog(ui::FileDialogRequest&) override { return false; }
        bool ColorDialog(win::COLORREF&) override { return false; }

        std::vector<std::string> boxes;
        std::vector<std::string> questions;

    private:
        ui::RequesterBackend* m_previous = nullptr;
        std::vector<std::string> m_rootsAfter;
    };

    class SourceResolutionTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_EQ(InitEngine(), 1);
            RegisterEditingService(&editing);
            Settings().Flags &= ~kOptionHalfRate;
            Settings().HDDirectory = (dir / "hd").string() + "/";
            std::filesystem::create_directories(dir / "hd");
            SetDriveRootsForTests(std::vector<std::string> { "/" });
        }
        void TearDown() override
        {
            CloseEverything();
            SetDriveRootsForTests(std::nullopt);
            RegisterEditingService(nullptr);
            ExitEngine();
        }

        static void CloseEverything()
        {
            EngineInfo* engine = Engine();
            if (!engine)
                return;
            while (ListNode* node = FirstNode(&engine->slideshows)) {
                ReleaseProjektCarriedChunks(AsProjekt(node));
                DeleteProjekt(AsProjekt(node));
            }
            while (ListNode* node = FirstNode(&engine->waveProjekts))
                DeleteProjekt(AsProjekt(node));
        }

        std::string Sox(const std::filesystem::path& path, const char* seconds = "0.5")
        {
            std::filesystem::create_directories(path.parent_path());
            EXPECT_EQ(RunProgram({ "sox", "-n", "-r", "44100", "-c", "1", "-b", "16", "-t", "wav",
                          path.string(), "synth", seconds, "sine", "440", "vol", "0.5" }),
                0);
            return path.string();
        }

        // A wave project held in memory with this folder and name.
        ProjektInfo* OpenWaveProjekt(const std::string& folder, const char* name)
        {
            NewProjektInfo info;
            InitNewProjektInfo(&info);
            info.kind = kProjektWave;
            info.sampleFlags = kSampleInMemory;
            info.length = 1000;
            info.name = name;
            info.folder = folder.c_str();
            return CreateProjekt(&info, kCreateNoOverview);
        }

        // A slideshow named "show.dsq" in `folder` (no tracks are needed
        // for the search itself).
        ProjektInfo* Slideshow(const std::filesystem::path& folder)
        {
            std::filesystem::create_directories(folder);
            Settings().ProjectPath = folder.string();
            Settings().ProjectName = "show";
            return NewSlideshow(0);
        }

        SourceEntry Entry(const std::string& folder, const std::string& name, uint16_t kind)
        {
            SourceEntry entry;
            entry.folder = folder;
            entry.name = name;
            entry.kind = kind;
            return entry;
        }

        static bool AnyShown(const ui::ScriptedRequesters& requesters, const std::string& text)
        {
            for (const auto& shown : requesters.Shown())
                if (shown.text.find(text) != std::string::npos)
                    return true;
            return false;
        }

        static size_t ChoicesShown(const ui::ScriptedRequesters& requesters)
        {
            size_t n = 0;
            for (const auto& shown : requesters.Shown())
                n += shown.kind == ui::RequestKind::Choice;
            return n;
        }

        DocumentlessEditing editing;
        TempDir dir;
    };

    // Three synthesizer entries show their message once, ask for no file
    // and count as resolved.
    TEST_F(SourceResolutionTest, SynthesizerEntriesShowTheirMessageOnceAndAskNothing)
    {
        ui::ScriptedRequesters requesters;
        RecordingOpener opener;
        ProjektInfo* show = Slideshow(dir / "shows");
        SourceEntry table[] = { Entry("/x", "a.SYN", 1), Entry("/x", "b.syn", 1), Entry("/x", "c.Syn", 1) };
        EXPECT_EQ(ResolveFileTable(show, table, (dir / "shows/show.dsq").string(), 3, 0), 0);
        EXPECT_TRUE(opener.tried.empty());
        size_t boxes = 0;
        for (const auto& shown : requesters.Shown())
            boxes += shown.text == TableText(2056);
        EXPECT_EQ(boxes, 1u);
        EXPECT_EQ(ChoicesShown(requesters), 0u);
        for (const SourceEntry& entry : table)
            EXPECT_EQ(entry.resolved, 1);
    }

    // A missing HD entry is looked for in the fixed order of places: its
    // folder (without the trailing backslash it was stored with), the
    // slideshow's folder, the ".WAV" sibling there, the read file's folder,
    // the plug-in folders, the read file's "Titles" folder and the folder
    // on each drive.
    TEST_F(SourceResolutionTest, MissingEntryIsLookedForInTheFixedOrderOfPlaces)
    {
        ui::ScriptedRequesters requesters;
        requesters.QueueChoiceAnswer(1); // Abort
        RecordingOpener opener;
        opener.open = false;
        SetDriveRootsForTests(std::vector<std::string> { "/", (dir / "cd").string() });
        ProjektInfo* show = Slideshow(dir / "shows");
        const std::string read = (dir / "takes/show.dsq").string();
        SourceEntry table[] = { Entry((dir / "stored").string() + "\\", "voice.hdp", 0) };
        EXPECT_EQ(ResolveFileTable(show, table, read, 1, 0), 1);

        const std::string plugIns = (ProgramFolder() / "PlugIns").string();
        const std::string d = dir.Path().string();
        const std::vector<std::string> expected { d + "/stored/voice.hdp", d + "/shows/voice.hdp",
            d + "/shows/voice.WAV", d + "/takes/voice.hdp", plugIns + "/voice.hdp",
            plugIns + "/Iris/voice.hdp", plugIns + "/Objects/voice.hdp", plugIns + "/Random/voice.hdp",
            plugIns + "/Slides/voice.hdp", plugIns + "/Symmetry/voice.hdp", plugIns + "/Wipe/voice.hdp",
            d + "/takes/Titles/voice.hdp", d + "/stored/voice.hdp", d + "/cd" + d + "/stored/voice.hdp" };
        ASSERT_GE(opener.tried.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(opener.tried[i], expected[i]) << "place " << i;
        for (bool kept : opener.keptOpen)
            EXPECT_TRUE(kept);
        EXPECT_FALSE(KeepSourcesOpen);
        EXPECT_EQ(RequestedFrameRate, -1.0);
        EXPECT_TRUE(AnyShown(requesters, "Cannot find file:\n'" + d + "/stored/voice.hdp'"));
    }

    // With no user to answer, the question is asked once and closed, which
    // aborts: the resolution ends with the entry left missing.
    TEST_F(SourceResolutionTest, WithNoUserToAnswerTheQuestionIsAskedOnceAndAborts)
    {
        ui::ScriptedRequesters requesters(ui::Unanswered::Closed);
        RecordingOpener opener;
        opener.open = false;
        SetDriveRootsForTests(std::vector<std::string> { "/" });
        ProjektInfo* show = Slideshow(dir / "shows");
        SourceEntry table[] = { Entry("C:\\Shows", "voice.wav", 1) };
        EXPECT_EQ(ResolveFileTable(show, table, (dir / "shows/show.dsq").string(), 1, 0), 1);
        EXPECT_EQ(ChoicesShown(requesters), 1u);
        EXPECT_EQ(table[0].resolved, 0);
        EXPECT_FALSE(KeepSourcesOpen);
    }

    // A file that is truly gone: each "Retry" that finds nothing asks once
    // more, and "Abort" ends the load with the entry left out.
    TEST_F(SourceResolutionTest, RetryThatStillFindsNothingAsksOnceMoreAndAbortEnds)
    {
        ui::ScriptedRequesters requesters(ui::Unanswered::Closed);
        requesters.QueueChoiceAnswer(0); // Retry
        requesters.QueueChoiceAnswer(0); // Retry
        requesters.QueueChoiceAnswer(1); // Abort
        RecordingOpener opener;
        opener.open = false;
        SetDriveRootsForTests(std::vector<std::string> { "/" });
        ProjektInfo* show = Slideshow(dir / "shows");
        SourceEntry table[] = { Entry("C:\\Shows", "voice.wav", 1) };
        EXPECT_EQ(ResolveFileTable(show, table, (dir / "shows/show.dsq").string(), 1, 0), 1);
        EXPECT_EQ(ChoicesShown(requesters), 3u);
        EXPECT_EQ(requesters.PendingAnswers(), 0u);
        EXPECT_EQ(table[0].resolved, 0);
        EXPECT_FALSE(KeepSourcesOpen);
    }

    // A requester that answers its default button by itself ("Retry" is the
    // first): the questions end after three fruitless retries, the entry
    // left out, whatever the requester answers.
    TEST_F(SourceResolutionTest, WithNoUserARequesterAnsweringItsDefaultStillEnds)
    {
        for (ui::Unanswered unanswered : { ui::Unanswered::Default, ui::Unanswered::Closed }) {
            ui::ScriptedRequesters requesters(unanswered);
            RecordingOpener opener;
            opener.open = false;
            SetDriveRootsForTests(std::vector<std::string> { "/" });
            ProjektInfo* show = Slideshow(dir / "shows");
            SourceEntry table[] = { Entry("C:\\Shows", "voice.wav", 1) };
            EXPECT_EQ(ResolveFileTable(show, table, (dir / "shows/show.dsq").string(), 1, 0), 1);
            EXPECT_LE(ChoicesShown(requesters), 3u);
            EXPECT_EQ(table[0].resolved, 0);
            EXPECT_FALSE(KeepSourcesOpen);
            CloseEverything();
        }
    }

    // A picture is never matched to an open wave project of its name (its
    // file is opened afresh, without sharing); a wave entry is.
    TEST_F(SourceResolutionTest, PictureEntryIsNeverSharedAndWaveEntryIs)
    {
        ui::ScriptedRequesters requesters;
        requesters.QueueChoiceAnswer(1); // Abort
        RecordingOpener opener;
        opener.open = false;
        const std::string folder = (dir / "media").string();
        ProjektInfo* wave = OpenWaveProjekt(folder, "song.hdp");
        ProjektInfo* picture = OpenWaveProjekt(folder, "beach.jpg");
        ProjektInfo* show = Slideshow(dir / "shows");
        SourceEntry table[] = { Entry(folder, "song.hdp", 0), Entry(folder, "beach.jpg", 4) };
        EXPECT_EQ(ResolveFileTable(show, table, (dir / "shows/show.dsq").string(), 2, 0), 1);
        EXPECT_EQ(wave->fileTableIndex, 0);
        EXPECT_EQ(picture->fileTableIndex, -1);
        EXPECT_EQ(table[0].resolved, 1);
        EXPECT_EQ(table[1].resolved, 0);
        ASSERT_FALSE(opener.tried.empty());
        EXPECT_EQ(opener.tried.front(), folder + "/beach.jpg");
        for (bool share : opener.shared)
            EXPECT_FALSE(share);
    }

    // An HD entry whose project file is gone opens from the ".WAV" beside
    // the slideshow (in whatever case the file has here).
    TEST_F(SourceResolutionTest, HDEntryOpensFromTheWavSiblingInTheSlideshowsFolder)
    {
        ui::ScriptedRequesters requesters;
        requesters.QueueChoiceAnswer(1); // Abort, should the question come
        ProjektInfo* show = Slideshow(dir / "shows");
        const std::string wav = Sox(dir / "shows/take.wav");
        SourceEntry table[] = { Entry((dir / "elsewhere").string(), "take.hdp", 0) };
        EXPECT_EQ(ResolveFileTable(show, table, (dir / "shows/show.dsq").string(), 1, 0), 0);
        EXPECT_EQ(ChoicesShown(requesters), 0u);
        ProjektInfo* source = nullptr;
        for (ListNode* node = FirstNode(&Engine()->waveProjekts); node; node = NextNode(node))
            if (AsProjekt(node)->fileTableIndex == 0)
                source = AsProjekt(node);
        ASSERT_NE(source, nullptr);
        EXPECT_STREQ(source->cdFile, wav.c_str());
        EXPECT_EQ(source->hasFileName, 1);
        EXPECT_EQ(source->changeCounter, 0);
        EXPECT_TRUE(source->projektFlags & kProjektUserFiles);
    }

    // With two entries missing the question names the second, with its CD
    // when the entry names one; Abort ends the questions.
    TEST_F(SourceResolutionTest, QuestionNamesTheLastMissingEntry)
    {
        struct Case {
            const char* cdName;
            std::string expected;
        };
        const std::string d = dir.Path().string();
        const Case cases[] = {
            { "", "Cannot find file:\n'" + d + "/b/two.jpg'" },
            { "HOLIDAY", "Cannot find file:\n'" + d + "/b/two.jpg'\nPlease insert CD-ROM 'HOLIDAY'!" },
        };
        for (const Case& c : cases) {
            ui::ScriptedRequesters requesters;
            requesters.QueueChoiceAnswer(1); // Abort
            ProjektInfo* show = Slideshow(dir / "shows");
            SourceEntry table[] = { Entry(d + "/a", "one.jpg", 4), Entry(d + "/b", "two.jpg", 4) };
            table[1].cdName = c.cdName;
            EXPECT_EQ(ResolveFileTable(show, table, d + "/shows/show.dsq", 2, 0), 2);
            ASSERT_EQ(ChoicesShown(requesters), 1u);
            const auto& question = requesters.Shown().back();
            EXPECT_EQ(question.text, c.expected);
            EXPECT_EQ(question.buttons, (std::vector<std::string> { "Retry", "Abort", "Directory" }));
            CloseEverything();
        }
    }

    // "Retry" after the disc went in finds the source in the same folder on
    // the new drive; a Windows folder is looked for below each drive.
    TEST_F(SourceResolutionTest, RetryFindsTheSourceOnANewlyInsertedDrive)
    {
        const std::filesystem::path disc = dir / "disc";
        const std::string wav = Sox(disc / "Photos/voice.wav");
        SetDriveRootsForTests(std::vector<std::string> { "/" });
        DiscInsertingRequesters requesters({ "/", disc.string() });
        ProjektInfo* show = Slideshow(dir / "shows");
        SourceEntry table[] = { Entry("D:\\Photos\\", "voice.wav", 0) };
        table[0].cdName = "HOLIDAY";
        EXPECT_EQ(ResolveFileTable(show, table, (dir / "shows/show.dsq").string(), 1, 0), 1);
        ASSERT_EQ(requesters.questions.size(), 1u);
        EXPECT_EQ(requesters.questions[0],
            "Cannot find file:\n'D:\\Photos\\voice.wav'\nPlease insert CD-ROM 'HOLIDAY'!");
        EXPECT_EQ(table[0].resolved, 1);
        ProjektInfo* source = nullptr;
        for (ListNode* node = FirstNode(&Engine()->waveProjekts); node; node = NextNode(node))
            if (AsProjekt(node)->fileTableIndex == 0)
                source = AsProjekt(node);
        ASSERT_NE(source, nullptr);
        EXPECT_STREQ(source->cdFile, wav.c_str());
        EXPECT_STREQ(source->cdVolumeLabel, "HOLIDAY");
    }

    // "Directory" asks for the file with the filter of its extension, opens
    // the chosen one and remembers its folder for the next entry.
    TEST_F(SourceResolutionTest, DirectoryOpensTheChosenFileAndRemembersItsFolder)
    {
        const std::string first = Sox(dir / "found/one.wav");
        Sox(dir / "found/two.wav");
        ui::ScriptedRequesters requesters;
        requesters.QueueChoiceAnswer(2); // Directory
        requesters.QueueFileDialogAnswer(ui::FileDialogAnswer { true, { first }, 0 });
        DialogFolders() = ImportDialogFolders {};
        ProjektInfo* show = Slideshow(dir / "shows");
        SourceEntry table[] = { Entry(dir.Path().string() + "/gone", "one.wav", 1),
            Entry(dir.Path().string() + "/gone", "two.wav", 1) };
        EXPECT_EQ(ResolveFileTable(show, table, (dir / "shows/show.dsq").string(), 2, 0), 2);
        EXPECT_EQ(table[0].resolved, 1);
        EXPECT_EQ(table[1].resolved, 1) << "the second is found in the remembered folder without a dialog";
        size_t dialogs = 0;
        for (const auto& shown : requesters.Shown())
            if (shown.kind == ui::RequestKind::FileDialog) {
                ++dialogs;
                EXPECT_EQ(shown.text, TableText(1855));
                EXPECT_EQ(shown.fileDialog.filter, TableText(1845));
            }
        EXPECT_EQ(dialogs, 1u);
        EXPECT_EQ(ChoicesShown(requesters), 1u);
        EXPECT_EQ(DialogFolders().rememberedMediaFolder, (dir / "found").string() + "/");
    }

    // "Directory" for an HD entry asks for the HD project with its own
    // filter, remembers the folder, and puts the HD folder setting back.
    TEST_F(SourceResolutionTest, DirectoryOpensTheChosenHDProjectAndKeepsTheHDFolder)
    {
        const std::string wav = Sox(dir / "moved/voice.wav");
        ProjektInfo* made = OpenProjektFile(wav, 1, kOpenWaveFile, win::MMIO_READ);
        ASSERT_NE(made, nullptr);
        DeleteProjekt(made);
        const std::string hdp = (dir / "moved/voice.HDP").string();
        ASSERT_TRUE(std::filesystem::exists(hdp)) << "opening the WAVE file in place wrote its HD project";
        const std::string hdFolder = Settings().HDDirectory;
        ui::ScriptedRequesters requesters;
        requesters.QueueChoiceAnswer(2); // Directory
        requesters.QueueFileDialogAnswer(ui::FileDialogAnswer { true, { hdp }, 0 });
        DialogFolders() = ImportDialogFolders {};
        ProjektInfo* show = Slideshow(dir / "shows");
        SourceEntry table[] = { Entry(dir.Path().string() + "/gone", "voice.HDP", 0) };
        EXPECT_EQ(ResolveFileTable(show, table, (dir / "shows/show.dsq").string(), 1, 0), 1);
        EXPECT_EQ(table[0].resolved, 1);
        ASSERT_EQ(ChoicesShown(requesters), 1u);
        const auto& dialog = requesters.Shown().back();
        ASSERT_EQ(dialog.kind, ui::RequestKind::FileDialog);
        EXPECT_EQ(dialog.fileDialog.filter, TableText(1842));
        EXPECT_EQ(dialog.fileDialog.fileName, "voice.HDP");
        EXPECT_EQ(DialogFolders().rememberedHDFolder, (dir / "moved").string() + "/");
        EXPECT_EQ(Settings().HDDirectory, hdFolder);
    }

    // After "Abort" an entry whose source is gone is opened from the media
    // file it was made from; its files stay the user's.
    TEST_F(SourceResolutionTest, LastPassOpensTheMediaFileAfterAbort)
    {
        const std::string wav = Sox(dir / "originals/song.wav");
        ui::ScriptedRequesters requesters;
        requesters.QueueChoiceAnswer(1); // Abort
        ProjektInfo* show = Slideshow(dir / "shows");
        SourceEntry table[] = { Entry(dir.Path().string() + "/gone", "song.hdp", 0) };
        table[0].mediaFolder = (dir / "originals").string() + "\\";
        table[0].mediaName = "song.wav";
        EXPECT_EQ(ResolveFileTable(show, table, (dir / "shows/show.dsq").string(), 1, 0), 1);
        EXPECT_EQ(ChoicesShown(requesters), 1u);
        EXPECT_EQ(table[0].resolved, 1);
        ProjektInfo* source = nullptr;
        for (ListNode* node = FirstNode(&Engine()->waveProjekts); node; node = NextNode(node))
            if (AsProjekt(node)->fileTableIndex == 0)
                source = AsProjekt(node);
        ASSERT_NE(source, nullptr);
        EXPECT_TRUE(source->projektFlags & kProjektUserFiles);
    }

    // A history that cannot be repeated is reported: by name for one entry,
    // in general for several; the sources are not used.
    TEST_F(SourceResolutionTest, RebuildThatCannotRepeatTheHistoryIsReported)
    {
        const std::string wav = Sox(dir / "originals/song.wav");
        for (int entries : { 1, 2 }) {
            ui::ScriptedRequesters requesters;
            requesters.QueueChoiceAnswer(1); // Abort
            ProjektInfo* show = Slideshow(dir / "shows");
            std::vector<SourceEntry> table;
            for (int i = 0; i < entries; ++i) {
                SourceEntry entry = Entry(dir.Path().string() + "/gone", i ? "b.hdp" : "a.hdp", 0);
                entry.mediaFolder = (dir / "originals").string();
                entry.mediaName = "song.wav";
                entry.history[0][0] = 33000; // a processing step
                table.push_back(entry);
            }
            EXPECT_EQ(
                ResolveFileTable(show, table.data(), (dir / "shows/show.dsq").string(), entries, 0), entries);
            const std::string report = entries == 1 ? "Could not apply all effects to object 'a.hdp'"
                                                    : "Could not apply all effects.";
            EXPECT_TRUE(AnyShown(requesters, report)) << entries;
            CloseEverything();
        }
    }

    // A folder on each drive: a Windows folder below every drive's root, a
    // native folder below its own drive moved to every other.
    TEST_F(SourceResolutionTest, FolderOnEachDrivePutsThePartBelowItsDriveUnderEveryRoot)
    {
        SetDriveRootsForTests(std::vector<std::string> { "/", "/media/cd/" });
        struct Case {
            const char* stored;
            std::vector<std::string> expected;
        };
        const Case cases[] = {
            { "D:\\Photos\\", { "/Photos", "/media/cd/Photos" } },
            { "c:\\", { "/", "/media/cd/" } },
            { "/media/cd/Photos", { "/Photos", "/media/cd/Photos" } },
            { "/home/u/pics/", { "/home/u/pics", "/media/cd/home/u/pics" } },
            { "/media/cdrom/x", { "/media/cdrom/x", "/media/cd/media/cdrom/x" } },
        };
        for (const Case& c : cases)
            EXPECT_EQ(FolderOnEachDrive(c.stored), c.expected) << c.stored;
        // The mounted volumes: the folder's own drive gives the folder back.
        SetDriveRootsForTests(std::nullopt);
        const std::vector<std::string> mounted = FolderOnEachDrive(dir.Path().string());
        EXPECT_NE(std::find(mounted.begin(), mounted.end(), dir.Path().string()), mounted.end());
    }

    TEST_F(SourceResolutionTest, FilterFollowsTheExtension)
    {
        const std::pair<const char*, long> cases[]
            = { { "a.WAV", 1845 }, { "a.mp3", 672 }, { "a.mid", 1865 }, { "a.wma", 2149 }, { "a.wmv", 184 },
                  { "a.avi", 178 }, { "a.mpg", 175 }, { "a.rm", 179 }, { "a.mov", 2278 }, { "a.asf", 176 },
                  { "a.bmp", 185 }, { "a.Jpg", 186 }, { "a.png", 1875 }, { "noextension", 1875 } };
        for (const auto& [name, filter] : cases) {
            EXPECT_EQ(FilterForExtension(name), filter) << name;
            EXPECT_NE(TableText(filter).find("|*.*||"), std::string::npos) << filter;
        }
    }

    // A slideshow of two sox sounds saved, closed and loaded again in a
    // fresh engine finds its sources and all its objects: the sources were
    // not open when it loaded.
    TEST_F(SourceResolutionTest, SavedSlideshowFindsItsSourcesInAFreshEngine)
    {
        ui::ScriptedRequesters requesters;
        const std::string a = Sox(dir / "media/a.wav", "1");
        const std::string b = Sox(dir / "media/b.wav", "2");
        ProjektInfo* show = Slideshow(dir / "shows");
        ASSERT_NE(show, nullptr);
        auto* track = reinterpret_cast<SampleInfo*>(FirstNode(&show->tracks));
        int32_t start = 0;
        for (const std::string& path : { a, b }) {
            ProjektInfo* source = OpenProjektFile(path, 1, kOpenWaveFile, win::MMIO_READ);
            ASSERT_NE(source, nullptr);
            source->hasFileName = 1;
            PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__, false);
            e->sourceProjekt = source;
            e->sourceTrack = reinterpret_cast<SampleInfo*>(FirstNode(&source->tracks));
            e->sourceEnd = source->length;
            e->start = start;
            e->end = start + source->length;
            start = e->end;
            std::snprintf(e->name, sizeof e->name, "%s", GetFileNameOfPath(path).c_str());
            AddTail(&track->playList, &e->node, &track->entryCount);
            LockSample(e->sourceTrack);
        }
        const std::string saved = (dir / "shows/saved.dsq").string();
        ASSERT_EQ(SaveProjektFile(show, saved, 0, 0), 1);

        CloseEverything();
        ExitEngine();
        ASSERT_EQ(InitEngine(), 1);
        // Undo copies need the editing library's object copies.
        Settings().UndoOptions &= ~1;
        // Should a source be missing, the question is answered with Abort.
        requesters.QueueChoiceAnswer(1);
        ProjektInfo* loaded = LoadProjekt(saved, 1, false);
        ASSERT_NE(loaded, nullptr);
        for (const auto& shown : requesters.Shown())
            ADD_FAILURE() << "unexpected: " << shown.text;
        auto* first = reinterpret_cast<SampleInfo*>(FirstNode(&loaded->tracks));
        ASSERT_EQ(first->entryCount, 2);
        const auto* one = reinterpret_cast<PlayListEntry*>(FirstNode(&first->playList));
        const auto* two = reinterpret_cast<PlayListEntry*>(NextNode(&one->node));
        EXPECT_STREQ(one->name, "a.wav");
        EXPECT_STREQ(two->name, "b.wav");
        EXPECT_EQ(one->end - one->start, 44100);
        EXPECT_EQ(two->end - two->start, 88200);
        // Opening a WAVE file in place left its HD project beside it.
        EXPECT_STREQ(one->sourceProjekt->name, "a.HDP");
        EXPECT_STREQ(two->sourceProjekt->name, "b.HDP");
        EXPECT_EQ(one->sourceProjekt->fileTableIndex, 0);
        EXPECT_EQ(two->sourceProjekt->fileTableIndex, 1);
    }

} // namespace
} // namespace vistrel
