/*
 * Switches picture effects on and off, resets them, and gives pictures a movement by means of
 * rubber curves. Toggles and movements work on the focus object and are driven by tables that map
 * a menu id to effect or curve keys, while the reset runs over the selected objects of all tracks.
 * Toggles finish through CommitObjectChange; the reset and the movements do their own undo copy,
 * change count and redrawing.
 */
#include "editing/PictureEffectCommands.h"

#include "editing/EffectParameters.h"
#include "editing/Markers.h"
#include "editing/PictureClippingCommands.h"
#include "editing/RangeEditing.h"
#include "editing/RubberCurveEditing.h"
#include "editing/TrackObjects.h"
#include "engine/core/Memory.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/RubberListEntry.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/ShellService.h"
#include "engine/services/VideoService.h"

namespace vistrel {

namespace {

    /// What a reset keeps of a title's picture effect word.
    constexpr uint32_t kTitleEffectBitsKept = 0xd0006000;
    constexpr int32_t kEffectColourTableBytes = 768;

    // The keys from groupFirst to groupLast, both included, exclude one another: switching one on
    // clears the whole group first. An effect of one group can stay on beside one of the other
    // group.
    struct ToggleRow {
        uint32_t id;
        int32_t key;
        int32_t groupFirst;
        int32_t groupLast;
    };
    constexpr ToggleRow kToggles[] = {
        { 33763, 42, 42, 46 }, // "Mirror vertical": "Flip vertical"
        { 33764, 43, 42, 46 },
        { 33765, 44, 42, 46 }, // "Kaleidoscope"
        { 33766, 45, 42, 46 }, // "Flip vertical": "Reflect vertical"
        { 33767, 46, 42, 46 },
        { 33768, 33, 33, 35 }, // "Color shift 1"
        { 33769, 34, 33, 35 },
        { 33770, 35, 33, 35 },
    };

    // Null for an id outside the table, which callers use to ignore foreign commands.
    const ToggleRow* ToggleOf(uint32_t id)
    {
        for (const ToggleRow& row : kToggles)
            if (row.id == id)
                return &row;
        return nullptr;
    }

    // A movement is a curve on one key with two points: startValue at the start of the object's
    // source range and endValue at its end. Rows that swap the two values run the same movement
    // backwards.
    struct MovementRow {
        uint32_t id;
        bool halfZoomFirst; ///< clipping "Zoom * 2" before
        int32_t key;
        int32_t startValue;
        int32_t endValue;
    };
    constexpr MovementRow kMovements[] = {
        { 33880, true, 6, -32768, 32767 }, // "50 % left -> right"
        { 33881, true, 6, 32767, -32768 },
        { 33882, false, 6, -32768, 32767 }, // "Clipping left -> right"
        { 33883, false, 6, 32767, -32768 },
        { 33884, true, 7, -32768, 32767 }, // "50 % top -> down"
        { 33885, true, 7, 32767, -32768 },
        { 33886, false, 7, -32768, 32767 },
        { 33887, false, 7, 32767, -32768 },
        { 33888, false, 8, 16383, 0 }, // "Zoom out"
        { 33889, false, 8, 0, 16383 }, // "Zoom in"
    };

    // The whole flag word is compared here, not single bits as in IsPictureObject, so a track with
    // one further bit set does not count. Titles count here but not there.
    bool IsEffectSource(const SampleInfo* track)
    {
        int32_t const kind = track ? track->sampleFlags : 0;
        return kind == kSampleVideo || kind == kSamplePicture || kind == kSampleTitle;
    }

    // The object must not be null; CanResetPictureEffects tests that first.
    bool AnyEffectOn(const PlayListEntry* object)
    {
        for (int word = 0; word < CFlagSet::kWordCount; ++word)
            if (object->effectSwitches.GetWord(word))
                return true;
        return false;
    }

} // namespace

// Works in one pass over the selected objects and ends with one undo copy and at most one counted
// change, however many objects were reset.
void ResetPictureEffects(ProjektInfo* project, bool keepSwitches)
{
    if (!project)
        return;
    bool changed = false;
    // Old counts are cleared so that afterwards only tracks with a selected object carry a
    // contentsChangedCounter set by this pass.
    ClearTrackChangeCounters(project);
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
        SampleInfo* track = AsTrack(t);
        for (ListNode* o = FirstNode(&track->playList); o; o = NextNode(o)) {
            PlayListEntry* object = AsEntry(o);
            if (!(object->flags & kEntrySelected))
                continue;
            // Marking comes before the test of the source, so a selected object of another kind
            // also counts as a change although its effects are not touched.
            track->contentsChangedCounter = 1;
            object->flags |= kEntryChanged;
            changed = true;
            if (!IsEffectSource(object->sourceTrack))
                continue;
            // keepSwitches spares only flags4; the effectSwitches, the parameters and the colour
            // table below are reset in either case. A title retains the masked bits, while videos
            // and pictures lose the whole word.
            if (!keepSwitches)
                object->flags4 = (object->sourceTrack->sampleFlags == kSampleTitle)
                    ? object->flags4 & kTitleEffectBitsKept
                    : 0;
            for (int i = 0; i < 4; ++i)
                object->linkWords[i] = -1; // the clipping rectangle: none
            object->floats[0] = object->floats[1] = 0.0f;
            object->floats[2] = object->floats[3] = 100.0f;
            Shell().RedrawTrackRange(project, track->trackNumber, track->trackNumber);
            object->effectSwitches.Init(0, 0, 0, 0);
            ResetEffectParameters(object);
            if (object->colourTable) {
                MyGlobalFreeMem(object->colourTable, kEffectColourTableBytes, kMemPictureEffectTable);
                // Clearing the pointer keeps a later reset from freeing the same table again.
                object->colourTable = nullptr;
            }
        }
    }
    CreateUndoProjekt(project);
    if (changed)
        ++project->changeCounter;
    Shell().RedrawDirtyTrackViews(project);
    Video().RenderVideoFrame(project, project->markedRange.start);
}

// Answers for the focus object alone, although the reset itself goes by the selection. The picture
// test must stay on the left because it also catches a missing object.
bool CanResetPictureEffects(const ProjektInfo* project)
{
    const PlayListEntry* object = FindFocusObject(project);
    return IsPictureObject(object) && AnyEffectOn(object);
}

// Choosing an effect that is already on switches it off. With key 42 on, command 33765 clears 42
// to 46 and sets 44; the same command again leaves the group empty.
void TogglePictureEffect(ProjektInfo* project, uint32_t id)
{
    const ToggleRow* row = ToggleOf(id);
    PlayListEntry* object = FindFocusObject(project);
    if (!row || !IsPictureObject(object))
        return;
    // The old state has to be read before the loop, which clears this key along with its group.
    bool const wasOn = IsObjectEffectOn(object, row->key);
    for (int32_t key = row->groupFirst; key <= row->groupLast; ++key)
        ClearObjectEffectOn(object, key);
    if (!wasOn)
        SetObjectEffectOn(object, row->key);
    CommitObjectChange(object, project);
}

bool IsPictureEffectChecked(const ProjektInfo* project, uint32_t id)
{
    const ToggleRow* row = ToggleOf(id);
    return row && IsObjectEffectOn(FindFocusObject(project), row->key);
}

// Replaces the object's earlier curves with the one movement chosen, so movements do not add up.
void PictureMovementCommand(ProjektInfo* project, uint32_t id)
{
    if (!project || id < kFirstMovementCommand || id > kLastMovementCommand)
        return;
    PlayListEntry* object = FindFocusObject(project);
    if (object) {
        DeleteAllRubberCurves(object);
        // All three movement keys are switched off, since the new movement uses only one of them:
        // after 33880 on key 6, command 33884 must leave only key 7 on.
        for (int32_t key : { 6, 7, 8 })
            ClearRubberCurveOn(object, key);
        object->activeCurve = -1;
    }
    for (const MovementRow& row : kMovements) {
        if (row.id != id || !object)
            continue;
        // The half zoom goes to this object alone: the other selected
        // objects keep their pictures as they are.
        if (row.halfZoomFirst)
            Video().CenterObjectClipping(object, 2.0);
        SetRubberCurveOn(object, row.key);
        // The relative positions 0 and 1 tie the points to the two ends of the source range. For
        // 33880 the value runs from -32768 at sourceStart to 32767 at sourceEnd. When no point
        // comes back, its relative position is simply skipped.
        if (RubberListEntry* p = AddRubberPoint(object, row.key, object->sourceStart, row.startValue))
            p->relativePosition = 0.0;
        if (RubberListEntry* p = AddRubberPoint(object, row.key, object->sourceEnd, row.endValue))
            p->relativePosition = 1.0;
    }
    // In the storyboard the start marker goes to the object first, so the frame rendered at the
    // end, which is taken at the range start, can follow it.
    if (object && IsStoryboardLayout(project))
        MoveCursorEntry(project, "S", object->start, -1, false, false);
    CreateUndoProjekt(project);
    // Without a focus object nothing was edited, so no change is counted and no frame is drawn.
    if (object) {
        ++project->changeCounter;
        MarkObjectChanged(object, project);
        Video().RenderVideoFrame(project, project->markedRange.start);
    }
}

} // namespace vistrel
