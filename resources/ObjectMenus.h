#pragma once
// The popup menus of a storyboard slide: 976 the transition between two
// slides, 998 the intro before the first slide, 999 the end after the last,
// 1000 the picture effects of a slide (movement, clipping, mirrors,
// colour shifts) and 1001 a sound object's menu (the quick effect presets
// and the audio commands). Each is a menu bar whose first popup
// is the menu shown. The transition menus hold their built-in items; the
// menu builder adds the transition files at their first separator.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace res {

constexpr uint32_t kTransitionObjectMenu = 976;
constexpr uint32_t kIntroTransitionObjectMenu = 998;
constexpr uint32_t kEndTransitionObjectMenu = 999;
constexpr uint32_t kPictureEffectsObjectMenu = 1000;
constexpr uint32_t kSoundObjectMenu = 1001;

/// Registers the five menus (again: replaces them).
void RegisterObjectMenus();

}  // namespace res
