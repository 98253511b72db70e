/*
 * Stores the automation curves of an object as a list of lists: the object links its curves, and
 * each curve links its points. Creation appends at the tail of either list, so points must be
 * added in position order. Both delete functions free through one helper, which keeps the object's
 * curve count in step with its list.
 */
#include "engine/projects/RubberCurves.h"

#include "engine/core/Memory.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/projects/RubberListEntry.h"

namespace vistrel {

namespace {

    void FreeCurve(PlayListEntry* entry, RubberCurve* curve)
    {
        // The curve leaves the object's list while its links still exist, and its points are
        // released before the record that holds their list header.
        RemoveNode(&curve->node, &entry->curveCount);
        FreeRubberList(&curve->points, &curve->pointCount);
        MyGlobalFreeMem(curve, int32_t(sizeof(RubberCurve)), kMemCurveNode);
    }

} // namespace

RubberCurve* NewRubberCurve(PlayListEntry* entry, int32_t key)
{
    if (!entry)
        return nullptr;
    auto* curve = static_cast<RubberCurve*>(MyGlobalAllocMemPtr(int32_t(sizeof(RubberCurve)), kMemCurveNode));
    if (!curve)
        return nullptr;
    // The record needs a valid empty point list before it is linked, since lookups and appends
    // rely on it.
    NewList(&curve->points, &curve->pointCount);
    curve->key = key;
    curve->furtherWord = 0;
    AddTail(&entry->curves, &curve->node, &entry->curveCount);
    return curve;
}

RubberCurve* FindRubberCurve(PlayListEntry* entry, int32_t key, bool create)
{
    if (!entry || key < 0)
        return nullptr;
    for (ListNode* node = FirstNode(&entry->curves); node; node = NextNode(node)) {
        auto* curve = reinterpret_cast<RubberCurve*>(node);
        // Keys may occur twice, as NewRubberCurve does not check for them; the curve nearest the
        // head wins.
        if (curve->key == key)
            return curve;
    }
    return create ? NewRubberCurve(entry, key) : nullptr;
}

RubberListEntry* AppendRubberPoint(
    RubberCurve* curve, int32_t position, int32_t value, int32_t state, double relativePosition)
{
    if (!curve)
        return nullptr;
    RubberListEntry* point = CreateRubberListEntry(__FILE__, __LINE__);
    if (!point)
        return nullptr;
    point->position = position;
    point->value = value;
    point->state = state;
    point->reserved = 0;
    point->insertWords[0] = point->insertWords[1] = 0;
    point->handleLeft = point->handleTop = point->handleRight = point->handleBottom = 0;
    point->insertWords2[0] = point->insertWords2[1] = 0;
    // Stored as given, not derived here: for a source span of 1000 to 2000, position 1500 should
    // come with 0.5.
    point->relativePosition = relativePosition;
    AddTail(&curve->points, &point->node, &curve->pointCount);
    return point;
}

void CopyRubberCurve(RubberCurve* target, const RubberCurve* source)
{
    if (!target || !source)
        return;
    // The key stays the target's own, so a curve can be copied under another key.
    target->furtherWord = source->furtherWord;
    for (ListNode* node = FirstNode(&source->points); node; node = NextNode(node)) {
        auto const* point = reinterpret_cast<const RubberListEntry*>(node);
        AppendRubberPoint(target, point->position, point->value, point->state, point->relativePosition);
    }
}

void DeleteRubberCurve(PlayListEntry* entry, int32_t key)
{
    if (!entry)
        return;
    ListNode* node = FirstNode(&entry->curves);
    while (node) {
        // Fetched before the curve may be freed, because its link lies in that record.
        ListNode* next = NextNode(node);
        auto* curve = reinterpret_cast<RubberCurve*>(node);
        if (curve->key == key)
            FreeCurve(entry, curve);
        node = next;
    }
}

void DeleteAllRubberCurves(PlayListEntry* entry)
{
    if (!entry)
        return;
    // Ends because FreeCurve unlinks the head on each pass.
    while (ListNode* node = FirstNode(&entry->curves))
        FreeCurve(entry, reinterpret_cast<RubberCurve*>(node));
}

} // namespace vistrel
