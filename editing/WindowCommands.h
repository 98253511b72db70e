#pragma once
// The document commands that change how the program presents itself rather
// than what a slideshow holds: the window layout of the main window
// (standard layout or full-size arranger, video monitor, media pool), the
// time display, the simple or extended interface, the storyboard, tooltips,
// the sound output and the web links.
//
// The window layout state is program-wide: 7 is the standard layout
// (arranger, media pool and monitor docked in their places); any other value
// is the full-size arranger, in which bit 0x2 means the monitor is shown and
// bit 0x4 the media pool. The return-to-standard flag is set when leaving
// the standard layout hid the monitor or the media pool; showing that window
// again then goes back to the standard layout.
//
// Every call reaches the windows through DocumentWindows(); a window that
// does not exist is left alone. Thread: the user-interface thread.

#include "editing/DocumentCommands.h"

#include <cstdint>
#include <string>

namespace vistrel {

constexpr int32_t kStandardLayout = 7;
constexpr int32_t kLayoutMonitorShown = 0x2;
constexpr int32_t kLayoutMediaPoolShown = 0x4;

/// "Flags2" bits of the interface.
constexpr int32_t kFlags2ToolTips = 0x8;
constexpr int32_t kFlags2DirectSound = 0x20;
/// "TimeWindowFlags" bit: the current time is shown in the monitor.
constexpr int32_t kTimeWindowShown = 0x1;

struct WindowLayoutState {
    int32_t layout = kStandardLayout;
    bool returnToStandard = false;
};

/// The program's window layout state (standard layout at program start).
WindowLayoutState& WindowLayout();

/// Standard layout <-> full-size arranger; stops playback first. The media
/// pool and the monitor are shown afterwards in either layout.
void ToggleFullSizeArranger(ProjektInfo* project);
/// Hides or shows the monitor (see the state above); only arranges the main
/// window's children when there is no monitor.
void ToggleMonitorWindow(ProjektInfo* project);
/// The same for the media pool and bit 0x4.
void ToggleMediaPool(ProjektInfo* project);
/// Flips the tooltips bit of "Flags2" and switches every window's tooltips.
void ToggleTooltips();
/// Flips the sound output between the direct and the wave output.
void ToggleOutputDevice();
/// Opens the web page named by `key` in section "WEB" of the skin
/// description file (the key's own address when it is missing). False
/// when nothing could be opened.
bool OpenWebLink(const char* key);
/// The address a web link key stands for when the skin names none.
const char* DefaultWebAddress(const char* key);

/// The program's background colour (main window, track views, skinned
/// dialogs); 0xC0C0C0 at every start, never stored.
uint32_t& BackgroundColour();
/// The colour dialog on the present background colour; on OK the colour is
/// kept and, when it changed, the windows of every project are drawn anew.
void ChooseBackgroundColour();

/// The open slideshow at `index` in list order; an index beyond the last
/// gives the last. Null without slideshows.
ProjektInfo* SlideshowByIndex(int index);
/// Brings the slideshow at `index` to the front (see SlideshowByIndex): the
/// mixer's project, its window on top, its caption renewed.
void ActivateSlideshowByIndex(int index);

/// Marks the project's overview flag and draws its tracks over the whole
/// length into the monitor (the windows keep the flag).
void ShowSlideshowOverview(ProjektInfo* project);

/// The effect library folder of command `id` (33659, 33660, 33745, 33746,
/// 22767, 22768) and the kind the media pool is given; empty for another id.
std::string EffectLibraryFolder(uint32_t id, int& kind);
/// The media pool shows that folder.
void ShowEffectLibraryFolder(uint32_t id);

/// The third program flags word's bit switched by command 33617.
constexpr int32_t kFlags3MarkerBit = 0x40;
/// The project's play flag switched by command 33022: playback runs
/// backwards.
constexpr int32_t kPlayBackwards = 0x10;

// Handlers and update rules for the document's command table.
void WindowLayoutCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
void InterfaceCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
void WebLinkCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
void WindowLayoutRule(CRud4Doc& document, ProjektInfo* project, uint32_t id, CommandState& state);
void InterfaceRule(CRud4Doc& document, ProjektInfo* project, uint32_t id, CommandState& state);
void WebLinkRule(CRud4Doc& document, ProjektInfo* project, uint32_t id, CommandState& state);
void SlideshowMenuCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
void SlideshowMenuRule(CRud4Doc& document, ProjektInfo* project, uint32_t id, CommandState& state);
void ButtonPopupCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
void EffectLibraryCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
void OverviewCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
void BackgroundColourCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
void MinimizeWaveWindowsCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
void MarkerFlagCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
void TransportFlagCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
void FrameSelectionCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
void FrameSelectionRule(CRud4Doc& document, ProjektInfo* project, uint32_t id, CommandState& state);

}  // namespace vistrel
