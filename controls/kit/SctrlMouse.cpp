/*
 * Turns mouse messages into value changes, callbacks and window moves. SctrlDispatchMouse tests
 * the rectangle and passes the message down from the root through the groups to one handler per
 * kind of control, and the first child that returns non-zero ends the search. A press that starts
 * a drag captures the control; from then on the root sends messages straight to it until the
 * button goes up. Handlers change the value themselves and then report it through Changed to the
 * owner service, which runs callbacks and links. Presses that should repeat leave a message in the
 * kit state for the window to send.
 */
#include "controls/kit/SctrlMouse.h"

#include "controls/kit/SctrlHost.h"
#include "controls/kit/SctrlKit.h"
#include "controls/kit/SctrlPaint.h"
#include "controls/kit/SctrlTree.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vistrel {

namespace {

constexpr uint32_t kShiftKey = 0x4; // MK_SHIFT

bool IsDown(uint32_t m) { return m == kSctrlLButtonDown || m == kSctrlLButtonDbl; }

// Marks the capture in two places that must agree: the state bit read by the control's handler and
// the root pointer by which DispatchRoot routes messages. DispatchRoot clears both on button up.
void Capture(SctrlControl* control)
{
    control->state |= kSctrlStateCaptured;
    if (SctrlRoot* root = control->root) {
        if (root->window)
            root->window->SetCapture();
        root->captured = control;
    }
}

void Changed(SctrlControl* control, int flags) { SctrlOwner().MixerControlChanged(control, flags); }

// One step of a fader or knob by the mouse; the repeat message is left to the caller.
void Step(SctrlFader* fader, bool down)
{
    // The value stops at the ends: 0.95 with a step of 0.1 goes up to 1.0, not 1.05.
    fader->value = down ? std::max(0.0, fader->value - fader->step) : std::min(1.0, fader->value + fader->step);
    SctrlRedraw(fader);
    Changed(fader, kSctrlNotifyStep);
}

int DispatchRoot(SctrlRoot* root, int x, int y, uint32_t message, uint32_t keys, int hit)
{
    // Without a capture there is no press to finish, so a stray button up goes no further.
    if (message == kSctrlLButtonUp && !root->captured)
        return 0;
    // In this mode the tree is laid out unzoomed, so window pixels are divided back: at zoom 2, x
    // 150 becomes 75. The caller's hit test used the undivided point, so hit is forced and the
    // children decide for themselves.
    if (root->zoomMode == 3) {
        // A window painted at zoom 0 shows nothing to point at: the
        // position is taken as it is.
        if (root->zoomX > 0)
            x = int(std::trunc(x / root->zoomX));
        if (root->zoomY > 0)
            y = int(std::trunc(y / root->zoomY));
        hit = 1;
    }
    if (message == kSctrlMouseMove && !root->captured) {
        // The control last under the pointer is tried first, which spares a walk through the tree
        // while the pointer stays on it. If it declines, the mark is cleared and the search below
        // sets it anew.
        if (root->hot && SctrlDispatchMouse(root->hot, x, y, message, keys))
            return 1;
        root->hot = nullptr;
    }
    if (SctrlControl* captured = root->captured) {
        // A captured button ignores moves; whether the pointer is still on it is decided at
        // release.
        if (message == kSctrlMouseMove && captured->type == kSctrlButton)
            return 0;
        if (message == kSctrlRButtonDown)
            return 0;
        // The control handles the button up while its captured bit is still set, because the
        // handlers rely on that bit. Its result is not used, so the capture ends even if the
        // control has been hidden meanwhile. The bit, the root's pointer and the window's capture
        // are all cleared before onRelease runs, so the callback finds no drag in progress.
        SctrlDispatchMouse(captured, x, y, message, keys);
        if (message != kSctrlLButtonUp)
            return 1;
        captured->state &= ~kSctrlStateCaptured;
        root->captured = nullptr;
        root->draggedLink = 0;
        if (root->window)
            root->window->ReleaseCapture();
        if (SctrlButton* button = SctrlAsButton(captured))
            SctrlCallOwner(button, button->onRelease, float(button->buttonState));
        else if (SctrlFader* fader = SctrlAsFader(captured))
            SctrlCallOwner(fader, fader->onRelease, float(fader->value));
        SctrlPropagateLink(captured, kSctrlNotifyFinal);
        return 1;
    }
    // An open value edit is closed before the click takes effect, so the clicked control acts on
    // the finished value. The kit flag decides whether the typed text is accepted.
    if (root->edited && message != kSctrlMouseMove)
        SctrlOwner().MixerEndValueEdit(root->edited, SctrlKit().flags & kSctrlKitAcceptEdit);
    if (hit)
        for (SctrlControl* child : SctrlChildren(root))
            if (SctrlDispatchMouse(child, x, y, message, keys))
                return 1;
    return 0;
}

int DispatchButton(SctrlButton* b, int x, int y, uint32_t message, int hit)
{
    (void)x, (void)y;
    SctrlRoot* root = b->root;
    if (hit && root)
        root->hot = b;
    if (message == kSctrlMouseMove)
        return hit;
    if (message == kSctrlRepeatButton) {
        if (!hit)
            return 0;
        SctrlCallOwner(b, b->onRepeat, 0);
        return 1;
    }
    if (message == kSctrlRButtonDown) {
        if (!hit)
            return 0;
        SctrlCallOwner(b, b->onRightClick, 0);
        return 1;
    }
    if (message == kSctrlRButtonDbl)
        return hit;
    const uint32_t f = b->buttonFlags;
    // A press released outside the button is taken back: a momentary button goes to 0, another to
    // the state it had before the press. Changed is not called, since nothing was switched.
    if (!hit) {
        if (!(b->state & kSctrlStateCaptured))
            return 0;
        int32_t s = (f & kSctrlButtonMomentary) ? 0 : b->pressState;
        if (s != b->buttonState) {
            b->buttonState = s;
            SctrlRedraw(b);
        }
        return 1;
    }
    // While link numbers are being assigned, a button without link flags swallows the click
    // instead of switching.
    if (root && root->linkAssign && b->linkFlags == 0)
        return 1;
    if (b->style & kSctrlStyleReadOnly)
        return 1;
    if (!(b->style & kSctrlStyleNoFocus))
        SctrlSetFocus(root, b);
    const bool refused = (b->buttonState == 0 && (f & kSctrlButtonNoSwitchOn))
        || (b->buttonState != 0 && (f & kSctrlButtonNoSwitchOff));
    if (!(f & kSctrlButtonOnRelease)) {
        if (IsDown(message)) {
            if (refused)
                return 1;
            b->buttonState = (b->buttonState + 1) % 2;
            Changed(b, kSctrlNotifyDrag);
            SctrlRedraw(b);
            if (f & kSctrlButtonRepeat) {
                SctrlKit().repeatMessage = kSctrlRepeatButton;
                Capture(b);
            }
        } else if (message == kSctrlLButtonUp) {
            if ((f & kSctrlButtonMomentary) && !(f & (kSctrlButtonNoSwitchOn | kSctrlButtonNoSwitchOff))) {
                SctrlRedraw(b);
                b->buttonState = 0;
            }
        }
        return 1;
    }
    // The owner hears of the press even if the button then refuses to switch.
    if (message == kSctrlLButtonDown)
        SctrlCallOwner(b, b->onPress, 0);
    if (refused)
        return 1;
    if (IsDown(message) && !(b->state & kSctrlStateCaptured)) {
        // The state before the press is kept because buttonState now shows the pressed look. With
        // a fourth bitmap that look is state 2. Without one, an off button shows 1 and an on
        // button stays as it is until release.
        b->pressState = b->buttonState;
        if (b->buttonState == 0 || b->bitmaps[3]) {
            b->buttonState = b->bitmaps[3] ? 2 : 1;
            SctrlRedraw(b);
        }
        if (f & kSctrlButtonRepeat)
            SctrlKit().repeatMessage = kSctrlRepeatButton;
        Capture(b);
    } else if (message == kSctrlLButtonUp) {
        const int32_t old = b->buttonState;
        // The result comes from the state before the press, not from the pressed look: 0 gives 1,
        // and 1 gives 0. An off button without a pressed bitmap already shows 1, so no redraw is
        // needed, but the change is still reported.
        b->buttonState = (f & kSctrlButtonMomentary) ? 0 : (b->pressState == 0 ? 1 : 0);
        Changed(b, kSctrlNotifyDrag);
        if (b->buttonState != old)
            SctrlRedraw(b);
    }
    return 1;
}

// The drag rules of a captured fader or knob for a move to (x, y).
void Drag(SctrlFader* f, int x, int y, uint32_t keys)
{
    SctrlKitState& kit = SctrlKit();
    if (f->type == kSctrlKnob) {
        if (f->boxFlags & kSctrlBoxAngular) {
            // One move is swallowed when this flag is set, and the flag is used up by it.
            if (kit.flags & kSctrlKitSkipMove) {
                kit.flags &= ~kSctrlKitSkipMove;
                return;
            }
            double a = SctrlKnobAngleToValue(x - f->centreX - f->left, y - f->centreY - f->top, false);
            // A jump of half the range or more is ignored. Otherwise a pointer crossing the gap at
            // the bottom of the knob would throw the value from one end to the other, say from
            // 0.98 to 0.02.
            if (std::fabs(f->value - a) < 0.5)
                f->value = a;
        } else if (f->width > 0 && f->height > 0) {
            // The mean of the height above the bottom and the distance from the left edge, each as
            // a share of the size. The bottom left corner gives 0, the centre 0.5 and the top
            // right corner 1.
            f->value = (double(f->bottom - y) / f->height + 1 - double(f->right - x) / f->width) * 0.5;
        }
        return;
    }
    const bool vertical = f->type == kSctrlVFader;
    const int travel = vertical ? f->height - f->thumbHeight : f->width - f->thumbWidth;
    // A thumb as large as its track leaves nothing to travel: the value stays.
    if (travel <= 0)
        return;
    const int pos = vertical ? y : x;
    int& anchor = vertical ? f->anchorY : f->anchorX;
    int& fine = vertical ? f->fineMarkerY : f->fineMarkerX;
    auto delta = [&] { return double(vertical ? anchor - pos : pos - anchor) / travel; };
    // Shift gives fine control. The first such move is still counted in full and sets the marker;
    // later ones count a tenth. With a travel of 100 and a base of 0.5, ten pixels give 0.6 and
    // the next ten 0.61. Base and anchor advance on each move, so the two rates do not mix.
    if (keys & kShiftKey) {
        f->dragBase += fine == -1 ? delta() : delta() * 0.1;
        anchor = pos;
        fine = pos;
        f->value = f->dragBase;
    } else {
        int across = vertical ? x : y;
        int lo = vertical ? f->left : f->top;
        int hi = vertical ? f->right : f->bottom;
        // Distance of the pointer from the track, measured across the direction of travel; 0 while
        // it is within the track's width.
        int d = across < lo ? lo - across : across > hi ? across - hi : 0;
        if (d <= 30) {
            f->value = f->dragBase + delta();
            fine = -1;
        } else if (fine == -1) {
            f->dragBase += delta();
            anchor = pos;
            fine = pos;
            f->value = f->dragBase;
        } else {
            // The further away, the slower: at 60 pixels a movement counts half, at 300 a tenth.
            f->value = f->dragBase + delta() * 30 / d;
        }
    }
    // Past an end the drag is anchored afresh at the middle of the thumb, so that overshoot need
    // not be undone pixel by pixel. With top 100 and a thumb of 20 the anchor becomes 110, and the
    // value leaves 1 once the pointer comes back below that.
    if (vertical) {
        if (f->value >= 1 && y <= f->top) {
            f->dragBase = 1.0;
            anchor = int(std::trunc(f->top + f->thumbHeight * 0.5));
        } else if (f->value <= 0 && y >= f->bottom) {
            f->dragBase = 0;
            anchor = int(std::trunc(f->bottom - f->thumbHeight * 0.5));
        }
    } else {
        if (f->value >= 1 && x >= f->right) {
            f->dragBase = 1.0;
            anchor = int(std::trunc(f->right - f->thumbWidth * 0.5));
        } else if (f->value <= 0 && x <= f->left) {
            f->dragBase = 0;
            anchor = int(std::trunc(f->left + f->thumbWidth * 0.5));
        }
    }
    if ((f->bitmaps[0] || f->backgroundMode != 0) && f->root)
        f->root->partialRequest = 1;
}

int DispatchFader(SctrlFader* f, int x, int y, uint32_t message, uint32_t keys, int hit)
{
    SctrlRoot* root = f->root;
    SctrlKitState& kit = SctrlKit();
    const bool captured = f->state & kSctrlStateCaptured;
    if (hit && root)
        root->hot = f;
    if (message == kSctrlMouseMove && !captured && hit)
        return 1;
    // This stands before the value box code, so a read-only fader ignores clicks in its box too.
    if (f->style & kSctrlStyleReadOnly)
        return hit;
    f->eventStartValue = f->value;

    if (root && root->linkAssign && !captured) {
        if (!hit)
            return 0;
        // Clicking a control that already has the number being assigned takes it out of the group.
        f->linkNumber = f->linkNumber == root->linkAssign ? 0 : root->linkAssign;
        if (SctrlShiftHeld(f))
            f->linkFlags |= kSctrlLinkInverted;
        SctrlRedraw(f);
        return 1;
    }

    if (captured) {
        if (message == kSctrlMouseMove)
            Drag(f, x, y, keys);
        // Drag may leave the value outside 0 to 1, so it is limited here before the comparison.
        // Pulling on beyond an end therefore changes nothing and sends no further notices.
        f->value = std::clamp(f->value, 0.0, 1.0);
        if (f->value != f->eventStartValue) {
            SctrlRedraw(f);
            Changed(f, kSctrlNotifyDrag);
        }
        return 1;
    }

    if (hit) {
        if (IsDown(message)) {
            if (root) {
                root->paintFlags &= ~kSctrlPaintBoxClick;
                SctrlSetFocus(root, f);
            }
            int stepDir = 0; // -1 down, +1 up
            if (f->type == kSctrlKnob) {
                // The corners of a knob serve as step buttons, the left ones down and the right
                // ones up. The distances in x and y are added: 5 and 6 make 11 and hit, 6 and 6
                // make 12 and miss.
                auto near = [&](int cx, int cy) { return std::abs(x - cx) + std::abs(y - cy) < 12; };
                if (near(f->left, f->top) || near(f->left, f->bottom))
                    stepDir = -1;
                else if (near(f->right, f->top) || near(f->right, f->bottom))
                    stepDir = 1;
            } else if (f->type == kSctrlVFader) {
                // The top edge of the thumb, since value 1 is at the top. With top 0, height 120,
                // thumb 20 and value 0.25 it is 75, so a press above 75 steps up, one below 95
                // steps down, and one between starts a drag. A horizontal fader has no such zones.
                const double span = double(f->height - f->thumbHeight) * (1 - f->value) + f->top;
                if (y > int(std::trunc(span + f->thumbHeight)))
                    stepDir = -1;
                else if (y < int(std::trunc(span)))
                    stepDir = 1;
            }
            if (stepDir) {
                Step(f, stepDir < 0);
                kit.repeatMessage = stepDir < 0 ? kSctrlRepeatDown : kSctrlRepeatUp;
                return 1;
            }
        }
        if (message == kSctrlLButtonDbl) {
            // Double clicks switch between the default and the last other value: with default 0.5,
            // a value of 0.3 is saved and becomes 0.5, and the next double click brings 0.3 back.
            if (f->value == f->defaultValue) {
                f->value = f->savedValue;
            } else {
                f->savedValue = f->value;
                f->value = f->defaultValue;
            }
            if (f->type == kSctrlKnob)
                SctrlWarpCursorToKnob(f);
            SctrlRedraw(f);
            Changed(f, kSctrlNotifyStep);
            return 1;
        }
        if (message == kSctrlLButtonDown) {
            // The drag is reckoned from the value and the point of the press, so grabbing the
            // thumb off its middle does not move it.
            f->dragBase = f->value;
            if (f->type == kSctrlVFader) {
                f->anchorY = y;
                f->fineMarkerY = -1;
            } else if (f->type == kSctrlHFader) {
                f->anchorX = x;
                f->fineMarkerX = -1;
            }
            f->state |= kSctrlStateCaptured;
            if (root)
                root->draggedLink = f->linkNumber;
            if (!(f->boxFlags & kSctrlBoxJumpToAngle)) {
                kit.flags |= kSctrlKitWarpPending;
            } else if (f->type == kSctrlKnob) {
                f->value = std::clamp(SctrlKnobAngleToValue(x - f->left - f->centreX, y - f->top - f->centreY, false),
                                      0.0, 1.0);
                SctrlRedraw(f);
            }
            Capture(f);
            SctrlCallOwner(f, f->onPress, float(f->value));
            if (f->type == kSctrlKnob && (kit.flags & kSctrlKitWarpPending))
                SctrlWarpCursorToKnob(f);
            return 1;
        }
        if (message == kSctrlRButtonDown) {
            if (root) {
                root->paintFlags &= ~kSctrlPaintBoxClick;
                SctrlSetFocus(root, f);
            }
            SctrlCallOwner(f, f->onRightClick, float(f->value));
            if (!(f->style & kSctrlStyleNoRightLink))
                SctrlPropagateLink(f, 17);
            return 1;
        }
        if (message == kSctrlRepeatDown || message == kSctrlRepeatUp) {
            // The thumb's position is not tested again, so repeats keep the direction of their
            // message and can carry the thumb past the pointer.
            Step(f, message == kSctrlRepeatDown);
            return hit;
        }
        return 1;
    }

    if (!(f->boxFlags & kSctrlBoxShown))
        return hit;
    // The box is placed relative to the fader and may lie outside its rectangle, which is why it
    // is tested after a miss. The enclosing group must still cover it, because a group drops
    // messages outside its own rectangle.
    const int bx = f->left + f->boxX, by = f->top + f->boxY;
    const bool inBox = x >= bx && x < bx + f->boxWidth && y >= by && y < by + f->boxHeight;
    if (inBox) {
        hit = 1;
        if (root)
            root->hot = f;
    }
    if (message == kSctrlMouseMove || !inBox)
        return hit;
    auto stepBox = [&](bool down) {
        f->value = down ? std::max(0.0, f->value - f->step) : std::min(1.0, f->value + f->step);
    };
    switch (message) {
    case kSctrlLButtonDown:
        if (root) {
            root->paintFlags |= kSctrlPaintBoxClick;
            SctrlSetFocus(root, f);
        }
        // Kept so that a double click can undo the step its first click makes: 0.5 steps to 0.4,
        // then returns to 0.5 before the edit opens. The text is formatted after that, so it shows
        // the restored value.
        f->valueBeforeBoxClick = f->value;
        stepBox(true);
        kit.repeatMessage = kSctrlRepeatDown;
        break;
    case kSctrlRepeatDown:
        stepBox(true);
        break;
    case kSctrlLButtonDbl:
        if (f->boxFlags & kSctrlBoxEdit) {
            f->value = f->valueBeforeBoxClick;
            SctrlFormatValueText(f);
            SctrlOwner().MixerBeginValueEdit(f);
        } else {
            stepBox(true);
        }
        break;
    case kSctrlRButtonDown:
        if (root)
            root->paintFlags |= kSctrlPaintBoxClick;
        stepBox(false);
        kit.repeatMessage = kSctrlRepeatUp;
        break;
    case kSctrlRButtonDbl:
        stepBox(false);
        kit.repeatMessage = kSctrlRepeatUp;
        break;
    case kSctrlRepeatUp:
        stepBox(false);
        break;
    default:
        // Other messages, such as a button up, must not cause a redraw or a change notice.
        return hit;
    }
    SctrlRedraw(f);
    Changed(f, kSctrlNotifyStep);
    return hit;
}

int DispatchScrollBar(SctrlScrollBar* bar, int x, uint32_t message, int hit)
{
    SctrlRoot* root = bar->root;
    const bool captured = bar->state & kSctrlStateCaptured;
    if (message == kSctrlMouseMove && !captured) {
        if (!hit)
            return 0;
        if (root)
            root->hot = bar;
        return 1;
    }
    if (message == kSctrlRButtonDown) {
        if (hit)
            SctrlCallOwner(bar, bar->onRightClick, 0);
        return hit;
    }
    if (captured) {
        if (message == kSctrlMouseMove) {
            bar->command = 0;
            // A bar without width cannot be dragged along: the position stays.
            if (bar->width > 0)
                bar->position = std::clamp(double(x - bar->anchorX) / bar->width + bar->dragBase, 0.0, 1.0);
            Changed(bar, kSctrlNotifyDrag);
        }
        return 1;
    }
    if (!hit)
        return 0;
    if (IsDown(message)) {
        if (x < bar->left + bar->thumbStart) {
            bar->command = 1;
        } else if (x < bar->left + bar->thumbEnd) {
            // The drag starts from the first visible track as a share of all: track 5 of 20 gives
            // 0.25. Moving 50 pixels on a bar 200 wide adds 0.25, so the position becomes 0.5.
            bar->dragBase = root && root->totalTracks > 0 ? double(root->firstVisible) / root->totalTracks : 0;
            bar->anchorX = x;
            bar->command = 0;
            Capture(bar);
            return 1;
        } else {
            bar->command = 2;
        }
        SctrlInvalidate(bar);
        Changed(bar, kSctrlNotifyDrag);
    }
    return 1;
}

int DispatchDragArea(SctrlDragArea* area, int x, int y, uint32_t message, int hit)
{
    SctrlRoot* root = area->root;
    const bool captured = area->state & kSctrlStateCaptured;
    if (message == kSctrlMouseMove && !captured)
        return hit;
    SctrlHost* window = root ? root->window : nullptr;
    // The drag is measured in screen pixels because the window moves under the pointer, which
    // would shift client positions with every step. Multiplying by the zoom brings tree positions
    // back to window pixels.
    auto screenOf = [&](int px, int py) {
        QPoint p(int(px * (root ? root->zoomX : 1.0)), int(py * (root ? root->zoomY : 1.0)));
        return window ? window->mapToGlobal(p) : p;
    };
    if (captured) {
        if (message == kSctrlMouseMove && window) {
            QPoint cursor = screenOf(x, y);
            // The window keeps its offset from the cursor: pressed at (150, 110) with the window
            // at (100, 100), a cursor at (170, 115) puts it at (120, 105). A target too far off
            // the desktop is skipped, so a part stays in reach.
            QPoint topLeft(area->pressWindow.x + cursor.x() - area->pressCursor.x,
                           area->pressWindow.y + cursor.y() - area->pressCursor.y);
            win::RECT rect { topLeft.x(), topLeft.y(), topLeft.x() + window->width(),
                             topLeft.y() + window->height() };
            if (SctrlOwner().IsRectOnWorkArea(rect)) {
                window->move(topLeft);
                window->update();
            }
        }
        return 1;
    }
    if (!hit)
        return 0;
    // In layout mode a press selects the area instead of moving the window.
    if (root && (root->paintFlags & kSctrlPaintLayout)) {
        if (IsDown(message))
            SctrlSetFocus(root, area);
        return 1;
    }
    if (message == kSctrlLButtonDown) {
        QPoint cursor = screenOf(x, y);
        area->pressCursor = win::POINT { cursor.x(), cursor.y() };
        QPoint pos = window ? window->pos() : QPoint();
        area->pressWindow = win::POINT { pos.x(), pos.y() };
        Capture(area);
        return 1;
    }
    return hit;
}

int DispatchStatic(SctrlControl* c, uint32_t message, int hit)
{
    SctrlRoot* root = c->root;
    if (message == kSctrlMouseMove) {
        if (hit && root)
            root->hot = c;
        return hit;
    }
    if (!hit)
        return 0;
    if (message == kSctrlLButtonDown) {
        // In layout mode a press selects the control and its onPress does not run.
        if (root && (root->paintFlags & kSctrlPaintLayout))
            SctrlSetFocus(root, c);
        else
            SctrlCallOwner(c, c->onPress, 0);
        return 1;
    }
    if (message == kSctrlLButtonDbl && (c->style & kSctrlStyleEditable) && !(c->style & kSctrlStyleReadOnly))
        SctrlOwner().MixerBeginValueEdit(c);
    else if (message == kSctrlRButtonDown)
        SctrlCallOwner(c, c->onRightClick, 0);
    return hit;
}

} // namespace

int SctrlDispatchMouse(SctrlControl* control, int x, int y, uint32_t message, uint32_t keys)
{
    if (!control || !(control->state & kSctrlStateVisible))
        return 0;
    int hit = SctrlHitTest(control, x, y) ? 1 : 0;
    if (SctrlRoot* root = SctrlAsRoot(control))
        return DispatchRoot(root, x, y, message, keys, hit);
    if (SctrlIsGroup(control->type)) {
        if (!hit)
            return 0;
        // Children are asked only when the point lies in the group, so whatever reaches beyond it
        // gets no mouse input by this path. A captured control does not depend on this, as the
        // root calls it directly.
        for (SctrlControl* child : SctrlChildren(control))
            if (SctrlDispatchMouse(child, x, y, message, keys))
                return 1;
        return 0;
    }
    // These handlers are called on a miss as well: a captured control must follow the pointer
    // outside its rectangle, and a fader has its value box to test.
    switch (control->type) {
    case kSctrlButton:
        return DispatchButton(static_cast<SctrlButton*>(control), x, y, message, hit);
    case kSctrlVFader:
    case kSctrlHFader:
    case kSctrlKnob:
        return DispatchFader(static_cast<SctrlFader*>(control), x, y, message, keys, hit);
    case kSctrlScrollBar:
        return DispatchScrollBar(static_cast<SctrlScrollBar*>(control), x, message, hit);
    case kSctrlDragArea:
        return DispatchDragArea(static_cast<SctrlDragArea*>(control), x, y, message, hit);
    case kSctrlStatic:
    case kSctrlMeter:
        return DispatchStatic(control, message, hit);
    default:
        return 0;
    }
}

}  // namespace vistrel
