#pragma once
// The export commands of the document: each runs the export driver with its
// writer and shows the export's progress in a progress window with Cancel.
//
// Thread: the user-interface thread.

#include "platform/win/WinTypes.h"

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// "Video as a sequence of single frames...": the bitmap-series writer.
constexpr uint32_t kCmdExportBitmapSeries = 33791;
/// "Video as DV-AVI...": the AVI writer, configured in its video export
/// settings dialog.
constexpr uint32_t kCmdExportAvi = 33599;
/// "Video as ORVEL video...": the own-format writer, configured in its
/// video export settings dialog.
constexpr uint32_t kCmdExportOwnVideo = 33611;
/// "Video as MPEG video...": the MPEG writer with the DVD preset.
constexpr uint32_t kCmdExportMpeg = 33618;
/// "Video as Windows Media...": the Windows Media writer, configured in its
/// export settings dialog.
constexpr uint32_t kCmdExportWindowsMedia = 33940;
/// "Plays the active slideshow fullscreen via DirectDraw": the changed
/// scenes are rendered into own-format pieces, which then play full screen
/// with the mixed sound.
constexpr uint32_t kCmdPlayPreRenderedFullScreen = 33612;

/// Runs the export command `commandId` on `project`. The export driver's
/// result; E_FAIL for a command that is not an export command.
win::HRESULT RunExportCommand(ProjektInfo* project, uint32_t commandId);

} // namespace vistrel
