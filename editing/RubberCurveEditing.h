#pragma once
// Editing and reading the curves of an object: sorted insertion of points
// (at most two at one position, a vertical step), deleting, inverting and
// moving points, the selection, the value of a curve at a timeline position
// and re-placing the points after the object's source range changed.
//
// Positions of points are source samples: the object's source start plus the
// offset into the object. Values are levels from -32768 (bottom of the
// parameter's range) to 32767 (top).
//
// Thread: the user-interface thread; GetRubberValueAt also on the renderer's.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct RubberCurve;
struct RubberListEntry;

/// Inserts a point by position: an empty curve gets it as its head; else it
/// goes before the first point of a greater position (or last). When two or
/// more points already hold the position, the later of them is reused and
/// overwritten instead. Position, value, state and the four words are set;
/// gives the point, null for a null curve or an exhausted pool.
RubberListEntry* InsertRubberPoint(RubberCurve* curve, int32_t position, int32_t value, int32_t state = 0,
    int32_t word0 = 0, int32_t word1 = 0, int32_t word2 = 0, int32_t word3 = 0);

/// InsertRubberPoint into the key's curve (created when missing); the point's
/// relative position is set when the object's source end lies after its
/// source start.
RubberListEntry* AddRubberPoint(PlayListEntry* object, int32_t key, int32_t position, int32_t value,
    int32_t state = 0, int32_t word0 = 0, int32_t word1 = 0, int32_t word2 = 0, int32_t word3 = 0);

/// Unlinks `point` from `curve` and gives it back to the pool.
void DeleteRubberPoint(RubberListEntry* point, RubberCurve* curve);

/// Deletes the points from `first` (included) toward `second` (excluded), in
/// either direction. The curve is created when missing.
void DeleteRubberPointsInRange(PlayListEntry* object, int32_t key, int32_t first, int32_t second);

/// Deletes the key's curves and makes a new empty one (nothing for key -1).
void ResetRubberCurve(PlayListEntry* object, int32_t key);

/// Every point's value becomes its negation.
void InvertRubberCurve(PlayListEntry* object, int32_t key);

/// value += delta, kept within -32767..32767.
void MoveRubberPointValue(PlayListEntry* object, RubberListEntry* point, int32_t delta);

/// The first point with |point position - position| < tolerance, or null
/// (the curve is created when missing).
RubberListEntry* FindRubberPointNear(PlayListEntry* object, int32_t key, int32_t position, int32_t tolerance);

/// The first selected point of the key's curve, or null.
RubberListEntry* GetSelectedRubberPoint(PlayListEntry* object, int32_t key);

/// Clears the selection of every point of the active curve.
void ClearRubberSelection(PlayListEntry* object);

/// The value of the first and of the last point; the curve's default
/// (parameter table A) when it has none.
int32_t GetRubberStartValue(PlayListEntry* object, int32_t key);
int32_t GetRubberEndValue(PlayListEntry* object, int32_t key);

/// The value of the key's curve at timeline position `time`: the first value
/// before the first point, linear between points (truncated toward zero),
/// the last value after the last point. 0 without an object, outside the
/// object's start..end (both included), without the curve, or beyond the
/// length of the source project.
int32_t GetRubberValueAt(PlayListEntry* object, int32_t time, int32_t key);
/// The same value unrounded: between two points the exact level of the line
/// at `time`, so that a movement drawn as a curve moves by the same amount
/// every frame instead of in whole levels.
double GetRubberValueAtExact(PlayListEntry* object, int32_t time, int32_t key);

/// Re-places every point of every curve from its relative position within
/// the source range (nothing for an empty source range).
void RescaleRubberPoints(PlayListEntry* object);

/// Marks the object for redrawing (changed flag) and redraws the dirty track
/// views.
void MarkObjectChanged(PlayListEntry* object, ProjektInfo* project);

/// Command 33756: the selected focus object of an audio source gets its
/// volume curve switched on and active, then inactive and off; a volume curve
/// that is on but not active becomes active.
void ToggleVolumeCurve(ProjektInfo* project);

} // namespace vistrel
