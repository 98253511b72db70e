/*
 * Answers the tip window's questions about the mixer and passes the mixer's mouse events to it. A
 * lookup first checks the window kind, turns the client position into unzoomed coordinates, walks
 * the control tree down to a leaf and asks that leaf for its text. In the other direction, moves
 * and pops go through one shared target, which stays silent until SetMixerTipTarget has filled it.
 */
#include "audio/MixerTips.h"

#include "audio/MixerWindow.h"
#include "controls/kit/SctrlControl.h"
#include "controls/kit/SctrlMouse.h"
#include "controls/kit/SctrlTree.h"

#include <QWidget>

#include <cmath>
#include <cstring>

namespace vistrel {

namespace {

    MixerTipTarget& TipTarget()
    {
        // Built on the first call, so it exists however early a target is set or a mouse move
        // reported.
        static MixerTipTarget target;
        return target;
    }

    // The innermost shown control at (x, y) (unzoomed) below `control`.
    SctrlControl* ControlAt(SctrlControl* control, int x, int y)
    {
        // A hidden group ends the search for its whole branch, even when a child of it is marked
        // visible.
        if (!control || !(control->state & kSctrlStateVisible) || !SctrlHitTest(control, x, y))
            return nullptr;
        if (!SctrlIsGroup(control->type))
            return control;
        // The first child that yields a leaf wins, in list order. A group is not a result itself,
        // so a point on its bare face gives null.
        for (SctrlControl* child : SctrlChildren(control))
            if (SctrlControl* inner = ControlAt(child, x, y))
                return inner;
        return nullptr;
    }

    std::string TrimmedBlanks(const char* text)
    {
        std::string s(text);
        size_t const first = s.find_first_not_of(' ');
        if (first == std::string::npos)
            return {};
        // Both positions are inclusive, hence the + 1: "  -6.0 " has first 2 and last 5, which
        // gives the four characters "-6.0".
        return s.substr(first, s.find_last_not_of(' ') - first + 1);
    }

    // What a control says: a fader's or knob's read-out of its value, the
    // caption of anything else.
    std::string TipOf(SctrlControl* control)
    {
        if (SctrlFader* fader = SctrlAsFader(control)) {
            char text[sizeof fader->valueText] = {};
            if (fader->valueToText)
                fader->valueToText(fader, fader->value, text);
            else
                std::memcpy(text, fader->valueText, sizeof text);
            text[sizeof text - 1] = 0;
            return TrimmedBlanks(text);
        }
        if (control->type == kSctrlButton || control->type == kSctrlStatic)
            return TrimmedBlanks(control->caption);
        return {};
    }

} // namespace

int32_t GetMixerWindowKind(const QWidget* window)
{
    const MixerWindow* mixer = TheMixerWindow();
    for (const QWidget* w = window; mixer && w; w = w->parentWidget())
        if (w == mixer)
            return kMixerTipKind;
    return 0;
}

bool GetMixerTipText(int x, int y, std::string* text, int32_t kind)
{
    MixerWindow* mixer = TheMixerWindow();
    SctrlRoot* root = mixer ? mixer->Root() : nullptr;
    if (kind != kMixerTipKind || !root)
        return false;
    // Controls are tested in unzoomed units: at zoomX 1.5 the client position 300 becomes 200. A
    // factor of 0 or less leaves its axis unscaled and avoids a division by zero.
    if (root->zoomMode == 3) {
        if (root->zoomX > 0)
            x = int(std::trunc(x / root->zoomX));
        if (root->zoomY > 0)
            y = int(std::trunc(y / root->zoomY));
    }
    SctrlControl* control = nullptr;
    for (SctrlControl* child : SctrlChildren(root))
        if ((control = ControlAt(child, x, y)))
            break;
    if (!control)
        return false;
    std::string const tip = TipOf(control);
    if (tip.empty())
        return false;
    if (text)
        *text = tip;
    return true;
}

void SetMixerTipTarget(MixerTipTarget target) { TipTarget() = std::move(target); }

void ReportMixerTipMove(ProjektInfo* project, int x, int y)
{
    if (TipTarget().move)
        TipTarget().move(project, x, y, kMixerTipKind);
}

void ReportMixerTipPop(ProjektInfo* project)
{
    if (TipTarget().pop)
        TipTarget().pop(project);
}

} // namespace vistrel
