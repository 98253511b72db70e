/*
 * Sends the document's commands by number and checks what they leave in the slideshow, in the undo
 * list and in the state shown for a menu item. Most tests open a document through the editing
 * service, put generated sounds or hand-made picture objects on its tracks, select some and then
 * dispatch a command. OnCmdMsg and DispatchDocumentCommand carry commands out, while
 * QueryDocumentCommand tells whether an item is enabled or checked. Settings, mouse mode, frame
 * rate and registered services belong to the whole program, so the fixture or the test that
 * changes them has to put them back or set them anew.
 */
#include "editing/ArrangementQueries.h"
#include "editing/ClipboardProjekts.h"
#include "editing/DocumentCommands.h"

#include "editing/DocumentWindowService.h"
#include "editing/DropFiles.h"
#include "editing/EffectParameters.h"
#include "editing/PictureEffectCommands.h"
#include "editing/RubberCurveEditing.h"
#include "editing/VideoFrameStep.h"
#include "editing/Markers.h"
#include "editing/EditingServices.h"
#include "editing/ObjectDrag.h"
#include "editing/PlaceSources.h"
#include "editing/PlugInSlotMenuFlag.h"
#include "editing/RasterCommands.h"
#include "editing/TrackObjects.h"
#include "editing/Rud4Doc.h"
#include "editing/SelectionCommands.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/Objects.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/EditingService.h"
#include "engine/services/PicturesService.h"
#include "engine/services/VideoService.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace vistrel {
namespace {

    // Counts what the commands ask of the windows.
    class CountingWindows : public DocumentWindowService {
    public:
        // Reading the mode also ends it. A command that asks is therefore held back once, and the
        // same command sent again is carried out.
        bool LeaveHelpMode() override
        {
            const bool was = helpMode;
            helpMode = false;
            return was;
        }
        void RedrawProjektWindow(ProjektInfo*) override { ++redraws; }
        bool helpMode = false;
        int redraws = 0;
    };

    class DocumentCommandsTest : public testing::SlideshowPlacingTest {
    protected:
        void SetUp() override
        {
            SlideshowPlacingTest::SetUp();
            Settings().UndoOptions = 1;
            Settings().UndoDepth = 10;
            // The value includes bit 0x80, the menu state switch that the range rules look at. A
            // test that clears the bit may leave it cleared, because this line sets it again for
            // the next one.
            Settings().Flags = 0x2000183;
            RegisterDocumentWindowService(&windows);
            // Some tests change the frame rate, which is not part of a slideshow; TearDown
            // restores the value kept here.
            savedRate = Video().SmpteFrameRate();
        }
        void TearDown() override
        {
            RegisterDocumentWindowService(nullptr);
            Video().SetSmpteFrameRate(savedRate);
            // A stretch mode left on would let the pitch commands act in a later test that expects
            // them to do nothing.
            MouseMode() = 0;
            CurrentProjekt = nullptr;
            // Closing asks nothing about the changes the tests made.
            for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
                AsProjekt(n)->changeCounter = 0;
            EXPECT_TRUE(CloseAllProjekts());
            SlideshowPlacingTest::TearDown();
        }

        // A slideshow in a document, as the user makes it.
        CRud4Doc* OpenDocument(int tracks = 4)
        {
            NewProjektInfo info;
            InitNewProjektInfo(&info);
            info.name = "Doc.DSQ";
            info.tracks = tracks;
            // OpenNewDocument takes no arguments: it reads the wanted properties through this
            // global and leaves the new slideshow in GlobalCreatedProjekt. `info` lives in this
            // function, so the pointer to it is cleared before the return.
            GlobalNewProjekt = &info;
            Editing().OpenNewDocument();
            ProjektInfo* project = GlobalCreatedProjekt;
            GlobalNewProjekt = nullptr;
            GlobalCreatedProjekt = nullptr;
            EXPECT_NE(project, nullptr);
            // A fixed tempo gives the grid and tempo checks known numbers to start from.
            project->tempo = 120.0;
            // The empty slideshow becomes the first state in the undo list, the one that undoing a
            // first placed sound returns to.
            CreateUndoProjekt(project);
            return FindDocumentOf(project);
        }

        PlayListEntry* PlaceSound(ProjektInfo* show, int channels, int track, int32_t position, double seconds)
        {
            // Channel count and running number form the name, as in s2-1.wav, so no two sounds of
            // a test share a file.
            const std::string wav = testing::SoxSine(
                dir, "s" + std::to_string(channels) + "-" + std::to_string(serial++) + ".wav", 44100, channels,
                seconds);
            PlayListEntry* e = InsertFileAtPosition(wav, wav.c_str(), track, position, show, kInsertAll, true, 0, 1);
            EXPECT_NE(e, nullptr);
            return e;
        }

        static void Select(ProjektInfo* show, std::initializer_list<PlayListEntry*> objects)
        {
            // The whole time range is deselected first, so exactly the given objects end up
            // selected. The flag is set on the object itself and no selection command is involved.
            DeselectObjectsInRange(show, 0, INT32_MAX);
            for (PlayListEntry* e : objects)
                e->flags |= kEntrySelected;
        }

        CountingWindows windows;
        ui::ScriptedRequesters requesters;
        double savedRate = 25.0;
        int serial = 0;
    };

    TEST_F(DocumentCommandsTest, EveryTableIdReachesItsHandlerOrSaysWhyItIsNotOffered)
    {
        CRud4Doc* doc = OpenDocument();
        ASSERT_NE(doc, nullptr);
        std::vector<uint32_t> ids;
        // The callback gets a plain context pointer, so the vector travels through it as void* and
        // is cast back inside the lambda.
        ForEachDocumentCommandId([](uint32_t id, void* c) { static_cast<std::vector<uint32_t>*>(c)->push_back(id); },
            &ids);
        EXPECT_GT(ids.size(), 377u);
        std::set<uint32_t> seen;
        for (uint32_t id : ids) {
            // insert reports false for an id it already holds. An id bound twice would be
            // ambiguous, since FindDocumentCommand gives back a single entry.
            EXPECT_TRUE(seen.insert(id).second) << "bound twice: " << id;
            const DocumentCommandEntry* entry = FindDocumentCommand(id);
            ASSERT_NE(entry, nullptr) << id;
            // An entry without a handler has to carry a text that says why, and the query has to
            // disable the item and pass that same text on as its reason.
            if (!entry->handler) {
                ASSERT_NE(entry->unavailable, nullptr) << id;
                const CommandState state = QueryDocumentCommand(*doc, id);
                EXPECT_FALSE(state.enabled) << id;
                EXPECT_EQ(state.reason, entry->unavailable) << id;
            }
        }
        // Ids outside the table are not the document's.
        EXPECT_FALSE(doc->OnCmdMsg(33526, 0));
        EXPECT_EQ(FindDocumentCommand(33526), nullptr);
    }

    TEST_F(DocumentCommandsTest, TheEmptyListDoesNothing)
    {
        CRud4Doc* doc = OpenDocument();
        ProjektInfo* show = doc->Projekt();
        PlayListEntry* e = PlaceSound(show, 1, 1, 0, 0.5);
        // The selected object gives a command that did act something to change or deselect, so the
        // checks below would notice it.
        Select(show, { e });
        const int32_t changes = show->changeCounter;
        const int32_t undo = show->undoCount;
        for (uint32_t id : { 1054u, 1073u, 22756u, 32954u, 33278u, 33297u, 33603u, 33739u, 35300u, 33610u }) {
            // These ids do have handlers and count as handled; what sets them apart is that they
            // leave no trace in the slideshow.
            EXPECT_EQ(FindDocumentCommand(id)->handler != nullptr, true) << id;
            EXPECT_TRUE(doc->OnCmdMsg(id, 0)) << id;
        }
        EXPECT_EQ(show->changeCounter, changes);
        EXPECT_EQ(show->undoCount, undo);
        EXPECT_EQ(e->flags & kEntrySelected, kEntrySelected);
        EXPECT_TRUE(requesters.Shown().empty());
    }

    TEST_F(DocumentCommandsTest, TheUnfinishedVolumeStepSaysSoAndChangesNothing)
    {
        CRud4Doc* doc = OpenDocument();
        ProjektInfo* show = doc->Projekt();
        // Offered, as the other volume steps, while a sound is selected.
        Select(show, { PlaceSound(show, 1, 1, 0, 0.5) });
        // The counter is read after the sound is placed, because the placing may count as a change
        // of its own.
        int32_t const changes = show->changeCounter;
        EXPECT_TRUE(DispatchDocumentCommand(*doc, 3030));
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text, "Not yet implemented.");
        EXPECT_EQ(show->changeCounter, changes);
    }

    TEST_F(DocumentCommandsTest, UndoFollowsItsRuleAndTheHelpGate)
    {
        CRud4Doc* doc = OpenDocument();
        ProjektInfo* show = doc->Projekt();
        // The undo list holds just the empty starting state, so there is nothing earlier to go
        // back to.
        EXPECT_FALSE(QueryDocumentCommand(*doc, 32968).enabled);
        PlayListEntry* e = PlaceSound(show, 1, 1, 0, 0.5);
        ASSERT_NE(e, nullptr);
        // This records the slideshow with the sound in it. Undo now has an earlier state to return
        // to, while redo stays disabled until something has been undone.
        CreateUndoProjekt(show);
        ASSERT_EQ(CountProjektObjects(show), 1);
        EXPECT_TRUE(QueryDocumentCommand(*doc, 32968).enabled);
        EXPECT_FALSE(QueryDocumentCommand(*doc, 32969).enabled);

        windows.helpMode = true;
        EXPECT_TRUE(doc->OnCmdMsg(32968, 0));
        EXPECT_EQ(CountProjektObjects(show), 1) << "the help-mode click only leaves help mode";
        // The call before has ended help mode, so the same command now reaches the undo and takes
        // the sound away.
        EXPECT_TRUE(doc->OnCmdMsg(32968, 0));
        EXPECT_EQ(CountProjektObjects(show), 0);
        // The click that was held back redraws nothing; the single redraw comes from the undo.
        EXPECT_EQ(windows.redraws, 1);
        EXPECT_TRUE(QueryDocumentCommand(*doc, 32969).enabled);
        EXPECT_TRUE(doc->OnCmdMsg(32969, 0));
        EXPECT_EQ(CountProjektObjects(show), 1);
    }

    TEST_F(DocumentCommandsTest, RangeRulesActOnlyWhileTheMenuStateSwitchIsSet)
    {
        CRud4Doc* doc = OpenDocument();
        ProjektInfo* show = doc->Projekt();
        // Equal start and end make an empty range, which leaves nothing to cut.
        show->markedRange.start = show->markedRange.end = 1000;
        // Each call starts with a fresh state that is enabled until a rule disables it. True
        // therefore means either that the rule allows the command or that the rule did not act.
        auto rule = [&](uint32_t id) {
            CommandState state;
            ApplyDocumentUpdateRule(*doc, id, state);
            return state.enabled;
        };
        // Range "Cut" without a range.
        EXPECT_FALSE(rule(57635));
        // With the bit cleared the rule leaves the state alone, so the cut counts as enabled
        // although the range is still empty.
        Settings().Flags &= ~0x80;
        EXPECT_TRUE(rule(57635));
        Settings().Flags |= 0x80;
        show->markedRange.end = 2000;
        EXPECT_TRUE(rule(57635));
        show->projektFlags |= kProjektReadOnly;
        EXPECT_FALSE(rule(57635));
        EXPECT_TRUE(rule(57634)) << "copying from a read-only project is allowed";
        // A rule without the switch acts either way.
        Settings().Flags &= ~0x80;
        EXPECT_FALSE(rule(32968));
        // With the switch off the range cut stays offered; on a read-only
        // project it is refused with the read-only message.
        EXPECT_TRUE(QueryDocumentCommand(*doc, 57635).enabled);
        // This object hides the fixture's member of the same name, so the count below starts from
        // nothing and holds what the next command shows.
        ui::ScriptedRequesters requesters;
        const int32_t length = show->length;
        // The dispatch gives true even for a refused cut. That nothing was cut shows in the
        // unchanged length and in the clipboard, which still holds no slideshow.
        EXPECT_TRUE(DispatchDocumentCommand(*doc, 57635));
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_NE(requesters.Shown()[0].text.find("write-protected"), std::string::npos);
        EXPECT_EQ(show->length, length);
        EXPECT_EQ(GetClipboardProjekt(kProjektSlideshow), nullptr);
    }

    TEST_F(DocumentCommandsTest, DisabledCommandsAreNotCarriedOut)
    {
        CRud4Doc* doc = OpenDocument();
        ProjektInfo* show = doc->Projekt();
        PlayListEntry* e = PlaceSound(show, 1, 1, 0, 0.5);
        Select(show, { e });
        show->markedRange.start = e->start;
        show->markedRange.end = e->end;
        // Neither range edge lies inside the object: both splits are disabled.
        EXPECT_FALSE(QueryDocumentCommand(*doc, 33470).enabled);
        // A disabled command is still the document's own: OnCmdMsg gives true without running the
        // handler. An id missing from the table gives false instead.
        EXPECT_TRUE(doc->OnCmdMsg(33470, 0));
        EXPECT_EQ(CountProjektObjects(show), 1);
        // The start edge now lies inside the sound while the end edge stays on its border, so one
        // cut is made and one object becomes two.
        show->markedRange.start = 5000;
        EXPECT_TRUE(QueryDocumentCommand(*doc, 33470).enabled);
        EXPECT_TRUE(doc->OnCmdMsg(33470, 0));
        EXPECT_EQ(CountProjektObjects(show), 2);
        EXPECT_GT(show->changeCounter, 0) << "a split is a change that saving keeps";
    }

    TEST_F(DocumentCommandsTest, UnitsTempoAndRaster)
    {
        CRud4Doc* doc = OpenDocument();
        ProjektInfo* show = doc->Projekt();
        // Starting from 30 makes it visible if a command sets the rate to 25.
        Video().SetSmpteFrameRate(30.0);
        // "SMPTE 25" stores 13 as it is and leaves the frame rate alone.
        EXPECT_TRUE(doc->OnCmdMsg(32887, 0));
        EXPECT_EQ(show->timeFormat, 13);
        EXPECT_EQ(Video().SmpteFrameRate(), 30.0);
        // The stored 13 is not a format the item recognises as its own, so it stays unchecked
        // right after its own command.
        EXPECT_EQ(QueryDocumentCommand(*doc, 32887).check, 0);
        // A format 13 from elsewhere (a loaded file) is SMPTE at 25 and checked.
        SetTimeFormat(show, 13);
        EXPECT_EQ(show->timeFormat, 3);
        EXPECT_EQ(QueryDocumentCommand(*doc, 32887).check, 1);

        // One step is 10. The limit is tested on the tempo before the step, not on the result: 200
        // stays put, yet 195 goes up to 205; 60 stays put, yet 65 goes down to 55.
        show->tempo = 200.0;
        EXPECT_TRUE(doc->OnCmdMsg(33302, 0));
        EXPECT_EQ(show->tempo, 200.0);
        show->tempo = 60.0;
        EXPECT_TRUE(doc->OnCmdMsg(33303, 0));
        EXPECT_EQ(show->tempo, 60.0);
        show->tempo = 195.0;
        EXPECT_TRUE(doc->OnCmdMsg(33302, 0));
        EXPECT_EQ(show->tempo, 205.0);
        show->tempo = 65.0;
        EXPECT_TRUE(doc->OnCmdMsg(33303, 0));
        EXPECT_EQ(show->tempo, 55.0);

        EXPECT_TRUE(doc->OnCmdMsg(33441, 0));
        EXPECT_EQ(show->tempo, 120.0);
        EXPECT_EQ(QueryDocumentCommand(*doc, 33441).check, 1);
        EXPECT_EQ(QueryDocumentCommand(*doc, 33440).check, 0);
        // The item is checked for its exact tempo; half a beat beside it already clears the check.
        show->tempo = 120.5;
        EXPECT_EQ(QueryDocumentCommand(*doc, 33441).check, 0);

        // "1/4 Bar": division 4, bars and beats, the musical grid.
        show->tempo = 120.0;
        EXPECT_TRUE(doc->OnCmdMsg(33453, 0));
        EXPECT_EQ(show->gridDivision, 4);
        EXPECT_EQ(show->timeFormat, 6);
        // At 120 beats per minute a quarter of a bar lasts half a second: 44100 x 240 / (4 x 120)
        // = 22050 samples.
        EXPECT_EQ(show->gridLength, 44100.0 * 240 / (4 * 120.0));
        EXPECT_EQ(QueryDocumentCommand(*doc, 33453).check, 1);
        // A division of 3 has no item.
        show->gridDivision = 3;
        for (uint32_t id = 33451; id <= 33459; ++id)
            EXPECT_EQ(QueryDocumentCommand(*doc, id).check, 0) << id;
        // "SMPTE" always sets 25 frames per second.
        Video().SetSmpteFrameRate(30.0);
        EXPECT_TRUE(doc->OnCmdMsg(33458, 0));
        EXPECT_EQ(Video().SmpteFrameRate(), 25.0);
        // One frame is 44100 / 25 = 1764 samples. The rate set here is undone in TearDown.
        EXPECT_EQ(show->gridLength, 44100.0 / 25.0);
    }

    TEST_F(DocumentCommandsTest, DuplicateUsesAFifthOfTheLongestLength)
    {
        CRud4Doc* doc = OpenDocument();
        ProjektInfo* show = doc->Projekt();
        PlayListEntry* e = PlaceSound(show, 1, 1, 1000, 0.5);
        // The longest selected length is 4 samples: the copies lie on the originals.
        e->end = e->start + 4;
        Select(show, { e });
        // A fifth of 4 in whole numbers is 0, which is why the copy starts where the original
        // does. The undo count is kept to show that the whole duplication is one step.
        const int32_t undo = show->undoCount;
        EXPECT_TRUE(doc->OnCmdMsg(33077, 0));
        ASSERT_EQ(CountProjektObjects(show), 2);
        PlayListEntry* copy = nullptr;
        // Both objects have the same start and end, so the copy is recognised as the entry that is
        // not the original.
        for (ListNode* n = FirstNode(&TrackAt(show, 1)->playList); n; n = NextNode(n))
            if (AsEntry(n) != e)
                copy = AsEntry(n);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->start, e->start);
        EXPECT_EQ(copy->end, e->end);
        // The selection moves from the original to the copy, so a repeated command would go on
        // from the copy.
        EXPECT_TRUE(copy->flags & kEntrySelected);
        EXPECT_FALSE(e->flags & kEntrySelected);
        EXPECT_EQ(show->undoCount, undo + 1);
        EXPECT_GT(show->changeCounter, 0);

        // 22050 samples: the copy lies 4410 later.
        e->end = e->start + 22050;
        // With the original selected again and the first copy deselected, the command makes one
        // new object. That one alone is selected afterwards, so asking for the first selected
        // object finds it.
        Select(show, { e });
        EXPECT_TRUE(doc->OnCmdMsg(33077, 0));
        PlayListEntry* last = GetSelectedObject(show, nullptr);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->start, e->start + 4410);
    }

    TEST_F(DocumentCommandsTest, PitchStepsStopAtTwelveSemitones)
    {
        CRud4Doc* doc = OpenDocument();
        ProjektInfo* show = doc->Projekt();
        PlayListEntry* e = PlaceSound(show, 1, 1, 0, 0.5);
        Select(show, { e });
        // Outside the stretch mouse mode nothing happens.
        EXPECT_TRUE(doc->OnCmdMsg(33592, 0));
        EXPECT_EQ(e->playState.pitch, 0.0f);
        MouseMode() = kMouseModeStretch;
        show->changeCounter = 0;
        // Presses past the limit leave the pitch where it is: 14 upward end at 12, and 30
        // downward, over a distance of 24 semitones, end at -12.
        for (int i = 0; i < 14; ++i)
            doc->OnCmdMsg(33592, 0);
        EXPECT_EQ(e->playState.pitch, 12.0f);
        EXPECT_NE(e->playState.stretchKind, 0);
        EXPECT_GT(show->changeCounter, 0);
        for (int i = 0; i < 30; ++i)
            doc->OnCmdMsg(33593, 0);
        EXPECT_EQ(e->playState.pitch, -12.0f);
    }

    TEST_F(DocumentCommandsTest, FadesAndPairPositionsCountAsChanges)
    {
        CRud4Doc* doc = OpenDocument();
        ProjektInfo* show = doc->Projekt();
        PlayListEntry* a = PlaceSound(show, 1, 1, 0, 0.5);
        PlayListEntry* b = PlaceSound(show, 1, 2, 0, 0.5);
        Select(show, { a, b });
        // Placing the sounds may already have raised the counter. Zeroing it ties the later check
        // to the command alone.
        show->changeCounter = 0;
        EXPECT_TRUE(doc->OnCmdMsg(33556, 0));
        // The two selected objects are sent to opposite ends, 1 for the one on track 1 and 0 for
        // the one on track 2.
        EXPECT_EQ(PairPosition(*a), 1.0f);
        EXPECT_EQ(PairPosition(*b), 0.0f);
        EXPECT_GT(show->changeCounter, 0);

        // No window is there to give the object the focus, so the flag is set by hand.
        a->flags3 |= kEntryFocus;
        a->fadeIn = 0;
        // One fade longer than 0 is enough for the command to set both to 0, after which its item
        // is unchecked.
        a->fadeOut = 300;
        show->changeCounter = 0;
        EXPECT_TRUE(doc->OnCmdMsg(33530, 0));
        EXPECT_EQ(a->fadeIn, 0);
        EXPECT_EQ(a->fadeOut, 0);
        EXPECT_GT(show->changeCounter, 0);
        EXPECT_EQ(QueryDocumentCommand(*doc, 33530).check, 0);
    }

    TEST_F(DocumentCommandsTest, StereoSplitTakesTheFirstSelectedStereoObject)
    {
        CRud4Doc* doc = OpenDocument();
        ProjektInfo* show = doc->Projekt();
        PlayListEntry* mono = PlaceSound(show, 1, 1, 0, 0.5);
        PlayListEntry* stereo = PlaceSound(show, 2, 2, 0, 0.5);
        Select(show, { mono });
        EXPECT_FALSE(CanSplitStereo(show));
        // The mono sound stands on the lower track and is passed over, so a mixed selection can
        // still be split.
        Select(show, { mono, stereo });
        EXPECT_EQ(FirstSelectedStereoObject(show), stereo);
        EXPECT_TRUE(CanSplitStereo(show));
    }

    TEST_F(DocumentCommandsTest, ASubtitleLengthensAShorterPicture)
    {
        // Bare entries are enough here, since both functions work on the values they are given and
        // need no document.
        PlayListEntry picture {};
        PlayListEntry subtitle {};
        picture.start = subtitle.start = 1000;
        picture.end = 1000 + 44100;
        // 4 x 720 / 60 = 48 seconds.
        const int32_t seconds = SubtitleSeconds(0x10, 60, 720);
        EXPECT_EQ(seconds, 48);
        // The subtitle ends at 1000 + 48 x 44100 = 2117800. The picture, one second long and
        // ending at 45100, is lengthened to the same end, so the subtitle does not outlast it.
        FitSubtitleLength(picture, subtitle, 0x10, seconds, 44100);
        EXPECT_EQ(subtitle.end, 1000 + 48 * 44100);
        EXPECT_EQ(picture.end, subtitle.end);
        EXPECT_EQ(SubtitleSeconds(0x10, 0, 720), 4) << "a size of 0 is never divided by";
        // The sizes alone would give 4 x 100 / 400 = 1 second, but without the 0x10 bit the result
        // is 4.
        EXPECT_EQ(SubtitleSeconds(0, 400, 100), 4);
    }


    // A picture object of a hand-made picture source on track 0, with the
    // focus, as a click in the arranger leaves it.
    class PictureCommandsTest : public DocumentCommandsTest {
    protected:
        // The source is a member that every picture of the test shares, so a second call changes
        // the kind of the earlier pictures too.
        PlayListEntry* PlacePicture(ProjektInfo* show, int32_t sampleFlags = kSamplePicture)
        {
            pictureSource.sampleFlags = sampleFlags;
            pictureSource.channels = 1;
            pictureSource.length = 10;
            // The entry comes from the program's own creation function because it joins a track's
            // list and stays there until the slideshow is closed.
            PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__, false);
            e->start = 0;
            e->end = e->displayEnd = 44100;
            e->sourceStart = 0;
            e->sourceEnd = 44100;
            e->sourceTrack = &pictureSource;
            // The source is attached by hand, so the lock that goes with using it is taken by hand
            // as well.
            LockSample(&pictureSource);
            // The insertion finds the entry's place in the list from its position, so the times
            // have to be filled in before.
            InsertObjectSorted(e, TrackAt(show, 0), false);
            e->flags3 |= kEntryFocus;
            return e;
        }
        SampleInfo pictureSource {};
    };

    TEST_F(PictureCommandsTest, SymmetryEffectsActAsRadioButtonsThatSwitchOff)
    {
        CRud4Doc* doc = OpenDocument();
        ProjektInfo* show = doc->Projekt();
        PlayListEntry* e = PlacePicture(show);
        show->changeCounter = 0;
        int32_t const undoBefore = show->undoCount;
        EXPECT_TRUE(doc->OnCmdMsg(33765, 0)); // "Kaleidoscope"
        EXPECT_TRUE(IsObjectEffectOn(e, 44));
        EXPECT_EQ(QueryDocumentCommand(*doc, 33765).check, 1);
        EXPECT_GT(show->changeCounter, 0);
        EXPECT_GT(show->undoCount, undoBefore);
        // The same command a second time switches the effect off again, which a plain radio button
        // would not do.
        EXPECT_TRUE(doc->OnCmdMsg(33765, 0));
        EXPECT_FALSE(IsObjectEffectOn(e, 44));
        EXPECT_EQ(QueryDocumentCommand(*doc, 33765).check, 0);
        EXPECT_TRUE(doc->OnCmdMsg(33765, 0));
        // The kaleidoscope was switched on again just before, so this shows that one member of the
        // group replaces another.
        EXPECT_TRUE(doc->OnCmdMsg(33763, 0)); // "Mirror vertical" clears "Kaleidoscope"
        EXPECT_FALSE(IsObjectEffectOn(e, 44));
        EXPECT_TRUE(IsObjectEffectOn(e, 42));
        EXPECT_TRUE(doc->OnCmdMsg(33768, 0)); // another group: the mirror stays
        EXPECT_TRUE(IsObjectEffectOn(e, 42));
        EXPECT_TRUE(IsObjectEffectOn(e, 33));
        // Reset clears the switches and restores the defaults.
        e->flags |= kEntrySelected;
        // The parameter is moved away from its default, so the reset has a value to restore as
        // well as switches to clear.
        e->effectParameters[8] = 0;
        EXPECT_TRUE(QueryDocumentCommand(*doc, 33505).enabled);
        EXPECT_TRUE(doc->OnCmdMsg(33505, 0));
        EXPECT_FALSE(IsObjectEffectOn(e, 42));
        EXPECT_EQ(e->effectParameters[8], -26214);
        // The reset is offered while there is something to reset; once the switches and values are
        // back, the item is disabled.
        EXPECT_FALSE(QueryDocumentCommand(*doc, 33505).enabled);
    }

    TEST_F(PictureCommandsTest, ResettingATitleKeepsItsTitleBits)
    {
        CRud4Doc* doc = OpenDocument();
        ProjektInfo* show = doc->Projekt();
        PlayListEntry* title = PlacePicture(show, kSampleTitle);
        title->flags |= kEntrySelected;
        // Starting with all bits set makes exactly those bits show that the reset keeps.
        title->flags4 = 0xffffffff;
        ResetPictureEffects(show, true);
        EXPECT_EQ(title->flags4, 0xffffffffu) << "keep switches leaves the word";
        ResetPictureEffects(show, false);
        // For a title the bits of 0xd0006000 survive and the others are cleared.
        EXPECT_EQ(title->flags4, 0xd0006000u);
        // Changing the flags of the shared source turns the same object into a plain picture, for
        // which no bit survives.
        pictureSource.sampleFlags = kSamplePicture;
        title->flags4 = 0xffffffff;
        ResetPictureEffects(show, false);
        EXPECT_EQ(title->flags4, 0u);
    }

    TEST_F(PictureCommandsTest, ZoomInReplacesTheCurvesWithOneZoomCurve)
    {
        CRud4Doc* doc = OpenDocument();
        ProjektInfo* show = doc->Projekt();
        PlayListEntry* e = PlacePicture(show);
        // A curve of another kind is put on first, so that its removal by the zoom command can be
        // seen.
        SetRubberCurveOn(e, 6);
        AddRubberPoint(e, 6, 100, 5);
        show->changeCounter = 0;
        EXPECT_TRUE(doc->OnCmdMsg(33889, 0)); // "Zoom in"
        EXPECT_EQ(FindRubberCurve(e, 6, false), nullptr);
        EXPECT_FALSE(IsRubberCurveOn(e, 6));
        ASSERT_TRUE(IsRubberCurveOn(e, 8));
        EXPECT_EQ(GetRubberStartValue(e, 8), 0);
        EXPECT_EQ(GetRubberEndValue(e, 8), 16383);
        // Halfway through the 44100 samples the line from 0 to 16383 stands at 8191.5, which is
        // cut to 8191.
        EXPECT_EQ(GetRubberValueAt(e, 22050, 8), 8191);
        EXPECT_GT(show->changeCounter, 0);
        // Without a focus object only an undo copy is taken.
        e->flags3 &= ~kEntryFocus;
        int32_t const undoBefore = show->undoCount;
        // The command is accepted without a focus object, so the zoom curve from before stays on
        // while the undo list still grows by a state.
        EXPECT_TRUE(doc->OnCmdMsg(33882, 0));
        EXPECT_TRUE(IsRubberCurveOn(e, 8));
        EXPECT_GT(show->undoCount, undoBefore);
    }

    // A video source that reports 25 frames per second.
    class TwentyFiveFrames : public PicturesService {
    public:
        // The answer does not depend on the slideshow passed in, so an empty ProjektInfo can serve
        // as the video source.
        bool GetVideoStreamInfo(const ProjektInfo&, ProjektStreamInfo& info) override
        {
            info.rate = 25.0;
            return true;
        }
    };

    TEST_F(PictureCommandsTest, VideoFrameStepsStopAtZeroAndFollowDoubleSpeed)
    {
        CRud4Doc* doc = OpenDocument();
        ProjektInfo* show = doc->Projekt();
        show->markedRange.start = 100;
        // The command moves the range start and the cursor entry "S" together, so the entry has to
        // exist before both can be compared.
        if (!FindCursorEntry(show, "S"))
            NewCursorEntry(show, 100, "S", nullptr);
        EXPECT_TRUE(doc->OnCmdMsg(33394, 0)); // back by 44100 / 25 = 1764
        // 100 - 1764 would fall below zero, so both positions stop at 0. The step forward then
        // starts from 0, not from -1664.
        EXPECT_EQ(show->markedRange.start, 0);
        EXPECT_EQ(GetCursorEntryPos(show, "S"), 0);
        EXPECT_TRUE(doc->OnCmdMsg(33395, 0));
        EXPECT_EQ(show->markedRange.start, 1764);
        EXPECT_EQ(GetCursorEntryPos(show, "S"), 1764);

        TwentyFiveFrames video;
        RegisterPicturesService(&video);
        ProjektInfo source {};
        PlayListEntry* e = PlacePicture(show, kSampleVideo);
        e->sourceProjekt = &source;
        // The step comes from the source's own rate: 44100 / 25 = 1764 samples for a frame.
        EXPECT_EQ(VideoFrameStep(show, e), 1764);
        SetObjectEffectOn(e, 57); // "Douple Speed"
        // At double speed a frame of the source passes in half the time, 1764 / 2 = 882 samples.
        EXPECT_EQ(VideoFrameStep(show, e), 882);
        EXPECT_TRUE(doc->OnCmdMsg(33395, 0));
        EXPECT_EQ(show->markedRange.start, 1764 + 882);
        // The source and the service are locals of this test, while the object lives on until
        // TearDown closes the slideshow. Both pointers are cleared here so that closing does not
        // follow them.
        e->sourceProjekt = nullptr;
        RegisterPicturesService(nullptr);
    }

    TEST_F(DocumentCommandsTest, DeletingTheSelectedObjectsIsOneStepOfUndo)
    {
        CRud4Doc* doc = OpenDocument();
        ProjektInfo* show = doc->Projekt();
        // The first sound placed and selected (every object's selection
        // toggled: the only one there), the second placed after it.
        PlayListEntry* first = PlaceSound(show, 1, 1, 0, 0.5);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(doc->OnCmdMsg(32941, 0));
        ASSERT_TRUE(first->flags & kEntrySelected);
        PlayListEntry* second = PlaceSound(show, 1, 2, 0, 0.5);
        ASSERT_NE(second, nullptr);
        ASSERT_FALSE(second->flags & kEntrySelected);
        // This state, with both sounds and the first one selected, is the one that the single undo
        // below has to return to.
        CreateUndoProjekt(show);
        ASSERT_EQ(CountProjektObjects(show), 2);

        EXPECT_TRUE(doc->OnCmdMsg(32819, 0)); // "delete selected objects"
        ASSERT_EQ(CountProjektObjects(show), 1);
        // The object on track 1 was the selected one; the one on track 2 has to stay.
        EXPECT_EQ(TrackAt(show, 1)->entryCount, 0);
        EXPECT_EQ(TrackAt(show, 2)->entryCount, 1);

        // Undo brings the deleted one back, and only that step.
        EXPECT_TRUE(QueryDocumentCommand(*doc, 32968).enabled);
        EXPECT_TRUE(doc->OnCmdMsg(32968, 0));
        EXPECT_EQ(CountProjektObjects(show), 2);
        EXPECT_EQ(TrackAt(show, 1)->entryCount, 1);
        EXPECT_EQ(TrackAt(show, 2)->entryCount, 1);
        // Redo deletes it again.
        EXPECT_TRUE(doc->OnCmdMsg(32969, 0));
        EXPECT_EQ(CountProjektObjects(show), 1);
        EXPECT_EQ(TrackAt(show, 1)->entryCount, 0);
    }

    class CountingTransitions : public VideoService {
    public:
        // Returning true reports the command as handled. The ids are kept in the order they
        // arrive.
        bool TransitionCommand(ProjektInfo*, PlayListEntry*, uint32_t id) override
        {
            ids.push_back(id);
            return true;
        }
        std::vector<uint32_t> ids;
    };

    // The handler lambda captures nothing, so it needs a place outside the test to write to. The
    // vector outlives a single run of the test, which therefore empties it first.
    std::vector<uint32_t> slotMenuCommands;

    // The ids 34600 to 34999 are the transition menus' unless the mixer's
    // plug-in slot menu owns them: then its handler gets them and no
    // transition changes.
    TEST_F(DocumentCommandsTest, TheSlotMenuFlagSendsTheSharedIdsToTheMixer)
    {
        CRud4Doc* doc = OpenDocument();
        CountingTransitions video;
        RegisterVideoService(&video);
        SetPlugInSlotMenuHandler([](uint32_t command) { slotMenuCommands.push_back(command); });
        slotMenuCommands.clear();

        PlugInSlotMenuFlag = 1;
        EXPECT_TRUE(DispatchDocumentCommand(*doc, 34602));
        EXPECT_TRUE(video.ids.empty());
        EXPECT_EQ(slotMenuCommands, (std::vector<uint32_t> { 34602 }));
        // Copy to all (33870) is no menu entry of the slot menu.
        EXPECT_TRUE(DispatchDocumentCommand(*doc, 33870));
        EXPECT_EQ(video.ids, (std::vector<uint32_t> { 33870 }));

        PlugInSlotMenuFlag = 0;
        EXPECT_TRUE(DispatchDocumentCommand(*doc, 34602));
        // The outer parentheses keep the comma between the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(video.ids, (std::vector<uint32_t> { 33870, 34602 }));
        EXPECT_EQ(slotMenuCommands.size(), 1u);

        // `video` is a local object, so the service has to be withdrawn before the test returns.
        // The slot menu flag already stands at 0 again.
        SetPlugInSlotMenuHandler(nullptr);
        RegisterVideoService(nullptr);
    }

} // namespace
} // namespace vistrel
