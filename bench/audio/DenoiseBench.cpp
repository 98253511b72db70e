// vistrel_denoise_bench: offline noise removal on speech in a room's noise,
// Vistrel's denoiser against sox's noisered, each a fresh process timed
// from outside:
//
//   build/<release>/bench/vistrel_denoise_bench
//
// (vistrel_denoise_job must lie beside it). The material, made once in
// VISTREL_BENCH_DATA/denoise (default vistrel-bench in the temporary
// folder): 20 s of speech by espeak-ng in two voices (mono, 44.1 kHz)
// after a 2 s lead-in of noise only; the noise sounds like a room, not
// white: pink noise low-passed at 4 kHz, 50 Hz hum with its harmonics 20 dB
// down, and a fan-like band around 300 Hz whose level drifts slowly. The
// noise is scaled so that the speech stands 10 dB above it.
//
// The two paths, A then B, VISTREL_AUDIO_PAIRS pairs (default 5):
//   A  vistrel_denoise_job noisy.wav 2 MATERIAL STRENGTH out.wav
//      (the print captured from the lead-in, one quick setting for speech)
//   B  sox noisy.wav -n trim 0 2 noiseprof room.prof
//      sox noisy.wav out.wav noisered room.prof 0.21
// The SNR of each output against the clean speech, over the speech, after
// the output is aligned by its latency (the lag of the strongest
// correlation). Goals: an SNR gain of at least 6 dB, at least 100x real
// time by the CPU clock, and a gain not below sox's. The cell and the noise
// level can be changed with VISTREL_DENOISE_CELL=material,strength,level.

#include "../BenchTools.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace vistrel::bench;
namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr double kLeadSeconds = 2.0;
constexpr double kSpeechSeconds = 20.0;

// The 16-bit samples of the "data" chunk of a mono or stereo WAVE (the
// first channel), as floats; empty when the file holds none.
std::vector<float> ReadWave(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string const file { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    int channels = 1;
    for (size_t at = 12; at + 8 <= file.size();) {
        uint32_t size = 0;
        std::memcpy(&size, file.data() + at + 4, 4);
        if (file.compare(at, 4, "fmt ") == 0 && size >= 16) {
            uint16_t c = 0, bits = 0;
            std::memcpy(&c, file.data() + at + 10, 2);
            std::memcpy(&bits, file.data() + at + 22, 2);
            if (bits != 16)
                return {};
            channels = std::max<int>(1, c);
        } else if (file.compare(at, 4, "data") == 0) {
            size = uint32_t(std::min<size_t>(size, file.size() - at - 8));
            std::vector<float> samples(size / 2 / channels);
            for (size_t i = 0; i < samples.size(); ++i) {
                int16_t v = 0;
                std::memcpy(&v, file.data() + at + 8 + i * 2 * channels, 2);
                samples[i] = float(v);
            }
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

void Put32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
void Put16(std::string& s, uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }

bool WriteWave(const std::string& path, const std::vector<float>& samples)
{
    std::string s = "RIFF";
    Put32(s, uint32_t(36 + samples.size() * 2));
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, 1);
    Put16(s, 1);
    Put32(s, kRate);
    Put32(s, kRate * 2);
    Put16(s, 2);
    Put16(s, 16);
    s += "data";
    Put32(s, uint32_t(samples.size() * 2));
    for (float v : samples)
        Put16(s, uint16_t(int16_t(std::lround(std::clamp(v, -32768.0f, 32767.0f)))));
    std::ofstream out(path, std::ios::binary);
    out.write(s.data(), std::streamsize(s.size()));
    return bool(out);
}

double Rms(const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to && i < v.size(); ++i)
        sum += double(v[i]) * v[i];
    return std::sqrt(sum / double(std::max<size_t>(1, to - from)));
}

// The clean speech and the noisy file; made once.
bool MakeMaterial(const fs::path& folder, std::vector<float>& clean)
{
    std::string const f = folder.string() + "/";
    std::string const text1 = "The old photographs lay in a shoebox for years. Now they are a slideshow, with music "
                              "and a voice that tells where each one was taken, and by whom.";
    std::string const text2 = "We drove to the lake in the summer of the flood. Grandmother sat on the porch and "
                              "laughed at the dog, who would not leave the water all afternoon.";
    if (!fs::exists(f + "clean.wav")) {
        if (!RunToolQuietly({ "espeak-ng", "-v", "en-us", "-s", "150", "-w", f + "voice1.wav", text1 })
            || !RunToolQuietly({ "espeak-ng", "-v", "en+f3", "-s", "140", "-w", f + "voice2.wav", text2 })
            || !RunToolQuietly({ "sox", "-D", f + "voice1.wav", f + "voice2.wav", f + "voice1.wav", f + "voice2.wav",
                "-r", "44100", "-b", "16", f + "speech.wav", "rate", "-v", "trim", "0", "20", "norm", "-3", "pad",
                "2", "0" }))
            return false;
        fs::rename(f + "speech.wav", f + "clean.wav");
    }
    clean = ReadWave(f + "clean.wav");
    size_t const total = size_t((kLeadSeconds + kSpeechSeconds) * kRate);
    if (clean.size() < total - kRate)
        return false;
    clean.resize(total, 0.0f);
    if (fs::exists(f + "noisy.wav"))
        return true;
    std::string const seconds = std::to_string(int(kLeadSeconds + kSpeechSeconds));
    std::vector<std::string> const n { "sox", "-D", "-R", "-n", "-r", "44100", "-c", "1", "-b", "16" };
    auto make = [&](const std::string& name, std::vector<std::string> effects) {
        std::vector<std::string> args = n;
        args.push_back(f + name);
        args.insert(args.end(), effects.begin(), effects.end());
        return RunToolQuietly(args);
    };
    if (!make("pink.wav", { "synth", seconds, "pinknoise", "lowpass", "4000", "vol", "0.5" })
        || !make("hum.wav", { "synth", seconds, "sine", "50", "vol", "0.5" })
        || !make("hum2.wav", { "synth", seconds, "sine", "100", "vol", "0.05" })
        || !make("hum3.wav", { "synth", seconds, "sine", "150", "vol", "0.05" })
        || !make("fan.wav", { "synth", seconds, "brownnoise", "sinc", "250-350", "tremolo", "0.13", "40", "vol", "4" }))
        return false;
    std::vector<float> noise(total, 0.0f);
    for (auto [name, weight] : { std::pair { "pink.wav", 1.0f }, std::pair { "hum.wav", 0.35f },
             std::pair { "hum2.wav", 0.35f }, std::pair { "hum3.wav", 0.35f }, std::pair { "fan.wav", 1.0f } }) {
        std::vector<float> const part = ReadWave(f + name);
        for (size_t i = 0; i < total && i < part.size(); ++i)
            noise[i] += weight * part[i];
    }
    size_t const speechFrom = size_t(kLeadSeconds * kRate);
    double const gain = Rms(clean, speechFrom, total) / (Rms(noise, speechFrom, total) * std::pow(10.0, 10.0 / 20.0));
    std::vector<float> noisy(total);
    for (size_t i = 0; i < total; ++i)
        noisy[i] = clean[i] + float(gain) * noise[i];
    return WriteWave(f + "noisy.wav", noisy);
}

// The latency of `out` against `clean` (the lag, 0..8192, of the strongest
// correlation over one second of speech) and the SNR over the speech after
// removing it.
double SnrDb(const std::vector<float>& clean, const std::vector<float>& out, int* latency)
{
    size_t const from = size_t((kLeadSeconds + 4.0) * kRate), window = kRate;
    int best = 0;
    double bestCorrelation = -1e300;
    for (int lag = 0; lag <= 8192; ++lag) {
        double c = 0;
        for (size_t i = from; i < from + window && i + lag < out.size(); ++i)
            c += double(clean[i]) * out[i + lag];
        if (c > bestCorrelation) {
            bestCorrelation = c;
            best = lag;
        }
    }
    *latency = best;
    size_t const speechFrom = size_t(kLeadSeconds * kRate), speechTo = clean.size() - 8192;
    double signal = 0, error = 0;
    for (size_t i = speechFrom; i < speechTo; ++i) {
        double const y = i + best < out.size() ? out[i + best] : 0.0;
        signal += double(clean[i]) * clean[i];
        error += (y - clean[i]) * (y - clean[i]);
    }
    return 10.0 * std::log10(signal / std::max(error, 1e-9));
}

} // namespace

int main()
{
    const char* pairsText = std::getenv("VISTREL_AUDIO_PAIRS");
    int const pairs = pairsText && *pairsText ? std::max(1, std::atoi(pairsText)) : 5;
    fs::path const tools = fs::canonical("/proc/self/exe").parent_path();
    if (!fs::exists(tools / "vistrel_denoise_job")) {
        std::fprintf(stderr, "vistrel_denoise_job is missing (cmake -DVISTREL_BENCH=ON builds it)\n");
        return 2;
    }
    const char* data = std::getenv("VISTREL_BENCH_DATA");
    fs::path const folder = (data && *data ? fs::path(data) : fs::temp_directory_path() / "vistrel-bench") / "denoise";
    fs::create_directories(folder);
    std::vector<float> clean;
    if (!MakeMaterial(folder, clean)) {
        std::fprintf(stderr, "the speech and noise could not be made (espeak-ng and sox are needed)\n");
        return 2;
    }
    // Material 0 at strength 0 (FFT size 2048, no smoothing over time) with
    // the noise level at 10: of the table's cells the one that keeps speech
    // best here; the cells that smooth the gains over time blur its onsets.
    int material = 0, strength = 0;
    double noiseLevel = 10;
    if (const char* cell = std::getenv("VISTREL_DENOISE_CELL"))
        std::sscanf(cell, "%d,%d,%lf", &material, &strength, &noiseLevel);

    std::string const f = folder.string() + "/";
    std::string const noisy = f + "noisy.wav", ours = f + "vistrel-out.wav", theirs = f + "sox-out.wav";
    std::vector<std::string> const a { (tools / "vistrel_denoise_job").string(), noisy, "2", std::to_string(material),
        std::to_string(strength), ours, std::to_string(noiseLevel) };
    std::vector<std::string> const b1 { "sox", noisy, "-n", "trim", "0", "2", "noiseprof", f + "room.prof" };
    std::vector<std::string> const b2 { "sox", noisy, theirs, "noisered", f + "room.prof", "0.21" };
    auto runA = [&] {
        bool ok = false;
        Timing const t = TimedProcess([&] { ok = RunToolQuietly(a); });
        return ok ? t : Timing { -1, -1 };
    };
    auto runB = [&] {
        bool ok = false;
        Timing const t = TimedProcess([&] { ok = RunToolQuietly(b1) && RunToolQuietly(b2); });
        return ok ? t : Timing { -1, -1 };
    };
    std::printf("\n== denoise, 2 s lead-in + 20 s speech at 10 dB SNR in room noise, %d pairs\n", pairs);
    std::printf("   A = vistrel_denoise_job (quick setting material %d, strength %d, noise level %g), B = sox noiseprof "
                "+ noisered 0.21\n",
        material, strength, noiseLevel);
    std::fflush(stdout);
    if (runA().wall < 0 || runB().wall < 0) {
        std::printf("  a run failed\n");
        return 1;
    }
    Pairs race;
    for (int p = 0; p < pairs; ++p) {
        Timing const o = runA();
        Timing const t = runB();
        if (o.wall < 0 || t.wall < 0) {
            std::printf("  a run failed\n");
            return 1;
        }
        std::printf("  pair %d: Vistrel wall %6.3f s cpu %6.3f s | sox wall %6.3f s cpu %6.3f s\n", p + 1, o.wall, o.cpu,
            t.wall, t.cpu);
        std::fflush(stdout);
        race.Add(o, t);
    }
    int latencyIn = 0, latencyOurs = 0, latencySox = 0;
    double const snrIn = SnrDb(clean, ReadWave(noisy), &latencyIn);
    double const snrOurs = SnrDb(clean, ReadWave(ours), &latencyOurs);
    double const snrSox = SnrDb(clean, ReadWave(theirs), &latencySox);
    double const gainOurs = snrOurs - snrIn, gainSox = snrSox - snrIn;
    Timing const o = race.OursMedian(), t = race.BaselineMedian();
    double const seconds = kLeadSeconds + kSpeechSeconds;
    double const realTimeOurs = seconds / o.cpu, realTimeSox = seconds / t.cpu;
    std::printf("  input SNR %.2f dB\n", snrIn);
    std::printf("  %-8s SNR %6.2f dB  gain %+6.2f dB  latency %5d  median cpu %.3f s (%.0fx real time)  wall %.3f s\n",
        "Vistrel", snrOurs, gainOurs, latencyOurs, o.cpu, realTimeOurs, o.wall);
    std::printf("  %-8s SNR %6.2f dB  gain %+6.2f dB  latency %5d  median cpu %.3f s (%.0fx real time)  wall %.3f s\n",
        "sox", snrSox, gainSox, latencySox, t.cpu, realTimeSox, t.wall);
    bool const gainMet = gainOurs >= 6.0, speedMet = realTimeOurs >= 100.0, soxMet = gainOurs >= gainSox;
    std::printf("  SNR gain >= +6 dB: %s; >= 100x real time by CPU: %s; gain not below sox's: %s\n", Met(gainMet),
        Met(speedMet), Met(soxMet));
    std::printf("  %s\n", race.Describe().c_str());
    TableRow("denoise", "SNR gain", Text("%+.2f dB", gainOurs), ">= +6 dB", gainMet);
    TableRow("denoise", "real time by CPU", Text("%.0fx", realTimeOurs), ">= 100x", speedMet);
    TableRow("denoise", "SNR gain, Vistrel - sox", Text("%+.2f dB", gainOurs - gainSox), ">= 0", soxMet);
    // The speed goal is our own real-time figure; sox's beside it.
    TableNote("denoise", "wall, sox / Vistrel", Text("%.2f", race.WallRatio()));
    TableNote("denoise", "cpu, sox / Vistrel", Text("%.2f", race.CpuRatio()));
    return gainMet && speedMet && soxMet ? 0 : 1;
}
