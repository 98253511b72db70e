// The transition popups list the transition folder's files after the
// built-in items with consecutive command ids, and the transition commands
// change every place of the first track, taking one undo copy only when
// something changed.

#include "controls/TU_Menu.h"
#include "editing/PlaceSources.h"
#include "editing/PlugInSlotMenuFlag.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/VideoService.h"
#include "engine/wave/MediaOpen.h"
#include "imaging/ImagingServices.h"
#include "media/registry/FileImportController.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "video/FrameRenderer.h"
#include "video/transitions/TransitionCommands.h"
#include "video/transitions/TransitionInfo.h"
#include "video/transitions/TransitionMenus.h"
#include "video/tests/SampleTimes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace vistrel {
namespace {

    namespace fs = std::filesystem;

    using vistrel::testing::kSecond;

    // The fixture sets up a slideshow, one red picture source and an empty transition folder that
    // each test fills as it needs. Menu tests build the bare popup with BetweenMenu, let
    // BuildTransitionMenu extend it and check ids by position. Command tests go through Video()
    // and read the result back from the objects with Kind.
    class TransitionMenus : public testing::SlideshowPlacingTest {
    protected:
        void SetUp() override
        {
            SlideshowPlacingTest::SetUp();
            // The services and the import controller have to be there before LoadMediaFile below,
            // and the tests reach the transition commands through the registered video service.
            RegisterImagingServices();
            RegisterVideoServices();
            CreateImportController();
            // PlugIns and the tests write into this same folder, so the menus list just what a
            // test has put there. Left empty, it leaves the built-in transitions alone.
            Settings().SlideDirectory = (dir / "Plugins").string() + "/";
            fs::create_directories(dir / "Plugins");
            show = NewShow(2);
            std::string const path = (dir / "p.png").string();
            ASSERT_EQ(testing::RunProgram({ "convert", "-size", "64x48", "xc:rgb(200,0,0)", "PNG24:" + path }), 0);
            source = LoadMediaFile(path, show, false, 0);
            ASSERT_NE(source, nullptr);
        }
        void TearDown() override
        {
            // Taken down in the reverse order of SetUp: the controller goes while the base fixture
            // still stands.
            DestroyImportController();
            SlideshowPlacingTest::TearDown();
        }

        // Three pictures of four seconds, one after the other, cut.
        std::vector<PlayListEntry*> ThreePictures()
        {
            std::vector<PlayListEntry*> pictures;
            for (int i = 0; i < 3; ++i) {
                // The three objects share one source project. Object i covers 4i to 4i + 4
                // seconds, so the second runs from 4 s to 8 s with no overlap, which is what makes
                // the places between them cuts.
                PlayListEntry* o = InsertProjektAt(source, (dir / "p.png").string().c_str(), 0, i * 4 * kSecond, show, 0, 0, 0);
                o->end = o->displayEnd = (i + 1) * 4 * kSecond;
                o->sourceEnd = o->sourceStart + 4 * kSecond;
                pictures.push_back(o);
            }
            return pictures;
        }

        // Fills the folder with copies of one working plug-in under the names T00.vfx, T01.vfx and
        // so on. The two digits keep alphabetical order equal to numerical order, with T02 before
        // T10, so a test can tell which file belongs at which position.
        void PlugIns(int count)
        {
            for (int i = 0; i < count; ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "T%02d.vfx", i);
                fs::copy_file(fs::path(VISTREL_TEST_PLUGIN_DIR) / "CrossFade.vfx", dir / "Plugins" / name);
            }
        }

        // Menu 976 as its resource holds it.
        static void BetweenMenu(TU_Menu& menu)
        {
            // The first separator, at index 3, marks where the folder's files go in. The built-in
            // items before it take ids 34600 to 34602, and the files carry on from 34603.
            ASSERT_TRUE(menu.LoadMenu(kTransitionMenu, "bitmaps\\menu.bmp", 1));
            menu.AppendItem(34600, "Cut (None)", MF_OWNERDRAW);
            menu.AppendItem(34601, "CrossFade", MF_OWNERDRAW);
            menu.AppendItem(34602, "Thru Black", MF_OWNERDRAW);
            menu.AppendItem(0, "", 0);
            menu.AppendItem(33870, "Copy to all", MF_OWNERDRAW);
            menu.AppendItem(33871, "Random transitions", MF_OWNERDRAW);
            menu.AppendItem(0, "", 0);
            menu.AppendItem(33873, "Set transition length", MF_OWNERDRAW);
        }

        // Collects ids from index `from` up to the next item with id 0, which is how a separator
        // is recognised, or to the end of the menu. A start beyond the last item gives an empty
        // list.
        static std::vector<uint32_t> IdsBeforeFirstSeparator(const TU_Menu& menu, size_t from = 0)
        {
            std::vector<uint32_t> ids;
            for (size_t i = from; i < menu.Items().size() && menu.Items()[i].id != 0; ++i)
                ids.push_back(menu.Items()[i].id);
            return ids;
        }

        // Reads the transition afresh from the object, so tests see what a command has really
        // stored there.
        int32_t Kind(PlayListEntry* o)
        {
            CTransitionInfo info;
            info.ReadFromObject(o);
            return info.kind;
        }

        ProjektInfo* show = nullptr;
        ProjektInfo* source = nullptr;
    };

    TEST_F(TransitionMenus, TwentyFivePlugInsStopAtPositionTwentyWithoutASeparator)
    {
        // Three built-in items and 17 files make the limit of 20, so T00 to T16 are listed and the
        // last eight files, T17 to T24, are left out.
        PlugIns(25);
        std::vector<PlayListEntry*> const p = ThreePictures();
        TU_Menu menu;
        BetweenMenu(menu);
        BuildTransitionMenu(menu, kTransitionMenu, p[0], true);
        std::vector<uint32_t> const ids = IdsBeforeFirstSeparator(menu);
        // Fatal on a mismatch, because the checks below use fixed positions that a shorter menu
        // might not have.
        ASSERT_EQ(ids.size(), size_t(kTransitionMenuItemLimit));
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(ids[i], 34600 + i);
        EXPECT_EQ(menu.Items()[3].text, "T00");
        // Position 19 less the three built-in items is file number 16.
        EXPECT_EQ(menu.Items()[19].text, "T16");
        // The menu's own separator follows the last file at once, with "Copy to all" behind it; no
        // second separator was added.
        EXPECT_EQ(menu.Items()[20].id, 0u);
        EXPECT_EQ(menu.Items()[21].id, 33870u);
    }

    TEST_F(TransitionMenus, UserFilesFollowASeparatorAndTheIdsStayConsecutive)
    {
        PlugIns(2);
        // Four bytes are enough for a file to be listed. Each stream is a temporary, closed at the
        // end of its statement, so the files are complete before the menu is built.
        for (const char* name : { "Mine.trp", "Yours.trp" })
            std::ofstream(dir / "Plugins" / name) << "RIFF";
        std::vector<PlayListEntry*> const p = ThreePictures();
        TU_Menu menu;
        BetweenMenu(menu);
        BuildTransitionMenu(menu, kTransitionMenu, p[0], false);
        EXPECT_EQ(IdsBeforeFirstSeparator(menu), (std::vector<uint32_t> { 34600, 34601, 34602, 34603, 34604 }));
        // The separator at index 5 takes up a position but no id. From here on position and id
        // drift apart: the item at index 6 has id 34605, not 34606.
        EXPECT_EQ(IdsBeforeFirstSeparator(menu, 6), (std::vector<uint32_t> { 34605, 34606 }));
        EXPECT_EQ(menu.Items()[6].text, "Mine");
        // Opened on a given object, the save item follows the menu's own separator.
        EXPECT_EQ(menu.Items()[9].id, kSaveTransitionCommand);
        // The present transition (a cut) checks its built-in item.
        ASSERT_NE(menu.Items()[0].action, nullptr);
        EXPECT_TRUE(menu.Items()[0].action->isChecked());
    }

    TEST_F(TransitionMenus, CopyToAllChangesEveryPlaceAndTakesOneUndoCopyOnlyWhenSomethingChanged)
    {
        std::vector<PlayListEntry*> const p = ThreePictures();
        // The user's path: the crossfade item of the popup on the first picture.
        int32_t const undoBefore = show->undoCount;
        // A single command changes the place after the first picture and leaves the second one a
        // cut, at the price of one undo copy.
        EXPECT_TRUE(Video().TransitionCommand(show, p[0], 34601));
        EXPECT_EQ(Kind(p[0]), kTransitionCrossfade);
        EXPECT_EQ(Kind(p[1]), kTransitionCut);
        EXPECT_EQ(show->undoCount, undoBefore + 1);

        EXPECT_TRUE(Video().TransitionCommand(show, p[0], kCopyTransitionToAllCommand));
        EXPECT_EQ(Kind(p[1]), kTransitionCrossfade);
        int32_t const undoAfterCopy = show->undoCount;
        // Copying to all adds one undo copy for the whole command, not one for each place it
        // changes.
        EXPECT_EQ(undoAfterCopy, undoBefore + 2);

        // Everything already the same: nothing changes, no undo copy.
        int32_t const counter = show->changeCounter;
        // The command now starts from the second picture, which took the crossfade in the step
        // before. It returns false, and the change counter stays put along with the undo count.
        EXPECT_FALSE(Video().TransitionCommand(show, p[1], kCopyTransitionToAllCommand));
        EXPECT_EQ(show->undoCount, undoAfterCopy);
        EXPECT_EQ(show->changeCounter, counter);
    }

    TEST_F(TransitionMenus, TheGuardWordStopsTheMenuCommands)
    {
        std::vector<PlayListEntry*> const p = ThreePictures();
        // Both words are globals that outlive the test and nothing in this fixture resets them.
        // The BuildTransitionMenu call below has to clear them, or a later test in the same
        // process could find its commands refused.
        TransitionMenuGuard = 1;
        PlugInSlotMenuFlag = 1;
        // A refused command returns false and leaves the object as it was.
        EXPECT_FALSE(Video().TransitionCommand(show, p[0], 34601));
        EXPECT_EQ(Kind(p[0]), kTransitionCut);
        TU_Menu menu;
        BetweenMenu(menu);
        BuildTransitionMenu(menu, kTransitionMenu, p[0], true);
        EXPECT_EQ(TransitionMenuGuard, 0);
        EXPECT_EQ(PlugInSlotMenuFlag, 0) << "a transition menu takes the shared ids back from the slot menu";
        // The same command as before now goes through, so the guard alone was what stopped it.
        EXPECT_TRUE(Video().TransitionCommand(show, p[0], 34601));
        EXPECT_EQ(Kind(p[0]), kTransitionCrossfade);
    }

    TEST_F(TransitionMenus, RandomTransitionsChooseOnlyAmongTheMenuEntries)
    {
        std::vector<PlayListEntry*> const p = ThreePictures();
        // The transition folder is empty here, so the choice is among built-in kinds. The outcome
        // is random, and the test can check membership but no particular result. Fade-out is
        // accepted too, although BetweenMenu does not list it.
        RandomTransitions(show, p[0]);
        for (PlayListEntry* o : p)
            EXPECT_TRUE(Kind(o) == kTransitionCut || Kind(o) == kTransitionCrossfade
                || Kind(o) == kTransitionThroughBlack || Kind(o) == kTransitionFadeOut)
                << Kind(o);
    }

    TEST_F(TransitionMenus, AllTransitionLengthsFollowTheLengthAsked)
    {
        std::vector<PlayListEntry*> const p = ThreePictures();
        // The crossfade is put on the first place and then copied, so that there are transitions
        // whose length can be set.
        ASSERT_TRUE(Video().TransitionCommand(show, p[0], 34601));
        ASSERT_TRUE(Video().TransitionCommand(show, p[0], kCopyTransitionToAllCommand));
        ASSERT_TRUE(SetAllTransitionLengths(show, kSecond / 2));
        CTransitionInfo info;
        ASSERT_TRUE(info.ReadFromObject(p[0]));
        EXPECT_EQ(info.GetLength(show), kSecond / 2);
        // A transition's length is the overlap of its two pictures: with the first ending at 4 s,
        // a half-second crossfade has the second start at 3.5 s.
        EXPECT_EQ(p[1]->start, p[0]->end - kSecond / 2);
        // A picture set to its present length changes nothing.
        int32_t const end = p[1]->end;
        // The length passed in is the picture's present one. The call still returns true, unlike
        // TransitionCommand, which returns false when nothing changes.
        EXPECT_TRUE(SetPictureObjectLength(show, p[1], p[1]->end - p[1]->start, true));
        EXPECT_EQ(p[1]->end, end);
    }

} // namespace
} // namespace vistrel
