#!/usr/bin/env python3
# The compressor's output, worked out sample by sample from its rules:
# the gain moves linearly towards each segment's target over one attack
# length when the segment peak rises and one release length when it falls;
# the target raises a segment peak S below the knee t / R by R and maps it to
# w S + (1 - w) above it; the volume gain applies on top. Changing a
# parameter restarts the segment count, and stops the right channel's ramp.
#
#   compressor-model.py in.s16 out.s16 ratio threshold attack release volume
#                       frames-per-block [block:volume ...]
#
# in.s16: interleaved 16-bit stereo; out.s16 receives the model's output.
# Each block:volume pair changes the volume (dB) before that block.
import sys

import numpy as np

f32 = np.float32
src, dst = sys.argv[1], sys.argv[2]
ratio, threshold, attack, release, volume = (float(v) for v in sys.argv[3:8])
per_block = int(sys.argv[8])
changes = {int(k): float(v) for k, v in (a.split(":") for a in sys.argv[9:])}

x = np.fromfile(src, dtype="<i2").reshape(-1, 2)
out = np.zeros_like(x)


class Channel:
    def __init__(self):
        self.a = self.l = f32(0)
        self.peak = self.previous = f32(0)
        self.gain, self.step = f32(1), f32(0)
        self.length = self.left = 0


channels = [Channel(), Channel()]
vgain = f32(1)


def coefficients(first):
    global vgain
    vgain = f32(10.0 ** (volume * 0.05))
    a, l = f32(attack) * f32(44.099998), f32(release) * f32(44.099998)
    t = f32(10.0 ** (threshold * 0.05))
    for i, c in enumerate(channels):
        if first or abs(int(c.a - a)) > 1 or abs(int(c.l - l)) > 1:
            c.gain, c.step = f32(1), f32(0)
        c.a, c.l = a, l
        c.length = c.left = int(min(a, l))
        c.knee = f32(t / f32(ratio))
        c.w = f32((f32(1) - t) / (f32(1.00001) - t / f32(ratio)))
        c.one_minus_w = f32(1) - c.w
        if i == 1:
            c.step = f32(0)


coefficients(True)
frames = len(x)
for b, start in enumerate(range(0, frames, per_block)):
    if b in changes:
        volume = changes[b]
        coefficients(False)
    end = min(frames, start + per_block)
    for ch, c in enumerate(channels):
        carried = c.peak
        c.peak = f32(0)
        for n in range(start, end):
            s = f32(x[n, ch])
            c.peak = max(c.peak, f32(abs(s)))
            y = s * c.gain * vgain
            out[n, ch] = int(np.clip(np.rint(y), -32768, 32767))
            c.gain = f32(c.gain + c.step)
            c.left -= 1
            if c.left == 0:
                if carried > c.peak:
                    c.peak = carried
                c.left = c.length
                S = f32(c.peak / f32(32767))
                W = f32(ratio) if not S > c.knee else f32((S * c.w + c.one_minus_w) / S)
                over = c.a if c.peak > c.previous else c.l
                c.step = f32((W - c.gain) / over)
                c.previous = c.peak
                c.peak = f32(0)
                carried = f32(0)
        if carried > c.peak:
            c.peak = carried
out.astype("<i2").tofile(dst)
