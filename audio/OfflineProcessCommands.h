#pragma once
// The destructive processes behind the offline processing commands of the
// audio menu, as the editing's processing dispatch runs them on one wave
// project: by command id, in place, or resampled and stretched into a new
// project.
//
// Thread: the user-interface thread; playback must not read the projects.

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// Runs the in-place process of `command` on `project`: 3020 to 3023
/// ScaleProjektVolume by 1, 2, -1, -2; 33104 ReverseProjektRange; 33107 to
/// 33109 SaturateProjekt by 10, 30, 100; 33110 to 33112 ReverbProjekt of
/// size 0, 1, 2; 33113 to 33115 EchoProjekt with (4, 70), (8, 75), (16,
/// 80); 33116 to 33118 FilterProjekt with preset 0, 1, 2; 33125
/// NormalizeProjekt; 33137 SurroundProjekt. False for another command, a
/// null project, or when the progress was cancelled.
bool RunOfflineProjektProcess(ProjektInfo* project, int32_t command);

/// ResampleOrStretchProjekt for command 33133 (resample) or 33134 (time
/// stretch) by `factor`; `method` receives the method chosen. False for
/// another command, null projects, or when the progress was cancelled.
bool RunResampleOrStretch(
    ProjektInfo* source, ProjektInfo* destination, int32_t command, float factor, int32_t& method);

} // namespace vistrel
