// The host callbacks as the disc library calls them (through the callback
// table and handles), and the chapter markers that follow a slideshow's
// objects.

#include "editing/ArrangementQueries.h"
#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/PublishingService.h"
#include "engine/testing/FakeSlideshow.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "publishing/disc/DiscChapters.h"
#include "publishing/disc/DiscHandles.h"
#include "publishing/disc/DiscHostCallbacks.h"
#include "publishing/disc/DiscLibraryBridge.h"
#include "publishing/disc/DiscProject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    // Calls the host callbacks the way the disc library does: a callback number picks a table
    // entry, the entry's handle resolves to an address, and the address is cast to the function
    // type the test names. The fixture lays three pictures on a track, and UpdateDiscChapters
    // turns them into chapter markers in the project's marker list. The tests then read or change
    // these markers through the callbacks. Project positions count 44100 units to the second,
    // while times crossing the callbacks in unit 0 count 48000, so many expected values are
    // conversions between the two.
    template <class F> F Entry(int n)
    {
        // Callbacks are numbered from 1 but stored from 0, so number 2 reads entries[1]. The cast
        // is unchecked: F has to be the function type that belongs to the number, or the call goes
        // through a wrong signature.
        return reinterpret_cast<F>(ResolveDiscHandle(DiscCallbackTable().entries[n - 1]));
    }

    class DiscCallbacks : public ::testing::Test {
    protected:
        // A fatal assertion here makes GoogleTest skip the test body but still run TearDown, which
        // therefore has to cope with a slideshow that was never made; resetting an empty
        // unique_ptr does nothing.
        void SetUp() override
        {
            ASSERT_EQ(InitEngine(), 1);
            Settings().HDDirectory = dir.Path().string();
            ASSERT_EQ(LoadDiscLibrary(nullptr, VISTREL_DISC_LIBRARY), 1);
            RegisterDiscChapterService();
            show = std::make_unique<testing::FakeSlideshow>(2);
            project = show->Project();
            // With this rate a position of 44100 is one second; the conversions to 48000 in the
            // tests rest on it.
            project->rate = 44100;
            // The extension is there to be dropped: the project info callback gives the title as
            // "Summer Trip".
            std::strcpy(project->name, "Summer Trip.dsq");
            // Three pictures of 2 s, 3 s and 1 s one after the other.
            int32_t start = 0;
            // The running start puts the pictures at 0 to 88200, 88200 to 220500 and 220500 to
            // 264600, so the arrangement ends at 6 s.
            for (int32_t seconds : { 2, 3, 1 }) {
                PlayListEntry* object = show->AddObject(0, start, start + seconds * 44100);
                // The number in the name is the length in seconds, not the position: "Picture 2"
                // is the first object and "Picture 1" the last.
                std::snprintf(object->name, sizeof object->name, "Picture %d", seconds);
                // These pointers stay in the order of insertion and don't follow the track. Once a
                // test frees an object, its slot here must not be used again.
                objects.push_back(object);
                start += seconds * 44100;
            }
        }
        void TearDown() override
        {
            // The slideshow and its markers go while the disc library, the chapter service and the
            // engine are still there; the engine, started first, ends last.
            show.reset();
            UnloadDiscLibrary();
            FreeDiscLibrary();
            UnregisterDiscChapterService();
            ExitEngine();
        }

        // Returns the starts in list order without sorting them, so a comparison with an ascending
        // vector also checks that the marker list itself is kept in order of position. Markers of
        // another kind are passed over.
        std::vector<int64_t> ChapterStarts()
        {
            std::vector<int64_t> starts;
            for (ListNode* node = FirstNode(&project->markers); node; node = NextNode(node))
                if (AsEntry(node)->markerKind == kMarkerKindChapter)
                    starts.push_back(AsEntry(node)->start);
            return starts;
        }

        // Members are destroyed in reverse order, so being first keeps the folder in place until
        // the others are gone.
        testing::TempDir dir;
        ui::ScriptedRequesters requesters;
        std::unique_ptr<testing::FakeSlideshow> show;
        // Belongs to the slideshow and is not to be used after show.reset().
        ProjektInfo* project = nullptr;
        std::vector<PlayListEntry*> objects;
    };

    TEST_F(DiscCallbacks, ProjectInfoGivesTitleChaptersAndLength)
    {
        ASSERT_EQ(UpdateDiscChapters(project), 1);
        auto info = Entry<DiscProjectInfoFn>(kDiscCbProjectInfo);
        DiscProjectInfoRecord record;
        // A pattern instead of zeros makes a field the callback doesn't write stand out; the check
        // that size comes back as 0 would prove nothing on a zeroed record.
        std::memset(&record, 0xAB, sizeof record);
        record.size = sizeof record;
        ASSERT_EQ(info(project, &record), 0);
        EXPECT_STREQ(record.title, "Summer Trip");
        EXPECT_EQ(record.chapterCount, 3);
        EXPECT_EQ(record.length.unit, 0);
        // The widening has to come before the multiplication: 264600 x 48000 is about 12.7
        // billion, too much for 32 bits. Divided by 44100 it gives 288000, which is 6 s.
        EXPECT_EQ(record.length.value, int64_t(GetArrangementEnd(project)) * 48000 / 44100);
        EXPECT_EQ(record.length.value, 6 * 48000);
        EXPECT_EQ(record.size, 0u) << "the record is cleared, its size too";
        ProjektInfo disc {};
        // A project of the disc kind has no slideshow to describe and is answered with 4.
        disc.kind = kProjektDisc;
        EXPECT_EQ(info(&disc, &record), 4);
    }

    TEST_F(DiscCallbacks, ChaptersFollowMovedAndDeletedObjects)
    {
        UpdateDiscChapters(project);
        EXPECT_EQ(ChapterStarts(), (std::vector<int64_t> { 0, 2 * 44100, 5 * 44100 }));
        // Goes over the whole marker list without looking at the kind, so it relies on the list
        // holding nothing but chapters here.
        for (ListNode* node = FirstNode(&project->markers); node; node = NextNode(node))
            EXPECT_NE(ChapterDataHandle(AsEntry(node)), 0u) << "every chapter has its data";

        // The first object moves behind the others; the last one goes.
        objects[0]->start = 7 * 44100;
        // The object now covers 7 s to 9 s and so sets the new end of the arrangement, from which
        // the last chapter's length of 2 s follows.
        objects[0]->end = 9 * 44100;
        // Unlink first, free afterwards; the other way round the track's list would still lead to
        // freed memory. The track's entry count is handed over with the node.
        RemoveNode(&objects[2]->node, &show->Track(0)->entryCount);
        FreePlayListEntry(objects[2]);
        UpdateDiscChapters(project);
        EXPECT_EQ(ChapterStarts(), (std::vector<int64_t> { 2 * 44100, 7 * 44100 }))
            << "moved, deleted, and sorted by position";

        // The library reads the chapters through the callbacks.
        auto get = Entry<DiscChapterFn>(kDiscCbGetChapter);
        DiscChapterInfo chapter {};
        // Chapters are indexed from 0, so 1 is the second one: the moved object, still named after
        // its original length of 2 s.
        ASSERT_EQ(get(project, 1, &chapter), 0);
        EXPECT_STREQ(chapter.name, "Picture 2");
        EXPECT_EQ(chapter.position.value, 7 * 48000);
        EXPECT_EQ(chapter.length.value, 2 * 48000) << "the last chapter lasts to the end of the arrangement";
        // With two chapters left, index 2 is the first one past the end and gives 4, while index 9
        // gives 5.
        EXPECT_EQ(get(project, 2, &chapter), 4);
        EXPECT_EQ(get(project, 9, &chapter), 5);
        // An attached transition gets no chapter.
        PlayListEntry* transition = show->AddObject(0, 3 * 44100, 4 * 44100);
        // The flag has to be set before the update, which decides by it whether the object gets a
        // chapter.
        transition->flags2 |= kEntryAttached;
        UpdateDiscChapters(project);
        EXPECT_EQ(ChapterStarts().size(), 2u);
    }

    // What the library's preview hears: (1, 3, n) for every chapter the play
    // cursor crossed (forward: from b up to before a; backward: from b down
    // to after a), (1, 0, 0) when playback stops and when the preview ends.
    std::vector<std::vector<int32_t>> s_heard;
    // A plain function, because the preview gets nothing but an address and a user value to call
    // back with; what it hears therefore goes into a list outside the fixture. The answer 7 is an
    // arbitrary mark by which DiscPreviewNotify can be seen to pass the listener's result on.
    int32_t Heard(int32_t a, int32_t b, int32_t c, uint32_t user)
    {
        s_heard.push_back({ a, b, c, int32_t(user) });
        return 7;
    }

    TEST_F(DiscCallbacks, ThePreviewHearsOfCrossedChaptersAndOfItsEnd)
    {
        UpdateDiscChapters(project); // chapters at 0, 2 s, 5 s
        // The list outlives a single test, so a repeated run would otherwise start with old
        // entries.
        s_heard.clear();
        // The request has only four bytes for the listener, so it travels as a 32-bit handle
        // instead of a pointer.
        DiscHandle32 const notify = HoldDiscHandle(reinterpret_cast<void*>(&Heard));
        uint8_t request[64] = {};
        // The request is a plain block of bytes: the end time lies at offset 40, the listener's
        // handle at 56 and the user value at 60. Copying the bytes avoids any demand on alignment.
        auto word = [&](size_t at, int32_t value) { std::memcpy(request + at, &value, 4); };
        DiscTime const end { 0, 0, 6 * 48000 };
        std::memcpy(request + 40, &end, sizeof end);
        word(56, int32_t(notify));
        word(60, 42);
        EXPECT_FALSE(DiscPreviewRunning());
        Entry<DiscStartPreviewFn>(kDiscCbStartPreview)(project, request);
        ASSERT_TRUE(DiscPreviewRunning());
        // The end of 288000 in the request arrives as 264600 in project units.
        EXPECT_EQ(project->markedRange.end, 6 * 44100);

        DiscPreviewChapterCrossing(project, 3 * 44100, -1); // no earlier position
        // The arguments are the new position, then the previous one. Going from 1 s to 3 s passes
        // the chapter at 2 s, which has index 1.
        DiscPreviewChapterCrossing(project, 3 * 44100, 1 * 44100); // passes 2 s
        // The previous position counts as crossed in forward play, so starting exactly on 5 s
        // reports chapter 2.
        DiscPreviewChapterCrossing(project, 6 * 44100, 5 * 44100); // starts on 5 s
        // The middle value selects the direction: 1 is backward, 0 forward.
        int32_t const backward[3] = { 0, 1, 0 };
        Entry<DiscSetShuttleModeFn>(kDiscCbSetShuttleMode)(backward);
        // Both chapters are reported in the order of the marker list, 1 and then 2, although the
        // cursor meets 5 s before 2 s.
        DiscPreviewChapterCrossing(project, 1 * 44100, 5 * 44100); // back over 5 s and 2 s
        EXPECT_EQ(DiscPreviewNotify(5), 1);
        // The 7 comes from Heard, which shows that code 6 reached the listener; code 5 above gets
        // a plain 1.
        EXPECT_EQ(DiscPreviewNotify(6), 7);
        Entry<DiscStopPreviewFn>(kDiscCbStopPreview)();
        EXPECT_FALSE(DiscPreviewRunning());
        EXPECT_EQ(DiscPreviewNotify(6), 0) << "nothing to tell after the preview";
        int32_t const forward[3] = { 0, 0, 0 };
        // The direction is set without naming a project or a preview, so it is put back to forward
        // for the tests that follow.
        Entry<DiscSetShuttleModeFn>(kDiscCbSetShuttleMode)(forward);
        // The handle may go only now that the preview, which calls through it, has ended.
        ReleaseDiscHandle(notify);
        EXPECT_EQ(s_heard, (std::vector<std::vector<int32_t>> { { 1, 3, 1, 42 }, { 1, 3, 2, 42 }, { 1, 3, 1, 42 },
                               { 1, 3, 2, 42 }, { 1, 0, 0, 42 }, { 1, 0, 0, 42 } }));
    }

    TEST_F(DiscCallbacks, SetChapterRenamesAndMovesTheMarkerAndCountsAChange)
    {
        UpdateDiscChapters(project);
        // Starts the count from zero after the update, so that the 1 at the end belongs to the set
        // call alone.
        GetDiscProject()->changeCounter = 0;
        DiscChapterInfo chapter {};
        std::strcpy(chapter.name, "A chapter name longer than twenty-nine characters");
        chapter.position = { 0, 0, 4 * 48000 };
        chapter.flag = 1;
        // Addresses the chapter by its index before the move. It goes from 0 s to 4 s and passes
        // the one at 2 s, so the order becomes 2, 4, 5 and its index 1.
        ASSERT_EQ(Entry<DiscChapterFn>(kDiscCbSetChapter)(project, 0, &chapter), 0);
        PlayListEntry* marker = nullptr;
        ASSERT_EQ(FindChapter(project, 1, &marker), 0) << "the moved marker is now the second";
        // The name is cut to 29 characters, here "A chapter name longer than tw".
        EXPECT_EQ(std::string(marker->name), std::string(chapter.name).substr(0, 29));
        EXPECT_EQ(marker->start, 4 * 44100);
        EXPECT_EQ(marker->flags & 1u, 1u);
        EXPECT_EQ(GetDiscProject()->changeCounter, 1);
    }

    TEST_F(DiscCallbacks, ChapterDataGoesBackAsItWasReadAndCopiesAreOwnCopies)
    {
        PlayListEntry* marker = show->AddMarker(0);
        marker->markerKind = kMarkerKindChapter;
        // Data of another kind than this library writes is kept all the same.
        std::vector<uint8_t> const foreign { 'X', 'Y', 0, 1, 2, 3 };
        // The bytes contain a zero early on, so they come back whole only if the length is kept
        // with them instead of ending at the first zero.
        Publishing().ReadChapterData(*marker, foreign);
        ASSERT_NE(ChapterDataHandle(marker), 0u);
        EXPECT_EQ(Publishing().ChapterDataBytes(*marker), foreign);
        PlayListEntry* copy = show->AddMarker(0);
        EXPECT_EQ(Publishing().CopyChapterData(*copy, *marker), 1);
        // Different handles mean separate data; this is what lets the copy's data be deleted below
        // without touching the marker's.
        EXPECT_NE(ChapterDataHandle(copy), ChapterDataHandle(marker));
        EXPECT_EQ(Publishing().ChapterDataBytes(*copy), foreign);
        Publishing().DeleteObjectChapterData(*copy);
        EXPECT_EQ(copy->chapterData, nullptr);
        EXPECT_EQ(Publishing().ChapterDataBytes(*marker), foreign) << "the original stays";
    }

    TEST_F(DiscCallbacks, ErrorTextsShareOneBuffer)
    {
        auto text = Entry<DiscErrorTextFn>(kDiscCbErrorText);
        // The returned text holds only until the next call. The first one has to be compared
        // before the second call, after which the same pointer reads "Error 6".
        const char* five = text(5);
        EXPECT_STREQ(five, "Error 5");
        const char* six = text(6);
        EXPECT_EQ(five, six);
        EXPECT_STREQ(five, "Error 6");
        EXPECT_EQ(Entry<DiscConstantFn>(kDiscCbConstant13)(), 0);
        EXPECT_EQ(Entry<DiscConstantFn>(kDiscCbConstant20)(), 1);
        EXPECT_EQ(DiscCallbackTable().size, 84u);
        EXPECT_EQ(DiscCallbackTable().entries[1], 0u) << "entry 2 is empty";
    }

    TEST_F(DiscCallbacks, DebugCallShowsItsValues)
    {
        EXPECT_EQ(Entry<DiscDebugCallFn>(kDiscCbDebugCall)(0x12, 0xab), 0);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        // Both values are written in hexadecimal without a prefix: 0x12 appears as 12 and 0xab as
        // ab.
        EXPECT_EQ(requesters.Shown()[0].text, "CBCallFuncNr fnNr 12 fcnParam ab");
    }

    /// A 24-bit picture as the library hands it: header, then the rows.
    std::vector<uint8_t> Picture(int32_t width, int32_t height)
    {
        // Rows of a bitmap are padded to a multiple of four bytes: a width of 5 needs 15 bytes and
        // takes 16, while 720 needs 2160 and gets no padding.
        int32_t const stride = (width * 3 + 3) & ~3;
        std::vector<uint8_t> block(40 + size_t(stride) * height);
        win::BITMAPINFOHEADER header;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = 24;
        header.biSizeImage = 0; // the callback sets it
        std::memcpy(block.data(), &header, 40);
        // The bytes vary along the rows, so the encoder gets a patterned picture and not a flat
        // one.
        for (size_t i = 40; i < block.size(); ++i)
            block[i] = uint8_t(i * 7);
        return block;
    }

    // Runs ffprobe with the given options and the path last. Trailing line ends and commas are cut
    // off so that a single CSV value can be compared directly, such as "59". A failed run is
    // recorded without stopping the test.
    std::string Probe(const std::string& path, const std::vector<std::string>& what)
    {
        std::vector<std::string> args { "ffprobe", "-v", "error" };
        args.insert(args.end(), what.begin(), what.end());
        args.push_back(path);
        std::string out;
        EXPECT_EQ(testing::RunProgram(args, &out), 0);
        while (!out.empty() && (out.back() == '\n' || out.back() == ','))
            out.pop_back();
        return out;
    }

    TEST_F(DiscCallbacks, StillClipsHaveTheFramesOfTheirDurationAndSoundOnlyWhenLonger)
    {
        auto encode = Entry<DiscEncodeStillClipFn>(kDiscCbEncodeStillClip);
        std::vector<uint8_t> picture = Picture(720, 480);
        // The callback appends the extension in this buffer, so it needs room beyond the base
        // name.
        char name[260] = {};
        std::string const base = (dir.Path() / "menu").string();
        std::strcpy(name, base.c_str());
        // The handle stands for the vector's own memory: the vector must neither grow nor go away
        // before the handle is released.
        DiscHandle32 const pictureHandle = HoldDiscHandle(picture.data());
        DiscHandle32 const nameHandle = HoldDiscHandle(name);
        // NTSC, unit 1 (ms), 2000: 2000 x 29.97 / 1000 = 59 frames.
        ASSERT_EQ(encode(pictureHandle, kDiscTypeDvd, 0, 0, 0, 0, 1, 0, 0, nameHandle, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
                      0, 2000, 0, 0, 0),
            0);
        EXPECT_EQ(std::string(name), base + ".mpg") << "the name gets its extension in place";
        win::BITMAPINFOHEADER header;
        std::memcpy(&header, picture.data(), 40);
        EXPECT_EQ(header.biSizeImage, uint32_t(720 * 3 * 480));
        // Counting makes ffprobe decode the stream, so the number is that of the frames really
        // present and not one taken from a header.
        EXPECT_EQ(Probe(name, { "-count_frames", "-select_streams", "v:0", "-show_entries", "stream=nb_read_frames",
                              "-of", "csv=p=0" }),
            "59");
        std::string const types = Probe(name, { "-show_entries", "stream=codec_type", "-of", "csv=p=0" });
        EXPECT_NE(types.find("video"), std::string::npos) << types;
        EXPECT_NE(types.find("audio"), std::string::npos) << types;

        std::string const single = (dir.Path() / "still").string();
        // Writes a fresh name without extension into the same buffer, which still held the first
        // clip's ".mpg" name; the handle stays valid because the address doesn't change.
        std::strcpy(name, single.c_str());
        ASSERT_EQ(encode(pictureHandle, kDiscTypeDvd, 0, 0, 0, 0, 1, 0, 0, nameHandle, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
                      0, 0, 0, 0, 0),
            0);
        EXPECT_EQ(Probe(name, { "-count_frames", "-select_streams", "v:0", "-show_entries", "stream=nb_read_frames",
                              "-of", "csv=p=0" }),
            "1");
        std::string const singleTypes = Probe(name, { "-show_entries", "stream=codec_type", "-of", "csv=p=0" });
        EXPECT_NE(singleTypes.find("video"), std::string::npos) << singleTypes;
        EXPECT_EQ(singleTypes.find("audio"), std::string::npos) << "one frame has no sound: " << singleTypes;
        // Without a picture or a name nothing is made; an unknown disc type neither.
        EXPECT_EQ(encode(0, kDiscTypeDvd, 0, 0, 0, 0, 1, 0, 0, nameHandle, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0), 1);
        // A refusal answers 1, where a finished clip answers 0.
        EXPECT_EQ(encode(pictureHandle, 5, 0, 0, 0, 0, 1, 0, 0, nameHandle, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0), 1);
        ReleaseDiscHandle(pictureHandle);
        ReleaseDiscHandle(nameHandle);
    }

    TEST(StillClipFrames, CountsFramesOfTheDurationInItsUnit)
    {
        // The last argument chooses 29.97 frames a second over 25. 2000 ms give 59.94 frames, and
        // the fraction is dropped.
        EXPECT_EQ(StillClipFrames(2000, 1, true), 59);
        EXPECT_EQ(StillClipFrames(2000, 1, false), 50);
        // Unit 0 counts 48000 to the second: 96000 are 2 s, or 50 frames.
        EXPECT_EQ(StillClipFrames(48000 * 2, 0, false), 50);
        EXPECT_EQ(StillClipFrames(0, 1, true), 1);
        EXPECT_EQ(StillClipFrames(-5, 0, true), 1);
        // 10 ms at 25 frames a second are a quarter of a frame, which would round down to none.
        EXPECT_EQ(StillClipFrames(10, 1, false), 1) << "at least one frame";
        EXPECT_EQ(StillClipFrames(3, 7, false), 75) << "another unit counts frames of seconds";
    }

} // namespace
} // namespace vistrel
