#!/usr/bin/env python3
"""An independent model of the echo kernels over 16-bit samples (Python
integers, arithmetic shifts, saturation as the effects do it).

usage: echo-model.py feedback WET DELAY COUNT MAXIMUM RING_SAMPLES IN OUT
       echo-model.py multitap WET DELAY RING_SAMPLES IN OUT
IN and OUT are int16 sample files (interleaved streams)."""
import sys
import numpy as np


def sat(v):
    return max(-32768, min(32767, v))


def feedback(wet, delay, count, maximum, size, x):
    ring = [0] * size
    w = int(np.float32(wet) * np.float32(32767))
    k = min(count, maximum - 1)
    s = np.float32(1)
    p_ = np.float32(1)
    for _ in range(k):
        p_ = p_ * np.float32(wet)
        s = s + p_
    norm = int(np.float32(32767) / s)
    step = max(delay - 2, 0)
    out = []
    p = 0
    for xi in x:
        xi = int(xi)
        v = (xi * norm) >> 15
        taps = count
        if taps >= maximum:
            v += ring[p]
            taps = 1
        tap = p
        for _ in range(taps):
            tap = (tap + step) % size
            v = (v * w) >> 15
            total = ring[tap] + v
            if total > 32767 or total < -32768:
                v = 32767 if v > 0 else -32768
                ring[tap] = v
            else:
                ring[tap] = total
        ring[tap] = sat(v)
        out.append(sat(xi + ring[p]))
        p = (p + 1) % size
    return out


def multitap(wet, delay, size, x):
    ring = [0] * size
    w0 = int(np.float32(wet) * np.float32(32767))
    w = int(w0 * 0.7)
    gains = [(w * c) >> 15 for c in (30000, -25000, 16000, -9000, 7000)]
    frames = delay // 2
    offsets = [2 * int(f * frames) for f in (0.29, 0.15, 0.12, 0.16, 0.27)]
    out = []
    p = 0
    for xi in x:
        y = sat(int(xi) + ((ring[p] * w0) >> 15))
        out.append(y)
        q = p
        for k in range(4):
            q = (q + offsets[k]) % size
            ring[q] = sat(ring[q] + ((y * gains[k]) >> 15))
        q = (q + offsets[4]) % size
        ring[q] = (y * gains[4]) >> 15
        p = (p + 1) % size
    return out


def main():
    kind = sys.argv[1]
    if kind == "feedback":
        wet, delay, count, maximum, size = float(sys.argv[2]), *(int(a) for a in sys.argv[3:7])
        x = np.fromfile(sys.argv[7], dtype=np.int16)
        out = feedback(wet, delay, count, maximum, size, x)
        dest = sys.argv[8]
    else:
        wet, delay, size = float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
        x = np.fromfile(sys.argv[5], dtype=np.int16)
        out = multitap(wet, delay, size, x)
        dest = sys.argv[6]
    np.array(out, dtype=np.int16).tofile(dest)


if __name__ == "__main__":
    main()
