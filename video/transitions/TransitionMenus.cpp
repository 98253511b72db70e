/*
 * Extends a storyboard transition popup with items for plug-in and user transition files and
 * checks the one the object uses now. BuildTransitionMenu finds where the built-in items end,
 * reads the object's transition and calls InsertTransitionFileItems per listing, feeding the
 * returned position into the next step. Command ids are computed from item positions, so idOffset
 * has to absorb whatever shifts one against the other. Whether the length command is enabled is
 * decided last, from the same transition data.
 */
#include "video/transitions/TransitionMenus.h"

#include "controls/TU_Menu.h"
#include "editing/PlugInSlotMenuFlag.h"
#include "engine/projects/ObjectQueries.h"
#include "video/transitions/TransitionFolder.h"
#include "video/transitions/TransitionInfo.h"

#include <strings.h>

namespace vistrel {

int32_t TransitionMenuGuard = 0;
int32_t TransitionLengthEditable = 0;

namespace {

    // The item texts that have no string-table entry.
    constexpr const char* kSaveTransitionText = "Save as user transition...";
    constexpr const char* kPlugInPropertiesText = "Transition properties...";

    std::string WithoutExtension(const std::string& name)
    {
        size_t const dot = name.rfind('.');
        return dot == std::string::npos ? name : name.substr(0, dot);
    }

    // Both fades and through black share the third built-in command. 0 means that no built-in item
    // applies, and the file items are then compared with the object's path instead.
    uint32_t BuiltInItemOf(int32_t kind)
    {
        switch (kind) {
        case kTransitionCut:
            return kFirstTransitionCommand;
        case kTransitionCrossfade:
            return kFirstTransitionCommand + 1;
        case kTransitionFadeIn:
        case kTransitionFadeOut:
        case kTransitionThroughBlack:
            return kFirstTransitionCommand + 2;
        default:
            return 0;
        }
    }

} // namespace

int InsertTransitionFileItems(const std::vector<std::string>& listing, TU_Menu& menu, int position,
    int idOffset, const CTransitionInfo& current, uint32_t checkedBuiltIn)
{
    std::string const folder = TransitionFolder();
    for (size_t i = 0; i < listing.size(); ++i) {
        // The limit is tested only from the second file on: a listing that starts at position 20
        // still gets its item there, then stops at 21.
        if (i > 0 && position >= kTransitionMenuItemLimit)
            break;
        const std::string& file = listing[i];
        win::UINT flags = MF_OWNERDRAW | MF_BYPOSITION;
        if (!checkedBuiltIn && !current.path.empty()
            && strcasecmp(current.path.c_str(), (folder + "/" + file).c_str()) == 0)
            flags |= MF_CHECKED;
        menu.InsertItem(position, flags, uint32_t(int(kFirstTransitionCommand) + position + idOffset),
            WithoutExtension(file));
        ++position;
    }
    return position;
}

void BuildTransitionMenu(TU_Menu& menu, uint32_t menuId, PlayListEntry* object, bool openedForCurrent)
{
    if (menuId != kTransitionMenu && menuId != kTransitionMenuIntro && menuId != kTransitionMenuEnd)
        return;
    TransitionMenuGuard = 0;
    PlugInSlotMenuFlag = 0;
    int idOffset = menuId == kTransitionMenu ? 0 : 1;
    int position = int(menu.Items().size());
    // The first item with id 0 ends the built-in block, and the files go in front of it. Without
    // such an item they go to the end of the menu.
    for (size_t i = 0; i < menu.Items().size(); ++i)
        if (menu.Items()[i].id == 0) {
            position = int(i);
            break;
        }
    if (!object)
        return;

    CTransitionInfo current;
    current.ReadFromObject(object);
    uint32_t const checkedBuiltIn = BuiltInItemOf(current.kind);
    if (checkedBuiltIn)
        for (const TU_Menu::Item& item : menu.Items())
            if (item.id == checkedBuiltIn && item.action) {
                item.action->setCheckable(true);
                item.action->setChecked(true);
            }

    position = InsertTransitionFileItems(FindFirstPlugInTransition(), menu, position, idOffset, current, checkedBuiltIn);
    std::vector<std::string> const userFiles = FindFirstUserTransition();
    if (!userFiles.empty()) {
        menu.InsertItem(position, MF_OWNERDRAW | MF_SEPARATOR | MF_BYPOSITION, 0, "");
        // The separator takes a position but no command id, so the offset drops by one to keep the
        // ids consecutive. In menu 976 with plug-in files at 3 and 4 (ids 34603 and 34604), the
        // separator is at 5 and the first user file at 6 gets 34600 + 6 - 1 = 34605.
        --idOffset;
        ++position;
        position = InsertTransitionFileItems(userFiles, menu, position, idOffset, current, checkedBuiltIn);
    }
    if (menuId == kTransitionMenu && !openedForCurrent) {
        // Steps over the id 0 item that ended the built-in block; the insertions have pushed it
        // down to this position.
        ++position;
        menu.InsertItem(position, MF_OWNERDRAW | MF_BYPOSITION, kSaveTransitionCommand, kSaveTransitionText);
    }
    if (current.kind == kTransitionPlugIn)
        menu.AppendItem(kPlugInPropertiesCommand, kPlugInPropertiesText, MF_OWNERDRAW);

    TransitionLengthEditable = current.kind != kTransitionCut && MaxTransitionLength(FindProjektOfEntry(object), object) != 0 ? 1 : 0;
}

} // namespace vistrel
