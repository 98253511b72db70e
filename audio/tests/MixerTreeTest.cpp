// The mixer's control tree: strips per track, scrolling, links kept across
// a rebuild, and the skin file "mixer.ini" as the user writes it.
#include "audio/MixSettings.h"
#include "audio/MixerSkinFile.h"
#include "audio/MixerStripLayout.h"
#include "audio/MixerTree.h"
#include "audio/MixerWindow.h"
#include "controls/kit/SctrlKit.h"
#include "controls/kit/SctrlMouse.h"
#include "controls/kit/SctrlTree.h"
#include "engine/core/Lists.h"
#include "engine/core/Memory.h"
#include "engine/testing/FakeSlideshow.h"
#include "engine/testing/SampleStoreFixture.h"
#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace vistrel {
namespace {

// Holds one slideshow at a time and drives the mixer through it. Tests reach strips and controls
// through the project, so the helpers below need a prior call of Slideshow().
class MixerTree_ : public testing::SampleStoreTest {
protected:
    void SetUp() override
    {
        SampleStoreTest::SetUp();
        // The folder that holds the skin file must exist before WriteSkin can create it, and a
        // leftover file is removed so that a test starts without a skin unless it writes one.
        std::filesystem::create_directories(ProgramFolder() / "Bitmaps");
        std::filesystem::remove(MixerSkinPath());
        InitMixerWindows([] { return nullptr; });
    }
    void TearDown() override
    {
        // Tests that loop over cases reset the pointer themselves, so there may be nothing left to
        // take down here. Otherwise the mixer tree goes first, while the project it belongs to
        // still exists.
        if (slideshow) {
            DeleteMixerRoot(slideshow->Project());
            DeleteMasterMixSettings(*slideshow->Project());
            for (SampleInfo* t : added) {
                // The fixture allocated these tracks itself, so it unlinks them, which also takes
                // the project's track count along, and frees them with the size and memory kind
                // used for allocating.
                RemoveNode(&t->node, &slideshow->Project()->trackCount);
                MyGlobalFreeMem(t, int32_t(sizeof(SampleInfo)), kMemSampleInfo);
            }
        }
        slideshow.reset();
        ExitMixerWindows();
        std::filesystem::remove(MixerSkinPath());
        SampleStoreTest::TearDown();
    }

    // Assigning a new slideshow destroys the previous one but not its mixer root. A test that
    // calls this twice must therefore delete the old root and master settings first.
    ProjektInfo* Slideshow(int tracks)
    {
        slideshow = std::make_unique<testing::FakeSlideshow>(tracks);
        CreateMixerRoot(slideshow->Project());
        return slideshow->Project();
    }

    MixerTree& Tree() { return *MixerTreeOf(slideshow->Project()); }

    // The tracks whose strips are shown, in order.
    std::vector<int> ShownStrips()
    {
        // The index advances with the list node, hidden strips included, so the result holds
        // zero-based track positions and not a running number of shown strips.
        std::vector<int> out;
        int i = 0;
        for (ListNode* n = FirstNode(&slideshow->Project()->tracks); n; n = NextNode(n), ++i)
            if (MixerStripOf(slideshow->Project(), AsTrack(n))->group.state & kSctrlStateVisible)
                out.push_back(i);
        return out;
    }

    SctrlGroup& Strip(int i) { return MixerStripOf(slideshow->Project(), TrackAt(slideshow->Project(), i))->group; }

    bool ScrollBarShown()
    {
        // A missing control 502 and a hidden one both count as not shown.
        SctrlControl* bar = SctrlFind(&Tree().root, 502, -1, -1);
        return bar && (bar->state & kSctrlStateVisible);
    }

    void WriteSkin(const std::string& text)
    {
        // Opening truncates an earlier skin, binary mode keeps the line ends as given, and the
        // stream closes on return, so the text is on disk before the mixer reads it.
        std::ofstream out(MixerSkinPath(), std::ios::binary);
        out << text;
    }

    std::unique_ptr<testing::FakeSlideshow> slideshow;
    std::vector<SampleInfo*> added;
};

// Both ends are included: Range(4, 10) gives seven values. A start above the end gives an empty
// list.
std::vector<int> Range(int from, int to)
{
    std::vector<int> out;
    for (int i = from; i <= to; ++i)
        out.push_back(i);
    return out;
}

TEST_F(MixerTree_, StripsSlotsAndTheScrollBarFollowTheTrackCount)
{
    struct Case {
        int tracks;
        int visible;
        bool scrollBar;
        std::vector<int> shown;
    };
    // The visible count is rounded up to whole pairs and stops at eight here: 3 tracks give 4,
    // while 12 tracks give 8 and need the scroll bar.
    const Case cases[] = {
        { 1, 2, false, { 0 } },
        { 3, 4, false, { 0, 1, 2 } },
        { 8, 8, false, Range(0, 7) },
        { 12, 8, true, Range(0, 7) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tracks);
        ProjektInfo* project = Slideshow(c.tracks);
        EXPECT_EQ(Tree().root.visibleTracks, c.visible);
        EXPECT_EQ(Tree().root.totalTracks, c.tracks);
        EXPECT_EQ(ScrollBarShown(), c.scrollBar);
        EXPECT_EQ(ShownStrips(), c.shown);
        // Shown pairs sit slot by slot from the left; the master follows the last slot.
        for (int i : c.shown) {
            // The integer division gives both strips of a pair the same left edge: strips 4 and 5
            // both start at two pair widths. Their faders differ instead, 30 from that edge for
            // the even strip and 97 for the odd one.
            EXPECT_EQ(Strip(i).left, i / 2 * kMixerPairWidth) << "strip " << i;
            SctrlControl* fader = SctrlFind(&Strip(i), 200, -1, 0);
            ASSERT_NE(fader, nullptr);
            EXPECT_EQ(fader->left, i / 2 * kMixerPairWidth + 30 + (i % 2 ? 67 : 0));
        }
        EXPECT_EQ(Tree().master.left, c.visible / 2 * kMixerPairWidth);
        EXPECT_EQ(Tree().root.dialogWidth, c.visible / 2 * kMixerPairWidth + kMixerMasterWidth);
        // The root must go before its project does, and the reset pointer tells TearDown that
        // nothing is left.
        DeleteMixerRoot(project);
        DeleteMasterMixSettings(*project);
        slideshow.reset();
    }
}

TEST_F(MixerTree_, ScrollingShowsConsecutivePairsAndStopsAtTheEnds)
{
    // Eleven tracks need six pairs and the window holds four, so the first visible strip can be at
    // most (6 - 4) * 2 = 4, and the last pair is half filled.
    ProjektInfo* project = Slideshow(11);
    for (int i = 0; i < 3; ++i)
        ScrollMixerRight(nullptr, project, nullptr, kSctrlNoChannel, 0, 1.0f);
    EXPECT_EQ(Tree().root.firstVisible, 4);
    EXPECT_EQ(ShownStrips(), Range(4, 10));
    EXPECT_EQ(Strip(4).left, 0);
    // Strip 10 is six strips into the window, which is slot 6 / 2 = 3.
    EXPECT_EQ(Strip(10).left, 3 * kMixerPairWidth);
    EXPECT_EQ(Strip(2).left, -kMixerPairWidth) << "strips before the window park one slot to the left";
    for (int i = 0; i < 5; ++i)
        ScrollMixerLeft(nullptr, project, nullptr, kSctrlNoChannel, 0, 1.0f);
    EXPECT_EQ(ShownStrips(), Range(0, 7));
    EXPECT_EQ(Strip(0).left, 0);
    EXPECT_EQ(Strip(8).left, 3 * kMixerPairWidth) << "strips after the window park on the last slot";
}

TEST_F(MixerTree_, TheScrollBarPagesAndDragsTheWindow)
{
    ProjektInfo* project = Slideshow(12);
    // Code 2 pages right, 1 pages left, and 0 drags to the fraction in the last argument. With 12
    // tracks and 8 shown, the window can start no later than strip 4.
    OnMixerScrollBar(project, 2, 0);
    EXPECT_EQ(ShownStrips(), Range(4, 11)) << "paging right is clamped to the last strips";
    OnMixerScrollBar(project, 1, 0);
    EXPECT_EQ(ShownStrips(), Range(0, 7));
    OnMixerScrollBar(project, 0, 1.0);
    EXPECT_EQ(ShownStrips(), Range(4, 11));
    OnMixerScrollBar(project, 0, 0.0);
    EXPECT_EQ(ShownStrips(), Range(0, 7));
}

TEST_F(MixerTree_, ARebuildAfterAddingATrackKeepsALinkBetweenTwoStrips)
{
    ProjektInfo* project = Slideshow(3);
    SctrlControl* first = SctrlFind(&Strip(0), 200, -1, 0);
    SctrlControl* second = SctrlFind(&Strip(2), 201, -1, 0);
    SctrlSetLink(first, 7, kSctrlLinkRelative);
    SctrlSetLink(second, 7, kSctrlLinkRelative);
    // The links are set before this call because the track list may change only between freeing
    // and building the controls. The pointers taken above are not used afterwards; both faders are
    // looked up again.
    FreeMixerTrackControls(project);
    auto* track = static_cast<SampleInfo*>(MyGlobalAllocMemPtr(int32_t(sizeof(SampleInfo)), kMemSampleInfo));
    // The play list must be a valid empty list before the track joins the project and strips are
    // built for it.
    NewList(&track->playList, &track->entryCount);
    AddTail(&project->tracks, &track->node, &project->trackCount);
    added.push_back(track);
    BuildMixerTrackControls(project);
    EXPECT_EQ(Tree().root.totalTracks, 4);
    SctrlControl* a = SctrlFind(&Strip(0), 200, -1, 0);
    SctrlControl* b = SctrlFind(&Strip(2), 201, -1, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->linkNumber, 7);
    EXPECT_EQ(b->linkNumber, 7);
    EXPECT_EQ(b->linkFlags, kSctrlLinkRelative);
    // The strip of the added track starts without a link, so it does not join group 7.
    EXPECT_EQ(SctrlFind(&Strip(3), 200, -1, 0)->linkNumber, 0);
    EXPECT_EQ(ShownStrips(), Range(0, 3));
    EXPECT_EQ(Tree().root.visibleTracks, 4) << "the visible count does not grow by itself";
}

TEST_F(MixerTree_, TheSkinFileDressesTheStripsItSelects)
{
    struct Case {
        const char* name;
        std::string text;
        int faderX; ///< relative to the strip
    };
    // The box reads left, top, right, bottom, so the fader moves from its built-in 30 to 20. The
    // last text is 42 + 65495 = 65537 bytes long, and a file of that size leaves the fader at 30.
    const Case cases[] = {
        { "every strip", "[volume_fader]\ntrack=2\nbbox=20,190,37,389\n", 20 },
        { "no track line", "[volume_fader]\nbbox=20,190,37,389\n", 30 },
        { "no closing bracket", "[volume_fader\ntrack=2\nbbox=20,190,37,389\n", 30 },
        { "comment", "[volume_fader]\ntrack=2\n;bbox=20,190,37,389\n", 30 },
        { "too big", "[volume_fader]\ntrack=2\nbbox=20,190,37,389\n" + std::string(65535 - 40, ';'), 30 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSkin(c.text);
        ProjektInfo* project = Slideshow(2);
        SctrlControl* fader = SctrlFind(&Strip(0), 200, -1, 0);
        EXPECT_EQ(fader->left - Strip(0).left, c.faderX);
        if (c.faderX == 20) {
            // The height is bottom minus top: 389 - 190 = 199.
            EXPECT_EQ(fader->height, 199);
            EXPECT_EQ(fader->top, 190);
            EXPECT_EQ(SctrlFind(&Strip(1), 200, -1, 0)->left - Strip(1).left, 20);
        }
        DeleteMixerRoot(project);
        DeleteMasterMixSettings(*project);
        slideshow.reset();
    }
}

TEST_F(MixerTree_, SkinValuesNeedTheirWholeSyntaxAndLinesAreCutAt99Characters)
{
    // The section without a column line is checked on the left fader, column=1 on the right one.
    // In the long line the 30 comes after 19 characters and 280 spaces, far beyond character 99,
    // which leaves two numbers.
    WriteSkin("[dialog]\nbbox=0,0,700,435\nclr_panbg1=1,2,3\n"
              "[MASTER_VOLUME_FADER]\ntextcolorRGB=1,2\n"
              "[MASTER_VOLUME_FADER]\ncolumn=1\ntextcolorRGB=10,20," + std::string(280, ' ') + "30\n"
              "[MASTER_AUX_KNOB]\ntextcolorRGB=257,2,3\n");
    Slideshow(8);
    EXPECT_EQ(Tree().root.dialogWidth, 700);
    EXPECT_EQ(SctrlKit().skin.equbg1, 0xC8C8C8u) << "clr_panbg1 is not the EQ colour";
    EXPECT_EQ(TheMixerSkinExtras().panbg1, 0x030201u);
    auto* left = SctrlAsFader(SctrlFind(&Tree().root, 210, -1, 0));
    auto* right = SctrlAsFader(SctrlFind(&Tree().root, 210, -1, 1));
    auto* knob = SctrlAsFader(SctrlFind(&Tree().root, 211, -1, 0));
    EXPECT_EQ(left->valueColor, 0xFAFAFAu) << "two numbers are no colour";
    EXPECT_EQ(right->valueColor, 0xFAFAFAu) << "the third number lies past the cut";
    // 257 becomes 1, and the first number lands in the lowest byte, hence 0x030201.
    EXPECT_EQ(knob->valueColor, 0x030201u) << "each number is taken modulo 256";
}

TEST_F(MixerTree_, WithASkinFileNoBuiltInPictureIsRequested)
{
    Slideshow(2);
    bool builtIn = false;
    for (const auto& b : SctrlKit().caches[0].bitmaps)
        builtIn |= b->name.starts_with("ms_");
    EXPECT_TRUE(builtIn) << "without mixer.ini the built-in pictures are loaded";
    DeleteMixerRoot(slideshow->Project());
    DeleteMasterMixSettings(*slideshow->Project());
    slideshow.reset();
    // The second half needs a cache without the pictures of the first, so the mixer is shut down
    // and started again with the skin file in place. TearDown then ends this second start.
    ExitMixerWindows();

    WriteSkin("[dialog]\ncaption=1\n");
    InitMixerWindows([] { return nullptr; });
    Slideshow(2);
    for (const auto& b : SctrlKit().caches[0].bitmaps)
        EXPECT_FALSE(b->name.starts_with("ms_")) << b->name;
    EXPECT_TRUE(Tree().windowFlags & kMixerCaption);
    EXPECT_TRUE(Tree().windowFlags & kMixerSkinInUse);
}

} // namespace
} // namespace vistrel
