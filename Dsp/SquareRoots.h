#pragma once
// In-place square roots of magnitude arrays (powers re^2 + im^2 become
// magnitudes). A plain loop that the compiler turns into vector square
// roots: the file is built without errno on math functions, which the
// inputs (never negative) would not set anyway.

namespace vistrel {

/// values[i] = sqrt(values[i]) for i < count. Needs: values >= 0 (a
/// negative value gives NaN). Any thread, allocates nothing.
void SquareRootsInPlace(float* values, int count) noexcept;

} // namespace vistrel
