/*
 * Saves a wave project under a new path by building a second project of the same shape and filling
 * it with the samples, views, ranges and markers of the first. The order protects the user's work:
 * the copy is written to its files before any slideshow object is pointed at it, so a failure up
 * to then only deletes the copy. After that the objects are moved over and the old project is
 * closed. CopyTrackData and RetargetObjects do the two main steps and can be used on their own.
 */
#include "editing/HDProjektCopy.h"

#include "editing/DiskSpace.h"
#include "editing/Markers.h"
#include "editing/Ranges.h"
#include "editing/RangesTrackViews.h"
#include "editing/Rud4Doc.h"
#include "engine/core/EngineState.h"
#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/PageCache.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/samples/VPointer.h"
#include "engine/wave/SoundImport.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace vistrel {

namespace {

    constexpr long kCannotOpenProjekt = 1820;
    constexpr int32_t kSavingText = 1898;

    // Copies `count` samples on one level; false when a pointer or a page
    // could not be had.
    bool CopyLevel(SampleInfo* source, SampleInfo* destination, int64_t sourcePos, int64_t destinationPos,
        int64_t count, int32_t progressText)
    {
        VPointer* from = CreateSamplePointer(source, sourcePos, kPointerRead, __FILE__, __LINE__);
        VPointer* to = CreateSamplePointer(destination, destinationPos, kPointerWrite, __FILE__, __LINE__);
        bool copied = from && to;
        if (copied) {
            StartPointerProgress(to, destinationPos, destinationPos + count, progressText, 0, 0);
            const int32_t step = from->step;
            while (count > 0) {
                // A run ends at whichever comes first: the samples still wanted, the end of the
                // loaded source page or the end of the loaded destination page. With 1000 wanted,
                // 400 left in the source and 600 in the destination, 400 are copied; then the
                // source moves to its next page and the next run is at most 200. One step size
                // serves both sides because CopyTrackData admits only tracks of equal sample
                // width.
                const int64_t run = std::min<int64_t>(
                    { count, (from->end - from->current) / step, (to->end - to->current) / step });
                if (run > 0) {
                    // A move inside one track may overlap within a block.
                    std::memmove(to->current, from->current, size_t(run * step));
                    from->current += run * step;
                    to->current += run * step;
                    count -= run;
                }
                // Leaves before another page is requested: a copy that ends exactly at the end of
                // a track has no next page, and asking for one would turn a finished copy into a
                // failure.
                if (count == 0)
                    break;
                if ((from->current >= from->end && !NextPage(from))
                    || (to->current >= to->end && !NextPage(to))) {
                    copied = false;
                    break;
                }
            }
        }
        // Every path comes through here, so both pointers are released after a failed page change
        // too.
        DeleteVPointer(to, __FILE__, __LINE__);
        DeleteVPointer(from, __FILE__, __LINE__);
        return copied;
    }

} // namespace

bool CopyTrackData(SampleInfo* source, SampleInfo* destination, int64_t sourcePos, int64_t destinationPos,
    int64_t count, int32_t progressText)
{
    // Samples are copied byte for byte: both tracks must store them alike.
    if (!source || !destination || source->memBytesPerSample != destination->memBytesPerSample)
        return false;
    // Each turn handles one level and then steps to the overview of both tracks; it ends when
    // either track has no further level.
    while (source && destination) {
        // Cut anew on every level, because each overview has its own length. A count of 0 or less
        // skips the copying and is not an error.
        count = std::min({ count, source->length - sourcePos, destination->length - destinationPos });
        if (count > 0 && !CopyLevel(source, destination, sourcePos, destinationPos, count, progressText))
            return false;
        source = source->overview;
        destination = destination->overview;
        // Integer division: with a factor of 128, a count of 12800 samples becomes 100 on the
        // first overview and 0 on the second, where nothing is copied.
        sourcePos /= kOverviewFactor;
        destinationPos /= kOverviewFactor;
        count /= kOverviewFactor;
    }
    return true;
}

void RetargetObjects(ProjektInfo* oldProject, ProjektInfo* newProject, int32_t offset)
{
    if (!oldProject || !newProject || !ProjektIsInUse(oldProject))
        return;
    EngineInfo* engine = Engine();
    for (ListNode* s = FirstNode(&engine->slideshows); s; s = NextNode(s)) {
        ProjektInfo* slideshow = AsProjekt(s);
        bool moved = false;
        for (ListNode* t = FirstNode(&slideshow->tracks); t; t = NextNode(t))
            for (ListNode* e = FirstNode(&AsTrack(t)->playList); e; e = NextNode(e)) {
                PlayListEntry* entry = AsEntry(e);
                if (entry->sourceProjekt != oldProject)
                    continue;
                SampleInfo* newTrack = nullptr;
                // Tracks correspond by index, so the object's source track is looked up in the old
                // project and the track at the same index is taken from the new one.
                for (int32_t i = 0; i < oldProject->trackCount && i < newProject->trackCount; ++i)
                    if (TrackAt(oldProject, i) == entry->sourceTrack) {
                        newTrack = TrackAt(newProject, i);
                        break;
                    }
                // No field of the object has been changed yet, so skipping it leaves it whole,
                // still playing from the old project.
                if (!newTrack) {
                    MessageBoxText("Trouble while Changing Objects");
                    continue;
                }
                entry->sourceProjekt = newProject;
                entry->sourceStart += offset;
                entry->sourceEnd += offset;
                entry->loopStart += offset;
                entry->loopEnd += offset;
                // The old track must be released before `sourceTrack` is overwritten; afterwards
                // the unlock would hit the new track and the old one would keep a user it no
                // longer has.
                UnLockSample(entry->sourceTrack);
                entry->sourceTrack = newTrack;
                LockSample(newTrack);
                moved = true;
            }
        // One change per slideshow, however many of its objects were moved.
        if (moved)
            ++slideshow->changeCounter;
    }
}

void ShowCannotOpenProjekt() { MessageBoxId(kCannotOpenProjekt, 0); }

int SaveHDProjektAs(ProjektInfo* project, const std::string& path)
{
    if (!project)
        return 0;
    std::string current = JoinPath(project->folder, project->name);
    std::string target = path;
    SetExtHDP(current, true);
    SetExtHDP(target, true);
    // Both paths have their extension forced first and case is ignored, so "Song" and "SONG.hdp"
    // in the same folder count as the project's own path.
    if (strcasecmp(current.c_str(), target.c_str()) == 0) {
        SaveWaveProjektIfFlagged(project);
        return 1;
    }
    const std::string folder = GetFolderOfPath(target);
    const std::string name = GetFileNameOfPath(target);
    // Asked before anything is created, so declining leaves nothing to remove.
    if (!ConfirmDiskSpace(folder, ProjektByteSize(project)))
        return 0;

    const SampleInfo* first = FirstTrack(project);
    NewProjektInfo info;
    InitNewProjektInfo(&info);
    info.tracks = project->trackCount;
    info.kind = kProjektWave;
    info.windowFlag = 1;
    info.rate = project->rate;
    // A project without tracks has no sample width to take over; 16 bits are used then.
    info.bits = first ? first->bitsPerSample : 16;
    info.length = project->length;
    // The copy's files are new: none is opened.
    info.sampleFlags = project->sampleFlags & ~kSampleOpenExisting;
    // `info` only points into the two local strings, which therefore have to live until
    // CreateProjekt has returned.
    info.folder = folder.c_str();
    info.name = name.c_str();
    ProjektInfo* copy = CreateProjekt(&info, 0);
    if (!copy) {
        ShowCannotOpenProjekt();
        return 0;
    }
    if (!(copy->sampleFlags & kSampleKeepFile)) {
        for (int32_t i = 0; i < project->trackCount && i < copy->trackCount; ++i) {
            SampleInfo* track = TrackAt(project, i);
            SampleInfo* newTrack = TrackAt(copy, i);
            MarkBlockRange(newTrack, 0, newTrack->length);
            if (!CopyTrackData(track, newTrack, 0, 0, track->length, kSavingText)) {
                // A half-made copy is no copy: its files go again.
                DeleteProjekt(copy);
                return 0;
            }
        }
    }
    // The reset comes before the copying, so it cannot undo the views, ranges and markers taken
    // over next.
    ResetRangeAndViews(copy);
    CopyTrackViews(copy, project);
    CopyRangeEntries(project, copy, 0, project->length);
    CopyCursorEntries(project, copy, 0, project->length);
    copy->markedRange.start = project->markedRange.start;
    copy->hasFileName = 1;
    // The copy's samples and wave headers go to its files now: it is saved.
    if (!WriteAllPagesForProjekt(copy) || !SaveWaveProjektIfFlagged(copy)) {
        DeleteProjekt(copy);
        return 0;
    }
    // The offset is 0 because the copy holds the same samples at the same positions. This must
    // come before CloseProjekt: the objects still point at the old project and its tracks.
    RetargetObjects(project, copy, 0);
    copy->projektFlags |= kProjektUserFiles;
    CloseProjekt(project);
    return 1;
}

} // namespace vistrel
