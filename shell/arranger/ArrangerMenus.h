#pragma once
// The popup menus of the arranger view's right button: the zoom menu (1010)
// over the ruler buttons, the overview bars and the start marker's handle,
// and the current object's menu (907 for visual effects, 1000 for pictures
// and videos, 1001 for sound: the quick effect presets and the audio
// commands, each in the state its update rule gives it; titles and MIDI
// have none). A menu that cannot be loaded is not
// shown. A chosen command goes along the view's command route.
//
// Thread: the user-interface thread.

#include <cstdint>

class QPoint;

namespace ui {
class MessageTarget;
}

namespace vistrel {
struct PlayListEntry;
struct ProjektInfo;
}

namespace shell {

constexpr uint32_t kZoomMenu = 1010;
constexpr uint32_t kEffectObjectMenu = 907;
constexpr uint32_t kVideoObjectMenu = 1000;
constexpr uint32_t kSoundObjectMenu = 1001;

/// Registers the zoom menu's resource (again: replaces it).
void RegisterArrangerMenus();

/// The menu id for the current object of `project`: 0 when there is none,
/// it is not selected, or its source has no menu.
uint32_t ObjectContextMenuId(const vistrel::ProjektInfo* project);
/// Shows the current object's menu at the client point `p` of `window`.
void ObjectContextMenu(ui::MessageTarget& window, const QPoint& p, vistrel::ProjektInfo* project);
/// Shows menu `id` as the object menu at the client point `p` moved by
/// (10, 10); the command chosen; 0 for none or a menu that does not load.
uint32_t ShowObjectMenu(ui::MessageTarget& window, const QPoint& p, uint32_t id, vistrel::PlayListEntry* object);
/// The zoom menu at the client point `p` moved 10 pixels right, unless the
/// project shows its storyboard or has no view window.
uint32_t ZoomMenuAtPoint(ui::MessageTarget& window, vistrel::ProjektInfo* project, const QPoint& p);

} // namespace shell
