#pragma once
// Mouse input, values and links of the skin control kit. The window that
// owns a tree hands every mouse message (client pixels, its key-state word)
// and the kit's repeat pseudo-messages to SctrlDispatchMouse; SctrlSetValue
// is the one place where a value is stored; linked controls (equal link
// numbers) move together, absolutely, relatively or inverted, optionally
// through the fader taper.
//
// Thread: the user-interface thread; callbacks run inside the call.

#include "controls/kit/SctrlControl.h"

namespace vistrel {

/// Non-zero when the message was handled.
int SctrlDispatchMouse(SctrlControl* control, int x, int y, uint32_t message, uint32_t keys);
/// left <= x < right and top <= y < bottom.
bool SctrlHitTest(const SctrlControl* control, int x, int y);
void SctrlSetFocus(SctrlRoot* root, SctrlControl* control);
/// Stores and notifies (flags: kSctrlNotify*).
void SctrlSetValue(SctrlControl* control, double value, int flags);
/// One step down (flag bit 0) or up, a tenth of it with flag bit 1, then
/// SctrlSetValue with 0x13. The window calls it for wheel turns.
void SctrlStepValue(SctrlControl* control, int flags);
/// Sets by link number (non-zero) or by the parameter triple with -1
/// wildcards; true when any control was set.
bool SctrlSetLinkedValue(SctrlControl* tree, int32_t paramId, int32_t channel, int32_t subIndex, int32_t linkNumber,
                         double value, SctrlControl* source, int flags);
void SctrlPropagateLink(SctrlControl* control, int flags);
void SctrlSetLink(SctrlControl* control, int32_t linkNumber, uint32_t linkFlags);
void SctrlRebaseLinks(SctrlControl* tree, int32_t linkNumber, int all);
void SctrlLinkSelected(SctrlRoot* root, SctrlControl* target, bool assign);
/// Value of a direction (dx, dy) from a knob centre: 300 degrees of travel
/// centred on straight up, or a full circle.
double SctrlKnobAngleToValue(double dx, double dy, bool full);
/// Puts the mouse cursor on the knob's indicator tip.
void SctrlWarpCursorToKnob(SctrlControl* control);
/// The point SctrlWarpCursorToKnob puts the cursor on, in window pixels.
win::POINT SctrlKnobTip(const SctrlFader* knob);

/// Calls an owner callback with the bound project, the channel's track,
/// channel, sub-index and the value; nothing without a callback.
void SctrlCallOwner(SctrlControl* control, SctrlCallback callback, float value);

}  // namespace vistrel
