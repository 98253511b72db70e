/*
 * Checks the life of slideshow objects: their defaults, speed, ids, text, selection, colours and
 * queries, what is released when they are freed, and the resampling of their sound. The fixture
 * starts a fresh engine before a test and stops it afterwards. Objects made with
 * CreatePlayListEntry belong to the test until it frees them or adds them to a track, whose
 * project then frees them. Release is checked by comparing memory counters with their values
 * before the allocation, or through a shell service that records what it is handed.
 */
#include "engine/projects/Objects.h"

#include "engine/core/EngineState.h"
#include "engine/core/Memory.h"
#include "engine/projects/ObjectPlayState.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/ShellService.h"
#include "engine/wave/MediaOpen.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/RubberListEntry.h"
#include "engine/testing/FakeSlideshow.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    using testing::FakeSlideshow;

    class ObjectsTest : public ::testing::Test {
    protected:
        void SetUp() override { ASSERT_EQ(InitEngine(), 1); }
        void TearDown() override { ExitEngine(); }
        ui::ScriptedRequesters requesters;
    };

    TEST_F(ObjectsTest, NewObjectHasItsDefaults)
    {
        // The object is in no track, so nothing else frees it; the test does so at its end.
        PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__, false);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->volume, 65535);
        EXPECT_EQ(e->firstColour, 0x6e0000u);
        EXPECT_EQ(e->secondColour, 0xffffffu);
        EXPECT_EQ(e->lowerBound, -30000);
        EXPECT_EQ(e->upperBound, 30000);
        EXPECT_EQ(e->sourceTempo, 120.0f);
        EXPECT_EQ(GetEntrySpeed(e), 1.0);
        int const pictureSettings[]
            = { 5, 200, 200, 255, 0, 255, 0, 255, 0, 30, 15, 90, 80, 100, 70, 30, 0, 0, 100, 18, 15 };
        for (int i = 0; i < kEntryPictureSettingCount; ++i)
            EXPECT_EQ(e->pictureSettings[i], pictureSettings[i]) << "setting " << i;
        // Size factor 1 for "Zoom", "Width", "Height"; the bottom of the range
        // for "Video Level" and the other switches; 0 for keys without a row.
        const std::pair<int, int32_t> parameters[] = { { 0, 0 }, { 8, -26214 }, { 9, -26214 }, { 10, -26214 },
            { 11, 0 }, { 29, -32768 }, { 35, -32768 }, { 36, 0 }, { 47, -32768 }, { 62, -32768 }, { 73, 0 },
            { 74, -32768 }, { 83, 0 } };
        for (auto [key, value] : parameters)
            EXPECT_EQ(e->effectParameters[key], value) << "key " << key;
        // No slideshow exists in this test, so 1 is the smallest free id.
        EXPECT_EQ(e->objectId, 1);
        EXPECT_EQ(e->linkId, 0);
        EXPECT_EQ(e->linkKind, 0);
        EXPECT_EQ(e->linkWords[0], -1);
        EXPECT_EQ(e->auxRecord, nullptr);
        FreePlayListEntry(e);
    }

    // One speed to try and whether SetEntrySpeed should store it.
    struct SpeedCase {
        const char* name;
        double speed;
        bool accepted;
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }

    class EntrySpeed : public ObjectsTest, public ::testing::WithParamInterface<SpeedCase> { };

    TEST_P(EntrySpeed, IsKeptOnlyWithinHalfToDouble)
    {
        PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__, false);
        EXPECT_FALSE(SetEntrySpeed(e, 0.75)); // no stretch kind: no engine to make
        // 0.75 differs from the default of 1.0, so a refused speed can be told from a reset one:
        // after a refusal 0.75 must still be there.
        EXPECT_EQ(GetEntrySpeed(e), 0.75);
        SetEntrySpeed(e, GetParam().speed);
        EXPECT_EQ(GetEntrySpeed(e), GetParam().accepted ? GetParam().speed : 0.75);
        FreePlayListEntry(e);
    }

    // The limits 0.5 and 2.0 themselves are accepted; the values just outside are refused, not
    // moved to the nearest limit.
    const SpeedCase kSpeeds[] = {
        { "Half", 0.5, true },
        { "Double", 2.0, true },
        { "JustBelowHalf", 0.4999, false },
        { "JustAboveDouble", 2.0001, false },
        { "Negative", -1.0, false },
    };
    INSTANTIATE_TEST_SUITE_P(, EntrySpeed, ::testing::ValuesIn(kSpeeds),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(ObjectsTest, SpeedAsksForAStretchEngineOnlyWhenOneIsMissing)
    {
        PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__, false);
        e->playState.stretchKind = 2;
        // The result is true when the caller has to make a stretch engine: the object has a
        // stretch kind, its speed is not 1.0 and it has no engine yet. Taking away one of these
        // conditions gives false, as the next calls show.
        EXPECT_TRUE(SetEntrySpeed(e, 1.5));
        EXPECT_FALSE(SetEntrySpeed(e, 1.0));
        int engine = 0;
        e->playState.stretchEngine = &engine;
        EXPECT_FALSE(SetEntrySpeed(e, 1.5));
        // The engine pointer holds the address of a local variable, so it is cleared before the
        // object is freed.
        e->playState.stretchEngine = nullptr;
        EXPECT_FALSE(SetEntrySpeed(nullptr, 1.0));
        EXPECT_EQ(GetEntrySpeed(nullptr), 1.0);
        FreePlayListEntry(e);
    }

    TEST_F(ObjectsTest, UniqueObjectIdIsTheSmallestFreeOneOverMarkersAndObjects)
    {
        FakeSlideshow first(2);
        FakeSlideshow second(1);
        // The marker takes id 1 before the object is added, because AddObject chooses the object's
        // id at that moment.
        first.AddMarker(0)->objectId = 1;
        PlayListEntry* object = second.AddObject(0);
        ASSERT_EQ(object->objectId, 2); // id 1 was taken by the marker
        EXPECT_EQ(NewUniqueObjectId(), 3);
        EXPECT_TRUE(ProjektUsesObjectId(first.Project(), 1));
        EXPECT_FALSE(ProjektUsesObjectId(first.Project(), 2));
        EXPECT_TRUE(ProjektUsesObjectId(second.Project(), 2));
        EXPECT_FALSE(ProjektUsesObjectId(nullptr, 1));
        object->objectId = 7;
        // Ids 1 and 7 are now in use. The answer is the first gap, 2, not one more than the
        // highest.
        EXPECT_EQ(NewUniqueObjectId(), 2);
    }

    TEST_F(ObjectsTest, TextIsCutAt259BytesOnACharacterBoundary)
    {
        PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__, false);
        SetEntryText(e, std::string(300, 'a').c_str());
        EXPECT_EQ(std::strlen(e->text), 259u);
        // 258 bytes, then a two-byte character that would end at byte 260.
        std::string const accented = std::string(258, 'b') + "\xc3\xa9" + "c";
        SetEntryText(e, accented.c_str());
        // The two-byte character is dropped whole, and the "c" behind it does not move up, though
        // one byte is still free.
        EXPECT_EQ(std::string(e->text), std::string(258, 'b'));
        SetEntryText(e, nullptr);
        EXPECT_EQ(e->text[0], '\0');
        FreePlayListEntry(e);
    }

    TEST_F(ObjectsTest, WindowsMediaFilesAreKnownByTheirExtension)
    {
        // Case is ignored, but the dot is needed and the extension must match to its end: "wma"
        // and "e.wmaa" are both refused.
        const std::pair<const char*, bool> cases[] = { { "a.wma", true }, { "/x/B.WMV", true },
            { "c.Asf", true }, { "d.wav", false }, { "wma", false }, { "e.wmaa", false }, { "", false } };
        for (auto [path, expected] : cases)
            EXPECT_EQ(IsWindowsMediaFile(path), expected) << path;
        EXPECT_FALSE(IsWindowsMediaFile(nullptr));
    }

    TEST_F(ObjectsTest, StashedSelectionComesBackAfterChanges)
    {
        FakeSlideshow show(2);
        PlayListEntry* a = show.AddObject(0);
        PlayListEntry* b = show.AddObject(1);
        a->flags = kEntrySelected;
        StashSelection(show.Project());
        // Stashing moves the mark from one flag to the other, so the object is not selected in the
        // meantime.
        EXPECT_EQ(a->flags, kEntrySelectionStashed);
        EXPECT_EQ(b->flags, 0u);
        b->flags |= kEntrySelected; // selected while stashed
        RestoreSelection(show.Project());
        EXPECT_EQ(a->flags, kEntrySelected);
        // Restoring replaces the selection instead of adding to it: what was selected in between
        // is lost.
        EXPECT_EQ(b->flags, 0u);
    }

    TEST_F(ObjectsTest, CuePositionFollowsTheCrossfadeFlag)
    {
        FakeSlideshow show(1);
        PlayListEntry* first = show.AddObject(0, 100, 500);
        PlayListEntry* second = show.AddObject(0, 400, 900);
        first->fadeIn = 20;
        // Without the crossfade flag the cue is the start plus the fade-in, 100 + 20 = 120.
        EXPECT_EQ(GetObjectCuePosition(first), 120);
        first->flags |= kEntryAutoCrossfade;
        // With the flag the fade-in is left out. No object comes before this one, so the cue is
        // its start.
        EXPECT_EQ(GetObjectCuePosition(first), 100);
        second->flags |= kEntryAutoCrossfade;
        // The second object starts at 400 while the first sounds until 500; with the flag its cue
        // is the end of that overlap.
        EXPECT_EQ(GetObjectCuePosition(second), 500);
        EXPECT_EQ(GetObjectCuePosition(nullptr), -1);
    }

    TEST_F(ObjectsTest, QueriesFindTheHolderOfObjectsAndTracks)
    {
        FakeSlideshow show(3);
        PlayListEntry* a = show.AddObject(1, 0, 300);
        PlayListEntry* b = show.AddObject(1, 300, 800);
        // As a placeholder, b is still found as an entry of its track but left out of the track's
        // end and of the object count.
        b->flags |= kEntryPlaceholder;
        SampleInfo* track = nullptr;
        EXPECT_EQ(FindProjektAndTrackOfEntry(a, &track), show.Project());
        EXPECT_EQ(track, show.Track(1));
        EXPECT_EQ(FindProjektOfTrack(show.Track(2)), show.Project());
        EXPECT_EQ(GetEntryTrackNum(show.Project(), b), 1);
        EXPECT_EQ(GetLastEntryOfTrack(show.Project(), 1), b);
        EXPECT_EQ(GetTrackEndAt(show.Project(), 1), 300); // the placeholder is passed over
        EXPECT_EQ(GetTrackEndAt(show.Project(), 3), 0);
        // Unlike the track's end of 300, the project's length includes the placeholder, which ends
        // at 800.
        EXPECT_EQ(GetProjektLength(show.Project()), 800);
        // A null project has a length of 44100, not 0, so the result cannot serve as a test for
        // null.
        EXPECT_EQ(GetProjektLength(nullptr), 44100);
        show.AddObject(2, 0, 100);
        EXPECT_EQ(CountProjektObjects(show.Project()), 2); // on two tracks, the placeholder not counted
        EXPECT_EQ(CountProjektObjects(nullptr), 0);
        show.Project()->kind = kProjektWave;
        EXPECT_EQ(CountProjektObjects(show.Project()), 0);
        // The kind is put back so that the queries below run on a slideshow again.
        show.Project()->kind = kProjektSlideshow;
        // Position 350 lies inside the placeholder b, yet the answer is a, which ended at 300.
        EXPECT_EQ(FindEntryNearEnd(show.Project(), 1, 350), a);
        EXPECT_EQ(GetTrackView(show.Project(), 2), show.Track(2)->views[0]);
        EXPECT_EQ(GetTrackView(show.Project(), 3), nullptr);
        EXPECT_EQ(GetTrackView(show.Project(), -1), nullptr);
        // An entry that is in no track's list has no project to find.
        PlayListEntry loose {};
        EXPECT_EQ(FindProjektOfEntry(&loose), nullptr);
    }

    TEST_F(ObjectsTest, FreeingAnObjectGivesBackItsCurvesAndPlayBuffer)
    {
        // Must be set before InitEntryPlayState, which takes the buffer size from it: 64 gives 512
        // bytes, that is 8 bytes per unit.
        Settings().StudioBuffer = 64;
        // The counters are read before the object exists, so the checks after the release do not
        // depend on what the engine itself holds.
        int32_t const curves = MemTypeCounter(kMemCurveNode);
        int32_t const buffers = MemTypeCounter(kMemObjectPlayback);
        PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__, false);
        RubberCurve* curve = NewRubberCurve(e, 0);
        AppendRubberPoint(curve, 10, 100, 0, 0.5);
        NewRubberCurve(e, 8);
        e->playState.stretchKind = 1;
        ASSERT_EQ(InitEntryPlayState(&e->playState), 1);
        EXPECT_EQ(MemTypeCounter(kMemObjectPlayback), buffers + 4 * 128);
        FreePlayListEntry(e);
        EXPECT_EQ(MemTypeCounter(kMemCurveNode), curves);
        EXPECT_EQ(MemTypeCounter(kMemObjectPlayback), buffers);
        EXPECT_EQ(Engine()->freeRubberEntryCount, 50);
    }

    TEST_F(ObjectsTest, ChapterMarkersAreFoundByObjectIdAndCountedOnSlideshows)
    {
        FakeSlideshow show(1);
        PlayListEntry* object = show.AddObject(0, 0, 100);
        PlayListEntry* plain = show.AddMarker(10);
        // This marker has the object's id but not the chapter kind, so a search by id alone would
        // wrongly stop here, as it comes first.
        plain->objectId = object->objectId;
        PlayListEntry* chapter = show.AddMarker(20);
        chapter->markerKind = kMarkerKindChapter;
        chapter->objectId = object->objectId;
        PlayListEntry* other = show.AddMarker(30);
        other->markerKind = kMarkerKindChapter;
        other->objectId = object->objectId + 1;
        EXPECT_EQ(FindChapterMarkerOfObject(show.Project(), object), chapter);
        EXPECT_EQ(FindChapterMarkerOfObject(show.Project(), nullptr), nullptr);
        // The count takes in both chapter markers, whichever object they belong to, but not the
        // plain one.
        EXPECT_EQ(CountChapterMarkers(show.Project()), 2);
        show.Project()->kind = kProjektWave;
        // The markers are still in the project; its kind alone makes the count 0.
        EXPECT_EQ(CountChapterMarkers(show.Project()), 0);
        show.Project()->kind = kProjektSlideshow;
        EXPECT_EQ(CountChapterMarkers(nullptr), 0);
    }

    struct ColourCase {
        const char* name;
        // The colours stored in the source project; -1 in the first means that none are set.
        int32_t stored[2];
        int32_t trackFlags;
        bool fileNameColour; ///< the second colour is the last file name's
        uint32_t first;
        uint32_t second;
    };
    void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }
    // The track's kind replaces the second colour only: a video keeps 0x102030 as its first but
    // gets 0x323232 as its second. When the first stored colour is -1, the first becomes the
    // default 0x6e0000, and without a special kind the stored second colour is ignored too.
    const ColourCase kColourCases[] = {
        { "StoredColours", { 0x102030, 0x405060 }, kSampleInMemory, false, 0x102030, 0x405060 },
        { "NotSetTakesTheFileNameColour", { -1, 0x405060 }, kSampleInMemory, true, 0x6e0000, 0 },
        { "Video", { 0x102030, 0x405060 }, kSampleVideo, false, 0x102030, 0x323232 },
        { "Picture", { -1, 0 }, kSamplePicture, false, 0x6e0000, 0x373737 },
        { "VisualEffect", { 0x1, 0x2 }, kSampleVisualEffect, false, 0x1, 0xfaa092 },
        { "PictureAndVisualEffectTakesTheLast", { 0x1, 0x2 }, kSamplePicture | kSampleVisualEffect, false, 0x1,
            0xfaa092 },
    };
    class ObjectColours : public ObjectsTest, public ::testing::WithParamInterface<ColourCase> { };

    TEST_P(ObjectColours, FollowTheSourceAndTheKindOfItsFirstTrack)
    {
        const ColourCase& c = GetParam();
        FakeSlideshow source(1);
        source.Project()->objectColours[0] = c.stored[0];
        source.Project()->objectColours[1] = c.stored[1];
        source.Track(0)->sampleFlags = c.trackFlags;
        uint32_t first = 0;
        uint32_t second = 0;
        ASSERT_TRUE(GetProjektObjectColors(source.Project(), &first, &second));
        EXPECT_EQ(first, c.first);
        // The file name's colour is known only at run time, so it is asked for after the call that
        // may have set it; the table's second colour is not used in that case.
        EXPECT_EQ(second, c.fileNameColour ? LastFileNameColour() : c.second);
        // Both results must have a place to go: one null pointer makes the call fail, and so does
        // a null project.
        EXPECT_FALSE(GetProjektObjectColors(source.Project(), &first, nullptr));
        EXPECT_FALSE(GetProjektObjectColors(nullptr, &first, &second));
    }
    INSTANTIATE_TEST_SUITE_P(Objects, ObjectColours, ::testing::ValuesIn(kColourCases),
        [](const auto& info) { return std::string(info.param.name); });

    // The arranger keeps drawings of objects and tracks; the engine hands
    // each object and track to it once, before the record is freed, with
    // the drawings still in place.
    struct DrawingShell : ShellService {
        void FreeObjectDrawing(PlayListEntry& entry) override
        {
            objects.push_back(&entry);
            // Counts a drawing only if it is still in place at the hand-over. The pointer is then
            // cleared, so a second hand-over of the same object would add to the list but not to
            // this count.
            drawingsSeen += entry.drawings[3] != nullptr;
            entry.drawings[3] = nullptr;
        }
        void FreeTrackDrawing(SampleInfo& track) override
        {
            tracks.push_back(&track);
            drawingsSeen += track.drawingBitmap != nullptr;
            track.drawingBitmap = nullptr;
        }
        std::vector<const void*> objects;
        std::vector<const void*> tracks;
        int drawingsSeen = 0;
    };

    TEST_F(ObjectsTest, FreeingObjectsAndTracksReleasesTheirDrawingsThroughTheShell)
    {
        DrawingShell shell;
        // The shell is a local variable, so it has to be unregistered before the test returns;
        // TearDown stops the engine after that, when the shell no longer exists.
        RegisterShellService(&shell);
        // One address serves as the drawing of both objects and both tracks, since the shell only
        // compares it with null.
        int drawing = 0;
        PlayListEntry* loose = CreatePlayListEntry(__FILE__, __LINE__, false);
        loose->drawings[3] = &drawing;
        FreePlayListEntry(loose);
        EXPECT_EQ(shell.objects, (std::vector<const void*> { loose }));

        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.kind = kProjektWave;
        info.name = "Drawn.RAP";
        info.tracks = 2;
        info.length = 100;
        ProjektInfo* project = CreateProjekt(&info, kCreateNoOverview);
        ASSERT_NE(project, nullptr);
        std::vector<const void*> tracks;
        // The track addresses are collected now because DeleteProjekt frees the records.
        for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node)) {
            tracks.push_back(AsTrack(node));
            AsTrack(node)->drawingBitmap = &drawing;
        }
        PlayListEntry* object = CreatePlayListEntry(__FILE__, __LINE__, false);
        object->drawings[3] = &drawing;
        // From here on the project owns the object, and deleting the project must free it. AddTail
        // also keeps the track's entry count in step with the list.
        AddTail(&FirstTrack(project)->playList, &object->node, &FirstTrack(project)->entryCount);
        DeleteProjekt(project);
        RegisterShellService(nullptr);
        EXPECT_EQ(shell.objects.size(), 2u);
        // The object is already freed here, so its address may be compared but not followed.
        EXPECT_EQ(shell.objects.back(), object);
        // Both lists are sorted because the order in which tracks are freed does not matter. Equal
        // lists then also prove that no track was handed over twice.
        std::sort(tracks.begin(), tracks.end());
        std::sort(shell.tracks.begin(), shell.tracks.end());
        EXPECT_EQ(shell.tracks, tracks);
        // Two objects and two tracks, each with its drawing still in place.
        EXPECT_EQ(shell.drawingsSeen, 4);
    }

    // The resampler reads frames 0, 1, 2, ... (both channels the frame
    // number, the right one negated) from a refill that fills the whole
    // buffer each time.
    struct ResampleSource {
        // The refill is a plain function that gets only the play state, so the running frame
        // number has to be static. It continues from one refill to the next, which makes a lost or
        // repeated frame show up in the output.
        static inline int16_t next = 0;
        static void Refill(EntryPlayState* state)
        {
            auto* frames = static_cast<int16_t*>(state->inputBuffer);
            // A frame is two 16-bit samples, 4 bytes, so a buffer of 16 bytes takes four frames.
            for (int32_t i = 0; i < state->inputBytes / 4; ++i, ++next) {
                frames[2 * i] = next;
                frames[2 * i + 1] = int16_t(-next);
            }
        }
    };

    std::vector<int16_t> Resample(float speed, int32_t outputFrames)
    {
        // The number is left over from the run before; without the reset a second run would not
        // start at frame 0.
        ResampleSource::next = 0;
        PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__, false);
        e->playState.stretchKind = 1;
        // The speed is written straight into the play state, without SetEntrySpeed and its range
        // check.
        e->playState.speed = speed;
        e->playState.refill = ResampleSource::Refill;
        std::vector<int16_t> out(size_t(outputFrames) * 2);
        e->playState.output = out.data();
        // The length is in bytes: 10 frames are 40 bytes, or 20 samples in the vector.
        e->playState.outputBytes = outputFrames * 4;
        ResampleEntryBlock(&e->playState);
        FreePlayListEntry(e);
        return out;
    }

    TEST_F(ObjectsTest, ResamplerCopiesAtSpeedOneAndSkipsAtSpeedTwo)
    {
        Settings().StudioBuffer = 2; // 16-byte buffers: four frames, refilled often
        std::vector<int16_t> const same = Resample(1.0f, 10);
        std::vector<int16_t> const fast = Resample(2.0f, 10);
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(same[size_t(2 * i)], i);
            EXPECT_EQ(same[size_t(2 * i + 1)], -i);
            // The expected frames follow the input position (i + 1) * speed - 1. Speed 1 gives 0,
            // 1, 2 and so on; speed 2 gives 1, 3, 5 up to 19, so ten output frames use up twenty
            // input frames, five buffers of four.
            EXPECT_EQ(fast[size_t(2 * i)], 2 * i + 1);
            EXPECT_EQ(fast[size_t(2 * i + 1)], -(2 * i + 1));
        }
    }

    TEST_F(ObjectsTest, ResamplerInterpolatesOppositeSamplesWithoutWrapping)
    {
        Settings().StudioBuffer = 2;
        PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__, false);
        e->playState.stretchKind = 1;
        e->playState.speed = 0.5f;
        e->playState.refill = [](EntryPlayState* state) {
            auto* frames = static_cast<int16_t*>(state->inputBuffer);
            // Counts samples, not frames: i / 2 is the frame, so both channels of even frames get
            // 30000 and those of odd frames -30000.
            for (int32_t i = 0; i < state->inputBytes / 2; ++i)
                frames[i] = (i / 2) % 2 ? -30000 : 30000;
        };
        // Room for three stereo frames; the first one is not checked.
        int16_t out[6] = {};
        e->playState.output = out;
        e->playState.outputBytes = sizeof out;
        ResampleEntryBlock(&e->playState);
        // Output frame 3 lies half-way between 30000 and -30000.
        EXPECT_EQ(out[2], 30000);
        // The step from 30000 to -30000 is -60000, too large for 16 bits, where it would wrap to
        // 5536. The middle comes out as 0 only if the difference is taken in a wider type.
        EXPECT_EQ(out[4], 0);
        EXPECT_EQ(out[5], 0);
        FreePlayListEntry(e);
    }

} // namespace
} // namespace vistrel
