#pragma once
// The Windows Media writer behind the media writer interface: configured
// silently with a rates word that selects one of seven fixed stream sets
// (web publishing and the e-mail clip), or through the Windows Media export
// settings dialog, which offers the built-in profiles and the clip's
// attributes, playlist and web page options. It writes the file through
// AsfFileWriter.h and, with those options, the ".wvx" playlists and the web
// pages beside it, and can show the result.
//
// Thread: the user-interface thread.

#include "media/interfaces/ExportInterfaces.h"
#include "media/writers/wm/AsfFileWriter.h"
#include "media/writers/wm/WindowsMediaExportSettings.h"

#include <optional>
#include <string>

namespace vistrel {

/// The output kind a Windows Media writer reports.
constexpr int32_t kOutputKindWindowsMedia = 32;
/// Message 400: this FFmpeg cannot write Windows Media files.
constexpr long kMsgNoWindowsMediaRuntime = 400;

class CWMVExport final : public VideoExport {
public:
    CWMVExport();

    /// Silent: the stream set of the rates word `writerFlags` (E_FAIL for
    /// a word outside the table); the playlist and page options cleared.
    /// Otherwise the settings dialog (E_FAIL when cancelled). Message 400
    /// and E_FAIL when Windows Media files cannot be written at all.
    win::HRESULT Configure(void* context, int32_t contextSize, int32_t silent, int32_t writerFlags,
        ExportSettingsBlob* settings) override;
    /// Any non-null format is accepted and nothing is stored.
    win::HRESULT SetAudioFormat(const WAVEFORMATEX* format, int32_t reserved) override;
    /// Kind 32; flag 0x80 for a sound-only profile (with 1 when the local
    /// test playlist was written); the profile's size and rate (320 x 240
    /// at 25 without pictures); whole frames. OLE_E_ADVF before Configure.
    win::HRESULT GetFormats(ExportVideoInfo* info, void* audioFormat, ExportSettingsBlob* settings) override;
    /// Writes the playlists and pages the options ask for, then starts the
    /// file. Frames must be uncompressed RGB (a compressed format such as
    /// YUY2 is refused, so that the render loop hands RGB frames).
    win::HRESULT Open(const char* fileName, const win::BITMAPINFOHEADER* frameFormat, int64_t samplesPerFrame,
        const WAVEFORMATEX* audioFormat, int32_t pass) override;
    /// Completes the file. Idempotent: once closed, Close does nothing and
    /// answers 0; E_FAIL before Configure.
    win::HRESULT Close() override;
    win::HRESULT WriteVideoFrame(int32_t timeFormat, int64_t frameTime, const PackedDIB* frame,
        int32_t* bytesWritten) override;
    win::HRESULT WriteAudio(int32_t timeFormat, int64_t samplePosition, const int16_t* samples, int32_t sampleCount,
        int32_t* bytesWritten) override;
    win::HRESULT Reserved10(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return win::E_NOTIMPL; }
    /// With the HTML slideshow option the frameset page opens in the
    /// desktop's browser; otherwise the desktop's player plays the local
    /// test playlist (when written) or the file. E_FAIL when the page's
    /// name cannot be made.
    win::HRESULT ShowResult() override;

    /// The settings the exporter holds (copies of the dialog's).
    CBaseWMVExport& ExportSettings() { return m_settings; }
    /// The largest frame number or sample position written.
    uint64_t LargestPosition() const { return m_largestPosition; }
    /// The profile chosen by Configure.
    const std::optional<WMProfile>& Profile() const { return m_profile; }

private:
    ~CWMVExport() override;
    void ResetWriterState();

    enum : uint32_t { kConfigured = 1, kLocalPlaylistWritten = 4 };
    uint32_t m_state = 0;
    std::string m_fileName;
    std::optional<WMProfile> m_profile;
    double m_frameRate = 25.0;
    int32_t m_width = 320;
    int32_t m_height = 240;
    WAVEFORMATEX m_audioFormat {};
    uint64_t m_largestPosition = 0;
    AsfFileWriter m_file;
    CBaseWMVExport m_settings;
};

/// A new Windows Media writer with one reference, or null.
IOVVideoExport* CreateWindowsMediaExporter();

} // namespace vistrel
