/*
 * Deletes, extracts or silences the marked range of a project, for wave projects by moving samples
 * and for slideshows by cutting objects. Delete and Extract take the same path: the range is
 * ordered and clipped, a wave edit is refused if objects play the material that would go, and an
 * undo state is secured. Playback then stops and the tracks change under the engine lock. The new
 * length has to be set before AdjustEntriesForEdit, which reads it from the project.
 * FinishRangeEdit runs after the lock is released. Silence changes no positions, so it skips the
 * entry and undo steps.
 */
#include "editing/RangeCommands.h"

#include "editing/HDProjektCopy.h"
#include "editing/ObjectSplitting.h"
#include "editing/RangeEditing.h"
#include "editing/TrackData.h"
#include "editing/TrackObjects.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/AudioService.h"
#include "engine/services/ShellService.h"
#include "engine/wave/SoundImport.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace vistrel {

namespace {

    constexpr const char* kRangeInUseText
        = "Objects of a slideshow play this part of the project, so it cannot be removed.";

    bool IsRangeWave(const ProjektInfo* project) { return project->kind == kProjektWave; }

    // The marked range in order; a wave project's end stays inside its data.
    bool CommandRangeOf(const ProjektInfo* project, int32_t& s, int32_t& e)
    {
        // The marked range may be stored backwards. In a wave project of length 1000, a range of
        // 1200 to 400 gives s = 400 and e = 1000, while 1200 to 1100 gives s = 1100 and e = 1000
        // and is rejected as empty.
        s = std::min(project->markedRange.start, project->markedRange.end);
        e = std::max(project->markedRange.start, project->markedRange.end);
        if (IsRangeWave(project))
            e = std::min(e, project->length);
        s = std::max(s, 0);
        return s < e;
    }

    // The undo copy comes after the two clean-up calls so that it holds the finished state of the
    // edit, not one in between.
    void FinishRangeEdit(ProjektInfo* project)
    {
        RemoveEmptyEntries(project);
        RegroupCopies(project);
        // Wave projects keep no undo copies.
        if (!IsRangeWave(project))
            CreateUndoProjekt(project);
        Shell().RedrawProjekt(project);
        project->dataChanged = 1;
        ++project->changeCounter;
        if (IsRangeWave(project))
            SaveWaveProjektIfFlagged(project);
    }

    // Walks both lists in step, so the same entries in another order count as different. Two empty
    // lists are equal; if one list ends first, the other pointer is still set and the result is
    // false.
    bool SameEntries(const ListHeader& a, const ListHeader& b)
    {
        ListNode* x = FirstNode(&a);
        ListNode* y = FirstNode(&b);
        for (; x && y; x = NextNode(x), y = NextNode(y))
            if (AsEntry(x)->start != AsEntry(y)->start || AsEntry(x)->end != AsEntry(y)->end
                || std::strncmp(AsEntry(x)->name, AsEntry(y)->name, sizeof AsEntry(x)->name) != 0)
                return false;
        return !x && !y;
    }

} // namespace

void KeepUndoBeforeEdit(ProjektInfo* project)
{
    if (!project || project->kind != kProjektSlideshow)
        return;
    const auto* copy
        = AsProjekt(NodeAtIndex(&project->undoList, project->undoCount, project->redoCount));
    // A missing copy counts as not current, so one is taken. Only these fields are compared: a
    // change to the objects alone does not show up here.
    const bool current = copy && copy->length == project->length
        && copy->markedRange.start == project->markedRange.start
        && copy->markedRange.end == project->markedRange.end && SameEntries(copy->markers, project->markers)
        && SameEntries(copy->ranges, project->ranges);
    if (!current)
        CreateUndoProjekt(project);
}

int32_t DeleteRange(ProjektInfo* project, int32_t progressText)
{
    int32_t s = 0;
    int32_t e = 0;
    if (!project || !CommandRangeOf(project, s, e))
        return 0;
    // This test stands before the first change, so a refused delete leaves the project and its
    // playback as they were.
    if (IsRangeWave(project) && ProjektRangeInUse(project, s, e)) {
        MessageBoxText(kRangeInUseText);
        return 0;
    }
    const int32_t oldLength = project->length;
    KeepUndoBeforeEdit(project);
    Audio().StopPlayback();
    {
        std::lock_guard lock(EngineLock());
        bool keptTrack = false;
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
            SampleInfo* track = AsTrack(t);
            if (IsRangeWave(project)) {
                // Positions are frames but track data is counted in samples over all channels. The
                // 64-bit type keeps products such as s * c from overflowing.
                const int64_t c = track->channels;
                MarkBlockRange(track, s * c, e * c);
                // The tail moves down over the gap before SetSampleSize shortens the track, or it
                // would be lost. With 2 channels, length 1000 and range 100 to 300, 1400 samples
                // move from 600 to 200 and the new size is 1600.
                CopyTrackData(track, track, e * c, s * c, (int64_t(oldLength) - e) * c, progressText);
                SetSampleSize(project, track, (int64_t(oldLength) - (e - s)) * c);
                ShiftSourcePositions(track, s, e, true);
            } else if (track->state & kTrackProtected) {
                // One protected track is enough to keep the length of the whole project.
                keptTrack = true;
            } else {
                DeleteTrackRange(track, s, e, true);
            }
        }
        // The length, markers, stored ranges and views follow every delete,
        // however many stored ranges the project holds.
        project->length = keptTrack ? oldLength : oldLength - (e - s);
        AdjustEntriesForEdit(project, oldLength, s, e, EditKind::Delete, 0.0);
        project->markedRange.start = s;
        project->markedRange.end = s;
    }
    FinishRangeEdit(project);
    return 1;
}

int32_t ExtractRange(ProjektInfo* project)
{
    int32_t s = 0;
    int32_t e = 0;
    if (!project || !CommandRangeOf(project, s, e))
        return 0;
    const int32_t oldLength = project->length;
    // Extract drops what lies on both sides of the range, so [0, s) and [e, oldLength) are each
    // checked.
    if (IsRangeWave(project) && (ProjektRangeInUse(project, 0, s) || ProjektRangeInUse(project, e, oldLength))) {
        MessageBoxText(kRangeInUseText);
        return 0;
    }
    KeepUndoBeforeEdit(project);
    Audio().StopPlayback();
    {
        std::lock_guard lock(EngineLock());
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
            SampleInfo* track = AsTrack(t);
            if (IsRangeWave(project)) {
                const int64_t c = track->channels;
                MarkBlockRange(track, 0, s * c);
                // The kept part moves to the front before the track is cut to its size. With 2
                // channels and range 100 to 300, 400 samples move from 200 to 0.
                CopyTrackData(track, track, s * c, 0, int64_t(e - s) * c, kDeletingRangeText);
                SetSampleSize(project, track, int64_t(e - s) * c);
                ShiftSourcePositions(track, 0, s, true);
            } else {
                // Unlike DeleteRange, this does not look at kTrackProtected, because the project's
                // length becomes e - s in every case.
                ExtractTrackRange(track, s, e);
            }
        }
        project->length = e - s;
        AdjustEntriesForEdit(project, oldLength, s, e, EditKind::Extract, 0.0);
        project->markedRange.start = 0;
        project->markedRange.end = e - s;
    }
    FinishRangeEdit(project);
    return 1;
}

int32_t SilenceRange(ProjektInfo* project)
{
    int32_t s = 0;
    int32_t e = 0;
    if (!project || !IsRangeWave(project) || !CommandRangeOf(project, s, e))
        return 0;
    Audio().StopPlayback();
    {
        std::lock_guard lock(EngineLock());
        const int32_t parts = project->trackCount;
        int32_t part = 0;
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t), ++part) {
            const int64_t c = AsTrack(t)->channels;
            ZeroTrackData(AsTrack(t), s * c, int64_t(e - s) * c, part, parts);
        }
    }
    Shell().RedrawProjekt(project);
    RefreshProjekteUsingSource(project, false);
    ++project->changeCounter;
    return 1;
}

} // namespace vistrel
