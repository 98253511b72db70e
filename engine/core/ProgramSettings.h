#pragma once
// The program-wide settings: audio buffer sizes and devices, the working
// folders, the option flag words, tool-window placements, colours, recording
// and new-slideshow defaults and the chosen DirectSound driver. Every
// subsystem reads the fields directly; a few dialogs change them in memory.
// The shell reads them from the program's ini file once at start-up and
// writes back at exit only what changed since then (against the snapshot).
//
// Folder fields are native paths ending in '/'. Text fields hold at most 259
// bytes. Integers stored in the ini file are signed 32-bit decimal text.
//
// Thread: the user-interface thread, unless a reader says otherwise.

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vistrel {

/// Longest text a text field holds, in bytes (a 260-byte buffer with its zero).
constexpr size_t kSettingsTextMax = 259;

/// `Flags` as read with nothing stored, before the bits forced at start-up.
constexpr int32_t kDefaultFlags = 0x2000183;
/// Bits added to `Flags2` before it is read.
constexpr int32_t kDefaultFlags2Bits = 0x1280168;
/// `VideoCacheWidth` and `DefaultTrackHeightSetting` value meaning "unset".
constexpr int32_t kSettingUnset = INT32_MIN;

struct ProgramSettings {
    // "Factors"
    int32_t StudioBuffer = 0;             ///< multitrack playback buffer, wave-out
    int32_t StudioBufferDirectSound = 0;  ///< the same for DirectSound output
    int32_t PlayBufferNumber = 0;         ///< number of playback buffers
    int32_t TestBuffer1 = 0;              ///< preview buffer, wave-out
    int32_t TestBuffer2 = 0;              ///< preview buffer, DirectSound
    int32_t MaxWaveLen = 0;               ///< wave files smaller than this (bytes) load into memory
    int32_t Flags = 0;                    ///< option flag word
    int32_t Flags2 = 0;                   ///< second option flag word
    int32_t FlagsZoom = 0;                ///< zoom options of the frame rendering
    int32_t AVICompressor = 0;            ///< compressor of the AVI writer
    win::RECT SmallMixerWindow;           ///< placement of the mixer window
    win::RECT TransportWindow;            ///< placement of the transport tool window

    // "Special"
    int32_t PlayDevice = 0;               ///< wave-out device index
    int32_t MidiPlayDevice = 0;
    int32_t RecordDevice = 0;             ///< wave-in device index
    int32_t AlwaysSnapToFrames = 0;       ///< object moves snap to video frames
    int32_t ExternAVIEncoderOn = 0;       ///< export through the external MPEG-2 encoder
    int32_t ShowAllFilesInExplorer = 0;   ///< the file manager lists all files
    int32_t PlayWhileRecord = 0;          ///< play the arrangement while recording

    // "Paths"
    std::string ImportDirectory1;
    std::string ImportDirectory2;
    std::string AlternateImportDirectory;  ///< searched for missing source files
    std::string ExportDirectory;
    std::string UserImportDirectory1;
    std::string UserImportDirectory2;
    std::string UserImportDirectory3;
    std::string VipDirectory;              ///< slideshow project folder
    std::string HDDirectory;               ///< first temporary-files folder
    std::string AltHDDirectory;            ///< second temporary-files folder
    std::string AFXDirectory;              ///< audio effect presets
    std::string IFXDirectory;              ///< picture effect presets
    std::string TakeDirectory;
    std::string TitleDirectory;
    std::string SlideDirectory;            ///< slide and transition plug-ins
    std::string BorderDirectory;
    std::string VisualsDirectory;
    std::string InternetDirectory;
    std::string SoundPoolHDDirectory;
    std::string ExternalProgramName1;      ///< external editor of objects' files
    std::string ExternAVIEncoderPath;      ///< external MPEG-2 encoder program
    std::vector<std::string> RecentFormatFolders;  ///< recent folders of the format file dialog

    // "VideoCapture"
    std::string CaptureDirectory;          ///< recordings and new-slideshow folder

    // "VideoCache"
    int32_t VideoCacheWidth = 0;
    int32_t DefaultTrackHeightSetting = 0;  ///< also the arranger's default track height

    // "FtpSites"
    int32_t SavePasswd = 0;
    std::string FtpSite[4];

    // "Video Settings"
    int32_t BouncingPrecision = 0;         ///< 1 high, 2 half, 4 quarter, 8 low resolution
    int32_t RealtimePrecision = 0;         ///< same codes

    // "Sync"
    double SyncFX = 0.0;
    int32_t SyncSMPTEType = 0;

    // "Colors"
    int32_t GridColor = 0;                 ///< COLORREF
    int32_t TimeWindowFont = 0;
    int32_t TimeWindowBack = 0;            ///< COLORREF
    int32_t TimeWindowFlags = 0;

    // "Record"
    int32_t RecordHD = 0;
    int32_t RecordSampleRate = 0;
    int32_t RecordMono = 0;

    // "Project": defaults of new slideshows
    int32_t ProjectDrawMode = 0;
    int32_t ProjectTrackChoice = 0;        ///< 0..6 = 4, 8, 16, 32, 48, 64, 96 tracks
    int32_t ProjectVolumeChoice = 0;       ///< 0 = 0 dB, 1 = -6 dB, 2 = -12 dB
    std::string ProjectPath;
    std::string ProjectName;
    int32_t ProjectUseProperties = 0;
    int32_t ProjectAutoSave = 0;

    // "DS-Treiber GUID"
    win::GUID DirectSoundDriverChoice;     ///< all zero: the system's default device

    // "JpgPerformance"
    int32_t JpgLogging = 0;

    // Not stored in the ini file; set at start-up.
    int32_t StudioBufferAtStart = 0;       ///< `StudioBuffer` as read at start-up
    int32_t UndoOptions = 0;               ///< bit 0: undo copies on
    int32_t UndoDepth = 0;                 ///< most undo copies per project
    int32_t DisplayFlagTable[3] = {};      ///< per display type 0, 1, 2
    int32_t ArrangerModeFlags = 0;
    int32_t Flags3 = 0;                    ///< third option flag word
    double SyncOffsetMs = 0.0;             ///< synchronisation offset of the recorder's time code, ms
};

/// The settings every subsystem reads. Lives for the whole process.
ProgramSettings& Settings();

/// The copy of the settings taken right after they were read at start-up;
/// at exit a stored field is written only when it differs from its copy.
ProgramSettings& ProgramSettingsSnapshot();

/// Gives `settings` the built-in values it holds before the ini file is read:
/// the working folders below `programFolder` ("HDP/" and "My Audio Video/"),
/// undo on with a depth of 10, the playback buffer sizes, the grid and time
/// window colours, auto-save on, the engine's option and display defaults;
/// every other field 0 or empty.
/// Allocates only the texts; touches no file.
void SetProgramSettingsDefaults(ProgramSettings& settings, const std::filesystem::path& programFolder);

}  // namespace vistrel
