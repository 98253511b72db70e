#pragma once
// The two faces of a slideshow window: the simple interface (the storyboard,
// a "Tools" button in place of the edit buttons) and the expert interface
// (the timeline with its tracks, the eight edit buttons in the view's
// header). The choice is bit 0x1000000 of "Flags2" (set: simple) and holds
// for every open slideshow; the view's "Expert" button flips it.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {
struct ProjektInfo;
}

namespace shell {

class CRud4View;

/// The "Flags2" bit of the simple interface.
constexpr int32_t kFlags2SimpleInterface = 0x1000000;

/// Places the header buttons of `view` for one mode: the sound button left
/// of the expert button (extended) or left of the tools button (simple);
/// the edit buttons shown and the tools button hidden (extended), or the
/// other way round. Nothing without the tools button.
void LayoutInterfaceButtons(CRud4View& view, bool extended);

/// Switches to the simple or the expert interface: sets or clears the
/// "Flags2" bit, then for every open slideshow with a view: the expert
/// button's state, the header layout, the storyboard (simple) or the
/// timeline (expert), and every object marked for drawing anew.
void SetSimpleInterface();
void SetExpertInterface();
/// The other of the two.
void ToggleInterfaceMode();
/// Gives one slideshow the current mode (a slideshow read from a file
/// brings its own display): header layout, expert button and display.
/// Nothing for a project without a view or one that is no slideshow. The
/// display type a save writes stays the slideshow's own (as loaded or as
/// the user last chose it).
void ApplyInterfaceModeTo(vistrel::ProjektInfo* project);

/// Switches a project with the arranger mode between the timeline and the
/// storyboard display: keeps the first selected slide (and its sound) as
/// the only selection on the storyboard, fits the view to the slides,
/// remembers the display for new slideshows and as the one a save of this
/// slideshow writes, and repaints the window.
void ToggleStoryboard(vistrel::ProjektInfo* project);

} // namespace shell
