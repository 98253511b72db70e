/*
 * Moves the program settings between the ini file and the global settings object.
 * ReadProgramSettings fills the fields, falling back on defaults from the settings themselves, the
 * registry or the program folder, and then copies the result into a snapshot. WriteProgramSettings
 * compares the live settings with that snapshot and writes mainly what differs, so a read has to
 * come before a write. State owned by other parts of the program, such as open windows and the
 * SMPTE type, comes through a replaceable peers object that has harmless defaults.
 */
#include "shell/settings/ProgramSettingsIo.h"

#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "platform/OwnerOnlyFile.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "platform/win/Registry.h"
#include "shell/settings/ProgramSettingsIoFolders.h"
#include "shell/app/Rud4App.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace shell {

namespace {

using vistrel::ProgramSettings;
using vistrel::kSettingsTextMax;

ProgramSettingsPeers s_defaultPeers;
// Null means that s_defaultPeers answers; SettingsPeers makes the choice at each call.
ProgramSettingsPeers* s_peers = nullptr;

// Stored in the ini file; never renamed.
constexpr const char* kFactors = "Factors";
constexpr const char* kSpecial = "Special";
constexpr const char* kPaths = "Paths";
constexpr const char* kVideoCapture = "VideoCapture";
constexpr const char* kVideoCache = "VideoCache";
constexpr const char* kFtpSites = "FtpSites";
constexpr const char* kVideoSettings = "Video Settings";
constexpr const char* kSync = "Sync";
constexpr const char* kColors = "Colors";
constexpr const char* kRecord = "Record";
constexpr const char* kProject = "Project";
constexpr const char* kDirectSoundGuid = "DS-Treiber GUID";
constexpr const char* kJpgPerformance = "JpgPerformance";
// The default text for CaptureDirectory. Getting it back from the ini file tells
// ReadProgramSettings that no folder has been stored yet.
constexpr const char* kNotYetInitialized = "NotYetInitialized";
// Upper bound of the recent folders read back: the keys end in 0 to 15.
constexpr int kRecentFolderKeys = 16;
constexpr const char* kFtpSiteKeys[4] = { "FtpSite1", "FtpSite2", "FtpSite3", "FtpSite4" };
constexpr const char* kData4Keys[8] = { "Data4_1", "Data4_2", "Data4_3", "Data4_4",
                                        "Data4_5", "Data4_6", "Data4_7", "Data4_8" };

// Registry entries that name programs; read only.
constexpr const char* kProductKey = "Software\\Orvel\\Vistrel";
constexpr const char* kPhotoEditorValue = "PhotoEditorPath";
constexpr const char* kEncoderAppPathKey = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Mpeg2enc.exe";
// The external MPEG-2 encoder's program name when the registry names none.
constexpr const char* kEncoderProgramName = "mpeg2enc";

// The keys that are written at exit only when their field changed.
struct IntKey {
    const char* section;
    const char* key;
    // A pointer to member lets one row address the same field in the live settings and in the
    // snapshot.
    int32_t ProgramSettings::*field;
};
struct TextKey {
    const char* section;
    const char* key;
    std::string ProgramSettings::*field;
};
struct RectKey {
    const char* section;
    const char* prefix;  // the key names append "Left", "Top", "Right", "Bottom"
    win::RECT ProgramSettings::*field;
};

// Section and key must match the ones ReadProgramSettings uses for the same field, and that read
// must come before the snapshot. Otherwise the value is written under a key that is not read back,
// or is compared with a stale start value.
const IntKey kChangedInts[] = {
    { kFactors, "StudioBuffer", &ProgramSettings::StudioBuffer },
    { kFactors, "StudioBufferDirectSound", &ProgramSettings::StudioBufferDirectSound },
    { kFactors, "PlayBufferNumber", &ProgramSettings::PlayBufferNumber },
    { kFactors, "TestBuffer1", &ProgramSettings::TestBuffer1 },
    { kFactors, "TestBuffer2", &ProgramSettings::TestBuffer2 },
    { kFactors, "MaxWaveLen", &ProgramSettings::MaxWaveLen },
    { kFactors, "Flags", &ProgramSettings::Flags },
    { kFactors, "Flags2", &ProgramSettings::Flags2 },
    { kFactors, "FlagsZoom", &ProgramSettings::FlagsZoom },
    { kFactors, "AVICompressor", &ProgramSettings::AVICompressor },
    { kSpecial, "PlayDevice", &ProgramSettings::PlayDevice },
    { kSpecial, "MidiPlayDevice", &ProgramSettings::MidiPlayDevice },
    { kSpecial, "RecordDevice", &ProgramSettings::RecordDevice },
    { kSpecial, "ExternAVIEncoderOn", &ProgramSettings::ExternAVIEncoderOn },
    { kVideoCache, "Width", &ProgramSettings::VideoCacheWidth },
    { kVideoCache, "Height", &ProgramSettings::DefaultTrackHeightSetting },
    { kFtpSites, "SavePasswd", &ProgramSettings::SavePasswd },
    { kSync, "SyncSMPTEType", &ProgramSettings::SyncSMPTEType },
    { kColors, "Grid", &ProgramSettings::GridColor },
    { kColors, "TimeWindowFont", &ProgramSettings::TimeWindowFont },
    { kColors, "TimeWindowBack", &ProgramSettings::TimeWindowBack },
    { kColors, "TimeWindowFlags", &ProgramSettings::TimeWindowFlags },
    { kRecord, "HD", &ProgramSettings::RecordHD },
    { kRecord, "Samplingrate", &ProgramSettings::RecordSampleRate },
    { kRecord, "Mono", &ProgramSettings::RecordMono },
    { kProject, "DrawMode", &ProgramSettings::ProjectDrawMode },
    { kProject, "TrackNumber", &ProgramSettings::ProjectTrackChoice },
    { kProject, "Volume", &ProgramSettings::ProjectVolumeChoice },
    { kProject, "UseProperties", &ProgramSettings::ProjectUseProperties },
    { kProject, "AutoSaveActive", &ProgramSettings::ProjectAutoSave },
};

// Only folders listed here are stored at exit. Others that ReadProgramSettings takes from the
// Paths section, such as BorderDirectory and VisualsDirectory, are read from the ini file but not
// written back.
const TextKey kChangedTexts[] = {
    { kPaths, "ImportDirectory1", &ProgramSettings::ImportDirectory1 },
    { kPaths, "ImportDirectory2", &ProgramSettings::ImportDirectory2 },
    { kPaths, "AlternateImportDirectory", &ProgramSettings::AlternateImportDirectory },
    { kPaths, "ExportDirectory", &ProgramSettings::ExportDirectory },
    { kPaths, "UserImportDirectory1", &ProgramSettings::UserImportDirectory1 },
    { kPaths, "UserImportDirectory2", &ProgramSettings::UserImportDirectory2 },
    { kPaths, "UserImportDirectory3", &ProgramSettings::UserImportDirectory3 },
    { kPaths, "VipDirectory", &ProgramSettings::VipDirectory },
    { kPaths, "HDDirectory", &ProgramSettings::HDDirectory },
    { kPaths, "AltHDDirectory", &ProgramSettings::AltHDDirectory },
    { kPaths, "TakeDirectory", &ProgramSettings::TakeDirectory },
    { kPaths, "InternetDirectory", &ProgramSettings::InternetDirectory },
    { kPaths, "SoundPoolHDDirectory", &ProgramSettings::SoundPoolHDDirectory },
    { kPaths, "ExternalProgramName1", &ProgramSettings::ExternalProgramName1 },
    { kPaths, "ExternAVIEncoderPath", &ProgramSettings::ExternAVIEncoderPath },
    { kVideoCapture, "CaptureDirectory", &ProgramSettings::CaptureDirectory },
    { kProject, "Path", &ProgramSettings::ProjectPath },
    { kProject, "Name", &ProgramSettings::ProjectName },
};

const RectKey kChangedRects[] = {
    { kFactors, "SmallMixerWindow", &ProgramSettings::SmallMixerWindow },
    { kFactors, "TransportWindow", &ProgramSettings::TransportWindow },
};

// Texts hold at most 259 bytes; a longer one is cut on a UTF-8 boundary.
std::string CutText(std::string text)
{
    // A character that straddles the limit goes as a whole: 258 plain letters followed by a
    // two-byte character come to 260 bytes and are cut to 258, not 259.
    text.resize(vistrel::Utf8CutLength(text, kSettingsTextMax));
    return text;
}

// Single-line texts are read without the line-break escape, which would
// turn the "\n" of a path such as "/home/me/new/" into a line break.
std::string ReadText(CRud4App& app, const char* section, const char* key, const std::string& defaultText)
{
    // One byte more than the longest text, for the terminator.
    char buffer[kSettingsTextMax + 1] = {};
    uint32_t const length = app.GetIniText(section, key, defaultText.c_str(), buffer, sizeof buffer);
    return std::string(buffer, length);
}

std::string ProgramFolderText()
{
    // The result ends in a slash, so callers append a name directly: "/opt/app" becomes
    // "/opt/app/", and with "Takes/" it gives "/opt/app/Takes/".
    std::string folder = vistrel::ProgramFolder().string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// Folds only the letters A to Z, whatever the locale. Bytes of other UTF-8 characters must be
// identical, so an accented capital does not equal its small letter.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] + 32) : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// Reads a text value from the local machine's registry branch in two steps: first its type and
// size, then the data into a buffer of that size. A missing key or value, another type than
// REG_SZ, or an empty value gives an empty text. An empty value name asks for the key's default
// value.
std::string QueryRegistryText(const char* subKey, const char* valueName)
{
    win::HKEY key = nullptr;
    if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, subKey, &key) != win::ERROR_SUCCESS)
        return {};
    std::string text;
    win::DWORD type = 0;
    win::DWORD size = 0;
    if (win::RegQueryValueEx(key, valueName, &type, nullptr, &size) == win::ERROR_SUCCESS && type == win::REG_SZ
        && size > 0) {
        std::vector<win::BYTE> data(size);
        // Registry text need not end in a zero byte, so strnlen stops at the first zero or at the
        // size returned, whichever comes first.
        if (win::RegQueryValueEx(key, valueName, &type, data.data(), &size) == win::ERROR_SUCCESS)
            text.assign(reinterpret_cast<const char*>(data.data()), strnlen(reinterpret_cast<const char*>(data.data()), size));
    }
    // Reached by success and failure alike once the key is open, so the handle is not leaked.
    win::RegCloseKey(key);
    return CutText(std::move(text));
}

// The executable that a bare program name runs, searched along the PATH as
// a command would be; a name with a '/' is taken as it is. Nothing is run.
std::string FindProgramOnPath(const std::string& name)
{
    // An empty name comes back empty, which callers read as no program.
    if (name.empty() || name.find('/') != std::string::npos)
        return name;
    const char* path = std::getenv("PATH");
    // An unset PATH counts as an empty one: the loop makes a single pass, finds no folder and
    // returns an empty text.
    std::string_view rest = path ? path : "";
    while (true) {
        size_t const colon = rest.find(':');
        // Without a further colon the count is npos and substr takes all that is left, so the last
        // folder is tried before the loop ends. "/usr/bin:/opt/bin" is tried as "/usr/bin", then
        // as "/opt/bin".
        std::string_view const folder = rest.substr(0, colon);
        // An empty element, as between the colons of "/bin::/opt", is skipped and does not stand
        // for the current folder.
        if (!folder.empty()) {
            std::string candidate = std::string(folder) + "/" + name;
            std::error_code error;
            // A folder can carry the execute bit too, so access alone would accept it; the
            // regular-file test rules it out. The overload with an error code keeps an unreadable
            // PATH entry from throwing.
            if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0)
                return CutText(std::move(candidate));
        }
        if (colon == std::string_view::npos)
            return {};
        rest.remove_prefix(colon + 1);
    }
}

// The encoder the registry names (a bare name is looked up on the PATH),
// else the encoder's usual program name when it is on the PATH, else none.
std::string ExternalEncoderDefault()
{
    std::string const registered = QueryRegistryText(kEncoderAppPathKey, "");
    if (!registered.empty()) {
        // A registered name that is not found on the PATH is still returned as it stands, so the
        // registry's choice wins over the usual program name even when it cannot be located now.
        std::string found = FindProgramOnPath(registered);
        return found.empty() ? registered : found;
    }
    return FindProgramOnPath(kEncoderProgramName);
}

// The built-in application font; the ini file has no say in it.
FontDescription BuiltInFont()
{
    FontDescription font;
    font.lfHeight = 13;
    font.lfWeight = 400;
    std::strcpy(font.lfFaceName, "Arial");
    return font;
}

// An empty Data1 decides that no driver was stored; the other parts are not looked at then. The
// peers' second driver is taken instead, or a zeroed GUID when they have none.
void ReadGuid(CRud4App& app, ProgramSettings& s)
{
    std::string const data1 = ReadText(app, kDirectSoundGuid, "Data1", "");
    if (data1.empty()) {
        s.DirectSoundDriverChoice = SettingsPeers().SecondDirectSoundDriver().value_or(win::GUID {});
        return;
    }
    win::GUID guid;
    // WriteGuid stores Data1 as a signed number, so the upper half of its range appears negative
    // in the file. 0x80000000 is written as -2147483648, and the cast brings back the same 32
    // bits.
    guid.Data1 = uint32_t(std::strtol(data1.c_str(), nullptr, 10));
    guid.Data2 = uint16_t(app.GetIniInt(kDirectSoundGuid, "Data2", 0));
    guid.Data3 = uint16_t(app.GetIniInt(kDirectSoundGuid, "Data3", 0));
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = uint8_t(app.GetIniInt(kDirectSoundGuid, kData4Keys[i], 0));
    s.DirectSoundDriverChoice = guid;
}

// Writes the parts in the form ReadGuid expects. After this Data1 is no longer empty, so later
// starts take the stored driver and do not ask the peers.
void WriteGuid(CRud4App& app, const win::GUID& guid)
{
    app.WriteIniLong(kDirectSoundGuid, "Data1", int32_t(guid.Data1));
    app.WriteIniInt(kDirectSoundGuid, "Data2", guid.Data2);
    app.WriteIniInt(kDirectSoundGuid, "Data3", guid.Data3);
    for (int i = 0; i < 8; ++i)
        app.WriteIniInt(kDirectSoundGuid, kData4Keys[i], guid.Data4[i]);
}

// Writes only the font fields that differ from fontAtStart. A height of 0 stops after the height
// itself, leaving the other font keys in the file untouched.
void WriteChangedFont(CRud4App& app, const char* section, const FontDescription& font,
                      FontDescription& fontAtStart)
{
    if (font.lfHeight != fontAtStart.lfHeight)
        app.WriteIniInt(section, "Height", font.lfHeight);
    if (font.lfHeight != 0) {
        if (font.lfWeight != fontAtStart.lfWeight)
            app.WriteIniInt(section, "Weight", font.lfWeight);
        if (font.lfItalic != fontAtStart.lfItalic)
            app.WriteIniInt(section, "Italic", font.lfItalic);
        if (font.lfUnderline != fontAtStart.lfUnderline)
            app.WriteIniInt(section, "Underline", font.lfUnderline);
        if (font.lfPitchAndFamily != fontAtStart.lfPitchAndFamily)
            app.WriteIniInt(section, "PitchAndFamily", font.lfPitchAndFamily);
        // The face name is an array of fixed size that may be full and lack a terminator, so both
        // the comparison and the copy are bounded by that size.
        if (std::strncmp(font.lfFaceName, fontAtStart.lfFaceName, sizeof font.lfFaceName) != 0) {
            std::string const face(font.lfFaceName, strnlen(font.lfFaceName, sizeof font.lfFaceName));
            app.WriteIniString(section, "FaceName", face.c_str());
        }
    }
    // Makes the written font the new starting point, so a second call with the same font writes
    // nothing.
    fontAtStart = font;
}

// A site entry "address user password" whose password field is not empty:
// the password was saved.
bool HoldsSavedPassword(const std::string& entry)
{
    // The second space marks the start of the password. In "host user pw" the spaces are at 4 and
    // 9, and 10 is below the length 12, so a password is there. "host user " has length 10 and
    // holds none.
    size_t const first = entry.find(' ');
    // Without a first space the search is not repeated: first + 1 would wrap from npos to 0 and
    // start again at the beginning.
    size_t const second = first == std::string::npos ? first : entry.find(' ', first + 1);
    return second != std::string::npos && second + 1 < entry.size();
}

}  // namespace

// The default leaves the device number as it is, so ReadProgramSettings keeps the one it has
// already checked against the device count.
bool ProgramSettingsPeers::ValidatePlayDevice(int32_t&, int32_t)
{
    return false;
}

// With no driver to offer, ReadGuid falls back on a zeroed GUID.
std::optional<win::GUID> ProgramSettingsPeers::SecondDirectSoundDriver()
{
    return std::nullopt;
}

// Counts as a closed mixer, so by default WriteProgramSettings sets bit 0x2000000 in Flags.
bool ProgramSettingsPeers::IsMixerWindowOpen()
{
    return false;
}

bool ProgramSettingsPeers::IsVideoMonitorShown()
{
    return false;
}

// ReadProgramSettings hands the type over with SetSmpteType and WriteProgramSettings fetches it
// here. The default object merely keeps it, so the stored value survives a run unchanged.
int32_t ProgramSettingsPeers::SmpteType()
{
    return m_smpteType;
}

void ProgramSettingsPeers::SetSmpteType(int32_t type)
{
    m_smpteType = type;
}

ProgramSettingsPeers& SettingsPeers()
{
    return s_peers ? *s_peers : s_defaultPeers;
}

// The pointer is kept, not the object, so the peers must live until they are replaced or null
// brings the default back. Register before ReadProgramSettings: a SMPTE type handed to one object
// is not passed on to the next.
void RegisterProgramSettingsPeers(ProgramSettingsPeers* peers)
{
    s_peers = peers;
}

// Fills the settings field by field and ends with the snapshot. The order matters, because several
// entries use a field read just before as their default, and corrections made ahead of the
// snapshot do not count as changes at exit.
void ReadProgramSettings(CRud4App& app, const char* /*fontSection*/, FontDescription& font)
{
    ProgramSettings& s = vistrel::Settings();
    vistrel::EngineInfo* engine = vistrel::Engine();
    // Without an engine state there is no device and the threshold keeps the
    // engine's start value.
    int32_t const waveOutCount = engine ? engine->waveOutDeviceCount : 0;
    int32_t localStretchThreshold = vistrel::kDefaultVideoStretchThreshold;
    // The reference lets the later read and write-back use one name, whether the threshold lives
    // in the engine or only in this call.
    int32_t& stretchThreshold = engine ? engine->videoStretchThreshold : localStretchThreshold;

    s.DisplayFlagTable[0] = 0x55;
    s.DisplayFlagTable[1] = 0x113;
    s.DisplayFlagTable[2] = 0x53;
    s.ArrangerModeFlags = 0x402;
    if (engine)
        engine->pageLimit = vistrel::kDefaultPageLimit;

    s.StudioBuffer = app.GetIniLong(kFactors, "StudioBuffer", 8192);
    // Keeps the size as loaded, so it stays known after StudioBuffer is changed during the run.
    s.StudioBufferAtStart = s.StudioBuffer;
    s.StudioBufferDirectSound = app.GetIniLong(kFactors, "StudioBufferDirectSound", 8192);
    s.PlayBufferNumber = app.GetIniLong(kFactors, "PlayBufferNumber", 6);
    s.PlayDevice = app.GetIniInt(kSpecial, "PlayDevice", 0);
    // Valid numbers run from 0 to the count minus 1: with two devices a stored 2 falls back to 0.
    // With no devices any positive number does as well, while a negative one is kept.
    if (s.PlayDevice >= waveOutCount)
        s.PlayDevice = 0;
    s.MidiPlayDevice = app.GetIniInt(kSpecial, "MidiPlayDevice", 0);

    // The default is an argument, so the registry is queried on each read, even when the ini file
    // has its own entry.
    s.ExternalProgramName1 = ReadText(app, kPaths, "ExternalProgramName1",
                                      QueryRegistryText(kProductKey, kPhotoEditorValue));
    s.ImportDirectory1 = ReadText(app, kPaths, "ImportDirectory1", s.ImportDirectory1);
    // The default is the first folder as just read, so this line has to stay after it: with only
    // ImportDirectory1 stored, both fields name the same folder.
    s.ImportDirectory2 = ReadText(app, kPaths, "ImportDirectory2", s.ImportDirectory1);

    // Copied first because the next line overwrites the field, while EnsureTempFolder still needs
    // the default.
    std::string const exportDefault = s.ExportDirectory;
    s.ExportDirectory = ReadText(app, kPaths, "ExportDirectory", exportDefault);
    EnsureTempFolder(exportDefault, s.ExportDirectory);

    std::string const programFolder = ProgramFolderText();

    s.CaptureDirectory = ReadText(app, kVideoCapture, "CaptureDirectory", kNotYetInitialized);
    // No folder stored yet: the default lies below the program folder. EnsureTempFolder is called
    // for it only when the free space is known and exceeds 1,000,000,000 bytes. Otherwise the path
    // is set and nothing more is done.
    if (EqualNoCase(s.CaptureDirectory, kNotYetInitialized)) {
        s.CaptureDirectory = CutText(programFolder + "My Record/");
        std::optional<uint64_t> const freeBytes = GetFreeDiskBytes(s.CaptureDirectory);
        if (freeBytes && *freeBytes > 1000000000u)
            EnsureTempFolder(s.CaptureDirectory, s.CaptureDirectory);
    } else {
        EnsureTempFolder(s.CaptureDirectory, s.CaptureDirectory);
    }

    s.VideoCacheWidth = app.GetIniInt(kVideoCache, "Width", s.VideoCacheWidth);
    s.DefaultTrackHeightSetting = app.GetIniInt(kVideoCache, "Height", s.DefaultTrackHeightSetting);
    s.UserImportDirectory1 = ReadText(app, kPaths, "UserImportDirectory1", s.UserImportDirectory1);
    s.UserImportDirectory2 = ReadText(app, kPaths, "UserImportDirectory2", s.UserImportDirectory2);
    s.UserImportDirectory3 = ReadText(app, kPaths, "UserImportDirectory3", s.UserImportDirectory3);
    s.AlternateImportDirectory = ReadText(app, kPaths, "AlternateImportDirectory", s.ImportDirectory1);

    std::string const vipDefault = s.VipDirectory;
    s.VipDirectory = ReadText(app, kPaths, "VipDirectory", vipDefault);
    EnsureTempFolder(vipDefault, s.VipDirectory);
    s.MaxWaveLen = app.GetIniInt(kFactors, "MaxWaveLen", s.MaxWaveLen);
    std::string const hdDefault = s.HDDirectory;
    s.HDDirectory = ReadText(app, kPaths, "HDDirectory", hdDefault);
    EnsureTempFolder(hdDefault, s.HDDirectory);
    // The folder ends in a slash from here on, also when it was empty. AltHDDirectory further down
    // takes it in this form as its default.
    if (s.HDDirectory.empty() || s.HDDirectory.back() != '/')
        s.HDDirectory += '/';

    // A folder below the program folder that an ini entry can override. Key and name are separate
    // because they differ, as for SlideDirectory, whose default is "Plugins/".
    struct CheckedFolder {
        const char* key;
        const char* name;
        std::string ProgramSettings::*field;
    };
    const CheckedFolder checkedFolders[] = {
        { "AFXDirectory", "AudioEffects/", &ProgramSettings::AFXDirectory },
        { "IFXDirectory", "VideoEffects/", &ProgramSettings::IFXDirectory },
        { "TakeDirectory", "Takes/", &ProgramSettings::TakeDirectory },
        { "TitleDirectory", "Titles/", &ProgramSettings::TitleDirectory },
        { "SlideDirectory", "Plugins/", &ProgramSettings::SlideDirectory },
        { "BorderDirectory", "Borders/", &ProgramSettings::BorderDirectory },
    };
    for (const CheckedFolder& f : checkedFolders) {
        // Each default is built from the program folder and not from the field's former value, so
        // an earlier read has no influence on it.
        std::string const folderDefault = CutText(programFolder + f.name);
        s.*f.field = ReadText(app, kPaths, f.key, folderDefault);
        EnsureTempFolder(folderDefault, s.*f.field);
        // The "Default/" folder has no ini key and no field of its own; it is ensured along with
        // the audio effects folder.
        if (f.field == &ProgramSettings::AFXDirectory) {
            std::string presets = programFolder + "Default/";
            EnsureTempFolder(presets, presets);
        }
    }
    s.VisualsDirectory = ReadText(app, kPaths, "VisualsDirectory", CutText(programFolder + "Visuals/"));

    // The internet folder lies inside the default temporary folder, created
    // with it; the folder is named in the same letter case as that one, as
    // names are told apart by case here.
    std::string const internetDefault = CutText(programFolder + "HDP/internet/");
    s.InternetDirectory = ReadText(app, kPaths, "InternetDirectory", internetDefault);
    // A stored folder that does not exist is given up for the default one. As this happens before
    // the snapshot, the ini entry itself is not rewritten at exit.
    if (!FolderOfPathExists(s.InternetDirectory)) {
        // The outer folder is created before the inner one that is expected to lie in it.
        if (!FolderOfPathExists(hdDefault)) {
            std::string hd = hdDefault;
            CreateFolderWithBackslash(hd);
        }
        std::string internet = internetDefault;
        CreateFolderWithBackslash(internet);
        s.InternetDirectory = internet;
    }

    s.SavePasswd = app.GetIniInt(kFtpSites, "SavePasswd", s.SavePasswd);
    for (int i = 0; i < 4; ++i)
        s.FtpSite[i] = ReadText(app, kFtpSites, kFtpSiteKeys[i], "");
    s.SoundPoolHDDirectory = ReadText(app, kPaths, "SoundPoolHDDirectory", "");
    s.AltHDDirectory = ReadText(app, kPaths, "AltHDDirectory", s.HDDirectory);

    // The -1 edges appear when no position has been stored. Each edge has its own default, so a
    // partly stored rectangle mixes stored and default edges.
    s.SmallMixerWindow.left = app.GetIniInt(kFactors, "SmallMixerWindowLeft", -1);
    s.SmallMixerWindow.top = app.GetIniInt(kFactors, "SmallMixerWindowTop", -1);
    s.SmallMixerWindow.right = app.GetIniInt(kFactors, "SmallMixerWindowRight", -1);
    s.SmallMixerWindow.bottom = app.GetIniInt(kFactors, "SmallMixerWindowBottom", -1);
    s.UndoDepth = 10;
    s.UndoOptions = 1;

    s.Flags = app.GetIniInt(kFactors, "Flags", vistrel::kDefaultFlags);
    // Read and written straight back, so the key stands in the file with its effective value even
    // if nobody has changed it. AlwaysSnapToFrames, ShowAllFilesInExplorer and PlayWhileRecord are
    // treated the same way.
    stretchThreshold = app.GetIniInt(kVideoSettings, "VideoRenderStretchThreshold", stretchThreshold);
    app.WriteIniInt(kVideoSettings, "VideoRenderStretchThreshold", stretchThreshold);
    // Set after the read, so the ini file cannot switch this bit off. With 0x200 added below, a
    // stored 0 becomes 0xA00.
    s.Flags |= 0x800;
    // These bits only shape the default for the next line: a stored Flags2 replaces them. The two
    // bits added after the read hold in either case.
    s.Flags2 |= vistrel::kDefaultFlags2Bits;
    s.Flags2 = app.GetIniInt(kFactors, "Flags2", s.Flags2);
    s.Flags2 |= 0x400000 | 0x800000;
    s.Flags |= 0x200;
    s.Flags3 |= 0x800;
    s.FlagsZoom = app.GetIniInt(kFactors, "FlagsZoom", s.FlagsZoom);
    s.AlwaysSnapToFrames = app.GetIniInt(kSpecial, "AlwaysSnapToFrames", s.AlwaysSnapToFrames);
    app.WriteIniInt(kSpecial, "AlwaysSnapToFrames", s.AlwaysSnapToFrames);

    s.AVICompressor = app.GetIniInt(kFactors, "AVICompressor", s.AVICompressor);
    s.SyncFX = app.GetIniDouble(kSync, "SyncFX", s.SyncFX);
    s.TestBuffer1 = app.GetIniLong(kFactors, "TestBuffer1", 4096);
    s.TestBuffer2 = app.GetIniLong(kFactors, "TestBuffer2", 4096);
    s.GridColor = app.GetIniInt(kColors, "Grid", 12632256);
    s.RecordDevice = app.GetIniInt(kSpecial, "RecordDevice", 0);

    // ExternalEncoderDefault runs before the ini file is asked, so the registry and perhaps the
    // PATH are searched on each read.
    s.ExternAVIEncoderPath = ReadText(app, kPaths, "ExternAVIEncoderPath", ExternalEncoderDefault());
    s.ExternAVIEncoderOn = app.GetIniInt(kSpecial, "ExternAVIEncoderOn", 0);
    s.ShowAllFilesInExplorer = app.GetIniInt(kSpecial, "ShowAllFilesInExplorer", 0);
    app.WriteIniInt(kSpecial, "ShowAllFilesInExplorer", s.ShowAllFilesInExplorer);
    s.PlayWhileRecord = app.GetIniInt(kSpecial, "PlayWhileRecord", 1);
    app.WriteIniInt(kSpecial, "PlayWhileRecord", s.PlayWhileRecord);

    s.ProjectDrawMode = app.GetIniInt(kProject, "DrawMode", s.ProjectDrawMode);
    s.ProjectTrackChoice = app.GetIniInt(kProject, "TrackNumber", s.ProjectTrackChoice);
    s.ProjectVolumeChoice = app.GetIniInt(kProject, "Volume", s.ProjectVolumeChoice);
    s.ProjectPath = ReadText(app, kProject, "Path", s.ProjectPath);
    s.ProjectName = ReadText(app, kProject, "Name", s.ProjectName);
    s.ProjectUseProperties = app.GetIniInt(kProject, "UseProperties", s.ProjectUseProperties);
    s.ProjectAutoSave = app.GetIniInt(kProject, "AutoSaveActive", 1);
    s.TimeWindowFont = app.GetIniInt(kColors, "TimeWindowFont", s.TimeWindowFont);
    s.TimeWindowBack = app.GetIniLong(kColors, "TimeWindowBack", 12632256);
    s.TimeWindowFlags = app.GetIniInt(kColors, "TimeWindowFlags", s.TimeWindowFlags);
    s.RecordHD = app.GetIniInt(kRecord, "HD", s.RecordHD);
    s.RecordSampleRate = app.GetIniInt(kRecord, "Samplingrate", s.RecordSampleRate);
    s.RecordMono = app.GetIniInt(kRecord, "Mono", 2);
    // Cleared first, so that reading the settings again does not append the same folders twice.
    s.RecentFormatFolders.clear();
    for (int i = 0; i < kRecentFolderKeys; ++i) {
        std::string const key = "FormatFileDialog_RecentDir" + std::to_string(i);
        std::string folder = ReadText(app, kPaths, key.c_str(), "");
        // The list ends at the first missing or empty entry. With entries 0, 1 and 3 filled, only
        // 0 and 1 are taken.
        if (folder.empty())
            break;
        s.RecentFormatFolders.push_back(std::move(folder));
    }
    s.TransportWindow.left = app.GetIniInt(kFactors, "TransportWindowLeft", -1);
    s.TransportWindow.top = app.GetIniInt(kFactors, "TransportWindowTop", -1);
    s.TransportWindow.right = app.GetIniInt(kFactors, "TransportWindowRight", 100);
    s.TransportWindow.bottom = app.GetIniInt(kFactors, "TransportWindowBottom", 200);
    s.BouncingPrecision = app.GetIniInt(kVideoSettings, "Bouncing Precision", 1);
    s.RealtimePrecision = app.GetIniInt(kVideoSettings, "Realtime Precision", 2);
    s.SyncSMPTEType = app.GetIniInt(kSync, "SyncSMPTEType", s.SyncSMPTEType);
    // Passed on because WriteProgramSettings takes the type back from the peers and overwrites the
    // settings field with it.
    SettingsPeers().SetSmpteType(s.SyncSMPTEType);

    ReadGuid(app, s);

    // With bit 0x20 clear the peers may replace the device number, which they receive by
    // reference. The result is not used.
    if ((s.Flags2 & 0x20) == 0)
        SettingsPeers().ValidatePlayDevice(s.PlayDevice, waveOutCount);

    // From here on a difference from this copy counts as a change by the user or the program. A
    // field that is read later but listed in one of the change tables would be compared with its
    // old value.
    vistrel::ProgramSettingsSnapshot() = s;
    // Read after the snapshot: it is written at every exit.
    s.JpgLogging = app.GetIniInt(kJpgPerformance, "Logging", 0);

    font = BuiltInFont();
}

// Brings the state held by the peers into the settings first, then writes the entries that differ
// from the snapshot, and last those that are written on each call. The snapshot stays as it is, so
// calling this again repeats the same changed entries, except for the font.
void WriteProgramSettings(CRud4App& app, const char* fontSection, const FontDescription& font,
                          FontDescription& fontAtStart)
{
    ProgramSettings& s = vistrel::Settings();
    const ProgramSettings& start = vistrel::ProgramSettingsSnapshot();
    ProgramSettingsPeers& peers = SettingsPeers();

    // Worked on as unsigned, since 0x80000000 does not fit a positive int32_t.
    uint32_t flags = uint32_t(s.Flags);
    // The two bits have opposite senses: 0x2000000 is set while the mixer is closed, 0x80000000
    // while the monitor is shown. With the mixer open and the monitor hidden both are cleared.
    flags = peers.IsMixerWindowOpen() ? flags & ~0x2000000u : flags | 0x2000000u;
    flags = peers.IsVideoMonitorShown() ? flags | 0x80000000u : flags & ~0x80000000u;
    // Stored before the loop over kChangedInts, which then writes Flags if a window's state
    // differs from the start.
    s.Flags = int32_t(flags);

    WriteChangedFont(app, fontSection, font, fontAtStart);

    // Must precede the loop below as well, or a type changed through the peers would not be
    // noticed.
    s.SyncSMPTEType = peers.SmpteType();
    for (const IntKey& k : kChangedInts) {
        if (s.*k.field != start.*k.field)
            app.WriteIniLong(k.section, k.key, s.*k.field);
    }
    // Each edge is compared by itself. A window moved sideways writes only its Left and Right
    // keys, and the other two keep their stored values.
    for (const RectKey& k : kChangedRects) {
        const win::RECT& now = s.*k.field;
        const win::RECT& then = start.*k.field;
        std::string const prefix = k.prefix;
        if (now.left != then.left)
            app.WriteIniLong(k.section, (prefix + "Left").c_str(), now.left);
        if (now.top != then.top)
            app.WriteIniLong(k.section, (prefix + "Top").c_str(), now.top);
        if (now.right != then.right)
            app.WriteIniLong(k.section, (prefix + "Right").c_str(), now.right);
        if (now.bottom != then.bottom)
            app.WriteIniLong(k.section, (prefix + "Bottom").c_str(), now.bottom);
    }
    for (const TextKey& k : kChangedTexts) {
        if (s.*k.field != start.*k.field)
            app.WriteIniString(k.section, k.key, (s.*k.field).c_str());
    }
    // A saved password makes the file the user's alone before it is written.
    if (std::any_of(std::begin(s.FtpSite), std::end(s.FtpSite), HoldsSavedPassword))
        (void)vistrel::MakeFileOwnerOnly(app.IniFilePath());
    // The site entries are an array and have no rows in kChangedTexts, so they are compared here
    // one by one.
    for (int i = 0; i < 4; ++i) {
        if (s.FtpSite[i] != start.FtpSite[i])
            app.WriteIniString(kFtpSites, kFtpSiteKeys[i], s.FtpSite[i].c_str());
    }
    // Compared as stored bits, as the copy was taken.
    if (std::bit_cast<uint64_t>(s.SyncFX) != std::bit_cast<uint64_t>(start.SyncFX))
        app.WriteIniDouble(kSync, "SyncFX", s.SyncFX);

    // From here on the entries are written whether they changed or not.
    app.WriteIniInt(kSpecial, "NormalAbort", 1);

    WriteGuid(app, s.DirectSoundDriverChoice);
    // Numbered from 0 without gaps, as the reader stops at the first empty entry.
    for (size_t i = 0; i < s.RecentFormatFolders.size(); ++i) {
        std::string const key = "FormatFileDialog_RecentDir" + std::to_string(i);
        app.WriteIniString(kPaths, key.c_str(), s.RecentFormatFolders[i].c_str());
    }
    app.WriteIniInt(kVideoSettings, "Bouncing Precision", s.BouncingPrecision);
    app.WriteIniInt(kVideoSettings, "Realtime Precision", s.RealtimePrecision);
    app.WriteIniInt(kJpgPerformance, "Logging", s.JpgLogging);
}

}  // namespace shell
