/*
 * Changes the values of buttons, faders and knobs, and carries each change to the owner's
 * callbacks and to linked controls. SctrlSetValue is the centre: it stores the value, runs the
 * callbacks, calls SctrlPropagateLink if asked and requests the repaint. Propagation turns the
 * source's value into a common link value, and SctrlSetLinkedValue walks the tree from the root
 * and turns it back for each partner. Relative links depend on linkReference, so SctrlSetLink or
 * SctrlRebaseLinks has to record it before a move. Focus, hit testing and knob geometry are
 * handled here as well.
 */
#include "controls/kit/SctrlMouse.h"

#include "controls/kit/SctrlHost.h"
#include "controls/kit/SctrlKit.h"
#include "controls/kit/SctrlPaint.h"
#include "controls/kit/SctrlTree.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vistrel {

namespace {

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Gives the value in the units that links use, so a tapered fader can be linked with a plain one.
double Reference(SctrlFader* fader)
{
    return (fader->linkFlags & kSctrlLinkTapered) ? SctrlOwner().MapFaderCurve(fader->value) : fader->value;
}

} // namespace

void SctrlCallOwner(SctrlControl* control, SctrlCallback callback, float value)
{
    if (!control || !callback)
        return;
    ProjektInfo* project = control->root ? SctrlOwner().GetRootProjekt(control->root) : nullptr;
    SampleInfo* track = SctrlOwner().GetArrangementTrack(project, control->channel);
    callback(control, project, track, control->channel, control->subIndex, value);
}

bool SctrlHitTest(const SctrlControl* control, int x, int y)
{
    return control && x >= control->left && x < control->right && y >= control->top && y < control->bottom;
}

void SctrlSetFocus(SctrlRoot* root, SctrlControl* control)
{
    if (!root || root->focus == control)
        return;
    SctrlControl* old = root->focus;
    root->focus = control;
    SctrlInvalidate(old);
    SctrlInvalidate(control);
}

// For a button, a value below -0.5 toggles, one above 1.5 is a state number, and those between
// switch off or on around 0.5. The control is used again after its callbacks, so a callback must
// not free it.
void SctrlSetValue(SctrlControl* control, double value, int flags)
{
    if (SctrlButton* button = SctrlAsButton(control)) {
        const int32_t old = button->buttonState;
        // The value is ignored here: a button with onRelease runs it and returns to 0, and one
        // without keeps its state.
        if (flags & kSctrlNotifyFinal) {
            if (button->onRelease) {
                SctrlCallOwner(button, button->onRelease, 0);
                button->buttonState = 0;
            }
        } else if (value < -0.5) {
            if (flags == 0 || ((flags & kSctrlNotifyChange) && button->onChange))
                button->buttonState = (button->buttonFlags & kSctrlButtonMomentary) ? 0 : (old == 0 ? 1 : 0);
        } else if (value > 1.5) {
            // The added 0.01 absorbs rounding before truncation, so 2.995 still gives state 3.
            button->buttonState = int32_t(std::trunc(value + 0.01));
        } else {
            button->buttonState = value > 0.5 ? 1 : 0;
        }
        if (flags & kSctrlNotifyChange)
            SctrlCallOwner(button, button->onChange, float(button->buttonState));
        if (flags & kSctrlNotifyLink)
            SctrlPropagateLink(button, (flags & kSctrlNotifyFinal) ? 17 : 1);
        if (button->buttonState != old) {
            if (SctrlRoot* root = button->root) {
                if (button->style & kSctrlStyleParentUnder)
                    root->partialRequest = 1;
                else
                    root->fullRequest = 1;
            }
            SctrlInvalidate(button);
        }
        return;
    }
    SctrlFader* fader = SctrlAsFader(control);
    if (!fader)
        return;
    fader->value = Clamp01(value);
    if (flags & kSctrlNotifyChange)
        SctrlCallOwner(fader, fader->onChange, float(fader->value));
    if (flags & kSctrlNotifyLink)
        SctrlPropagateLink(fader, (flags & kSctrlNotifyFinal) ? 17 : 1);
    if (flags & kSctrlNotifyFinal)
        SctrlCallOwner(fader, fader->onRelease, float(fader->value));
    if (fader->root)
        fader->root->partialRequest = 1;
    // Formatted after the callbacks, so the text shows the value they leave behind.
    if (flags & kSctrlNotifyText)
        SctrlFormatValueText(fader);
    SctrlInvalidate(fader);
}

void SctrlStepValue(SctrlControl* control, int flags)
{
    SctrlFader* fader = SctrlAsFader(control);
    if (!fader)
        return;
    // Bit 2 takes a tenth of the step and bit 1 goes down: with step 0.01, flags 3 move 0.5 to
    // 0.499.
    double step = (flags & 2) ? fader->step * 0.1 : fader->step;
    double v = (flags & 1) ? fader->value - step : fader->value + step;
    SctrlSetValue(fader, Clamp01(v), kSctrlNotifyStep);
}

bool SctrlSetLinkedValue(SctrlControl* tree, int32_t paramId, int32_t channel, int32_t subIndex, int32_t linkNumber,
                         double value, SctrlControl* source, int flags)
{
    if (!tree)
        return false;
    if (SctrlIsGroup(tree->type)) {
        bool any = false;
        // The |= does not short-circuit, so the remaining children are still set after a first
        // hit.
        for (SctrlControl* child : SctrlChildren(tree))
            any |= SctrlSetLinkedValue(child, paramId, channel, subIndex, linkNumber, value, source, flags);
        return any;
    }
    SctrlButton* button = SctrlAsButton(tree);
    SctrlFader* fader = SctrlAsFader(tree);
    if (!button && !fader)
        return false;
    // With a link number the parameter triple is ignored. The source is skipped because it already
    // has its value, and buttons toggle whatever the value is.
    if (linkNumber != 0) {
        if (tree->linkNumber != linkNumber || tree == source)
            return false;
        if (button) {
            SctrlSetValue(button, -1.0, flags);
            return true;
        }
        double u = value;
        const bool inverted = fader->linkFlags & kSctrlLinkInverted;
        // With reference 0.6, a link value of 0.1 gives 0.7, or 0.5 when inverted. SctrlSetValue
        // clamps the result but leaves the reference, so a fader pushed against its end regains
        // its offset when the source moves back.
        if (fader->linkFlags & kSctrlLinkRelative)
            u = inverted ? fader->linkReference - value : fader->linkReference + value;
        else if (inverted)
            u = 1.0 - value;
        if (fader->linkFlags & kSctrlLinkTapered)
            u = SctrlOwner().UnmapFaderCurve(u);
        SctrlSetValue(fader, u, flags);
        return true;
    }
    auto wild = [](int32_t want, int32_t have) { return want == -1 || want == have; };
    if (!wild(paramId, tree->paramId) || !wild(channel, tree->channel) || !wild(subIndex, tree->subIndex))
        return false;
    SctrlSetValue(tree, value, flags);
    return true;
}

void SctrlPropagateLink(SctrlControl* control, int flags)
{
    if (!control || control->linkNumber == 0)
        return;
    double w = 0;
    if (SctrlAsButton(control)) {
        // Holding Shift changes this button alone.
        if (SctrlShiftHeld(control))
            return;
        w = -1.0;
    } else if (SctrlFader* fader = SctrlAsFader(control)) {
        w = Reference(fader);
        const bool inverted = fader->linkFlags & kSctrlLinkInverted;
        // A relative link sends the distance from the reference: 0.7 with reference 0.5 sends 0.2,
        // or -0.2 when inverted. An inverted partner flips the sign again, so two inverted faders
        // move the same way.
        if (fader->linkFlags & kSctrlLinkRelative) {
            w -= fader->linkReference;
            if (inverted)
                w = -w;
        } else if (inverted) {
            w = 1.0 - w;
        }
    } else {
        return;
    }
    // The link flag is removed so that partners do not propagate back, which would recurse without
    // end.
    SctrlSetLinkedValue(control->root, 0, 0, 0, control->linkNumber, w, control, flags & ~kSctrlNotifyLink);
}

// Uses the current paramId and value, so set both before linking.
void SctrlSetLink(SctrlControl* control, int32_t linkNumber, uint32_t linkFlags)
{
    if (!control)
        return;
    control->linkNumber = linkNumber;
    control->linkFlags = linkFlags;
    SctrlFader* fader = SctrlAsFader(control);
    if (linkNumber == 0 || !fader)
        return;
    if (SctrlIsTaperedParam(fader)) {
        fader->linkFlags |= kSctrlLinkTapered;
        fader->linkReference = SctrlOwner().MapFaderCurve(fader->value);
    } else {
        fader->linkReference = fader->value;
    }
}

void SctrlRebaseLinks(SctrlControl* tree, int32_t linkNumber, int all)
{
    if (!tree)
        return;
    if (SctrlIsGroup(tree->type)) {
        for (SctrlControl* child : SctrlChildren(tree))
            SctrlRebaseLinks(child, linkNumber, all);
        return;
    }
    SctrlFader* fader = SctrlAsFader(tree);
    if (!fader)
        return;
    // Number 0 takes the selected faders and also those without a link.
    if (all || (linkNumber == 0 && (fader->style & kSctrlStyleSelected)) || linkNumber == fader->linkNumber)
        fader->linkReference = Reference(fader);
}

namespace {

void LinkSelectedIn(SctrlControl* tree, int32_t linkNumber)
{
    for (SctrlControl* child : SctrlChildren(tree))
        LinkSelectedIn(child, linkNumber);
    if (SctrlIsGroup(tree->type) || !(tree->style & kSctrlStyleSelected))
        return;
    tree->linkNumber = linkNumber;
    // Leaves linkReference untouched; SctrlRebaseLinks records it.
    if (linkNumber != 0 && SctrlAsFader(tree) && SctrlIsTaperedParam(tree))
        tree->linkFlags |= kSctrlLinkTapered;
}

} // namespace

void SctrlLinkSelected(SctrlRoot* root, SctrlControl* target, bool assign)
{
    if (!root || !target)
        return;
    if (assign) {
        // Takes the lowest free number: with 65000 and 65001 in use it is 65002. If none is free
        // up to 70000, nothing changes.
        int32_t number = 65000;
        while (number <= 70000 && SctrlFindByLink(root, number))
            ++number;
        if (number > 70000)
            return;
        target->linkNumber = number;
    } else {
        target->linkNumber = 0;
    }
    LinkSelectedIn(root, target->linkNumber);
}

double SctrlKnobAngleToValue(double dx, double dy, bool full)
{
    // The angle is 0 straight up and grows clockwise, as screen y points down. Pointing right
    // gives 0.75 for a full turn and 0.8 otherwise, where 150 degrees to either side span 0 to 1.
    // Straight down then gives 1.1, which is not clamped here.
    double a = (dx != 0 || dy != 0) ? std::atan2(dx, -dy) : 0.0;
    return full ? a / (2 * std::numbers::pi) + 0.5 : a * 3 / (5 * std::numbers::pi) + 0.5;
}

win::POINT SctrlKnobTip(const SctrlFader* knob)
{
    const double r = knob->radius - 1;
    // The inverse of the partial-turn case, measured anticlockwise from the right: 0 lies at 240
    // degrees, 0.5 at 90 and 1 at -60.
    const double angle = (4 - 5 * knob->value) * std::numbers::pi / 3;
    return win::POINT { knob->left + knob->centreX + int32_t(std::trunc(r * std::cos(angle))),
                        knob->top + knob->centreY - int32_t(std::trunc(r * std::sin(angle))) };
}

void SctrlWarpCursorToKnob(SctrlControl* control)
{
    if (!control || control->type != kSctrlKnob)
        return;
    win::POINT tip = SctrlKnobTip(static_cast<SctrlFader*>(control));
    SctrlRoot* root = control->root;
    if (!root || !root->window)
        return;
    // Control coordinates are unzoomed: x 100 at zoom 1.5 becomes 150 in the window.
    QPoint point(int(tip.x * root->zoomX), int(tip.y * root->zoomY));
    root->window->WarpCursor(point);
}

}  // namespace vistrel
