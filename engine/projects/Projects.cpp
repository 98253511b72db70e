/*
 * Creates, registers, finds, renames, resizes and frees projects, which are either wave projects
 * or slideshows. CreateProjekt allocates the record, links it into the engine list of its kind and
 * then adds the tracks, with two overview levels for the audio tracks of wave projects.
 * DeleteProjekt takes all this apart in a fixed order and is also the way out of a creation that
 * fails halfway. The engine's two project lists and their counts are the shared state: the
 * duplicate check searches the wave list, and the sum of both counts decides when spare pages are
 * released.
 */
#include "engine/projects/Projects.h"

#include "engine/services/PicturesService.h"
#include "engine/services/VideoService.h"

#include "engine/core/EngineState.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/core/Memory.h"
#include "engine/core/Messages.h"
#include "engine/samples/MixReadPointers.h"
#include "engine/samples/Overview.h"
#include "engine/core/Paths.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/core/ProgramSettings.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/TrackFiles.h"
#include "engine/samples/Tracks.h"
#include "engine/projects/Undo.h"
#include "engine/services/AudioService.h"
#include "engine/services/EditingService.h"
#include "engine/services/EffectsService.h"
#include "engine/services/MediaService.h"
#include "engine/wave/SoundImport.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "platform/ui/Requesters.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>

namespace vistrel {

NewProjektInfo* GlobalNewProjekt = nullptr;
ProjektInfo* GlobalCreatedProjekt = nullptr;

namespace {

    // Option bits of the program's "Flags" word read here.
    constexpr int32_t kOptionZeroLowerBound = 0x100000;

    // Marks an "S" or "E" marker that UpdateProjektLength may move by itself; a marker without
    // this flag stays where it was put, unless start and end would cross.
    constexpr int32_t kAutomaticMarker = int32_t(kEntryAutoMarker);

    // A null text is stored as an empty string, so the optional name and folder of a
    // NewProjektInfo can be passed on unchecked.
    void CopyText(char* target, size_t size, const char* text) { CopyTextField(target, size, text ? text : ""); }


    // Both bits together. It is compared with the low three sample flag bits as a whole, so a
    // newly created track file, which lacks the open-existing bit, does not match.
    constexpr int32_t kOpenedFile = kSampleInFile | kSampleOpenExisting;

    // True when the overview file at `path` holds one sample per 128 frames
    // of `track`, or when the caller vouches for the overview files.
    bool OverviewFileMatches(const std::string& path, const SampleInfo* track, int32_t bits, int32_t flags)
    {
        // Returns before the file is looked at, so even a missing overview file passes here; the
        // caller still has to cope with a failed open.
        if (flags & kCreateTrustOverviewFiles)
            return true;
        std::error_code error;
        const auto bytes = std::filesystem::file_size(path, error);
        const int64_t width = BitsToFileBytes(bits);
        const int64_t channels = track->channels == 2 ? 2 : 1;
        // Has to come before the division below: a bit depth without a byte width would divide by
        // zero, and after an error the size means nothing.
        if (error || width == 0)
            return false;
        // Both sides are overview frames per channel. With a factor of 128, a stereo track of
        // 1,280,000 samples has 640,000 frames and needs 5,000 overview frames; at two bytes a
        // sample the file must then hold 20,000 bytes. Integer division drops remainders, so a few
        // surplus bytes at the end do not cause a mismatch.
        return int64_t(bytes) / width / channels == track->length / channels / kOverviewFactor;
    }

    // The first overview level of a track opened from an existing file: the
    // overview file beside it when it fits the track, else a new one filled
    // from the track's peaks. Null when neither could be had.
    SampleInfo* OpenedTrackOverview(ProjektInfo* project, const NewProjektInfo& info, SampleInfo* track,
        int32_t levelFlags, int64_t levelLength, const std::string& path, int32_t flags)
    {
        // A fitting file that still cannot be opened is no failure: control falls through and a
        // new overview is made in its place.
        if (OverviewFileMatches(path, track, info.bits, flags))
            if (SampleInfo* opened = CreateSample(project, levelLength, info.bits, levelFlags, path, false))
                return opened;
        // The new file is ours and has no header: it is always given its size.
        const int32_t newFlags = levelFlags & ~(kSampleOpenExisting | kSampleKeepFile);
        SampleInfo* created = CreateSample(project, levelLength, info.bits, newFlags, path, true);
        if (!created)
            return nullptr;
        // The level is linked before the peaks are built because BuildOpenedTrackPeaks is handed
        // just the track and can reach the new level only through it.
        track->overview = created;
        BuildOpenedTrackPeaks(track, true);
        return created;
    }

    // Builds the two overview levels of track `track` (number `index`) of a
    // wave project. False when a level could not be created. The second level
    // of a track opened from an existing file is left empty: the caller fills
    // it from the first (BuildProjektOverviews).
    bool CreateOverviewLevels(
        ProjektInfo* project, const NewProjektInfo& info, SampleInfo* track, int32_t index, int32_t flags)
    {
        // Overview levels carry no wave header, which is why OverviewFileMatches can turn the
        // whole file size into a sample count.
        const int32_t levelFlags = info.sampleFlags & ~kSampleWaveHeader;
        const int64_t levelLength = int64_t(info.length) / kOverviewFactor;
        const int32_t variant = levelFlags & 7;
        // Doing without overviews counts as success here and for the storage variants below;
        // returning false would make CreateProjekt give up the whole project.
        if (info.noOverview)
            return true;
        if (variant != kSampleInMemory && variant != kSampleInFile && variant != kOpenedFile)
            return true;
        std::string path;
        // The path stays empty for a level held in memory.
        if (levelFlags & kSampleInFile)
            path = BuildOverviewPath(project->folder, project->name, index, false);
        SampleInfo* first = variant == kOpenedFile
            ? OpenedTrackOverview(project, info, track, levelFlags, levelLength, path, flags)
            : CreateSample(project, levelLength, info.bits, levelFlags, path, true);
        if (!first)
            return false;
        first->sampleRate = project->rate;
        first->overviewLevel = 1;
        track->overview = first;
        // The second level is held in memory even when the first is a file, so the file bits are
        // cleared and no path is passed.
        const int32_t secondFlags
            = (levelFlags & ~(kSampleInFile | kSampleOpenExisting | kSampleKeepFile)) | kSampleInMemory;
        // Each level is shorter by the same factor. With 128, a track of 1,638,400 frames gets a
        // first level of 12,800 and a second of 100.
        SampleInfo* second = CreateSample(
            project, levelLength / kOverviewFactor, info.bits, secondFlags, std::string(), false);
        if (!second)
            return false;
        second->sampleRate = project->rate;
        second->overviewLevel = 2;
        // The levels form a chain: the track points to the first level and the first level to the
        // second.
        first->overview = second;
        return true;
    }

    // Every list of the engine a project of `kind` lies in, with its count.
    std::pair<ListHeader*, int32_t*> EngineListOf(int32_t kind)
    {
        EngineInfo* engine = Engine();
        if (!engine)
            return { nullptr, nullptr };
        if (kind == kProjektWave)
            return { &engine->waveProjekts, &engine->waveProjektCount };
        if (kind == kProjektSlideshow)
            return { &engine->slideshows, &engine->slideshowCount };
        // A project of another kind lies in no engine list. Callers have to test the list pointer
        // before they link or unlink.
        return { nullptr, nullptr };
    }

    void FreeEntryList(ListHeader* list, int32_t* count)
    {
        while (ListNode* node = RemHead(list, count)) {
            PlayListEntry* entry = AsEntry(node);
            // An entry holds a lock on its source track, which is given back before the record
            // with the pointer to it goes back to the pool.
            if (entry->sourceTrack)
                UnLockSample(entry->sourceTrack);
            FreePlayListEntry(entry);
        }
        *count = 0;
    }

    // Deletes the track files, overview files and project file of an HD
    // project that had `trackCount` tracks. The project file is known by its
    // name or by its contents: the hidden clipboard project "Clip" is an HD
    // project file without the extension.
    void DeleteProjektFiles(const ProjektInfo* project, int32_t trackCount)
    {
        const std::string projectPath = BuildPath(project->folder, project->name);
        std::string extension = SplitPath(project->name).extension;
        // Checked before anything is removed: if neither the extension nor the contents show an HD
        // project, the user gets a message and the track files stay as well.
        if (strcasecmp(extension.c_str(), ".hdp") != 0 && GetFileTypeId(projectPath) != kFileTypeHDProjekt) {
            MessageBoxId(1839, ui::MB_OK | ui::MB_ICONSTOP);
            return;
        }
        // Errors are dropped on purpose, so a file that does not exist, such as the overview of a
        // track made without one, does not stop the removal of the others.
        std::error_code ignored;
        for (int32_t i = 0; i < trackCount; ++i) {
            std::filesystem::remove(
                BuildTrackFileName(project->folder, project->name, i, project->sampleFlags, trackCount),
                ignored);
            std::filesystem::remove(BuildOverviewPath(project->folder, project->name, i, false), ignored);
        }
        std::filesystem::remove(projectPath, ignored);
    }

    // Deletes a partly built project. Files that existed before (opened, not
    // created) stay: they are the user's.
    void AbandonProjekt(ProjektInfo* project, const NewProjektInfo& info)
    {
        // CreateProjekt strips the open-existing bit from the project's own flags, so only `info`
        // still tells opened files from created ones. Without this flag DeleteProjekt would remove
        // the user's files.
        if (info.sampleFlags & kSampleOpenExisting)
            project->projektFlags |= kProjektUserFiles;
        DeleteProjekt(project);
    }

} // namespace

// The defaults describe a slideshow, so a caller that wants a wave project has to set `kind`
// itself, as CreateStillMediaProjekt does.
void InitNewProjektInfo(NewProjektInfo* info)
{
    *info = NewProjektInfo {};
    info->bits = 16;
    info->sampleFlags = kSampleInMemory;
    info->tracks = 1;
    info->kind = kProjektSlideshow;
    info->windowFlag = 1;
    info->rate = 44100;
}

// Compares name and folder as text without regard to case and returns the first match, or null. A
// null name or folder is treated as empty, and slideshows are not searched.
ProjektInfo* FindWaveProjektByFile(const NewProjektInfo* info)
{
    const EngineInfo* engine = Engine();
    if (!engine || !info)
        return nullptr;
    const char* name = info->name ? info->name : "";
    const char* folder = info->folder ? info->folder : "";
    for (ListNode* node = FirstNode(&engine->waveProjekts); node; node = NextNode(node)) {
        auto* project = reinterpret_cast<ProjektInfo*>(node);
        if (strcasecmp(project->name, name) == 0 && strcasecmp(project->folder, folder) == 0)
            return project;
    }
    return nullptr;
}

ProjektInfo* CreateStillMediaProjekt(const std::string& name, const std::string& folder, int32_t length,
                                     int32_t sampleFlags, int32_t rate, const std::string& mediaPath)
{
    NewProjektInfo info;
    InitNewProjektInfo(&info);
    info.length = length;
    info.bits = 16;
    info.sampleFlags = sampleFlags;
    info.tracks = 1;
    info.kind = kProjektWave;
    info.rate = rate;
    // The pointers are only borrowed from the caller's strings. That is enough, because
    // CreateProjekt copies both texts into the project before it returns.
    info.name = name.c_str();
    info.folder = folder.c_str();
    ProjektInfo* project = CreateProjekt(&info, 0);
    if (!project)
        return nullptr;
    project->aspect = 1.0;
    CopyTextField(project->mediaFile, sizeof project->mediaFile, mediaPath);
    return project;
}

// Returns null on failure, with anything already built removed again. For a slideshow it also
// changes the caller's `info`: the track count is capped, and length and sample flags are
// replaced, so the record should be filled anew before it is used again.
ProjektInfo* CreateProjekt(NewProjektInfo* info, int32_t flags)
{
    const bool slideshow = info->kind == kProjektSlideshow;
    const bool trackFiles = (info->sampleFlags & kSampleInFile) != 0;
    // Two open projects with the same name and folder would work on the same track files, so the
    // second is refused before anything is allocated.
    if (trackFiles && FindWaveProjektByFile(info)) {
        const std::string path = BuildPath(info->folder ? info->folder : "", info->name ? info->name : "");
        MessageBoxText(FormatTableText(1813, path.c_str()).c_str());
        return nullptr;
    }
    if (slideshow)
        info->tracks = std::min(info->tracks, kMaxSlideshowTracks);
    if (!slideshow && trackFiles && !(info->sampleFlags & kSampleOpenExisting)) {
        // Computed in 64 bits, since long projects exceed the 32-bit range. 441,000 stereo frames
        // at two bytes a sample on two tracks need 441,000 * 2 * 2 * 2 = 3,528,000 bytes. Opened
        // files already have their space and skip the check.
        const int64_t channels = (info->sampleFlags & kSampleStereo) ? 2 : 1;
        const int64_t bytes = int64_t(info->length) * channels * BitsToFileBytes(info->bits) * info->tracks;
        if (!Editing().CheckDiskSpace(info->folder ? info->folder : "", bytes))
            return nullptr;
    }

    auto* project
        = static_cast<ProjektInfo*>(MyGlobalAllocMemPtr(int32_t(sizeof(ProjektInfo)), kMemProjektInfo));
    if (!project)
        return nullptr;
    // The lists have to be valid before the first track is made, because a failure from then on
    // goes through DeleteProjekt, which walks them all.
    NewList(&project->tracks, &project->trackCount);
    NewList(&project->ranges, &project->rangeCount);
    NewList(&project->markers, &project->markerCount);
    NewList(&project->undoList, &project->undoCount);

    project->rate = info->rate;
    project->timeFormat = 6;
    project->kind = info->kind;
    project->beatsPerBar = 4;
    project->gridDivision = 4;
    project->tempo = 120.0;
    project->tickBase = 96;
    project->playbackWord = 1;
    project->playbackArrangementMode = 1;
    for (int v = 0; v < kProjektViewCount; ++v)
        project->trackSpan[v] = info->tracks;
    project->fileTableIndex = -1;
    project->loopKey = -1;
    project->loopVariant = -1;
    project->viewRefreshWord = 1;
    project->fileTypeId = 12;
    if (slideshow)
        project->volumeChoice = 1;
    project->bytesPerSample = BitsToMemBytes(info->bits);
    project->created = int32_t(ClockSecondsSince1970());
    project->modified = project->created;
    // A project opened from existing files starts as unchanged, a new one as changed.
    project->dataChanged = (info->sampleFlags & kSampleOpenExisting) ? 0 : 1;
    project->sampleFlags = info->sampleFlags & ~kSampleOpenExisting;
    project->viewCount = 1;

    // For a slideshow `info->length` is overwritten with the fixed track length below; the
    // requested length is kept here and becomes the project's length at the end.
    int32_t rememberedLength = info->length;
    auto [list, count] = EngineListOf(info->kind);
    if (slideshow) {
        project->gridLength = 1000.0;
        project->snapMode = 1;
        project->gridSwitch = 1;
        project->trackPreset = GetTrackPreset(info->presetIndex);
        project->presetIndex = info->presetIndex;
        info->length = kSlideshowTrackLength;
    } else {
        project->showGrid = 1;
        project->snapMode = 3;
        // Samples per beat: at 44,100 Hz and the initial tempo of 120 this gives 44,100 * 60 / 120
        // = 22,050.
        project->gridLength = project->rate * 60.0 / project->tempo;
    }
    project->secondDisplaySwitch = 1;
    // Linked before the tracks exist, so a failed creation has to unlink it again, which
    // DeleteProjekt does.
    if (list)
        AddTail(list, &project->node, count);

    // Name and folder have to be in place before the loop below, which builds the track and
    // overview paths from the project's copies.
    CopyText(project->name, sizeof project->name, info->name);
    CopyText(project->originFileName, sizeof project->originFileName, info->name);
    CopyText(project->folder, sizeof project->folder, info->folder);

    for (int32_t i = 0; i < info->tracks; ++i) {
        std::string path;
        if (info->sampleFlags & kSampleInFile)
            path = BuildTrackFileName(
                project->folder, project->name, i, info->sampleFlags, info->tracks, {}, info->firstFile);
        // Slideshow tracks are made in memory and in stereo, whatever the caller asked for.
        if (slideshow)
            info->sampleFlags = kSampleInMemory | kSampleStereo;
        SampleInfo* track = CreateSample(project, info->length, info->bits, info->sampleFlags, path, true);
        if (!track) {
            AbandonProjekt(project, *info);
            return nullptr;
        }
        // Linked to the project before the overviews are tried, so that a failure there lets
        // DeleteProjekt find and free this track too.
        AddTail(&project->tracks, &track->node, &project->trackCount);
        track->sampleRate = project->rate;
        if (Settings().Flags & kOptionZeroLowerBound)
            track->minValue = 0;
        SetTrackIndex(track, i, false);
        const int32_t kindBits = track->sampleFlags & (kSampleMidi | kSampleVideo | kSamplePicture);
        // Just one of the three bits must be set for a track to count as non-audio and go without
        // overviews.
        const bool nonAudio
            = kindBits == kSampleMidi || kindBits == kSampleVideo || kindBits == kSamplePicture;
        if (!slideshow && !nonAudio && !(flags & kCreateNoOverview)) {
            if (!CreateOverviewLevels(project, *info, track, i, flags)) {
                AbandonProjekt(project, *info);
                return nullptr;
            }
        }
    }

    // The first levels of opened tracks are ready now, so the second levels that
    // CreateOverviewLevels left empty can be filled from them in one pass.
    if (!slideshow && (info->sampleFlags & 7) == kOpenedFile && !(flags & kCreateNoOverview))
        BuildProjektOverviews(project, true);
    if (!slideshow) {
        project->length = info->length;
        // FIXME: a video track project reads the companion file of its video
        // source here, once companion files exist.
    } else {
        // FIXME: the master mixer settings, the tracks' mixer controls and the
        // effect pair are set up here once audio playback and the effects
        // register them.
        project->length = rememberedLength;
    }
    // An exact comparison: any further flag, such as stereo or open-existing, skips this first
    // save.
    if (info->sampleFlags == kSampleInFile) {
        Editing().ResetRangeAndViews(project);
        Editing().SaveProjekt(project, 0);
    }
    project->displayType = 1;
    Editing().ResetRangeAndViews(project);
    return project;
}

// Frees the project and what it owns; the pointer is invalid afterwards. The order matters: users
// of the tracks let go first, then the project is saved, then the tracks are freed, and files are
// removed only after that.
void DeleteProjekt(ProjektInfo* project)
{
    if (!project) {
        InternalError("No PI in DeleteProjekt", __FILE__, __LINE__);
        return;
    }
    // FIXME: the owned object, the three drawing objects, the mixer controls,
    // the effect pair, the plug-in graphs, the video caches, the video
    // stream, the import properties and the DrawDib handle are released here
    // through their subsystems' services once those subsystems create them;
    // nothing creates them yet.
    Pictures().ReleaseProjektPictures(*project);
    Video().ReleaseVideoEffectProjekt(*project);
    // The mixer's read pointers hold pages of the tracks: they go before the
    // pages are written back (by the save below) and the tracks are freed.
    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node))
        ReleaseMixReadPointers(AsTrack(node));
    Audio().ForgetProjekt(project);
    // Kept because emptying the track list brings the project's own count to zero, while the file
    // names further down still depend on the number of tracks.
    const int32_t trackCount = project->trackCount;
    // The save needs the tracks, so it comes before they are freed. A project whose very first
    // track could not be created has nothing to save.
    if (project->kind == kProjektWave && (project->sampleFlags & kSampleInFile) && trackCount > 0)
        Editing().SaveProjekt(project, 0);

    while (ListNode* node = RemHead(&project->tracks, &project->trackCount))
        DeleteOneSample(project, AsTrack(node));
    project->trackCount = 0;
    if (project->midiData) {
        MyGlobalFreeMem(project->midiData, project->midiDataSize, kMemMidi);
        project->midiData = nullptr;
    }

    FreeEntryList(&project->ranges, &project->rangeCount);
    FreeEntryList(&project->markers, &project->markerCount);
    ReleaseProjektCarriedChunks(project);
    Effects().FreeProjectFxPair(*project);
    project->currentRange = nullptr;
    project->currentMarker = nullptr;
    DeleteAllUndoCopies(project);

    auto [list, count] = EngineListOf(project->kind);
    // A null successor means that the project was not linked; unlinking it then would follow null
    // pointers and spoil the count.
    if (list && project->node.succ)
        RemoveNode(&project->node, count);

    // Runs after the tracks are gone but before the record is freed, since the paths come from its
    // name and folder. Projects flagged as the user's files keep everything on disk.
    if ((project->sampleFlags & kSampleInFile) && !(project->projektFlags & kProjektUserFiles))
        DeleteProjektFiles(project, trackCount);

    for (void*& block : project->storedBlocks) {
        if (block)
            MyGlobalFreeMem(block, kProjektStoredBlockBytes, kProjektStoredBlockMemType);
        block = nullptr;
    }
    MyGlobalFreeMem(project, int32_t(sizeof(ProjektInfo)), kMemProjektInfo);

    // The project has already left its engine list, so the count is zero exactly when this was the
    // last one.
    if (OpenProjektCount() == 0)
        ReleaseSparePages();
}

// Changes the name in the record and the caption; the origin file name stays, and no file on disk
// is renamed here.
void RenameProjekt(ProjektInfo* project, const char* name)
{
    if (!project)
        return;
    CopyText(project->name, sizeof project->name, name);
    Editing().UpdateProjektCaption(project);
    // FIXME: an open disc project gets its change counter set to 1 here once
    // the disc authoring bridge registers its service.
}

// The result points into the project's record, so it lasts only as long as the project and changes
// with RenameProjekt. A null project gives the fixed placeholder name.
const char* GetProjektName(const ProjektInfo* project) { return project ? project->name : kNoProjektName; }

void SetTrackIndex(SampleInfo* track, int32_t index, bool keepLabel)
{
    if (!track)
        return;
    track->trackNumber = index;
    // The label counts from one and is padded to two places: index 0 gives " 1 : " and index 11
    // gives "12 : ".
    if (!keepLabel)
        std::snprintf(track->label, sizeof track->label, "%2ld : ", long(index) + 1);
}

// Fits the project's length to its arrangement, then brings the "S" and "E" markers and the marked
// range into line with it. Without `force` the length can only grow.
void UpdateProjektLength(ProjektInfo* project, bool force)
{
    if (!project)
        return;
    EditingService& editing = Editing();
    // An empty project keeps a minimum length taken from its grid. With a division of 4 and a grid
    // length of 22,050 that is 4 * 22,050 * 4 = 352,800 samples.
    const double minimum = project->gridDivision * project->gridLength * 4.0;
    const int32_t arrangementEnd = editing.GetArrangementEnd(project);
    const int32_t newLength = int32_t(std::max(double(arrangementEnd), minimum));
    // The end marker goes to the end of the content, not to the padded minimum length; only an
    // empty arrangement uses the minimum.
    const int32_t markerEnd = arrangementEnd > 0 ? arrangementEnd : int32_t(minimum);

    const int32_t oldLength = project->length;
    if (newLength > oldLength || force) {
        project->length = newLength;
        // The changed stretch is passed in ascending order in both cases. Growing from 100,000 to
        // 150,000 inserts 100,000 to 150,000; a forced shrink back deletes that same stretch. An
        // unchanged length adjusts nothing.
        if (newLength > oldLength)
            editing.AdjustEntriesForEdit(project, oldLength, oldLength, newLength, EditKind::Insert, 0.0);
        else if (newLength < oldLength)
            editing.AdjustEntriesForEdit(project, oldLength, newLength, oldLength, EditKind::Delete, 0.0);
    }

    bool moved = false;
    // The marker list is sorted by position, so a marker is taken out, changed and inserted again;
    // changing `start` in place could break the order.
    auto moveMarker = [&](PlayListEntry* marker, int32_t position) {
        RemoveNode(&marker->node, nullptr);
        marker->start = position;
        marker->end = position;
        editing.InsertCursorSorted(project, marker);
        moved = true;
    };
    PlayListEntry* startMarker = editing.FindCursorEntry(project, "S");
    PlayListEntry* endMarker = editing.FindCursorEntry(project, "E");
    int32_t start = 0;
    if (startMarker) {
        if (startMarker->flags & kAutomaticMarker)
            moveMarker(startMarker, 0);
        start = startMarker->start;
    }
    int32_t end = project->length;
    if (endMarker) {
        if (endMarker->flags & kAutomaticMarker)
            moveMarker(endMarker, markerEnd);
        end = endMarker->start;
    }
    // This can happen when one marker is fixed by hand. With "S" set at 50,000 and an automatic
    // "E" moved to 30,000, "S" goes to 0 even though it is not automatic, and the range becomes 0
    // to 30,000.
    if (start > end) {
        if (startMarker)
            moveMarker(startMarker, 0);
        start = 0;
    }
    // Starts from a copy of the present range, so only start and end change and its other fields
    // are kept.
    BlockRange range = project->markedRange;
    range.start = start;
    range.end = end;
    editing.SetRange(project, range);
    if (moved)
        editing.RedrawMarkers(project);
}

// Counts wave projects and slideshows together, and gives 0 when there is no engine.
int32_t OpenProjektCount()
{
    const EngineInfo* engine = Engine();
    return engine ? engine->waveProjektCount + engine->slideshowCount : 0;
}

} // namespace vistrel
