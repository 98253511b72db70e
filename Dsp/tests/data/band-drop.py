#!/usr/bin/env python3
# Level drop in dB of a frequency band between two 16-bit WAVE files of the
# same length, from numpy's spectrum of the whole file, per channel:
#   band-drop.py before.wav after.wav lo hi [lo hi ...]
# prints one line per band: the smallest and the largest drop of the
# channels.
import sys
import wave

import numpy as np


def load(path):
    w = wave.open(path)
    data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(float)
    return data.reshape(-1, w.getnchannels()), w.getframerate()


before, rate = load(sys.argv[1])
after, _ = load(sys.argv[2])
freqs = np.fft.rfftfreq(len(before), 1.0 / rate)
spectra = [(np.abs(np.fft.rfft(before[:, c])) ** 2, np.abs(np.fft.rfft(after[:, c])) ** 2)
           for c in range(before.shape[1])]
bands = sys.argv[3:]
for i in range(0, len(bands), 2):
    lo, hi = float(bands[i]), float(bands[i + 1])
    m = (freqs >= lo) & (freqs <= hi)
    drops = [10.0 * np.log10(b[m].sum() / max(a[m].sum(), 1e-30)) for b, a in spectra]
    print(min(drops), max(drops))
