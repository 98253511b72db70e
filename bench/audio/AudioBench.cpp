// vistrel_audio_bench: the audio jobs timed as whole processes, Vistrel
// against the outside tool doing the same job. Runs by itself:
//
//   build/<release>/bench/vistrel_audio_bench [mix60s] [mix60m] [eq] [tempo] [bpmfinder]
//       [compressor] [reverb] [echo] [graph] [spectral] [import-mp3] [stretch-music]
//
// (every job when none is named; the jobs' programs, vistrel_*_job,
// vistrel_stretch and aubio_tempo_job, must lie beside it; cmake -DVISTREL_BENCH=ON builds
// them). VISTREL_BENCH_DATA names the folder for
// the sources and the outputs (default: vistrel-bench in the temporary
// folder; the 60-minute mix needs about 5.5 GB there), VISTREL_AUDIO_PAIRS
// the pairs (default 5).
//
// Each job: one untimed run of each side first (it checks both outputs and
// brings the sources into the system's file cache for both alike), then the
// pairs, A (Vistrel) then B (the peer), each a fresh process timed from
// outside: the wall clock around the child and the child's CPU time, user
// and system, of every thread (from wait4). Printed per job: the median wall
// and CPU time of each side, the ratios (peer / Vistrel: above 1 Vistrel is
// faster), the goal and whether it is met.
//
// The jobs and the peers' commands:
//
// mix60s, mix60m: eight 16-bit stereo 44.1 kHz tracks (sox-made noise and
//   tones at -19 dB, so that no sum of the eight reaches full scale) of 60 s
//   or 60 min each, mixed at unity gain into one 16-bit stereo WAVE file.
//   Where a sum does pass full scale, both programs clip the running sum
//   track by track, but at different points: sox's 32-bit sum stops a
//   fraction of a step above 32767 and is rounded at the end, ours stops at
//   32767 (the mixer's saturating 16-bit sums), so the two differ by 1 after
//   such a clip; the samples are only comparable where nothing clips, which
//   is also the mix a careful user makes (sox warns of clipping). A: vistrel_mix_job (the engine opens the eight
//   files as wave projects, lays one object per track, mixes the arrangement
//   down to a file and ends). B:
//     sox -D -m -v 1 track0.wav ... -v 1 track7.wav out.wav
//       -m        mix the inputs sample by sample (rather than join them)
//       -v 1      per input: unity gain; sox's -m otherwise scales each of
//                 the n inputs by 1/n, which is not the arrangement's mix
//       -D        no dither: the sum of 16-bit samples at unity gain is
//                 exact in 16 bits (Vistrel writes it undithered too), and
//                 dither would only add noise and time
//   Both mixes are compared sample by sample. Goal: Vistrel at least 4x
//   sox by wall and by CPU.
//
// eq: the graphic equaliser, all ten bands set (+4, -3, +2.5, -4, +3, -2,
//   +5, -5, +3.5, -6 dB), on 60 s of 16-bit stereo pink noise, file to file.
//   A: vistrel_eq_job. B:
//     sox -D pink.wav out.wav equalizer F0 0.72q G ... (ten, one per band)
//       equalizer F0 0.72q G
//                           the peaking filter sox has, at our band's centre
//                           F0 (60 Hz ... 16 kHz), gain G dB, and the quality
//                           at which sox's filter has our band's shape (each
//                           band alone at +-5 dB within 0.1 dB of ours an
//                           octave either side of its centre)
//       -D                  no dither, as Vistrel writes 16 bits undithered
//   Goal: Vistrel at least 2x sox by wall and by CPU. Both outputs are then
//   measured (numpy, Welch's spectra of output over input, a third of an
//   octave around each band's centre): each band's gain within 1 dB of
//   sox's (the overlapping skirts differ; see kEqBandTolerance).
//
// tempo: twelve 30 s drum loops (72 to 174 BPM; some swung, some under pink
//   noise, some four on the floor) made with sox; each side is one process
//   finding the tempo of all twelve. A: vistrel_tempo_job (the program's
//   beat tracker and tempo analysis as the BPM Finder feeds them). B:
//   aubio_tempo_job, the aubio library called in process: aubio's file
//   source and beat tracker at its defaults ("default" method, window 1024,
//   hop 512, the file's rate), the tempo taken as `aubio tempo` takes it
//   (the mean of 60 / the beat intervals). A tempo within 2 % of the true
//   one is a hit (an octave off is a miss). Goal: Vistrel at least as fast
//   (wall and CPU) and at least as many hits as aubio.
//
// bpmfinder: the same twelve styles as 3-minute pieces. A:
//   vistrel_bpmfinder_job, the BPM Finder's own analysis (PrepareBpmFinder
//   on each file opened as a wave project, the whole file as the range: the
//   dialog's analysis, which reads the first 25 s of the range). B:
//   aubio_tempo_job on the same audio: the first 25 s of each piece, cut by
//   sox when the data is made (outside the timing). Both sides read the same
//   25 s of each piece; opening the whole 3-minute file costs Vistrel no
//   more than opening the 25 s (the wave project reads only what the
//   analysis asks for). Goal: at least 11 of 12 within 2 % and at least as
//   fast as aubio (wall and CPU).
//
// compressor, reverb, echo: one slot effect on 60 s of 16-bit stereo
//   music-like sound (sox: two plucked tones and a chord of sines over pink
//   noise, with tremolo), file to file. A: vistrel_slotfx_job (the
//   compressor on "Normal", the reverb on "Long", the echo "normal"). B:
//     sox -D music.wav out.wav compand 0.02,0.1 6:-70,-70,-6,-6,0,-3
//       a 2:1 compressor above -6 dB with the compressor's attack and decay
//     sox -D music.wav out.wav reverb 75 50 100
//       sox's reverb at a long reverberance, half damping, full room
//     sox -D music.wav out.wav echos 1 1 250 0.6 500 0.36 750 0.22 1000 0.13
//       the echo's first four rounds (250 ms apart, 0.6 each)
//   Goals: the effect at least 200x real time on one core (at most 0.3 s
//   of CPU for the 60 s), and no slower than sox by wall and by CPU.
//
// graph: a track's plug-in graph during offline mixing: 60 s of 16-bit
//   stereo (sox: a sine over pink noise at -9 dB) as one object on one
//   track whose graph holds swh's DJ EQ (stereo, its defaults) and swh's
//   amplifier at -6 dB, mixed down to a WAVE file. A: vistrel_graph_job. B:
//   lv2apply running the same two plug-ins in series on the same file:
//     lv2apply -i track.wav -o eq.wav http://plugin.org.uk/swh-plugins/dj_eq
//     sox eq.wav eq1.wav remix 1        (and remix 2: the amplifier is
//                                        mono, and lv2apply wants a file
//                                        whose channels match the ports)
//     lv2apply -i eq1.wav -o amp1.wav -c gain -6 http://plugin.org.uk/swh-plugins/amp
//                                       (and the same for channel 2)
//   the five processes timed as one job. x42's equaliser (fil4) is not the
//   EQ because lv2apply cannot host its atom ports. Also timed in each
//   pair, for the graph's share: the same mix without the graph
//   (vistrel_graph_job --plain). Goal: the mix through the graph takes at
//   most 20 % more than lv2apply (lv2apply / Vistrel at least 0.83, wall
//   and CPU).
//
// spectral: the spectral editor's drawable filter (precision filter bank,
//   kind 7, N = 4096) drawn as a band-pass of 300 Hz to 3 kHz over 60 s of
//   16-bit stereo music-like sound (sox: pink noise, a chord of sines and a
//   sweep), in place on a wave project. A: vistrel_spectral_job. B:
//     sox -D music.wav out.wav sinc 300-3000
//       sinc 300-3000   sox's linear-phase band-pass of the same band
//       -D              no dither, as Vistrel writes 16 bits undithered
//   Goals: at least 50x real time (CPU), and at most 3x sox's time (sox /
//   Vistrel at least 0.33, wall and CPU).
//
// import-mp3: a 4-minute 44.1 kHz stereo MP3 (libmp3lame, 192 kbit/s, of a
//   sox-made chord over pink noise) imported into a hard-disk wave project.
//   A: vistrel_import_job. B:
//     ffmpeg -v error -y -i music.mp3 -f wav out.wav
//       the same decode (both use FFmpeg's mp3 decoder) written as a 16-bit
//       WAVE file, as the import writes the project's track file
//   Goal: the import within 1.3x of ffmpeg (ffmpeg / Vistrel at least
//   0.77, wall and CPU).
//
// stretch-music: 110 s of 16-bit stereo music-like sound that changes all
//   the time (sox: two tone sweeps with a tremolo, pink noise over them)
//   stretched to speed 0.8 as a user stretches an object. A:
//   vistrel_stretch (bench/tools: the file dropped on a new slideshow, the
//   object's end dragged in the stretch mouse mode, the slideshow mixed
//   down to a WAVE file). B:
//     soundstretch music.wav out.wav -tempo=-20
//       SoundTouch's stretch to 80 % of the tempo at the same pitch
//   Goals: at least as fast as soundstretch (wall and CPU), and the
//   output exactly 110 s / 0.8 = 6063750 frames long.

#include "../BenchTools.h"
#include "tempo/tests/DrumLoop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vistrel::bench;
namespace fs = std::filesystem;

fs::path DataFolder()
{
    const char* given = std::getenv("VISTREL_BENCH_DATA");
    return given && *given ? fs::path(given) : fs::temp_directory_path() / "vistrel-bench";
}

int EnvInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::max(1, std::atoi(v)) : fallback;
}

fs::path g_tools;

// The job program `name` beside this driver; a missing one is said (its
// job then fails to run and shows so in the table).
std::string Tool(const char* name)
{
    if (!fs::exists(g_tools / name))
        std::printf("  %s is missing (cmake -DVISTREL_BENCH=ON builds it)\n", name);
    return (g_tools / name).string();
}

// Prints the medians and the ratios; true when both ratios reach `goal`.
// The 16-bit samples of a WAVE file's data chunk.
std::vector<int16_t> WaveSamples(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = 0;
        std::memcpy(&size, &bytes[at + 4], 4);
        if (std::memcmp(&bytes[at], "data", 4) == 0) {
            std::vector<int16_t> out(std::min<size_t>(size, bytes.size() - at - 8) / 2);
            std::memcpy(out.data(), &bytes[at + 8], out.size() * 2);
            return out;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

// Compares two WAVE files' samples: the count of differing samples, the
// largest difference; false when the lengths differ.
bool CompareWaves(const std::string& a, const std::string& b, size_t& differing, int& largest, size_t& samples)
{
    std::vector<int16_t> const x = WaveSamples(a), y = WaveSamples(b);
    differing = 0;
    largest = 0;
    samples = x.size();
    if (x.size() != y.size() || x.empty())
        return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != y[i]) {
            ++differing;
            largest = std::max(largest, std::abs(int(x[i]) - int(y[i])));
        }
    return true;
}

bool MixJob(int seconds, int pairs)
{
    fs::path const folder = DataFolder() / ("mix" + std::to_string(seconds) + "-unclipped");
    fs::create_directories(folder);
    const char* const synth[8][2] = { { "whitenoise", "sine 220" }, { "pinknoise", "sine 330" },
        { "sine 440", "sine 660" }, { "brownnoise", "whitenoise" }, { "square 110", "sine 880" },
        { "sine 1000", "pinknoise" }, { "triangle 150", "sine 1500" }, { "whitenoise", "pinknoise" } };
    std::vector<std::string> files;
    for (int i = 0; i < 8; ++i) {
        fs::path const path = folder / ("track" + std::to_string(i) + ".wav");
        files.push_back(path.string());
        if (fs::exists(path))
            continue;
        std::vector<std::string> args { "sox", "-D", "-r", "44100", "-c", "2", "-n", "-b", "16", path.string(), "synth",
            std::to_string(seconds) };
        for (const char* channel : synth[i]) {
            std::istringstream words(channel);
            std::string w;
            while (words >> w)
                args.push_back(w);
        }
        args.insert(args.end(), { "gain", "-19" });
        fs::path const part = folder / ("part" + std::to_string(i) + ".wav");
        args[9] = part.string();
        std::printf("making %s (%d s)\n", path.filename().c_str(), seconds);
        std::fflush(stdout);
        if (!RunToolQuietly(args))
            return false;
        fs::rename(part, path);
    }
    std::string const ours = (folder / "vistrel-mix.wav").string(), theirs = (folder / "sox-mix.wav").string();
    std::vector<std::string> a { Tool("vistrel_mix_job"), ours };
    a.insert(a.end(), files.begin(), files.end());
    std::vector<std::string> b { "sox", "-D", "-m" };
    for (const std::string& f : files)
        b.insert(b.end(), { "-v", "1", f });
    b.push_back(theirs);
    std::printf("\n== mixdown of 8 stereo tracks of %s, %d pairs (A = vistrel_mix_job, B = sox -D -m -v 1)\n",
        seconds >= 60 * 60 ? "60 min" : "60 s", pairs);
    std::fflush(stdout);
    Race race;
    if (!RunPairs(a, b, pairs, false, race))
        return false;
    bool const met = PrintRace(seconds >= 60 * 60 ? "mix60m" : "mix60s", race, "sox", 4);
    size_t differing = 0, samples = 0;
    int largest = 0;
    bool const same = CompareWaves(ours, theirs, differing, largest, samples);
    std::printf("  Vistrel's mix against sox's: %s, %zu of %zu samples differ, largest difference %d\n",
        same && differing == 0 ? "sample-identical" : "DIFFERENT", differing, samples, largest);
    TableRow(seconds >= 60 * 60 ? "mix60m" : "mix60s", "samples against sox's",
        same && differing == 0 ? "identical" : Text("%zu of %zu differ, by up to %d", differing, samples, largest),
        "identical", same && differing == 0);
    fs::remove(ours);
    fs::remove(theirs);
    return met && same && differing == 0;
}

// Prints, per band centre of the graphic equaliser, the gain in dB of the
// second and of the third WAVE file over the first (16-bit, same length).
const char* const kBandGainScript = R"(
import sys, wave
import numpy as np
def samples(path):
    with wave.open(path) as w:
        return np.frombuffer(w.readframes(w.getnframes()), '<i2').reshape(-1, w.getnchannels()).astype(float), w.getframerate()
def spectrum(x):
    n = 16384
    win = np.hanning(n)
    segs = [x[i:i + n] for i in range(0, len(x) - n, n // 2)]
    return sum((np.abs(np.fft.rfft(s * win[:, None], axis=0)) ** 2).sum(axis=1) for s in segs)
x, rate = samples(sys.argv[1])
freqs = np.fft.rfftfreq(16384, 1.0 / rate)
px = spectrum(x)
outs = [spectrum(samples(p)[0]) for p in sys.argv[2:4]]
for f0 in (60, 170, 310, 600, 800, 1000, 3000, 6000, 12000, 16000):
    band = (freqs >= f0 / 2 ** (1 / 6)) & (freqs <= f0 * 2 ** (1 / 6))
    print(' '.join('%.3f' % (10 * np.log10(p[band].sum() / px[band].sum())) for p in outs))
)";

// The quality of sox's peaking filters that matches our bands best: each
// band alone, at +5 or -5 dB, then lies within 0.1 dB of ours from an
// octave below its centre to an octave above.
constexpr double kSoxBandQuality = 0.72;

// How far a band's gain may lie from sox's in the whole chain: our bands'
// skirts widen as their gain shrinks, sox's keep their width, so where
// neighbouring bands overlap the sums differ by up to about a decibel while
// each band alone agrees.
constexpr double kEqBandTolerance = 1.0;

bool EqJob(int pairs)
{
    fs::path const folder = DataFolder() / "eq";
    fs::create_directories(folder);
    std::string const input = (folder / "pink.wav").string();
    if (!fs::exists(input)
        && !RunToolQuietly({ "sox", "-D", "-n", "-b", "16", "-c", "2", "-r", "44100", input, "synth", "60",
            "pinknoise", "vol", "0.3" }))
        return false;
    double const frequencies[10] = { 60, 170, 310, 600, 800, 1000, 3000, 6000, 12000, 16000 };
    double const gains[10] = { 4.0, -3.0, 2.5, -4.0, 3.0, -2.0, 5.0, -5.0, 3.5, -6.0 };
    std::string const ours = (folder / "vistrel-eq.wav").string(), theirs = (folder / "sox-eq.wav").string();
    std::vector<std::string> a { Tool("vistrel_eq_job"), input, ours };
    std::vector<std::string> b { "sox", "-D", input, theirs };
    for (int i = 0; i < 10; ++i) {
        char g[16], f[16], w[16];
        std::snprintf(g, sizeof g, "%g", gains[i]);
        std::snprintf(f, sizeof f, "%g", frequencies[i]);
        std::snprintf(w, sizeof w, "%gq", kSoxBandQuality);
        a.push_back(g);
        b.insert(b.end(), { "equalizer", f, w, g });
    }
    std::printf("\n== graphic equaliser, 10 bands, 60 s stereo, %d pairs (A = vistrel_eq_job, B = sox equalizer x10)\n",
        pairs);
    std::fflush(stdout);
    Race race;
    if (!RunPairs(a, b, pairs, false, race))
        return false;
    bool const met = PrintRace("eq", race, "sox", 2);
    // Each band's gain as both outputs have it: the power of output over
    // input in the third of an octave around the band's centre, from
    // Welch's averaged spectra (numpy), both channels.
    std::string levels;
    bool const measured = RunToolCapture({ "/usr/bin/python3", "-c", kBandGainScript, input, ours, theirs }, levels);
    std::istringstream rows(levels);
    double largest = 0;
    int bands = 0;
    std::printf("  band gains, Vistrel against sox (dB at 60 Hz ... 16 kHz):");
    for (double ourGain = 0, theirGain = 0; rows >> ourGain >> theirGain; ++bands) {
        std::printf(" %+.2f/%+.2f", ourGain, theirGain);
        largest = std::max(largest, std::abs(ourGain - theirGain));
    }
    bool const same = measured && bands == 10 && largest <= kEqBandTolerance;
    std::printf("\n  largest band difference %.2f dB (goal within %.1f dB: %s)\n", largest, kEqBandTolerance,
        Met(same));
    TableRow("eq", "band gains against sox's, largest difference", bands == 10 ? Text("%.2f dB", largest) : "not measured",
        Text("within %.1f dB", kEqBandTolerance), same);
    fs::remove(ours);
    fs::remove(theirs);
    return met && same;
}

bool SlotEffectJob(const std::string& effect, int pairs)
{
    fs::path const folder = DataFolder() / "slotfx";
    fs::create_directories(folder);
    std::string const input = (folder / "music.wav").string();
    if (!fs::exists(input)
        && !RunToolQuietly({ "sox", "-D", "-n", "-b", "16", "-c", "2", "-r", "44100", input, "synth", "60", "pluck",
            "220", "pluck", "330", "synth", "60", "sine", "mix", "440", "sine", "mix", "554", "synth", "60",
            "pinknoise", "mix", "tremolo", "3", "40", "vol", "0.4" }))
        return false;
    std::string const ours = (folder / "vistrel-out.wav").string(), theirs = (folder / "sox-out.wav").string();
    std::vector<std::string> a { Tool("vistrel_slotfx_job"), effect, input, ours };
    std::vector<std::string> b { "sox", "-D", input, theirs };
    if (effect == "compressor")
        b.insert(b.end(), { "compand", "0.02,0.1", "6:-70,-70,-6,-6,0,-3" });
    else if (effect == "reverb")
        b.insert(b.end(), { "reverb", "75", "50", "100" });
    else
        b.insert(b.end(), { "echos", "1", "1", "250", "0.6", "500", "0.36", "750", "0.22", "1000", "0.13" });
    std::printf("\n== %s, 60 s stereo music, %d pairs (A = vistrel_slotfx_job, B = sox %s)\n", effect.c_str(),
        pairs, b[4].c_str());
    std::fflush(stdout);
    Race race;
    if (!RunPairs(a, b, pairs, false, race))
        return false;
    bool const peer = PrintRace(effect.c_str(), race, "sox", 1);
    double const cpu = race.pairs.OursMedian().cpu;
    bool const realTime = cpu <= 60.0 / 200;
    std::printf("  Vistrel %.0fx real time on one core (goal >= 200x: %s)\n", 60.0 / cpu, Met(realTime));
    TableRow(effect, "real time on one core", Text("%.0fx", 60.0 / cpu), ">= 200x", realTime);
    fs::remove(ours);
    fs::remove(theirs);
    return peer && realTime;
}

std::vector<double> Numbers(const std::string& text)
{
    std::vector<double> out;
    std::istringstream in(text);
    double v;
    while (in >> v)
        out.push_back(v);
    return out;
}

bool TempoJob(int pairs, int seconds, bool bpmFinder)
{
    fs::path const folder = DataFolder() / (seconds == 30 ? std::string("tempo") : "tempo" + std::to_string(seconds));
    double const tempos[] = { 72, 85, 90, 100, 110, 120, 128, 135, 140, 150, 165, 174 };
    std::vector<vistrel::testing::DrumLoopStyle> styles;
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i) {
        vistrel::testing::DrumLoopStyle style;
        style.bpm = tempos[i];
        style.swing = i % 3 == 1;
        style.pink = i % 2 == 0;
        style.fourOnFloor = i % 4 == 3;
        style.seconds = seconds;
        fs::path const path = folder / ("loop" + std::to_string(int(tempos[i])) + ".wav");
        if (!fs::exists(path) && !vistrel::testing::MakeDrumLoop(path.string(), (folder / "work").string(), style))
            return false;
        styles.push_back(style);
        files.push_back(path.string());
    }
    // The BPM Finder analyses the first 25 s of the range: aubio gets the
    // same 25 s of each piece.
    std::vector<std::string> peerFiles = files;
    if (bpmFinder) {
        fs::create_directories(folder / "first25s");
        for (std::string& file : peerFiles) {
            fs::path const cut = folder / "first25s" / fs::path(file).filename();
            if (!fs::exists(cut) && !RunToolQuietly({ "sox", "-D", file, cut.string(), "trim", "0", "25" }))
                return false;
            file = cut.string();
        }
    }
    std::vector<std::string> a { Tool(bpmFinder ? "vistrel_bpmfinder_job" : "vistrel_tempo_job") },
        b { Tool("aubio_tempo_job") };
    a.insert(a.end(), files.begin(), files.end());
    b.insert(b.end(), peerFiles.begin(), peerFiles.end());
    char const* const job = bpmFinder ? "bpmfinder" : "tempo";
    std::printf("\n== %s of 12 drum loops of %d s, %d pairs (A = %s, B = aubio_tempo_job, libaubio in process%s)\n",
        job, seconds, pairs,
        bpmFinder ? "vistrel_bpmfinder_job, the BPM Finder's analysis of the first 25 s" : "vistrel_tempo_job",
        bpmFinder ? ", on the same 25 s cut by sox" : "");
    std::fflush(stdout);
    Race race;
    if (!RunPairs(a, b, pairs, true, race))
        return false;
    bool const fast = PrintRace(job, race, "aubio", 1);
    std::vector<double> const ours = Numbers(race.oursOut), theirs = Numbers(race.theirsOut);
    int ourHits = 0, aubioHits = 0;
    std::printf("  true / Vistrel / aubio tempo:\n");
    for (size_t i = 0; i < styles.size(); ++i) {
        double const o = i < ours.size() ? ours[i] : 0, t = i < theirs.size() ? theirs[i] : 0;
        bool const ourHit = std::fabs(o - styles[i].bpm) <= 0.02 * styles[i].bpm;
        bool const aubioHit = std::fabs(t - styles[i].bpm) <= 0.02 * styles[i].bpm;
        ourHits += ourHit;
        aubioHits += aubioHit;
        std::printf("    %5.1f%-6s%-5s%-5s %7.2f %s %7.2f %s\n", styles[i].bpm, styles[i].swing ? " swing" : "",
            styles[i].pink ? " pink" : "", styles[i].fourOnFloor ? " four" : "", o, ourHit ? "ok" : "--", t,
            aubioHit ? "ok" : "--");
    }
    // The BPM Finder's goal: at least 90 % right (11 of 12); the plain
    // analysis: at least as many as aubio.
    bool const right = bpmFinder ? ourHits >= 11 : ourHits >= aubioHits;
    char const* const goal = bpmFinder ? "at least 11 (90 %)" : "at least aubio's";
    std::printf("  within 2 %%: Vistrel %d of 12, aubio %d of 12 (goal: %s: %s)\n", ourHits, aubioHits, goal,
        Met(right));
    TableRow(job, "pieces within 2 %, Vistrel / aubio", Text("%d / %d", ourHits, aubioHits), goal, right);
    std::fflush(stdout);
    return fast && right;
}

// The median of `runs` CPU times of `command`, -1 when a run failed.
double MedianCpu(const std::vector<std::string>& command, int runs)
{
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        bool ok = false;
        Timing const t = TimedProcess([&] { ok = RunToolQuietly(command); });
        if (!ok)
            return -1;
        cpu.push_back(t.cpu);
    }
    std::sort(cpu.begin(), cpu.end());
    return cpu[cpu.size() / 2];
}

bool GraphJob(int pairs)
{
    fs::path const folder = DataFolder() / "graph";
    fs::create_directories(folder);
    std::string const input = (folder / "track.wav").string();
    if (!fs::exists(input)
        && !RunToolQuietly({ "sox", "-D", "-r", "44100", "-c", "2", "-n", "-b", "16", input, "synth", "60", "sine",
            "440", "pinknoise", "gain", "-9" }))
        return false;
    char const* const eqUri = "http://plugin.org.uk/swh-plugins/dj_eq";
    char const* const ampUri = "http://plugin.org.uk/swh-plugins/amp";
    auto at = [&](const char* name) { return (folder / name).string(); };
    std::vector<std::string> const a { Tool("vistrel_graph_job"), at("vistrel-mix.wav"), input };
    Commands const b { { "lv2apply", "-i", input, "-o", at("eq.wav"), eqUri },
        { "sox", at("eq.wav"), at("eq1.wav"), "remix", "1" }, { "sox", at("eq.wav"), at("eq2.wav"), "remix", "2" },
        { "lv2apply", "-i", at("eq1.wav"), "-o", at("amp1.wav"), "-c", "gain", "-6", ampUri },
        { "lv2apply", "-i", at("eq2.wav"), "-o", at("amp2.wav"), "-c", "gain", "-6", ampUri } };
    std::printf("\n== plug-in graph (DJ EQ, amp -6 dB) in the offline mix of 60 s stereo, %d pairs (A = "
                "vistrel_graph_job, B = lv2apply of the two in series)\n",
        pairs);
    std::fflush(stdout);
    Race race;
    if (!RunPairs(Commands { a }, b, pairs, false, race))
        return false;
    bool const met = PrintRace("graph", race, "lv2apply", 1.0 / 1.2);
    double const plain = MedianCpu({ Tool("vistrel_graph_job"), "--plain", at("plain-mix.wav"), input }, pairs);
    double const withGraph = race.pairs.OursMedian().cpu;
    std::printf("  the same mix without the graph: %.3f s cpu (the graph's share %.3f s)\n", plain, withGraph - plain);
    for (const char* name : { "vistrel-mix.wav", "plain-mix.wav", "eq.wav", "eq1.wav", "eq2.wav", "amp1.wav", "amp2.wav" })
        fs::remove(folder / name);
    return met && plain >= 0;
}

bool SpectralJob(int pairs)
{
    fs::path const folder = DataFolder() / "spectral";
    fs::create_directories(folder);
    std::string const input = (folder / "music.wav").string();
    if (!fs::exists(input)
        && !RunToolQuietly({ "sox", "-D", "-n", "-b", "16", "-c", "2", "-r", "44100", input, "synth", "60",
            "pinknoise", "sine", "220", "sine", "277", "sine", "330", "sine", "100-8000", "gain", "-12" }))
        return false;
    std::string const ours = (folder / "vistrel-out.wav").string(), theirs = (folder / "sox-out.wav").string();
    std::vector<std::string> const a { Tool("vistrel_spectral_job"), input, ours };
    std::vector<std::string> const b { "sox", "-D", input, theirs, "sinc", "300-3000" };
    std::printf("\n== spectral editor's drawable filter (kind 7, N = 4096, band-pass 300 Hz - 3 kHz), 60 s stereo, "
                "%d pairs (A = vistrel_spectral_job, B = sox sinc 300-3000)\n",
        pairs);
    std::fflush(stdout);
    Race race;
    if (!RunPairs(a, b, pairs, false, race))
        return false;
    bool const peer = PrintRace("spectral", race, "sox", 1.0 / 3.0);
    double const cpu = race.pairs.OursMedian().cpu;
    bool const realTime = cpu > 0 && 60.0 / cpu >= 50;
    std::printf("  Vistrel %.0fx real time by CPU (goal >= 50x: %s)\n", 60.0 / cpu, Met(realTime));
    TableRow("spectral", "real time by CPU", Text("%.0fx", 60.0 / cpu), ">= 50x", realTime);
    fs::remove(ours);
    fs::remove(theirs);
    return peer && realTime;
}

bool ImportJob(int pairs)
{
    fs::path const folder = DataFolder() / "import";
    fs::create_directories(folder);
    std::string const wave = (folder / "music.wav").string(), mp3 = (folder / "music.mp3").string();
    if (!fs::exists(mp3)
        && !(RunToolQuietly({ "sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wave, "synth", "240", "sine",
                 "220", "sine", "330", "synth", "240", "pinknoise", "mix", "vol", "0.5" })
            && RunToolQuietly({ "ffmpeg", "-v", "error", "-y", "-i", wave, "-c:a", "libmp3lame", "-b:a", "192k", mp3 })))
        return false;
    std::string const projects = (folder / "projects").string(), theirs = (folder / "ffmpeg-out.wav").string();
    std::vector<std::string> const a { Tool("vistrel_import_job"), mp3, projects };
    std::vector<std::string> const b { "ffmpeg", "-v", "error", "-y", "-i", mp3, "-f", "wav", theirs };
    std::printf("\n== import of a 4-minute stereo MP3, %d pairs (A = vistrel_import_job, B = ffmpeg decoding to WAVE)\n",
        pairs);
    std::fflush(stdout);
    Race race;
    if (!RunPairs(a, b, pairs, false, race))
        return false;
    bool const met = PrintRace("import-mp3", race, "ffmpeg", 1.0 / 1.3);
    fs::remove_all(projects);
    fs::remove(theirs);
    return met;
}

bool StretchMusicJob(int pairs)
{
    fs::path const folder = DataFolder() / "stretch";
    fs::create_directories(folder);
    std::string const input = (folder / "music.wav").string();
    if (!fs::exists(input)
        && !RunToolQuietly({ "sox", "-r", "44100", "-c", "2", "-n", "-b", "16", input, "synth", "110", "sine",
            "110-880", "sine", "220-660", "tremolo", "4", "60", "synth", "110", "pinknoise", "amod", "0.2", "gain",
            "-6" }))
        return false;
    std::string const ours = (folder / "vistrel-out.wav").string(), theirs = (folder / "soundstretch-out.wav").string();
    std::vector<std::string> const a { Tool("vistrel_stretch"), input, ours, "0.8" };
    std::vector<std::string> const b { "soundstretch", input, theirs, "-tempo=-20" };
    std::printf("\n== stretch of 110 s stereo music to speed 0.8, %d pairs (A = vistrel_stretch, B = soundstretch)\n",
        pairs);
    std::fflush(stdout);
    Race race;
    if (!RunPairs(a, b, pairs, false, race))
        return false;
    bool const met = PrintRace("stretch-music", race, "soundstretch", 1);
    size_t const frames = WaveSamples(ours).size() / 2, theirFrames = WaveSamples(theirs).size() / 2;
    bool const exact = frames == 6063750;
    std::printf("  length: Vistrel %zu frames, soundstretch %zu, exact 6063750 (%s)\n", frames, theirFrames,
        Met(exact));
    TableRow("stretch-music", "output frames", Text("%zu", frames), "6063750", exact);
    fs::remove(ours);
    fs::remove(theirs);
    return met && exact;
}

} // namespace

int main(int argc, char** argv)
{
    int const pairs = EnvInt("VISTREL_AUDIO_PAIRS", 5);
    g_tools = fs::canonical("/proc/self/exe").parent_path();
    std::vector<std::string> wanted;
    for (int i = 1; i < argc; ++i)
        wanted.emplace_back(argv[i]);
    if (wanted.empty())
        wanted = { "mix60s", "mix60m", "eq", "tempo", "bpmfinder", "compressor", "reverb", "echo", "graph", "spectral",
            "import-mp3", "stretch-music" };
    bool all = true;
    for (const std::string& job : wanted) {
        bool met = false;
        if (job == "mix60s")
            met = MixJob(60, pairs);
        else if (job == "mix60m")
            met = MixJob(60 * 60, pairs);
        else if (job == "eq")
            met = EqJob(pairs);
        else if (job == "tempo")
            met = TempoJob(pairs, 30, false);
        else if (job == "bpmfinder")
            met = TempoJob(pairs, 180, true);
        else if (job == "compressor" || job == "reverb" || job == "echo")
            met = SlotEffectJob(job, pairs);
        else if (job == "graph")
            met = GraphJob(pairs);
        else if (job == "spectral")
            met = SpectralJob(pairs);
        else if (job == "import-mp3")
            met = ImportJob(pairs);
        else if (job == "stretch-music")
            met = StretchMusicJob(pairs);
        else {
            std::fprintf(stderr,
                "unknown job %s (mix60s, mix60m, eq, tempo, bpmfinder, compressor, reverb, echo, graph, spectral, "
                "import-mp3, stretch-music)\n",
                job.c_str());
            return 2;
        }
        std::printf("  %s: %s\n", job.c_str(), met ? "every goal met" : "a goal NOT met");
        all &= met;
    }
    return all ? 0 : 1;
}
