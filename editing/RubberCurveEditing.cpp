/*
 * Edits and evaluates curves of position and value points that belong to a play list object and
 * are found by a key. Points lie in source positions, and inserting keeps them in ascending order,
 * which the evaluation relies on when it walks from segment to segment. Each point also carries
 * its place as a fraction of the object's source range, so that the points can be laid out again
 * after that range changes. The editing functions change data only; a redraw is requested through
 * MarkObjectChanged, as the volume toggle does at its end.
 */
#include "editing/RubberCurveEditing.h"

#include "editing/EffectParameters.h"
#include "editing/PictureClippingCommands.h"
#include "engine/core/Lists.h"
#include "engine/core/Pools.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/RubberListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/ShellService.h"

#include <cmath>
#include <cstdlib>

namespace vistrel {

namespace {

    constexpr int32_t kVolumeKey = 0;
    /// Sources the volume curve applies to: RAM, file, MIDI and wave header.
    constexpr int32_t kAudioSourceKinds = kSampleInMemory | kSampleInFile | kSampleMidi | kSampleWaveHeader;

    RubberListEntry* AsPoint(ListNode* node) { return reinterpret_cast<RubberListEntry*>(node); }

    RubberListEntry* FirstPoint(const RubberCurve* curve)
    {
        return curve ? AsPoint(FirstNode(&curve->points)) : nullptr;
    }

    RubberListEntry* LastPoint(const RubberCurve* curve)
    {
        // The tail link is read as a point only while pointCount is above zero, so the count has
        // to stay in step with the list. That is why every insertion and removal passes the
        // counter along.
        return curve && curve->pointCount > 0 ? AsPoint(curve->points.tailPred) : nullptr;
    }

    void SetPointFields(RubberListEntry* point, int32_t position, int32_t value, int32_t state, int32_t word0,
        int32_t word1, int32_t word2, int32_t word3)
    {
        point->position = position;
        point->value = value;
        point->state = state;
        point->insertWords[0] = word0;
        point->insertWords[1] = word1;
        point->insertWords2[0] = word2;
        point->insertWords2[1] = word3;
    }

} // namespace

// Keeps the points sorted and lets at most two share a position, which is how a curve jumps
// vertically. With points at 100 and 200, a new one at 100 goes between them; a further one at 100
// rewrites the second of the pair. Returns null without a curve or when no entry can be created.
RubberListEntry* InsertRubberPoint(RubberCurve* curve, int32_t position, int32_t value, int32_t state,
    int32_t word0, int32_t word1, int32_t word2, int32_t word3)
{
    if (!curve)
        return nullptr;
    RubberListEntry* point = nullptr;
    if (curve->pointCount == 0) {
        point = AppendRubberPoint(curve, position, value, state, 0.0);
    } else {
        int equal = 0;
        RubberListEntry* lastEqual = nullptr;
        ListNode* stop = FirstNode(&curve->points);
        // Walking past equal positions as well puts a new point behind an existing one at the same
        // place, so it becomes the right side of the jump.
        while (stop && AsPoint(stop)->position <= position) {
            if (AsPoint(stop)->position == position) {
                ++equal;
                lastEqual = AsPoint(stop);
            }
            stop = NextNode(stop);
        }
        if (equal >= 2) {
            point = lastEqual;
        } else {
            // The entry is reset before it is linked; resetting it afterwards would wipe the list
            // links.
            point = CreateRubberListEntry(__FILE__, __LINE__);
            if (!point)
                return nullptr;
            *point = RubberListEntry {};
            // Before the point where the walk stopped, or last.
            ListNode* predecessor = stop ? stop->pred : curve->points.tailPred;
            InsertNode(&curve->points, &point->node, predecessor, &curve->pointCount);
        }
    }
    if (point)
        SetPointFields(point, position, value, state, word0, word1, word2, word3);
    return point;
}

RubberListEntry* AddRubberPoint(PlayListEntry* object, int32_t key, int32_t position, int32_t value, int32_t state,
    int32_t word0, int32_t word1, int32_t word2, int32_t word3)
{
    RubberListEntry* point
        = InsertRubberPoint(FindRubberCurve(object, key, true), position, value, state, word0, word1, word2, word3);
    // The fraction is what RescaleRubberPoints works from. With a source range of 1000 to 5000,
    // position 2000 gives 0.25. An empty range is skipped, as it would divide by zero.
    if (point && object->sourceEnd > object->sourceStart)
        point->relativePosition
            = double(position - object->sourceStart) / double(object->sourceEnd - object->sourceStart);
    return point;
}

// The curve must be the one that holds the point, since its counter is passed to the removal. The
// point is freed, so callers must drop their pointers to it.
void DeleteRubberPoint(RubberListEntry* point, RubberCurve* curve)
{
    if (!point || !curve)
        return;
    RemoveNode(&point->node, &curve->pointCount);
    FreeRubberListEntry(point);
}

// The range includes `first` and excludes `second`, in either direction: 100 to 300 deletes
// positions 100 to 299, 300 to 100 deletes 101 to 300. Equal bounds delete nothing.
void DeleteRubberPointsInRange(PlayListEntry* object, int32_t key, int32_t first, int32_t second)
{
    RubberCurve* curve = FindRubberCurve(object, key, true);
    if (!curve)
        return;
    ListNode* node = FirstNode(&curve->points);
    while (node) {
        // Taken before the deletion, which frees the node.
        ListNode* next = NextNode(node);
        int32_t const p = AsPoint(node)->position;
        bool const inside = first <= second ? (p >= first && p < second) : (p <= first && p > second);
        if (inside)
            DeleteRubberPoint(AsPoint(node), curve);
        node = next;
    }
}

void ResetRubberCurve(PlayListEntry* object, int32_t key)
{
    // Key -1 stands for no curve, the value activeCurve gets when the volume curve is switched
    // off.
    if (!object || key == -1)
        return;
    DeleteRubberCurve(object, key);
    NewRubberCurve(object, key);
}

void InvertRubberCurve(PlayListEntry* object, int32_t key)
{
    RubberCurve* curve = FindRubberCurve(object, key, false);
    for (RubberListEntry* p = FirstPoint(curve); p; p = AsPoint(NextNode(&p->node)))
        p->value = -p->value;
}

void MoveRubberPointValue(PlayListEntry*, RubberListEntry* point, int32_t delta)
{
    if (!point)
        return;
    // Summed in 64 bits so that a large delta cannot overflow before the limit to -32767..32767
    // applies: 32000 moved by 1000 ends at 32767.
    int64_t value = int64_t(point->value) + delta;
    if (value > 32766)
        value = 32767;
    if (value < -32766)
        value = -32767;
    point->value = int32_t(value);
}

// Returns the first match in list order, not the nearest: with points at 100 and 108, position 107
// and tolerance 10 give the one at 100. The distance must be below the tolerance, so 0 finds
// nothing.
RubberListEntry* FindRubberPointNear(PlayListEntry* object, int32_t key, int32_t position, int32_t tolerance)
{
    RubberCurve* curve = FindRubberCurve(object, key, true);
    for (RubberListEntry* p = FirstPoint(curve); p; p = AsPoint(NextNode(&p->node)))
        if (std::llabs(int64_t(p->position) - position) < tolerance)
            return p;
    return nullptr;
}

RubberListEntry* GetSelectedRubberPoint(PlayListEntry* object, int32_t key)
{
    RubberCurve* curve = FindRubberCurve(object, key, false);
    for (RubberListEntry* p = FirstPoint(curve); p; p = AsPoint(NextNode(&p->node)))
        if (p->state & kRubberPointSelected)
            return p;
    return nullptr;
}

void ClearRubberSelection(PlayListEntry* object)
{
    if (!object)
        return;
    // Only the active curve is cleared; points selected on other curves keep their state.
    RubberCurve* curve = FindRubberCurve(object, object->activeCurve, false);
    for (RubberListEntry* p = FirstPoint(curve); p; p = AsPoint(NextNode(&p->node)))
        p->state &= ~kRubberPointSelected;
}

int32_t GetRubberStartValue(PlayListEntry* object, int32_t key)
{
    RubberListEntry* first = FirstPoint(FindRubberCurve(object, key, false));
    return first ? first->value : RubberParamDefault(key);
}

int32_t GetRubberEndValue(PlayListEntry* object, int32_t key)
{
    RubberListEntry* last = LastPoint(FindRubberCurve(object, key, false));
    return last ? last->value : RubberParamDefault(key);
}

// Walks the segments from (f, d) to (h, g) until one reaches the source position c, then
// interpolates. Between (1000, 0) and (3000, 8000), c = 1500 gives 2000. Where two points share a
// position beyond 0, that exact position yields the first one's value. Times outside the object,
// both ends being inside, and a missing curve give 0.
double GetRubberValueAtExact(PlayListEntry* object, int32_t time, int32_t key)
{
    if (!object || time < object->start || time > object->end)
        return 0;
    RubberCurve* curve = FindRubberCurve(object, key, false);
    if (!curve)
        return 0;
    int64_t const c = int64_t(object->sourceStart) + time - object->start;
    int64_t f = 0;
    // Starting at position 0 with the first point's value keeps the curve flat up to that point.
    int64_t d = GetRubberStartValue(object, key);
    RubberListEntry* point = FirstPoint(curve);
    for (bool pastLast = false; !pastLast;) {
        int64_t h, g;
        if (point) {
            h = point->position;
            g = point->value;
            point = AsPoint(NextNode(&point->node));
        } else {
            // A closing segment with the last point's value holds the curve flat up to the source
            // project's length. A curve without points thus yields the key's default.
            h = object->sourceProjekt ? object->sourceProjekt->length : 0;
            g = GetRubberEndValue(object, key);
            pastLast = true;
        }
        // Segments of zero length are passed over, which avoids dividing by zero and moves on to
        // the second value of a jump.
        if (h >= c && h != f)
            return f >= c ? double(d) : double(d) + double(g - d) * double(c - f) / double(h - f);
        f = h;
        d = g;
    }
    return 0;
}

int32_t GetRubberValueAt(PlayListEntry* object, int32_t time, int32_t key)
{
    return int32_t(std::trunc(GetRubberValueAtExact(object, time, key)));
}

// Recomputes positions from the stored fractions: 0.25 in a source range of 1000 to 9000 becomes
// 3000. The fractions stay untouched, so rounding does not build up over repeated calls.
void RescaleRubberPoints(PlayListEntry* object)
{
    if (!object || object->sourceEnd <= object->sourceStart)
        return;
    double const span = double(object->sourceEnd) - object->sourceStart;
    for (ListNode* c = FirstNode(&object->curves); c; c = NextNode(c))
        for (RubberListEntry* p = FirstPoint(reinterpret_cast<RubberCurve*>(c)); p; p = AsPoint(NextNode(&p->node)))
            p->position = int32_t(span * p->relativePosition + object->sourceStart);
}

void MarkObjectChanged(PlayListEntry* object, ProjektInfo* project)
{
    if (!object)
        return;
    object->flags |= kEntryChanged;
    Shell().RedrawDirtyTrackViews(project);
}

// Steps through three cases: a curve that is off is switched on and made active, one that is on
// but not active only becomes active, and an active one is switched off, leaving no active curve.
// Needs a selected focus object with an audio source.
void ToggleVolumeCurve(ProjektInfo* project)
{
    PlayListEntry* object = FindFocusObject(project);
    if (!object || !(object->flags & kEntrySelected) || !object->sourceTrack
        || !(object->sourceTrack->sampleFlags & kAudioSourceKinds))
        return;
    if (!IsRubberCurveOn(object, kVolumeKey)) {
        object->activeCurve = kVolumeKey;
        SetRubberCurveOn(object, kVolumeKey);
    } else if (IsActiveRubberCurve(object, kVolumeKey)) {
        object->activeCurve = -1;
        ClearRubberCurveOn(object, kVolumeKey);
    } else {
        object->activeCurve = kVolumeKey;
    }
    MarkObjectChanged(object, project);
}

} // namespace vistrel
