#pragma once
// The automation curves of an object: one record per parameter key in the
// object's curve list, each with its points taken from the curve point pool.
// These are the storage operations that creating, copying and freeing objects
// need; editing, lookup and drawing build on them.
//
// Thread: the user-interface thread; list changes take the list lock.

#include "engine/core/Lists.h"

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct RubberListEntry;

/// One curve (counted memory of type 24).
struct RubberCurve {
    ListNode node; ///< link in the object's curve list
    ListHeader points; ///< RubberListEntry records in position order
    int32_t pointCount;
    int32_t key; ///< effect parameter key, 0 to 83
    int32_t furtherWord; ///< carried and copied with the curve
};

/// Appends an empty curve for `key` to the object's curve list. Null for a
/// null object or when memory runs out (reported).
RubberCurve* NewRubberCurve(PlayListEntry* entry, int32_t key);

/// The object's first curve with `key`; without one, a new empty curve when
/// `create` is set, else null. Null for a null object or a negative key.
RubberCurve* FindRubberCurve(PlayListEntry* entry, int32_t key, bool create);

/// Appends a point without sorting, with the given fields. Null when the
/// curve is null or the pool is exhausted.
RubberListEntry* AppendRubberPoint(
    RubberCurve* curve, int32_t position, int32_t value, int32_t state, double relativePosition);

/// Copies the further word of `source` into `target` and appends to `target`
/// a new point for every point of `source` (position, value, state and
/// relative position). Points that cannot be had are left out.
void CopyRubberCurve(RubberCurve* target, const RubberCurve* source);

/// Gives the points of the object's curves with `key` (DeleteRubberCurve) or
/// of all its curves back to the pool and frees the curve records. Nothing
/// for a null object.
void DeleteRubberCurve(PlayListEntry* entry, int32_t key);
void DeleteAllRubberCurves(PlayListEntry* entry);

} // namespace vistrel
