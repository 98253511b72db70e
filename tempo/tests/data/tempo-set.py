#!/usr/bin/env python3
"""Writes a set of short pieces of known tempo for the tempo finder's tests.

    tempo-set.py FOLDER [COUNT [FLOOR]]

COUNT pieces (default 48) of 25 s, 44.1 kHz 16-bit stereo WAVE, from 60 to
190 BPM in even steps, each made from synthesised drums of one of four kits
(a sine kick with noise snare and hats, a long 808-style kick with claps and
metallic hats, a kick with a click and a tuned snare under a ride cymbal, a
short square kick with a rim shot and a shaker), in a straight, shuffled or
half-time feel (kick on 1, snare on 3, the hats on the tempo's eighths),
the accents on 2 and 4 (backbeat) or on 1 and 3, most over
a bass line, some with sustained chords, a plucked melody, pink noise or
sox's reverb. The hands play a little early or late and louder or softer.
FLOOR more pieces (default 16) of 70 to 180 BPM follow them, numbered on:
dance and rock loops with a kick on every beat ("four on the floor"), a
snare or clap on 2 and 4 with the kick, the hats on the eighths or on the
off-beats only, most over a bass line.
Every piece is made from its own seed, so a run gives the same files.

FOLDER/pieces.tsv lists one piece a line: file name, tempo, part ("tune"
or "held": the even pieces are the tuning half, the odd ones the held-out
half, so that both halves cover the whole range of tempos and styles), then
the style in words.
"""

import functools
import os
import subprocess
import sys
import wave

import numpy as np

RATE = 44100
SECONDS = 25
FEELS = ("straight", "shuffle", "halftime")
ACCENTS = ("backbeat", "one-three")
KITS = ("sine", "808", "acoustic", "lofi")


def filtered(x, low=None, high=None):
    """x band-limited to [low, high] Hz (a brick wall in the spectrum)."""
    spectrum = np.fft.rfft(x)
    freqs = np.fft.rfftfreq(len(x), 1.0 / RATE)
    if low is not None:
        spectrum[freqs < low] = 0
    if high is not None:
        spectrum[freqs > high] = 0
    return np.fft.irfft(spectrum, len(x))


def envelope(n, attack, decay):
    """An attack of `attack` s, then an exponential decay of time constant `decay` s."""
    t = np.arange(n) / RATE
    env = np.exp(-t / decay)
    a = max(1, int(attack * RATE))
    env[:a] *= np.linspace(0, 1, a)
    return env


def sweep(n, f0, f1, rate):
    """A sine falling from f0 to f1 Hz with time constant `rate` s."""
    t = np.arange(n) / RATE
    f = f1 + (f0 - f1) * np.exp(-t / rate)
    return np.sin(2 * np.pi * np.cumsum(f) / RATE)


def metallic(n, rng):
    """Six square waves at inharmonic frequencies, as an analogue hat has."""
    t = np.arange(n) / RATE
    out = np.zeros(n)
    for f in (205.3, 304.4, 369.6, 522.7, 540.0, 800.0):
        out += np.sign(np.sin(2 * np.pi * f * 1.7 * t + rng.uniform(0, 6.28)))
    return out


def make_kit(name, rng):
    """The kit's sounds: kick, snare, hat (and its accent level)."""
    noise = lambda seconds: rng.standard_normal(int(seconds * RATE))
    if name == "sine":
        n = int(0.14 * RATE)
        kick = sweep(n, 110, 45, 0.05) * envelope(n, 0.002, 0.05)
        snare = filtered(noise(0.12), high=6000) * envelope(int(0.12 * RATE), 0.001, 0.03) * 0.5
        hat = filtered(noise(0.04), low=7000) * envelope(int(0.04 * RATE), 0.001, 0.01) * 0.35
    elif name == "808":
        n = int(0.5 * RATE)
        kick = sweep(n, 65, 42, 0.08) * envelope(n, 0.003, 0.18)
        clap = np.zeros(int(0.2 * RATE))
        for k, start in enumerate((0.0, 0.011, 0.023)):
            burst = noise(0.2 - start) * envelope(int((0.2 - start) * RATE), 0.0005, 0.008 if k < 2 else 0.05)
            clap[int(start * RATE):int(start * RATE) + len(burst)] += burst
        snare = filtered(clap, low=800, high=3500) * 0.8
        n = int(0.06 * RATE)
        hat = filtered(metallic(n, rng), low=6000) * envelope(n, 0.0005, 0.015) * 0.12
    elif name == "acoustic":
        n = int(0.3 * RATE)
        body = np.sin(2 * np.pi * 68 * np.arange(n) / RATE) * envelope(n, 0.003, 0.09)
        click = filtered(noise(0.3), low=2000, high=8000) * envelope(n, 0.0002, 0.003) * 0.4
        kick = body + click
        n = int(0.25 * RATE)
        tone = np.sin(2 * np.pi * 185 * np.arange(n) / RATE) * envelope(n, 0.001, 0.05)
        snare = (0.5 * tone + filtered(noise(0.25), low=1500, high=9000) * envelope(n, 0.001, 0.07)) * 0.6
        n = int(0.7 * RATE)
        hat = filtered(metallic(n, rng) + noise(0.7) * 0.5, low=4000) * envelope(n, 0.001, 0.25) * 0.05
    else:  # lofi
        n = int(0.09 * RATE)
        kick = np.sign(np.sin(2 * np.pi * 55 * np.arange(n) / RATE)) * envelope(n, 0.001, 0.03) * 0.6
        kick = filtered(kick, high=1200)
        n = int(0.06 * RATE)
        rim = np.sin(2 * np.pi * 820 * np.arange(n) / RATE) * envelope(n, 0.0003, 0.012)
        snare = (rim + filtered(noise(0.06), low=2000) * envelope(n, 0.0003, 0.01) * 0.5) * 0.6
        n = int(0.08 * RATE)
        hat = filtered(noise(0.08), low=3000, high=10000) * envelope(n, 0.012, 0.02) * 0.3
    peak = lambda s: s / max(1e-9, np.max(np.abs(s)))
    return {"kick": peak(kick) * 0.9, "snare": peak(snare) * 0.7, "hat": peak(hat) * (0.35 if name != "acoustic" else 0.25)}


def place(track, sound, at, level):
    """Adds `sound` x `level` into `track` from frame `at` (cut at the end)."""
    at = int(round(at))
    if at >= len(track) or at + len(sound) <= 0:
        return
    start = max(0, at)
    piece = sound[start - at:len(track) - at]
    track[start:start + len(piece)] += level * piece


@functools.lru_cache(maxsize=None)
def note(freq, seconds, kind):
    n = int(seconds * RATE)
    t = np.arange(n) / RATE
    if kind == "bass":
        saw = 2 * ((freq * t) % 1.0) - 1
        return filtered(saw, high=400) * envelope(n, 0.004, seconds * 0.6)
    if kind == "pluck":
        x = sum(np.sin(2 * np.pi * freq * h * t) / h ** 1.5 for h in (1, 2, 3, 4))
        return x * envelope(n, 0.003, 0.18)
    # pad: a slow swell of three detuned saws
    x = sum(2 * ((freq * d * t) % 1.0) - 1 for d in (0.997, 1.0, 1.004))
    env = np.minimum(1, t / 0.4) * np.minimum(1, (seconds - t) / 0.3)
    return filtered(x, high=1800) * env / 3


def style_of(i, count):
    bpm = round(60 + i * (190 - 60) / (count - 1), 1)
    feel = FEELS[i % 3]
    accent = ACCENTS[(i // 2) % 2]
    kit = KITS[(i // 3) % 4]
    # Hats on the eighths, on some pieces on the beats only; a half-time
    # feel keeps them on the eighths of its tempo, which is what tells it
    # from a piece of half that tempo.
    hats = 1 if (i // 5) % 3 == 1 and feel != "halftime" else 2
    melody = (i // 2) % 4 == 1
    pad = (i // 4) % 3 == 2
    bass = i % 7 != 3
    noise = i % 5 == 2
    reverb = i % 6 == 4
    return dict(bpm=bpm, feel=feel, accent=accent, kit=kit, hats=hats, melody=melody, pad=pad, bass=bass,
                noise=noise, reverb=reverb)


def floor_style_of(j, floor):
    """The j-th of `floor` four-on-the-floor pieces."""
    bpm = round(70 + j * (180 - 70) / max(1, floor - 1), 1)
    return dict(bpm=bpm, feel="straight", accent="floor", kit=KITS[(j // 2) % 4], hats=2 if j % 3 != 1 else "off",
                melody=j % 4 == 3, pad=j % 5 == 2, bass=j % 6 != 5, noise=j % 7 == 4, reverb=j % 8 == 6)


def render(style, seed):
    rng = np.random.default_rng(seed)
    total = SECONDS * RATE
    beat = 60.0 * RATE / style["bpm"]
    kit = make_kit(style["kit"], rng)
    drums = np.zeros(total + RATE)
    music = np.zeros(total + RATE)
    lead_in = rng.uniform(0, 0.4) * RATE
    swing = 2.0 / 3.0 if style["feel"] == "shuffle" else 0.5

    def when(position):
        """Frame of a position in beats, the off-beats swung, the hand a little off."""
        whole = np.floor(position)
        frac = position - whole
        if style["feel"] == "shuffle" and abs(frac - 0.5) < 1e-9:
            frac = swing
        return lead_in + (whole + frac) * beat + rng.normal(0, 0.003 * RATE)

    vel = lambda level: level * rng.uniform(0.85, 1.1)
    bars = int(total / (4 * beat)) + 2
    roots = (55.0, 43.65, 49.0, 41.2)  # A, F, G, E
    chords = ((220.0, 261.6, 329.6), (174.6, 220.0, 261.6), (196.0, 246.9, 293.7), (164.8, 207.7, 246.9))
    scale = (440.0, 493.9, 523.3, 587.3, 659.3, 784.0, 880.0)
    for bar in range(bars):
        b0 = bar * 4
        # hats (or ride, or shaker)
        offbeats = style["hats"] == "off"
        step = 0.5 if offbeats else 1.0 / style["hats"]
        k = 0
        while k * step < 4 - 1e-9:
            pos = b0 + k * step
            on_beat = abs(pos - round(pos)) < 1e-9
            if not (offbeats and on_beat):
                place(drums, kit["hat"], when(pos), vel(1.0 if on_beat or offbeats else 0.7))
            k += 1
        # kick and snare
        if style["accent"] == "floor":
            kicks = [(0, 1.0), (1, 1.0), (2, 1.0), (3, 1.0)]
            snares = [(1, 1.0), (3, 1.0)]
        elif style["feel"] == "halftime":
            kicks = [(0, 1.0), (2.5 if bar % 2 else 1.5, 0.7)]
            snares = [(2, 1.0)]
        elif style["accent"] == "backbeat":
            kicks = [(0, 1.0), (2, 0.9)] + ([(2.5, 0.7)] if bar % 2 else [])
            snares = [(1, 1.0), (3, 1.0)]
        else:
            kicks = [(0, 1.0), (2, 1.0)]
            snares = [(0, 0.6), (2, 0.6), (1, 0.25), (3, 0.25)]
        for pos, level in kicks:
            place(drums, kit["kick"], when(b0 + pos), vel(level))
        for pos, level in snares:
            place(drums, kit["snare"], when(b0 + pos), vel(level))
        chord = bar % 4
        if style["bass"]:
            if style["accent"] == "floor":
                pattern = ((0.5, 1.0), (1.5, 1.0), (2.5, 1.0), (3.5, 1.5))
            elif style["accent"] == "backbeat":
                pattern = ((0, 1.0), (1.5, 1.0), (2, 1.0), (3.5, 1.5))
            else:
                pattern = ((0, 1.0), (2, 1.5))
            for pos, ratio in pattern:
                length = 0.45 * beat / RATE if pos % 1 else 0.9 * beat / RATE
                place(music, note(roots[chord] * ratio, length, "bass"), when(b0 + pos), 0.5)
        if style["pad"]:
            for f in chords[chord]:
                place(music, note(f, 4 * beat / RATE, "pad"), lead_in + b0 * beat, 0.12)
        if style["melody"]:
            pos = 0.0
            while pos < 4:
                length = rng.choice((0.5, 0.5, 1.0, 1.5))
                if rng.uniform() < 0.8:
                    f = chords[chord][rng.integers(0, 3)] * 2 if rng.uniform() < 0.5 else scale[rng.integers(0, 7)]
                    place(music, note(f, length * beat / RATE + 0.1, "pluck"), when(b0 + pos), 0.35)
                pos += length
    mix = drums + music
    if style["noise"]:
        white = rng.standard_normal(len(mix))
        pink = np.fft.irfft(np.fft.rfft(white) / np.sqrt(np.maximum(1, np.arange(len(white) // 2 + 1))), len(mix))
        mix += pink / np.max(np.abs(pink)) * 0.08 * np.max(np.abs(mix))
    mix = mix[:total]
    return mix / np.max(np.abs(mix)) * 0.8


def write(path, mono):
    frames = np.round(np.clip(mono, -1, 1) * 32767).astype("<i2")
    stereo = np.repeat(frames[:, None], 2, axis=1)
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(stereo.tobytes())


def main():
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 48
    floor = int(sys.argv[3]) if len(sys.argv) > 3 else 16
    os.makedirs(folder, exist_ok=True)
    lines = []
    for i in range(count + floor):
        style = style_of(i, count) if i < count else floor_style_of(i - count, floor)
        name = "piece%02d.wav" % i
        path = os.path.join(folder, name)
        write(path, render(style, 1000 + i))
        if style["reverb"]:
            dry = path + ".dry.wav"
            os.replace(path, dry)
            subprocess.run(["sox", "-q", "-D", dry, path, "gain", "-6", "reverb", "50", "50", "80", "norm", "-1",
                            "trim", "0", str(SECONDS)],
                           check=True)
            os.remove(dry)
        accent = "snare-on-3" if style["feel"] == "halftime" else \
            "four-on-the-floor" if style["accent"] == "floor" else style["accent"]
        hats = {1: "quarter", 2: "eighth", "off": "offbeat"}[style["hats"]]
        words = [style["feel"], accent, style["kit"], hats + "-hats"]
        words += [w for w in ("bass", "pad", "melody", "noise", "reverb") if style[w]]
        lines.append("%s\t%.1f\t%s\t%s\n" % (name, style["bpm"], "tune" if i % 2 == 0 else "held", " ".join(words)))
    with open(os.path.join(folder, "pieces.tsv"), "w") as out:
        out.writelines(lines)


if __name__ == "__main__":
    main()
