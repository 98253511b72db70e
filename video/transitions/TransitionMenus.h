#pragma once
// The storyboard's transition popups (menus 976 between two pictures, 998
// before the first, 999 after the last): the built-in items of the menu
// resource followed by one item per plug-in transition file and, after a
// separator, one per user transition file of the transition folder.
// Thread: the user-interface thread.

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

class CTransitionInfo;
class TU_Menu;
struct PlayListEntry;

constexpr uint32_t kTransitionMenu = 976;
constexpr uint32_t kTransitionMenuIntro = 998;
constexpr uint32_t kTransitionMenuEnd = 999;

/// Command ids: 34600 + menu index (0 cut, 1 crossfade, 2 through black,
/// then the plug-in files, then the user files).
constexpr uint32_t kFirstTransitionCommand = 34600;
constexpr uint32_t kLastTransitionCommand = 34999;
constexpr uint32_t kCopyTransitionToAllCommand = 33870;
constexpr uint32_t kRandomTransitionsCommand = 33871;
constexpr uint32_t kSetTransitionLengthCommand = 33873;
constexpr uint32_t kPlugInPropertiesCommand = 33694;
constexpr uint32_t kSaveTransitionCommand = 59141;

/// A popup holds at most this many items before its first separator
/// (apart from the first file of each listing).
constexpr int kTransitionMenuItemLimit = 20;

/// While set, the commands 34600 + n are ignored; the menu builder clears it.
extern int32_t TransitionMenuGuard;
/// 1 enables command 33873 (set by the menu builder).
extern int32_t TransitionLengthEditable;

/// Fills one of the menus 976, 998 and 999 (others are left alone) for
/// `object` (the storyboard object the popup belongs to, or the document's
/// current object when `openedForCurrent`).
void BuildTransitionMenu(TU_Menu& menu, uint32_t menuId, PlayListEntry* object, bool openedForCurrent);

/// Inserts one owner-drawn item per file of `listing` at `position` (ids
/// 34600 + position + `idOffset`), checking the one `current` names when no
/// built-in item was checked; stops once the position reaches the limit,
/// the first file always included. Returns the position after the last.
int InsertTransitionFileItems(const std::vector<std::string>& listing, TU_Menu& menu, int position,
    int idOffset, const CTransitionInfo& current, uint32_t checkedBuiltIn);

} // namespace vistrel
