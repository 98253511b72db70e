/*
 * Turns transition and length commands into edits of the objects on a project's first track. A
 * transition is read from an object into a CTransitionInfo, compared or altered there, and written
 * back through ApplyToObject. The intro marker on the object selects the place before it instead
 * of the one after it, so work on the first object's intro runs inside WithIntroMarker.
 * ApplyTransitionIfDifferent raises project->changeCounter for a change, and the copy and random
 * commands compare that counter around their loops to decide on an undo copy. The setters for a
 * single length leave undo to their caller.
 */
#include "video/transitions/TransitionCommands.h"

#include "editing/Markers.h"
#include "editing/RangeEditing.h"
#include "editing/Snapping.h"
#include "engine/core/Lists.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/ShellService.h"
#include "platform/Clock.h"
#include "video/transitions/TransitionFolder.h"
#include "video/transitions/TransitionInfo.h"
#include "video/transitions/TransitionMenus.h"

#include <cmath>
#include <cstdlib>

namespace vistrel {

namespace {

    constexpr uint32_t kCommandEndMarkerFlag = 512;

    // Runs `step` with the object's intro marker set, restoring its third
    // flag word afterwards.
    template <typename Step> auto WithIntroMarker(PlayListEntry* object, bool intro, Step&& step)
    {
        // The whole word is saved, so whatever `step` does to flags3 of this object is dropped as
        // well. With `intro` false a marker already on the object stays in force during `step`.
        uint32_t const saved = object->flags3;
        if (intro)
            object->flags3 |= kEntryIntroMarker;
        auto result = step();
        object->flags3 = saved;
        return result;
    }

    void FinishWholeTrackChange(ProjektInfo* project)
    {
        // Called once after a loop over the track, never inside it, so that one command gives one
        // redraw and one undo copy. `project` must not be null.
        UpdateViewEnds(project, true);
        Shell().RedrawProjekt(project);
        CreateUndoProjekt(project);
    }

    // The kind `kind` takes at a place: an intro turns the fading kinds into
    // a fade-in and an end into a fade-out, so that is what reads back there.
    int32_t KindAtPlace(int32_t kind, bool intro, bool atEnd)
    {
        // The range test needs the fading kinds to stay contiguous in the enumeration. The intro
        // is tested first and so wins over the end; kinds outside the range come back unchanged.
        bool const fading = kind >= kTransitionFadeIn && kind <= kTransitionThroughBlack;
        if (fading && intro)
            return kTransitionFadeIn;
        if (fading && atEnd)
            return kTransitionFadeOut;
        return kind;
    }

    // `count` must be above zero because it is the divisor; the result lies in 0 to count - 1.
    int32_t RandomMenuIndex(int32_t count) { return int32_t(std::rand() % count); }

} // namespace

bool ApplyTransitionIfDifferent(ProjektInfo* project, PlayListEntry* object, CTransitionInfo& description,
    bool asIntro)
{
    if (!object)
        return false;
    // Reading, comparing and applying share one bracket, so all three refer to the same place.
    return WithIntroMarker(object, asIntro, [&] {
        CTransitionInfo present;
        present.ReadFromObject(object);
        if (asIntro)
            object->flags3 |= kEntryIntroMarker; // reading consumes nothing, but be plain about it
        // Compared as the description would read back at this place, so that
        // a crossfade copied onto an intro that already fades in is the same.
        int32_t const kindHere = KindAtPlace(description.kind, asIntro, !asIntro && !NextEntry(object));
        // Only kind and file index are compared; a different length or fade alone does not count
        // as a change. For example, a crossfade offered after the last object is compared as a
        // fade-out.
        if (present.kind == kindHere && present.fileIndex == description.fileIndex)
            return false;
        // Measured before ApplyToObject replaces the transition. A present length of 22050 is
        // handed on as it is, while 0 or a matte on either side becomes -1, meaning no length is
        // prescribed.
        int32_t length = present.GetLength(project);
        if (length == 0 || present.kind == kTransitionMatte || description.kind == kTransitionMatte)
            length = -1;
        bool const applied = description.ApplyToObject(object, length, true);
        if (applied && project)
            ++project->changeCounter;
        return applied;
    });
}

bool ApplyTransitionFromMenu(ProjektInfo* project, PlayListEntry* object, int32_t index)
{
    CTransitionInfo description;
    description.SetFromMenuIndex(index);
    // Passing false adds no marker but also removes none, so one set by the storyboard still
    // directs the change to the intro.
    if (ApplyTransitionIfDifferent(project, object, description, false) && project)
        CreateUndoProjekt(project);
    return true;
}

bool CopyTransitionToAll(ProjektInfo* project, PlayListEntry* object)
{
    if (!project || !object)
        return false;
    // Read once before the loop, so all places get the same description even after `object` itself
    // has been visited.
    CTransitionInfo description;
    if (!description.ReadFromObject(object))
        return false;
    int32_t const counter = project->changeCounter;
    PlayListEntry* first = FirstTrackEntry(FirstTrack(project));
    // The first object is handled twice: here for the transition before it, then in the loop for
    // the one after it.
    if (first)
        ApplyTransitionIfDifferent(project, first, description, true);
    for (PlayListEntry* o = first; o; o = NextEntry(o))
        ApplyTransitionIfDifferent(project, o, description, false);
    if (project->changeCounter == counter)
        return false;
    FinishWholeTrackChange(project);
    return true;
}

bool RandomTransitions(ProjektInfo* project, PlayListEntry* object)
{
    if (!project || !object)
        return false;
    // The seed is cut to whole seconds, so two runs within the same second draw the same sequence.
    std::srand(unsigned(ClockSecondsSince1970()));
    // The constant keeps the divisor in RandomMenuIndex above zero when both folders are empty.
    // With 2 plug-ins and 4 user transitions the count is 9 and the indices run from 0 to 8.
    int32_t const count = CountPlugInTransitions() + CountUserTransitions() + 3;
    int32_t const counter = project->changeCounter;
    PlayListEntry* first = FirstTrackEntry(FirstTrack(project));
    if (first) {
        CTransitionInfo intro;
        intro.SetFromMenuIndex(RandomMenuIndex(count));
        ApplyTransitionIfDifferent(project, first, intro, true);
    }
    // Each place gets its own draw. A draw that matches the present transition changes nothing
    // there and leaves the counter alone.
    for (PlayListEntry* o = first; o; o = NextEntry(o)) {
        CTransitionInfo description;
        description.SetFromMenuIndex(RandomMenuIndex(count));
        ApplyTransitionIfDifferent(project, o, description, false);
    }
    if (project->changeCounter == counter)
        return false;
    FinishWholeTrackChange(project);
    return true;
}

bool SetTransitionLengthWith(ProjektInfo* project, PlayListEntry* object, int32_t length, CTransitionInfo& description)
{
    // `description` must hold what was read from `object`, since its length stands for the present
    // one. An equal length counts as success without touching the object.
    if (length == description.GetLength(project))
        return true;
    return description.ApplyToObject(object, length, false);
}

bool SetTransitionLength(ProjektInfo* project, PlayListEntry* object, int32_t length)
{
    CTransitionInfo description;
    description.ReadFromObject(object);
    return SetTransitionLengthWith(project, object, length, description);
}

bool SetScaledTransitionLength(
    ProjektInfo* project, PlayListEntry* object, int32_t length, double factor, CTransitionInfo& description)
{
    // The product is rounded to a whole sample first and then up to the frame grid: 44100 with a
    // factor of 0.5 enters the snapping as 22050.
    int32_t const scaled = SnapToGrid(project, int32_t(std::lround(length * factor)), kRoundUp, kSnapFrameGridOnly);
    return SetTransitionLengthWith(project, object, scaled, description);
}

bool SetAllTransitionLengths(ProjektInfo* project, int32_t length)
{
    if (!project)
        return false;
    PlayListEntry* first = FirstTrackEntry(FirstTrack(project));
    // ReadFromObject inside SetTransitionLength must see the marker too, so the whole call is
    // bracketed.
    if (first)
        WithIntroMarker(first, true, [&] { return SetTransitionLength(project, first, length); });
    for (PlayListEntry* o = first; o; o = NextEntry(o))
        if (!IsAttachedTransition(o))
            SetTransitionLength(project, o, length);
    FinishWholeTrackChange(project);
    return true;
}

bool SetPictureObjectLength(ProjektInfo* project, PlayListEntry* object, int32_t length, bool redraw)
{
    if (!project || !object || length <= 0 || !object->sourceTrack
        || !(object->sourceTrack->sampleFlags & kSamplePicture))
        return false;
    int32_t const old = object->end - object->start;
    if (length == old)
        return true;
    int32_t const endMarker = GetCursorEntryPos(project, "E");
    // Noted before any edit, because project->length is read again at the end and may differ by
    // then. Only an end marker standing exactly at the project's end follows it.
    bool const endAtLength = endMarker >= 0 && endMarker == project->length;

    // The transition into this picture is kept on the previous object; without one it is the
    // picture's own intro. Both transitions are read before the object's end moves.
    PlayListEntry* previous = PrevEntry(object);
    CTransitionInfo incoming;
    if (previous)
        incoming.ReadFromObject(previous);
    else
        WithIntroMarker(object, true, [&] { return incoming.ReadFromObject(object); });
    CTransitionInfo outgoing;
    outgoing.ReadFromObject(object);
    int32_t const u = incoming.GetLength(project);
    int32_t const t = outgoing.GetLength(project);

    object->end = SnapToGrid(project, object->start + length, kRoundNearest, kSnapFrameGridOnly);
    object->sourceEnd = SnapToGrid(project, object->sourceStart + length, kRoundNearest, kSnapFrameGridOnly);
    object->flags |= kEntryChanged;

    if (length < t + u) {
        double const factor = double(old) / double(length);
        if (previous)
            SetScaledTransitionLength(project, previous, u, factor, incoming);
        else
            WithIntroMarker(object, true,
                [&] { return SetScaledTransitionLength(project, object, u, factor, incoming); });
        SetScaledTransitionLength(project, object, t, factor, outgoing);
    } else {
        // The object's start has not moved, so the incoming transition is left alone; the outgoing
        // one sits at the moved end and is applied again.
        outgoing.ApplyToObject(object, -1, false);
    }
    if (endAtLength) {
        if (PlayListEntry* e = FindCursorEntry(project, "E")) {
            SetCursorEntryPos(project, e, project->length);
            SetCursorEntryFlags(project, "E", kCommandEndMarkerFlag);
        }
    }
    // SetAllPictureLengths passes false here and redraws once after its loop.
    if (redraw) {
        UpdateViewEnds(project, true);
        Shell().RedrawProjekt(project);
    }
    return true;
}

bool SetAllPictureLengths(ProjektInfo* project, int32_t length)
{
    if (!project)
        return false;
    for (PlayListEntry* o = FirstTrackEntry(FirstTrack(project)); o; o = NextEntry(o)) {
        if (IsAttachedTransition(o))
            continue;
        // Looked up while `o` still has its old length. The twin then gets the same length;
        // objects that are not pictures are turned down inside SetPictureObjectLength.
        PlayListEntry* twin = FindTwinObjectOnTrack(project, o, 1);
        SetPictureObjectLength(project, o, length, false);
        if (twin)
            SetPictureObjectLength(project, twin, length, false);
    }
    FinishWholeTrackChange(project);
    return true;
}

bool RunTransitionCommand(ProjektInfo* project, PlayListEntry* object, uint32_t id)
{
    if (id >= kFirstTransitionCommand && id <= kLastTransitionCommand) {
        if (TransitionMenuGuard)
            return false;
        // The offset from the first command is the menu index, so the first command plus 5 gives
        // index 5.
        return ApplyTransitionFromMenu(project, object, int32_t(id - kFirstTransitionCommand));
    }
    if (id == kCopyTransitionToAllCommand)
        return CopyTransitionToAll(project, object);
    if (id == kRandomTransitionsCommand)
        return RandomTransitions(project, object);
    return false;
}

} // namespace vistrel
