/*
 * Builds control trees through the kit's creation call and checks what creating, finding, moving,
 * relabelling and freeing leave behind in the public fields. Each test sets up a KitFolder first
 * and then a root held by a smart pointer, so the root goes away before the folder. Controls hang
 * under the root or a group and are used through raw pointers that end with SctrlFreeControl or
 * with the root. Flags, focus pointers, the selected count and the update region live on the root,
 * and tests write them directly before the call they check.
 */
#include "controls/kit/SctrlTree.h"

#include "controls/kit/SctrlHost.h"
#include "controls/kit/SctrlMouse.h"
#include "controls/kit/tests/SctrlTestSupport.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vistrel {
namespace {

using testing::KitFolder;
using testing::NewDialogRoot;

// Every kind the kit allocates, added from a table under a group.
struct Row {
    int32_t type;
    // The position is relative to the parent group; the large test takes only the type and the
    // size from a row and places the control itself.
    int32_t x, y, w, h;
};
// The order matters: the first test compares the group's children with this array index by index,
// and the large test cycles through its 8 rows with a remainder.
constexpr Row kEveryKind[] = {
    { kSctrlStatic, 4, 4, 60, 16 },     { kSctrlButton, 4, 24, 40, 20 },  { kSctrlVFader, 70, 4, 20, 100 },
    { kSctrlHFader, 100, 4, 100, 20 },  { kSctrlKnob, 100, 30, 31, 32 },  { kSctrlScrollBar, 4, 130, 120, 12 },
    { kSctrlMeter, 210, 4, 10, 60 },    { kSctrlDragArea, 140, 130, 40, 10 },
};

TEST(SctrlTree, TableBuildsEveryKindWithItsDefaults)
{
    KitFolder kit;
    auto root = NewDialogRoot(240, 160);
    // Set before the loop so that the flag is already in force when the faders are created.
    root->rootFlags = kSctrlRootFadersParent;
    SctrlControl* group = SctrlAddControl(root.get(), kSctrlGroup, 2, 3, 236, 150);
    ASSERT_NE(group, nullptr);
    for (const Row& row : kEveryKind) {
        SCOPED_TRACE(row.type);
        SctrlControl* c = SctrlAddControl(group, row.type, row.x, row.y, row.w, row.h);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->type, row.type);
        // Edges are stored in root coordinates and the right and bottom ones are exclusive. The
        // first row, at 4, 4 with 60 by 16 in a group at 2, 3, gives left 6, top 7, right 66 and
        // bottom 23, while relX stays 4.
        EXPECT_EQ(c->left, 2 + row.x);
        EXPECT_EQ(c->top, 3 + row.y);
        EXPECT_EQ(c->right, c->left + row.w);
        EXPECT_EQ(c->bottom, c->top + row.h);
        EXPECT_EQ(c->relX, row.x);
        EXPECT_EQ(c->parent, group);
        EXPECT_EQ(c->root, root.get());
        EXPECT_EQ(c->state, 3u);
        EXPECT_EQ(c->channel, 0xFFFF);
        EXPECT_EQ(c->captionColor, kSctrlDefaultColor);
        // SctrlAsFader gives null for a kind that is not a fader, so the block is skipped for
        // those. A knob does count as a fader and starts at 0.0, where the vertical one starts at
        // 1.0 and the horizontal one at 0.5.
        if (SctrlFader* f = SctrlAsFader(c)) {
            const double def = row.type == kSctrlVFader ? 1.0 : row.type == kSctrlHFader ? 0.5 : 0.0;
            EXPECT_EQ(f->value, def);
            EXPECT_EQ(f->savedValue, def);
            EXPECT_EQ(f->step, 0.01);
            EXPECT_EQ(f->backgroundMode, 4);
            EXPECT_TRUE(f->style & kSctrlStyleSecondFont);
            // The masked flag is turned into a bool before the comparison, because the mask itself
            // need not be 1. The flag must be set for the knob and clear for the other faders.
            EXPECT_EQ(bool(f->boxFlags & kSctrlBoxAngular), row.type == kSctrlKnob);
            EXPECT_EQ(f->boxWidth, 30);
            EXPECT_EQ(f->markerValue, -1);
        }
        if (SctrlButton* b = SctrlAsButton(c)) {
            EXPECT_TRUE(b->style & kSctrlStyleFullRepaint);
            EXPECT_EQ(b->buttonFlags, kSctrlButtonOnRelease);
        }
    }
    // The cast is unchecked and relies on the control having been created as kSctrlGroup.
    auto* g = static_cast<SctrlGroup*>(group);
    EXPECT_EQ(g->childCount, int32_t(std::size(kEveryKind)));
    EXPECT_TRUE(CheckList(g->children, g->childCount));
    // Children stay in creation order.
    auto children = SctrlChildren(group);
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(children[i]->type, kEveryKind[i].type);

    // The embedded kinds are initialised in place only.
    for (int32_t type : { kSctrlMasterSection, kSctrlChannelStrip, kSctrlStripContainer, kSctrlMixerRoot, 7, 2000 })
        EXPECT_EQ(SctrlAllocControl(type), nullptr) << type;
}

TEST(SctrlTree, RootFlagsGiveButtonsFullRepaintsAndFadersTheParentBackground)
{
    KitFolder kit;
    auto root = NewDialogRoot(100, 100);
    SctrlControl* plainFader = SctrlAddControl(root.get(), kSctrlHFader, 0, 0, 50, 10);
    // Zeroed by hand so that a later write by the root flag would show. The check for 0 below
    // proves that setting the flag and adding another fader leave an existing one alone.
    plainFader->backgroundMode = 0;
    root->rootFlags = kSctrlRootButtonsFull | kSctrlRootFadersParent;
    SctrlControl* button = SctrlAddControl(root.get(), kSctrlButton, 0, 20, 10, 10);
    // This clears one button only; the button added last must still get its repaint style at
    // creation.
    button->style = 0;
    SctrlControl* fader = SctrlAddControl(root.get(), kSctrlKnob, 0, 40, 31, 32);
    EXPECT_EQ(plainFader->backgroundMode, 0);
    EXPECT_EQ(fader->backgroundMode, 4);
    SctrlControl* later = SctrlAddControl(root.get(), kSctrlButton, 20, 20, 10, 10);
    EXPECT_TRUE(later->style & kSctrlStyleFullRepaint);
}

TEST(SctrlTree, FindTakesTheFirstLeafAndNeverAGroupForAWildcard)
{
    KitFolder kit;
    auto root = NewDialogRoot(100, 100);
    SctrlControl* group = SctrlAddControl(root.get(), kSctrlGroup, 0, 0, 100, 100);
    group->paramId = 7;
    SctrlControl* a = SctrlAddControl(group, kSctrlButton, 0, 0, 10, 10);
    SctrlSetParam(a, 5, 1, 0);
    SctrlControl* b = SctrlAddControl(group, kSctrlVFader, 10, 0, 10, 10);
    SctrlSetParam(b, 5, 2, 3);
    struct Case { int32_t p, c, s; SctrlControl* want; };
    // A -1 leaves a key open. With all three open the group is passed over, although it comes
    // first, and its first child is found. { 5, 2, -1 } skips a, whose second key is 1, and
    // reaches b. { 7, -1, -1 } names the group's own id and so may return the group, but { 7, 9,
    // -1 } also asks for a second key that the group was not given.
    const Case cases[] = {
        { -1, -1, -1, a }, { 5, 2, -1, b }, { 5, -1, 3, b }, { 7, -1, -1, group }, { 7, 9, -1, nullptr }, { 6, -1, -1, nullptr },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SctrlFind(root.get(), c.p, c.c, c.s), c.want) << c.p << " " << c.c << " " << c.s;
    static_cast<SctrlButton*>(a)->buttonState = 2;
    EXPECT_EQ(SctrlGetButtonState(root.get(), 5, 1, 0), 2);
    EXPECT_EQ(SctrlGetButtonState(root.get(), 5, 2, 3), 0) << "a fader is no button";
    SctrlSetLink(b, 12, 0);
    EXPECT_EQ(SctrlFindByLink(root.get(), 12), b);
    // Link 0 means no link, so searching for it gives null and not the first control without one.
    EXPECT_EQ(SctrlFindByLink(root.get(), 0), nullptr);
    // The flag switches lookups off for the whole tree: the fully open search that found a above
    // now finds nothing.
    root->rootFlags |= kSctrlRootNoLookups;
    EXPECT_EQ(SctrlFind(root.get(), -1, -1, -1), nullptr);
}

TEST(SctrlTree, MoveFollowsTheLayerByItsAbsoluteValue)
{
    KitFolder kit;
    auto root = NewDialogRoot(200, 200);
    SctrlControl* group = SctrlAddControl(root.get(), kSctrlGroup, 0, 0, 200, 200);
    SctrlControl* plus = SctrlAddControl(group, kSctrlStatic, 10, 10, 5, 5);
    SctrlControl* minus = SctrlAddControl(group, kSctrlStatic, 20, 10, 5, 5);
    SctrlControl* none = SctrlAddControl(group, kSctrlStatic, 30, 10, 5, 5);
    SctrlControl* other = SctrlAddControl(group, kSctrlStatic, 40, 10, 5, 5);
    SctrlSetLayer(plus, 3);
    SctrlSetLayer(minus, -3);
    SctrlSetLayer(other, 4);
    // Shifts by 7 and -2 and hides with the 0, but only in layer 3. Layers 3 and -3 both match, so
    // plus goes from 10, 10 to 17, 8; the control without a layer and the one in layer 4 keep
    // their place and stay visible.
    SctrlMove(root.get(), 7, -2, 0, 3);
    struct Case { SctrlControl* c; int left, top; bool visible; };
    const Case cases[] = { { plus, 17, 8, false }, { minus, 27, 8, false }, { none, 30, 10, true }, { other, 40, 10, true } };
    for (const Case& c : cases) {
        EXPECT_EQ(c.c->left, c.left);
        EXPECT_EQ(c.c->top, c.top);
        EXPECT_EQ(c.c->right, c.left + 5);
        EXPECT_EQ(bool(c.c->state & kSctrlStateVisible), c.visible);
    }
    // After a move, left is no longer the group's left plus relX: it is 17 here, against 0 + 10.
    EXPECT_EQ(plus->relX, 10) << "the relative position stays";
    EXPECT_TRUE(plus->state & kSctrlStateMoved);
    // Layer 0 takes in the group itself and the child without a layer, which goes from 30 to 31.
    // The group ends at 1 and not at 8, because the earlier move was limited to layer 3 and left
    // it at 0.
    SctrlMove(group, 1, 1, -1, 0);
    EXPECT_EQ(none->left, 31);
    EXPECT_EQ(group->left, 1);
}

TEST(SctrlTree, TextsAreCutAndUnchangedTextsNeitherStoreNorRepaint)
{
    KitFolder kit;
    auto root = NewDialogRoot(100, 40);
    SctrlControl* label = SctrlAddControl(root.get(), kSctrlStatic, 10, 10, 50, 12);
    // Declared after the root, so it is destroyed first and does not outlive the tree it was
    // given.
    SctrlHost host(root.get());
    std::string longText(150, 'x');
    // A position of -1 keeps the stored coordinate: here x becomes 3 and y stays 0, and the next
    // call keeps the 3 while it sets y to 4.
    SctrlSetText(label, longText.c_str(), 3, -1);
    EXPECT_EQ(std::strlen(label->caption), 99u);
    EXPECT_EQ(label->captionX, 3);
    EXPECT_EQ(label->captionY, 0);
    SctrlSetText(label, "Gain", -1, 4);
    EXPECT_EQ(label->captionX, 3);
    EXPECT_EQ(label->captionY, 4);

    // Emptied so that only repaints asked for by the calls below can show up in it.
    root->updateRegion = QRegion();
    // The last argument limits how many characters are taken, with -1 for the whole string, and
    // the result is 1 only if the caption changed. "Gain 2" limited to 4 is "Gain" again, so that
    // call returns 0 as well.
    EXPECT_EQ(SctrlUpdateText(label, "Gain", -1), 0);
    EXPECT_TRUE(root->updateRegion.isEmpty());
    EXPECT_EQ(SctrlUpdateText(label, "Gain 2", 4), 0) << "only the first four characters count";
    EXPECT_EQ(SctrlUpdateText(label, "Pan", -1), 1);
    EXPECT_STREQ(label->caption, "Pan");
    EXPECT_TRUE(root->updateRegion.contains(QPoint(12, 12)));
    // A null text clears the caption and counts as a change, since "Pan" was there before; a null
    // control is accepted and gives 0.
    EXPECT_EQ(SctrlUpdateText(label, nullptr, 0), 1);
    EXPECT_STREQ(label->caption, "");
    EXPECT_EQ(SctrlUpdateText(nullptr, "x", 1), 0);
}

TEST(SctrlTree, FreeingTheFocusControlLeavesNoFocusAndWheelStepsDoNothing)
{
    KitFolder kit;
    auto root = NewDialogRoot(100, 100);
    SctrlControl* knob = SctrlAddControl(root.get(), kSctrlKnob, 0, 0, 31, 32);
    SctrlControl* keep = SctrlAddControl(root.get(), kSctrlKnob, 40, 0, 31, 32);
    // The style bit and the root's count are set by hand and have to agree, because freeing a
    // selected control takes one off the count.
    knob->style |= kSctrlStyleSelected;
    root->selectedCount = 1;
    root->focus = root->hot = root->captured = root->edited = knob;
    // From here on knob is a dangling pointer; the checks read only the root and the other knob.
    SctrlFreeControl(knob);
    EXPECT_EQ(root->focus, nullptr);
    EXPECT_EQ(root->hot, nullptr);
    EXPECT_EQ(root->captured, nullptr);
    EXPECT_EQ(root->edited, nullptr);
    EXPECT_EQ(root->selectedCount, 0);
    EXPECT_EQ(root->childCount, 1);
    // The focus is null by now, so this checks that a step without a target is accepted and does
    // not fall to the remaining knob.
    SctrlStepValue(root->focus, 0);
    EXPECT_EQ(SctrlAsFader(keep)->value, 0.0);
}

TEST(SctrlTree, OnlyTheFirstMissingBitmapIsReportedInTheFatalBox)
{
    KitFolder kit;
    ui::ScriptedRequesters requesters;
    auto root = NewDialogRoot(100, 100);
    SctrlControl* c = SctrlAddControl(root.get(), kSctrlStatic, 0, 0, 10, 10);
    SctrlSetBitmap(c, 0, "missing-one.bmp");
    SctrlSetBitmap(c, 1, "missing-two.bmp");
    SctrlSetBitmap(c, 4, "never-looked-up.bmp");
    EXPECT_EQ(c->bitmaps[0], nullptr);
    // Three calls leave one box: the first missing file is reported, the second is silent, and
    // index 4 raises none.
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].text, "Could not open missing-one.bmp!");
    EXPECT_EQ(requesters.Shown()[0].caption, "Fatal sctrl Error");
    // Raised directly with 1, this box has the milder caption. It is the second in the list, which
    // is why the last check expects 2.
    SctrlErrorBox("x", 1);
    EXPECT_EQ(requesters.Shown().back().caption, "sctrl Error");

    // A root that loads no bitmaps does not even look.
    InitSkinKit(kit.Path().string().c_str(), false);
    root->rootFlags |= kSctrlRootNoBitmaps;
    SctrlSetBitmap(c, 0, "missing-three.bmp");
    EXPECT_EQ(requesters.Shown().size(), 2u);
}

// A mixer-sized tree of many groups and controls is built and freed whole;
// the sanitizer build checks that nothing leaks or is touched after freeing.
TEST(SctrlTree, LargeTreeSetUpAndTearDown)
{
    KitFolder kit;
    for (int round = 0; round < 2; ++round) {
        auto root = NewDialogRoot(4000, 600);
        for (int strip = 0; strip < 120; ++strip) {
            SctrlControl* group = SctrlAddControl(root.get(), kSctrlGroup, strip * 30, 0, 30, 600);
            // The nested group makes the tree two groups deep; even numbers go into it and odd
            // ones straight into the strip's group.
            SctrlControl* inner = SctrlAddControl(group, kSctrlGroup, 0, 0, 30, 300);
            for (int i = 0; i < 40; ++i) {
                const Row& row = kEveryKind[size_t(i) % std::size(kEveryKind)];
                SctrlControl* c = SctrlAddControl(i % 2 ? group : inner, row.type, 0, i * 5, row.w, row.h);
                SctrlSetParam(c, i, strip, 0);
                SctrlSetLink(c, i % 5 ? 0 : 100 + i, 0);
                // Six of the 40 controls in a strip are selected (0, 7, 14, 21, 28 and 35), and
                // the count is kept in step by hand for the frees that follow.
                if (i % 7 == 0) {
                    c->style |= kSctrlStyleSelected;
                    ++root->selectedCount;
                }
            }
            EXPECT_TRUE(CheckList(static_cast<SctrlGroup*>(group)->children, static_cast<SctrlGroup*>(group)->childCount));
        }
        EXPECT_EQ(root->childCount, 120);
        // The keys are the loop's i and strip, so exactly one control matches: number 33 of strip
        // 77, a direct child of that strip's group because 33 is odd.
        SctrlControl* some = SctrlFind(root.get(), 33, 77, 0);
        ASSERT_NE(some, nullptr);
        root->focus = root->hot = some;
        SctrlFreeControl(some);
        EXPECT_EQ(root->focus, nullptr);
        // Freeing a group in the middle unlinks it from the root.
        SctrlFreeControl(SctrlChildren(root.get())[60]);
        EXPECT_EQ(root->childCount, 119);
        EXPECT_TRUE(CheckList(root->children, root->childCount));
        // Only the second round goes on to set a value with all keys open, over a tree that has
        // just lost a control and a whole group.
        if (round == 1)
            SctrlSetLinkedValue(root.get(), -1, -1, -1, 0, 0.25, nullptr, 0);
    }
}

}  // namespace
}  // namespace vistrel
