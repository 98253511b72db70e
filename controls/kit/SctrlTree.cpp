/*
 * Builds and takes down trees of skin controls, and changes or looks up the records in them.
 * SctrlAddControl is the usual way in: it allocates a record, initialises it at absolute
 * coordinates, appends it to the parent's child list and hands down the parent's root pointer.
 * Bitmap loading, lookups and freeing later reach their shared state through that pointer. A root
 * must therefore be initialised, and have its flags and bitmap cache set, before controls are
 * added and given bitmaps. Tree walks go through SctrlChildren, which returns a copy of the child
 * pointers, so records can be unlinked and deleted during a walk.
 */
#include "controls/kit/SctrlTree.h"

#include "controls/kit/SctrlKit.h"
#include "controls/kit/SctrlPaint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>

namespace vistrel {

namespace {

// The text is cut to 99 bytes so that the terminator fits: a length of 150 copies 99 bytes and
// writes the zero at index 99. The source needs no terminator of its own.
void CopyCaption(char (&caption)[100], const char* text, size_t length)
{
    length = std::min<size_t>(length, 99);
    std::memcpy(caption, text, length);
    caption[length] = 0;
}

// Points children at the list head inside the group itself, so a group record cannot be copied or
// moved in memory and keep a working list. On a group that already has children it starts the list
// afresh without freeing them.
void NewChildList(SctrlGroup* group)
{
    group->children = &group->list;
    NewList(&group->list, &group->childCount);
}

// Deletes through the record type that SctrlAllocControl created for this type number, so the two
// switches must stay in step and the type must not change after allocation. The default case
// covers kSctrlStatic, whose record is a bare SctrlControl.
void DeleteRecord(SctrlControl* control)
{
    switch (control->type) {
    case kSctrlButton:
        delete static_cast<SctrlButton*>(control);
        break;
    case kSctrlVFader:
    case kSctrlHFader:
    case kSctrlKnob:
        delete static_cast<SctrlFader*>(control);
        break;
    case kSctrlScrollBar:
        delete static_cast<SctrlScrollBar*>(control);
        break;
    case kSctrlMeter:
        delete static_cast<SctrlMeter*>(control);
        break;
    case kSctrlDragArea:
        delete static_cast<SctrlDragArea*>(control);
        break;
    case kSctrlGroup:
        delete static_cast<SctrlGroup*>(control);
        break;
    case kSctrlDialogRoot:
        delete static_cast<SctrlRoot*>(control);
        break;
    default:
        delete control;
        break;
    }
}

bool InList(const SctrlControl* control) { return control->node.succ && control->node.pred; }

// Clears the node after removal, so that InList turns false and a second call does nothing. The
// parent must still exist, because its child count is updated here.
void Unlink(SctrlControl* control)
{
    if (!InList(control))
        return;
    RemoveNode(const_cast<ListNode*>(&control->node), control->parent ? &control->parent->childCount : nullptr);
    control->node = ListNode {};
}

// Only the wanted number can be a wildcard; a -1 stored in a control does not match other numbers.
bool Wild(int32_t want, int32_t have) { return want == -1 || want == have; }

} // namespace

std::vector<SctrlControl*> SctrlChildren(SctrlControl* control)
{
    std::vector<SctrlControl*> out;
    SctrlGroup* group = SctrlAsGroup(control);
    if (!group || !group->children)
        return out;
    // The node's address is read as the control's address, so node must stay the first member of
    // SctrlControl. The walk stops at the list's end node, whose succ is null.
    for (ListNode* n = group->children->head; n && n->succ; n = n->succ)
        out.push_back(reinterpret_cast<SctrlControl*>(n));
    // The strips come from the owner's tracks rather than from the child list, so they are asked
    // for again on each call.
    if (group->type == kSctrlStripContainer) {
        auto strips = SctrlOwner().TrackStrips(group);
        out.insert(out.end(), strips.begin(), strips.end());
    }
    return out;
}

// Sets only the type and, for groups, the empty child list. Defaults such as a fader's step or a
// button's flags come from SctrlInitControl, which has to follow with the same type.
SctrlControl* SctrlAllocControl(int32_t type)
{
    SctrlControl* control = nullptr;
    switch (type) {
    case kSctrlStatic:
        control = new SctrlControl {};
        break;
    case kSctrlButton:
        control = new SctrlButton {};
        break;
    case kSctrlVFader:
    case kSctrlHFader:
    case kSctrlKnob:
        control = new SctrlFader {};
        break;
    case kSctrlScrollBar:
        control = new SctrlScrollBar {};
        break;
    case kSctrlMeter:
        control = new SctrlMeter {};
        break;
    case kSctrlDragArea:
        control = new SctrlDragArea {};
        break;
    case kSctrlGroup:
        control = new SctrlGroup {};
        break;
    case kSctrlDialogRoot:
        control = new SctrlRoot {};
        break;
    default:
        return nullptr;
    }
    control->type = type;
    if (SctrlGroup* group = SctrlAsGroup(control))
        NewChildList(group);
    return control;
}

// Drops parent, root, relative position, bitmaps and callbacks without freeing anything, so
// whoever calls it fills these in afterwards. The node is left alone, so a record that is already
// in a list stays linked.
void SctrlInitControl(SctrlControl* control, int32_t type, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!control)
        return;
    control->left = x;
    control->top = y;
    control->width = width;
    control->height = height;
    control->right = x + width;
    control->bottom = y + height;
    control->type = type;
    control->relX = control->relY = 0;
    control->parent = nullptr;
    control->root = nullptr;
    control->style = 0;
    control->caption[0] = control->caption[1] = 0;
    control->captionX = control->captionY = 0;
    control->underlayFromParent = 0;
    control->backgroundMode = 0;
    control->linkNumber = 0;
    control->linkFlags = 0;
    control->layer = 0;
    control->paramId = 0;
    control->subIndex = 0;
    for (int i = 0; i < 5; ++i) {
        control->bitmaps[i] = nullptr;
        control->source[i] = win::RECT {};
    }
    control->onChange = control->onPress = control->onRelease = control->onRightClick = control->onRepeat = nullptr;
    control->editLock = 0;
    control->state = kSctrlStateShown | kSctrlStateVisible;
    control->captionColor = kSctrlDefaultColor;
    control->channel = kSctrlNoChannel;

    // The defaults by type come after the common ones because they override some of them: a fader,
    // for example, ends with backgroundMode 4 instead of 0.
    if (SctrlButton* button = SctrlAsButton(control)) {
        button->style |= kSctrlStyleFullRepaint;
        button->buttonFlags = kSctrlButtonOnRelease;
        button->buttonState = button->pressState = button->aux = 0;
    } else if (SctrlFader* fader = SctrlAsFader(control)) {
        // A vertical fader starts at 1.0, a horizontal one in the middle at 0.5 and a knob at 0.0.
        fader->defaultValue = type == kSctrlVFader ? 1.0 : type == kSctrlHFader ? 0.5 : 0.0;
        fader->value = fader->savedValue = fader->defaultValue;
        fader->tolerance = 0.01;
        fader->step = 0.01;
        fader->linkReference = fader->dragBase = fader->valueBeforeBoxClick = fader->eventStartValue = 0;
        fader->markerValue = -1;
        fader->boxFlags = type == kSctrlKnob ? kSctrlBoxAngular : 0;
        fader->valueText[0] = 0;
        fader->boxX = 0, fader->boxY = 0, fader->boxWidth = 30, fader->boxHeight = 14;
        fader->valueColor = fader->valueColorAtDefault = kSctrlDefaultColor;
        fader->textToValue = nullptr;
        fader->valueToText = nullptr;
        fader->backgroundMode = 4;
        fader->style |= kSctrlStyleSecondFont;
        fader->thumbX = 2, fader->thumbHeight = 39, fader->anchorY = 0, fader->fineMarkerY = -1;
        fader->markerBitmap = fader->smallBitmap = nullptr;
        fader->thumbWidth = 3, fader->thumbY = 1, fader->anchorX = 0, fader->fineMarkerX = -1;
        fader->centreX = 15, fader->centreY = 16, fader->radius = 8, fader->innerRadius = 0, fader->penIndex = 0;
    } else if (type == kSctrlScrollBar) {
        auto* bar = static_cast<SctrlScrollBar*>(control);
        bar->thumbStart = bar->thumbEnd = bar->anchorX = bar->command = 0;
        bar->position = bar->dragBase = 0;
    } else if (type == kSctrlMeter) {
        auto* meter = static_cast<SctrlMeter*>(control);
        meter->value = meter->peak = 0;
        meter->meterFlags = 0;
    } else if (type == kSctrlDragArea) {
        auto* area = static_cast<SctrlDragArea*>(control);
        area->pressCursor = area->pressWindow = win::POINT {};
    }
    // Resets the root's own fields too, among them its flags, bitmap cache and window, so these
    // have to be set after this call. The base part is copied out first and put back, since the
    // common fields set above would otherwise be lost. Pointing root at itself lets
    // SctrlAddControl pass the pointer down. The child list is made last because the reset wipes
    // it.
    if (SctrlRoot* root = SctrlAsRoot(control)) {
        ListNode node = root->node;
        SctrlControl head = *root;
        *root = SctrlRoot {};
        static_cast<SctrlControl&>(*root) = head;
        root->node = node;
        root->root = root;
        NewChildList(root);
    } else if (SctrlGroup* group = SctrlAsGroup(control)) {
        NewChildList(group);
    }
}

SctrlControl* SctrlAddControl(SctrlControl* parent, int32_t type, int32_t x, int32_t y, int32_t width,
                              int32_t height)
{
    SctrlGroup* group = SctrlAsGroup(parent);
    if (!group)
        return nullptr;
    SctrlControl* control = SctrlAllocControl(type);
    if (!control)
        return nullptr;
    // The arguments x and y are relative to the parent, while left and top are absolute: x 20 in a
    // group whose left is 100 gives left 120 and relX 20. This call clears parent, root, relX and
    // relY, so they are set only after it.
    SctrlInitControl(control, type, group->left + x, group->top + y, width, height);
    if (!group->children)
        NewChildList(group);
    // The order of adding is the order of the list, and so decides which of several matching
    // controls SctrlFind returns.
    AddTail(group->children, &control->node, &group->childCount);
    control->parent = group;
    control->root = group->root;
    control->relX = x;
    control->relY = y;
    if (SctrlRoot* root = control->root) {
        if ((root->rootFlags & kSctrlRootButtonsFull) && type == kSctrlButton)
            control->style |= kSctrlStyleFullRepaint;
        if ((root->rootFlags & kSctrlRootFadersParent) && SctrlIsFaderType(type))
            control->backgroundMode = 4;
    }
    return control;
}

// Children are freed before the record that holds their list, because unlinking a child writes to
// its parent's list and count.
void SctrlFreeControl(SctrlControl* control)
{
    if (!control)
        return;
    // Done while the record still exists. The recursion repeats it for each descendant, so the
    // root keeps none of these pointers to a freed child either.
    if (SctrlRoot* root = control->root) {
        if (root->edited == control)
            root->edited = nullptr;
        if (root->captured == control)
            root->captured = nullptr;
        if (root->focus == control)
            root->focus = nullptr;
        if (root->hot == control)
            root->hot = nullptr;
        // The root's own pointers to the mixer's bar and strip container are
        // weak as well: a freed one must not be painted or dispatched to.
        if (root->scrollBar == control)
            root->scrollBar = nullptr;
        if (root->stripContainer == control)
            root->stripContainer = nullptr;
    }
    if (SctrlGroup* group = SctrlAsGroup(control)) {
        for (SctrlControl* child : SctrlChildren(group))
            SctrlFreeControl(child);
        switch (control->type) {
        // These records live in the owner's memory, so their children are freed but the records
        // themselves stay.
        case kSctrlChannelStrip:
        case kSctrlMixerRoot:
            return;
        // Also the owner's records and not deleted, but taken out of the parent's list.
        case kSctrlMasterSection:
        case kSctrlStripContainer:
            Unlink(control);
            return;
        case kSctrlGroup:
            Unlink(control);
            DeleteRecord(control);
            return;
        case kSctrlDialogRoot:
            DeleteRecord(control);
            return;
        default:
            return;
        }
    }
    switch (control->type) {
    case kSctrlStatic:
    case kSctrlButton:
    case kSctrlVFader:
    case kSctrlHFader:
    case kSctrlKnob:
    case kSctrlScrollBar:
    case kSctrlMeter:
    case kSctrlDragArea:
        // The style can only be read before the record is deleted; without this step the root
        // would go on counting a control that is gone.
        if ((control->style & kSctrlStyleSelected) && control->root)
            --control->root->selectedCount;
        Unlink(control);
        DeleteRecord(control);
        break;
    default:
        break;
    }
}

// Right and bottom lie one past the last pixel: left 10 and width 30 give right 40, and
// SctrlHitTest accepts x from 10 to 39. No repaint is requested.
void SctrlSetSize(SctrlControl* control, int32_t width, int32_t height)
{
    if (!control)
        return;
    control->width = width;
    control->height = height;
    control->right = control->left + width;
    control->bottom = control->top + height;
}

// A null text keeps the caption, so the offsets can be changed alone. No repaint is requested
// here, unlike in SctrlUpdateText.
void SctrlSetText(SctrlControl* control, const char* text, int32_t offsetX, int32_t offsetY)
{
    if (!control)
        return;
    if (text)
        CopyCaption(control->caption, text, std::strlen(text));
    if (offsetX != -1)
        control->captionX = offsetX;
    if (offsetY != -1)
        control->captionY = offsetY;
}

// A null text empties the caption, whereas SctrlSetText would keep it.
int SctrlUpdateText(SctrlControl* control, const char* text, int32_t length)
{
    if (!control)
        return 0;
    char caption[100];
    if (!text) {
        caption[0] = 0;
    } else {
        // A negative length means up to 99 bytes. The scan stops at the limit, so the text needs
        // no terminator within it; length 5 with "Gain" gives 4.
        size_t n = (length < 0 || length > 99) ? 99 : size_t(length);
        n = strnlen(text, n);
        CopyCaption(caption, text, n);
    }
    // Compared after truncation, so texts that differ only beyond the 99th byte count as unchanged
    // and cause no repaint.
    if (std::strcmp(caption, control->caption) == 0)
        return 0;
    std::memcpy(control->caption, caption, sizeof caption);
    SctrlInvalidate(control);
    return 1;
}

// Also switches on the display and editing of the value box. The box height is not touched
// (SctrlInitControl sets it to 14), nor is valueColorAtDefault.
void SctrlSetValueTextRect(SctrlControl* control, int32_t x, int32_t y, int32_t width, win::COLORREF color)
{
    SctrlFader* fader = SctrlAsFader(control);
    if (!fader)
        return;
    fader->boxX = x;
    fader->boxY = y;
    fader->boxWidth = width;
    fader->valueColor = color;
    fader->boxFlags |= kSctrlBoxShown | kSctrlBoxEdit;
}

void SctrlSetParam(SctrlControl* control, int32_t paramId, int32_t channel, int32_t subIndex)
{
    if (!control)
        return;
    control->paramId = paramId;
    control->channel = channel;
    control->subIndex = subIndex;
}

void SctrlSetLayer(SctrlControl* control, int32_t layer)
{
    if (control)
        control->layer = layer;
}

namespace {

SctrlBitmap* LoadKitBitmap(SctrlControl* control, const char* name)
{
    SctrlRoot* root = control->root;
    if (!root || !root->cache || (root->rootFlags & kSctrlRootNoBitmaps) || !name)
        return nullptr;
    SctrlBitmap* bitmap = SctrlFindBitmap(*root->cache, name);
    // The flag is cleared after the message, so a skin with many missing files brings up one box
    // until the flag is set again. The text fits the buffer: 15 characters, at most 99 of the name
    // and the exclamation mark make 115, plus the terminator.
    if (!bitmap && (SctrlKit().flags & kSctrlKitReportMissing)) {
        char text[128];
        std::snprintf(text, sizeof text, "Could not open %.99s!", name);
        SctrlErrorBox(text, 0);
        SctrlKit().flags &= ~kSctrlKitReportMissing;
    }
    return bitmap;
}

} // namespace

// A null name leaves the slot as it is, while a name that is not found stores null in it. The
// control needs a root, so it has to be in a tree first.
void SctrlSetBitmap(SctrlControl* control, int slot, const char* name)
{
    if (!control || !name || slot < 0 || slot >= 4 || !control->root
        || (control->root->rootFlags & kSctrlRootNoBitmaps))
        return;
    control->bitmaps[slot] = LoadKitBitmap(control, name);
}

void SctrlSetBitmaps(SctrlControl* control, const char* name0, const char* name1, const char* name2)
{
    SctrlSetBitmap(control, 0, name0);
    SctrlSetBitmap(control, 1, name1);
    SctrlSetBitmap(control, 2, name2);
}

void SctrlSetFaderMarkerBitmap(SctrlControl* control, const char* name)
{
    if (!control || control->type != kSctrlVFader || !name || !control->root
        || (control->root->rootFlags & kSctrlRootNoBitmaps))
        return;
    SctrlBitmap* bitmap = LoadKitBitmap(control, name);
    // The kind is changed on the bitmap the cache returned, not on the control, so it applies
    // wherever that same bitmap object is used.
    if (bitmap && bitmap->kind != kSctrlBitmapEmpty)
        bitmap->kind = kSctrlBitmapAnd;
    static_cast<SctrlFader*>(control)->markerBitmap = bitmap;
}

// Horizontal faders and knobs share the record type, but the call ignores them.
void SctrlSetFaderSmallBitmap(SctrlControl* control, const char* name)
{
    if (!control || control->type != kSctrlVFader || !name || !control->root
        || (control->root->rootFlags & kSctrlRootNoBitmaps))
        return;
    static_cast<SctrlFader*>(control)->smallBitmap = LoadKitBitmap(control, name);
}

// A zero flag leaves that slot's bitmap alone; it does not take transparency back.
void SctrlSetBitmapsTransparent(SctrlControl* control, int flag0, int flag1, int flag2)
{
    if (!control)
        return;
    const int flags[3] = { flag0, flag1, flag2 };
    for (int i = 0; i < 3; ++i)
        if (flags[i])
            SctrlSetBitmapTransparent(control->bitmaps[i], -1);
}

// Coordinates are absolute, so moving a group means moving its descendants by the same amount.
// Children are visited even where the parent's layer does not match, so one call can shift, show
// or hide a single layer across a whole tree. relX and relY keep their values, and no repaint is
// requested.
void SctrlMove(SctrlControl* control, int32_t dx, int32_t dy, int show, int32_t layer)
{
    if (!control)
        return;
    // The sign of the control's layer is ignored: layer 3 takes controls with 3 and with -3. A
    // negative argument matches none.
    if (layer == 0 || std::abs(control->layer) == layer) {
        control->left += dx;
        control->right += dx;
        control->top += dy;
        control->bottom += dy;
        if (show != -1) {
            if (show)
                control->state |= kSctrlStateVisible;
            else
                control->state &= ~kSctrlStateVisible;
        }
        control->state |= kSctrlStateMoved;
    }
    for (SctrlControl* child : SctrlChildren(control))
        SctrlMove(child, dx, dy, show, layer);
}

SctrlControl* SctrlFind(SctrlControl* tree, int32_t paramId, int32_t channel, int32_t subIndex)
{
    if (!tree || (tree->root && (tree->root->rootFlags & kSctrlRootNoLookups)))
        return nullptr;
    if (!SctrlIsGroup(tree->type))
        return Wild(paramId, tree->paramId) && Wild(channel, tree->channel) && Wild(subIndex, tree->subIndex)
            ? tree
            : nullptr;
    // A group has to carry the wanted paramId itself; -1 is no wildcard here, so such a search
    // passes on to the leaves. Since SctrlInitControl leaves paramId at 0, a search for 0 can
    // already stop at the top of the tree.
    if (tree->paramId == paramId && Wild(channel, tree->channel) && Wild(subIndex, tree->subIndex))
        return tree;
    for (SctrlControl* child : SctrlChildren(tree))
        if (SctrlControl* found = SctrlFind(child, paramId, channel, subIndex))
            return found;
    return nullptr;
}

// Link number 0 means not linked and is never found. Groups are searched, but their own linkNumber
// is not looked at. SctrlLinkSelected takes a null result to mean that a number is free.
SctrlControl* SctrlFindByLink(SctrlControl* tree, int32_t linkNumber)
{
    if (!tree || linkNumber == 0 || (tree->root && (tree->root->rootFlags & kSctrlRootNoLookups)))
        return nullptr;
    if (!SctrlIsGroup(tree->type))
        return tree->linkNumber == linkNumber ? tree : nullptr;
    for (SctrlControl* child : SctrlChildren(tree))
        if (SctrlControl* found = SctrlFindByLink(child, linkNumber))
            return found;
    return nullptr;
}

// A result of 0 can also mean that nothing matched or that the first match is no button.
int32_t SctrlGetButtonState(SctrlControl* tree, int32_t paramId, int32_t channel, int32_t subIndex)
{
    SctrlButton* button = SctrlAsButton(SctrlFind(tree, paramId, channel, subIndex));
    return button ? button->buttonState : 0;
}

// Decides whether a link works on the owner's fader curve instead of the raw value, by way of
// kSctrlLinkTapered.
bool SctrlIsTaperedParam(SctrlControl* control)
{
    return control && (control->paramId == 200 || control->paramId == 210 || control->paramId == 350);
}

}  // namespace vistrel
