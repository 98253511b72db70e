/*
 * Carries out drags of arrangement objects: moves, edge trims, fades, volume and content shifts,
 * with optional stretching and linked neighbours. BeginObjectDrag marks what takes part and
 * EndObjectDrag drops the temporary selection; for each step in between, ApplyObjectDrag bounds
 * the distance over all objects, applies it, and sorts the objects back into their tracks. The
 * steps share one ObjectDragState, whose edit kind must be set before BeginObjectDrag and whose
 * speeds CaptureDragSpeeds must fill before a stretching trim. After a move, trim or fade step,
 * attached objects are reordered and then crossfades rebuilt, in that order.
 */
#include "editing/ObjectDrag.h"

#include "editing/ObjectFitting.h"
#include "editing/Snapping.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/EditingService.h"
#include "engine/services/ShellService.h"
#include "engine/services/VideoService.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace vistrel {

namespace {

    constexpr int32_t kSoundKinds = kSampleInMemory | kSampleInFile | kSampleWaveHeader; // 0x23
    constexpr int32_t kVisualKinds = kSampleVideo | kSamplePicture | kSampleTitle; // 0x12010
    constexpr int32_t kDragTimeFormatSmpte = 3;

    bool IsSmpte(const ProjektInfo* project) { return project && project->timeFormat == kDragTimeFormatSmpte; }
    bool SpeedIsOne(double speed) { return std::fabs(speed - 1.0) < 1e-6; }
    bool IsAudio(const PlayListEntry* e) { return (EntrySourceKind(e) & kSoundKinds) != 0; }
    bool IsVideo(const PlayListEntry* e) { return (EntrySourceKind(e) & kSampleVideo) != 0; }
    bool IsVisual(const PlayListEntry* e) { return (EntrySourceKind(e) & kVisualKinds) != 0; }
    bool IsVisualEffect(const PlayListEntry* e) { return (EntrySourceKind(e) & kSampleVisualEffect) != 0; }
    bool IsTransition(const PlayListEntry* e) { return (e->flags2 & kEntryAttached) != 0; }
    // Either mark counts as selected here, while takesPart in ApplyObjectDrag accepts
    // kEntrySelected alone.
    bool Selected(const PlayListEntry* e)
    {
        return (e->flags & kEntrySelected) != 0 || (e->stateByte & kEntryStateSelected) != 0;
    }
    bool StretchMode() { return (MouseMode() & kMouseModeStretch) != 0; }
    bool Stretches(const PlayListEntry* e) { return StretchMode() || (e->flags & kEntryOwnStretch) != 0; }

    PlayListEntry* Next(PlayListEntry* e) { return AsEntry(NextNode(&e->node)); }
    PlayListEntry* Prev(PlayListEntry* e) { return AsEntry(PrevNode(&e->node)); }

    // The successor is fetched before the callback runs, so the callback may unlink the object it
    // is given, as TakeOut does in pass 2. It must not unlink the one after it.
    template <typename F> void ForEachEntry(SampleInfo* track, F&& f)
    {
        for (ListNode* n = FirstNode(&track->playList); n;) {
            ListNode* next = NextNode(n);
            f(AsEntry(n));
            n = next;
        }
    }
    // Here the successor is read after the callback, so a callback must leave the track list as it
    // is.
    template <typename F> void ForEachTrack(ProjektInfo* project, F&& f)
    {
        for (ListNode* n = FirstNode(&project->tracks); n; n = NextNode(n))
            f(AsTrack(n));
    }

    // The length counts the samples of all channels together: 96000 in a stereo source are 48000
    // frames. The max keeps a channel count of 0 from dividing by zero.
    int32_t SourceFrames(const PlayListEntry* e)
    {
        const SampleInfo* s = e->sourceTrack;
        if (!s)
            return 0;
        return int32_t(s->length / std::max(1, s->channels));
    }

    void MarkChanged(PlayListEntry* e) { e->flags |= kEntryChanged; }
    void CountChange(SampleInfo* track)
    {
        ++track->redrawCounter;
        ++track->contentsChangedCounter;
    }

    // Bounds of pass 1: each narrows d so that the object stays sound.
    struct Bounds {
        ProjektInfo* project;
        // Set when SourceEnd had to cut the distance in an SMPTE project and the source length is
        // off the grid. ApplyTrimEnd then takes the distance unrounded, because rounding could
        // carry the end past the last frame again.
        bool sourceEndReached = false;

        void SourceStart(const PlayListEntry* e, int32_t& t) const
        {
            if (IsFreeLengthObject(e))
                return;
            // Only the material in front of sourceStart can be uncovered: with sourceStart 300 a
            // distance of -500 becomes -300. In a loop that begins at 100 it becomes -200.
            t = std::max(t, -e->sourceStart);
            if (e->flags & kEntryLoop)
                t = std::max(t, e->loopStart - e->sourceStart);
        }
        void TrimStart(const PlayListEntry* e, int32_t& d) const
        {
            SourceStart(e, d);
            d = std::max(d, -e->start);
            // Both fades must still fit between the edges: start 1000, end 5000 and fades of 500
            // each let the start go right by at most 3000. An object that crossfades in is not
            // held to this.
            if (!(e->flags & kEntryCrossfadeIn))
                d = std::min(d, e->end - e->fadeOut - e->fadeIn - e->start);
        }
        void SourceEnd(const PlayListEntry* e, int32_t& d)
        {
            // A loop repeats its material and a stretched object changes its speed instead, so
            // neither is stopped by the end of the source.
            if ((e->flags & kEntryLoop) || Stretches(e))
                return;
            double const speed = GetEntrySpeed(e);
            int32_t const frames = SourceFrames(e);
            // sourceEnd counts at the object's speed and the frames do not, hence the product.
            // With 100000 frames, speed 2.0 and sourceEnd 40000, a distance of 20000 would need
            // frame 120000, so it is cut to 50000 - 40000 = 10000.
            if (double(e->sourceEnd + d) * speed > double(frames)) {
                d = int32_t(double(frames) / speed) - e->sourceEnd;
                if (IsSmpte(project) && !(e->flags3 & kEntryLengthOnGrid))
                    sourceEndReached = true;
            }
        }
        static void EndAgainstFades(const PlayListEntry* e, int32_t& d)
        {
            // The mirror of the limit in TrimStart: start 0, end 4000 and fades of 500 and 700
            // allow the end to go left by 2800 at most.
            if (!(e->flags & kEntryCrossfadeOut))
                d = std::max(d, e->start + e->fadeIn + e->fadeOut - e->end);
        }
        void TrimEnd(const PlayListEntry* e, int32_t& d)
        {
            SourceEnd(e, d);
            EndAgainstFades(e, d);
        }
        static void Move(const PlayListEntry* e, int32_t& d) { d = std::max(d, -e->start); }
    };

    // The edge groups of one step: objects keyed by their start (or end)
    // before the step.
    using EdgeGroups = std::map<int32_t, std::vector<PlayListEntry*>>;

    // Objects that shared an edge before the step can come out of rounding or source fitting
    // slightly apart, say with starts 4000 and 4002. Such a group gets one edge again, the
    // greatest start (4002) or the least end, so members are shortened and not lengthened. The
    // ends come second, because their sourceEnd is worked out from the start already aligned.
    void AlignGroups(EdgeGroups& starts, EdgeGroups& ends)
    {
        for (auto& [key, members] : starts) {
            int32_t greatest = INT32_MIN;
            bool differ = false;
            for (PlayListEntry* e : members) {
                differ = differ || e->start != members.front()->start;
                greatest = std::max(greatest, e->start);
            }
            if (!differ)
                continue;
            for (PlayListEntry* e : members) {
                e->start = greatest;
                e->sourceEnd = e->sourceStart + e->end - e->start;
            }
        }
        for (auto& [key, members] : ends) {
            int32_t least = INT32_MAX;
            bool differ = false;
            for (PlayListEntry* e : members) {
                differ = differ || e->end != members.front()->end;
                least = std::min(least, e->end);
            }
            if (!differ)
                continue;
            for (PlayListEntry* e : members) {
                e->end = least;
                e->sourceEnd = e->sourceStart + least - e->start;
            }
        }
    }

    void ApplyMove(ProjektInfo* project, PlayListEntry* e, int32_t d)
    {
        // Start and end are rounded to the grid each on its own, so the length can change, and
        // FitObjectToSource has to follow. This branch runs for a distance of 0 too, which puts an
        // object that is off the grid onto it.
        if (IsSmpte(project)) {
            e->start = SnapToTimeGrid(*project, e->start + d, kRoundNearest);
            e->end = SnapToTimeGrid(*project, e->end + d, kRoundNearest);
            FitObjectToSource(project, e);
        } else if (d != 0) {
            e->start += d;
            e->end += d;
        }
    }

    void ApplyTrimStart(ProjektInfo* project, PlayListEntry* e, int32_t d, float newSpeed, float baseSpeed)
    {
        bool const smpte = IsSmpte(project);
        auto snap = [&](int32_t p) { return smpte ? SnapToTimeGrid(*project, p, kRoundNearest) : p; };
        int32_t const oldStart = e->start;
        e->start = snap(e->start + d);
        // The source start follows the distance the start really took after rounding, not d, so
        // the material keeps its place on the time line.
        e->sourceStart += e->start - oldStart;
        // ApplyStretchFactor rebuilds the source range from the unstretched values, which replaces
        // the shift made above. The end stays put, and outside SMPTE the start is set from it and
        // the new length.
        if ((IsAudio(e) || IsVideo(e)) && Stretches(e)) {
            ApplyStretchFactor(project, e, newSpeed, baseSpeed);
            if (smpte)
                FitObjectToSource(project, e);
            else
                e->start = e->end - (e->sourceEnd - e->sourceStart);
        } else {
            double const speed = GetEntrySpeed(e);
            // A picture or title drawn out to the left gets a source start below 0. Its range then
            // begins again at 0 and spans the whole object: sourceStart 0 and a trim of -1000 give
            // sourceStart 0 and a sourceEnd equal to the new length.
            if (IsFreeLengthObject(e) && e->sourceStart < 0) {
                e->sourceStart = 0;
                e->sourceEnd = e->end - e->start;
                e->unstretchedSourceStart = 0;
                e->unstretchedSourceEnd = int32_t(speed * (e->end - e->start));
            } else {
                e->unstretchedSourceStart = int32_t(speed * e->sourceStart);
            }
            if (smpte)
                FitObjectToSource(project, e);
        }
        ShowObjectSourceRange(e->sourceProjekt, e);
    }

    void ApplyTrimEnd(ProjektInfo* project, PlayListEntry* e, int32_t d, bool exact)
    {
        bool const smpte = IsSmpte(project);
        // exact comes from Bounds::sourceEndReached: the distance already ends on the last frame
        // and must not be rounded. Otherwise sourceEnd follows the rounded end, so that both grow
        // by the same amount.
        if (!smpte || exact) {
            e->end += d;
            e->sourceEnd += d;
        } else {
            int32_t const oldEnd = e->end;
            e->end = SnapToTimeGrid(*project, e->end + d, kRoundNearest);
            e->sourceEnd += e->end - oldEnd;
        }
        ObjectDragState& state = DragState();
        // When stretching, the distance only served to find the speed. The final end follows from
        // the unmoved start and the source range at that speed.
        if ((IsAudio(e) || IsVideo(e)) && Stretches(e)) {
            ApplyStretchFactor(project, e, state.newSpeed, state.baseSpeed);
            if (smpte)
                FitObjectToSource(project, e);
            else
                e->end = e->start + e->sourceEnd - e->sourceStart;
        } else {
            e->unstretchedSourceEnd = int32_t(GetEntrySpeed(e) * e->sourceEnd);
            if (smpte)
                FitObjectToSource(project, e);
        }
        ShowObjectSourceRange(e->sourceProjekt, e);
    }

    // Takes the object out of its track into the track's temporary list.
    void TakeOut(SampleInfo* track, PlayListEntry* e)
    {
        // Pass 3 empties the temporary list, so an object taken out here must not be left there by
        // an early return between the passes.
        RemoveNode(&e->node, &track->entryCount);
        AddTail(&track->secondList, &e->node, &track->secondCount);
        CountChange(track);
        MarkChanged(e);
    }

    // The transition covers the overlap of its neighbours: prev ending at 5000 and next starting
    // at 4000 give 4000 to 5000, with a source range of 0 to 1000. Without an overlap the max
    // leaves it at length 0 on the start of next instead of a negative length.
    void PlaceTransitionObject(PlayListEntry* transition, PlayListEntry* prev, PlayListEntry* next)
    {
        transition->start = next->start;
        transition->end = std::max(prev->end, next->start);
        transition->sourceStart = 0;
        transition->sourceEnd = transition->end - transition->start;
        MarkChanged(transition);
    }

    // Either neighbour may be null at the edge of a track. A crossfade flag that has to be set
    // counts as a change and marks both objects; without one, and without force, they are marked
    // only when the end of prev differs from its displayEnd.
    void MarkCrossfade(PlayListEntry* prev, PlayListEntry* next, PlayListEntry* transition, bool force)
    {
        if ((prev && !(prev->flags & kEntryCrossfadeOut)) || (next && !(next->flags & kEntryCrossfadeIn))) {
            if (prev)
                prev->flags |= kEntryCrossfadeOut;
            if (next)
                next->flags |= kEntryCrossfadeIn;
            force = true;
        }
        if (prev && next && transition)
            PlaceTransitionObject(transition, prev, next);
        if (force) {
            if (prev)
                MarkChanged(prev);
            if (next)
                MarkChanged(next);
        } else if (prev && next) {
            int32_t const overlap = prev->end - next->start;
            if (overlap != prev->displayEnd - next->start) {
                MarkChanged(prev);
                MarkChanged(next);
            }
        }
    }

    // Fade lengths are zeroed only where flags3 says the fade belongs to a crossfade, so other
    // fades survive when objects are pulled apart. The transition is placed even if no flag was
    // set, since its neighbours may have moved.
    void ClearCrossfade(PlayListEntry* prev, PlayListEntry* next, PlayListEntry* transition)
    {
        bool const had
            = (prev && (prev->flags & kEntryCrossfadeOut)) || (next && (next->flags & kEntryCrossfadeIn));
        if (had) {
            if (prev) {
                prev->flags &= ~kEntryCrossfadeOut;
                MarkChanged(prev);
                if (prev->flags3 & kEntryFadeOutIsCrossfade)
                    prev->fadeOut = 0;
            }
            if (next) {
                next->flags &= ~kEntryCrossfadeIn;
                MarkChanged(next);
                if (next->flags3 & kEntryFadeInIsCrossfade)
                    next->fadeIn = 0;
            }
        }
        if (prev && next && transition)
            PlaceTransitionObject(transition, prev, next);
    }

} // namespace

// There is a single state for the whole program, filled over several calls and read without a
// lock, so only one drag can run at a time and only on one thread.
ObjectDragState& DragState()
{
    static ObjectDragState state;
    return state;
}

// This is a reference to the setting itself: assigning through it changes the program's mode
// flags.
int32_t& MouseMode() { return Settings().ArrangerModeFlags; }

// The list stays ordered by start. Adding an object with start 200 to starts 100, 200, 200, 300
// puts it before the first 200 with beforeEqual and before the 300 without it. The object must not
// be in another list at this point.
void InsertObjectSorted(PlayListEntry* object, SampleInfo* track, bool beforeEqual)
{
    if (!object || !track)
        return;
    for (ListNode* n = FirstNode(&track->playList); n; n = NextNode(n)) {
        const PlayListEntry* e = AsEntry(n);
        if (e->start > object->start || (beforeEqual && e->start == object->start)) {
            InsertNode(&track->playList, &object->node, PrevNode(n), &track->entryCount);
            return;
        }
    }
    AddTail(&track->playList, &object->node, &track->entryCount);
}

int32_t SourceEndPosition(const PlayListEntry* object)
{
    double const speed = GetEntrySpeed(object);
    int32_t const frames = SourceLengthAtSpeed(object);
    // At speed one, start 1000, 50000 frames and sourceStart 10000 put the end of the source at
    // 41000.
    if (SpeedIsOne(speed))
        return object->start + frames - object->sourceStart;
    return object->start + int32_t((frames - object->unstretchedSourceStart) / (speed - 1e-6));
}

// For these objects the amount of source material sets no limit to the left, so
// Bounds::SourceStart lets them pass. Stretch mode makes this true of every object.
bool IsFreeLengthObject(const PlayListEntry* object)
{
    return Stretches(object)
        || (EntrySourceKind(object) & (kSamplePicture | kSampleVisualEffect | kSampleTitle)) != 0;
}

void UpdateLengthLimitFlags(PlayListEntry* object, ProjektInfo* project)
{
    if (!object || !project)
        return;
    // The end is rounded up because a snapped end may land on the next grid position: if that
    // reaches the end of the source, the object counts as having none left. Selected objects with
    // the same start and end get the flag too, whatever their track.
    if (!(object->flags & kEntryLoop) && !Stretches(object)
        && SnapToTimeGrid(*project, object->end, kRoundUp) >= SourceEndPosition(object)) {
        object->flags3 |= kEntryEndAtSourceEnd;
        ForEachTrack(project, [&](SampleInfo* track) {
            ForEachEntry(track, [&](PlayListEntry* e) {
                if (Selected(e) && e->start == object->start && e->end == object->end)
                    e->flags3 |= kEntryEndAtSourceEnd;
            });
        });
    }
    // A source length that lies on the grid anyway needs no unrounded end, and this flag keeps
    // Bounds::SourceEnd from asking for one.
    int32_t const length = SourceLengthAtSpeed(object);
    if (length == SnapToTimeGrid(*project, length, kRoundNearest))
        object->flags3 |= kEntryLengthOnGrid;
}

// With a baseSpeed the new speed is a ratio, applied to the speed each object had when the drag
// began: newSpeed 0.8, baseSpeed 1.0 and a drag speed of 1.5 give 1.2. A baseSpeed of 0 makes
// newSpeed the speed itself, and a newSpeed of 0 changes nothing.
void ApplyStretchFactor(ProjektInfo* /*project*/, PlayListEntry* object, float newSpeed, float baseSpeed)
{
    if (!object || newSpeed == 0.0f)
        return;
    if (object->stretchWord == 1)
        object->stretchWord = 0;
    double const old = GetEntrySpeed(object);
    double speed = newSpeed;
    if (baseSpeed != 0.0f) {
        // Using the captured speed and not the present one keeps successive steps from multiplying
        // up. An object that was not captured falls back on its present speed.
        auto const it = DragState().dragSpeeds.find(object);
        double const dragSpeed = it != DragState().dragSpeeds.end() ? it->second : old;
        speed = double(newSpeed) * dragSpeed / double(baseSpeed);
    }
    // The bounds of the step keep the ratio within 0.5..2; float rounding of
    // the ratio must not make SetEntrySpeed refuse a speed at the bound.
    if (speed > kMaxEntrySpeed && speed < kMaxEntrySpeed + 1e-5)
        speed = kMaxEntrySpeed;
    if (speed < kMinEntrySpeed && speed > kMinEntrySpeed - 1e-5)
        speed = kMinEntrySpeed;
    // An object that leaves speed one without a stretch kind gets kind 2. A kind already chosen is
    // kept.
    if (SpeedIsOne(old) && !SpeedIsOne(speed) && object->playState.stretchKind == 0)
        object->playState.stretchKind = 2;
    SetEntrySpeed(object, speed);
    // The speed is read back because SetEntrySpeed can refuse a value; pitch and positions must
    // match the speed in force.
    double const now = GetEntrySpeed(object);
    // For kind 1 the pitch goes with the speed, in semitones: speed 2.0 gives 12, speed 0.5 gives
    // -12.
    if (object->playState.stretchKind == 1)
        object->playState.pitch = float(12.0 * std::log2(now));
    // Positions are derived from the unstretched ones each time, so rounding does not build up
    // over a drag. At speed 0.8 the unstretched range 10000 to 50000 becomes 12500 to 62500.
    object->loopStart = int32_t(std::lround(object->unstretchedLoopStart / now));
    object->loopEnd = int32_t(std::lround(object->unstretchedLoopEnd / now));
    object->sourceStart = int32_t(std::lround(object->unstretchedSourceStart / now));
    object->sourceEnd = int32_t(std::lround(object->unstretchedSourceEnd / now));
}

void CaptureDragSpeeds(ProjektInfo* project, PlayListEntry* grabbed)
{
    ObjectDragState& state = DragState();
    // The speeds are keyed by object address, so the map has to be rebuilt for every drag.
    state.dragSpeeds.clear();
    // The two extremes start out crossed and stay so when no audio object is selected;
    // ApplyObjectDrag tests for these values before it limits the ratio.
    state.leastSpeed = FLT_MAX;
    state.greatestSpeed = -FLT_MAX;
    if (!project)
        return;
    ForEachTrack(project, [&](SampleInfo* track) {
        ForEachEntry(track, [&](PlayListEntry* e) {
            float const speed = float(GetEntrySpeed(e));
            state.dragSpeeds[e] = speed;
            if (Selected(e) && IsAudio(e)) {
                state.leastSpeed = std::min(state.leastSpeed, speed);
                state.greatestSpeed = std::max(state.greatestSpeed, speed);
            }
        });
    });
    // Without a grabbed object the length and base speed of an earlier capture remain. The length
    // taken here is the one before the drag, against which every step forms its ratio.
    if (grabbed) {
        state.grabbedLength = grabbed->end - grabbed->start;
        state.baseSpeed = float(GetEntrySpeed(grabbed));
    }
}

void ShowObjectSourceRange(ProjektInfo* sourceProject, PlayListEntry* object)
{
    if (!sourceProject || !object)
        return;
    // Brings a position in a later pass of the loop back into the first one. With a loop from 1000
    // to 5000, position 10000 is two spans of 4000 too far and becomes 2000. The loop end itself
    // folds to the loop start, and the length test keeps the span from being 0.
    auto fold = [&](int32_t p) {
        if (!(object->flags & kEntryLoop) || object->loopEnd <= object->loopStart || p <= object->loopStart)
            return p;
        int32_t const span = object->loopEnd - object->loopStart;
        return p - ((p - object->loopStart) / span) * span;
    };
    int32_t const a = fold(object->sourceStart);
    int32_t const b = fold(object->sourceEnd);
    BlockRange range = sourceProject->markedRange;
    // Folding can put the end before the start, so the two are ordered again.
    range.start = std::min(a, b);
    range.end = std::max(a, b);
    range.upperBound = object->upperBound;
    range.lowerBound = object->lowerBound;
    if (const SampleInfo* first = FirstTrack(sourceProject)) {
        range.upperBound = first->maxValue;
        range.lowerBound = first->minValue;
    }
    Editing().SetRange(sourceProject, range);
    if (Engine())
        Engine()->activeSourceProjekt = sourceProject;
}

// Marks outward from one object to whatever touches it, then to what touches those. The caller
// must clear old marks first, since a marked object is skipped, and must mark the object passed
// in.
void MarkRippleNeighbours(ProjektInfo* project, PlayListEntry* object, int32_t trackIndex)
{
    if (!project || !object)
        return;
    double const frameRate = Video().ProgramFrameRate();
    // A gap of up to one video frame still counts as touching, but only behind the object: at rate
    // 48000 and 25 frames per second it is 1920 samples.
    int32_t const tolerance
        = frameRate > 0.0 ? RoundToLong(double(project->rate) / frameRate, 1.0) : 0;
    bool const visual = (EntrySourceKind(object) & (kSampleVideo | kSamplePicture)) != 0;
    // The search covers the track above, the same one and the track below. From track 0 a video or
    // picture reaches one track further, to track 2.
    int32_t const last = trackIndex + (trackIndex == 0 && visual ? 2 : 1);
    for (int32_t t = std::max(0, trackIndex - 1); t <= last && t < project->trackCount; ++t) {
        SampleInfo* track = TrackAt(project, t);
        if (!track)
            continue;
        for (ListNode* n = FirstNode(&track->playList); n; n = NextNode(n)) {
            PlayListEntry* e = AsEntry(n);
            if ((e->flags3 & kEntryRippleMark) || (e->stateByte & kEntryStateNoRipple))
                continue;
            if (e->start <= object->end + tolerance && e->end >= object->start) {
                // The mark must be set before the recursion, or two objects touching each other
                // would call back and forth without end.
                e->flags3 |= kEntryRippleMark;
                MarkRippleNeighbours(project, e, t);
            }
        }
    }
}

void BeginObjectDrag(
    ProjektInfo* project, PlayListEntry* grabbed, int32_t mouseSample, int32_t trackIndex, int32_t /*mouseFlags*/)
{
    if (!project)
        return;
    ObjectDragState& state = DragState();
    state.grabbed = grabbed;
    ForEachTrack(project, [&](SampleInfo* track) {
        ForEachEntry(track, [&](PlayListEntry* e) {
            // Marks from an earlier drag would stop MarkRippleNeighbours from following its chain.
            e->flags3 &= ~kEntryRippleMark;
            if (!(e->flags & kEntrySelected))
                return;
            // The drag mark records that the object was selected before linking adds others;
            // EndObjectDrag and pass 3 tell the two groups apart by it.
            e->flags |= kEntryDragMark;
            PlayListEntry* before = Prev(e);
            PlayListEntry* after = Next(e);
            // The transition in front has already been visited by this loop, so it needs its drag
            // mark here. The one behind is visited next and then gets the mark as a selected
            // object.
            if (state.edit == DragEdit::TrimStart && before && IsTransition(before))
                before->flags |= kEntrySelected | kEntryDragMark;
            if (state.edit == DragEdit::TrimEnd && after && IsTransition(after))
                after->flags |= kEntrySelected;
        });
    });
    // A linked move carries the objects that touch the grabbed one, and
    // those touching them, from its start on.
    bool const linked = (MouseMode() & (kMouseModeLinkNeighbours | kMouseModeLinkAll)) != 0;
    bool const exempt = !grabbed || (EntrySourceKind(grabbed) & (kSampleVisualEffect | kSampleTitle)) != 0
        || IsTransition(grabbed) || (grabbed->stateByte & kEntryStateNoRipple);
    if (linked && state.edit == DragEdit::Move && !exempt) {
        grabbed->flags3 |= kEntryRippleMark;
        MarkRippleNeighbours(project, grabbed, trackIndex);
        ForEachTrack(project, [&](SampleInfo* track) {
            ForEachEntry(track, [&](PlayListEntry* e) {
                // Objects that begin before the grabbed one stay where they are, though the chain
                // may run through them. Those added here get no drag mark, so their selection ends
                // with the drag.
                if ((e->flags3 & kEntryRippleMark) && e->start >= grabbed->start
                    && !(e->stateByte & kEntryStateSelected))
                    e->flags |= kEntrySelected | kEntryChanged;
            });
        });
    }
    if (grabbed) {
        state.rippleStart = grabbed->start;
        state.rippleMouse = mouseSample;
    }
}

// distance is the wanted step on entry and the bounded one on return. reference supplies the edge
// and fade length an object must share to be trimmed or faded. It is read again in pass 2 while
// objects change, so it must not be one of the objects the step alters, or later ones would no
// longer match it.
void ApplyObjectDrag(ProjektInfo* dragProject, ProjektInfo* targetProject, int32_t& distance,
    int32_t trackDelta, const PlayListEntry* reference, PlayListEntry* grabbed, bool ignoreLocks)
{
    if (!dragProject || !targetProject || !reference)
        return;
    ObjectDragState& state = DragState();
    // An empty mask makes every lock test in takesPart and shifts come out as unlocked.
    int32_t const lockMask = ignoreLocks ? 0 : Settings().Flags;
    bool const linked = (MouseMode() & (kMouseModeLinkNeighbours | kMouseModeLinkAll)) != 0;
    auto takesPart = [&](const PlayListEntry* e, int32_t lockBit) {
        if (!(e->flags & kEntrySelected))
            return false;
        return !((e->flags & kEntryLocked) && (lockMask & lockBit));
    };
    // In linked mode only the objects selected by the user shift their content; those linked in
    // are moved along by the same distance.
    auto shifts = [&](const PlayListEntry* e) {
        bool const chosen = linked ? (e->flags & kEntryDragMark) != 0 : (e->flags & kEntrySelected) != 0;
        return chosen && !((e->flags & kEntryLocked) && (lockMask & kLockTrims));
    };

    // Pass 1: bound the distance.
    Bounds bounds { dragProject };
    EdgeGroups starts;
    EdgeGroups ends;
    int32_t d = distance;
    ForEachTrack(dragProject, [&](SampleInfo* track) {
        ForEachEntry(track, [&](PlayListEntry* e) {
            if (Selected(e)) {
                // Bounds::SourceEnd reads the grid flag, so the flags must be brought up to date
                // before the bounds are taken.
                if (IsSmpte(dragProject))
                    UpdateLengthLimitFlags(e, dragProject);
                starts[e->start].push_back(e);
                ends[e->end].push_back(e);
            }
            switch (state.edit) {
            case DragEdit::TrimStart:
                if (takesPart(e, kLockTrims) && e->start == reference->start)
                    bounds.TrimStart(e, d);
                break;
            case DragEdit::TrimEnd:
                if (takesPart(e, kLockTrims) && e->end == reference->end)
                    bounds.TrimEnd(e, d);
                break;
            case DragEdit::FadeOut:
                if (takesPart(e, kLockFades) && !IsVisualEffect(e) && e->end == reference->end
                    && e->fadeOut == reference->fadeOut) {
                    // A positive distance shortens the fade-out. With length 10000, fade-in 2000
                    // and fade-out 3000 the distance may run from -5000, a fade-out of 8000 that
                    // meets the fade-in, to 3000, no fade-out.
                    d = std::min(d, e->fadeOut);
                    d = std::max(d, e->start + e->fadeIn - e->end + e->fadeOut);
                }
                break;
            case DragEdit::FadeIn:
                if (takesPart(e, kLockFades) && !IsVisualEffect(e) && e->start == reference->start
                    && e->fadeIn == reference->fadeIn) {
                    // The mirror case, where a positive distance lengthens the fade-in: the same
                    // object allows -2000 to 5000.
                    d = std::max(d, -e->fadeIn);
                    d = std::min(d, e->end - e->fadeOut - e->start - e->fadeIn);
                }
                break;
            case DragEdit::ContentShift:
                if (shifts(e)) {
                    // A content shift to the right uncovers material in front, so the limit for a
                    // start trim applies with its sign reversed. With sourceStart 300 a distance
                    // of 500 turns into -500, is held at -300 and comes back as 300.
                    int32_t t = -d;
                    bounds.SourceStart(e, t);
                    d = -t;
                    // A shift to the left that would use up the whole source range is dropped
                    // altogether, for all objects of the step.
                    if (e->sourceStart - d >= e->sourceEnd)
                        d = 0;
                    Bounds::EndAgainstFades(e, d);
                } else if (e->flags & kEntrySelected) {
                    Bounds::Move(e, d);
                }
                break;
            case DragEdit::Volume:
                break;
            case DragEdit::Move:
                if (takesPart(e, kLockTrims))
                    Bounds::Move(e, d);
                break;
            }
        });
    });
    // An object's start never becomes negative: objects that the move lock
    // leaves out of the bound above may still be moved below.
    if (state.edit == DragEdit::Move)
        ForEachTrack(dragProject, [&](SampleInfo* track) {
            ForEachEntry(track, [&](PlayListEntry* e) {
                if (takesPart(e, kLockMove))
                    Bounds::Move(e, d);
            });
        });

    // The speed of a stretch-mode trim step, kept so that no selected audio
    // object leaves 0.5..2.
    state.newSpeed = state.baseSpeed;
    bool const trim = state.edit == DragEdit::TrimStart || state.edit == DragEdit::TrimEnd;
    if (trim && grabbed && (StretchMode() || (grabbed->flags & kEntryOwnStretch))) {
        // Moving the start left or the end right makes the object longer, hence the sign. From a
        // length of 48000 to 60000 the ratio is 0.8, and a base speed of 1.0 gives 0.8.
        int32_t const signedD = state.edit == DragEdit::TrimStart ? -d : d;
        int32_t const length = grabbed->end + signedD - grabbed->start;
        if (length > 0) {
            double ratio = double(state.grabbedLength) / double(length);
            if (state.leastSpeed != FLT_MAX && state.greatestSpeed != -FLT_MAX) {
                // The ratio applies to the whole selection, so the fastest object limits it upward
                // and the slowest downward: with a greatest speed of 1.5 it stops at 2 / 1.5,
                // about 1.33.
                ratio = std::min(ratio, kMaxEntrySpeed / state.greatestSpeed);
                ratio = std::max(ratio, kMinEntrySpeed / state.leastSpeed);
            }
            state.newSpeed = float(state.baseSpeed * ratio);
        }
    }

    // Pass 2: apply the distance.
    ForEachTrack(dragProject, [&](SampleInfo* track) {
        // All tracks are emptied into temporary lists before pass 3 inserts anything. Inserting at
        // once would let an object moved to a later track be met and moved a second time.
        NewList(&track->secondList, &track->secondCount);
        ForEachEntry(track, [&](PlayListEntry* e) {
            switch (state.edit) {
            case DragEdit::TrimStart:
                if (takesPart(e, kLockTrims)) {
                    // Alignment is tested before the trim alters the start. Objects that do not
                    // line up are taken out as well and go back unchanged.
                    bool const aligned = e->start == reference->start;
                    TakeOut(track, e);
                    if (aligned)
                        ApplyTrimStart(dragProject, e, d, state.newSpeed, state.baseSpeed);
                }
                break;
            case DragEdit::TrimEnd:
                if (takesPart(e, kLockTrims)) {
                    bool const aligned = std::abs(e->end - reference->end) <= 1;
                    TakeOut(track, e);
                    if (aligned)
                        ApplyTrimEnd(dragProject, e, d, bounds.sourceEndReached);
                }
                break;
            case DragEdit::FadeOut:
                if (takesPart(e, kLockFades) && !IsVisualEffect(e)) {
                    bool const aligned = e->end == reference->end && e->fadeOut == reference->fadeOut;
                    TakeOut(track, e);
                    if (aligned)
                        e->fadeOut -= std::min(d, e->fadeOut);
                }
                break;
            case DragEdit::FadeIn:
                if (takesPart(e, kLockFades) && !IsVisualEffect(e)) {
                    bool const aligned = e->start == reference->start && e->fadeIn == reference->fadeIn;
                    TakeOut(track, e);
                    if (aligned)
                        e->fadeIn = std::max(0, e->fadeIn + d);
                }
                break;
            case DragEdit::Volume:
                // The grabbed object must already carry the new volume. It is passed on only
                // within its own group, visual objects to visual ones and the rest to the rest,
                // and no object leaves its track.
                if (takesPart(e, kLockVolume) && grabbed && IsVisual(e) == IsVisual(grabbed)
                    && !IsVisualEffect(e)) {
                    e->volume = grabbed->volume;
                    MarkChanged(e);
                    CountChange(track);
                }
                break;
            case DragEdit::ContentShift:
                if (shifts(e)) {
                    TakeOut(track, e);
                    if (IsSmpte(dragProject)) {
                        e->sourceStart = SnapToTimeGrid(*dragProject, e->sourceStart - d, kRoundNearest);
                        e->end = SnapToTimeGrid(*dragProject, e->end + d, kRoundNearest);
                        FitObjectToSource(dragProject, e);
                    } else {
                        // The start and sourceEnd stay. The end grows by the amount sourceStart
                        // goes back, so the object's length still equals its source range.
                        e->sourceStart -= d;
                        e->end += d;
                    }
                } else if ((e->flags & kEntrySelected) && takesPart(e, kLockMove)) {
                    TakeOut(track, e);
                    ApplyMove(dragProject, e, d);
                }
                break;
            case DragEdit::Move:
                if (takesPart(e, kLockMove)) {
                    TakeOut(track, e);
                    ApplyMove(dragProject, e, d);
                }
                break;
            }
        });
    });

    // Pass 3: re-insert into the destination tracks.
    int32_t index = 0;
    ForEachTrack(dragProject, [&](SampleInfo* track) {
        // Tracks beyond either end are clamped: with four tracks, index 3 and a delta of 2 give
        // track 3 again. Objects from several tracks can therefore meet on the outermost one.
        int32_t const destIndex = std::clamp(index + trackDelta, 0, std::max(0, targetProject->trackCount - 1));
        SampleInfo* dest = TrackAt(targetProject, destIndex);
        ++index;
        while (ListNode* n = RemHead(&track->secondList, &track->secondCount)) {
            PlayListEntry* e = AsEntry(n);
            SampleInfo* into = dest;
            // Under kMouseModeLinkAll the objects that were only linked in keep their own track
            // and follow in time alone. The same fallback serves when there is no destination
            // track.
            if (!into || ((MouseMode() & kMouseModeLinkAll) && !(e->flags & kEntryDragMark)))
                into = track;
            // Inserting behind equal starts keeps the order of objects taken from the same list.
            InsertObjectSorted(e, into, false);
            CountChange(into);
        }
    });

    // The flag holds for one step only, since the next one may pull the end away from the source
    // end.
    if (IsSmpte(dragProject))
        ForEachTrack(dragProject, [&](SampleInfo* track) {
            ForEachEntry(track, [&](PlayListEntry* e) { e->flags3 &= ~kEntryEndAtSourceEnd; });
        });
    AlignGroups(starts, ends);
    distance = d;
    // Volume and content shift steps leave neighbours and crossfades as they are here, as does a
    // step that moved nothing.
    if (state.edit == DragEdit::Volume || state.edit == DragEdit::ContentShift || (d == 0 && trackDelta == 0))
        return;
    // Reordering must come first. A transition has the same start as the object after it and may
    // have been sorted behind that object, while RebuildTrackTransitions expects it between the
    // two.
    ReorderAttachedObjects(dragProject);
    RebuildTrackTransitions(dragProject, trackDelta != 0);
    if (targetProject != dragProject) {
        ReorderAttachedObjects(targetProject);
        RebuildTrackTransitions(targetProject, trackDelta != 0);
    }
}

void EndObjectDrag(ProjektInfo* project, bool redraw)
{
    if (!project)
        return;
    ForEachTrack(project, [&](SampleInfo* track) {
        ForEachEntry(track, [&](PlayListEntry* e) {
            // Marked objects were selected before the drag and stay so. Those still selected
            // without the mark were linked in and are let go.
            if (e->flags & kEntryDragMark)
                e->flags &= ~kEntryDragMark;
            else if (e->flags & kEntrySelected) {
                e->flags &= ~kEntrySelected;
                MarkChanged(e);
            }
        });
    });
    DragState().grabbed = nullptr;
    // The map holds bare object pointers, which must not outlast the drag.
    DragState().dragSpeeds.clear();
    if (redraw)
        Shell().RedrawSelectionChanges(project);
}

// Keeps a crossfade flag only where the neighbour in the list really overlaps. The neighbour may
// be the transition object: it spans the overlap, so testing against it gives the same answer.
void ValidateCrossfadeFlags(ProjektInfo* project)
{
    if (!project)
        return;
    ForEachTrack(project, [&](SampleInfo* track) {
        ForEachEntry(track, [&](PlayListEntry* e) {
            PlayListEntry* before = Prev(e);
            PlayListEntry* after = Next(e);
            if (e->flags & kEntryCrossfadeIn) {
                if (before && before->end > e->start)
                    e->flags3 |= kEntryFadeInIsCrossfade;
                else
                    e->flags &= ~kEntryCrossfadeIn;
            }
            if (e->flags & kEntryCrossfadeOut) {
                if (after && after->start < e->end)
                    e->flags3 |= kEntryFadeOutIsCrossfade;
                else
                    e->flags &= ~kEntryCrossfadeOut;
            }
        });
    });
}

void RebuildTrackTransitions(ProjektInfo* project, bool force)
{
    if (!project)
        return;
    ForEachTrack(project, [&](SampleInfo* track) {
        PlayListEntry* previous = nullptr;
        PlayListEntry* pending = nullptr;
        ForEachEntry(track, [&](PlayListEntry* e) {
            // A transition is held back until the object after it is known. One at the very end of
            // the track has no such object and is treated like an ordinary one.
            if (IsTransition(e) && Next(e)) {
                pending = e;
                return;
            }
            if (previous) {
                if (e->start < previous->end)
                    MarkCrossfade(previous, e, pending, force);
                else
                    ClearCrossfade(previous, e, pending);
            } else if (pending) {
                // A transition in front of the track's first object has no object on its left, so
                // only the crossfade-in of that first object is set.
                MarkCrossfade(nullptr, e, pending, force);
            } else {
                ClearCrossfade(nullptr, e, nullptr);
            }
            pending = nullptr;
            previous = e;
        });
        // The last object of the track has no successor to overlap, so its crossfade-out must be
        // ended separately after the loop.
        if (previous) {
            if (pending)
                MarkCrossfade(previous, nullptr, pending, force);
            else
                ClearCrossfade(previous, nullptr, nullptr);
        }
    });
}

// Attached objects belong in front of the object they go with. With objects at 0 to 5000 and 4000
// to 9000, a transition at 4000 to 5000 found behind the second is put between them.
void ReorderAttachedObjects(ProjektInfo* project)
{
    if (!project)
        return;
    ForEachTrack(project, [&](SampleInfo* track) {
        for (PlayListEntry* e = AsEntry(FirstNode(&track->playList)); e;) {
            PlayListEntry* next = Next(e);
            if (!next)
                break;
            PlayListEntry* before = Prev(e);
            // A visual effect goes in front only if it starts together with the object and ends
            // before it.
            bool const effect = IsVisualEffect(next) && next->start == e->start && next->end < e->end;
            bool const transition = IsTransition(next) && before && next->start >= e->start
                && next->end <= before->end;
            if (effect || transition) {
                // The lock covers the relinking alone and is released at the end of each round, so
                // the walk itself runs without it.
                win::CriticalSectionGuard guard(ListLock());
                if (transition)
                    PlaceTransitionObject(next, before, e);
                RemoveNode(&next->node, &track->entryCount);
                InsertNode(&track->playList, &next->node, PrevNode(&e->node), &track->entryCount);
                // Each round takes one object from behind e, so staying on e comes to an end, and
                // several attached objects in a row are all moved.
                continue; // go on after the moved object: e again

            }
            e = next;
        }
    });
}

} // namespace vistrel
