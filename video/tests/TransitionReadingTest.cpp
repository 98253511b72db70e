// Reading transitions from the objects of a slideshow track, applying them,
// and user transition files.

#include "editing/PlaceSources.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/projects/Objects.h"
#include "engine/services/MediaService.h"
#include "engine/services/VideoService.h"
#include "engine/wave/MediaOpen.h"
#include "imaging/ImagingServices.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "video/FrameRenderer.h"
#include "video/transitions/TransitionFile.h"
#include "video/transitions/TransitionInfo.h"
#include "video/tests/SampleTimes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace vistrel {
namespace {

    // At 44100 Hz and 25 frames per second one frame is 1764 samples.
    using vistrel::testing::kFrame;

    // Each test builds its own track from objects that Picture places on track 0, then reads or
    // applies a transition between an object and the one after it. Positions are given as
    // multiples of kFrame, so the expected lengths come out as whole frames.
    class TransitionReading : public testing::SlideshowPlacingTest {
    protected:
        void SetUp() override
        {
            SlideshowPlacingTest::SetUp();
            RegisterImagingServices();
            RegisterVideoServices();
            // The folder has to lie in the test's own directory and be set before a transition is
            // chosen, because file transitions are accepted from this folder and refused from
            // elsewhere, as the last test checks.
            Settings().SlideDirectory = (dir / "Plugins").string() + "/";
            std::filesystem::create_directories(dir / "Plugins");
            show = NewShow(2);
        }

        // A picture object on the first track from `start` to `end`, placed
        // as a dropped picture file is.
        PlayListEntry* Picture(int32_t start, int32_t end)
        {
            // The counter gives each picture its own file name, so a second object never
            // overwrites or reloads the file of an earlier one.
            std::string const path = (dir / ("p" + std::to_string(count++) + ".png")).string();
            // The checks in this helper are EXPECT and not ASSERT because an ASSERT returns
            // without a value, which a function returning a pointer can't do.
            EXPECT_EQ(testing::RunProgram({ "convert", "-size", "16x16", "xc:red", "PNG24:" + path }), 0);
            ProjektInfo* source = LoadMediaFile(path, show, false, 0);
            EXPECT_NE(source, nullptr);
            PlayListEntry* object = InsertProjektAt(source, path.c_str(), 0, start, show, 0, 0, 0);
            EXPECT_NE(object, nullptr);
            // The length a user gives the picture by dragging its end.
            object->end = end;
            object->displayEnd = end;
            // The source range must be as long as the object. Picture(8 * kFrame, 20 * kFrame)
            // gives 12 frames, so sourceEnd lies 21168 samples after sourceStart.
            object->sourceEnd = object->sourceStart + end - start;
            return object;
        }

        ProjektInfo* show = nullptr;
        int count = 0;
    };

    // The first object ends at frame 10 and the second starts at frame 8, so the overlap is 2
    // frames or 3528 samples. Both fade lengths and the total length must equal it.
    TEST_F(TransitionReading, AnOverlapWithoutAttachedObjectIsACrossfadeOfTheOverlap)
    {
        PlayListEntry* a = Picture(0, 10 * kFrame);
        PlayListEntry* b = Picture(8 * kFrame, 20 * kFrame);
        // The objects' own fade fields are not what the reading looks at.
        a->fadeOut = 17;
        // 17 and 33 differ from each other and from 3528, so a reading that took either fade field
        // would fail the checks below.
        b->fadeIn = 33;
        CTransitionInfo info;
        ASSERT_TRUE(info.ReadFromObject(a));
        EXPECT_EQ(info.kind, kTransitionCrossfade);
        EXPECT_EQ(info.fadeOutLength, 2 * kFrame);
        EXPECT_EQ(info.fadeInLength, 2 * kFrame);
        EXPECT_EQ(info.overlap, 2 * kFrame);
        EXPECT_EQ(info.name, "crossfade");
        EXPECT_EQ(info.GetLength(show), 2 * kFrame);
    }

    // A gap shorter than a frame is treated as rounding. In the first case the left end is 17140
    // and the right start 17640, a gap of 500 that reads as a cut. In the third the gap is 4028
    // samples, but the left end counts as 17640, which leaves exactly 2 frames and an overlap of
    // -3528.
    TEST_F(TransitionReading, AGapReadsAsCutOnlyWhenItIsTheGridRounding)
    {
        struct Case {
            int32_t leftEnd, rightStart, kind, overlap;
        } const cases[] = {
            { 10 * kFrame - 500, 10 * kFrame, kTransitionCut, 0 }, // the left end rounded up to the grid
            { 10 * kFrame, 10 * kFrame, kTransitionCut, 0 },
            { 10 * kFrame - 500, 12 * kFrame, kTransitionThroughBlack, -2 * kFrame },
            { 10 * kFrame, 11 * kFrame, kTransitionThroughBlack, -kFrame },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.rightStart);
            PlayListEntry* a = Picture(0, c.leftEnd);
            PlayListEntry* b = Picture(c.rightStart, c.rightStart + 5 * kFrame);
            // With both fades at zero the gap alone decides the kind; a fade left here would turn
            // even touching objects into a through-black transition.
            a->fadeOut = 0;
            b->fadeIn = 0;
            CTransitionInfo info;
            ASSERT_TRUE(info.ReadFromObject(a));
            EXPECT_EQ(info.kind, c.kind);
            EXPECT_EQ(info.overlap, c.overlap);
            // All cases share one show, so both objects must leave the track before the next case,
            // or its pair would have other neighbours.
            RemoveObjectFromTrack(TrackAt(show, 0), b);
            RemoveObjectFromTrack(TrackAt(show, 0), a);
        }
    }

    // The objects touch at frame 10, so positions alone would read as a cut. The one-frame fade-in
    // of the right object is what makes it through black, while the overlap stays 0.
    TEST_F(TransitionReading, FadesAcrossAGapReadAsThroughBlack)
    {
        PlayListEntry* a = Picture(0, 10 * kFrame);
        PlayListEntry* b = Picture(10 * kFrame, 20 * kFrame);
        b->fadeIn = kFrame;
        CTransitionInfo info;
        ASSERT_TRUE(info.ReadFromObject(a));
        EXPECT_EQ(info.kind, kTransitionThroughBlack);
        EXPECT_EQ(info.fadeInLength, kFrame);
        EXPECT_EQ(info.overlap, 0);
    }

    // The right object starts 10 frames before the left one ends. Removing that overlap shifts it
    // from frame 40 to 50, and the third object from 90 to 100, so lengths and the joint between
    // them are kept. The requested 10 frames are split into a fade-out and a fade-in of 5 each.
    TEST_F(TransitionReading, ThroughBlackMovesTheRightObjectAndTheRestOfTheTrackByOneDistance)
    {
        PlayListEntry* a = Picture(0, 50 * kFrame);
        PlayListEntry* b = Picture(40 * kFrame, 90 * kFrame);
        PlayListEntry* c = Picture(90 * kFrame, 140 * kFrame);
        CTransitionInfo info;
        ASSERT_TRUE(info.SetKind(kTransitionThroughBlack, ""));
        ASSERT_TRUE(info.ApplyToObject(a, 10 * kFrame, false));
        EXPECT_EQ(a->fadeOut, 5 * kFrame);
        EXPECT_EQ(b->fadeIn, 5 * kFrame);
        // The overlap is gone: b starts where a ends, c moved as far as b.
        EXPECT_EQ(b->start, 50 * kFrame);
        EXPECT_EQ(b->end, 100 * kFrame);
        EXPECT_EQ(c->start, 100 * kFrame);
        EXPECT_EQ(c->end, 150 * kFrame);
        // A fresh info object reads the track again, so this checks what was written to the
        // objects and not what the first info still holds.
        CTransitionInfo back;
        ASSERT_TRUE(back.ReadFromObject(a));
        EXPECT_EQ(back.kind, kTransitionThroughBlack);
    }

    // The objects first touch at frame 20. A length of 4 frames pulls the right one back to frame
    // 16, which creates the overlap that a crossfade needs.
    TEST_F(TransitionReading, ACrossfadeOverlapsByTheLengthAndALargerRequestGetsTheRoom)
    {
        PlayListEntry* a = Picture(0, 20 * kFrame);
        PlayListEntry* b = Picture(20 * kFrame, 40 * kFrame);
        CTransitionInfo info;
        ASSERT_TRUE(info.SetFromMenuIndex(1));
        ASSERT_EQ(info.kind, kTransitionCrossfade);
        ASSERT_TRUE(info.ApplyToObject(a, 4 * kFrame, false));
        EXPECT_EQ(b->start, 16 * kFrame);
        EXPECT_EQ(a->fadeOut, 4 * kFrame);
        // Far more than the objects can give: the room is the limit.
        CTransitionInfo wide;
        ASSERT_TRUE(wide.SetFromMenuIndex(1));
        // The room is measured after the first transition was applied and before the second, so it
        // describes the objects exactly as the oversized request finds them.
        int32_t const room = MaxTransitionLength(show, a);
        ASSERT_GT(room, 0);
        ASSERT_TRUE(wide.ApplyToObject(a, 1000 * kFrame, false));
        CTransitionInfo back;
        ASSERT_TRUE(back.ReadFromObject(a));
        EXPECT_EQ(back.kind, kTransitionCrossfade);
        // One frame of tolerance allows for rounding to the frame grid. The next check requires
        // more than the earlier 4 frames, so a request that was simply ignored would fail too.
        EXPECT_LE(back.overlap, room + kFrame);
        EXPECT_GT(back.overlap, 4 * kFrame);
    }

    // The left object is only 100 samples long, far less than one frame of 1764, so it can give
    // nothing to an overlap. Applying still succeeds, but it changes the kind in the info object
    // itself to a cut.
    TEST_F(TransitionReading, AnObjectWithoutRoomMakesTheTransitionACut)
    {
        PlayListEntry* a = Picture(0, 100);
        PlayListEntry* b = Picture(kFrame, 10 * kFrame);
        CTransitionInfo info;
        ASSERT_TRUE(info.SetFromMenuIndex(1));
        // This precondition is asserted first, because with any room left the request would be
        // shortened instead of becoming a cut.
        ASSERT_EQ(MaxTransitionLength(show, a), 0);
        ASSERT_TRUE(info.ApplyToObject(a, 5 * kFrame, false));
        EXPECT_EQ(info.kind, kTransitionCut);
        EXPECT_EQ(a->fadeOut, 0);
        EXPECT_EQ(b->fadeIn, 0);
        // A cut joins the objects.
        EXPECT_EQ(b->start, a->end);
    }

    // The object starts at frame 3 with the intro marker set by hand. Applying a fade-in must move
    // it to 0, write the fade, clear the marker and record in the info that it was applied as an
    // intro.
    TEST_F(TransitionReading, AnIntroFadeMovesTheFirstObjectToTheStart)
    {
        PlayListEntry* a = Picture(3 * kFrame, 20 * kFrame);
        a->flags3 |= kEntryIntroMarker;
        CTransitionInfo info;
        ASSERT_TRUE(info.SetKind(kTransitionFadeIn, ""));
        ASSERT_TRUE(info.ApplyToObject(a, 2 * kFrame, false));
        EXPECT_EQ(a->start, 0);
        EXPECT_EQ(a->fadeIn, 2 * kFrame);
        EXPECT_FALSE(a->flags3 & kEntryIntroMarker);
        EXPECT_EQ(info.appliedAsIntro, 1);
    }

    // The transition folder is empty in this fixture, so 3 and 50 lie past the last entry. Such an
    // index is no failure: the call returns true and yields a cut, as index 0 does.
    TEST_F(TransitionReading, MenuIndexZeroAndIndicesPastTheFilesAreCuts)
    {
        for (int32_t index : { 0, 3, 50 }) {
            CTransitionInfo info;
            ASSERT_TRUE(info.SetFromMenuIndex(index));
            EXPECT_EQ(info.kind, kTransitionCut) << index;
        }
    }

    // The first pair overlaps from frame 15 to 20, and those 5 frames are what the file has to
    // carry to pairs that merely touch.
    TEST_F(TransitionReading, ATransitionFileCarriesTheTransitionToAnotherObject)
    {
        PlayListEntry* a = Picture(0, 20 * kFrame);
        Picture(15 * kFrame, 40 * kFrame);
        std::string const file = (dir / "Plugins" / "Mine.trp").string();
        ASSERT_EQ(WriteTransitionFile(show, a, file), 1);
        // The header is the slideshow header, of the version every file
        // the program writes carries.
        std::ifstream written(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
        // The first chunk's data begins at byte 20, after 12 bytes of file header and 8 of chunk
        // header. Requiring 24 more bytes keeps the reads up to index 43 within the vector.
        ASSERT_GE(bytes.size(), size_t(20 + 24));
        EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "trns");
        // The four bytes at offset 20 of the chunk data are joined with the lowest byte first.
        EXPECT_EQ(bytes[20 + 20] | bytes[20 + 21] << 8 | bytes[20 + 22] << 16 | bytes[20 + 23] << 24, 12);

        PlayListEntry* c = Picture(40 * kFrame, 60 * kFrame);
        PlayListEntry* d = Picture(60 * kFrame, 80 * kFrame);
        // The right object started at frame 60, where the left one ends, so it has to start at
        // frame 55 after the file is read.
        ASSERT_EQ(ReadTransitionFile(show, c, file), 1);
        EXPECT_EQ(c->end - d->start, 5 * kFrame);
        EXPECT_EQ(c->fadeOut, 5 * kFrame);
        EXPECT_EQ(d->fadeIn, 5 * kFrame);
        // Dropped on the object, it says how long the transition is.
        PlayListEntry* e = Picture(d->end, d->end + 20 * kFrame);
        // The new object was placed at the end of the right one after that had moved, so again the
        // pair touches first. The return value is a length in samples, here 8820.
        EXPECT_EQ(Video().ApplyTransitionFile(show, d, file, kFileTypeTransition), 5 * kFrame);
        EXPECT_EQ(d->end - e->start, 5 * kFrame);
    }

    // A record is stored and loaded as raw bytes, then turned into sample lengths. Lengths that
    // were not given must stay marked as unset on loading and are derived only when the info is
    // built.
    TEST_F(TransitionReading, RecordsKeepTheirMillisecondsAndDeriveMissingParts)
    {
        TransitionRecord record;
        record.kind = kTransitionFadeIn;
        record.lengthMs = 1000.0;
        record.fadeInMs = record.fadeOutMs = kRecordValueUnset;
        uint8_t bytes[kTransitionRecordFileBytes];
        StoreTransitionRecord(record, bytes);
        double stored;
        // The length is a double at byte 8 of the record. It is copied out because a byte array
        // need not be aligned for a double.
        std::memcpy(&stored, bytes + 8, 8);
        EXPECT_EQ(stored, 1000.0);
        // Only 8 bytes: every length stays "not given".
        TransitionRecord const shortRecord = LoadTransitionRecord(std::span(bytes, 8));
        EXPECT_EQ(shortRecord.kind, kTransitionFadeIn);
        EXPECT_EQ(shortRecord.lengthMs, kRecordValueUnset);
        EXPECT_EQ(shortRecord.fadeInMs, kRecordValueUnset);
        record.kind = kTransitionThroughBlack;
        // Both fades are unset, so they come from the total: 1000 ms is 44100 samples at 44100 Hz,
        // and each side gets half, 22050.
        CTransitionInfo info(record, show, 25.0);
        EXPECT_EQ(info.kind, kTransitionThroughBlack);
        EXPECT_EQ(info.fadeInLength, 22050);
        EXPECT_EQ(info.fadeOutLength, 22050);
        EXPECT_EQ(info.overlap, 0);
    }

} // namespace
} // namespace vistrel

namespace vistrel {
namespace {

    // The file really exists, so the refusal can only come from where it lies. The kind is still
    // set after the refusal, but the path stays empty.
    TEST_F(TransitionReading, AFileTransitionOutsideTheTransitionFolderIsRefused)
    {
        PlayListEntry* a = Picture(0, 20 * kFrame);
        PlayListEntry* b = Picture(20 * kFrame, 40 * kFrame);
        std::filesystem::create_directories(dir / "elsewhere");
        std::string const outside = (dir / "elsewhere" / "wipe.avi").string();
        std::ofstream(outside) << "x";
        CTransitionInfo info;
        EXPECT_FALSE(info.SetKind(kTransitionUser, outside));
        EXPECT_EQ(info.kind, kTransitionUser);
        EXPECT_TRUE(info.path.empty());

        // The same path inside a transition file.
        TransitionRecord record;
        record.kind = kTransitionMatte;
        record.lengthMs = 1000.0;
        record.path = outside;
        record.fadeInMs = record.fadeOutMs = kRecordValueUnset;
        uint8_t bytes[kTransitionRecordFileBytes];
        StoreTransitionRecord(record, bytes);
        // A minimal RIFF file is built by hand, with its form size left at zero until the total is
        // known.
        std::vector<uint8_t> file = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'P', 'R', 'D', 'L', 't', 'r', 'n', 'i' };
        uint32_t const size = kTransitionRecordFileBytes;
        for (int i = 0; i < 4; ++i)
            file.push_back(uint8_t(size >> (8 * i)));
        file.insert(file.end(), bytes, bytes + size);
        // A RIFF size does not count the 4-byte identifier and the 4-byte size field before the
        // data, hence the 8 taken off.
        uint32_t const form = uint32_t(file.size() - 8);
        for (int i = 0; i < 4; ++i)
            file[4 + size_t(i)] = uint8_t(form >> (8 * i));
        std::string const trp = (dir / "elsewhere" / "x.trp").string();
        std::ofstream(trp, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        // Dropped on the transition mark, it is refused with the reason.
        ui::ScriptedRequesters requesters;
        // The scripted requesters must exist before this call, since its message is read back from
        // them. A result of -1 tells refusal from a length, and both objects must be left as they
        // were.
        EXPECT_EQ(Video().ApplyTransitionFile(show, a, trp, kFileTypeTransition), -1);
        EXPECT_EQ(b->start, 20 * kFrame);
        EXPECT_EQ(a->fadeOut, 0);
        // Exactly one message is asserted before the first element is accessed.
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_NE(requesters.Shown()[0].text.find(outside), std::string::npos) << requesters.Shown()[0].text;
        EXPECT_NE(requesters.Shown()[0].text.find("transition folder"), std::string::npos);
    }

} // namespace
} // namespace vistrel
