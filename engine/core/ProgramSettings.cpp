/*
 * Holds the two process-wide settings objects, the live one and the start-up snapshot, and fills a
 * settings object with its built-in values. The accessors give references to the same static
 * objects on each call, so a change through one is seen by all readers.
 */
#include "engine/core/ProgramSettings.h"

namespace vistrel {

namespace {

ProgramSettings s_settings;
ProgramSettings s_snapshot;

// Joins with exactly one '/': both "/opt/app" and "/opt/app/" with "HDP/" give "/opt/app/HDP/". An
// empty folder gives "/HDP/".
std::string FolderText(const std::filesystem::path& folder, const char* name)
{
    std::string text = folder.string();
    if (text.empty() || text.back() != '/')
        text += '/';
    return text + name;
}

}  // namespace

ProgramSettings& Settings()
{
    return s_settings;
}

ProgramSettings& ProgramSettingsSnapshot()
{
    return s_snapshot;
}

void SetProgramSettingsDefaults(ProgramSettings& settings, const std::filesystem::path& programFolder)
{
    // Clears everything first, so fields not named below end as 0 or empty even when the object
    // was in use.
    settings = ProgramSettings {};

    std::string const hdp = FolderText(programFolder, "HDP/");
    std::string const myAudioVideo = FolderText(programFolder, "My Audio Video/");
    settings.HDDirectory = hdp;
    settings.ImportDirectory1 = hdp;
    settings.VipDirectory = myAudioVideo;
    settings.ExportDirectory = myAudioVideo;
    settings.TakeDirectory = myAudioVideo;
    settings.CaptureDirectory = myAudioVideo;
    settings.UserImportDirectory1 = myAudioVideo;
    settings.UserImportDirectory2 = myAudioVideo;
    settings.UserImportDirectory3 = myAudioVideo;
    settings.ProjectPath = myAudioVideo;
    settings.ProjectName = "New";

    settings.UndoDepth = 10;
    settings.UndoOptions = 1;
    settings.MaxWaveLen = 2097152;
    settings.StudioBuffer = 8192;
    // Kept equal to StudioBuffer, whose start-up value it records.
    settings.StudioBufferAtStart = 8192;
    settings.StudioBufferDirectSound = 8192;
    settings.PlayBufferNumber = 2;
    settings.TestBuffer1 = 4096;
    settings.TestBuffer2 = 2048;
    // 12632256 is 0xC0C0C0, a light grey with 192 in each channel.
    settings.GridColor = 12632256;
    settings.TimeWindowBack = 12632256;
    settings.ProjectAutoSave = 1;
    settings.FlagsZoom = 74;
    settings.AlwaysSnapToFrames = 1;
    settings.ProjectDrawMode = 1;
    settings.ProjectTrackChoice = 2;
    settings.ProjectUseProperties = 1;
    settings.TimeWindowFont = 255;
    settings.TimeWindowFlags = 2;
    settings.RecordSampleRate = 2;
    settings.SyncFX = 1.0;
    settings.SyncSMPTEType = 4;
    // A value no real width has, so that unset stays distinct from 0.
    settings.VideoCacheWidth = kSettingUnset;
    // The arranger replaces this with the storyboard slide frame's height when
    // its skin provides one.
    settings.DefaultTrackHeightSetting = 72;
}

}  // namespace vistrel
