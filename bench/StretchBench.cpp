// Time-stretching a piece of music as a whole job, one whole process
// against another, paired with soundstretch and rubberband in the same run:
//   Vistrel      `vistrel_stretch in.wav out.wav 0.8` (bench/tools): the
//                engine started with the program's mixing extensions, the
//                file dropped on a new slideshow, the object's end dragged
//                in the stretch mouse mode to the length of speed 0.8, the
//                slideshow mixed down by MixdownProjektToWave into a new
//                WAVE file, everything closed again;
//   soundstretch `soundstretch in.wav out.wav -tempo=-20`;
//   rubberband   `rubberband -q -t 1.25 in.wav out.wav`.
// 110 s of sox-made stereo 16-bit sound that changes all the time (two tone
// sweeps with a tremolo, pink noise over them). The runs take turns (Vistrel, soundstretch, rubberband, then
// the other way round); printed are the medians of each, as times real time
// (110 s of source / wall seconds), the ratios of the baselines' time to
// Vistrel's (wall and CPU clock), and every output's length in frames
// against the exact 110 s / 0.8 = 6063750. Goal: at least as fast as
// soundstretch, the length exact.

#include "BenchTools.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace bench = vistrel::bench;

constexpr int32_t kSeconds = 110;
constexpr int32_t kStretchedFrames = 6063750; // 110 s / 0.8

class StretchFiles {
public:
    StretchFiles()
    {
        std::string folder = (std::filesystem::temp_directory_path() / "vistrel-stretchbench-XXXXXX").string();
        if (!mkdtemp(folder.data()))
            std::abort();
        m_folder = folder;
        music = (m_folder / "music.wav").string();
        ours = (m_folder / "vistrel.wav").string();
        soundstretch = (m_folder / "soundstretch.wav").string();
        rubberband = (m_folder / "rubberband.wav").string();
        if (!bench::RunToolQuietly({ "sox", "-r", "44100", "-c", "2", "-n", "-b", "16", music, "synth",
                std::to_string(kSeconds), "sine", "110-880", "sine", "220-660", "tremolo", "4", "60", "synth",
                std::to_string(kSeconds), "pinknoise", "amod", "0.2", "gain", "-6" }))
            std::abort();
    }
    ~StretchFiles()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    std::string music, ours, soundstretch, rubberband;

private:
    std::filesystem::path m_folder;
};

StretchFiles& Files()
{
    static StretchFiles files;
    return files;
}

bool VistrelStretch(const StretchFiles& f)
{
    return bench::RunToolQuietly({ VISTREL_STRETCH_TOOL, f.music, f.ours, "0.8" });
}

bool SoundstretchStretch(const StretchFiles& f)
{
    return bench::RunToolQuietly({ "soundstretch", f.music, f.soundstretch, "-tempo=-20" });
}

bool RubberbandStretch(const StretchFiles& f)
{
    return bench::RunToolQuietly({ "rubberband", "-q", "-t", "1.25", f.music, f.rubberband });
}

// The frames of a WAVE file as soxi counts them.
long FramesOf(const std::string& path)
{
    std::string const out = path + ".frames";
    std::string const cmd = "soxi -s '" + path + "' > '" + out + "'";
    if (std::system(cmd.c_str()) != 0)
        return -1;
    std::ifstream in(out);
    long n = -1;
    in >> n;
    return n;
}

// The RMS level of a 16-bit WAVE file's samples in dB of full scale (its
// "data" chunk), so that a silent output shows.
double RmsDb(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = 0;
        std::memcpy(&size, &bytes[at + 4], 4);
        if (std::string(&bytes[at], 4) == "data") {
            size_t const n = std::min<size_t>(size, bytes.size() - at - 8) / 2;
            double sum = 0;
            for (size_t i = 0; i < n; ++i) {
                int16_t v;
                std::memcpy(&v, &bytes[at + 8 + 2 * i], 2);
                sum += double(v) * v;
            }
            return n ? 10.0 * std::log10(sum / double(n) / (32768.0 * 32768.0) + 1e-30) : -999.0;
        }
        at += 8 + size + (size & 1);
    }
    return -999.0;
}

void StretchVersusSoundstretchAndRubberband(benchmark::State& state)
{
    StretchFiles const& f = Files();
    // One untimed round of each, so that every program's code is in memory.
    if (!VistrelStretch(f) || !SoundstretchStretch(f) || !RubberbandStretch(f))
        return state.SkipWithError("a stretch failed");
    bench::Pairs versusSoundstretch, versusRubberband;
    int round = 0;
    for (auto _ : state) {
        bench::Timing ours, ss, rb;
        bool ok = true;
        auto runOurs = [&] { ours = bench::Timed([&] { ok = VistrelStretch(f) && ok; }); };
        auto runSs = [&] { ss = bench::Timed([&] { ok = SoundstretchStretch(f) && ok; }); };
        auto runRb = [&] { rb = bench::Timed([&] { ok = RubberbandStretch(f) && ok; }); };
        if (round++ % 2 == 0)
            runOurs(), runSs(), runRb();
        else
            runRb(), runSs(), runOurs();
        if (!ok)
            return state.SkipWithError("a stretch failed");
        versusSoundstretch.Add(ours, ss);
        versusRubberband.Add(ours, rb);
        state.SetIterationTime(ours.wall);
    }
    bench::Timing const mine = versusSoundstretch.OursMedian(), ssMedian = versusSoundstretch.BaselineMedian(),
                        rbMedian = versusRubberband.BaselineMedian();
    state.counters["vistrel_x_realtime"] = kSeconds / mine.wall;
    state.counters["soundstretch_x_realtime"] = kSeconds / ssMedian.wall;
    state.counters["rubberband_x_realtime"] = kSeconds / rbMedian.wall;
    std::printf("\nstretch of 110 s stereo music to speed 0.8:\n"
                "  Vistrel      %.3f s (cpu %.3f) = %.1fx real time, %ld frames, RMS %.1f dB\n"
                "  soundstretch %.3f s (cpu %.3f) = %.1fx real time, %ld frames, RMS %.1f dB\n"
                "  rubberband   %.3f s (cpu %.3f) = %.1fx real time, %ld frames, RMS %.1f dB\n"
                "  exact length %d frames; the source's RMS %.1f dB\n"
                "  soundstretch time / Vistrel time: %s (goal >= 1x)\n"
                "  rubberband time / Vistrel time: %s\n",
        mine.wall, mine.cpu, kSeconds / mine.wall, FramesOf(f.ours), RmsDb(f.ours), ssMedian.wall, ssMedian.cpu,
        kSeconds / ssMedian.wall, FramesOf(f.soundstretch), RmsDb(f.soundstretch), rbMedian.wall, rbMedian.cpu,
        kSeconds / rbMedian.wall, FramesOf(f.rubberband), RmsDb(f.rubberband), kStretchedFrames, RmsDb(f.music),
        versusSoundstretch.Describe().c_str(),
        versusRubberband.Describe().c_str());
}
BENCHMARK(StretchVersusSoundstretchAndRubberband)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
