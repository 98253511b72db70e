/*
 * Maps a menu command to a run of the export driver, choosing the writer's factory, the save
 * dialog's filter and the file extensions. The progress object made here is passed along as the
 * driver's callback, except for full-screen playing, which renders the changed scenes and takes a
 * player function instead.
 */
#include "media/export/ExportCommands.h"

#include "controls/dialogs/ProgressDlg.h"
#include "media/export/ExportDriver.h"
#include "media/export/ExportProgress.h"
#include "media/export/ExportRun.h"
#include "media/export/SmartVideoExport.h"
#include "media/ovv/JpegVideoExport.h"
#include "media/ovv/OvvListFullScreen.h"
#include "media/writers/AVIExport.h"
#include "media/writers/mpeg/GoMotionExport.h"
#include "media/writers/wm/WMVExport.h"

namespace vistrel {

namespace {

    // Filter ids for the driver's save dialog, one per file type.
    constexpr int32_t kFilterMpeg = 175;
    constexpr int32_t kFilterAvi = 178;
    constexpr int32_t kFilterOwnVideo = 2279;
    constexpr int32_t kFilterWindowsMedia = 184;

} // namespace

win::HRESULT RunExportCommand(ProjektInfo* project, uint32_t commandId)
{
    // Declared first and so destroyed last: it outlasts the progress window and the callback that
    // refers to it.
    ExportRun const running;
    CProgressDlg1 window;
    CExportProgress progress(window);
    switch (commandId) {
    case kCmdExportBitmapSeries:
        return ExportBitmapSeries(project, &progress);
    case kCmdExportAvi:
        // Not silent: the writer asks for its settings in its dialog.
        return ExportSlideshow(project, &CreateAviExporter, kFilterAvi, ".avi", ".wav", 0, 0, nullptr, nullptr,
            nullptr, 1, 0, &progress);
    case kCmdExportOwnVideo:
        return ExportSlideshow(project, &CreateJpegVideoExporter, kFilterOwnVideo, ".ovv", ".ovv", 0, 0, nullptr,
            nullptr, nullptr, 1, 0, &progress);
    // The only writer here that gets flags of its own.
    case kCmdExportMpeg:
        return ExportSlideshow(project, &CreateGoMotionExport, kFilterMpeg, ".mpg", ".mpg", 0, kMpegFlagDvd,
            nullptr, nullptr, nullptr, 1, 0, &progress);
    // The second extension replaces the first in the save dialog when the writer's output flags
    // contain 0x80.
    case kCmdExportWindowsMedia:
        return ExportSlideshow(project, &CreateWindowsMediaExporter, kFilterWindowsMedia, ".wmv", ".WMA", 0, 0,
            nullptr, nullptr, nullptr, 1, 0, &progress);
    case kCmdPlayPreRenderedFullScreen:
        return RenderChangedScenes(project, &CreateJpegVideoExporter, &PlayOvvListFullScreen);
    default:
        return win::E_FAIL;
    }
}

} // namespace vistrel
