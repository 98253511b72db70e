#pragma once
// The popup menu of a mixer plug-in slot: "No Effect" first, "Reverb" and a
// separator for the master insert slots A and B (the mixer's built-in
// reverb), then the plug-ins that are in a slot already (and a separator),
// then one sub-menu per class of plug-in ("Amplifier", "Delay", "Reverb"
// ...) in the order of their names, each holding the plug-ins of that class
// (at most 30 class sub-menus), and last the sub-menu "Other" with the
// plug-ins of no class and those of the classes past the 30th. Hundreds of
// installed plug-ins so make one short column. The menu is built as a plain model first
// and then shown as a QMenu whose actions carry the command ids.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QPoint;
class QWidget;

namespace vistrel {

constexpr uint32_t kSlotMenuReverb = 34600;
constexpr uint32_t kSlotMenuNoEffect = 34601;
/// Most class sub-menus one menu makes.
constexpr int kSlotMenuSubMenus = 30;
/// The caption of the last sub-menu: the plug-ins of no class (or of a
/// class past the last sub-menu).
constexpr const char* kSlotMenuOther = "Other";

/// One entry of the menu: a command, a separator or a sub-menu.
struct SlotMenuItem {
    uint32_t command = 0; ///< 0 for a separator or a sub-menu
    std::string text; ///< empty for a separator
    bool checked = false;
    std::vector<SlotMenuItem> items; ///< the entries of a sub-menu

    bool IsSeparator() const { return command == 0 && text.empty(); }
    bool IsSubMenu() const { return command == 0 && !text.empty(); }
};

/// One registered plug-in as the menu offers it.
struct SlotMenuPlugIn {
    std::string name;
    std::string group; ///< its class; empty for none
    bool used = false; ///< in a slot already
};

/// The menu for a slot of `kind` (3 and 6 offer the reverb) over the
/// registered plug-ins in list order (plug-in n is command 34601 + n),
/// with the entries of command `checked` checked.
std::vector<SlotMenuItem> BuildPlugInSlotMenu(int kind, const std::vector<SlotMenuPlugIn>& plugIns, uint32_t checked);

/// The registered plug-ins' names in list order.
std::vector<std::string> RegisteredPlugInNames();
/// The registered plug-ins in list order with their classes (as their LV2
/// data names them) and whether a live graph holds them.
std::vector<SlotMenuPlugIn> RegisteredSlotMenuPlugIns();

/// The model as a QMenu (sub-menus owned by it); each command's action
/// holds the command id as its data.
void FillSlotMenu(QMenu& menu, const std::vector<SlotMenuItem>& items);
/// The command of an action of such a menu, 0 for none.
uint32_t SlotMenuCommandOf(const QAction* action);

/// Shows the menu centred at the screen point `centre` for `owner` and
/// waits for a choice: the command chosen, 0 when the menu was closed.
uint32_t RunPlugInSlotMenu(const std::vector<SlotMenuItem>& items, QWidget* owner, const QPoint& centre);

} // namespace vistrel
