#pragma once
// The ready-made effects of the audio object's context menu (commands
// 33771 to 33779): each names an effect preset file through the skin
// description file; choosing one applies the preset to the current audio
// object and renders the result into the object's sound at once, so that the
// object plays the processed sound with its effects cleared.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>

namespace vistrel {

struct ProjektInfo;

constexpr uint32_t kFirstQuickAudioPreset = 33771;
constexpr uint32_t kLastQuickAudioPreset = 33779;

/// The preset file of command `id` as the skin description file `skinFile`
/// names it (key "AudioFX_NN" of section "AUDIO_FX_PRESET"), in the folder
/// "fx-preset" of the program folder; the folder itself when the skin names
/// none.
std::string QuickAudioPresetPath(const std::string& skinFile, uint32_t id);

/// Copies the shipped quick preset `name` (a plain file name) into the
/// program folder's "fx-preset" when it is not there; a file of that name
/// already there is kept. True when the program folder holds it after.
bool InstallShippedQuickPreset(const std::string& name);

/// Applies the preset of command `id` to the current object of `project`
/// when it plays sound and bakes the effects into its sound (they stay on
/// the object when the baking fails); then an undo copy. Nothing without a
/// current audio object; a preset the skin names that is missing from the
/// program folder is first copied from the shipped ones, and one that
/// still cannot be opened is reported (text 1800) and nothing changes.
void ApplyQuickAudioPreset(ProjektInfo* project, uint32_t id);

} // namespace vistrel
