/*
 * Follows project documents from creation through opening, saving and closing to deletion, and
 * checks the counts, globals and requesters left behind at each stage. A description goes in
 * through GlobalNewProjekt and the created project comes back through GlobalCreatedProjekt, so the
 * helpers set the first before they open a document and clear both afterwards. CloseProjekt then
 * answers 1 when the project is gone and 0 when it stays open. Answers to requesters are queued
 * before the call that asks, and the list of shown requests proves which questions came up. Each
 * test has an engine of its own, which lets it compare absolute project counts.
 */
#include "editing/Rud4Doc.h"

#include "editing/EditingServices.h"
#include "editing/Ranges.h"
#include "engine/core/EngineState.h"
#include "engine/core/Memory.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/wave/SoundImport.h"
#include "engine/samples/Tracks.h"
#include "engine/services/AudioService.h"
#include "engine/services/EditingService.h"
#include "platform/Clock.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    // A fixed time, so that the creation stamp of a new project can be compared exactly.
    constexpr int64_t kClock = 1700000000;
    // Button indices of the close question.
    constexpr int kSaveButton = 0;
    constexpr int kCancelButton = 1;
    constexpr int kDontSaveButton = 2;

    class Rud4DocTest : public ::testing::Test {
    protected:
        // A failed ASSERT here skips the test body, but GoogleTest still runs TearDown.
        void SetUp() override
        {
            ASSERT_EQ(InitEngine(), 1);
            RegisterEditingServices();
            SetClockForTests(kClock);
            // The undo settings are pinned because the first test expects exactly one undo copy.
            Settings().UndoOptions = 1;
            Settings().UndoDepth = 10;
        }
        void TearDown() override
        {
            // A test's audio service is a local of the test body and is already destroyed here.
            // The registration has to go before CloseAllProjekts, since closing a document calls
            // the audio service.
            RegisterAudioService(nullptr);
            CurrentProjekt = nullptr;
            // The editing service stays registered until the documents are closed. A project that
            // is still locked makes this check fail, so tests release their locks before they end.
            EXPECT_TRUE(CloseAllProjekts());
            SetClockForTests(std::nullopt);
            RegisterEditingService(nullptr);
            ExitEngine();
        }

        // A slideshow in a windowless document, named `name`.
        static ProjektInfo* OpenSlideshow(const char* name)
        {
            NewProjektInfo info;
            InitNewProjektInfo(&info);
            info.name = name;
            info.tracks = 2;
            info.length = 1000;
            // The global points at a local, so it must be cleared before this function returns.
            // The result is handed over in the other global and is null if nothing was created,
            // which callers have to check.
            GlobalNewProjekt = &info;
            Editing().OpenNewDocument();
            ProjektInfo* project = GlobalCreatedProjekt;
            GlobalNewProjekt = nullptr;
            GlobalCreatedProjekt = nullptr;
            return project;
        }

        // A wave project without a document, as slideshows use their sources.
        static ProjektInfo* OpenSource(const char* name)
        {
            NewProjektInfo info;
            InitNewProjektInfo(&info);
            info.kind = kProjektWave;
            info.name = name;
            info.length = 1000;
            // Calling CreateProjekt directly bypasses the document, so closing such a project
            // depends on its users and not on a document.
            return CreateProjekt(&info, 0);
        }


        // Answers requesters in place of a user and records them. Tests that loop over rows
        // declare a local one, so that the count of shown requests starts at zero for each row.
        ui::ScriptedRequesters requesters;
    };

    TEST_F(Rud4DocTest, NewSlideshowsAreNumberedAndFinishedWithMarkersAndOneUndoCopy)
    {
        ProjektInfo* first = NewSlideshow(0);
        ProjektInfo* second = NewSlideshow(0);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        // NewSlideshow returns the project itself and leaves both globals empty, while
        // OpenNewDocument leaves clearing them to its caller.
        EXPECT_EQ(GlobalNewProjekt, nullptr);
        EXPECT_EQ(GlobalCreatedProjekt, nullptr);
        int number = 0;
        // The first number is read from the name instead of being assumed, and only the step is
        // checked: New07.DSQ would have to be followed by New08.DSQ.
        ASSERT_EQ(std::sscanf(first->name, "New%2d.DSQ", &number), 1) << first->name;
        char expected[16];
        std::snprintf(expected, sizeof expected, "New%02d.DSQ", number + 1);
        EXPECT_STREQ(second->name, expected);
        EXPECT_STREQ(first->folder, Settings().ProjectPath.c_str());

        // Arranger mode 3: the preset of five tracks, SMPTE display.
        EXPECT_EQ(first->trackCount, GetTrackPreset(2)->trackCount);
        for (ListNode* node = FirstNode(&first->tracks); node; node = NextNode(node))
            EXPECT_EQ(reinterpret_cast<SampleInfo*>(node)->sampleFlags, 0x81);
        // 352800 samples at 44100 per second are 8 seconds.
        EXPECT_EQ(first->length, 352800);
        EXPECT_EQ(first->rate, 44100);
        EXPECT_EQ(first->created, kClock);
        EXPECT_EQ(first->timeFormat, 3);
        EXPECT_EQ(first->displayType, 1);
        EXPECT_EQ(first->snapMode, 2);
        // One grid step is one picture at 25 per second, 44100 / 25 = 1764 samples.
        EXPECT_EQ(first->gridLength, 44100 / 25.0);
        EXPECT_EQ(first->arrangerMode, 3);

        // The markers "S" and "E" enclose the whole slideshow, and the marked range takes its
        // limits from them: 0 to 352800.
        PlayListEntry* start = FindCursorEntry(first, "S");
        PlayListEntry* end = FindCursorEntry(first, "E");
        ASSERT_NE(start, nullptr);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(start->start, 0);
        EXPECT_EQ(end->start, 352800);
        EXPECT_TRUE(start->flags & kEntryAutoMarker);
        EXPECT_TRUE(end->flags & kEntryAutoMarker);
        EXPECT_EQ(first->markerCount, 2);
        EXPECT_EQ(first->markedRange.start, 0);
        EXPECT_EQ(first->markedRange.end, 352800);
        // The undo copy is made during creation, so it is there before the first edit.
        EXPECT_EQ(first->undoCount, 1);
        EXPECT_EQ(FindDocumentOf(first)->GetTitle(), first->name);
        EXPECT_TRUE(requesters.Shown().empty());
    }

    TEST_F(Rud4DocTest, NewSlideshowNeverHasMoreTracksThanLoadersAccept)
    {
        Engine()->defaultArrangerMode = 0;
        struct Row {
            int32_t choice;
            int32_t tracks;
        };
        // Choices 1, 2 and 3 all end at eight tracks. Choice 6 gives no track at all, and such a
        // slideshow must still be created and closed like the others.
        for (const Row row : { Row { 0, 5 }, Row { 1, 8 }, Row { 2, 8 }, Row { 3, 8 }, Row { 6, 0 } }) {
            Settings().ProjectTrackChoice = row.choice;
            // The flag leaves out the "S" and "E" markers, hence the marker count of 0 below.
            ProjektInfo* project = NewSlideshow(kFinishNoMarkers);
            ASSERT_NE(project, nullptr) << row.choice;
            EXPECT_EQ(project->trackCount, row.tracks) << row.choice;
            EXPECT_EQ(project->timeFormat, 6);
            EXPECT_EQ(project->displayType, 0);
            // 352800 / 16 = 22050 samples for one grid step, in contrast to the 1764 of arranger
            // mode 3.
            EXPECT_EQ(project->gridLength, 352800 / 16.0);
            EXPECT_EQ(project->markerCount, 0);
            EXPECT_EQ(CloseProjekt(project), 1);
        }
    }

    TEST_F(Rud4DocTest, NewDocumentWithoutDescriptionFailsWithItsMessage)
    {
        CRud4Doc doc;
        // The document's address merely serves as a stale value that is not null. It shows that a
        // failing OnNewDocument clears the result, so that a caller cannot mistake an older
        // project for a new one.
        GlobalCreatedProjekt = reinterpret_cast<ProjektInfo*>(&doc);
        EXPECT_FALSE(doc.OnNewDocument());
        EXPECT_EQ(GlobalCreatedProjekt, nullptr);
        EXPECT_EQ(doc.Projekt(), nullptr);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text, "No GlobalNewProjekt in OnNewDocument");
    }

    TEST_F(Rud4DocTest, DocumentHoldsOneProjectAndDeletesItWithItself)
    {
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.kind = kProjektWave;
        info.name = "Voice.RAP";
        info.rate = 22050;
        info.length = 500;
        // The description stays set until after the second OnNewDocument, so that call cannot fail
        // for want of a description.
        GlobalNewProjekt = &info;
        {
            CRud4Doc doc;
            int frame = 0;
            // The address of an int stands in for a window. It has to be set before OnNewDocument,
            // because the project takes over the frame while it is created.
            doc.SetFrame(&frame);
            ASSERT_TRUE(doc.OnNewDocument());
            ASSERT_NE(doc.Projekt(), nullptr);
            EXPECT_EQ(GlobalCreatedProjekt, doc.Projekt());
            EXPECT_EQ(doc.Projekt()->frameWindow, &frame);
            // The title of a wave project carries the sample rate behind the name, and the project
            // keeps the same text; the title of a slideshow is its name alone.
            EXPECT_EQ(doc.GetTitle(), "Voice.RAP 22050 Hz");
            EXPECT_STREQ(doc.Projekt()->titleText, "Voice.RAP 22050 Hz");
            EXPECT_EQ(FirstTrack(doc.Projekt())->views[0][kViewActive], 1);
            // The document already holds a project, so the second call fails. It clears
            // GlobalCreatedProjekt but leaves the first project alone, and the count stays at 1.
            EXPECT_FALSE(doc.OnNewDocument());
            EXPECT_EQ(GlobalCreatedProjekt, nullptr);
            EXPECT_EQ(Engine()->waveProjektCount, 1);
        }
        GlobalNewProjekt = nullptr;
        // The document's destructor ran at the end of the block and deleted the project. The
        // memory counter shows that the record itself was freed, not just taken off the list.
        EXPECT_EQ(Engine()->waveProjektCount, 0);
        EXPECT_EQ(MemTypeCounter(kMemProjektInfo), 0);
    }

    TEST_F(Rud4DocTest, OpeningThroughTheFrameworkNeverKeepsTheDocument)
    {
        const vistrel::testing::TempDir folder;
        const std::string path = (folder / "a.dsq").string();
        CRud4Doc doc;
        // The three calls cover a file that does not exist, a name of 300 characters and a null
        // path.
        EXPECT_FALSE(doc.OnOpenDocument(path.c_str()));
        EXPECT_FALSE(doc.OnOpenDocument(std::string(300, 'a').c_str()));
        EXPECT_FALSE(doc.OnOpenDocument(nullptr));
        // Saving reports success even though this document holds no project.
        EXPECT_TRUE(doc.OnSaveDocument(path.c_str()));
    }

    TEST_F(Rud4DocTest, OpeningASlideshowFileGivesItADocumentOfItsOwn)
    {
        ProjektInfo* saved = OpenSlideshow("Trip.DSQ");
        ASSERT_NE(saved, nullptr);
        const vistrel::testing::TempDir folder;
        // The folder must be set before saving, since the file is written as folder plus name.
        // Saving also resets the change counter, so the close that follows needs no queued answer.
        std::snprintf(saved->folder, sizeof saved->folder, "%s", folder.Path().c_str());
        ASSERT_TRUE(SaveProjekt(saved, 0));
        ASSERT_EQ(CloseProjekt(saved), 1);

        CRud4Doc doc;
        // False does not mean that the file failed to load: the slideshow is open in a different
        // document, and the one the framework offered stays empty.
        EXPECT_FALSE(doc.OnOpenDocument((folder / "Trip.DSQ").c_str()));
        EXPECT_EQ(doc.Projekt(), nullptr);
        ASSERT_EQ(Engine()->slideshowCount, 1);
        // The cast works because the list node is the first thing in a project record.
        ProjektInfo* opened = reinterpret_cast<ProjektInfo*>(FirstNode(&Engine()->slideshows));
        EXPECT_NE(FindDocumentOf(opened), nullptr);
        EXPECT_EQ(opened->trackCount, 2);
        EXPECT_EQ(opened->changeCounter, 0);
    }

    TEST_F(Rud4DocTest, ClipboardSlideshowsCloseWithoutAQuestion)
    {
        // The names differ in case on purpose, as the comparison must ignore it.
        for (const char* name : { "Clip", "VirtClip", "virtclip", "CLIP" }) {
            ProjektInfo* project = OpenSlideshow(name);
            ASSERT_NE(project, nullptr);
            // A slideshow with changes would normally ask, so only the name can explain why no
            // question appears.
            project->changeCounter = 3;
            EXPECT_EQ(CloseProjekt(project), 1) << name;
        }
        EXPECT_TRUE(requesters.Shown().empty());
        EXPECT_EQ(Engine()->slideshowCount, 0);
    }

    TEST_F(Rud4DocTest, ChangedSlideshowAsksBeforeItCloses)
    {
        struct Row {
            const char* name;
            int button;
            bool closes;
        };
        const Row rows[] = {
            { "cancel", kCancelButton, false },
            { "save", kSaveButton, true },
            { "don't save", kDontSaveButton, true },
        };
        const vistrel::testing::TempDir folder;
        for (const Row& row : rows) {
            ui::ScriptedRequesters local;
            ProjektInfo* project = OpenSlideshow("Trip.DSQ");
            ASSERT_NE(project, nullptr);
            std::snprintf(project->folder, sizeof project->folder, "%s", folder.Path().c_str());
            // With a file name on record, "Save" writes straight to folder and name. Without it a
            // file dialog would follow and the single expected request would become two.
            project->hasFileName = 1;
            project->changeCounter = 1;
            local.QueueChoiceAnswer(row.button);
            EXPECT_EQ(CloseProjekt(project), row.closes ? 1 : 0) << row.name;
            ASSERT_EQ(local.Shown().size(), 1u) << row.name;
            EXPECT_EQ(local.Shown()[0].kind, ui::RequestKind::Choice);
            EXPECT_EQ(local.Shown()[0].buttons.size(), 3u);
            EXPECT_EQ(FindDocumentOf(project) != nullptr, !row.closes) << row.name;
            EXPECT_EQ(std::filesystem::exists(folder / "Trip.DSQ"), row.button == kSaveButton) << row.name;
            // After "Cancel" the slideshow is still open. Setting the counter back to 0 lets it
            // close quietly, so the number of shown requests stays at 1.
            if (!row.closes) {
                project->changeCounter = 0;
                EXPECT_EQ(CloseProjekt(project), 1);
                EXPECT_EQ(local.Shown().size(), 1u) << "an unchanged slideshow closes without a question";
            }
            // The "save" row leaves a file that the "don't save" row would otherwise find and take
            // for its own. Removing a file that does not exist is no error.
            std::filesystem::remove(folder / "Trip.DSQ");
        }
        EXPECT_EQ(Engine()->slideshowCount, 0);
    }

    TEST_F(Rud4DocTest, SlideshowThatNeverHadAFileNameAsksForOneBeforeItIsSaved)
    {
        const vistrel::testing::TempDir folder;
        struct Row {
            const char* name;
            bool confirmed;
            const char* chosen; ///< file name the user types, in `folder`
            bool closes;
            const char* file; ///< the file written, or null
        };
        // A name without an extension gets ".DSQ", while one that has it keeps the spelling the
        // user typed.
        const Row rows[] = {
            { "chosen without extension", true, "Holiday", true, "Holiday.DSQ" },
            { "chosen with extension", true, "Beach.dsq", true, "Beach.dsq" },
            { "cancelled", false, "", false, nullptr },
        };
        for (const Row& row : rows) {
            ui::ScriptedRequesters local;
            ProjektInfo* project = OpenSlideshow("New01.DSQ");
            ASSERT_NE(project, nullptr);
            // This folder does not exist, so the project can only end up on disk if the path
            // chosen in the dialog replaces it.
            std::snprintf(project->folder, sizeof project->folder, "%s", "/nonexistent/start");
            project->changeCounter = 1;
            local.QueueChoiceAnswer(kSaveButton);
            ui::FileDialogAnswer answer;
            answer.confirmed = row.confirmed;
            if (row.confirmed)
                answer.paths = { (folder / row.chosen).string() };
            // Two answers are waiting now, and they are used in the order of the requests: the
            // close question is entry 0 and the file dialog entry 1.
            local.QueueFileDialogAnswer(answer);

            EXPECT_EQ(CloseProjekt(project), row.closes ? 1 : 0) << row.name;
            ASSERT_EQ(local.Shown().size(), 2u) << row.name;
            const ui::ShownRequest& dialog = local.Shown()[1];
            EXPECT_EQ(dialog.kind, ui::RequestKind::FileDialog);
            EXPECT_FALSE(dialog.fileDialog.open) << row.name;
            EXPECT_EQ(dialog.fileDialog.fileName, "New01.DSQ");
            EXPECT_EQ(dialog.fileDialog.folder, "/nonexistent/start");
            EXPECT_NE(dialog.fileDialog.filter.find("*.dsq"), std::string::npos);
            // The program asks before it overwrites (ConfirmOverwrite), not the dialog.
            EXPECT_FALSE(dialog.fileDialog.flags & ui::OFN_OVERWRITEPROMPT);
            if (row.file) {
                // The written file is a project file of the RIFF form "PRDL".
                std::string out;
                // Of the 12 bytes read, 0 to 3 are the RIFF tag, 4 to 7 the size, which is
                // skipped, and 8 to 11 the form. The blank and the line break in the expected text
                // come from print.
                ASSERT_EQ(vistrel::testing::RunProgram({ "python3", "-c",
                                                           "import sys; d=open(sys.argv[1],'rb').read(12); "
                                                           "print(d[:4].decode(), d[8:].decode())",
                                                           (folder / row.file).string() },
                              &out),
                    0)
                    << row.name;
                EXPECT_EQ(out, "RIFF PRDL\n") << row.name;
                std::filesystem::remove(folder / row.file);
            } else {
                // Cancelling the dialog must leave name, folder, file name flag and change counter
                // as they were, or a later save would go to the wrong place or be left out.
                EXPECT_STREQ(project->name, "New01.DSQ");
                EXPECT_STREQ(project->folder, "/nonexistent/start");
                EXPECT_EQ(project->hasFileName, 0);
                EXPECT_EQ(project->changeCounter, 1);
                project->changeCounter = 0;
                EXPECT_EQ(CloseProjekt(project), 1);
            }
            // An empty folder also rules out any temporary or extra file beside the project file.
            EXPECT_TRUE(std::filesystem::is_empty(folder.Path())) << row.name;
        }
    }

    // Playback and recording as the tests see them: playing until stopped.
    class PlayingAudio final : public AudioService {
    public:
        bool IsPlaying() override { return playing; }
        void StopPlayback() override
        {
            // Calls are counted even when nothing plays any more, which makes the stop during
            // document destruction visible.
            ++stops;
            playing = false;
        }
        void CloseRecorderForProjekt(ProjektInfo* project) override { recorderClosedFor.push_back(project); }

        bool playing = true;
        int stops = 0;
        // The pointers serve only for comparison, as a project may be deleted after its entry was
        // added.
        std::vector<ProjektInfo*> recorderClosedFor;
    };

    // The first close finds playback running, stops it and returns 0 before it asks or touches the
    // recorder. The second finds it stopped, asks, closes the recorder and destroys the document,
    // which stops playback again and brings the count to 2.
    TEST_F(Rud4DocTest, ClosingWhilePlayingOnlyStopsPlaybackAndASecondCloseProceeds)
    {
        PlayingAudio audio;
        RegisterAudioService(&audio);
        ProjektInfo* project = OpenSlideshow("Live.DSQ");
        ASSERT_NE(project, nullptr);
        project->changeCounter = 1;

        EXPECT_EQ(CloseProjekt(project), 0);
        EXPECT_EQ(audio.stops, 1);
        EXPECT_NE(FindDocumentOf(project), nullptr);
        EXPECT_TRUE(requesters.Shown().empty()) << "no question while playing";
        EXPECT_TRUE(audio.recorderClosedFor.empty());

        // Queued only now, because the first close must not ask and so must not use up an answer.
        requesters.QueueChoiceAnswer(kDontSaveButton);
        EXPECT_EQ(CloseProjekt(project), 1);
        EXPECT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(audio.recorderClosedFor, std::vector<ProjektInfo*> { project })
            << "the recorder is closed for the project before its document goes";
        EXPECT_EQ(audio.stops, 2) << "destroying the document stops playback before the project is deleted";
        EXPECT_EQ(Engine()->slideshowCount, 0);
    }

    TEST_F(Rud4DocTest, ProjectInUseIsKeptNotFreed)
    {
        ProjektInfo* slideshow = OpenSlideshow("Busy.DSQ");
        ProjektInfo* source = OpenSource("Song.RAP");
        ASSERT_NE(slideshow, nullptr);
        ASSERT_NE(source, nullptr);
        // A locked sample counts as a use of its project. While the locks last, both single closes
        // and the closing of everything are refused, without a question.
        LockSample(FirstTrack(slideshow));
        LockSample(FirstTrack(source));

        EXPECT_EQ(CloseProjekt(slideshow), 0);
        EXPECT_EQ(CloseProjekt(source), 0);
        EXPECT_FALSE(CloseAllProjekts());
        EXPECT_EQ(Engine()->slideshowCount, 1);
        EXPECT_EQ(Engine()->waveProjektCount, 1);
        EXPECT_TRUE(requesters.Shown().empty());

        UnLockSample(FirstTrack(slideshow));
        UnLockSample(FirstTrack(source));
        EXPECT_TRUE(CloseAllProjekts());
    }

    TEST_F(Rud4DocTest, ClosingASlideshowClosesTheSourcesOnlyItUsed)
    {
        ProjektInfo* slideshow = OpenSlideshow("Show.DSQ");
        ProjektInfo* used = OpenSource("Used.RAP");
        ProjektInfo* unused = OpenSource("Unused.RAP");
        ProjektInfo* current = OpenSource("Current.RAP");
        ASSERT_NE(slideshow, nullptr);
        ASSERT_NE(unused, nullptr);
        // The lock stands for another user of this source, so it must survive the close of the
        // slideshow. The other two sources have no users.
        LockSample(FirstTrack(used));
        CurrentProjekt = current;
        // While this flag is set CloseUnusedProjekts closes nothing and all three sources stay. It
        // has to be cleared again before the slideshow closes, or its sources would stay open too.
        KeepSourcesOpen = true;
        CloseUnusedProjekts();
        EXPECT_EQ(Engine()->waveProjektCount, 3);
        KeepSourcesOpen = false;

        EXPECT_EQ(CloseProjekt(slideshow), 1);
        EXPECT_EQ(Engine()->waveProjektCount, 1) << "a current project without a document of its own is closed with the rest";
        EXPECT_EQ(reinterpret_cast<ProjektInfo*>(FirstNode(&Engine()->waveProjekts)), used);
        // Without this the closing of everything in TearDown would be refused.
        UnLockSample(FirstTrack(used));
    }

    // An undo copy of a slideshow closes the sources nothing uses, never a
    // wave project the user has open in a document of its own.
    TEST_F(Rud4DocTest, UndoCopyLeavesWaveProjectsWithADocumentOpen)
    {
        ProjektInfo* slideshow = OpenSlideshow("Show.DSQ");
        ASSERT_NE(slideshow, nullptr);
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.kind = kProjektWave;
        info.name = "Voice.rap";
        info.length = 1000;
        // The same steps as in OpenSlideshow, but with a wave description, because OpenSource
        // gives its project no document.
        GlobalNewProjekt = &info;
        Editing().OpenNewDocument();
        ProjektInfo* voice = GlobalCreatedProjekt;
        GlobalNewProjekt = nullptr;
        GlobalCreatedProjekt = nullptr;
        ASSERT_NE(voice, nullptr);
        ASSERT_NE(FindDocumentOf(voice), nullptr);
        // With changes pending, an attempt to close this project would show a question, which the
        // check after the undo copy would catch.
        voice->changeCounter = 2;
        ProjektInfo* source = OpenSource("Source.RAP");
        ASSERT_NE(source, nullptr);
        CurrentProjekt = slideshow;

        // Two wave projects are open at this point. Making the copy closes the one without a
        // document, and the count falls to 1.
        ASSERT_NE(CreateUndoProjekt(slideshow), nullptr);
        EXPECT_TRUE(requesters.Shown().empty());
        ASSERT_EQ(Engine()->waveProjektCount, 1);
        EXPECT_EQ(reinterpret_cast<ProjektInfo*>(FirstNode(&Engine()->waveProjekts)), voice);

        // Closing everything still closes the document, unchanged now.
        voice->changeCounter = 0;
        CurrentProjekt = nullptr;
        EXPECT_TRUE(CloseAllProjekts());
        EXPECT_EQ(Engine()->waveProjektCount, 0);
    }

    TEST_F(Rud4DocTest, AuxiliaryPicturesAreFreedWhenEverythingCloses)
    {
        ProjektInfo* black = OpenSource("black.bmp");
        ASSERT_NE(black, nullptr);
        // A lock makes CloseAllProjekts refuse an ordinary source such as Song.RAP. Here only the
        // name differs, and the picture is closed in spite of its user.
        LockSample(FirstTrack(black));
        EXPECT_TRUE(CloseAllProjekts());
        EXPECT_EQ(Engine()->waveProjektCount, 0);
    }

    TEST_F(Rud4DocTest, SavingWritesTheSlideshowAndNeverPretends)
    {
        ProjektInfo* slideshow = OpenSlideshow("Show.DSQ");
        ProjektInfo* source = OpenSource("Song.RAP");
        slideshow->changeCounter = 2;
        const vistrel::testing::TempDir folder;
        // The parent folder exists but "missing" does not, so the file cannot be created. The
        // change counter must keep its 2, or the unsaved work would later close without a
        // question.
        std::snprintf(slideshow->folder, sizeof slideshow->folder, "%s/missing", folder.Path().c_str());
        EXPECT_FALSE(SaveProjekt(slideshow, 0)) << "a folder that does not exist";
        EXPECT_EQ(slideshow->changeCounter, 2);
        std::snprintf(slideshow->folder, sizeof slideshow->folder, "%s", folder.Path().c_str());
        EXPECT_TRUE(SaveProjekt(slideshow, 0));
        EXPECT_EQ(slideshow->changeCounter, 0);
        EXPECT_TRUE(std::filesystem::exists(folder / "Show.DSQ"));
        // With changes pending, the refusal for the slideshow below cannot be read as "nothing to
        // save"; it is refused because it is no wave project.
        slideshow->changeCounter = 2;
        EXPECT_FALSE(SaveProjekt(nullptr, 0));
        EXPECT_TRUE(SaveWaveProjektIfFlagged(source)) << "a wave project in memory has nothing to save";
        EXPECT_FALSE(SaveWaveProjektIfFlagged(slideshow));
        // TearDown closes this slideshow with no answer queued, so it must count as unchanged.
        slideshow->changeCounter = 0;
    }

    TEST_F(Rud4DocTest, CaptionIsTheBareFileName)
    {
        // Only the last extension is dropped, and the earlier dot stays part of the caption.
        ProjektInfo* project = OpenSlideshow("Summer.holiday.DSQ");
        EXPECT_EQ(ProjektCaptionText(project), "Summer.holiday");
        // The new name has 304 characters, and the caption comes out at 255. A null project gives
        // an empty caption.
        RenameProjekt(project, (std::string(300, 'x') + ".DSQ").c_str());
        EXPECT_EQ(ProjektCaptionText(project).size(), 255u);
        EXPECT_EQ(ProjektCaptionText(nullptr), "");
    }

    TEST_F(Rud4DocTest, SlideshowLengthFollowsItsObjectsAndAutomaticMarkers)
    {
        ProjektInfo* project = OpenSlideshow("Length.DSQ");
        ASSERT_NE(project, nullptr);
        // Sixteen grid steps of 22050 samples make 352800, the least length that an update gives
        // the slideshow.
        project->gridLength = 22050.0;
        project->length = 1000;
        PlayListEntry* start = NewCursorEntry(project, 0, "S", nullptr);
        PlayListEntry* end = NewCursorEntry(project, 500, "E", nullptr);
        // The flag allows UpdateProjektLength to move a marker along with the length. The end
        // marker therefore goes from 500 to 352800 in the first update.
        start->flags |= kEntryAutoMarker;
        end->flags |= kEntryAutoMarker;

        UpdateProjektLength(project, false);
        EXPECT_EQ(project->length, 352800);
        EXPECT_EQ(end->start, 352800);
        EXPECT_EQ(project->markedRange.start, 0);
        EXPECT_EQ(project->markedRange.end, 352800);

        // An object behind four bars lengthens the slideshow; the automatic
        // end follows it.
        PlayListEntry* object = CreatePlayListEntry(__FILE__, __LINE__, false);
        object->start = 300000;
        object->end = 400000;
        // The entry count is passed along so that it grows together with the list.
        AddTail(&FirstTrack(project)->playList, &object->node, &FirstTrack(project)->entryCount);
        UpdateProjektLength(project, false);
        EXPECT_EQ(project->length, 400000);
        EXPECT_EQ(end->start, 400000);

        // A start marker the user placed behind the end goes back to 0.
        object->end = 350000;
        start->flags &= ~kEntryAutoMarker;
        // The marker is taken out before its position changes and is then sorted in again, which
        // keeps the list in order. No counter is passed because the same node goes straight back;
        // the CheckList at the end confirms that the count still fits.
        RemoveNode(&start->node, nullptr);
        start->start = start->end = 380000;
        InsertCursorSorted(project, start);
        end->flags &= ~kEntryAutoMarker;
        // The end marker moves from 400000 to 360000 in place, so the start at 380000 now lies
        // behind it.
        end->start = end->end = 360000;
        UpdateProjektLength(project, false);
        EXPECT_EQ(project->length, 400000) << "never shorter unless forced";
        EXPECT_EQ(start->start, 0);
        EXPECT_EQ(project->markedRange.end, 360000);
        // When forced, the length falls from 400000 to 352800, because the object ends at 350000,
        // below the minimum. The user's end marker at 360000 does not hold the length up.
        UpdateProjektLength(project, true);
        EXPECT_EQ(project->length, 352800);
        EXPECT_TRUE(CheckList(&project->markers, project->markerCount));
    }

} // namespace
} // namespace vistrel
