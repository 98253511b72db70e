#include "engine/projects/Undo.h"

#include "engine/core/EngineState.h"
#include "engine/core/Memory.h"
#include "engine/core/Messages.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/AudioService.h"
#include "engine/services/EditingService.h"
#include "engine/services/EffectsService.h"
#include "platform/ui/Requesters.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vistrel {

namespace {

    constexpr int32_t kUndoSwitch = 0x1;
    constexpr int64_t kUndoTrackLength = 10;
    /// Only tempos below this are restored.
    constexpr double kRestoredTempoLimit = 201.0;
    constexpr int32_t kRestoredSnapMode = 2;
    constexpr int kFirstViewPositionWord = 4;
    constexpr int kViewPositionWords = 4;

    constexpr long kNoRedoPossible = 1862;
    constexpr long kNoUndoPossible = 1863;
    constexpr long kUndoSwitchedOff = 1864;


    bool UndoSwitchedOn() { return Settings().UndoOptions & kUndoSwitch; }

    void FreeEntries(ListHeader* list, int32_t* count)
    {
        while (ListNode* node = RemHead(list, count)) {
            auto* entry = reinterpret_cast<PlayListEntry*>(node);
            if (entry->sourceTrack)
                UnLockSample(entry->sourceTrack);
            FreePlayListEntry(entry);
        }
        *count = 0;
    }

    void FreeMarkersAndRanges(ProjektInfo* project)
    {
        project->currentRange = nullptr;
        project->currentMarker = nullptr;
        FreeEntries(&project->ranges, &project->rangeCount);
        FreeEntries(&project->markers, &project->markerCount);
    }

    // The end of the span a copy holds and a restore fills. The project's
    // length normally covers every object and marker; where something lies
    // beyond it, the span grows so that the copy clips nothing away.
    int32_t SnapshotEnd(const ProjektInfo* project)
    {
        int32_t end = std::max(project->length, Editing().GetArrangementEnd(project));
        for (const ListHeader* list : { &project->markers, &project->ranges })
            for (ListNode* node = FirstNode(list); node; node = NextNode(node))
                end = std::max(end, reinterpret_cast<const PlayListEntry*>(node)->end);
        return end;
    }

    // Copies the stored ranges and markers of `source` over [0, end].
    void CopyEntriesOf(const ProjektInfo* source, ProjektInfo* target, int32_t end)
    {
        Editing().CopyRangeEntries(source, target, 0, end);
        Editing().CopyCursorEntries(source, target, 0, end);
    }

    // Frees what a copy owns and the record; the copy is already unlinked.
    void FreeCopy(ProjektInfo* copy)
    {
        while (ListNode* node = RemHead(&copy->tracks, &copy->trackCount)) {
            SampleInfo* track = AsTrack(node);
            FreeEntries(&track->playList, &track->entryCount);
            Audio().DeleteTrackPlugInGraph(track);
            DeleteOneSample(copy, track);
        }
        FreeMarkersAndRanges(copy);
        MyGlobalFreeMem(copy, int32_t(sizeof(ProjektInfo)), kMemProjektInfo);
    }

    void DropOldestCopy(ProjektInfo* project)
    {
        auto* oldest = project->undoList.tailPred;
        if (oldest == reinterpret_cast<ListNode*>(&project->undoList))
            return;
        ProjektInfo* victim = AsProjekt(oldest);
        if ((victim->undoFlags & kUndoCopyHeld) && PrevNode(oldest))
            victim = AsProjekt(PrevNode(oldest));
        DeleteUndoProjekt(victim, project);
    }

    int ClampedViewCount(const ProjektInfo* project)
    {
        return std::clamp(project->viewCount, 1, kTrackViewCount);
    }

    ProjektInfo* NewCopyRecord(const ProjektInfo* project)
    {
        auto* copy
            = static_cast<ProjektInfo*>(MyGlobalAllocMemPtr(int32_t(sizeof(ProjektInfo)), kMemProjektInfo));
        if (!copy)
            return nullptr;
        NewList(&copy->tracks, &copy->trackCount);
        NewList(&copy->ranges, &copy->rangeCount);
        NewList(&copy->markers, &copy->markerCount);
        NewList(&copy->undoList, &copy->undoCount);
        copy->rate = project->rate;
        copy->kind = project->kind;
        copy->tempo = project->tempo;
        copy->viewCount = project->viewCount;
        copy->showGrid = project->showGrid;
        copy->markedRange = project->markedRange;
        for (int v = 0; v < kProjektViewCount; ++v) {
            copy->firstVisibleTrack[v] = project->firstVisibleTrack[v];
            copy->trackSpan[v] = project->trackSpan[v];
        }
        copy->undoFlags = project->undoFlags;
        copy->timeFormat = 1;
        copy->beatsPerBar = 4;
        copy->gridDivision = 4;
        copy->tickBase = 96;
        return copy;
    }

    // Takes the copy's tempo with the grid it implies: one bar divided by
    // the grid division.
    void RestoreTempo(ProjektInfo* project, double tempo)
    {
        project->tempo = tempo;
        project->showGrid = 1;
        project->gridSwitch = 1;
        project->snapMode = kRestoredSnapMode;
        // A tempo of 0 or a missing division would give an endless grid
        // step; the old step stays then.
        if (tempo > 0.0 && project->gridDivision > 0)
            project->gridLength = project->rate * 240.0 / (project->gridDivision * tempo);
        UpdateGridDisplay(project);
    }

    // A new track like `model` (the project's first track), numbered
    // `index`, with the model's view records and the default mixer settings.
    SampleInfo* NewTrackLike(ProjektInfo* project, const SampleInfo* model, int32_t index)
    {
        int64_t frames = kUndoTrackLength;
        int32_t bits = 16;
        int32_t flags = kSampleInMemory | kSampleStereo;
        if (model) {
            frames = model->length / std::max(model->channels, 1);
            bits = model->bitsPerSample;
            flags = model->sampleFlags;
        }
        SampleInfo* track = CreateSample(project, frames, bits, flags, std::string(), false);
        if (!track)
            return nullptr;
        track->sampleRate = project->rate;
        SetTrackIndex(track, index, false);
        if (model)
            std::memcpy(
                track->views, model->views, sizeof(track->views[0]) * size_t(ClampedViewCount(project)));
        Audio().DefaultTrackMixSettings(track->mixSettings);
        return track;
    }

    // Brings the live track count to `wanted`: removes tracks from the head
    // or appends tracks made like the first one. The play lists are empty.
    void MatchTrackCount(ProjektInfo* project, int32_t wanted)
    {
        Audio().FreeMixerTrackControls(project);
        while (project->trackCount > wanted) {
            SampleInfo* track = AsTrack(RemHead(&project->tracks, &project->trackCount));
            Audio().FreeTrackMixBuffers(track);
            Audio().DeleteTrackPlugInGraph(track);
            DeleteOneSample(project, track);
        }
        const SampleInfo* model = AsTrack(FirstNode(&project->tracks));
        for (int32_t missing = wanted - project->trackCount; missing > 0; --missing) {
            // A track that cannot be made is left out; the count stays the
            // number of tracks in the list.
            if (SampleInfo* track = NewTrackLike(project, model, project->trackCount))
                AddTail(&project->tracks, &track->node, &project->trackCount);
        }
        Audio().BuildMixerTrackControls(project);
    }

    int32_t Step(ProjektInfo* project, int32_t direction)
    {
        if (!project || project->kind == kProjektWave)
            return 0;
        if (!UndoSwitchedOn()) {
            MessageBoxId(kUndoSwitchedOff, ui::MB_OK | ui::MB_ICONEXCLAMATION);
            return 0;
        }
        if (direction > 0 && project->redoCount + 1 >= project->undoCount) {
            MessageBoxId(kNoUndoPossible, ui::MB_OK | ui::MB_ICONEXCLAMATION);
            return 0;
        }
        if (direction < 0 && project->redoCount <= 0) {
            MessageBoxId(kNoRedoPossible, ui::MB_OK | ui::MB_ICONEXCLAMATION);
            return 0;
        }
        // Playback stops first: the restore deletes and makes tracks, and no
        // pointer of the mixer may stand on them. The lock then keeps a
        // refill that is still running from reading a half-restored project.
        Audio().StopPlayback();
        win::CriticalSectionGuard guard(EngineLock());
        project->redoCount += direction;
        return RestoreUndoProjekt(project, nullptr);
    }

} // namespace

ProjektInfo* CreateUndoProjekt(ProjektInfo* project)
{
    if (!project || !UndoSwitchedOn())
        return nullptr;
    DropRedoSteps(project);
    if (project->undoCount >= Settings().UndoDepth && project->undoCount > 0)
        DropOldestCopy(project);

    ProjektInfo* copy = NewCopyRecord(project);
    if (!copy)
        return nullptr;
    AddHead(&project->undoList, &copy->node, &project->undoCount);

    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node)) {
        SampleInfo* track = CreateSample(copy, kUndoTrackLength, 16, kSampleInMemory, std::string(), false);
        if (!track) {
            DeleteUndoProjekt(copy, project);
            return nullptr;
        }
        AddTail(&copy->tracks, &track->node, &copy->trackCount);
    }

    copy->length = project->length;
    const int32_t end = SnapshotEnd(project);
    const size_t viewBytes = sizeof(SampleInfo::views[0]) * size_t(ClampedViewCount(project));
    ListNode* liveNode = FirstNode(&project->tracks);
    for (ListNode* node = FirstNode(&copy->tracks); node && liveNode;
         node = NextNode(node), liveNode = NextNode(liveNode)) {
        SampleInfo* track = AsTrack(node);
        SampleInfo* live = AsTrack(liveNode);
        // An undo copy that lost objects would restore a different
        // arrangement; like a failed track, a failed object copy gives no copy.
        if (FirstNode(&live->playList)
            && !Editing().CopyTrackObjectsInRange(live, track, 0, end, kUndoCopyMode)) {
            DeleteUndoProjekt(copy, project);
            return nullptr;
        }
        std::memcpy(track->views, live->views, viewBytes);
        std::memcpy(track->mixSettings, live->mixSettings, sizeof(track->mixSettings));
        // The copy keeps a graph of its own: the live track's graph may be
        // destroyed with its track before this copy is restored or freed.
        Audio().CopyTrackPlugInGraph(project, *live, *track);
    }
    CopyTrackViews(copy, project);
    CopyEntriesOf(project, copy, end);

    project->redoCount = 0;
    Editing().CloseUnusedProjekts();
    return copy;
}

int32_t UndoProjekt(ProjektInfo* project) { return Step(project, +1); }

int32_t RedoProjekt(ProjektInfo* project) { return Step(project, -1); }

int32_t RestoreUndoProjekt(ProjektInfo* project, ProjektInfo* copy)
{
    if (!project)
        return 0;
    if (!copy)
        copy = AsProjekt(NodeAtIndex(&project->undoList, project->undoCount, project->redoCount));
    if (!copy)
        return 0;

    project->length = copy->length;
    const int32_t end = SnapshotEnd(copy);
    FreeMarkersAndRanges(project);
    CopyEntriesOf(copy, project, end);

    project->markedRange = copy->markedRange;
    project->showGrid = copy->showGrid;
    if (copy->tempo != project->tempo && copy->tempo < kRestoredTempoLimit)
        RestoreTempo(project, copy->tempo);

    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node)) {
        SampleInfo* track = AsTrack(node);
        FreeEntries(&track->playList, &track->entryCount);
    }

    const int32_t oldTrackCount = project->trackCount;
    MatchTrackCount(project, copy->trackCount);
    const bool tracksChanged = project->trackCount != oldTrackCount;

    for (int v = 0; v < kProjektViewCount; ++v) {
        if (project->firstVisibleTrack[v] >= project->trackCount)
            project->firstVisibleTrack[v] = std::max(project->trackCount - 1, 0);
        if (project->trackSpan[v] > project->trackCount)
            project->trackSpan[v] = project->trackCount;
    }

    ListNode* copyNode = FirstNode(&copy->tracks);
    for (ListNode* node = FirstNode(&project->tracks); node && copyNode;
         node = NextNode(node), copyNode = NextNode(copyNode)) {
        SampleInfo* track = AsTrack(node);
        SampleInfo* saved = AsTrack(copyNode);
        if (FirstNode(&saved->playList))
            Editing().CopyTrackObjectsInRange(saved, track, 0, end, kUndoRestoreMode);
        Effects().ReloadTrackPlugInGraphs(track);
        if (tracksChanged) {
            // The track's own graph makes way for one built like the copy's;
            // the copy keeps its graph for a later redo or undo.
            Audio().DeleteTrackPlugInGraph(track);
            std::memcpy(track->mixSettings, saved->mixSettings, sizeof(track->mixSettings));
            Audio().CopyTrackPlugInGraph(project, *saved, *track);
        }
    }

    CopyTrackViews(project, copy);
    const bool viewsChanged = project->viewCount != copy->viewCount;
    project->viewCount = copy->viewCount;
    if (tracksChanged)
        Audio().ClearMixerCurrentTrack();
    return (tracksChanged || viewsChanged) ? 1 : 0;
}

void DeleteUndoProjekt(ProjektInfo* copy, ProjektInfo* owner)
{
    if (!copy) {
        InternalError("No ProjektInfo in DeleteUndoProjekt", __FILE__, __LINE__);
        return;
    }
    RemoveNode(&copy->node, owner ? &owner->undoCount : nullptr);
    FreeCopy(copy);
}

void ClearUndoList(ProjektInfo* project)
{
    if (!project)
        return;
    while (project->undoCount > 0) {
        ListNode* oldest = project->undoList.tailPred;
        if (oldest == reinterpret_cast<ListNode*>(&project->undoList))
            break;
        DeleteUndoProjekt(AsProjekt(oldest), project);
    }
    project->redoCount = 0;
}

void DropRedoSteps(ProjektInfo* project)
{
    while (project->redoCount > 0) {
        ListNode* head = FirstNode(&project->undoList);
        if (!head)
            break;
        DeleteUndoProjekt(AsProjekt(head), project);
        --project->redoCount;
    }
    project->redoCount = 0;
}

void DeleteAllUndoCopies(ProjektInfo* project)
{
    while (ListNode* node = RemHead(&project->undoList, &project->undoCount))
        FreeCopy(AsProjekt(node));
    project->undoCount = 0;
    project->redoCount = 0;
}

void CopyTrackViews(ProjektInfo* target, const ProjektInfo* source)
{
    ListNode* sourceNode = FirstNode(&source->tracks);
    for (ListNode* node = FirstNode(&target->tracks); node && sourceNode;
         node = NextNode(node), sourceNode = NextNode(sourceNode)) {
        SampleInfo* track = AsTrack(node);
        const SampleInfo* from = AsTrack(sourceNode);
        for (int v = 0; v < kTrackViewCount; ++v)
            std::memcpy(&track->views[v][kFirstViewPositionWord], &from->views[v][kFirstViewPositionWord],
                sizeof(int32_t) * kViewPositionWords);
    }
}

} // namespace vistrel
