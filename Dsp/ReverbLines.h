#pragma once
// The delay-line kernels of the reverbs: a low-pass damped feedback comb and
// a Schroeder all-pass over one line of float delay memory. Each runs one
// line over a block, so a bank of combs that take the same input is run
// line by line into one sum.
//
// Any thread; nothing here allocates or takes a lock.

#include <cstdint>

namespace vistrel {

/// One delay line: `length` floats of memory and the position (0 ..
/// length - 1) of the next cell read.
struct ReverbLine {
    float* memory;
    int32_t length;
    int32_t position;
};

/// For each i: t = the line's cell; lowpass = damping t + (1 - damping)
/// lowpass; sum[i] += t; the cell becomes x[i] - gain lowpass; the line
/// moves on. Needs line.length > 0.
void DampedCombAdd(float* sum, const float* x, int32_t count, ReverbLine& line, float& lowpass, float damping,
    float gain) noexcept;

/// The bank of combs lines[0 .. lineCount) that take the same input, over
/// one block into one sum: the same values as DampedCombAdd of each line in
/// turn (lowpass[j] and gains[j] are line j's), in one pass whose lines'
/// recursions overlap. Lines of length 0 neither sound nor store.
void DampedCombBankAdd(float* sum, const float* x, int32_t count, ReverbLine* lines, float* lowpass,
    const float* gains, int32_t lineCount, float damping) noexcept;

/// For each i in place: t = the line's cell; the cell becomes (v[i] + t)
/// gain; v[i] = t - v[i]; the line moves on. Needs line.length > 0.
void AllPassRun(float* v, int32_t count, ReverbLine& line, float gain) noexcept;

} // namespace vistrel
