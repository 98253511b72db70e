#pragma once
// The low-pass a picture needs before the two-tap placement shrinks it
// (SubPixelPlacement): without it, detail finer than the frame can hold
// folds back as coarse false patterns, which crawl against a slow pan. The
// picture is smoothed at its own size by a separable Lanczos kernel of four
// lobes widened by the shrink of each axis, so that what is left lies below
// the frame's pixel spacing; the placement then samples it as before.
//
// The shrink of each axis is rounded to steps of 4 %, so that a zoom, whose
// shrink changes a little every frame, needs only a few smoothed copies of
// one picture. An axis shrunk by 5 % or less, or enlarged, is left as it is.
//
// Thread: any.

#include "imaging/PackedDIB.h"

#include <cstdint>

namespace vistrel {

/// The smoothing of each axis, in steps of 4 % of shrink (0: none).
struct ShrinkFilter {
    int16_t stepsX = 0;
    int16_t stepsY = 0;
    /// Set for a copy that the two-tap placement (SubPixelPlacement)
    /// samples at fractions of a pixel: each axis's kernel then also lifts
    /// the detail that the placement's interpolation between two pixels
    /// softens, by what it softens on average over the fractions, so that
    /// the placed picture comes out about as sharp as a lanczos scaling's.
    /// It makes no copy by itself: an axis left as it is gets the lift alone
    /// only when the other axis is smoothed.
    bool forPlacement = false;

    bool Needed() const { return stepsX > 0 || stepsY > 0; }
    bool operator==(const ShrinkFilter&) const = default;
};

/// The filter for a placement that takes `scaleX` x `scaleY` source pixels
/// into one destination pixel (the source's width over the placed width).
/// Shrinks above 16 are smoothed as 16.
ShrinkFilter ShrinkFilterFor(double scaleX, double scaleY);

/// The filter for a moving placement that scales both axes alike (a zoom):
/// the height's steps keep their distance from the width's, so that the two
/// change at the same frames and a zoom makes half the copies. Each axis
/// stays within a step of ShrinkFilterFor's.
ShrinkFilter ShrinkFilterAlike(double scaleX, double scaleY);

/// The shrink that `steps` stands for (1 for 0 steps).
double ShrinkOfSteps(int16_t steps);

/// The ways the smoothing runs: plain C++, or AVX2's 16-bit multiply-adds
/// (the same sums, so the same pixels).
enum class ShrinkSmoothing : uint8_t { Plain, Avx2 };

/// Whether this machine runs `smoothing`.
bool ShrinkSmoothingRunnable(ShrinkSmoothing smoothing) noexcept;

/// The fastest smoothing this machine runs, or Plain when the user has
/// turned the fast pixel paths off.
ShrinkSmoothing BestShrinkSmoothing() noexcept;

/// A new 24-bit picture (FreeFrameDIB) of `source`'s size: `source`
/// smoothed by `filter`, each axis with a Lanczos kernel of four lobes
/// stretched by its shrink (and lifted for the placement when the filter
/// says so), the edges continued by their last pixel. The
/// kernel's weights sum to one exactly, so an even area keeps its value
/// (white stays 255). Null for a picture that is not 24-bit, or without
/// memory.
PackedDIB* ShrinkSmoothed(
    const PackedDIB* source, ShrinkFilter filter, ShrinkSmoothing smoothing = BestShrinkSmoothing());

} // namespace vistrel
