/*
 * Adds tracks to a project, and removes marked tracks or just the marked time range in them. Both
 * commands keep the undo state, stop playback and free the mixer controls before they touch the
 * track list under the engine lock. Afterwards they rebuild the controls, restore the channel
 * pairs and solo states, and save or redraw the project. New tracks take their format, label and
 * views from the project's first track.
 */
#include "editing/TrackInsertion.h"

#include "editing/DocumentWindowService.h"
#include "editing/ObjectSplitting.h"
#include "editing/RangeClipboard.h"
#include "editing/RangeCommands.h"
#include "editing/RangeEditing.h"
#include "editing/RangesTrackViews.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/TrackFiles.h"
#include "engine/samples/Tracks.h"
#include "engine/services/AudioService.h"
#include "engine/services/EffectsService.h"
#include "engine/services/ShellService.h"
#include "engine/wave/SoundImport.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace vistrel {

namespace {

    constexpr int32_t kNewTrackMixBit = 0x40;
    constexpr int32_t kCopyModeRange = 5;

    // The view count is clamped to the size of the fixed array, so the copy cannot run past it; at
    // least one view is copied.
    void CopyViews(ProjektInfo* project, SampleInfo* track, const SampleInfo* model)
    {
        const int views = std::clamp(project->viewCount, 1, kTrackViewCount);
        std::memcpy(track->views, model->views, sizeof(track->views[0]) * size_t(views));
    }

    // Needed after tracks were put in or taken out in front of others, since the places of those
    // behind have shifted.
    void Renumber(ProjektInfo* project)
    {
        int32_t index = 0;
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
            SetTrackIndex(AsTrack(t), index++, true);
    }

    void FinishTrackChange(ProjektInfo* project, bool undo)
    {
        ++project->changeCounter;
        // The rows of the window are laid out for the new track count.
        DocumentWindows().LayoutArrangementWindow(project);
        DocumentWindows().RedrawProjektWindow(project);
        Shell().RedrawProjekt(project);
        if (project->kind == kProjektWave)
            SaveWaveProjektIfFlagged(project);
        // Wave projects get no undo copy here, whatever `undo` says. For the others this state
        // follows the one kept by KeepUndoBeforeEdit.
        if (undo && project->kind != kProjektWave)
            CreateUndoProjekt(project);
    }

} // namespace

// The new track is not yet in the project's list: the caller links it and sets its index and
// views. Null when the track cannot be created.
SampleInfo* NewTrackLike(ProjektInfo* project, const SampleInfo* model, int32_t index)
{
    if (!project || !model)
        return nullptr;
    std::string path;
    // Without the file flag the path stays empty.
    if (model->sampleFlags & kSampleInFile)
        // A number no track file of the project has yet, in the form of a
        // project with several tracks.
        path = BuildTrackFileName(project->folder, project->name, index, model->sampleFlags, std::max(index + 1, 2));
    // `length` counts interleaved samples, while CreateSample takes frames: 88200 samples in 2
    // channels are 44100 frames. The lower bound of 1 avoids a division by zero.
    const int64_t frames = model->length / std::max(model->channels, 1);
    SampleInfo* track = CreateSample(project, frames, model->bitsPerSample, model->sampleFlags, path, false);
    if (!track)
        return nullptr;
    track->sampleRate = project->rate;
    Audio().DefaultTrackMixSettings(track->mixSettings);
    // The first four bytes of the settings are changed through an integer copy, which needs no
    // alignment. This comes after the defaults are filled in, which could otherwise overwrite the
    // bit.
    int32_t word = 0;
    std::memcpy(&word, track->mixSettings, sizeof word);
    word |= kNewTrackMixBit;
    std::memcpy(track->mixSettings, &word, sizeof word);
    std::memcpy(track->label, model->label, sizeof track->label);
    return track;
}

// `append` adds at the end and wins over `atTop`; with neither, the new tracks go behind the
// marked ones. Only this last mode looks at `copyObjects` for copying. Returns 1 when tracks were
// added, otherwise 0.
int32_t InsertTracks(ProjektInfo* project, bool copyObjects, bool append, bool atTop, bool undo, int32_t count)
{
    SampleInfo* first = FirstTrack(project);
    if (!project || !first)
        return 0;
    const int32_t oldCount = project->trackCount;
    // Added in 64 bits, so a huge count cannot overflow. With 10 tracks and a limit of 16, a count
    // of 20 gives min(30, 16) - 10 = 6. The other two modes work out their own number, but a count
    // below 1 or a full project ends them here too.
    int32_t n = std::min<int64_t>(int64_t(count) + oldCount, MaxTracks()) - oldCount;
    if (n < 1)
        return 0;
    if (undo)
        KeepUndoBeforeEdit(project);
    Audio().StopPlayback();
    Audio().FreeMixerTrackControls(project);
    int32_t insertAt = 0;
    int32_t added = 0;
    std::vector<SampleInfo*> made;
    std::lock_guard lock(EngineLock());
    if (append) {
        insertAt = oldCount;
        for (; added < n; ++added) {
            SampleInfo* track = NewTrackLike(project, first, project->trackCount);
            if (!track)
                return 0;
            SetTrackIndex(track, oldCount + added, false);
            CopyViews(project, track, first);
            AddTail(&project->tracks, &track->node, &project->trackCount);
            made.push_back(track);
        }
    } else if (atTop) {
        // A mono first track gets its pair; never beyond the limit.
        const int32_t wanted = std::min(first->channels == 1 ? 2 : 1, MaxTracks() - oldCount);
        for (; added < wanted; ++added) {
            // The file name is built from the current track count, not from the place at the top;
            // Renumber sets the places once all are linked.
            SampleInfo* track = NewTrackLike(project, first, project->trackCount);
            if (!track)
                return 0;
            CopyViews(project, track, first);
            // The first track goes to the head of the list and a second one behind it, so a pair
            // keeps its order.
            InsertNode(&project->tracks, &track->node, added == 0 ? nullptr : &made.back()->node,
                &project->trackCount);
            made.push_back(track);
        }
        Renumber(project);
    } else {
        const int32_t firstMarked = std::clamp(project->markedRange.firstTrack, 0, oldCount - 1);
        const int32_t lastMarked = std::clamp(project->markedRange.lastTrack, firstMarked, oldCount - 1);
        insertAt = firstMarked;
        // One new track for each marked one, as far as the limit allows: with tracks 2 and 3 of 8
        // marked, the new ones become 4 and 5.
        const int32_t wanted = std::min(lastMarked - firstMarked + 1, MaxTracks() - oldCount);
        SampleInfo* behind = TrackAt(project, lastMarked);
        for (; added < wanted; ++added) {
            SampleInfo* track = NewTrackLike(project, first, project->trackCount);
            if (!track)
                return 0;
            CopyViews(project, track, first);
            InsertNode(&project->tracks, &track->node, &behind->node, &project->trackCount);
            behind = track;
            made.push_back(track);
        }
        if (copyObjects)
            for (int32_t i = 0; i < added; ++i) {
                // The new tracks lie behind the last marked one, so the marked tracks are still
                // found at their old places before the renumbering.
                SampleInfo* marked = TrackAt(project, firstMarked + i);
                CopyTrackObjectsInRange(marked, made[size_t(i)], 0, project->length, kCopyModeRange);
                Effects().ReloadTrackPlugInGraphs(made[size_t(i)]);
            }
        Renumber(project);
    }
    if (added < 1)
        return 0;
    const int32_t tracks = project->trackCount;
    // Read from the current view before the loop changes the spans; the answer is then applied to
    // every view.
    const bool showedAll = project->trackSpan[std::clamp(project->currentView, 0, kProjektViewCount - 1)]
            - project->firstVisibleTrack[std::clamp(project->currentView, 0, kProjektViewCount - 1)]
        == oldCount;
    for (int v = 0; v < kProjektViewCount; ++v) {
        // `trackSpan` is the end of the visible tracks, exclusive. A view that contains the
        // insertion place grows; if its end passes the track count, it slides up. With 12 tracks,
        // 4..14 becomes 2..12.
        if (insertAt >= project->firstVisibleTrack[v] && insertAt < project->trackSpan[v]) {
            project->trackSpan[v] += added;
            if (project->trackSpan[v] > tracks) {
                project->firstVisibleTrack[v] = std::max(0, project->firstVisibleTrack[v] - (project->trackSpan[v] - tracks));
                project->trackSpan[v] = tracks;
            }
        }
        // Copies of tracks with their objects: views that showed every
        // track keep showing every track.
        if (copyObjects && showedAll)
            project->trackSpan[v] = tracks;
    }
    Audio().BuildMixerTrackControls(project);
    NormalizeTrackLayout(project);
    FinishTrackChange(project, undo);
    return 1;
}

// With `removeTracks` the marked tracks themselves go and `closeGap` has no effect; otherwise only
// the marked time range is deleted in them.
int32_t RemoveTracks(ProjektInfo* project, bool removeTracks, bool closeGap, bool undo)
{
    if (!project || project->trackCount == 0)
        return 0;
    if (undo)
        KeepUndoBeforeEdit(project);
    Audio().StopPlayback();
    Audio().FreeMixerTrackControls(project);
    // Length and marks are read before the edit, because both are changed below and
    // AdjustEntriesForEdit needs the old length.
    const int32_t oldLength = project->length;
    const int32_t s = project->markedRange.start;
    const int32_t e = project->markedRange.end;
    const int32_t firstMarked = std::clamp(project->markedRange.firstTrack, 0, project->trackCount - 1);
    const int32_t lastMarked = std::clamp(project->markedRange.lastTrack, firstMarked, project->trackCount - 1);
    const bool allMarked = firstMarked == 0 && lastMarked == project->trackCount - 1;
    {
        std::lock_guard lock(EngineLock());
        if (removeTracks) {
            // The tracks are collected before any is unlinked, since each removal shifts the
            // places: after taking out track 2, place 3 would hold the former track 4.
            std::vector<SampleInfo*> gone;
            for (int32_t i = firstMarked; i <= lastMarked; ++i)
                gone.push_back(TrackAt(project, i));
            for (SampleInfo* track : gone) {
                // The track is unlinked first and deleted last, because the calls in between still
                // use it.
                RemoveNode(&track->node, &project->trackCount);
                Audio().FreeTrackMixBuffers(track);
                Audio().DeleteTrackPlugInGraph(track);
                DeleteOneSample(project, track);
            }
            Renumber(project);
            for (int v = 0; v < kProjektViewCount; ++v) {
                project->firstVisibleTrack[v] = 0;
                project->trackSpan[v] = project->trackCount;
            }
        } else {
            for (int32_t i = firstMarked; i <= lastMarked; ++i)
                DeleteTrackRangeAt(project, TrackAt(project, i), s, e, closeGap);
        }
    }
    NormalizeTrackLayout(project);
    Audio().BuildMixerTrackControls(project);
    if (closeGap && !removeTracks && s < e) {
        // The marked time is gone, so the mark shrinks to the point `s`.
        project->markedRange.end = s;
        // The project gets shorter only when every track lost the span; otherwise the unmarked
        // tracks still need the full length. Deleting 200..300 from a length of 1000 leaves 900.
        if (allMarked) {
            project->length = oldLength - (e - s);
            AdjustEntriesForEdit(project, oldLength, s, e, EditKind::Delete, 0.0);
        }
    }
    project->markedRange.firstTrack = 0;
    project->markedRange.lastTrack = 0;
    FinishTrackChange(project, undo);
    return 1;
}

// Works on the whole list, so it can be called after any change of tracks. The first track decides
// whether the project is treated as mono pairs.
void NormalizeTrackLayout(ProjektInfo* project)
{
    SampleInfo* first = FirstTrack(project);
    if (!first)
        return;
    if (first->channels == 1) {
        if (project->trackCount % 2 == 1) {
            // If no track can be made, the count stays odd and the sides are still assigned.
            if (SampleInfo* track = NewTrackLike(project, first, project->trackCount)) {
                SetTrackIndex(track, project->trackCount, false);
                CopyViews(project, track, first);
                AddTail(&project->tracks, &track->node, &project->trackCount);
            }
        }
        int32_t i = 0;
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t), ++i) {
            int32_t& flags = AsTrack(t)->sampleFlags;
            // Both side bits are cleared first, since a track may have changed from an even to an
            // odd place.
            flags = (flags & ~(kSampleLeft | kSampleRight)) | (i % 2 == 0 ? kSampleLeft : kSampleRight);
        }
    }
    // Solo tracks are counted in a pass of their own, because one further down also silences those
    // before it. When the last solo track has been removed, the second pass lifts the silence from
    // the rest.
    int32_t solo = 0;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        if (AsTrack(t)->state & kTrackStateSolo)
            ++solo;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
        int32_t& state = AsTrack(t)->state;
        if (solo > 0 && !(state & kTrackStateSolo))
            state |= kTrackStateSilencedBySolo;
        else
            state &= ~kTrackStateSilencedBySolo;
    }
}

void DeleteTrackRangeAt(ProjektInfo* /*project*/, SampleInfo* track, int32_t from, int32_t to, bool close)
{
    if (track)
        DeleteTrackRange(track, from, to, close);
}

} // namespace vistrel
