#pragma once
// The mixer as the skin control kit's owner: the project a tree is bound
// to, the sections and strips of the mixer's tree, the value dispatch of
// every mixer control, the value edit box, the fader taper and the level
// meters.
//
// Thread: the user-interface thread.

namespace vistrel {

/// Registers the mixer with the kit (`on`) or restores the kit's default.
void InstallMixerOwner(bool on);

}  // namespace vistrel
