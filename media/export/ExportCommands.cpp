#include "media/export/ExportCommands.h"

#include "controls/dialogs/ProgressDlg.h"
#include "media/export/ExportDriver.h"
#include "media/export/ExportProgress.h"
#include "media/writers/AVIExport.h"
#include "media/writers/VideoExportSettings.h"
#include "media/writers/mpeg/GoMotionExport.h"

namespace vistrel {

namespace {

    constexpr int32_t kFilterMpeg = 175;
    constexpr int32_t kFilterAvi = 178;

    // The AVI writer's settings as they stand, for a configuration without
    // its dialog.
    ExportSettingsBlob* CurrentAviSettings()
    {
        auto* blob = new ExportSettingsBlob;
        auto* bytes = new uint8_t[kVideoExportSettingsBytes];
        EncodeVideoExportSettings(ExportSettings(), bytes);
        blob->data = bytes;
        blob->size = kVideoExportSettingsBytes;
        return blob;
    }

} // namespace

win::HRESULT RunExportCommand(ProjektInfo* project, uint32_t commandId)
{
    CProgressDlg1 window;
    CExportProgress progress(window);
    switch (commandId) {
    case kCmdExportBitmapSeries:
        return ExportBitmapSeries(project, &progress);
    case kCmdExportAvi:
        // The settings dialog of the AVI writer is not there yet: the export
        // takes the stored settings.
        return ExportSlideshow(project, &CreateAviExporter, kFilterAvi, ".avi", ".wav", 1, 0, nullptr,
            &CurrentAviSettings, nullptr, 1, 0, &progress);
    case kCmdExportMpeg:
        return ExportSlideshow(project, &CreateGoMotionExport, kFilterMpeg, ".mpg", ".mpg", 0, kMpegFlagDvd,
            nullptr, nullptr, nullptr, 1, 0, &progress);
    default:
        return win::E_FAIL;
    }
}

} // namespace vistrel
