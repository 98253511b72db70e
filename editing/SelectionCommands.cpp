/*
 * Edits and queries the objects of a project by walking its tracks and, within each, the play
 * list, acting on entries that carry the selection bit. Some commands take a single object
 * instead, the focus object or the first selected one. A command changes the entries first, then
 * raises the change counter, and last makes the undo step or redraws, where it does so. The
 * enabled and checked queries repeat the test of their command, so a changed condition has to be
 * changed in both places.
 */
#include "editing/SelectionCommands.h"

#include "editing/ArrangementQueries.h"

#include "editing/DocumentWindowService.h"
#include "editing/MidiObjectProcessing.h"
#include "editing/ObjectCopies.h"
#include "editing/ObjectDrag.h"
#include "editing/PictureClippingCommands.h"
#include "editing/TrackObjects.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/EffectsService.h"
#include "engine/services/ShellService.h"

#include <algorithm>

namespace vistrel {

namespace {

    constexpr uint32_t kEntryState2 = 0x2;
    constexpr float kPitchBound = 12.0f;
    constexpr int32_t kDefaultStretchKind = 2;
    constexpr int32_t kMinSubtitleSeconds = 4;
    // The five pair commands have consecutive ids, and the distance from this one is the row in
    // the value table of SetPairPositions.
    constexpr uint32_t kFirstPairCommand = 33556;

    // Passes each track with its zero-based number, which SetPairPositions needs for the parity.
    // The cast relies on the list node standing at the beginning of SampleInfo.
    template <typename F> void ForEachTrack(const ProjektInfo* project, F&& f)
    {
        int32_t n = 0;
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t), ++n)
            f(*reinterpret_cast<SampleInfo*>(t), n);
    }

    // The next node is fetched before the call, so the callback may split or unlink the current
    // entry without upsetting the walk.
    template <typename F> void ForEachEntry(const SampleInfo& track, F&& f)
    {
        for (ListNode* e = FirstNode(&track.playList); e;) {
            ListNode* next = NextNode(e);
            f(*AsEntry(e));
            e = next;
        }
    }

    // An entry without a source track is no audio object, and neither is one whose source has
    // neither storage bit.
    bool IsAudioSource(const PlayListEntry& entry)
    {
        return entry.sourceTrack && (entry.sourceTrack->sampleFlags & (kSampleInMemory | kSampleInFile)) != 0;
    }

    // Both comparisons are strict, because a cut exactly on an edge would leave an empty half: an
    // object from 100 to 200 is split at 150 but not at 100 or 200. For the same reason a new half
    // that begins at the position is not split again if the walk meets it. One successful split is
    // enough to count as a change.
    void SplitSelectedAt(ProjektInfo* project, int32_t position)
    {
        if (!project)
            return;
        bool split = false;
        ForEachTrack(project, [&](SampleInfo& track, int32_t) {
            ForEachEntry(track, [&](PlayListEntry& entry) {
                if ((entry.flags & kEntrySelected) && entry.start < position && position < entry.end)
                    split |= SplitObjectAt(&track, &entry, position) != nullptr;
            });
        });
        if (split)
            ++project->changeCounter;
        RegroupCopies(project);
        Shell().RedrawProjekt(project);
    }

} // namespace

PlayListEntry* GetCurrentObject(const ProjektInfo* project)
{
    if (!project)
        return nullptr;
    if (PlayListEntry* focus = FindFocusObject(project))
        return focus;
    return GetSelectedObject(project, nullptr);
}

int32_t LongestSelectedLength(const ProjektInfo* project)
{
    int32_t longest = 0;
    if (!project)
        return 0;
    ForEachTrack(project, [&](SampleInfo& track, int32_t) {
        ForEachEntry(track, [&](PlayListEntry& entry) {
            if (entry.flags & kEntrySelected)
                longest = std::max(longest, entry.end - entry.start);
        });
    });
    return longest;
}

// The source object loses its selection here, and the copy starts unselected and unlocked, marked
// only as a new copy; DuplicateSelectedObjects selects the copies later. Track and object must
// belong together, since the copy goes into the given track.
bool DuplicateObject(SampleInfo* track, PlayListEntry* object, int32_t offset)
{
    if (!track || !object)
        return false;
    PlayListEntry* copy = CreatePlayListEntry(__FILE__, __LINE__, false);
    if (!copy)
        return false;
    CopyPlayListEntry(copy, object, kCopyModeDuplicate);
    Effects().ReloadPlugInGraph(copy->plugInGraph);
    // The group ids are set explicitly after the record copy, so the copy starts out in the group
    // of its object.
    copy->groupId = object->groupId;
    copy->previousGroupId = object->previousGroupId;
    object->flags &= ~(kEntrySelected | kEntryState2);
    copy->flags = (copy->flags & ~(kEntrySelected | kEntryLocked)) | kEntryNewCopy;
    // The shift has to come before the insertion, which places the copy by its start.
    copy->start += offset;
    copy->end += offset;
    // A copy of a MIDI object plays a MIDI project of its own.
    GiveMidiCopyItsOwnSource(copy);
    // The lock is taken after a MIDI copy has been given its own source, so that it falls on the
    // source the copy finally plays.
    LockSample(copy->sourceTrack);
    InsertObjectSorted(copy, track, false);
    return true;
}

int DuplicateSelectedObjects(ProjektInfo* project)
{
    if (!GetSelectedObject(project, nullptr))
        return 0;
    // One common offset keeps the copies in the same arrangement as their originals. With selected
    // lengths of 1000 and 400 every copy lands 200 later; the integer division gives 0 when the
    // longest is under 5.
    const int32_t offset = LongestSelectedLength(project) / 5;
    bool failed = false;
    ForEachTrack(project, [&](SampleInfo& track, int32_t) {
        if (failed)
            return;
        // Copies land later in the list without the selection bit, so the
        // walk never duplicates them again.
        for (ListNode* e = FirstNode(&track.playList); e && !failed; e = NextNode(e))
            if ((AsEntry(e)->flags & kEntrySelected) && !DuplicateObject(&track, AsEntry(e), offset))
                failed = true;
    });
    if (failed)
        return 0;
    // Only after the first walk has ended may the copies be selected, for that walk takes the
    // selection bit as its order to duplicate.
    ForEachTrack(project, [&](SampleInfo& track, int32_t) {
        ForEachEntry(track, [&](PlayListEntry& entry) {
            if (entry.flags & kEntryNewCopy)
                entry.flags |= kEntrySelected;
        });
    });
    ++project->changeCounter;
    RegroupCopies(project);
    CreateUndoProjekt(project);
    UpdateProjektLength(project, false);
    Shell().RedrawProjekt(project);
    return 1;
}

void SplitSelectedAtStart(ProjektInfo* project)
{
    if (project)
        SplitSelectedAt(project, project->markedRange.start);
}

void SplitSelectedAtEnd(ProjektInfo* project)
{
    if (project)
        SplitSelectedAt(project, project->markedRange.end);
}

bool CanSplitSelectedAt(const ProjektInfo* project, int32_t position)
{
    bool can = false;
    if (!project)
        return false;
    ForEachTrack(project, [&](SampleInfo& track, int32_t) {
        ForEachEntry(track, [&](PlayListEntry& entry) {
            // This is the same strict test as in SplitSelectedAt, so the command is enabled just
            // when at least one object qualifies for a cut.
            if ((entry.flags & kEntrySelected) && entry.start < position && position < entry.end)
                can = true;
        });
    });
    return can;
}

void ToggleOwnStretch(ProjektInfo* project)
{
    PlayListEntry* first = GetSelectedObject(project, nullptr);
    if (!first)
        return;
    // The new state is fixed once, before the walk, so a mixed selection ends up uniform: if the
    // first object has the switch on and the second off, both are off afterwards.
    const bool on = !(first->flags & kEntryOwnStretch);
    ForEachTrack(project, [&](SampleInfo& track, int32_t) {
        ForEachEntry(track, [&](PlayListEntry& entry) {
            if (!(entry.flags & kEntrySelected))
                return;
            entry.flags = on ? (entry.flags | kEntryOwnStretch) : (entry.flags & ~kEntryOwnStretch);
        });
    });
    ++project->changeCounter;
    CreateUndoProjekt(project);
}

bool IsOwnStretchChecked(const ProjektInfo* project)
{
    const PlayListEntry* first = GetSelectedObject(project, nullptr);
    return first && (first->flags & kEntryOwnStretch);
}

void ToggleObjectFades(ProjektInfo* project)
{
    PlayListEntry* object = project ? FindFocusObject(project) : nullptr;
    if (!object)
        return;
    // One fade that is not zero is enough to clear both. An object with fades 0 and 500 gets 0 and
    // 0, and the next call sets both to the grid length.
    if (object->fadeIn != 0 || object->fadeOut != 0) {
        object->fadeIn = 0;
        object->fadeOut = 0;
    } else {
        object->fadeIn = int32_t(project->gridLength);
        object->fadeOut = int32_t(project->gridLength);
    }
    object->flags |= kEntryChanged;
    ++project->changeCounter;
    DocumentWindows().RedrawDirtyTrackViews(project);
}

// Without a project or focus object the answer is true; otherwise it is the test by which
// ToggleObjectFades decides to clear.
bool IsObjectFadesChecked(const ProjektInfo* project)
{
    const PlayListEntry* object = project ? FindFocusObject(project) : nullptr;
    return !object || object->fadeIn != 0 || object->fadeOut != 0;
}

float& PairPosition(PlayListEntry& object) { return object.floats[0]; }

int32_t SetPairPositions(ProjektInfo* project, uint32_t id)
{
    // The id range also guards the table index below, which runs from 0 to 4.
    if (!project || project->kind != kProjektSlideshow || id < kFirstPairCommand || id > kFirstPairCommand + 4)
        return 0;
    // Odd and even track values of each command.
    static constexpr float kValues[5][2] = { { 1.0f, 0.0f }, { 0.5f, 0.0f }, { 0.0f, 0.5f }, { 0.0f, 1.0f },
        { 0.0f, 0.0f } };
    // For id 33557 the index is 1 and the row is 0.5 and 0.0: selected audio objects on tracks 1
    // and 3 get 0.5, those on tracks 0 and 2 get 0.0.
    const float* values = kValues[id - kFirstPairCommand];
    bool changed = false;
    ForEachTrack(project, [&](SampleInfo& track, int32_t n) {
        ForEachEntry(track, [&](PlayListEntry& entry) {
            if (!(entry.flags & kEntrySelected) || !IsAudioSource(entry))
                return;
            const float value = (n % 2 == 1) ? values[0] : values[1];
            // Only a differing value counts as a change, so repeating a command does not raise the
            // change counter.
            if (PairPosition(entry) != value) {
                PairPosition(entry) = value;
                changed = true;
            }
        });
    });
    if (changed)
        ++project->changeCounter;
    return project->trackCount;
}

PlayListEntry* FirstSelectedStereoObject(const ProjektInfo* project)
{
    if (!project)
        return nullptr;
    // Plain loops are used here because the search must stop at the first match, in track order
    // and then in list order.
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        for (ListNode* e = FirstNode(&reinterpret_cast<SampleInfo*>(t)->playList); e; e = NextNode(e)) {
            const PlayListEntry* entry = AsEntry(e);
            if ((entry->flags & kEntrySelected) && entry->sourceTrack && entry->sourceTrack->channels == 2)
                return AsEntry(e);
        }
    return nullptr;
}

bool CanSplitStereo(const ProjektInfo* project)
{
    if (!project)
        return false;
    if (project->kind == kProjektWave) {
        const SampleInfo* first = FirstTrack(project);
        // Only the two bits together block the split; a read-only project that is not held in a
        // file still passes.
        const bool lockedHd
            = (project->sampleFlags & kSampleInFile) && (project->projektFlags & kProjektReadOnly);
        return project->length > 0 && !lockedHd && first && first->channels == 2;
    }
    if (project->kind == kProjektSlideshow)
        return FirstSelectedStereoObject(project) != nullptr;
    return false;
}

void StepPitch(ProjektInfo* project, int32_t step)
{
    if (!(MouseMode() & kMouseModeStretch))
        return;
    PlayListEntry* object = GetSelectedObject(project, nullptr);
    if (!object)
        return;
    if (object->playState.stretchKind == 0)
        object->playState.stretchKind = kDefaultStretchKind;
    // The result is clamped, not refused: 11.5 and a step of 1 give 12, and a further step leaves
    // 12 and the change counter alone.
    const float pitch = std::clamp(object->playState.pitch + float(step), -kPitchBound, kPitchBound);
    if (pitch != object->playState.pitch)
        ++project->changeCounter;
    object->playState.pitch = pitch;
    object->flags |= kEntryChanged;
    DocumentWindows().RedrawDirtyTrackViews(FindProjektOfEntry(object));
}

// The flags do not enter the result, so the caller must pick size and extent to match them. An
// extent of 480 and a size of 40 give 1920 / 40 = 48 seconds; 100 and 150 give 2, raised to 4. The
// early return keeps the division from a zero size.
int32_t SubtitleSeconds(int32_t titleFlags, int32_t titleSize, int32_t pictureExtent)
{
    (void)titleFlags;
    if (titleSize <= 0)
        return kMinSubtitleSeconds;
    return std::max(kMinSubtitleSeconds, (4 * pictureExtent) / titleSize);
}

void FitSubtitleLength(
    PlayListEntry& picture, PlayListEntry& subtitle, int32_t titleFlags, int32_t seconds, int32_t rate)
{
    if (titleFlags == 0) {
        subtitle.end = picture.end;
        return;
    }
    // The subtitle's start must be set already. From 1000, 4 seconds at 44100 end at 177400: a
    // picture ending at 100000 is lengthened to that, one ending at 200000 keeps its end.
    subtitle.end = subtitle.start + seconds * rate;
    if (picture.end < subtitle.end)
        picture.end = subtitle.end;
}

} // namespace vistrel
