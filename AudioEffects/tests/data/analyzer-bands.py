#!/usr/bin/env python3
"""The analyzer's ten band levels (dB) of one 2048-point block from numpy's
FFT: bins 1 .. 1024, a band closing after the bin whose (i + 1) R / 2048
passes its upper edge, level = largest magnitude x weight x 8 (at most
32735), read as 20 log10((v + 1) / 32736), at least -40.

usage: analyzer-bands.py RATE IN   (IN: 2048 float32 samples, 16-bit scale)"""
import sys
import numpy as np

EDGES = [115, 240, 455, 700, 900, 2000, 4500, 9000, 14000, 20000]
WEIGHTS = [0.25, 0.8, 1.2, 1.6, 1.9, 2.2, 3, 6, 10, 18]


def main():
    rate = int(sys.argv[1])
    x = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
    mags = np.abs(np.fft.rfft(x)) / len(x)
    levels = [0.0] * 10
    band, top = 0, 0.0
    for i in range(1, 1025):
        if band >= 10:
            break
        top = max(top, mags[i])
        if (i + 1) * rate // 2048 > EDGES[band]:
            levels[band] = int(min(top * WEIGHTS[band] * 8, 32735))
            top = 0.0
            band += 1
    print(" ".join("%.4f" % max(20 * np.log10((v + 1) / 32736.0), -40.0) for v in levels))


if __name__ == "__main__":
    main()
