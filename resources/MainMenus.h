#pragma once
// The menus of the main window's tool buttons: 968 "File", 969 "Help",
// 341 "Edit", 342 "Effects" and 343 "View". Each is a menu bar whose first
// popup is the menu shown; an item's text carries its key after a tab.
//
// Thread: the user-interface thread.

#include "resources/MenuResources.h"

#include <cstdint>
#include <vector>

namespace res {

constexpr uint32_t kFileMenu = 968;
constexpr uint32_t kHelpMenu = 969;
constexpr uint32_t kEditMenu = 341;
constexpr uint32_t kEffectsMenu = 342;
constexpr uint32_t kViewMenu = 343;

/// The audio commands on the selected sound objects, as the "Audio" popup
/// of "Effects" and the sound object's menu show them: the volume steps,
/// the offline processes, pitch and tempo, and the stereo split.
std::vector<MenuItem> AudioProcessingItems();

/// Registers the five menus (again: replaces them).
void RegisterMainWindowMenus();

}  // namespace res
