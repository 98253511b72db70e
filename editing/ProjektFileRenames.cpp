/*
 * Gives the sample and overview files of a project's tracks new names while the project stays
 * open, then saves the project file and renames it too. The work passes through
 * RenameOpenTrackFile, which swaps the open handle and the stored path together; undoing goes the
 * same way. The project-wide calls first note the old paths, then rename the tracks, and touch the
 * project file last, because saving it writes down the track names of that moment. Projects whose
 * first track is not file-backed skip the project file step.
 */
#include "editing/ProjektFileRenames.h"

#include "editing/Rud4Doc.h"
#include "engine/core/EngineState.h"
#include "engine/core/FileIO.h"
#include "engine/core/Paths.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/TrackFiles.h"
#include "engine/wave/SoundImport.h"
#include "platform/Text.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <system_error>
#include <vector>

namespace vistrel {

namespace {

    // Buffer size for a reopened track file: 256 * 1024 = 262144 bytes.
    constexpr win::LONG kTrackFileWindowBytes = 256 * 1024;

    // A track file renamed so far, to be put back when a later one fails.
    struct DoneRename {
        SampleInfo* track;
        std::string oldPath;
    };

    // Accepts null, because a track need not have an overview and callers pass `track->overview`
    // unchecked.
    bool HasTrackFile(const SampleInfo* track)
    {
        return track && (track->sampleFlags & kSampleInFile) && track->extension;
    }

    // Opens the file that `ext->path` names at the time of the call, so the path must be settled
    // first. The new handle starts at the beginning of the file, hence the position of 0.
    bool Reopen(SIExtension* ext)
    {
        std::string path = ext->path;
        ext->file = MioOpen(path, win::MMIO_READWRITE, true);
        if (!ext->file)
            return false;
        win::mmioSetBuffer(ext->file, nullptr, kTrackFileWindowBytes, 0);
        ext->position = 0;
        return true;
    }

    // Closes the track's file, renames it to `newPath` and opens it again.
    bool RenameOpenTrackFile(SampleInfo* track, const std::string& newPath)
    {
        SIExtension* ext = track->extension;
        if (ext->file) {
            MioClose(ext->file);
            ext->file = nullptr;
        }
        // A result of 0 means the rename failed. `ext->path` is changed only after success, so the
        // reopening here still finds the old file.
        if (RenameFileChecked(ext->path, newPath) == 0) {
            Reopen(ext);
            return false;
        }
        CopyTextField(ext->path, sizeof ext->path, newPath.c_str());
        return Reopen(ext);
    }

    // Puts back every rename done, the last first.
    void RollBack(std::vector<DoneRename>& done)
    {
        // Backwards, because a later rename may have taken a name that an earlier one gave up. If
        // one file went from 2 to 3 and the next from 1 to 2, then 2 must return to 1 before 3 can
        // return to 2.
        for (auto it = done.rbegin(); it != done.rend(); ++it)
            RenameOpenTrackFile(it->track, it->oldPath);
        done.clear();
    }

    // Renames the sample file and the overview file of every track to the
    // names `nameOf` gives; false with everything put back on a failure.
    template <typename NameOf> bool RenameAllTrackFiles(ProjektInfo* project, NameOf&& nameOf)
    {
        std::vector<DoneRename> done;
        int32_t index = 0;
        // The index starts at 0 and advances for tracks without a file as well, so a file's number
        // follows the track's place in the list.
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t), ++index) {
            SampleInfo* track = AsTrack(t);
            for (auto [file, which] : { std::pair { track, TrackFileKind::Samples },
                     std::pair { track->overview, TrackFileKind::Overview } }) {
                if (!HasTrackFile(file))
                    continue;
                // Copied before the rename, which overwrites the path in the extension.
                const std::string oldPath = file->extension->path;
                const std::string newPath = nameOf(file, index, which);
                if (!RenameOpenTrackFile(file, newPath)) {
                    RollBack(done);
                    return false;
                }
                done.push_back({ file, oldPath });
            }
        }
        return true;
    }

    // Overview names depend only on folder, name and index; sample file names also take the
    // track's flags and the project's track count.
    std::string RenamedTrackPath(const ProjektInfo* project, const SampleInfo* track, int32_t index,
        const std::string& newName, TrackFileKind which)
    {
        if (which == TrackFileKind::Overview)
            return BuildOverviewPath(project->folder, newName, index, false);
        return BuildTrackFileName(project->folder, newName, index, track->sampleFlags, project->trackCount);
    }

    std::string MovedTrackPath(const SampleInfo* track, int32_t index, const std::string& newPath,
        TrackFileKind which, int32_t trackCount)
    {
        if (which == TrackFileKind::Overview)
            return BuildOverviewFileName(newPath, index, false);
        return BuildTrackFileNameFromPath(newPath, index, track->sampleFlags, trackCount);
    }

    // Saves the project where it is and gives its project file the new
    // path; on failure the track files go back.
    bool SaveAndRenameProjektFile(ProjektInfo* project, const std::string& newPath,
        const std::vector<std::pair<SampleInfo*, std::string>>& tracksBefore)
    {
        const std::string oldPath = JoinPath(project->folder, project->name);
        // The order matters: the save writes the new track names into the project file at its old
        // path, and only a successful save is followed by the rename.
        if (SaveProjekt(project, 0) && RenameFileChecked(oldPath, newPath) != 0)
            return true;
        std::vector<DoneRename> done;
        // Rebuilds the list of renames by comparing the earlier paths with the present ones, since
        // the list kept during the renaming is gone by now. Tracks whose path did not change are
        // left out.
        for (const auto& [track, path] : tracksBefore)
            if (path != track->extension->path)
                done.push_back({ track, path });
        RollBack(done);
        // The project file names the old track files again.
        std::error_code error;
        // Saved again only if a project file is there, so that a failed first save does not lead
        // to a new file. The error code form keeps the check from throwing.
        if (std::filesystem::exists(oldPath, error))
            SaveProjekt(project, 0);
        return false;
    }

    // Lists each track's sample file before its overview, the order in which RenameAllTrackFiles
    // works, so that rolling back from this list runs in exact reverse.
    std::vector<std::pair<SampleInfo*, std::string>> TrackFilePaths(const ProjektInfo* project)
    {
        std::vector<std::pair<SampleInfo*, std::string>> paths;
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
            for (SampleInfo* file : { AsTrack(t), AsTrack(t)->overview })
                if (HasTrackFile(file))
                    paths.emplace_back(file, file->extension->path);
        return paths;
    }

    // The first track stands for the whole project: its flag decides whether there is a project
    // file to save and rename. A project without tracks counts as not file-backed.
    bool FirstTrackInFile(const ProjektInfo* project)
    {
        const SampleInfo* first = FirstTrack(project);
        return first && (first->sampleFlags & kSampleInFile);
    }

} // namespace

bool RenameTrackFile(
    ProjektInfo* project, SampleInfo* track, int32_t index, const std::string& newName, TrackFileKind which)
{
    if (!project || !HasTrackFile(track))
        return true;
    return RenameOpenTrackFile(track, RenamedTrackPath(project, track, index, newName, which));
}

bool MoveTrackFile(
    SampleInfo* track, int32_t index, const std::string& newPath, TrackFileKind which, int32_t trackCount)
{
    if (!HasTrackFile(track))
        return true;
    return RenameOpenTrackFile(track, MovedTrackPath(track, index, newPath, which, trackCount));
}

bool RenameProjektFiles(ProjektInfo* project, const std::string& newName)
{
    if (!project)
        return false;
    // Must be taken before the renaming; afterwards the old paths can no longer be read from the
    // tracks.
    const auto before = TrackFilePaths(project);
    if (!RenameAllTrackFiles(project, [&](SampleInfo* file, int32_t index, TrackFileKind which) {
            return RenamedTrackPath(project, file, index, newName, which);
        }))
        return false;
    if (FirstTrackInFile(project)
        && !SaveAndRenameProjektFile(project, JoinPath(project->folder, newName), before))
        return false;
    // Comes last because SaveAndRenameProjektFile builds the old project file path from the name
    // the project still carries.
    RenameProjekt(project, newName.c_str());
    return true;
}

bool MoveProjektFiles(ProjektInfo* project, const std::string& newPath)
{
    if (!project)
        return false;
    if (project->kind == kProjektSlideshow)
        RenameRecordingsOfSlideshow(project, newPath);
    const auto before = TrackFilePaths(project);
    const int32_t trackCount = project->trackCount;
    if (!RenameAllTrackFiles(project, [&](SampleInfo* file, int32_t index, TrackFileKind which) {
            return MovedTrackPath(file, index, newPath, which, trackCount);
        }))
        return false;
    if (!FirstTrackInFile(project))
        return true;
    return SaveAndRenameProjektFile(project, newPath, before);
}

bool RenameRecordingsOfSlideshow(ProjektInfo* slideshow, const std::string& newName)
{
    if (!slideshow || strcasecmp(slideshow->name, "NEW.VIP") != 0)
        return true;
    // The comparison above guarantees a four-character extension, so cutting 4 leaves "NEW" in
    // whatever case the slideshow has.
    const std::string stem = std::string(slideshow->name).substr(0, std::strlen(slideshow->name) - 4);
    const std::string newStem = SplitPath(newName).name;
    std::vector<ProjektInfo*> waveProjekts;
    // The pointers are gathered first, so the loop below does not walk the engine's list while its
    // projects are being renamed.
    for (ListNode* n = FirstNode(&Engine()->waveProjekts); n; n = NextNode(n))
        waveProjekts.push_back(AsProjekt(n));
    bool allMoved = true;
    for (ProjektInfo* wave : waveProjekts) {
        if (!ProjektUsesSource(slideshow, wave) || !FirstTrackInFile(wave))
            continue;
        const std::string name = wave->name;
        // The name must be longer than the stem, leaving something for the suffix; case is
        // ignored.
        if (name.size() <= stem.size() || strncasecmp(name.c_str(), stem.c_str(), stem.size()) != 0)
            continue;
        // The suffix: a decimal number and exactly the project's extension.
        const std::string suffix = name.substr(stem.size());
        size_t digits = 0;
        while (digits < suffix.size() && std::isdigit(static_cast<unsigned char>(suffix[digits])))
            ++digits;
        // With the stem "NEW", "NEW12.wav" has the suffix "12.wav" and passes. "NEW.wav" has no
        // digits and "NEW12b.wav" leaves "b.wav", so both are passed over.
        if (digits == 0 || suffix.substr(digits) != SplitPath(name).extension)
            continue;
        // The recording stays in its own folder and only the stem changes: with the new stem
        // "Trip", "NEW12.wav" becomes "Trip12.wav".
        const std::string newPath = JoinPath(GetFolderOfPath(JoinPath(wave->folder, name)), newStem + suffix);
        if (!MoveProjektFiles(wave, newPath)) {
            // One failure makes the final result false, but the remaining recordings are still
            // tried.
            allMoved = false;
            continue;
        }
        // MoveProjektFiles does not set the project's name, so it is done here, after the move has
        // succeeded.
        RenameProjekt(wave, GetFileNameOfPath(newPath).c_str());
    }
    return allMoved;
}

} // namespace vistrel
