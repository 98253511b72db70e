#pragma once
// The tips of the realtime mixer: which window is the mixer's, the tip text
// of the control under the mouse (a fader's or knob's read-out, a button's
// or name field's caption: the slot's effect or "No Effect"), and where the
// mixer window reports its mouse for the tip window (the tip window of the
// mixer project's arranger view, set up by the shell).
//
// Thread: the user-interface thread.

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace vistrel {

struct ProjektInfo;

/// The window kind of the realtime mixer window for the tips.
constexpr int32_t kMixerTipKind = 2;

/// kMixerTipKind when `window` is the mixer window or lies in it, else 0.
int32_t GetMixerWindowKind(const QWidget* window);

/// For kind 2 the tip of the mixer control at (x, y) of the mixer window's
/// client area: true when the control there has one, which goes to `text`
/// when it is given. False for any other kind, without an open mixer, or
/// where no control with a text is.
bool GetMixerTipText(int x, int y, std::string* text, int32_t kind);

/// What the mixer window tells the tip window: a mouse move without a
/// captured control (client position and window kind), and a press or
/// release of a button (the tip goes away). Null members: nobody listens.
struct MixerTipTarget {
    std::function<void(ProjektInfo* project, int x, int y, int32_t kind)> move;
    std::function<void(ProjektInfo* project)> pop;
};
void SetMixerTipTarget(MixerTipTarget target);
/// The mixer window's mouse, passed on to the target.
void ReportMixerTipMove(ProjektInfo* project, int x, int y);
void ReportMixerTipPop(ProjektInfo* project);

} // namespace vistrel
