/*
 * Runs the menu commands that write an object's effects to a preset file, read one back, or reset
 * them. A save command checks that it has something to work on, asks for a path through
 * AskSavePath and hands the writing to WriteFileReplacing. A load command asks through
 * AskLoadPath, applies the file to the object and passes the result to Applied, which counts the
 * change, takes the undo copy and redraws only after success. PresetFileCommand maps the command
 * ids to these functions for the project's current object.
 */
#include "editing/PresetCommands.h"

#include "editing/DocumentWindowService.h"
#include "editing/PresetFiles.h"
#include "editing/SelectionCommands.h"
#include "engine/core/EngineState.h"
#include "engine/core/FileIO.h"
#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/ObjectFiles.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/EffectsService.h"
#include "engine/services/ShellService.h"

#include <cstring>
#include <filesystem>

namespace vistrel {

namespace {

    constexpr long kTitleSaveAudio = 1867;
    constexpr long kTitleLoadAudio = 1868;
    constexpr long kTitleSaveVideo = 1869;
    constexpr long kTitleLoadVideo = 1870;
    constexpr long kTitleSaveTitle = 46;
    constexpr long kTitleLoadTitle = 47;
    constexpr long kFilterAudio = 1846;
    constexpr long kFilterVideo = 1872;
    constexpr long kFilterTitle = 48;
    constexpr long kNoAudioEffect = 338;
    constexpr long kFileNotFound = 151;
    constexpr long kAlreadyExists = 2073;
    constexpr long kOverwrite = 2074;
    constexpr long kNo = 2446;
    constexpr long kCancel = 1948;
    constexpr long kRetry = 1946;

    constexpr int32_t kSoundSource = kSampleInMemory | kSampleInFile;

    // An object without a source gives 0, so each test for a kind of source fails and needs no
    // null check of its own.
    int32_t SourceFlags(const PlayListEntry* object)
    {
        return object && object->sourceTrack ? object->sourceTrack->sampleFlags : 0;
    }

    bool Exists(const std::string& path)
    {
        // With the error code a path that cannot be examined counts as not existing instead of
        // throwing.
        std::error_code error;
        return std::filesystem::exists(path, error);
    }

    std::string ObjectName(const PlayListEntry* object)
    {
        // The name field may be filled to its last byte without a terminator, so the length is
        // bounded by the field.
        return object ? std::string(object->name, strnlen(object->name, sizeof object->name)) : std::string();
    }

    // The save dialog until a name is chosen that is free or may be written
    // over; false when the user cancels.
    bool AskSavePath(std::string& path, long titleId, long filterId, std::string folder, std::string name,
        const char* extension, long noButton, std::string* description)
    {
        // An empty name stays empty; otherwise the dialog would suggest a bare extension such as
        // ".tfx".
        if (!name.empty())
            SetFileExtension(name, extension, true);
        for (;;) {
            bool const chosen = description
                ? DocumentWindows().AskDescribedFileName(path, titleId, folder, name, filterId, description)
                : FileDialogById(path, titleId, &folder, &name, filterId, 0) == 1;
            if (!chosen)
                return false;
            // The extension is set before the test, so the question is asked about the file that
            // will really be written: "warm" becomes "warm.afx" first.
            SetFileExtension(path, extension, true);
            if (!Exists(path))
                return true;
            // Any answer but the first button opens the dialog again, whichever text `noButton`
            // gives the second one; only the dialog itself ends the command.
            if (TwoRequesterText(FormatTableText(kAlreadyExists, path.c_str()).c_str(), kOverwrite, noButton) == 1)
                return true;
        }
    }

    // The open dialog until an existing file is chosen; false on cancel.
    bool AskLoadPath(std::string& path, long titleId, long filterId, std::string folder, const char* extension,
        bool described)
    {
        for (;;) {
            std::string name;
            std::string description;
            bool const chosen = described
                ? DocumentWindows().AskDescribedFileName(path, titleId, folder, name, filterId, &description)
                : FileDialogById(path, titleId, &folder, &name, filterId, 0) == 1;
            if (!chosen)
                return false;
            SetFileExtension(path, extension, true);
            if (Exists(path))
                return true;
            // The first button returns to the dialog, the other gives up, unlike AskSavePath,
            // where a refusal asks again.
            if (TwoRequesterId(kFileNotFound, kRetry, kCancel) != 1)
                return false;
        }
    }

    SampleInfo* TrackOf(ProjektInfo* project, PlayListEntry* object)
    {
        return project ? FindTrackOfEntryIn(project, object) : nullptr;
    }

    int WritePreset(ProjektInfo* project, PlayListEntry* object, const std::string& path, win::FOURCC kind,
        uint32_t options, const std::string& text)
    {
        SampleInfo* track = TrackOf(project, object);
        return WriteFileReplacing(path, [&](win::HMMIO file, const std::string& name) {
            return WriteObjectPresetFile(project, track, object, name, file, kind, options, text);
        });
    }

    int Applied(ProjektInfo* project, PlayListEntry* object, int result)
    {
        // Results other than 1 pass through with no change counted and no undo copy taken.
        if (result != 1)
            return result;
        // The project the object really lies in takes precedence over the caller's; the caller's
        // is used only when none is found.
        if (ProjektInfo* holder = FindProjektOfEntry(object))
            project = holder;
        if (project) {
            ++project->changeCounter;
            CreateUndoProjekt(project);
            Shell().RedrawProjekt(project);
        }
        return 1;
    }

} // namespace

int SaveAudioEffectsCommand(ProjektInfo* project, PlayListEntry* object)
{
    if (!project || !object)
        return 0;
    // A stretch mode alone is worth saving: fxPair may be null as long as stretchKind is not 0.
    if (!object->fxPair && object->playState.stretchKind == 0) {
        MessageBoxId(kNoAudioEffect, 0);
        return 0;
    }
    std::string path;
    if (!AskSavePath(path, kTitleSaveAudio, kFilterAudio, Settings().AFXDirectory, ObjectName(object), ".afx", kNo,
            nullptr))
        return 0;
    // AskSavePath works on a copy of the folder, so the setting changes only here, and does so
    // even if the write then fails.
    Settings().AFXDirectory = GetFolderOfPath(path);
    return WritePreset(project, object, path, win::MakeFourCC('S', 'A', 'F', 'X'), kAudioPresetOptions, {});
}

int LoadAudioEffectsCommand(ProjektInfo* project, PlayListEntry* object)
{
    if (!object)
        return 0;
    std::string path;
    if (!AskLoadPath(path, kTitleLoadAudio, kFilterAudio, Settings().AFXDirectory, ".afx", false))
        return 0;
    int const result = ApplyPresetFile(object, path, true);
    // Baking happens only after a successful load and before Applied, so the undo copy and the
    // redraw come after it.
    if (result == 1)
        Effects().BakeObjectEffects(FindProjektOfEntry(object), object);
    return Applied(project, object, result);
}

int SaveVideoEffectsCommand(ProjektInfo* project, PlayListEntry* object)
{
    // One of the two source kinds is enough; an object with neither is turned away before a dialog
    // opens.
    if (!project || !object || !(SourceFlags(object) & (kSampleVideo | kSamplePicture)))
        return 0;
    std::string path;
    if (!AskSavePath(path, kTitleSaveVideo, kFilterVideo, Settings().IFXDirectory, ObjectName(object), ".ifx", kNo,
            nullptr))
        return 0;
    return WritePreset(project, object, path, win::MakeFourCC('S', 'I', 'F', 'X'), 0, {});
}

int LoadVideoEffectsCommand(ProjektInfo* project, PlayListEntry* object)
{
    if (!object)
        return 0;
    std::string path;
    if (!AskLoadPath(path, kTitleLoadVideo, kFilterVideo, Settings().IFXDirectory, ".ifx", false))
        return 0;
    return Applied(project, object, ApplyVideoPresetFile(object, path, true));
}

int SaveTitleEffectsCommand(ProjektInfo* project, PlayListEntry* object, const std::string& text)
{
    if (!project || !object || !(SourceFlags(object) & kSampleTitle))
        return 0;
    std::string path;
    // The caller's text is copied because the dialog may replace it, and what the dialog leaves is
    // written to the file.
    std::string description = text;
    if (!AskSavePath(path, kTitleSaveTitle, kFilterTitle, Settings().TitleDirectory, ObjectName(object), ".tfx",
            kCancel, &description))
        return 0;
    return WritePreset(project, object, path, win::MakeFourCC('S', 'T', 'F', 'X'), 0, description);
}

int LoadTitleEffectsCommand(ProjektInfo* project, PlayListEntry* object)
{
    if (!object || !(SourceFlags(object) & kSampleTitle))
        return 0;
    std::string path;
    if (!AskLoadPath(path, kTitleLoadTitle, kFilterTitle, Settings().TitleDirectory, ".tfx", true))
        return 0;
    return Applied(project, object, ApplyTitlePresetFile(object, path, true));
}

int SaveInsertClipCommand(ProjektInfo* project, const std::string& text)
{
    if (!project)
        return 0;
    std::string path;
    std::string description = text;
    if (!AskSavePath(path, kTitleSaveTitle, kFilterTitle, Settings().TitleDirectory, {}, ".tfx", kCancel,
            &description))
        return 0;
    int const result = WriteFileReplacing(path, [&](win::HMMIO file, const std::string& name) {
        return WriteInsertClipFile(project, name, file, win::MakeFourCC('S', 'T', 'F', 'X'), description);
    });
    // The saved objects now carry the clip's link id.
    if (result == 1)
        ++project->changeCounter;
    return result;
}

void ResetAudioEffectsCommand(ProjektInfo* project, PlayListEntry* object)
{
    if (!project || !object)
        return;
    {
        // The lock is held only while the object changes and is released before the redraw and the
        // undo copy.
        win::CriticalSectionGuard guard(EngineLock());
        object->volume = 65535;
        Effects().FreeObjectFxPair(*object);
        // Only the curves with keys 69 to 71 go with the chain; the object's other curves stay.
        for (int32_t key : { 69, 70, 71 })
            DeleteRubberCurve(object, key);
        object->flags |= kEntryChanged;
    }
    Shell().RedrawDirtyTrackViews(project);
    ++project->changeCounter;
    CreateUndoProjekt(project);
}

void PresetFileCommand(ProjektInfo* project, uint32_t id)
{
    // LeaveHelpMode is asked first, so it also runs when there is no project.
    if (DocumentWindows().LeaveHelpMode() || !project)
        return;
    PlayListEntry* object = GetCurrentObject(project);
    switch (id) {
    // The clip needs no current object; the other commands return without effect when `object` is
    // null.
    case 33649: SaveInsertClipCommand(project, {}); return;
    case 33619: SaveAudioEffectsCommand(project, object); return;
    case 33620: LoadAudioEffectsCommand(project, object); return;
    case 33621: ResetAudioEffectsCommand(project, object); return;
    case 33622: SaveVideoEffectsCommand(project, object); return;
    case 33658: LoadVideoEffectsCommand(project, object); return;
    case 33651: SaveTitleEffectsCommand(project, object, {}); return;
    case 33652: LoadTitleEffectsCommand(project, object); return;
    default: return;
    }
}

} // namespace vistrel
