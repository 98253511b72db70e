#pragma once
// The popup menu of a mixer plug-in slot: "No Effect" first, "Reverb" and a
// separator for the master insert slots A and B (the mixer's built-in
// reverb), then one entry per installed plug-in, the runs of plug-ins whose
// names begin with a known maker's prefix gathered in a sub-menu of that
// maker (at most 30 sub-menus; later runs stay in the main menu). The menu
// is built as a plain model first and then shown as a QMenu whose actions
// carry the command ids.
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
/// Most maker sub-menus one menu makes.
constexpr int kSlotMenuSubMenus = 30;

/// The maker prefixes, in the order they are tested (case-sensitive).
extern const char* const kSlotMenuMakerPrefixes[15];

/// One entry of the menu: a command, a separator or a sub-menu.
struct SlotMenuItem {
    uint32_t command = 0; ///< 0 for a separator or a sub-menu
    std::string text; ///< empty for a separator
    bool checked = false;
    std::vector<SlotMenuItem> items; ///< the entries of a sub-menu

    bool IsSeparator() const { return command == 0 && text.empty(); }
    bool IsSubMenu() const { return command == 0 && !text.empty(); }
};

/// The menu for a slot of `kind` (3 and 6 offer the reverb) over the
/// registered plug-in names in list order (plug-in n is command 34601 + n),
/// with the entry of command `checked` checked.
std::vector<SlotMenuItem> BuildPlugInSlotMenu(int kind, const std::vector<std::string>& names, uint32_t checked);

/// The registered plug-ins' names in list order.
std::vector<std::string> RegisteredPlugInNames();

/// The model as a QMenu (sub-menus owned by it); each command's action
/// holds the command id as its data.
void FillSlotMenu(QMenu& menu, const std::vector<SlotMenuItem>& items);
/// The command of an action of such a menu, 0 for none.
uint32_t SlotMenuCommandOf(const QAction* action);

/// Shows the menu centred at the screen point `centre` for `owner` and
/// waits for a choice: the command chosen, 0 when the menu was closed.
uint32_t RunPlugInSlotMenu(const std::vector<SlotMenuItem>& items, QWidget* owner, const QPoint& centre);

} // namespace vistrel
