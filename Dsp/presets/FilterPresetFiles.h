#pragma once
// The FFT filter and dehisser presets of the real-time filter dialog: files
// in the folder "fx-preset" of the program folder. An FFT filter preset n is
// the settings file n.frf (section "FFT-Filter-Parameter") with its curve
// file n.frfx (1024 little-endian floats: the gains of bins 0 .. 1023 of a
// 2048-point FFT); a dehisser preset is n.deh (section "Dehisser"). A name
// ending in ".dhf" names its settings file itself, with the curve in the
// same name ending ".dhfx". The program only reads these files.
//
// Thread: the user-interface thread.

#include <filesystem>
#include <string>
#include <vector>

namespace vistrel {

class CFFTRestorationEngine;

/// The list entry that names no preset (string 225).
extern const char* const kPresetFromEditorText;

/// The preset folder, created when missing.
std::filesystem::path PresetFolder();

/// The names (without extension) of the files with the extension "frf"
/// (`filterMode`) or "deh" in the preset folder, in name order, each once.
std::vector<std::string> ListPresetNames(bool filterMode);

/// Loads preset `name` into the face the engine's dialog edits (filter or
/// dehisser mode of its control state) through the parameter store, then
/// refreshes the display settings and the engine's buffers. False, and
/// nothing changed, for " ", the editor-text entry, a name that is not a
/// plain file name, or a preset whose files do not all exist; so, with a
/// message naming the file and the value, for a curve gain that is not a
/// number from 0 to 1000000 (120 dB) or a "LevelFigure" (-40 to 20) or
/// "Vol2old" (-20 to 20) outside its parameter's range.
bool LoadFilterPreset(CFFTRestorationEngine& engine, const std::string& name);

} // namespace vistrel
