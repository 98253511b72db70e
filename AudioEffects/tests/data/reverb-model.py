#!/usr/bin/env python3
"""An independent model of the slot reverb in single precision: six damped
combs and two all-passes per channel, cross-mix and dry/wet mix.

usage: reverb-model.py FIRST_REFLECTION_MS REVERB_TIME_MS MIX CUTOFF FRAMES IN OUT
IN and OUT are interleaved stereo float32 files in the 16-bit scale."""
import sys
import numpy as np

f32 = np.float32


def lengths(first_reflection):
    e = f32(first_reflection) * f32(0.001)
    spread = [0, 5, 11, 13, 23, 29, 37, 43, 2, 3, 7, 17]
    inv37 = f32(1) / f32(37)
    combs = [int(e * (f32(k) * inv37 + f32(1)) * f32(44100)) for k in spread]
    return combs + [int(e * f32(30870))] * 4


def main():
    fr, rt, mix, cutoff = (float(a) for a in sys.argv[1:5])
    frames = int(sys.argv[5])
    x = np.fromfile(sys.argv[6], dtype=np.float32).reshape(-1, 2)[:frames]
    n = lengths(fr)
    t = f32(min(max(rt, 20.0), 10000.0)) * f32(0.001)
    gains = [np.power(f32(10), f32(-3) * f32(n[i]) / (f32(44100) * t), dtype=np.float32) for i in range(12)]
    lines = [np.zeros(k, dtype=np.float32) for k in n]
    pos = [0] * 16
    lp = [f32(0)] * 12
    a = f32(cutoff)
    keep = f32(1) - a
    w = f32(mix)
    dry = f32(1) - w
    g = f32(0.70710677)
    sixth = f32(1) / f32(6)
    out = np.zeros_like(x)
    for f in range(len(x)):
        xl, xr = x[f, 0], x[f, 1]
        sums = []
        for first, xin in ((0, xl), (6, xr)):
            s = f32(0)
            for i in range(first, first + 6):
                tap = lines[i][pos[i]]
                lp[i] = a * tap + keep * lp[i]
                s = s + tap
                lines[i][pos[i]] = xin - gains[i] * lp[i]
            sums.append(s * sixth)
        for c, first in ((0, 12), (1, 14)):
            m = sums[c]
            for i in (first, first + 1):
                tap = lines[i][pos[i]]
                lines[i][pos[i]] = (m + tap) * g
                m = tap - m
            sums[c] = m
        for i in range(16):
            pos[i] = (pos[i] + 1) % n[i]
        ml, mr = sums
        out[f, 0] = w * (f32(0.8) * ml + f32(0.2) * mr) + dry * xl
        out[f, 1] = w * (f32(0.8) * mr + f32(0.2) * ml) + dry * xr
    np.clip(out, -32768, 32767).astype(np.float32).tofile(sys.argv[7])


if __name__ == "__main__":
    main()
