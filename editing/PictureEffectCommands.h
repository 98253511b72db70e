#pragma once
// The picture and video effect commands of the object menus: resetting the
// effects of the selected pictures, the symmetry and colour-shift switches
// of the focus object (radio buttons that can also be switched off) and the
// ready-made movements, which replace the focus object's curves with one
// two-point curve over the object.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

constexpr uint32_t kResetPictureEffectsCommand = 33505;
constexpr uint32_t kFirstMirrorCommand = 33763; ///< to 33767
constexpr uint32_t kFirstColourShiftCommand = 33768; ///< to 33770
constexpr uint32_t kFirstMovementCommand = 33880; ///< to 33899; 33890 and up only clear
constexpr uint32_t kLastMovementCommand = 33899;

/// Resets every selected video, picture or title object: unless
/// `keepSwitches` the picture effect word (a title keeps its bits
/// 0xd0006000), the clipping, the static switches, every parameter to its
/// table B default and the colour table. Ends with an undo copy, a redraw
/// and the frame at the range start.
void ResetPictureEffects(ProjektInfo* project, bool keepSwitches);
/// Enabled when the focus object is a picture object with an effect on.
bool CanResetPictureEffects(const ProjektInfo* project);

/// Commands 33763 to 33770 on the focus object: the key of the id goes on
/// when it was off, and its group (42 to 46, or 33 to 35) goes off.
void TogglePictureEffect(ProjektInfo* project, uint32_t id);
/// Checked when the focus object has the id's key on.
bool IsPictureEffectChecked(const ProjektInfo* project, uint32_t id);

/// Commands 33880 to 33899: the movement of the focus object.
void PictureMovementCommand(ProjektInfo* project, uint32_t id);

} // namespace vistrel
