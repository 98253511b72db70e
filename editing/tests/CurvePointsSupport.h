#pragma once
// A rubber curve's points read back as (position, value) pairs, for tests
// that check what an edit left on an object's curve.

#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/RubberListEntry.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vistrel::testing {

using CurvePoints = std::vector<std::pair<int32_t, int32_t>>;

/// The points of the curve `key` of `object` in their order; empty when the
/// object has no such curve.
inline CurvePoints PointsOf(PlayListEntry* object, int32_t key)
{
    CurvePoints points;
    RubberCurve* curve = FindRubberCurve(object, key, false);
    for (ListNode* n = curve ? FirstNode(&curve->points) : nullptr; n; n = NextNode(n)) {
        auto const* p = reinterpret_cast<const RubberListEntry*>(n);
        points.emplace_back(p->position, p->value);
    }
    return points;
}

} // namespace vistrel::testing
