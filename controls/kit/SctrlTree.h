#pragma once
// The skin control kit's tree: allocating, initialising, adding and freeing
// control records, their captions, bitmaps, parameters, layers and moves,
// and finding controls in a tree. Every operation accepts null and then does
// nothing (or returns 0/null).
//
// Thread: the user-interface thread. List changes take the engine's list lock.

#include "controls/kit/SctrlControl.h"

namespace vistrel {

/// A zeroed record of the type's size (types 0, 1, 11, 12, 13, 20, 30, 50,
/// 100, 1001); groups and free-standing roots get an empty child list. Any
/// other type yields null. Free with SctrlFreeControl.
SctrlControl* SctrlAllocControl(int32_t type);
/// Initialises a record of `type` at (x, y) with the size; records of the
/// types 101, 102, 103 and 1000 living in the owner's records are
/// initialised in place this way.
void SctrlInitControl(SctrlControl* control, int32_t type, int32_t x, int32_t y, int32_t width, int32_t height);
/// Allocates, initialises at the parent's left/top plus (x, y), appends to
/// the parent's children and applies the root's defaults; null when the
/// type has no record.
SctrlControl* SctrlAddControl(SctrlControl* parent, int32_t type, int32_t x, int32_t y, int32_t width,
                              int32_t height);
/// Frees a control and its subtree; the root's weak pointers to it are cleared.
void SctrlFreeControl(SctrlControl* control);

void SctrlSetSize(SctrlControl* control, int32_t width, int32_t height);
/// Copies at most 99 characters; an offset of -1 keeps the old one.
void SctrlSetText(SctrlControl* control, const char* text, int32_t offsetX, int32_t offsetY);
/// Stores a changed caption (at most 99 characters) and invalidates the
/// control; 0 when nothing changed.
int SctrlUpdateText(SctrlControl* control, const char* text, int32_t length);
void SctrlSetValueTextRect(SctrlControl* control, int32_t x, int32_t y, int32_t width, win::COLORREF color);
void SctrlSetParam(SctrlControl* control, int32_t paramId, int32_t channel, int32_t subIndex);
void SctrlSetLayer(SctrlControl* control, int32_t layer);
/// Loads bitmap slot 0..3 through the root's bitmap cache; the first missing
/// file after start-up is reported.
void SctrlSetBitmap(SctrlControl* control, int slot, const char* name);
void SctrlSetBitmaps(SctrlControl* control, const char* name0, const char* name1, const char* name2);
void SctrlSetFaderMarkerBitmap(SctrlControl* control, const char* name);
void SctrlSetFaderSmallBitmap(SctrlControl* control, const char* name);
void SctrlSetBitmapsTransparent(SctrlControl* control, int flag0, int flag1, int flag2);
/// Moves the control and its subtree by dx, dy where the layer matches;
/// show: -1 keep, 0 hide, 1 show; layer 0 = every control.
void SctrlMove(SctrlControl* control, int32_t dx, int32_t dy, int show, int32_t layer);
/// The first control in depth-first order with the parameter triple
/// (-1 = any, for leaves).
SctrlControl* SctrlFind(SctrlControl* tree, int32_t paramId, int32_t channel, int32_t subIndex);
SctrlControl* SctrlFindByLink(SctrlControl* tree, int32_t linkNumber);
int32_t SctrlGetButtonState(SctrlControl* tree, int32_t paramId, int32_t channel, int32_t subIndex);
/// True for the tapered parameters 200, 210 and 350.
bool SctrlIsTaperedParam(SctrlControl* control);

/// The children of a group or root, then for a strip container the strips
/// of its tracks, in order.
std::vector<SctrlControl*> SctrlChildren(SctrlControl* group);

}  // namespace vistrel
