#pragma once
// The AVI writer object: the media writer interface over the AVI file
// module (AviFileWriter.h), configured from the shared video export
// settings, silently from its 40 settings bytes or through the settings
// dialog.
//
// One writer writes one file per Open/Close; after Close it can be
// configured silently with the same settings and opened again for the next
// part of a split export, keeping its compressor.
// Thread: the user-interface thread.

#include "media/interfaces/ExportInterfaces.h"
#include "media/writers/AviCompressors.h"

#include <string>

namespace vistrel {

/// The four-character code of the compressor a silent configuration opens.
constexpr const char* kSilentAviCompressor = "fmp4";

class CAVIExport final : public VideoExport {
public:
    CAVIExport() = default;

    /// Silent with 40 settings bytes: restores the export settings from
    /// them (the compressor gets their quality x 100) and opens the silent
    /// compressor, unless the writer, closed after a file, is configured
    /// again with the settings it has: then it keeps its compressor. Else
    /// the settings dialog. 0 with a compressor, 1 without; E_FAIL while
    /// complete and open.
    win::HRESULT Configure(void* context, int32_t contextSize, int32_t silent, int32_t writerFlags,
                           ExportSettingsBlob* settings) override;
    win::HRESULT SetAudioFormat(const WAVEFORMATEX* format, int32_t reserved) override;
    /// Also answers the settings bytes: with `data` null their size (40),
    /// with `size` 40 the bytes.
    win::HRESULT GetFormats(ExportVideoInfo* info, void* audioFormat, ExportSettingsBlob* settings) override;
    win::HRESULT Open(const char* fileName, const win::BITMAPINFOHEADER* frameFormat, int64_t samplesPerFrame,
                      const WAVEFORMATEX* audioFormat, int32_t pass) override;
    /// Completes the file. The writer is then no longer open nor complete:
    /// a second Close answers OLE_E_ADVF and writes nothing.
    win::HRESULT Close() override;
    /// Time format 4 only. The compressed bytes that reached the file are
    /// stored in `bytesWritten` (the render loop counts them towards the
    /// size limit).
    win::HRESULT WriteVideoFrame(int32_t timeFormat, int64_t frameTime, const PackedDIB* frame,
                                 int32_t* bytesWritten) override;
    win::HRESULT WriteAudio(int32_t timeFormat, int64_t samplePosition, const int16_t* samples, int32_t sampleCount,
                            int32_t* bytesWritten) override;
    win::HRESULT Reserved10(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return win::E_NOTIMPL; }
    /// Plays the file with the command of registry key HKEY_CLASSES_ROOT
    /// "avifile\Shell\Play\Command" when there is one. Always 0.
    win::HRESULT ShowResult() override;

private:
    ~CAVIExport() override;

    enum : uint32_t { kComplete = 1, kOpen = 2, kAudioSet = 4, kConfigured = 8 };
    uint32_t m_state = 0;
    bool m_closedAfterFile = false;
    // The file was refused (and the user told) since the last configuration:
    // a second open, as the export tries with another frame format, is
    // refused without a second message.
    bool m_refused = false;
    std::string m_fileName;
    ExportVideoInfo m_info;
    WAVEFORMATEX m_audioFormat;
    AviCompressor* m_compressor = nullptr;
};

/// A new AVI writer with one reference, or null.
IOVVideoExport* CreateAviExporter();

/// The play command of a command template: when it holds "%", the character
/// after the first "%" goes and every "%" becomes `fileName`; then the first
/// "/close" and the character after it go.
std::string BuildPlayCommand(std::string command, const std::string& fileName);

} // namespace vistrel
