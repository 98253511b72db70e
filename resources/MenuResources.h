#pragma once
// The program's menu resources: numbered menus as data, each a list of
// items (a command with its id and text, a separator, or a popup with its
// title and items). A text carries its accelerator after a tab
// ("Copy\tCtrl+C").
//
// Menus are registered by the subsystems that own them (and by tests) and
// looked up by id. Thread: the user-interface thread.

#include <cstdint>
#include <string>
#include <vector>

namespace res {

struct MenuItem {
    enum class Kind { Command, Separator, Popup };
    Kind kind = Kind::Command;
    uint32_t id = 0;          ///< command id; 0 for separators and popups
    std::string text;         ///< UTF-8; the title of a popup
    std::vector<MenuItem> items; ///< a popup's items
};

struct MenuResource {
    uint32_t id = 0;
    std::vector<MenuItem> items; ///< the menu bar; context menus are its first popup
};

MenuItem MenuCommand(uint32_t id, std::string text);
MenuItem MenuSeparator();
MenuItem MenuPopup(std::string title, std::vector<MenuItem> items);

/// Adds `menu`, or replaces the one with its id.
void RegisterMenuResource(MenuResource menu);
/// Removes the menu with `id`; nothing when there is none.
void UnregisterMenuResource(uint32_t id);
/// The menu with `id`, or null. The pointer stays valid until that id is
/// registered again or removed.
const MenuResource* FindMenuResource(uint32_t id);

/// The text of the first command `commandId` found in `menu`, at any depth
/// (GetMenuString by command); empty when the menu has none.
std::string MenuStringOf(const MenuResource& menu, uint32_t commandId);

}  // namespace res
