/*
 * Drives one Windows Media export as a small state machine. Configure settles a profile and sets
 * the configured bit that GetFormats, Open and Close insist on; Open writes the companion pages
 * and starts m_file, and the two write calls feed it until Close. Whether a file is running is
 * asked of m_file, not of m_state, so the writer can be opened again after Close with the same
 * profile. The options held in m_settings steer both Open and ShowResult.
 */
#include "media/writers/wm/WMVExport.h"

#include "engine/core/Messages.h"
#include "media/export/ExportStaging.h"
#include "media/writers/wm/CWMVExDlg.h"
#include "media/writers/wm/pages/WindowsMediaPages.h"
#include "platform/desktop/ProgramLauncher.h"
#include "resources/StringTable.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vistrel {

namespace {

    // The refusal of an input format the writer cannot take.
    constexpr win::HRESULT kInvalidInputFormat = win::HRESULT(0xC00D0BB8);

} // namespace

CWMVExport::CWMVExport() = default;

CWMVExport::~CWMVExport()
{
    // Only an open file is finished; a closed writer has nothing to do.
    if (m_file.IsOpen())
        Close();
}

// Brings back the values from before the first Configure. m_settings and m_fileName are left
// alone, so the options and clip attributes survive into the next Configure.
void CWMVExport::ResetWriterState()
{
    m_file.Abort();
    m_profile.reset();
    m_frameRate = 25.0;
    m_width = 320;
    m_height = 240;
    m_audioFormat = WAVEFORMATEX {};
    m_largestPosition = 0;
    m_state = 0;
}

// The choice is built in a local profile and moved into m_profile only after the last check. A
// refusal or a cancelled dialog therefore leaves m_state at 0, and Open fails until a later
// Configure succeeds.
win::HRESULT CWMVExport::Configure(void* context, int32_t, int32_t silent, int32_t writerFlags, ExportSettingsBlob*)
{
    if (m_state & kConfigured)
        ResetWriterState();
    if (!WindowsMediaRuntimeAvailable()) {
        MessageBoxText(res::StringOrError(uint32_t(kMsgNoWindowsMediaRuntime)).c_str());
        return win::E_FAIL;
    }
    std::optional<WMProfile> profile;
    if (silent) {
        profile = SilentProfile(uint32_t(writerFlags));
        if (!profile)
            return win::E_FAIL;
        // The options are read, changed and stored back as a whole, so activeProfile keeps its
        // value while the four switches go off.
        WindowsMediaExportOptions options;
        m_settings.GetExportOptions(&options);
        options.integrateMarkers = 0;
        options.localPlaylist = 0;
        options.webPlaylist = 0;
        options.htmlSlideshow = 0;
        m_settings.SetExportOptions(&options);
    } else {
        profile = RunWindowsMediaExportDialog(m_settings, static_cast<ProjektInfo*>(context));
        if (!profile)
            return win::E_FAIL;
        WindowsMediaExportOptions options;
        m_settings.GetExportOptions(&options);
        // The marker stream takes no data: nothing is ever written to it.
        profile->script = options.integrateMarkers != 0;
    }
    // Sound is mandatory: a profile with pictures but 0 channels is refused as well.
    if (profile->channels < 1 || profile->sampleRate <= 0)
        return win::E_FAIL;
    // For a sound-only profile the size and rate stay at 320 x 240 and 25, set by the field
    // initialisers or by the reset above.
    if (profile->HasVideo()) {
        m_frameRate = double(profile->framesPerSecond);
        m_width = profile->width;
        m_height = profile->height;
    }
    m_profile = std::move(profile);
    m_state = kConfigured;
    return win::S_OK;
}

// The format that counts is the one handed to Open, which checks it and keeps a copy.
win::HRESULT CWMVExport::SetAudioFormat(const WAVEFORMATEX* format, int32_t)
{
    return format ? win::S_OK : win::E_FAIL;
}

win::HRESULT CWMVExport::GetFormats(ExportVideoInfo* info, void*, ExportSettingsBlob*)
{
    if (!(m_state & kConfigured))
        return win::OLE_E_ADVF;
    // A null info succeeds once configured, so a caller can use it just to ask whether Configure
    // has been done.
    if (!info)
        return win::S_OK;
    info->outputKind = kOutputKindWindowsMedia;
    info->outputFlags = 0;
    // The two bits are independent: a sound-only profile whose local playlist was written gives
    // 0x80 | 1 = 0x81.
    if (!m_profile->HasVideo())
        info->outputFlags |= 0x80;
    if (m_state & kLocalPlaylistWritten)
        info->outputFlags |= 1;
    info->frameRect = { 0, 0, m_width, m_height };
    info->framesPerSecond = m_frameRate;
    info->frameMode = 1;
    return win::S_OK;
}

win::HRESULT CWMVExport::Open(const char* fileName, const win::BITMAPINFOHEADER* frameFormat, int64_t,
    const WAVEFORMATEX* audioFormat, int32_t)
{
    if (!(m_state & kConfigured) || !fileName)
        return win::E_FAIL;
    m_file.Abort();
    m_fileName = fileName;

    // The playlists and pages beside the file; their failures do not stop
    // the export.
    WindowsMediaExportOptions options;
    PlaylistSettings playlist;
    WebPlayerSettings player;
    m_settings.GetExportOptions(&options);
    m_settings.GetPlaylistSettings(&playlist);
    m_settings.GetWebPlayerSettings(player);
    WindowsMediaPageInput const pages { m_fileName, PlacedPathOf(m_fileName), &playlist, &player, &options };
    if (options.webPlaylist) {
        // The local playlist needs webPlaylist on and htmlSlideshow off. Its bit is set only when
        // the write succeeded, because ShowResult opens that playlist in place of the media file.
        if (!options.htmlSlideshow && WritePlaylist(pages, true) == win::S_OK)
            m_state |= kLocalPlaylistWritten;
        WritePlaylist(pages, false);
    }
    if (options.htmlSlideshow)
        WriteWebPages(pages);

    // WriteAudio hands over int16_t samples, so no other sample width can be taken.
    if (!audioFormat || audioFormat->wBitsPerSample != 16)
        return win::E_FAIL;
    m_audioFormat = *audioFormat;
    // The picture format matters only to a profile with pictures; a sound-only export may pass a
    // null frameFormat.
    if (m_profile->HasVideo()) {
        if (!frameFormat || frameFormat->biCompression != 0
            || (frameFormat->biBitCount != 24 && frameFormat->biBitCount != 32))
            return kInvalidInputFormat;
    }
    ClipAttributes clip;
    m_settings.GetClipAttributes(&clip);
    WMAttributes const attributes { clip.title, clip.author, clip.copyright, clip.description };
    std::string error;
    if (!m_file.Open(m_fileName, *m_profile, m_audioFormat, attributes, &error)) {
        MessageBoxText(error.c_str());
        return win::E_FAIL;
    }
    m_largestPosition = 0;
    return win::S_OK;
}

// m_state is not changed here: the configured bit allows another Open, and the playlist bit is
// still needed by ShowResult.
win::HRESULT CWMVExport::Close()
{
    if (!(m_state & kConfigured))
        return win::E_FAIL;
    if (!m_file.IsOpen())
        return win::S_OK;
    return m_file.Close() ? win::S_OK : win::E_FAIL;
}

win::HRESULT CWMVExport::WriteVideoFrame(int32_t, int64_t frameTime, const PackedDIB* frame, int32_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    if (!m_file.IsOpen())
        return win::OLE_E_ADVF;
    // Frames for a sound-only profile are dropped with success, so a caller that sends pictures
    // anyway is not stopped.
    if (!m_profile->HasVideo())
        return win::S_OK;
    // The file takes a 32-bit frame number, so the low half of frameTime is passed on, while
    // m_largestPosition below keeps the full value.
    if (!m_file.WriteVideo(frame, uint32_t(uint64_t(frameTime) & 0xFFFFFFFFu)))
        return win::E_FAIL;
    m_largestPosition = std::max(m_largestPosition, uint64_t(frameTime));
    return win::S_OK;
}

win::HRESULT CWMVExport::WriteAudio(int32_t, int64_t samplePosition, const int16_t* samples, int32_t sampleCount,
    int32_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    if (!m_file.IsOpen())
        return win::OLE_E_ADVF;
    if (!m_file.WriteAudio(samples, sampleCount))
        return win::E_FAIL;
    // Frame numbers and sample positions share this one maximum. After frame 250 and sample
    // position 441000 it holds 441000.
    m_largestPosition = std::max(m_largestPosition, uint64_t(samplePosition));
    return win::S_OK;
}

win::HRESULT CWMVExport::ShowResult()
{
    WindowsMediaExportOptions options;
    m_settings.GetExportOptions(&options);
    std::string const placed = PlacedPathOf(m_fileName);
    if (options.htmlSlideshow) {
        WebPlayerSettings player;
        m_settings.GetWebPlayerSettings(player);
        std::string const page = MakePageName(player.framePage, placed);
        if (page.empty())
            return win::E_FAIL;
        OpenWithDesktop(page);
        return win::S_OK;
    }
    // An empty placed path opens nothing and still counts as success.
    if (!placed.empty())
        OpenWithDesktop((m_state & kLocalPlaylistWritten) ? MakePlaylistName(true, placed) : placed);
    return win::S_OK;
}

IOVVideoExport* CreateWindowsMediaExporter() { return new (std::nothrow) CWMVExport; }

} // namespace vistrel
