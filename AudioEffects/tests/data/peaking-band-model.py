#!/usr/bin/env python3
# An independent model of the equaliser's peaking bands: prints the gain in
# dB of a series of bands at each asked frequency, one line per frequency.
#
#   peaking-band-model.py RATE "f0:gainDb:quality,..." F1 F2 ...
#
# Each band: k = 1 / (1 + 10^(g/20)), c = -cos(2 pi f0 / R) and
# r = exp(-2 pi b / R) with b = f0 / q for a boost, 2 f0 / q otherwise (2 pi
# taken as 6.28318); the normaliser m comes from a 512-sample impulse of
# 10000 through the un-normalised band (history values below 0.001 kept as
# 0), its rfft magnitude at bin 255 below R/8, else bin 0. A band within
# +-0.1 dB is skipped. The response is then evaluated in closed form:
# H = m ((1 - k)(1 - Hap) + k (1 + Hap)),
# Hap = (r + a1 z^-1 + z^-2) / (1 + a1 z^-1 + r z^-2), a1 = c (1 + r).
import sys
import numpy as np

TWO_PI = 6.28318


def design(rate, f0, g, q):
    b = (f0 if g > 0 else 2 * f0) / q
    k = 1.0 / (1.0 + 10 ** (0.05 * g))
    c = -np.cos(TWO_PI * f0 / rate)
    r = np.exp(-TWO_PI * b / rate)
    a1 = c * (1 + r)
    x1 = x2 = y1 = y2 = 0.0
    out = np.zeros(512)
    for j in range(512):
        x = 10000.0 if j == 0 else 0.0
        y = r * x + a1 * x1 + x2 - a1 * y1 - r * y2
        x2, x1 = x1, x
        y2, y1 = y1, (0.0 if abs(y) < 0.001 else y)
        out[j] = (1 - k) * (x - y) + k * (x + y)
    mags = np.abs(np.fft.rfft(out)) / 512
    ref = 255 if f0 < rate / 8 else 0
    m = 10000.0 / (512 * mags[ref])
    return m, k, r, a1


def main():
    rate = float(sys.argv[1])
    bands = []
    for spec in sys.argv[2].split(","):
        f0, g, q = (float(v) for v in spec.split(":"))
        if abs(g) > 0.1:
            bands.append(design(rate, f0, g, q))
    for f in (float(a) for a in sys.argv[3:]):
        z1 = np.exp(-1j * 2 * np.pi * f / rate)
        h = 1.0 + 0j
        for m, k, r, a1 in bands:
            hap = (r + a1 * z1 + z1 * z1) / (1 + a1 * z1 + r * z1 * z1)
            h *= m * ((1 - k) * (1 - hap) + k * (1 + hap))
        print("%.4f" % (20 * np.log10(abs(h))))


main()
