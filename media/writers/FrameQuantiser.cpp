#include "media/writers/FrameQuantiser.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {

constexpr int32_t kFinestQuantiser = 2;
constexpr int32_t kCoarsestQuantiser = 31;
constexpr int32_t kLargestStep = 3;
constexpr double kKeyFactor = 0.8;

// Within half and twice the base and within the codec's range.
double Bounded(const FrameQuantiser& plan, double q)
{
    double const low = std::max<double>(kFinestQuantiser, plan.base / 2.0);
    double const high = std::min<double>(kCoarsestQuantiser, plan.base * 2.0);
    return std::clamp(q, low, high);
}

// The quantiser a predicted frame takes next, before rounding.
double PredictedQuantiser(const FrameQuantiser& plan)
{
    if (plan.lastComplexity <= 0 || plan.sumComplexity <= 0)
        return plan.base;
    double q = plan.base * std::sqrt(plan.lastComplexity) * plan.sumRootComplexity / plan.sumComplexity;
    if (plan.lastQuantiser > 0)
        q = std::clamp(q, double(plan.lastQuantiser - kLargestStep), double(plan.lastQuantiser + kLargestStep));
    return Bounded(plan, q);
}

} // namespace

FrameQuantiser StartFrameQuantiser(int32_t base)
{
    FrameQuantiser plan;
    plan.base = std::clamp(base, kFinestQuantiser, kCoarsestQuantiser);
    return plan;
}

int32_t NextFrameQuantiser(const FrameQuantiser& plan, bool key)
{
    double const q = PredictedQuantiser(plan);
    return static_cast<int32_t>(std::lround(key ? Bounded(plan, q * kKeyFactor) : q));
}

void CountEncodedFrame(FrameQuantiser& plan, bool key, int32_t quantiser, int64_t bytes)
{
    if (key || quantiser <= 0 || bytes <= 0)
        return;
    double const complexity = double(bytes) * 8.0 * quantiser;
    plan.sumComplexity += complexity;
    plan.sumRootComplexity += std::sqrt(complexity);
    plan.lastComplexity = complexity;
    plan.lastQuantiser = quantiser;
}

} // namespace vistrel
