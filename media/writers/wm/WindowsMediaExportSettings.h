#pragma once
// The settings of the Windows Media export: the clip's attributes, the
// option switches, the playlist settings and the web page player options,
// with their storage in the section "Windows Media Export" of the program's
// ini file, and the choice among the built-in profiles. `CBaseWMVExport` is
// the settings object of the export dialog (CWMVExDlg.h); the exporter keeps
// copies of its records.
//
// Thread: the user-interface thread.

#include "controls/dialogs/SmallDialogs.h"
#include "media/writers/wm/WindowsMediaProfiles.h"
#include "media/writers/wm/pages/PlaylistSettings.h"
#include "platform/win/WinTypes.h"

#include <cstdint>
#include <string>

namespace vistrel {

/// The file's "Title", "Author", "Description" and "Copyright" attributes
/// (empty: absent).
struct ClipAttributes {
    std::string title;
    std::string author;
    std::string description;
    std::string copyright;
};

struct WindowsMediaExportOptions {
    int32_t integrateMarkers = 1; ///< adds a marker stream to the profile
    int32_t localPlaylist = 0; ///< stored only
    int32_t webPlaylist = 1; ///< writes the ".wvx" playlists
    int32_t htmlSlideshow = 0; ///< writes the web pages
    int32_t activeProfile = 0; ///< index into SystemProfiles()
};

constexpr const char* kWindowsMediaExportSection = "Windows Media Export";

/// Stores a copy of `text` in `target`; null or empty leaves it absent.
void CopySettingString(std::string& target, const char* text);
/// Forgets `target`.
void FreeSettingString(std::string& target);

class CBaseWMVExport : public WebPlayerSettingsHolder {
public:
    CBaseWMVExport();
    ~CBaseWMVExport() override = default;

    win::HRESULT GetClipAttributes(ClipAttributes* out) const;
    win::HRESULT SetClipAttributes(const ClipAttributes* in);
    win::HRESULT GetPlaylistSettings(PlaylistSettings* out) const;
    win::HRESULT SetPlaylistSettings(const PlaylistSettings* in);
    win::HRESULT GetExportOptions(WindowsMediaExportOptions* out) const;
    win::HRESULT SetExportOptions(const WindowsMediaExportOptions* in);
    /// The web page player options (0 = given).
    int GetWebPlayerSettings(WebPlayerSettings& settings) override;
    void SetWebPlayerSettings(const WebPlayerSettings& settings) override;

    /// The number of profiles offered: the built-in list, none when this
    /// FFmpeg cannot write Windows Media files.
    int32_t GetProfileCount() const { return m_profileCount; }
    /// E_FAIL for an index not below the count.
    win::HRESULT GetProfileName(int32_t index, std::string* name) const;
    /// Makes profile `index` current; E_FAIL (current unchanged) as above.
    win::HRESULT SelectProfile(int32_t index);
    /// The current profile; E_FAIL when none is.
    win::HRESULT GetSelectedProfile(WMProfile* profile) const;
    int32_t SelectedProfileIndex() const { return m_profileIndex; }

    /// Reads the ini section: every record replaced, keys absent give the
    /// defaults.
    void LoadWindowsMediaExportSettings();
    /// Writes the ini section (absent texts remove their keys; the marker
    /// option is not stored).
    void SaveWindowsMediaExportSettings() const;

protected:
    ClipAttributes m_clip;
    PlaylistSettings m_playlist;
    WebPlayerSettings m_player;
    WindowsMediaExportOptions m_options;

private:
    int32_t m_profileIndex = -1;
    int32_t m_profileCount = 0;
};

} // namespace vistrel
