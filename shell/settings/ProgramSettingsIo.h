#pragma once
// Reading the program settings from the ini file at start-up and writing
// back at exit what changed since (vistrel::Settings() against
// vistrel::ProgramSettingsSnapshot()).
//
// Reading gives every missing key its default, checks and creates the
// working folders, writes a few keys back at once (so they are in the file
// even after a crash) and takes the snapshot. Writing stores the keys whose
// fields differ from the snapshot, the keys written every time, and the
// orderly-exit marker "NormalAbort" = 1.
//
// Single-line texts (folders, names, program paths) are read raw, without
// the line-break escape, so a stored "\n" in a path is kept as written.
//
// Thread: the user-interface thread.

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <optional>

namespace shell {

class CRud4App;

/// The application font's description, laid out as a LOGFONT.
struct FontDescription {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char lfFaceName[32] = {};
};

/// What reading and writing the settings need of the audio playback, the
/// video monitor and the time display. Until those subsystems register their
/// own, the default knows no sound device and no DirectSound driver, reports
/// the mixer window and the video monitor closed, and keeps the SMPTE type
/// it is given as the time display's.
class ProgramSettingsPeers {
public:
    virtual ~ProgramSettingsPeers() = default;
    /// When `device` lists no formats, replaces it with the first device
    /// below `deviceCount` that does; true when it was replaced.
    virtual bool ValidatePlayDevice(int32_t& device, int32_t deviceCount);
    /// The GUID of the second entry of the DirectSound driver table (the
    /// first device after the primary driver); none with fewer than two.
    virtual std::optional<win::GUID> SecondDirectSoundDriver();
    /// True when the mixer window exists or its open flag is set.
    virtual bool IsMixerWindowOpen();
    /// True when the video monitor window exists.
    virtual bool IsVideoMonitorShown();
    /// The time display's SMPTE type.
    virtual int32_t SmpteType();
    virtual void SetSmpteType(int32_t type);

private:
    int32_t m_smpteType = 4;
};

/// The registered peers, or the default.
ProgramSettingsPeers& SettingsPeers();
/// Registers `peers` (not owned; they must outlive their registration). Null
/// restores the default.
void RegisterProgramSettingsPeers(ProgramSettingsPeers* peers);

/// Reads every program setting into vistrel::Settings() through `app`, over
/// the built-in defaults the settings already hold, then takes the snapshot.
/// Sets `font` to the built-in application font (Arial, 13, weight 400); the
/// ini file is not consulted for it and `fontSection` is not used. Uses the
/// engine state, when there is one, for the wave-out device count, the page
/// limit and the video stretch threshold. Creates missing working folders in
/// the program folder and writes "AlwaysSnapToFrames",
/// "ShowAllFilesInExplorer", "PlayWhileRecord" and
/// "VideoRenderStretchThreshold" back at once. Called once at start-up.
void ReadProgramSettings(CRud4App& app, const char* fontSection, FontDescription& font);

/// Writes the settings at exit: the flag bits of the mixer window and the
/// video monitor are brought up to date, the SMPTE type is taken from the
/// time display, then every stored field that differs from the snapshot is
/// written, followed by "NormalAbort" = 1, the DirectSound driver GUID, the
/// recent format folders, the two decoder precisions and "Logging". The
/// fields of `font` that differ from `fontAtStart` go to `fontSection`, and
/// `fontAtStart` is updated. Called once at exit.
void WriteProgramSettings(CRud4App& app, const char* fontSection, const FontDescription& font,
                          FontDescription& fontAtStart);

}  // namespace shell
