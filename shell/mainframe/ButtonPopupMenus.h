#pragma once
// The skinned popup menus behind the buttons of a slideshow window and of
// the transport: 971 the cut menu (the transport's cut button), 995 the
// open slideshows (the slideshow list button), 1009 the slideshow file
// menu (the new-slideshow button) and 970 the tools (the tools button of
// the simple interface). The main window owns them: a chosen command goes
// along its command route. The slideshow menu lists every open slideshow
// in list order as item 24000 + its index.
//
// Thread: the user-interface thread.

#include <cstdint>

class QRect;

namespace vistrel {

class CMainFrame;
class TU_Menu;
struct ProjektInfo;

constexpr uint32_t kCutPopupMenu = 971;
constexpr uint32_t kSlideshowsPopupMenu = 995;
constexpr uint32_t kNewSlideshowPopupMenu = 1009;
constexpr uint32_t kToolsPopupMenu = 970;

/// Registers the four menus (again: replaces them).
void RegisterButtonPopupMenus();

/// Shows the menu of button command `id` (33816, 33817, 33788, 33819) at
/// its button of `project`'s window (the cut menu at the transport); the
/// button looks pressed while the new-slideshow and tools menus are open.
/// False when the button or the menu does not exist.
bool ShowButtonPopupMenu(CMainFrame& frame, ProjektInfo* project, uint32_t id);

/// Loads `menuId` into `menu` with the arranger's colours and font; for
/// the slideshow menu its placeholder gives way to the open slideshows.
bool BuildButtonPopupMenu(TU_Menu& menu, uint32_t menuId);

} // namespace vistrel
