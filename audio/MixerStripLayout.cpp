/*
 * Decides which channel strips of the mixer are on display and shifts controls when a section
 * changes size. The scroll buttons and the scroll bar change root.firstVisible, MixerLayoutStrips
 * clamps it and moves the strips, and a redraw follows if the clamped value differs from the old
 * one. Moves are relative to where a control stands, so a change applied twice shifts it twice.
 * The resize functions work with such deltas too, and those that change the mixer's outer size
 * also adjust the dialogue size kept in the root.
 */
#include "audio/MixerStripLayout.h"

#include "audio/MixerTree.h"
#include "controls/kit/SctrlKit.h"
#include "controls/kit/SctrlPaint.h"
#include "controls/kit/SctrlTree.h"
#include "engine/core/Lists.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"

#include <algorithm>

namespace vistrel {

namespace {

    // kEnabled marks a strip that takes part in the layout at all; kShown tells whether it is on
    // display now, which changes with scrolling.
    constexpr uint32_t kEnabled = kSctrlStateShown;
    constexpr uint32_t kShown = kSctrlStateVisible;

    void SetBit(SctrlControl* c, uint32_t bit, bool on)
    {
        if (!c)
            return;
        if (on)
            c->state |= bit;
        else
            c->state &= ~bit;
    }

    void Grow(SctrlControl* c, int32_t dx, int32_t dy)
    {
        if (c)
            SctrlSetSize(c, c->width + dx, c->height + dy);
    }

    // The search starts at the root, so it also finds controls outside the strips, such as the
    // scroll bar; the result can be null.
    SctrlControl* FindInStrip(MixerTree* tree, int32_t id) { return SctrlFind(&tree->root, id, -1, -1); }

    // Moves every control of `layer` (root tree and strips) by dy; show -1 keeps.
    void MoveLayer(MixerTree* tree, int32_t layer, int32_t dy, int show)
    {
        SctrlMove(&tree->root, 0, dy, show, layer);
    }

    void Scroll(ProjektInfo* project, int32_t delta, bool pageRepaint)
    {
        MixerTree* tree = MixerTreeOf(project);
        if (!tree)
            return;
        // The layout may clamp the new value, so only a comparison with the old one tells whether
        // the window moved: at the left end 0 - 2 = -2 comes back as 0 and nothing is redrawn.
        const int32_t before = tree->root.firstVisible;
        tree->root.firstVisible += delta;
        MixerLayoutStrips(project, tree->root.stripWidth);
        if (tree->root.firstVisible != before || !pageRepaint) {
            if (tree->root.firstVisible != before) {
                SctrlRedraw(&tree->trackArea);
                SctrlRedraw(tree->root.scrollBar);
                SctrlRedraw(&tree->root);
            }
        }
    }

} // namespace

void MixerLayoutStrips(ProjektInfo* project, int32_t w)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!tree)
        return;
    SctrlRoot& root = tree->root;
    int32_t& f = root.firstVisible;
    // The limit is rounded up to even so that the last strip stays reachable: with 7 tracks and 4
    // visible, 7 - 4 = 3 becomes 4. A negative limit ends at 0. The later rounding down catches
    // odd values from a thumb drag, as the window must start on the first strip of a pair.
    if (f > root.totalTracks - root.visibleTracks) {
        f = root.totalTracks - root.visibleTracks;
        f += f % 2 != 0 ? 1 : 0;
    }
    f = std::max(f, 0);
    if (f % 2)
        --f;
    // s is the shift carried along the strips: a pair that appears adds w, one that disappears
    // takes w off, counted once at its even strip. With w = 100, 4 visible and f going from 0 to
    // 2, strips 0 to 3 move by -100 and the newly shown 4 and 5 by 0. Hidden strips are shifted as
    // well, so that they are in place when shown again.
    int32_t s = 0, skipped = 0, shown = 0;
    for (ListNode* n = FirstNode(&project->tracks); n; n = NextNode(n)) {
        MixerStrip* strip = MixerStripOf(project, AsTrack(n));
        if (!strip)
            continue;
        SctrlGroup& g = strip->group;
        const bool isShown = g.state & kShown;
        const bool even = g.channel % 2 == 0;
        // A disabled strip uses up no place in the window: it counts neither as skipped nor as
        // shown.
        if (!(g.state & kEnabled)) {
            if (isShown)
                SctrlMove(&g, 0, 0, 0, 0);
            continue;
        }
        bool show = false;
        if (skipped < f) {
            ++skipped;
        } else if (shown < root.visibleTracks) {
            ++shown;
            show = true;
            if (!isShown && even)
                s += w;
        }
        if (!show && isShown && even)
            s -= w;
        SctrlMove(&g, s, 0, show ? 1 : 0, 0);
    }
}

void ScrollMixerLeft(SctrlControl*, ProjektInfo* project, SampleInfo*, int32_t, int32_t, float value)
{
    if (value != 0)
        Scroll(project, -2, false);
}

void ScrollMixerRight(SctrlControl*, ProjektInfo* project, SampleInfo*, int32_t, int32_t, float value)
{
    if (value != 0)
        Scroll(project, 2, false);
}

void OnMixerScrollBar(ProjektInfo* project, int32_t zone, double position)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!tree)
        return;
    SctrlRoot& root = tree->root;
    const int32_t before = root.firstVisible;
    int32_t f = before;
    switch (zone) {
    case 0:
        f = int32_t(root.totalTracks * position);
        break;
    case 1:
        f -= root.visibleTracks;
        break;
    case 2:
        f += root.visibleTracks;
        break;
    default:
        return;
    }
    if (f == before)
        return;
    root.firstVisible = f;
    MixerLayoutStrips(project, root.stripWidth);
    // A small thumb drag can round back to the old place: with 10 tracks, position 0.55 gives 5,
    // which the layout turns into 4.
    if (root.firstVisible != before) {
        SctrlRedraw(&tree->trackArea);
        SctrlRedraw(root.scrollBar);
        SctrlRedraw(&root);
    }
}

void ResizeMixerScrollBar(ProjektInfo* project, int32_t dx, int32_t dy, int32_t state)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!tree)
        return;
    SctrlControl* bar = FindInStrip(tree, 502);
    SctrlControl* right = FindInStrip(tree, 504);
    SctrlControl* left = FindInStrip(tree, 503);
    if (!bar)
        return;
    Grow(bar, dx, 0);
    SctrlMove(bar, 0, dy, -1, 0);
    // The right button takes dx too, so it stays at the end of the widened bar.
    SctrlMove(right, dx, dy, -1, 0);
    SctrlMove(left, 0, dy, -1, 0);
    if (state != -1)
        SetBit(bar, kEnabled, state != 0);
    // The bar's own bit decides for both buttons, so state -1 keeps the bar as it is and still
    // brings them in line.
    const bool on = bar->state & kEnabled;
    for (SctrlControl* c : { bar, right, left })
        SetBit(c, kShown, on);
    SetBit(right, kEnabled, on);
    SetBit(left, kEnabled, on);
}

void ResizeMixerTrackArea(ProjektInfo* project, int32_t dx, int32_t dy)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!tree)
        return;
    Grow(&tree->trackArea, dx, dy);
    if (dy != 0)
        for (auto& [track, strip] : tree->strips)
            Grow(&strip->group, 0, dy);
}

void MoveMixerControl(ProjektInfo* project, int32_t id, int32_t dx, int32_t dheight, int32_t state)
{
    MixerTree* tree = MixerTreeOf(project);
    SctrlControl* c = tree ? FindInStrip(tree, id) : nullptr;
    if (!c)
        return;
    SctrlMove(c, dx, 0, state, 0);
    Grow(c, 0, dheight);
}

void GrowMixerHeight(ProjektInfo* project, int32_t dy)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!tree)
        return;
    Grow(&tree->trackArea, 0, dy);
    for (int32_t id : { 502, 503, 504 })
        SctrlMove(FindInStrip(tree, id), 0, dy, -1, 0);
    Grow(&tree->master, 0, dy);
    Grow(&tree->root, 0, dy);
    tree->root.dialogHeight += dy;
}

void WidenMixerMaster(ProjektInfo* project, int32_t dx)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!tree)
        return;
    // The master keeps its own width; it moves by dx and the dialogue grows by the same amount.
    SctrlMove(&tree->master, dx, 0, -1, 0);
    tree->root.dialogWidth += dx;
}

void MixerResizeAuxSection(ProjektInfo* project, int32_t rows)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!tree)
        return;
    const int32_t d = rows * SctrlKit().skin.auxHeight;
    // The sign of d shows or hides layer 1. The other layers follow with their visibility kept,
    // except layer 3, which is shown in either case. At 20 per row, -2 rows give d = -40, and a
    // later call with 2 rows takes the shift back.
    MoveLayer(tree, 1, d, d >= 0 ? 1 : 0);
    for (int32_t layer : { 2, 4, 5 })
        MoveLayer(tree, layer, d, -1);
    MoveLayer(tree, 3, d, 1);
    GrowMixerHeight(project, d);
}

void MixerResizeFxSection(ProjektInfo* project, int32_t rows)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!tree)
        return;
    const int32_t d = rows * SctrlKit().skin.fxHeight;
    MoveLayer(tree, 2, d, d >= 0 ? 1 : 0);
    for (int32_t layer : { 4, 5 })
        MoveLayer(tree, layer, d, -1);
    MoveLayer(tree, 3, d, 1);
    GrowMixerHeight(project, d);
}

}  // namespace vistrel
