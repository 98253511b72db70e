/*
 * Keeps the registered menus in one map keyed by id and answers lookups from it. A command's text
 * is found by walking a menu's tree of items. The map has no lock, so every caller must stay on
 * the one thread.
 */
#include "resources/MenuResources.h"

#include <map>
#include <memory>

namespace res {

namespace {

std::map<uint32_t, std::unique_ptr<MenuResource>>& Menus()
{
    static std::map<uint32_t, std::unique_ptr<MenuResource>> menus;
    return menus;
}

const MenuItem* FindCommand(const std::vector<MenuItem>& items, uint32_t id)
{
    for (const MenuItem& item : items) {
        // The kind is tested too because separators and popups carry id 0.
        if (item.kind == MenuItem::Kind::Command && item.id == id)
            return &item;
        // A popup's items are searched before its later siblings.
        if (item.kind == MenuItem::Kind::Popup)
            if (const MenuItem* found = FindCommand(item.items, id))
                return found;
    }
    return nullptr;
}

}  // namespace

MenuItem MenuCommand(uint32_t id, std::string text) { return { MenuItem::Kind::Command, id, std::move(text), {} }; }

MenuItem MenuSeparator() { return { MenuItem::Kind::Separator, 0, {}, {} }; }

MenuItem MenuPopup(std::string title, std::vector<MenuItem> items)
{
    return { MenuItem::Kind::Popup, 0, std::move(title), std::move(items) };
}

void RegisterMenuResource(MenuResource menu)
{
    // Copied first, so the key never depends on a moved-from `menu`.
    uint32_t id = menu.id;
    Menus()[id] = std::make_unique<MenuResource>(std::move(menu));
}

void UnregisterMenuResource(uint32_t id) { Menus().erase(id); }

const MenuResource* FindMenuResource(uint32_t id)
{
    auto it = Menus().find(id);
    return it == Menus().end() ? nullptr : it->second.get();
}

std::string MenuStringOf(const MenuResource& menu, uint32_t commandId)
{
    const MenuItem* item = FindCommand(menu.items, commandId);
    // A command with an empty text and a missing command give the same result.
    return item ? item->text : std::string();
}

}  // namespace res
