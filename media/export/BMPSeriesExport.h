#pragma once
// The bitmap-series writer: every output frame becomes a Windows bitmap file
// of its own, named after the chosen file with the frame counter appended
// to the name part in five or more digits ("show.bmp" gives show00000.bmp,
// show00001.bmp ...); the audio is dropped. Its settings (frame size and
// rate) come from the video export settings dialog, which registers itself
// here; until one is registered the dialog cannot open and Configure reports
// cancellation, as a writer whose dialog was closed does.
//
// Thread: the user-interface thread (the render loop's).

#include "media/interfaces/ExportInterfaces.h"

#include <cstdint>
#include <string>

namespace vistrel {

struct ProjektInfo;

/// Shows the bitmap-series settings dialog for `project` and fills `info`
/// from the confirmed settings; true when confirmed.
using BitmapSeriesSettingsDialog = bool (*)(ProjektInfo* project, ExportVideoInfo* info);
/// Registers the dialog (null: none, Configure reports cancellation).
void RegisterBitmapSeriesSettingsDialog(BitmapSeriesSettingsDialog dialog);

class CBMPSeriesExport : public VideoExport {
public:
    win::HRESULT Configure(void* context, int32_t contextSize, int32_t silent, int32_t writerFlags,
        ExportSettingsBlob* settings) override;
    win::HRESULT SetAudioFormat(const WAVEFORMATEX* format, int32_t reserved) override;
    win::HRESULT GetFormats(ExportVideoInfo* info, void* audioFormat, ExportSettingsBlob* settings) override;
    win::HRESULT Open(const char* fileName, const win::BITMAPINFOHEADER* frameFormat, int64_t samplesPerFrame,
        const WAVEFORMATEX* audioFormat, int32_t pass) override;
    win::HRESULT Close() override;
    win::HRESULT WriteVideoFrame(int32_t timeFormat, int64_t frameTime, const PackedDIB* frame,
        int32_t* bytesWritten) override;
    win::HRESULT WriteAudio(int32_t timeFormat, int64_t samplePosition, const int16_t* samples,
        int32_t sampleCount, int32_t* bytesWritten) override;
    win::HRESULT Reserved10(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override;
    win::HRESULT ShowResult() override;

private:
    std::string m_baseName;
    uint64_t m_frameCounter = 0;
    ExportVideoInfo m_info;
};

/// A new bitmap-series writer with one reference, or null.
IOVVideoExport* CreateBitmapSeriesExporter();

/// The file of frame `counter` of the series named `baseName`: the counter
/// in at least five digits after the name part.
std::string BitmapSeriesFrameName(const std::string& baseName, uint64_t counter);

/// Writes `frame` as a bitmap file: the 14-byte file header ("BM", image
/// size + 54, bits at 54), then the 40-byte header and the pixel rows.
/// Nothing for a null path or frame; true when every byte was written.
bool WriteBmpFile(const char* path, const PackedDIB* frame);

} // namespace vistrel
