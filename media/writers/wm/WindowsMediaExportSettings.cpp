/*
 * Holds the settings of a Windows Media export and moves them to and from one section of the
 * program's ini file. Four groups (playlist, clip, options and web player) are copied whole by the
 * getters and setters, so a caller changes its own copy and stores it back. Loading and saving
 * walk the same two key tables for the playlist texts and player switches, and handle the
 * remaining keys one by one. Profiles are picked by index into SystemProfiles, within the count
 * taken at construction.
 */
#include "media/writers/wm/WindowsMediaExportSettings.h"

#include "platform/ProgramFolder.h"
#include "platform/win/Profile.h"

namespace vistrel {

namespace {

    // Counted in the stored form, where a line break takes two characters; the read buffer adds
    // one byte for the terminating zero.
    constexpr int kTextChars = 260;

    // Line breaks travel as the two characters "\n".
    std::string EncodeLines(const std::string& text)
    {
        std::string out;
        for (char c : text) {
            // An ini value must stay on one line. A carriage return is dropped, so "a", CR, LF,
            // "b" is stored as the four characters a\nb and comes back with a plain line feed.
            if (c == '\n')
                out += "\\n";
            else if (c != '\r')
                out += c;
        }
        return out;
    }

    std::string DecodeLines(const std::string& text)
    {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            // The length test comes before the look at the next character, so a backslash at the
            // very end is copied as it is. A backslash before anything but "n" is kept too.
            if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
                out += '\n';
                // Steps over the "n"; the loop's own increment has passed only the backslash.
                ++i;
            } else {
                out += text[i];
            }
        }
        return out;
    }

    std::string ReadText(const char* key, const std::string& ini)
    {
        char buffer[kTextChars + 1] = {};
        win::GetPrivateProfileString(kWindowsMediaExportSection, key, "", buffer, sizeof buffer, ini.c_str());
        return DecodeLines(buffer);
    }

    void WriteText(const char* key, const std::string& value, const std::string& ini)
    {
        // A null value removes the key, and ReadText then falls back to "", so an empty text
        // survives the round trip without leaving an entry. The encoded temporary lives until the
        // call has returned, which keeps its c_str() valid.
        win::WritePrivateProfileString(
            kWindowsMediaExportSection, key, value.empty() ? nullptr : EncodeLines(value).c_str(), ini.c_str());
    }

    // The fallback applies when the key is absent, so a first run without the section gets the
    // defaults.
    int32_t ReadNumber(const char* key, int32_t fallback, const std::string& ini)
    {
        return int32_t(win::GetPrivateProfileInt(kWindowsMediaExportSection, key, fallback, ini.c_str()));
    }

    bool ReadSwitch(const char* key, int32_t fallback, const std::string& ini)
    {
        // Any non-zero number counts as on, not just 1.
        return ReadNumber(key, fallback, ini) != 0;
    }

    void WriteNumber(const char* key, int32_t value, const std::string& ini)
    {
        win::WritePrivateProfileString(kWindowsMediaExportSection, key, std::to_string(value).c_str(), ini.c_str());
    }

    // The player switches stored, with their defaults when reading.
    struct StoredSwitch {
        const char* key;
        // A pointer to member lets one loop serve every switch. A new switch needs only a row in
        // the table, and loading and saving both pick it up.
        bool WebPlayerSettings::*field;
        // Used only when reading: without a "webAutoStart" key the switch comes out on, while a
        // stored 0 turns it off.
        int32_t fallback;
    };
    constexpr StoredSwitch kStoredSwitches[] = {
        { "webAnimation", &WebPlayerSettings::animationAtStart, 1 },
        { "webAudioControls", &WebPlayerSettings::audioControls, 1 },
        { "webAutoRewind", &WebPlayerSettings::autoRewind, 1 },
        { "webAutoStart", &WebPlayerSettings::autoStart, 1 },
        { "webClickToPlay", &WebPlayerSettings::clickToPlay, 0 },
        { "webContextMenu", &WebPlayerSettings::contextMenu, 0 },
        { "webControls", &WebPlayerSettings::playStopControls, 1 },
        { "webDisplay", &WebPlayerSettings::mediaProperties, 1 },
        { "webDisplayChange", &WebPlayerSettings::changeDisplaySize, 0 },
        { "webPositioning", &WebPlayerSettings::positionControls, 0 },
        { "webStatusBar", &WebPlayerSettings::statusBar, 1 },
        { "webTracker", &WebPlayerSettings::tracker, 0 },
        { "webTransparent", &WebPlayerSettings::transparentAtStart, 0 },
    };

    struct StoredText {
        const char* key;
        std::string PlaylistSettings::*field;
    };
    constexpr StoredText kStoredPlaylistTexts[] = {
        { "BannerAbstract", &PlaylistSettings::bannerAbstract },
        { "BannerURL", &PlaylistSettings::bannerGraphic },
        { "BannerLink", &PlaylistSettings::bannerLink },
        { "ShowAuthor", &PlaylistSettings::showAuthor },
        { "ShowMediaRef", &PlaylistSettings::mediaLocation },
        { "ShowLogo", &PlaylistSettings::logoGraphic },
        { "ShowCopyright", &PlaylistSettings::showCopyright },
    };

} // namespace

// A null text is stored as an empty string, since assigning a null pointer to a std::string is not
// allowed.
void CopySettingString(std::string& target, const char* text) { target = text ? text : ""; }

void FreeSettingString(std::string& target) { target.clear(); }

CBaseWMVExport::CBaseWMVExport()
{
    InitWebPlayerSettings(m_player);
    // The profiles are counted once, and only when Windows Media files can be written. The profile
    // methods compare an index with this count before they touch SystemProfiles.
    if (WindowsMediaRuntimeAvailable())
        m_profileCount = int32_t(SystemProfiles().size());
}

// Like the other pointer getters and setters here, a null argument gives E_POINTER and changes
// nothing; otherwise the whole struct is copied.
win::HRESULT CBaseWMVExport::GetClipAttributes(ClipAttributes* out) const
{
    if (!out)
        return win::E_POINTER;
    *out = m_clip;
    return win::S_OK;
}

win::HRESULT CBaseWMVExport::SetClipAttributes(const ClipAttributes* in)
{
    if (!in)
        return win::E_POINTER;
    m_clip = *in;
    return win::S_OK;
}

win::HRESULT CBaseWMVExport::GetPlaylistSettings(PlaylistSettings* out) const
{
    if (!out)
        return win::E_POINTER;
    *out = m_playlist;
    return win::S_OK;
}

win::HRESULT CBaseWMVExport::SetPlaylistSettings(const PlaylistSettings* in)
{
    if (!in)
        return win::E_POINTER;
    m_playlist = *in;
    return win::S_OK;
}

win::HRESULT CBaseWMVExport::GetExportOptions(WindowsMediaExportOptions* out) const
{
    if (!out)
        return win::E_POINTER;
    *out = m_options;
    return win::S_OK;
}

win::HRESULT CBaseWMVExport::SetExportOptions(const WindowsMediaExportOptions* in)
{
    if (!in)
        return win::E_POINTER;
    m_options = *in;
    return win::S_OK;
}

// Takes a reference, so there is no null case, and the answer is always 0.
int CBaseWMVExport::GetWebPlayerSettings(WebPlayerSettings& settings)
{
    settings = m_player;
    return 0;
}

void CBaseWMVExport::SetWebPlayerSettings(const WebPlayerSettings& settings) { m_player = settings; }

// With a count of 5, the indexes 0 to 4 are valid; 5 and -1 fail and leave name untouched.
win::HRESULT CBaseWMVExport::GetProfileName(int32_t index, std::string* name) const
{
    if (!name || index < 0 || index >= m_profileCount)
        return win::E_FAIL;
    *name = SystemProfiles()[size_t(index)].name;
    return win::S_OK;
}

// A refused index leaves the earlier selection in force. The activeProfile option is separate and
// is not updated here.
win::HRESULT CBaseWMVExport::SelectProfile(int32_t index)
{
    if (index < 0 || index >= m_profileCount)
        return win::E_FAIL;
    m_profileIndex = index;
    return win::S_OK;
}

// The stored index is checked again, so the list is not read with an index outside the count.
win::HRESULT CBaseWMVExport::GetSelectedProfile(WMProfile* profile) const
{
    if (!profile || m_profileIndex < 0 || m_profileIndex >= m_profileCount)
        return win::E_FAIL;
    *profile = SystemProfiles()[size_t(m_profileIndex)];
    return win::S_OK;
}

// Replaces the held settings with those in the ini file, so unsaved changes to the loaded values
// are lost.
void CBaseWMVExport::LoadWindowsMediaExportSettings()
{
    std::string const ini = ProgramIniPath().string();
    m_playlist = PlaylistSettings {};
    for (const StoredText& t : kStoredPlaylistTexts)
        m_playlist.*(t.field) = ReadText(t.key, ini);
    m_clip = ClipAttributes {};
    m_clip.copyright = ReadText("ClipCopyright", ini);
    m_clip.author = ReadText("ClipAuthor", ini);
    m_options.localPlaylist = ReadSwitch("localWVX", 0, ini) ? 1 : 0;
    m_options.webPlaylist = ReadSwitch("webWVX", 0, ini) ? 1 : 0;
    m_options.integrateMarkers = ReadSwitch("Scripting", 0, ini) ? 1 : 0;
    m_options.activeProfile = ReadNumber("ActiveProfile", 0, ini);
    m_options.htmlSlideshow = ReadSwitch("Slideshow", 0, ini) ? 1 : 0;
    // The defaults go in first, so player settings that have no key start from a known value and
    // not from the previous contents.
    InitWebPlayerSettings(m_player);
    m_player.title = ReadText("webTitle", ini);
    m_player.framePage = ReadText("webFName", ini);
    for (const StoredSwitch& s : kStoredSwitches)
        m_player.*(s.field) = ReadSwitch(s.key, s.fallback, ini);
}

// The clip's title and description are not written, in step with the loader, which clears them.
void CBaseWMVExport::SaveWindowsMediaExportSettings() const
{
    std::string const ini = ProgramIniPath().string();
    for (const StoredText& t : kStoredPlaylistTexts)
        WriteText(t.key, m_playlist.*(t.field), ini);
    WriteText("ClipCopyright", m_clip.copyright, ini);
    WriteText("ClipAuthor", m_clip.author, ini);
    // Switches are brought down to 1 or 0, so an option holding 7 is stored as 1. The active
    // profile below is stored as its plain number.
    WriteNumber("localWVX", m_options.localPlaylist ? 1 : 0, ini);
    WriteNumber("webWVX", m_options.webPlaylist ? 1 : 0, ini);
    WriteNumber("ActiveProfile", m_options.activeProfile, ini);
    WriteNumber("Slideshow", m_options.htmlSlideshow ? 1 : 0, ini);
    WriteText("webTitle", m_player.title, ini);
    WriteText("webFName", m_player.framePage, ini);
    for (const StoredSwitch& s : kStoredSwitches)
        WriteNumber(s.key, m_player.*(s.field) ? 1 : 0, ini);
}

} // namespace vistrel
