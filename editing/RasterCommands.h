#pragma once
// The tempo menu, the raster menu, the units menu and the transport's tempo
// and raster steps: they set a project's tempo, its snapping raster (grid
// division, grid switch, snap mode, grid length) and its time format.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// Stores a time format code; 12, 13 and 16 give the SMPTE format 3 at 24,
/// 25 or 30 frames per second (the program-wide SMPTE frame rate).
void SetTimeFormat(ProjektInfo* project, int32_t code);
/// The units menu: code 3 takes the format from the SMPTE option of the
/// synchronisation settings, code 9 is the millisecond code at 1000 frames;
/// other codes are stored as they are (12, 13 and 16 included, with the
/// frame rate unchanged). Redraws when the grid is shown.
void SetTimeFormatFromMenu(ProjektInfo* project, int32_t code);
/// Index 0..8 of the raster menu item that shows the project's raster, or
/// -1 for a division that has no item.
int32_t GetRasterIndex(const ProjektInfo* project);
/// The raster menu: index 0..8 ("1 Bar" .. "Time").
void SetRaster(ProjektInfo* project, int32_t index);
/// The transport's raster steps on the current project.
void SetRasterOfCurrentProjekt(int32_t index);

/// The tempo of a tempo preset command (33435..33449).
double TempoOfPresetCommand(uint32_t id);
/// 33435..33450: a preset tempo or "Other..." (the tempo dialog).
void SetTempoCommand(ProjektInfo* project, uint32_t id);
/// 33302 (+10 below 200) and 33303 (-10 above 60).
void StepTempo(ProjektInfo* project, int32_t step);
/// 33305 (coarser) and 33304 (finer).
void StepRaster(ProjektInfo* project, int32_t step);
/// 32944 and 33299 (0), 33047 (1), 33048 (toggle).
void SetGridSwitch(ProjektInfo* project, int32_t value);
void ToggleGridSwitch(ProjektInfo* project);

/// Check states of the units, tempo and raster menus.
bool IsTimeFormatChecked(const ProjektInfo* project, uint32_t id);
bool IsTempoChecked(const ProjektInfo* project, uint32_t id);
bool IsRasterChecked(const ProjektInfo* project, uint32_t id);

} // namespace vistrel
