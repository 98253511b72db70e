#!/usr/bin/env python3
# Reads little-endian float32 signals of the given lengths, one after the
# other, and writes numpy's rfft of each as little-endian float64 (re, im)
# pairs, n/2 + 1 bins per signal.
import sys
import numpy as np

source, target = sys.argv[1], sys.argv[2]
sizes = [int(a) for a in sys.argv[3:]]
data = np.fromfile(source, dtype="<f4")
out = []
at = 0
for n in sizes:
    x = data[at:at + n].astype(np.float64)
    at += n
    spectrum = np.fft.rfft(x)
    pairs = np.empty(2 * len(spectrum))
    pairs[0::2] = spectrum.real
    pairs[1::2] = spectrum.imag
    out.append(pairs)
np.concatenate(out).astype("<f8").tofile(target)
