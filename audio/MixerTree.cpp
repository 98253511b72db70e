/*
 * Builds, rebuilds and frees the controls of a slideshow's mixer. CreateMixerRoot hangs the tree
 * on the project first, because the later steps look it up there, then adds the track area with
 * its strips, the master, the scroll bar and the background, and finally fits, lays out and fills
 * them. A change of the track list takes two calls: FreeMixerTrackControls saves the links and
 * frees the strip controls, then BuildMixerTrackControls drops the strips of vanished tracks,
 * builds the rest and restores the links. The strip objects stay in the tree's map between the two
 * calls, and that is what carries the links across.
 */
#include "audio/MixerTree.h"

#include "audio/LevelMeters.h"
#include "audio/MixerMaster.h"
#include "audio/MixerParameters.h"
#include "audio/MixerSkinFile.h"
#include "audio/MixerStripLayout.h"
#include "audio/MixerWindow.h"
#include "audio/PlaybackControl.h"
#include "controls/kit/SctrlKit.h"
#include "controls/kit/SctrlPaint.h"
#include "controls/kit/SctrlTree.h"
#include "engine/core/Lists.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vistrel {

namespace {

    // Red is the lowest byte: Rgb(1, 2, 3) is 0x030201. Parts are not clamped, so they must lie in
    // 0..255.
    constexpr win::COLORREF Rgb(int r, int g, int b) { return win::COLORREF(r | g << 8 | b << 16); }

    // A snapshot in list order; the position in it becomes the strip's index.
    std::vector<SampleInfo*> Tracks(ProjektInfo* project)
    {
        std::vector<SampleInfo*> out;
        for (ListNode* n = FirstNode(&project->tracks); n; n = NextNode(n))
            out.push_back(AsTrack(n));
        return out;
    }

    // Sets up a group that is a member of the tree or of a strip instead of an allocated control.
    // The position comes in relative to the parent; the control itself gets the absolute one, and
    // relX and relY keep the relative one. Without `append` the group knows its parent but is not
    // linked into the parent's child list.
    void InitGroupInPlace(SctrlGroup& group, int32_t type, SctrlGroup* parent, SctrlRoot* root, int32_t x, int32_t y,
                          int32_t width, int32_t height, bool append)
    {
        group.node = ListNode {};
        SctrlInitControl(&group, type, parent ? parent->left + x : x, parent ? parent->top + y : y, width, height);
        group.parent = parent;
        group.root = root;
        group.relX = x;
        group.relY = y;
        if (append && parent)
            AddTail(parent->children, &group.node, &parent->childCount);
    }

    // Id, channel and sub index together tell a control apart: the same id is used in all strips,
    // and twice within a strip for pairs such as the two 202 knobs.
    SctrlControl* Add(SctrlControl* parent, int32_t type, int32_t x, int32_t y, int32_t width, int32_t height,
                      int32_t id, int32_t channel, int32_t sub, int32_t layer)
    {
        SctrlControl* c = SctrlAddControl(parent, type, x, y, width, height);
        SctrlSetParam(c, id, channel, sub);
        SctrlSetLayer(c, layer);
        return c;
    }

    void FaceButton(SctrlControl* c, bool momentary)
    {
        if (SctrlButton* b = SctrlAsButton(c)) {
            b->underlayFromParent = 1;
            if (momentary)
                b->buttonFlags |= kSctrlButtonMomentary;
        }
    }

    void ValueReadout(SctrlControl* c, int32_t x, int32_t y, int32_t width, win::COLORREF colour)
    {
        // The same colour is set for the default value too, so the read-out does not change colour
        // when the fader stands there.
        SctrlSetValueTextRect(c, x, y, width, colour);
        if (SctrlFader* f = SctrlAsFader(c))
            f->valueColorAtDefault = colour;
    }

} // namespace

// The text buttons of the effect slots: 48 x 13, their face from the parent,
// centred text in the second font.
void SetTextButtonStyle(SctrlControl* c)
{
    // Overrides the size given when the control was added. A caller that wants another width must
    // set it after this call, as BuildMixerMaster does.
    SctrlSetSize(c, 48, 13);
    FaceButton(c, false);
    c->style |= kSctrlStyleCentred | kSctrlStyleSecondFont;
}

// A fader's handle pictures (slot 1, and slot 2 at its default); the handle
// is as high as its picture and centred on the groove.
void SetFaderHandleBitmaps(SctrlControl* c)
{
    SctrlFader* f = SctrlAsFader(c);
    if (!f)
        return;
    SctrlSetBitmap(f, 1, "ms_faderhandle.bmp");
    SctrlSetBitmap(f, 2, "ms_faderhandle_def.bmp");
    SctrlSetBitmapsTransparent(f, 0, 1, 1);
    // Without a loaded picture the handle keeps the measures it had. Otherwise a 13 wide handle in
    // a 17 wide fader gets thumbX (17 - 13) / 2 = 2.
    if (SctrlBitmap* handle = f->bitmaps[1]; handle && handle->height > 0) {
        f->thumbHeight = handle->height;
        f->thumbX = (f->width - handle->width) / 2;
    }
    f->backgroundMode = 4;
}

void BuildMixerLinkButton(SctrlControl* c)
{
    SctrlSetBitmap(c, 1, "ms_link.bmp");
    SctrlSetBitmap(c, 2, "ms_link_down.bmp");
    FaceButton(c, false);
}

MixerTree* MixerTreeOf(ProjektInfo* project)
{
    // The cast relies on CreateMixerRoot, which stores a MixerTree there for this project kind;
    // other kinds give null without a look at the pointer.
    return project && project->kind == kProjektSlideshow ? static_cast<MixerTree*>(project->mixerControls) : nullptr;
}

MixerStrip* MixerStripOf(ProjektInfo* project, SampleInfo* track)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!tree || !track)
        return nullptr;
    auto it = tree->strips.find(track);
    return it == tree->strips.end() ? nullptr : it->second.get();
}

// Builds or rebuilds the strip of one track with index `i`. An existing MixerStrip is reused, so
// its saved links survive; being held by pointer, its group also keeps its address while the map
// changes, which the children's parent pointers need.
void BuildMixerStrip(MixerTree& tree, SampleInfo* track, int32_t i)
{
    auto& slot = tree.strips[track];
    if (!slot)
        slot = std::make_unique<MixerStrip>();
    MixerStrip& strip = *slot;
    // The old controls must go before InitGroupInPlace sets the group up afresh, as they are
    // reached through its child list.
    for (SctrlControl* child : SctrlChildren(&strip.group))
        SctrlFreeControl(child);
    strip.index = i;
    SctrlGroup& g = strip.group;
    // Position 0, 0 is provisional: the callers run MixerLayoutStrips once the strips exist.
    InitGroupInPlace(g, kSctrlChannelStrip, &tree.trackArea, &tree.root, 0, 0, kMixerPairWidth, 419, false);
    SctrlSetParam(&g, 704, i, 0);
    // The controls cut their faces out of the slot's pictures.
    if (!(tree.windowFlags & kMixerSkinPresent)) {
        // The strip takes over the track area's bitmap pointers, so BuildMixerTrackArea has to set
        // those pictures before it builds strips.
        g.bitmaps[0] = tree.trackArea.bitmaps[0];
        g.bitmaps[1] = tree.trackArea.bitmaps[1];
    }
    // A strip group is as wide as a pair of tracks, and an odd track puts its controls into the
    // right half. For i = 3, h is 66 and the first knob stands at x = 70; for i = 2 it stands at x
    // = 4.
    const int32_t h = (i % 2) ? 66 : 0;
    const win::COLORREF white = Rgb(250, 250, 250);
    // Stays set until SetupStripControls is through, so that setting up mute and solo does not
    // count as the user's doing. An early return in between would leave it set.
    tree.buildingStrips = true;
    SctrlControl* c = Add(&g, kSctrlKnob, h + 4, 28, 32, 32, 202, i, 0, 2);
    ValueReadout(c, 35, 0, 19, white);
    c = Add(&g, kSctrlKnob, h + 4, 75, 34, 34, 202, i, 1, 2);
    ValueReadout(c, 35, 0, 19, white);
    c = Add(&g, kSctrlKnob, h + 4, 122, 34, 34, 201, i, 0, 4);
    ValueReadout(c, 35, 0, 19, white);
    c = Add(&g, kSctrlButton, h + 3, 2, 48, 13, 303, i, 0, 2);
    SetTextButtonStyle(c);
    c = Add(&g, kSctrlButton, h + 51, 2, 11, 13, 306, i, 0, 2);
    FaceButton(c, true);
    c = Add(&g, kSctrlButton, h + 33, 165, 30, 19, 301, i, 0, 3);
    FaceButton(c, false);
    c = Add(&g, kSctrlButton, h + 3, 165, 30, 19, 302, i, 0, 3);
    FaceButton(c, false);
    // The groove of the right half lies one pixel further in: x is 30 for an even track and 30 +
    // 66 + 1 = 97 for an odd one.
    c = Add(&g, kSctrlVFader, 30 + h + (i % 2), 194, 17, 199, 200, i, 0, 3);
    SetFaderHandleBitmaps(c);
    ValueReadout(c, -25, 0, 25, white);
    // Two meters with one id, told apart by sub 0 and 1; they are 3 wide and 4 apart, which leaves
    // a one pixel gap.
    c = Add(&g, kSctrlMeter, 6 + h, 213, 3, 160, 220, i, 0, 3);
    static_cast<SctrlMeter*>(c)->meterFlags = kSctrlMeterImages;
    c = Add(&g, kSctrlMeter, 10 + h, 213, 3, 160, 220, i, 1, 3);
    static_cast<SctrlMeter*>(c)->meterFlags = kSctrlMeterImages;
    c = Add(&g, kSctrlButton, h + 36, 398, 27, 14, 304, i, 0, 3);
    FaceButton(c, true);
    c->style |= kSctrlStyleCentred;
    // The caption starts empty; UpdateMixerTrackNames puts the track number here once the strips
    // are built.
    SctrlSetText(c, "", 7, 2);
    // A reused strip still holds the meter records of its last build, so both are laid out and
    // reset again.
    for (MeterRecord& meter : strip.meters) {
        LayoutMeter(meter, -1, 0, 0, 0, 0);
        ResetMeter(meter, true);
    }
    SetupStripControls(tree, *track, strip);
    tree.buildingStrips = false;
}

// Sets up the container and its counters, then builds one strip per track. The container's
// pictures and root.stripContainer are in place before the first strip is built.
void BuildMixerTrackArea(MixerTree& tree)
{
    InitGroupInPlace(tree.trackArea, kSctrlStripContainer, &tree.root, &tree.root, 0, 0, 528, 419, true);
    SctrlSetBitmaps(&tree.trackArea, "ms_track.bmp", "ms_track1.bmp", nullptr);
    SctrlSetParam(&tree.trackArea, 701, kSctrlNoChannel, 0);
    tree.root.stripContainer = &tree.trackArea;
    tree.root.totalTracks = tree.root.stripsBuilt = 0;
    // Counted in tracks, while stripWidth is that of a pair: 8 tracks are 4 pairs of 132, which is
    // the container's width of 528.
    tree.root.visibleTracks = 8;
    tree.root.stripWidth = kMixerPairWidth;
    tree.root.stripAreaX = 0;
    tree.leftMargin = 0;
    tree.root.masterWidth = kMixerMasterWidth;
    int32_t i = 0;
    for (SampleInfo* track : Tracks(tree.project)) {
        BuildMixerStrip(tree, track, i);
        // Strips 0 and 1 fill the left and right half of the first pair at 0, 0. The later ones
        // have the same provisional position and would cover them, so they start hidden.
        if (i > 1)
            tree.strips[track]->group.state &= ~kSctrlStateVisible;
        ++i;
        ++tree.root.totalTracks;
        ++tree.root.stripsBuilt;
    }
}

void BuildMasterInfoDisplay(MixerTree& tree)
{
    SctrlControl* c = Add(&tree.master, kSctrlButton, 1, 117, 103, 45, 416, kSctrlNoChannel, 0, 2);
    FaceButton(c, true);
}

void BuildMixerCloseButton(MixerTree& tree)
{
    SctrlControl* c = Add(&tree.master, kSctrlButton, 74, 2, 31, 14, 605, kSctrlNoChannel, 0, 0);
    SctrlSetBitmap(c, 2, "ms_close_down.bmp");
    FaceButton(c, true);
}

void BuildMixerMaster(MixerTree& tree)
{
    SctrlGroup& m = tree.master;
    // Starts where the track area ends: 528 + 107 gives the window width of 635.
    InitGroupInPlace(m, kSctrlMasterSection, &tree.root, &tree.root, 528, 0, kMixerMasterWidth, 435, true);
    SctrlSetBitmaps(&m, "ms_master.bmp", "ms_master1.bmp", nullptr);
    SctrlSetParam(&m, 702, kSctrlNoChannel, 0);
    const int32_t none = kSctrlNoChannel;
    const win::COLORREF white = Rgb(250, 250, 250);
    BuildMasterInfoDisplay(tree);
    SctrlControl* c = Add(&m, kSctrlKnob, 5, 28, 34, 34, 211, none, 0, 2);
    c = Add(&m, kSctrlButton, 45, 31, 48, 13, 316, none, 0, 2);
    SetTextButtonStyle(c);
    // Narrower than the usual 48, so that the button ends at x = 90, just where the small button
    // next to it begins.
    SctrlSetSize(c, 45, 13);
    c = Add(&m, kSctrlButton, 90, 31, 14, 13, 323, none, 0, 2);
    FaceButton(c, true);
    c = Add(&m, kSctrlKnob, 5, 76, 34, 34, 211, none, 1, 2);
    c = Add(&m, kSctrlButton, 45, 76, 48, 13, 316, none, 1, 2);
    SetTextButtonStyle(c);
    SctrlSetSize(c, 45, 13);
    c = Add(&m, kSctrlButton, 90, 76, 14, 13, 323, none, 1, 2);
    FaceButton(c, true);
    c = Add(&m, kSctrlButton, 46, 385, 16, 16, 310, none, 0, 3);
    BuildMixerLinkButton(c);
    c = Add(&m, kSctrlVFader, 30, 194, 17, 199, 210, none, 0, 3);
    SetFaderHandleBitmaps(c);
    // This read-out has the offset -25 and that of the second fader +10, so the two texts point
    // away from each other and not into the gap between the faders.
    ValueReadout(c, -25, 0, 25, white);
    c = Add(&m, kSctrlVFader, 64, 194, 17, 199, 210, none, 1, 3);
    SetFaderHandleBitmaps(c);
    ValueReadout(c, 10, 0, 25, white);
    c = Add(&m, kSctrlMeter, 52, 213, 3, 160, 221, none, 0, 3);
    static_cast<SctrlMeter*>(c)->meterFlags = kSctrlMeterMaster | kSctrlMeterImages;
    c = Add(&m, kSctrlMeter, 56, 213, 3, 160, 221, none, 1, 3);
    static_cast<SctrlMeter*>(c)->meterFlags = kSctrlMeterMaster | kSctrlMeterImages;
    // The same field twice, at x = 5 for sub 0 and at x = 78 for sub 1.
    for (int sub = 0; sub < 2; ++sub) {
        c = Add(&m, kSctrlStatic, sub ? 78 : 5, 170, 30, 12, 223, none, sub, 3);
        c->style |= kSctrlStyleCentred;
        c->captionColor = Rgb(239, 239, 239);
    }
    c = Add(&m, kSctrlButton, 2, 2, 48, 13, 311, none, 0, 3);
    SetTextButtonStyle(c);
    c = Add(&m, kSctrlButton, 50, 2, 11, 13, 321, none, 0, 3);
    FaceButton(c, true);
    c = Add(&m, kSctrlButton, 18, 530, 69, 14, 315, none, 0, 3);
    FaceButton(c, true);
    c->style |= kSctrlStyleCentred | kSctrlStyleSecondFont;
    c->captionColor = Rgb(222, 222, 222);
    BuildMixerCloseButton(tree);
    for (MeterRecord& meter : tree.masterMeters) {
        LayoutMeter(meter, -1, 0, 0, 0, 0x12);
        ResetMeter(meter, true);
    }
    // Comes last because it works on the master's controls, which have to exist by then.
    SetupMasterControls(tree);
}

// Adds the two arrow buttons and the bar between them along the lower edge. The buttons get their
// scroll handlers here, and the bar is remembered in the root so that it can be reached without a
// search.
void BuildMixerScrollBar(MixerTree& tree)
{
    SctrlRoot* root = &tree.root;
    SctrlControl* c = Add(root, kSctrlButton, 0, 417, 16, 17, 503, kSctrlNoChannel, 0, 0);
    SctrlSetBitmaps(c, nullptr, "ms_scroll_left.bmp", "ms_scroll_left_down.bmp");
    SctrlSetBitmapsTransparent(c, 0, 1, 1);
    SctrlAsButton(c)->buttonFlags |= kSctrlButtonMomentary;
    c->style |= kSctrlStyleNoFocus;
    c->onChange = ScrollMixerLeft;
    c = Add(root, kSctrlScrollBar, 16, 418, 496, 17, 502, kSctrlNoChannel, 0, 0);
    SctrlSetBitmaps(c, "ms_scroll.bmp", "ms_scroll1.bmp", "ms_scroll0.bmp");
    // The downcast holds because the control was added with type kSctrlScrollBar just above.
    root->scrollBar = static_cast<SctrlScrollBar*>(c);
    c = Add(root, kSctrlButton, 511, 417, 16, 17, 504, kSctrlNoChannel, 0, 0);
    SctrlSetBitmaps(c, nullptr, "ms_scroll_right.bmp", "ms_scroll_right_down.bmp");
    SctrlSetBitmapsTransparent(c, 0, 1, 1);
    SctrlAsButton(c)->buttonFlags |= kSctrlButtonMomentary;
    c->style |= kSctrlStyleNoFocus;
    c->onChange = ScrollMixerRight;
}

void BuildMixerBackground(MixerTree& tree)
{
    // Covers the full window and so overlaps all the other controls; CreateMixerRoot adds it after
    // them.
    Add(&tree.root, kSctrlDragArea, 0, 0, kMixerWindowWidth, kMixerWindowHeight, 604, kSctrlNoChannel, 1, 0);
}

// Gives up empty space in whole pairs of tracks; it never widens. With 3 tracks and 8 visible, n
// is 2: visibleTracks drops to 4 and the window by 264, from 635 to 371. With 7 tracks n is 0 and
// one half of a pair stays empty.
void FitMixerStripsToTracks(ProjektInfo* project)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!tree)
        return;
    SctrlRoot& root = tree->root;
    if (root.totalTracks < root.visibleTracks) {
        const int32_t n = (root.visibleTracks - root.totalTracks) / 2;
        if (n > 0) {
            const int32_t d = n * root.stripWidth;
            // Lowered before the resize calls, so those already find the new count in the root.
            root.visibleTracks -= 2 * n;
            ResizeMixerTrackArea(project, -d, 0);
            ResizeMixerScrollBar(project, -d, 0, -1);
            WidenMixerMaster(project, -d);
            root.width -= d;
            root.right -= d;
        }
    }
    // After a shrink there is room for all tracks and the bar is hidden; it is shown when more
    // tracks exist than are visible.
    ResizeMixerScrollBar(project, 0, 0, root.visibleTracks < root.totalTracks ? 1 : 0);
}

void UpdateMixerTrackNames(ProjektInfo* project)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!tree)
        return;
    // The map is ordered by track pointer, not by position in the list, so the number comes from
    // strip->index and not from a count in this loop. The first track reads "1".
    for (auto& [track, strip] : tree->strips) {
        SctrlControl* name = SctrlFind(&strip->group, 304, -1, 0);
        if (!name)
            continue;
        char text[16];
        std::snprintf(text, sizeof text, "%d", strip->index + 1);
        SctrlUpdateText(name, text, 7);
    }
}

// Builds the tree once: a second call finds mixerControls set and returns. The steps below depend
// on their order, as the counters and pictures set by one are read by the next.
void CreateMixerRoot(ProjektInfo* project)
{
    if (!project || project->kind != kProjektSlideshow || project->mixerControls)
        return;
    SetMixerMeterFeed({ PushMixerPeak, DecayMixerMeters, ResetMixerMeters });
    auto* tree = new MixerTree {};
    // Must happen before the build: FitMixerStripsToTracks and UpdateMixerTrackNames find the tree
    // through the project and would do nothing without it.
    project->mixerControls = tree;
    tree->project = project;
    SctrlRoot& root = tree->root;
    SctrlInitControl(&root, kSctrlMixerRoot, 0, 0, kMixerWindowWidth, kMixerWindowHeight);
    root.windowX = root.windowY = 10;
    root.bindingKind = 1;
    root.project = project;
    root.cache = &SctrlKit().caches[0];
    root.zoomMode = 0;
    root.dialogWidth = kMixerWindowWidth;
    root.dialogHeight = kMixerWindowHeight;
    root.rootCaptionColor = 0;
    tree->windowFlags = 0;
    const bool skin = MixerSkinExists();
    // With a skin, the built-in pictures are held back while the controls are made. Both flags are
    // dropped again before LoadMixerSkin, which brings the skin's own.
    if (skin) {
        tree->windowFlags |= kMixerSkinPresent;
        root.rootFlags |= kSctrlRootNoBitmaps;
    }
    root.rootBackgroundMode = 4;
    // These three are initialised and given ids but not linked to the root. With no size and
    // neither shown nor visible, they take no part in the mixer.
    for (SctrlGroup* g : { &tree->head, &tree->tail, &tree->surround }) {
        g->node = ListNode {};
        SctrlInitControl(g, kSctrlGroup, 0, 0, 0, 0);
        g->state &= ~(kSctrlStateShown | kSctrlStateVisible);
    }
    SctrlSetParam(&tree->head, 700, kSctrlNoChannel, 0);
    SctrlSetParam(&tree->tail, 703, kSctrlNoChannel, 0);
    SctrlSetParam(&tree->surround, 705, kSctrlNoChannel, 0);
    BuildMixerTrackArea(*tree);
    BuildMixerMaster(*tree);
    BuildMixerScrollBar(*tree);
    BuildMixerBackground(*tree);
    if (skin) {
        tree->windowFlags &= ~kMixerSkinPresent;
        root.rootFlags &= ~kSctrlRootNoBitmaps;
        tree->windowFlags |= kMixerSkinInUse;
        LoadMixerSkin(project);
    }
    // Fitting first settles how many tracks are visible and how wide the area is; the layout then
    // places the strips in that area.
    FitMixerStripsToTracks(project);
    MixerLayoutStrips(project, root.stripWidth);
    UpdateMixerTrackNames(project);
    UpdateMixerFromProjekt(project);
    UpdateMixerValues(project);
    // The master faders are linked as the slideshow says; that alone does
    // not change the slideshow.
    const int32_t changes = project->changeCounter;
    // Only counts made by this call are taken back; what the two updates above added to the
    // counter remains.
    SyncMixerMasterSwitch(project);
    project->changeCounter = changes;
    tree->placement.normal = win::RECT {};
}

// Strip controls go first, while the map still holds the groups they hang on, then the strips, the
// root and the tree. The project's pointer is cleared last, so lookups made during the freeing
// still find the tree.
void DeleteMixerRoot(ProjektInfo* project)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!tree)
        return;
    for (auto& [track, strip] : tree->strips)
        for (SctrlControl* child : SctrlChildren(&strip->group))
            SctrlFreeControl(child);
    tree->strips.clear();
    SctrlFreeControl(&tree->root);
    delete tree;
    project->mixerControls = nullptr;
}

// Writes one entry per control instance that the skin sections list, in their order. A control
// missing from the strip still takes up an entry with paramId 0, so positions stay the same. With
// 12 instances, entries 0 to 11 are filled and entry 12 gets the end mark -1.
void SaveStripLinks(ProjektInfo* project, SampleInfo* track)
{
    MixerStrip* strip = MixerStripOf(project, track);
    if (!strip)
        return;
    int n = 0;
    for (const MixerSkinSection& row : StripSkinSections()) {
        for (int32_t sub = 0; sub < row.instances && n < kMixerStripLinks; ++sub) {
            SavedStripLink& e = strip->links[n];
            e = SavedStripLink {};
            e.index = n;
            if (SctrlControl* c = SctrlFind(&strip->group, row.id, -1, sub)) {
                e.paramId = row.id;
                e.subIndex = sub;
                e.linkNumber = c->linkNumber;
                e.linkFlags = c->linkFlags;
                if (SctrlFader* f = SctrlAsFader(c))
                    e.reference = f->linkReference;
            }
            ++n;
        }
    }
    // A full array has no room for the mark; the reader then stops at the array's end.
    if (n < kMixerStripLinks)
        strip->links[n].paramId = -1;
}

// Matches by id and sub index, so links reach the right control even though the rebuild made new
// ones. The strip of a new track has nothing but zero ids and is left as it is.
void RestoreStripLinks(ProjektInfo* project, SampleInfo* track)
{
    MixerStrip* strip = MixerStripOf(project, track);
    if (!strip)
        return;
    for (const SavedStripLink& e : strip->links) {
        if (e.paramId == -1)
            break;
        if (e.paramId == 0)
            continue;
        SctrlControl* c = SctrlFind(&strip->group, e.paramId, -1, e.subIndex);
        if (!c)
            continue;
        c->linkNumber = e.linkNumber;
        c->linkFlags = e.linkFlags;
        if (SctrlFader* f = SctrlAsFader(c))
            f->linkReference = e.reference;
    }
}

// First half of a rebuild, with BuildMixerTrackControls as the second. The strips stay in the map
// without controls, so no strip control may be used until the second half has run.
void FreeMixerTrackControls(ProjektInfo* project)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!tree)
        return;
    // The edit box and its event filter point to a control that may be freed below, so the box has
    // to go first.
    CancelMixerValueEdit(project);
    // Links are read from the live controls, so this has to precede the freeing.
    for (auto& [track, strip] : tree->strips)
        SaveStripLinks(project, track);
    tree->windowFlags |= kMixerRebuilding;
    // Lookups are off for the time the strips are only partly there.
    tree->root.rootFlags |= kSctrlRootNoLookups;
    for (auto& [track, strip] : tree->strips) {
        for (SctrlControl* child : SctrlChildren(&strip->group))
            SctrlFreeControl(child);
    }
    tree->windowFlags &= ~kMixerRebuilding;
    tree->root.rootFlags &= ~kSctrlRootNoLookups;
    tree->root.totalTracks = tree->root.stripsBuilt = 0;
    // Undone at the end of the rebuild by the same call with -1, tested in the same order. If both
    // sections are collapsed, only the aux section is handled in either half.
    if (tree->sectionFlags & kMixerAuxCollapsed)
        MixerResizeAuxSection(project, 1);
    else if (tree->sectionFlags & kMixerFxCollapsed)
        MixerResizeFxSection(project, 1);
}

void BuildMixerTrackControls(ProjektInfo* project)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!tree)
        return;
    // Strips of tracks that are gone go with them; the others keep their
    // saved links.
    std::vector<SampleInfo*> const tracks = Tracks(project);
    for (auto it = tree->strips.begin(); it != tree->strips.end();) {
        // Compares pointers alone, since a track that left the list may already be deleted and
        // must not be read.
        if (std::find(tracks.begin(), tracks.end(), it->first) == tracks.end()) {
            for (SctrlControl* child : SctrlChildren(&it->second->group))
                SctrlFreeControl(child);
            // erase returns the next entry; the loop has no step of its own because `it` is
            // invalid after this.
            it = tree->strips.erase(it);
        } else {
            ++it;
        }
    }
    const bool skin = MixerSkinExists();
    if (skin) {
        tree->windowFlags |= kMixerSkinPresent;
        tree->root.rootFlags |= kSctrlRootNoBitmaps;
    }
    tree->root.totalTracks = tree->root.stripsBuilt = 0;
    int32_t i = 0;
    for (SampleInfo* track : tracks) {
        BuildMixerStrip(*tree, track, i);
        // As in the first build: later strips would cover the first pair until the layout has
        // placed them.
        if (i > 1)
            tree->strips[track]->group.state &= ~kSctrlStateVisible;
        ++i;
        ++tree->root.totalTracks;
        ++tree->root.stripsBuilt;
    }
    tree->windowFlags &= ~kMixerRebuilding;
    if (skin) {
        tree->windowFlags &= ~kMixerSkinPresent;
        tree->root.rootFlags &= ~kSctrlRootNoBitmaps;
        tree->windowFlags |= kMixerSkinInUse;
        LoadMixerSkin(project);
    }
    UpdateMixerTrackNames(project);
    UpdateMixerFromProjekt(project);
    UpdateMixerValues(project);
    // After the skin and the value updates, so that the saved links replace whatever those left in
    // the new controls.
    for (SampleInfo* track : tracks)
        RestoreStripLinks(project, track);
    if (tree->sectionFlags & kMixerAuxCollapsed)
        MixerResizeAuxSection(project, -1);
    else if (tree->sectionFlags & kMixerFxCollapsed)
        MixerResizeFxSection(project, -1);
    // Needs the new totalTracks, and the layout after it needs the visibleTracks it settles on.
    FitMixerStripsToTracks(project);
    MixerLayoutStrips(project, tree->root.stripWidth);
    SctrlRedraw(&tree->root);
    FitMixerWindow(project, -1, -1);
}

}  // namespace vistrel
