// Effect presets and insert clips through the document's commands: "Save
// audio effects..." and "Load audio effects..." carry an object's effect
// chains to another object; an object without effects has none to save;
// an insert clip saved from objects on tracks 2 and 4 and applied to a
// longer object makes its other members that much longer; a damaged clip
// or a file without the form changes nothing.

#include "editing/PresetCommands.h"

#include "editing/DocumentWindowService.h"
#include "editing/DropFiles.h"
#include "editing/PlaceSources.h"
#include "editing/PresetFiles.h"
#include "editing/Rud4Doc.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/EffectsService.h"
#include "engine/services/MediaService.h"
#include "engine/wave/SoundImport.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    namespace fs = std::filesystem;

    // The tests hand these ids to the document through Run, so the command routing is exercised
    // together with the code behind it.
    constexpr uint32_t kSaveAudioEffects = 33619;
    constexpr uint32_t kLoadAudioEffects = 33620;
    constexpr uint32_t kSaveInsertClip = 33649;

    // Reads the whole file in binary mode. A file that cannot be opened gives an empty vector, so
    // the tests assert that the file exists before they compare or cut its bytes.
    std::vector<uint8_t> Bytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }

    // The data of the first LIST "AUFX" inside the object list of a preset,
    // as Python's struct module finds it.
    std::string EffectListOf(const fs::path& preset)
    {
        // The walk starts after the 12-byte file header and steps from chunk to chunk, going down
        // into each LIST that is not the wanted one. Chunks are padded to an even length: one with
        // 5 data bytes takes 8 + 5 + 1 = 14 bytes. The result is the list's data as hex, without
        // its type, or an empty line when no such list is found.
        std::string const script = R"(
import struct, sys
d = open(sys.argv[1], 'rb').read()
def walk(p, end):
    while p + 8 <= end:
        i, n = d[p:p+4], struct.unpack_from('<I', d, p + 4)[0]
        if i == b'LIST':
            t = d[p+8:p+12]
            if t == b'AUFX':
                return d[p+12:p+8+n].hex()
            r = walk(p + 12, p + 8 + n)
            if r:
                return r
        p += 8 + n + (n & 1)
    return ''
print(walk(12, len(d)))
)";
        std::string out;
        EXPECT_EQ(testing::RunProgram({ "/usr/bin/python3", "-c", script, preset.string() }, &out), 0);
        // Python's print ends with a newline. Without this loop a preset that has no list would
        // give "\n" and pass the check for a non-empty list.
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    class PresetCommandsTest : public testing::SlideshowPlacingTest {
    protected:
        // The load test expects undoCount to rise, so the undo settings are fixed here. The window
        // service is registered by address and lives in the fixture, so TearDown must take it out
        // again before the fixture goes.
        void SetUp() override
        {
            SlideshowPlacingTest::SetUp();
            Settings().UndoOptions = 1;
            Settings().UndoDepth = 10;
            RegisterDocumentWindowService(&windows);
        }
        void TearDown() override
        {
            RegisterDocumentWindowService(nullptr);
            CurrentProjekt = nullptr;
            // The change counters are cleared before CloseAllProjekts, which has to succeed
            // although no answer is queued for it. Closing comes before the base TearDown, while
            // the fixture's environment still stands.
            for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
                AsProjekt(n)->changeCounter = 0;
            EXPECT_TRUE(CloseAllProjekts());
            SlideshowPlacingTest::TearDown();
        }

        ProjektInfo* OpenShow()
        {
            ProjektInfo* project = NewSlideshow(0);
            EXPECT_NE(project, nullptr);
            return project;
        }

        // A sound of exactly `samples` samples, placed on `track`.
        PlayListEntry* Place(ProjektInfo* show, int32_t track, int32_t position, int32_t samples)
        {
            // The serial number gives each sound a file of its own (s0.wav, s1.wav), so a later
            // placement does not overwrite a file that an earlier object plays. The "s" after the
            // number makes sox count samples instead of seconds.
            std::string const wav = (dir / ("s" + std::to_string(serial++) + ".wav")).string();
            EXPECT_EQ(testing::RunProgram({ "sox", "-q", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth",
                          std::to_string(samples) + "s", "sine", "440" }),
                0);
            PlayListEntry* e = InsertFileAtPosition(wav, wav.c_str(), track, position, show, kInsertAll, true, 0, 1);
            EXPECT_NE(e, nullptr);
            return e;
        }

        // Clears both flags on each object of the show first, because an earlier call or the
        // placing itself may have left some set. Afterwards exactly the listed objects are
        // selected. The focus is separate: it is not selected unless it is also listed, and null
        // leaves no focus.
        static void Select(ProjektInfo* show, std::vector<PlayListEntry*> objects, PlayListEntry* focus)
        {
            for (int32_t t = 0; t < show->trackCount; ++t)
                for (PlayListEntry* e = FirstTrackEntry(TrackAt(show, t)); e; e = NextEntry(e)) {
                    e->flags &= ~kEntrySelected;
                    e->flags3 &= ~kEntryFocus;
                }
            for (PlayListEntry* e : objects)
                e->flags |= kEntrySelected;
            if (focus)
                focus->flags3 |= kEntryFocus;
        }

        // Answers for the dialogs a command opens must be queued before this call, since the
        // command takes them while it runs. A failed ASSERT here leaves Run but not the calling
        // test.
        static void Run(ProjektInfo* show, uint32_t id)
        {
            CRud4Doc* doc = FindDocumentOf(show);
            ASSERT_NE(doc, nullptr);
            EXPECT_TRUE(doc->OnCmdMsg(id, 0)) << id;
        }

        static std::vector<PlayListEntry*> Objects(ProjektInfo* show, int32_t track)
        {
            std::vector<PlayListEntry*> out;
            for (PlayListEntry* e = FirstTrackEntry(TrackAt(show, track)); e; e = NextEntry(e))
                out.push_back(e);
            return out;
        }

        DocumentWindowService windows;
        // A fresh instance for each test, so Shown() starts empty and holds just the messages of
        // that test.
        ui::ScriptedRequesters requesters;
        int serial = 0;
    };

    // The chain goes from the first object to a file, from the file to the second object, and from
    // there to a second file. Comparing the two files shows that neither the save nor the load
    // changed it.
    TEST_F(PresetCommandsTest, SavedAudioEffectsLoadOntoAnotherObject)
    {
        ProjektInfo* show = OpenShow();
        PlayListEntry* a = Place(show, 1, 0, 22050);
        PlayListEntry* b = Place(show, 2, 0, 22050);
        // Without effects there is nothing to save.
        Select(show, { a }, a);
        Run(show, kSaveAudioEffects);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text, "Sorry, no audio effect to save!");

        // An effect chain as a file carries it (kept as the file's bytes
        // while the effects subsystem is not there).
        const std::vector<uint8_t> chain = { 'e', 'f', 'f', 'x', 4, 0, 0, 0, 1, 2, 3, 4 };
        // Gives the first object its chain directly, without a preset file, so that the save below
        // is the first step that writes one.
        ASSERT_TRUE(Effects().ReadObjectAudioFx(*a, chain));
        fs::path const saved = dir / "Warm.afx";
        // The answer names Warm.txt while the test looks for Warm.afx, so the given extension must
        // be replaced and not merely completed.
        requesters.QueueFileDialogAnswer({ true, { (dir / "Warm.txt").string() }, 0 });
        Run(show, kSaveAudioEffects);
        ASSERT_TRUE(fs::exists(saved)) << "the extension is set to .afx";
        EXPECT_EQ(GetFileTypeId(saved.string()), kFileTypeAudioPreset);
        // Saving also stores the chosen folder in the settings, with a slash at its end.
        EXPECT_EQ(Settings().AFXDirectory, dir.string() + "/");

        Select(show, { b }, b);
        int32_t const undo = show->undoCount;
        requesters.QueueFileDialogAnswer({ true, { saved.string() }, 0 });
        Run(show, kLoadAudioEffects);
        // The load must leave an undo step behind; the count was taken just before it.
        EXPECT_GT(show->undoCount, undo);
        // Saved again from the other object, the effect list is the same.
        fs::path const again = dir / "Again.afx";
        requesters.QueueFileDialogAnswer({ true, { again.string() }, 0 });
        Run(show, kSaveAudioEffects);
        ASSERT_TRUE(fs::exists(again));
        // Two files without an effect list would also compare equal, so the first one is checked
        // to hold something before the comparison.
        EXPECT_FALSE(EffectListOf(saved).empty());
        EXPECT_EQ(EffectListOf(again), EffectListOf(saved));

        // An existing name is asked about: "No" asks for another name.
        requesters.QueueFileDialogAnswer({ true, { again.string() }, 0 });
        requesters.QueueChoiceAnswer(1); // No
        // The second dialog is cancelled, which ends the command without a save. No pending
        // answers afterwards proves that the question and both dialogs really came up.
        requesters.QueueFileDialogAnswer({ false, {}, 0 });
        auto const before = Bytes(again);
        Run(show, kSaveAudioEffects);
        EXPECT_EQ(requesters.PendingAnswers(), 0u);
        EXPECT_EQ(Bytes(again), before);
    }

    // With positions in samples the leader spans 1000 to 23050 and the member 3000 to 33000. The
    // target is 1000 samples longer than the leader, and that difference must turn up in the
    // member's copy.
    TEST_F(PresetCommandsTest, AnInsertClipOnALongerObjectMakesItsMembersLonger)
    {
        ProjektInfo* from = OpenShow();
        ASSERT_GE(from->trackCount, 5);
        PlayListEntry* leader = Place(from, 2, 1000, 22050);
        PlayListEntry* member = Place(from, 4, 3000, 30000);
        Select(from, { leader, member }, leader);
        fs::path const clip = dir / "Pair.tfx";
        // Here the name has no extension at all, and the clip must still end up as Pair.tfx.
        requesters.QueueFileDialogAnswer({ true, { (dir / "Pair").string() }, 0 });
        Run(from, kSaveInsertClip);
        ASSERT_TRUE(fs::exists(clip));
        // "SCOI": track 2, three tracks, 1000 to 33000, the link id.
        std::string out;
        // Reads the chunk's size field and the five signed integers behind it. The size is 5 * 4 =
        // 20 bytes, and tracks 2 to 4 count as three although the middle one holds no selected
        // object.
        ASSERT_EQ(testing::RunProgram({ "/usr/bin/python3", "-c",
                      "import struct,sys\n"
                      "d=open(sys.argv[1],'rb').read(); p=d.find(b'SCOI')\n"
                      "print(struct.unpack_from('<I5i',d,p+4))",
                      clip.string() },
                      &out),
            0);
        EXPECT_EQ(out,
            "(20, 2, 3, " + std::to_string(std::min(leader->start, member->start)) + ", "
                + std::to_string(std::max(leader->end, member->end)) + ", " + std::to_string(leader->linkId) + ")\n");

        ProjektInfo* show = OpenShow();
        PlayListEntry* target = Place(show, 2, 0, 22050 + 1000);
        ASSERT_EQ(GetEntryTrackNum(show, target), 2);
        // Taken from the objects and not from the requested sample counts, so the expectations
        // below hold even if placing rounds a length.
        int32_t const longer = (target->end - target->start) - (leader->end - leader->start);
        ASSERT_GT(longer, 0);
        int32_t const members = TrackAt(show, 4)->entryCount;
        ASSERT_EQ(ApplyPresetFile(target, clip.string(), true), 1);
        EXPECT_EQ(target->linkKind, 1) << "the object leads the clip now";
        EXPECT_NE(target->linkId, 0);
        // Applying puts the whole clip into the show, its leader included. That leader must be
        // gone afterwards, so the target is alone on its track.
        EXPECT_EQ(Objects(show, 2), std::vector<PlayListEntry*> { target }) << "the clip's leader left again";
        const std::vector<PlayListEntry*> below = Objects(show, 4);
        ASSERT_EQ(int32_t(below.size()), members + 1);
        PlayListEntry* copy = below.back();
        EXPECT_EQ(copy->linkId, target->linkId);
        // The member was 30000 samples long and the target has 1000 more than the leader, so the
        // copy is 31000 long.
        EXPECT_EQ(copy->end - copy->start, (member->end - member->start) + longer)
            << "as much longer as the target is than the leader";
        // The member began 3000 - 1000 = 2000 after its leader, so with the target at 0 the copy
        // begins at 2000.
        EXPECT_EQ(copy->start - target->start, member->start - leader->start) << "at the leader's distance";

        // Applied again, the members the target leads are replaced.
        ASSERT_EQ(ApplyPresetFile(target, clip.string(), true), 1);
        // An unchanged count shows that the second application took the old member away before it
        // put in the new one.
        EXPECT_EQ(Objects(show, 4).size(), below.size());
    }

    // Both halves begin with a target that already leads a member, because replacing members is
    // part of applying a clip. A failure found too late would show here as a lost or changed
    // member.
    TEST_F(PresetCommandsTest, ADamagedClipOrAFileWithoutTheFormChangesNothing)
    {
        ProjektInfo* from = OpenShow();
        PlayListEntry* leader = Place(from, 1, 0, 22050);
        PlayListEntry* member = Place(from, 2, 0, 22050);
        Select(from, { leader, member }, leader);
        fs::path const clip = dir / "Whole.tfx";
        requesters.QueueFileDialogAnswer({ true, { clip.string() }, 0 });
        Run(from, kSaveInsertClip);
        ASSERT_TRUE(fs::exists(clip));
        // The same clip applied once: the target leads a member.
        ProjektInfo* show = OpenShow();
        PlayListEntry* target = Place(show, 1, 0, 22050);
        ASSERT_EQ(ApplyPresetFile(target, clip.string(), true), 1);
        int32_t const link = target->linkId;
        PlayListEntry* led = Objects(show, 2).front();
        ASSERT_EQ(led->linkId, link);

        // Cut short: reported, and the target and the member it leads stay.
        std::vector<uint8_t> bytes = Bytes(clip);
        // Just the tail is removed, so the beginning of the file still looks like a proper clip
        // and the loss shows only on reading further.
        bytes.resize(bytes.size() - 40);
        fs::path const cut = dir / "Cut.tfx";
        // The stream is a temporary and closes at the end of this statement, so the bytes are on
        // disk before the file is applied.
        std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        size_t const shown = requesters.Shown().size();
        EXPECT_EQ(ApplyPresetFile(target, cut.string(), true), 0);
        ASSERT_EQ(requesters.Shown().size(), shown + 1);
        EXPECT_NE(requesters.Shown().back().text.find("damaged"), std::string::npos);
        EXPECT_EQ(target->linkId, link);
        // Compared by pointer: the member has to be the same object as before, not an equal one
        // put in its place.
        EXPECT_EQ(Objects(show, 2), std::vector<PlayListEntry*> { led });
        EXPECT_EQ(led->linkId, link);
        EXPECT_EQ(Objects(show, 1), std::vector<PlayListEntry*> { target });

        // A file without the form: nothing to apply, nothing changes.
        std::string const wav = testing::SoxSine(dir, "plain.wav", 44100, 1, 0.1);
        int32_t const fadeIn = target->fadeIn;
        // Nothing to apply counts as success and returns 1, unlike the damaged clip, which returns
        // 0 with a message.
        EXPECT_EQ(ApplyPresetFile(target, wav, true), 1);
        EXPECT_EQ(target->linkId, link);
        EXPECT_EQ(target->fadeIn, fadeIn);
        EXPECT_EQ(Objects(show, 2), std::vector<PlayListEntry*> { led });
    }

} // namespace
} // namespace vistrel
