#!/usr/bin/env python3
"""Writes a set of swung and shuffled pieces of known tempo for the tempo
finder's tests, with the drums, notes and file format of tempo-set.py.

    swing-set.py FOLDER [COUNT [SEED]]

COUNT pieces (default 32) of 25 s, 44.1 kHz 16-bit stereo WAVE, from 80 to
180 BPM in even steps. The eighths are swung: the one on the beat lasts 2
(a shuffle, triplet feel) or 3 (a lighter swing) parts to the off-beat's 1
or 2 (ratios 2:1 and 3:2), so the off-beat falls at 2/3 or 3/5 of the beat.
Drums of one of the four kits of tempo-set.py: the hats on every swung
eighth, softer off the beat, or as a shuffle's ride plays them (the beats
and the swung off-beats of 2 and 4), or on the swung off-beats alone; a
kick on 1 and 3 (with a pickup on the swung "and" of 2 or 4 on some), a
snare on 2 and 4, on some a ghost note on a swung off-beat. A bass line
over it: walking quarters, a boogie-woogie shuffle on the beats and their
swung off-beats, or roots on 1 and 3 with a swung pickup; some with a
plucked melody on the swung grid, sustained chords, pink noise or sox's
reverb. The hands play a
little early or late and louder or softer. Every piece is made from its
own seed (SEED + its number, SEED 5000 when not given), so a run gives the
same files.

FOLDER/pieces.tsv lists one piece a line: file name, tempo, part ("tune"
or "held"), then the style in words. The pieces of the first set (SEED
5000), the second (SEED 9001) and the third (SEED 12345) have all served
to shape the tempo finder's octave choice: "tune". The styles run over
pairs of pieces, so that the even and the odd pieces (once a tuning and a
held-out half of the first set) both cover the whole range of tempos, both
ratios and every style.

Another SEED makes a fresh set that no rule was shaped on: every piece is
"held" out, the tempos fall between those of the first set (elsewhere in
each step than the second set's), and the kits, hats, bass lines and
extras go with other tempos and ratios (their cycles start elsewhere),
besides all that the seed itself varies.
"""

import importlib.util
import os
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("tempo_set", os.path.join(HERE, "tempo-set.py"))
ts = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(ts)

RATE = ts.RATE
SECONDS = ts.SECONDS
RATIOS = ((2, 1), (3, 2))
BASSES = ("walking", "boogie", "roots")
HATS = ("eighths", "ride", "upbeats")


FIRST_SEED = 5000
SECOND_SEED = 9001
THIRD_SEED = 12345
# The sets that have served to shape the tempo finder's octave choice.
TUNING_SEEDS = (FIRST_SEED, SECOND_SEED, THIRD_SEED)


def style_of(i, count, seed=FIRST_SEED):
    fresh = seed != FIRST_SEED
    # Another set's tempos lie between those of the first: the second's
    # midway through each step, any other's at a share of it that its seed
    # gives.
    share = 0.5 if seed == SECOND_SEED else (seed % 1000) / 1000
    bpm = round(80 + (i + share) * (180 - 80) / count if fresh else 80 + i * (180 - 80) / (count - 1), 1)
    # Properties run over pairs of pieces (one even, one odd) so that both
    # halves hold every one of them; a fresh set starts their cycles
    # elsewhere.
    pair = i // 2 + (seed % 840 if fresh else 0)
    return dict(
        bpm=bpm,
        ratio=RATIOS[pair % 2],
        kit=ts.KITS[(pair // 2) % 4],
        bass=BASSES[(pair + i % 2) % 3],
        hats=HATS[(pair + i % 2) % 3],
        pickup=(pair + i % 2) % 2 == 1,
        ghost=pair % 4 == 1,
        melody=pair % 5 == 3,
        pad=pair % 6 == 4,
        noise=(pair + i % 2) % 7 == 5,
        reverb=pair % 8 == 6,
    )


def render(style, seed):
    rng = np.random.default_rng(seed)
    total = SECONDS * RATE
    beat = 60.0 * RATE / style["bpm"]
    kit = ts.make_kit(style["kit"], rng)
    drums = np.zeros(total + RATE)
    music = np.zeros(total + RATE)
    lead_in = rng.uniform(0, 0.4) * RATE
    long_part, short_part = style["ratio"]
    swung = long_part / float(long_part + short_part)

    def when(position):
        """Frame of a position in beats: the half-beat goes to the swung off-beat."""
        whole = np.floor(position)
        frac = position - whole
        if abs(frac - 0.5) < 1e-9:
            frac = swung
        return lead_in + (whole + frac) * beat + rng.normal(0, 0.003 * RATE)

    vel = lambda level: level * rng.uniform(0.85, 1.1)
    bars = int(total / (4 * beat)) + 2
    roots = (55.0, 43.65, 49.0, 41.2)
    chords = ((220.0, 261.6, 329.6), (174.6, 220.0, 261.6), (196.0, 246.9, 293.7), (164.8, 207.7, 246.9))
    scale = (440.0, 493.9, 523.3, 587.3, 659.3, 784.0, 880.0)
    for bar in range(bars):
        b0 = bar * 4
        for k in range(8):
            pos = b0 + k * 0.5
            on_beat = k % 2 == 0
            # The shuffle ride skips the off-beats of 1 and 3; the upbeats
            # are the swung off-beats alone.
            if style["hats"] == "ride" and not on_beat and k in (1, 5):
                continue
            if style["hats"] == "upbeats" and on_beat:
                continue
            ts.place(drums, kit["hat"], when(pos), vel(1.0 if on_beat else 0.6))
        kicks = [(0, 1.0), (2, 0.9)]
        if style["pickup"]:
            kicks.append((1.5 if bar % 2 else 3.5, 0.6))
        snares = [(1, 1.0), (3, 1.0)]
        if style["ghost"]:
            snares.append((2.5 if bar % 2 else 3.5, 0.25))
        for pos, level in kicks:
            ts.place(drums, kit["kick"], when(b0 + pos), vel(level))
        for pos, level in snares:
            ts.place(drums, kit["snare"], when(b0 + pos), vel(level))
        chord = bar % 4
        root = roots[chord]
        if style["bass"] == "walking":
            pattern = [(0, 1.0, 0.9), (1, 1.25, 0.9), (2, 1.5, 0.9), (3, 1.68, 0.9)]
        elif style["bass"] == "boogie":
            steps = (1.0, 1.0, 1.25, 1.25, 1.5, 1.5, 1.68, 1.5)
            pattern = [(k * 0.5, steps[k], 0.4 if k % 2 else 0.55) for k in range(8)]
        else:
            pattern = [(0, 1.0, 1.4), (1.5, 1.5, 0.3), (2, 1.0, 1.4), (3.5, 2.0, 0.3)]
        for pos, ratio, length in pattern:
            ts.place(music, ts.note(root * ratio, round(length * beat / RATE, 3), "bass"), when(b0 + pos), 0.5)
        if style["pad"]:
            for f in chords[chord]:
                ts.place(music, ts.note(f, 4 * beat / RATE, "pad"), lead_in + b0 * beat, 0.12)
        if style["melody"]:
            pos = 0.0
            while pos < 4:
                length = rng.choice((0.5, 0.5, 1.0, 1.5))
                if rng.uniform() < 0.8:
                    f = chords[chord][rng.integers(0, 3)] * 2 if rng.uniform() < 0.5 else scale[rng.integers(0, 7)]
                    ts.place(music, ts.note(f, length * beat / RATE + 0.1, "pluck"), when(b0 + pos), 0.35)
                pos += length
    mix = drums + music
    if style["noise"]:
        white = rng.standard_normal(len(mix))
        pink = np.fft.irfft(np.fft.rfft(white) / np.sqrt(np.maximum(1, np.arange(len(white) // 2 + 1))), len(mix))
        mix += pink / np.max(np.abs(pink)) * 0.08 * np.max(np.abs(mix))
    mix = mix[:total]
    return mix / np.max(np.abs(mix)) * 0.8


def main():
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 32
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else FIRST_SEED
    os.makedirs(folder, exist_ok=True)
    lines = []
    for i in range(count):
        style = style_of(i, count, seed)
        name = "swing%02d.wav" % i
        path = os.path.join(folder, name)
        ts.write(path, render(style, seed + i))
        if style["reverb"]:
            dry = path + ".dry.wav"
            os.replace(path, dry)
            subprocess.run(["sox", "-q", "-D", dry, path, "gain", "-6", "reverb", "50", "50", "80", "norm", "-1",
                            "trim", "0", str(SECONDS)],
                           check=True)
            os.remove(dry)
        words = ["swing-%d:%d" % style["ratio"], style["kit"], style["hats"] + "-hats", style["bass"] + "-bass"]
        words += [w for w in ("pickup", "ghost", "melody", "pad", "noise", "reverb") if style[w]]
        part = "tune" if seed in TUNING_SEEDS else "held"
        lines.append("%s\t%.1f\t%s\t%s\n" % (name, style["bpm"], part, " ".join(words)))
    with open(os.path.join(folder, "pieces.tsv"), "w") as out:
        out.writelines(lines)


if __name__ == "__main__":
    main()
