#pragma once
// The vocabulary of the 84 effect parameters of an object: table A lists the
// parameters that can follow a curve, table B the static effects, each under
// its groups. The tables are data with one home: object creation, the curve
// lookups, the effect editors and the frame renderer all read them here.
// Also the per-object switches of static effects and curves.
//
// Thread: the user-interface thread and the renderer (read only).

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <span>
#include <string>

namespace vistrel {

struct PlayListEntry;

/// Keys of 100 and above are groups.
constexpr int32_t kFirstParamGroupKey = 100;

/// A row of table A (curve parameters).
struct RubberParamRow {
    int32_t parent; ///< key of the group, -1 for a top group
    int32_t key;
    int32_t stringId;
    win::COLORREF colour; ///< the curve's colour in lists
    int32_t defaultValue; ///< a curve's value when it has no points
    const char* name;
};

/// A row of table B (static effects).
struct StaticParamRow {
    int32_t parent;
    int32_t key;
    int32_t stringId;
    int32_t defaultValue; ///< the value of a new object
    const char* name;
};

/// Table A, 48 rows; table B, 69 rows.
std::span<const RubberParamRow> RubberParamTable();
std::span<const StaticParamRow> StaticParamTable();

/// The row of `key` in table A, 0 when absent.
int RubberParamIndex(int32_t key);
/// The key of table A row `row` (-1 outside the table).
int32_t RubberParamKey(int row);
/// The default of key's table A row, 0 when absent.
int32_t RubberParamDefault(int32_t key);
/// The row of `key` in table B, 0 when absent.
int StaticParamIndex(int32_t key);
/// The default of key's table B row, 0 (row 0's) when absent: the value a
/// new object starts with.
int32_t StaticParamDefault(int32_t key);

/// Sets every one of the 84 parameter values of `object` to its table B
/// default.
void ResetEffectParameters(PlayListEntry* object);

/// Tests, sets and clears bit `key` (0 to 83) of the static effect switches;
/// a null object gives false or nothing.
bool IsObjectEffectOn(const PlayListEntry* object, int32_t key);
void SetObjectEffectOn(PlayListEntry* object, int32_t key);
void ClearObjectEffectOn(PlayListEntry* object, int32_t key);

/// True when the object has at least one curve and the curve switch of
/// `key` is on.
bool IsRubberCurveOn(const PlayListEntry* object, int32_t key);
/// Switches the curve of `key` on, creating the curve when the object has
/// none. A picture source whose first size curve ("Zoom", "Width" or
/// "Height") this switches on has its picture decoded again.
void SetRubberCurveOn(PlayListEntry* object, int32_t key);
/// Switches the curve of `key` off (the curve stays). When this switches the
/// last size curve of a picture source off, its picture is decoded again.
void ClearRubberCurveOn(PlayListEntry* object, int32_t key);
/// Object present, key not -1 and key the active curve.
bool IsActiveRubberCurve(const PlayListEntry* object, int32_t key);

/// The effects in use: for every key with its static switch on two blanks
/// and its table B name, else with its curve on two blanks and its table A
/// name. Empty when nothing is on.
std::string DescribeObjectEffects(const PlayListEntry* object);

/// Source start + position - timeline start, and the reverse.
int32_t TimelineToSource(const PlayListEntry* object, int32_t position);
int32_t SourceToTimeline(const PlayListEntry* object, int32_t position);

} // namespace vistrel
