#pragma once
// A point of an automation curve.

#include "engine/core/Lists.h"

#include <cstdint>

namespace vistrel {

/// Point state bits.
constexpr int32_t kRubberPointSelected = 0x1;
constexpr int32_t kRubberPointMarkDrawn = 0x2;
constexpr int32_t kRubberPointSecondMarkRequested = 0x4;
constexpr int32_t kRubberPointSecondMarkShown = 0x8;

/// A curve point, taken from the rubber-list pool.
struct RubberListEntry {
    ListNode node; ///< links in the curve's point list
    int32_t position; ///< source samples: source start plus the offset into the object
    int32_t value; ///< level, -32768 to 32767
    int32_t state; ///< kRubberPoint* bits
    int32_t reserved;
    int32_t insertWords[2]; ///< set by point insertion from its arguments
    int32_t handleLeft; ///< where the handle was last drawn, relative to the view
    int32_t handleTop;
    int32_t handleRight;
    int32_t handleBottom;
    int32_t insertWords2[2]; ///< set like insertWords
    double relativePosition; ///< (position - source start) / (source end - source start)
};

} // namespace vistrel
