#include "platform/dsp/FftPlans.h"

#include <array>
#include <atomic>
#include <cassert>
#include <cmath>
#include <mutex>

#include <fftw3.h>

namespace vistrel::dsp {

namespace {

enum Direction { kForward = 0, kInverse = 1 };
enum Alignment { kAligned = 0, kUnaligned = 1 };

// A plan made for an aligned array may only run on arrays with the same
// alignment, so each size has a plan for SIMD-aligned buffers and one made
// with FFTW_UNALIGNED for any other buffer.
using PlanSlots = std::array<std::atomic<fftwf_plan>, kMaxFftOrder + 1>;
PlanSlots s_plans[2][2];

// FFTW's planner is not thread-safe; its execute functions are.
std::mutex& PlannerLock()
{
    static std::mutex lock;
    return lock;
}

fftwf_plan MakePlan(Direction direction, Alignment alignment, int order)
{
    std::lock_guard<std::mutex> guard(PlannerLock());
    std::atomic<fftwf_plan>& slot = s_plans[direction][alignment][order];
    if (fftwf_plan plan = slot.load(std::memory_order_acquire))
        return plan;
    int const n = 1 << order;
    // Plans are estimated, not measured: measuring takes up to a second per
    // size (a stall on the first block of a stream), and a measured plan may
    // differ from run to run, and with it the last bits of every result.
    float* scratch = fftwf_alloc_real(static_cast<size_t>(n) + 2);
    unsigned flags = FFTW_ESTIMATE;
    if (alignment == kUnaligned)
        flags |= FFTW_UNALIGNED;
    fftwf_complex* bins = reinterpret_cast<fftwf_complex*>(scratch);
    fftwf_plan plan = direction == kForward ? fftwf_plan_dft_r2c_1d(n, scratch, bins, flags)
                                            : fftwf_plan_dft_c2r_1d(n, bins, scratch, flags);
    fftwf_free(scratch);
    slot.store(plan, std::memory_order_release);
    return plan;
}

fftwf_plan PlanFor(Direction direction, float* buffer, int order)
{
    Alignment const alignment = fftwf_alignment_of(buffer) == 0 ? kAligned : kUnaligned;
    fftwf_plan plan = s_plans[direction][alignment][order].load(std::memory_order_acquire);
    return plan ? plan : MakePlan(direction, alignment, order);
}

} // namespace

void RealFftForward(float* buffer, int order) noexcept
{
    assert(order >= 1 && order <= kMaxFftOrder);
    fftwf_plan plan = PlanFor(kForward, buffer, order);
    fftwf_execute_dft_r2c(plan, buffer, reinterpret_cast<fftwf_complex*>(buffer));
}

void RealFftInverse(float* buffer, int order) noexcept
{
    assert(order >= 1 && order <= kMaxFftOrder);
    fftwf_plan plan = PlanFor(kInverse, buffer, order);
    fftwf_execute_dft_c2r(plan, reinterpret_cast<fftwf_complex*>(buffer), buffer);
    int const n = 1 << order;
    float const scale = 1.0f / static_cast<float>(n);
    for (int i = 0; i < n; ++i)
        buffer[i] *= scale;
}

void SquareRootInPlace(float* values, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        values[i] = std::sqrt(values[i]);
}

} // namespace vistrel::dsp
