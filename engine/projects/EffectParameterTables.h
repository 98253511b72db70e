#pragma once
// The vocabulary of the 84 effect parameters of an object: table A lists the
// parameters that can follow a curve, table B the static effects, each under
// its groups. The tables are data with one home: object creation, the curve
// lookups, the effect editors and the frame renderer all read them here.
//
// Thread: any (constant data).

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <span>

namespace vistrel {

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

} // namespace vistrel
