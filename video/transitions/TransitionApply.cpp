// Applying a transition description to the objects of a track: the fades,
// the overlap made by moving the right neighbour and everything after it,
// and the attached transition object.

#include "video/transitions/TransitionInfo.h"
#include "video/transitions/TransitionFile.h"

#include "editing/Markers.h"
#include "editing/ObjectDrag.h"
#include "editing/PlaceSources.h"
#include "editing/Snapping.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/ShellService.h"
#include "engine/services/TempoService.h"
#include "engine/wave/MediaOpen.h"

#include <algorithm>
#include <set>
#include <strings.h>

namespace vistrel {

namespace {

    constexpr uint32_t kEndMarkerFlag = 512;

    int32_t SourceFlags(const PlayListEntry* object)
    {
        return object && object->sourceTrack ? object->sourceTrack->sampleFlags : 0;
    }
    bool IsPlugInObject(const PlayListEntry* object) { return SourceFlags(object) & kSampleVisualEffect; }
    bool IsMatteObject(const PlayListEntry* object) { return object && (object->flags4 & kEntryMatteTransition); }
    // Steps to the next node as it lies in the list, attached transition objects included.
    PlayListEntry* RawNext(const PlayListEntry* o) { return o ? AsEntry(NextNode(&o->node)) : nullptr; }
    PlayListEntry* RawPrev(const PlayListEntry* o) { return o ? AsEntry(PrevNode(&o->node)) : nullptr; }

    // Whether an attached object of the wrong kind lies there: a plug-in
    // object for another kind than 5, a matte for another kind than 6.
    bool Mismatched(const PlayListEntry* attached, int32_t kind)
    {
        return IsAttachedTransition(attached)
            && ((IsPlugInObject(attached) && kind != kTransitionPlugIn)
                || (IsMatteObject(attached) && kind != kTransitionMatte));
    }

    // The object with its group's audio object; on the first track every
    // object after it with theirs.
    void CollectMoveSet(ProjektInfo* project, PlayListEntry* object, std::set<PlayListEntry*>& set)
    {
        SampleInfo* track = FindTrackOfEntryIn(project, object);
        int32_t const index = TrackIndexOf(project, track);
        SampleInfo* below = TrackAt(project, index + 1);
        // Collecting into a set keeps an object that is reached twice, such as audio found from
        // two slides, from being shifted twice.
        auto add = [&](PlayListEntry* o) {
            set.insert(o);
            if (below)
                if (PlayListEntry* audio = FindGroupAudioEntry(o, below))
                    set.insert(audio);
        };
        add(object);
        // Moving the whole tail keeps the distances between the later slides: with slides at 0,
        // 100 and 200, moving the second by -20 puts them at 0, 80 and 180.
        if (index == 0)
            for (PlayListEntry* o = RawNext(object); o; o = RawNext(o))
                add(o);
    }

    void ShiftObjects(const std::set<PlayListEntry*>& set, int32_t distance)
    {
        for (PlayListEntry* o : set) {
            o->start += distance;
            o->end += distance;
            o->displayEnd += distance;
            o->flags |= kEntryChanged;
        }
    }

    // Moves `object` and its twin on the second track (looked up before the
    // move) by `distance`, each once.
    void MoveWithTwin(ProjektInfo* project, PlayListEntry* object, int32_t distance)
    {
        if (distance == 0)
            return;
        std::set<PlayListEntry*> set;
        PlayListEntry* twin = FindTwinObjectOnTrack(project, object, 1);
        CollectMoveSet(project, object, set);
        if (twin && twin != object)
            CollectMoveSet(project, twin, set);
        ShiftObjects(set, distance);
        for (ListNode* n = FirstNode(&project->tracks); n; n = NextNode(n))
            ++AsTrack(n)->contentsChangedCounter;
    }

    // The values an Apply method works with. A positive overlap makes two neighbours overlap, a
    // negative one leaves a gap between them.
    struct PlacementValues {
        int32_t fadeOut;
        int32_t fadeIn;
        int32_t overlap;
    };

    // Replaces unset values by the project's defaults. The fades use -1 as their mark; the overlap
    // has its own, because a negative overlap is a real value.
    PlacementValues StartValues(CTransitionInfo& info, const ProjektInfo* project)
    {
        PlacementValues v;
        v.fadeOut = info.fadeOutLength == -1 ? info.DefaultFadeLength(project) : info.fadeOutLength;
        v.fadeIn = info.fadeInLength == -1 ? info.DefaultFadeLength(project) : info.fadeInLength;
        v.overlap = info.overlap == kOverlapUnset ? info.DefaultOverlap(project) : info.overlap;
        return v;
    }

} // namespace

// Matches by position alone and returns the first hit in list order. A difference of 1 at either
// end is allowed: 1000 to 5000 matches 1001 to 4999 but not 1002 to 5000.
PlayListEntry* FindTwinObjectOnTrack(ProjektInfo* project, const PlayListEntry* object, int32_t trackIndex)
{
    SampleInfo* track = TrackAt(project, trackIndex);
    if (!object || !track)
        return nullptr;
    for (ListNode* n = FirstNode(&track->playList); n; n = NextNode(n)) {
        PlayListEntry* o = AsEntry(n);
        if (o != object && std::abs(o->start - object->start) <= 1 && std::abs(o->end - object->end) <= 1)
            return o;
    }
    return nullptr;
}

// Unlike MoveWithTwin it does not look for a twin on the second track. A distance of 0 succeeds
// even with null arguments, as it is tested first.
bool MoveObjectBy(ProjektInfo* project, PlayListEntry* object, int32_t distance)
{
    if (distance == 0)
        return true;
    if (!project || !object)
        return false;
    std::set<PlayListEntry*> set;
    CollectMoveSet(project, object, set);
    ShiftObjects(set, distance);
    for (ListNode* n = FirstNode(&project->tracks); n; n = NextNode(n))
        ++AsTrack(n)->contentsChangedCounter;
    return true;
}

// Makes the overlap by moving the right object; the left one keeps its place. Both must be
// non-null. Their overlap flags and facing fades are reset before anything is checked, so they
// stay reset when the call fails.
bool CTransitionInfo::ApplyBetween(
    ProjektInfo* project, PlayListEntry* left, PlayListEntry* right, int32_t length, bool keepOwn)
{
    left->flags &= ~kEntryEndOverlaps;
    right->flags &= ~kEntryStartOverlaps;
    left->fadeOut = 0;
    right->fadeIn = 0;
    if (!project)
        return true;
    PlacementValues v = StartValues(*this, project);
    if (!keepOwn) {
        // The requested length replaces the stored values. A length of 100 gives two fades of 50
        // without overlap through black, fades and overlap of 100 for a crossfade, and just an
        // overlap of 100 for a plug-in or matte, whose transition object does the mixing.
        switch (kind) {
        case kTransitionCut: break;
        case kTransitionFadeIn:
        case kTransitionFadeOut:
        case kTransitionThroughBlack: v = { length / 2, length / 2, 0 }; break;
        case kTransitionCrossfade: v = { length, length, length }; break;
        case kTransitionPlugIn:
        case kTransitionMatte: v = { 0, 0, length }; break;
        default: return false;
        }
    }
    if (kind == kTransitionPlugIn || kind == kTransitionMatte) {
        left->flags |= kEntryEndOverlaps;
        right->flags |= kEntryStartOverlaps;
    }
    // With nothing between the two, the raw neighbour is the right object itself, which must not
    // be removed.
    if (PlayListEntry* attached = RawNext(left); attached != right && Mismatched(attached, kind))
        RemoveObjectFromTrack(FindTrackOfEntryIn(project, attached), attached);
    right->fadeIn = v.fadeIn;
    left->fadeOut = v.fadeOut;
    // The difference is the present overlap, so nothing moves when it already fits. With the left
    // end and right start both at 1000 and an overlap of 200, the right object goes to 800, before
    // snapping, by a move of -200.
    if (left->end - right->start != v.overlap) {
        int32_t const newStart = SnapToGrid(project, left->end - v.overlap, kRoundNearest, kSnapFrameGridOnly);
        MoveWithTwin(project, right, newStart - right->start);
    }
    // Comes after the move, because the length -1 makes MakeTransitionObject measure the overlap
    // that the snapped move really left.
    if (kind == kTransitionPlugIn || kind == kTransitionMatte)
        return MakeTransitionObject(left, right, matteOffset, -1, path) != nullptr;
    return true;
}

// Applies the transition to the start of an object with nothing on its left, so just its fade in,
// its place and an attached object in front of it are concerned.
bool CTransitionInfo::ApplyAsIntro(
    ProjektInfo* project, SampleInfo* track, PlayListEntry* object, int32_t length, bool keepOwn)
{
    object->flags &= ~kEntryStartOverlaps;
    if (!project)
        return true;
    PlacementValues v = StartValues(*this, project);
    if (!keepOwn) {
        switch (kind) {
        case kTransitionCut: break;
        case kTransitionFadeIn:
        case kTransitionFadeOut:
        case kTransitionCrossfade:
        case kTransitionThroughBlack: v.fadeIn = length, v.overlap = 0; break;
        case kTransitionPlugIn:
        case kTransitionMatte: v.fadeIn = 0, v.overlap = length; break;
        default: return false;
        }
    }
    if (kind == kTransitionPlugIn || kind == kTransitionMatte)
        object->flags |= kEntryStartOverlaps;
    if (PlayListEntry* attached = RawPrev(object); Mismatched(attached, kind))
        RemoveObjectFromTrack(track, attached);
    object->fadeIn = v.fadeIn;
    // An overlap of 0 or less sets the object's start to its negated value: overlap -300 with a
    // start of 500 moves it by -200 to 300. A positive overlap leaves the object where it is.
    if (v.overlap <= 0 && object->start != -v.overlap)
        MoveWithTwin(project, object, -(object->start + v.overlap));
    // The length is passed on, since without a left object there is no overlap to measure.
    if (kind == kTransitionPlugIn || kind == kTransitionMatte)
        return MakeTransitionObject(nullptr, object, matteOffset, length, path) != nullptr;
    return true;
}

// Nothing moves here, as there is no right neighbour; of the resolved values only the fade out is
// used. The description's own fadeInLength is set to 0 and stays so after the call.
bool CTransitionInfo::ApplyAtEnd(
    ProjektInfo* project, SampleInfo* track, PlayListEntry* object, int32_t length, bool keepOwn)
{
    object->flags &= ~kEntryEndOverlaps;
    object->fadeOut = 0;
    fadeInLength = 0;
    if (!project)
        return true;
    PlacementValues v = StartValues(*this, project);
    if (!keepOwn) {
        switch (kind) {
        case kTransitionCut: break;
        case kTransitionFadeIn:
        case kTransitionFadeOut:
        case kTransitionCrossfade:
        case kTransitionThroughBlack: v.fadeOut = length; break;
        case kTransitionPlugIn:
        case kTransitionMatte: v.fadeOut = 0; break;
        default: return false;
        }
    }
    if (kind == kTransitionPlugIn || kind == kTransitionMatte)
        object->flags |= kEntryEndOverlaps;
    if (PlayListEntry* attached = RawNext(object); Mismatched(attached, kind))
        RemoveObjectFromTrack(track, attached);
    object->fadeOut = v.fadeOut;
    if (kind == kTransitionPlugIn || kind == kTransitionMatte)
        return MakeTransitionObject(object, nullptr, matteOffset, length, path) != nullptr;
    return true;
}

// Tries the intro marker first, then a following object, and otherwise treats the object as the
// last one. The project may be null; the Apply methods then only reset flags and fades, and the
// clean-up is skipped.
bool CTransitionInfo::ApplyToObject(PlayListEntry* object, int32_t requested, bool redraw)
{
    if (!object)
        return false;
    SampleInfo* track = nullptr;
    ProjektInfo* project = FindProjektAndTrackOfEntry(object, &track);
    // A user transition with a path is handed to ReadTransitionFile as a whole; one without a path
    // has nothing to apply and fails at the next test.
    if (IsUserFile() && !path.empty())
        return ReadTransitionFile(project, object, path) != 0;
    if (kind == kTransitionUser)
        return false;
    bool keepOwn = false;
    int32_t const length = ClampLength(project, object, requested, keepOwn);
    // With keepOwn set, StartValues would bring back the stored fades and overlap of the cut, so
    // they are cleared when a nonzero request has come back as 0.
    if (kind == kTransitionCut && keepOwn && length == 0 && requested != 0)
        fadeInLength = fadeOutLength = overlap = 0;
    // Compared before anything moves, since afterwards the project's length may differ and a
    // marker that stood at the end could not be told from one placed elsewhere.
    int32_t const endMarker = GetCursorEntryPos(project, "E");
    bool const endAtLength = project && endMarker >= 0 && endMarker == project->length;
    bool ok;
    // The marker is used up by a successful call and noted in appliedAsIntro; after a failure it
    // stays, so another try takes this branch again.
    if (object->flags3 & kEntryIntroMarker) {
        ok = ApplyAsIntro(project, track, object, length, keepOwn);
        if (ok) {
            object->flags3 &= ~kEntryIntroMarker;
            appliedAsIntro = 1;
        }
    } else if (PlayListEntry* next = NextEntry(object)) {
        ok = ApplyBetween(project, object, next, length, keepOwn);
    } else {
        ok = ApplyAtEnd(project, track, object, length, keepOwn);
    }
    if (!ok)
        return false;
    if (project) {
        RebuildTrackTransitions(project, false);
        RemoveEmptyEntries(project);
        if (endAtLength) {
            // Measured after the moves and the clean-up, so the end marker follows to the final
            // end.
            int32_t const newLength = GetProjektLength(project);
            if (PlayListEntry* e = FindCursorEntry(project, "E")) {
                SetCursorEntryPos(project, e, newLength);
                SetCursorEntryFlags(project, "E", kEndMarkerFlag);
            }
        }
        // ShiftObjects marks just the objects it moves; this one may have changed its fade alone.
        object->flags |= kEntryChanged;
        if (redraw)
            Shell().RedrawDirtyTrackViews(project);
    }
    return true;
}

// Takes files from the transition folder tree only, and checks that before loading. The object it
// returns is not yet marked as attached.
PlayListEntry* InsertTransitionObject(ProjektInfo* project, int32_t start, int32_t matteOffset, int32_t length,
    int32_t trackNumber, const std::string& path)
{
    if (!project || path.empty() || !LiesInTransitionFolderTree(path))
        return nullptr;
    ProjektInfo* source = LoadMediaFile(path, project, true, 0);
    if (!source || !Engine())
        return nullptr;
    // Set before the insert, which is not handed the source project as an argument.
    Engine()->activeSourceProjekt = source;
    PlayListEntry* object = InsertSourceObject(
        project, start, std::max(0, trackNumber), 0xffffff, 0, 0, nullptr, path.c_str(), 0);
    if (!object)
        return nullptr;
    if (SourceFlags(object) & kSampleVideo) {
        object->sourceStart = matteOffset;
        object->flags4 |= kEntryMatteTransition;
        int64_t videoLength = 0;
        if (object->sourceTrack) {
            // Bytes per sample frame: 16 bits in stereo make 4, so a track length of 400000 is
            // 100000 frames. The lower limit of 1 keeps the divisor from being zero.
            int32_t const width = std::max(1, object->sourceTrack->bitsPerSample / 8)
                * ((object->sourceTrack->sampleFlags & kSampleStereo) ? 2 : 1);
            videoLength = object->sourceTrack->length / width;
        }
        // The range stops at the end of the video: offset 1000 and length 5000 in a video of 4000
        // end at 4000, which leaves 3000. The sum is formed in 64 bits so that it cannot overflow.
        object->sourceEnd = int32_t(std::min<int64_t>(int64_t(matteOffset) + length, videoLength));
    } else {
        object->sourceStart = 0;
        object->sourceEnd = length;
    }
    object->end = SnapToTimeGrid(*project, object->start + object->sourceEnd - object->sourceStart, kRoundNearest);
    object->displayEnd = object->end;
    return object;
}

// Reuses, replaces or inserts the object that carries the effect. One side may be null at the
// start or end of a track, but then the caller has to give the length.
PlayListEntry* MakeTransitionObject(
    PlayListEntry* left, PlayListEntry* right, int32_t matteOffset, int32_t length, const std::string& path)
{
    if (path.empty() || (!left && !right))
        return nullptr;
    // A length of -1 asks for the overlap itself: a left end of 1000 and a right start of 800 give
    // 200. Without an overlap no object is made.
    if (length == -1) {
        if (!left || !right)
            return nullptr;
        length = left->end - right->start;
        if (length <= 0)
            return nullptr;
    }
    PlayListEntry* anchor = left ? left : right;
    SampleInfo* track = nullptr;
    ProjektInfo* project = FindProjektAndTrackOfEntry(anchor, &track);
    if (!project || !track)
        return nullptr;
    PlayListEntry* other = left ? RawNext(left) : RawPrev(right);
    if (IsAttachedTransition(other) && other != left && other != right) {
        // An attached object for the same plug-in file, compared without regard to case, is kept
        // and only gets its new place and range, so the rest of what it holds survives. Another
        // attached object is removed and a new one inserted.
        if (IsPlugInObject(other) && strcasecmp(Tempo().GetObjectName(other).c_str(), path.c_str()) == 0) {
            int32_t const start = right ? right->start : left->end - length;
            other->start = start;
            other->end = start + length;
            other->displayEnd = other->end;
            other->sourceStart = 0;
            other->sourceEnd = length;
            return other;
        }
        RemoveObjectFromTrack(track, other);
    }
    // Without a right object the effect ends together with the left one: an end of 1000 and a
    // length of 200 give a start of 800.
    int32_t const start = right ? right->start : left->end - length;
    PlayListEntry* object
        = InsertTransitionObject(project, start, matteOffset, length, TrackIndexOf(project, track), path);
    if (object)
        object->flags2 |= kEntryAttached;
    return object;
}

} // namespace vistrel
