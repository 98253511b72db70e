/*
 * Picks a quantiser for the next frame from what earlier predicted frames cost. The caller starts
 * a plan, asks for a quantiser, encodes with it and then reports the compressed size, in that
 * order for every frame, since the report feeds the next answer. Asking does not change the plan.
 */
#include "media/writers/FrameQuantiser.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {

constexpr int32_t kFinestQuantiser = 2;
constexpr int32_t kCoarsestQuantiser = 31;
constexpr int32_t kLargestStep = 3;
constexpr double kKeyFactor = 0.8;

// Within the codec's range.
double Bounded(double q)
{
    return std::clamp(q, double(kFinestQuantiser), double(kCoarsestQuantiser));
}

// The complexity expected of the next predicted frame: the mean of the
// latest ones.
double ExpectedComplexity(const FrameQuantiser& plan)
{
    int32_t const count = std::min(plan.recentCount, FrameQuantiser::kRecentFrames);
    double sum = 0;
    for (int32_t i = 0; i < count; ++i)
        sum += plan.recentComplexity[i];
    return count > 0 ? sum / count : 0;
}

// The quantiser a predicted frame takes next, before rounding.
double PredictedQuantiser(const FrameQuantiser& plan)
{
    double const expected = ExpectedComplexity(plan);
    // Before a predicted frame has been counted there is nothing to divide by, so the base is used
    // as it is.
    if (expected <= 0 || plan.sumComplexity <= 0)
        return plan.base;
    // Base 8 after complexities 900, 100, 100, 100, 100: the expected one is 100, the roots sum to
    // 70 and the complexities to 1300, so q is 8 x 10 x 70 / 1300, about 4.3. With a last
    // quantiser of 8 the step limit raises it to 5.
    double q = plan.base * std::sqrt(expected) * plan.sumRootComplexity / plan.sumComplexity;
    if (plan.lastQuantiser > 0)
        q = std::clamp(q, double(plan.lastQuantiser - kLargestStep), double(plan.lastQuantiser + kLargestStep));
    return Bounded(q);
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
    // Bounded again after the key factor, which could leave the range: 2 x 0.8 is 1.6 and returns
    // to 2.
    return static_cast<int32_t>(std::lround(key ? Bounded(q * kKeyFactor) : q));
}

void CountEncodedFrame(FrameQuantiser& plan, bool key, int32_t quantiser, int64_t bytes)
{
    if (key || quantiser <= 0 || bytes <= 0)
        return;
    double const complexity = double(bytes) * 8.0 * quantiser;
    plan.sumComplexity += complexity;
    plan.sumRootComplexity += std::sqrt(complexity);
    // A ring of four slots: the fifth frame, at count 4, overwrites slot 0. The mean does not
    // depend on their order.
    plan.recentComplexity[plan.recentCount % FrameQuantiser::kRecentFrames] = complexity;
    ++plan.recentCount;
    plan.lastQuantiser = quantiser;
}

} // namespace vistrel
