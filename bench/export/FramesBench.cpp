// vistrel_frames_bench: what a still title and the matte transitions cost
// in a whole export, timed as whole processes:
//
//   build/<release>/bench/vistrel_frames_bench [title] [mattes]
//
// (both when none is named; vistrel_frames_job must lie beside it). The
// photos are the export benchmark's (made once with ImageMagick in the data
// folder, VISTREL_BENCH_DATA, default vistrel-bench in the temporary
// folder). VISTREL_FRAMES_PAIRS gives the rounds (default 5), VISTREL_FRAMES
// the N below (default 1000, 40 seconds: a job's start-up takes about 2 s of
// CPU time and moves by a few tenths of a second from run to run on a busy
// machine, while a 1080p frame takes about 2 milliseconds, so the frames
// must be many for their difference to stand out).
//
// Every job is vistrel_frames_job (see FramesJob.cpp): the program starts,
// makes a short 1080p slideshow of two panning photos, exports it to the
// raw writer (to /dev/null: no coding) and ends. All run on one core
// (taskset -c with the first core this driver may use, the export told to
// compose no frames ahead on other threads), so that the CPU time is the
// work of one core and no thread waits for another, at real-time priority
// where it may be had (see main). Each side is a fresh
// process timed from outside (wall clock around it, its CPU time, user and
// system, from wait4).
//
// The start-up (program, drop, the photos' decoding, the export's set-up)
// is separated from the frames by running each slideshow at two lengths, N
// and 2N frames: the difference of their CPU times is the cost of N frames.
//
// title: four jobs a round: the slideshow without a title at N and 2N
// frames, and at 2N frames with a still title over its first N frames and
// over all of it. A frame costs (plain 2N - plain N) / N; the title costs
// (title over 2N - title over N) / N a frame: both title jobs pay the same
// start-up, the title's fonts, layout and first drawing among it, so no
// difference of two differences of start-ups is left in the figure (each of
// which moves by a few tenths of a second on a busy machine, against a
// title that costs a few tenths of a millisecond a frame). The two jobs of
// each difference run one right after the other, which first and which
// difference first turning from round to round. The figure is the title's
// cost over a frame's, each from its jobs' medians over the rounds (goal: at
// most +20 %); each round's own figure is printed, their spread, and where 90
// % of the figures from the rounds redrawn at random with repetition lie
// (on a machine at a load of 25 to 30 a job's CPU time moves by about 8 %
// from run to run even on a core of its own, as much as the title's N frames
// cost: the figure then needs tens of rounds to hold).
// mattes: a matte transition is no longer than its matte (the shipped ones
// last one second), so its frames are had in two steps, both within a
// round of jobs in turn: the cross-fade of the two photos at N and 2N
// frames (10 frames of each photo alone beside it) gives a cross-fade
// frame's CPU time; then chains of N / 25 + 1 photos, two seconds each,
// with a one-second transition at each join (N frames of transitions; the
// first and the last photo's second alone), once with cross-fades and once
// with each matte the program ships (the .avi files of its transition
// folder): the same objects, frames and decoding, so the difference of
// their CPU times over N is what a matte frame costs more than a cross-fade
// frame (the matte file's reading included; each photo object's decoding
// is the same on both sides). Frames per
// CPU-second = 1 / (cross-fade frame + that difference) (goal: at least 150
// for each matte; each job's time is its median over the rounds; the
// cross-fade's own is printed as the floor, the two
// pictures' placement and mix that every matte also does).
// The untimed first run of each job checks that it wrote its frames and
// that the title and each matte change them.

#include "../BenchTools.h"
#include "RecipePhotos.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace vistrel::bench;
namespace fs = std::filesystem;

fs::path g_tools;
std::string g_core;
/// The scheduling prefix of every job: real-time priority where it may be
/// had (see main).
std::vector<std::string> g_priority;

int EnvInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::max(1, std::atoi(v)) : fallback;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t const n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

std::vector<std::string> Job(int frames, const std::string& kind)
{
    std::vector<std::string> command = g_priority;
    for (std::string word : { std::string("taskset"), std::string("-c"), g_core,
             (g_tools / "vistrel_frames_job").string(), std::string("/dev/null"), RecipePhotoFolder().string(),
             std::to_string(frames), kind })
        command.push_back(word);
    return command;
}

// One timed run of a job: its time (wall < 0 when it failed), the frames it
// wrote and their hash.
struct Ran {
    Timing time;
    long frames = 0;
    std::string hash;
};

Ran Run(const std::vector<std::string>& command)
{
    Ran r;
    std::string out;
    bool ok = false;
    r.time = TimedProcess([&] { ok = RunToolCapture(command, out); });
    char hash[40] = {};
    if (!ok || std::sscanf(out.c_str(), "frames %ld hash %39s", &r.frames, hash) != 2)
        r.time = { -1, -1 };
    r.hash = hash;
    return r;
}

// The untimed first run of a job: empty hash when it failed or wrote more
// or fewer frames than `expected` (within 2 %: the storyboard puts the
// photos' starts on its time grid).
Ran CheckedRun(int frames, int expected, const std::string& kind)
{
    Ran r = Run(Job(frames, kind));
    if (r.time.wall < 0 || std::abs(r.frames - expected) > expected / 50 + 1)
        r.hash.clear();
    return r;
}

bool Title(int n, int rounds)
{
    std::printf("\n== title: a still title over a 1080p slideshow, on core %s, %d and %d frames, %d rounds\n",
        g_core.c_str(), n, 2 * n, rounds);
    std::fflush(stdout);
    std::string const plain = CheckedRun(2 * n, 2 * n, "plain").hash;
    std::string const half = CheckedRun(2 * n, 2 * n, "title-half").hash;
    std::string const titled = CheckedRun(2 * n, 2 * n, "title").hash;
    if (plain.empty() || half.empty() || titled.empty() || CheckedRun(n, n, "plain").hash.empty()) {
        std::printf("  a run failed, or wrote another number of frames\n");
        TableRow("title", "the whole job", "a run failed", "runs", false);
        return false;
    }
    if (plain == half || half == titled) {
        std::printf("  the title did not change the frames\n");
        TableRow("title", "the title shows", "no", "yes", false);
        return false;
    }
    struct Side {
        const char* kind;
        int frames;
    };
    // A frame's cost from the slideshow without the title at N and 2N
    // frames; the title's from 2N frames with the title over the first N
    // and over all 2N: both title jobs start the same way (the title's
    // fonts, layout and first drawing), so their difference is N frames
    // with the title over N without it.
    enum { kPlainN, kPlain2N, kHalf, kTitle, kSides };
    Side const sides[kSides] = { { "plain", n }, { "plain", 2 * n }, { "title-half", 2 * n }, { "title", 2 * n } };
    // The orders of a round, in turn: the two jobs of each difference one
    // right after the other, which of them first and which difference
    // first turning from round to round.
    static constexpr int kOrders[4][kSides] = { { kHalf, kTitle, kPlainN, kPlain2N },
        { kPlain2N, kPlainN, kTitle, kHalf }, { kTitle, kHalf, kPlain2N, kPlainN },
        { kPlainN, kPlain2N, kHalf, kTitle } };
    std::vector<double> cpu[kSides], perRound;
    long written[kSides] = {};
    for (int r = 0; r < rounds; ++r) {
        Timing t[kSides];
        for (int s : kOrders[r % 4]) {
            Ran const ran = Run(Job(sides[s].frames, sides[s].kind));
            if (ran.time.wall < 0) {
                std::printf("  a run failed\n");
                return false;
            }
            t[s] = ran.time;
            written[s] = ran.frames;
            cpu[s].push_back(ran.time.cpu);
        }
        double const frame = (t[kPlain2N].cpu - t[kPlainN].cpu) / double(written[kPlain2N] - written[kPlainN]);
        double const title = (t[kTitle].cpu - t[kHalf].cpu) / n;
        perRound.push_back(title / frame);
        std::printf("  round %d: cpu plain %.3f / %.3f s, title over %d / %d frames %.3f / %.3f s (wall %.3f / "
                    "%.3f, %.3f / %.3f); a frame %.3f ms, the title %+.3f ms a frame: %+.1f %%\n",
            r + 1, t[kPlainN].cpu, t[kPlain2N].cpu, n, 2 * n, t[kHalf].cpu, t[kTitle].cpu, t[kPlainN].wall,
            t[kPlain2N].wall, t[kHalf].wall, t[kTitle].wall, 1000 * frame, 1000 * title, 100 * title / frame);
        std::fflush(stdout);
    }
    // From each job's median over the rounds: a single run slowed by the
    // machine moves one round's difference far more than it moves a median.
    double const frame
        = (Median(cpu[kPlain2N]) - Median(cpu[kPlainN])) / double(written[kPlain2N] - written[kPlainN]);
    double const title = (Median(cpu[kTitle]) - Median(cpu[kHalf])) / n;
    double const cost = title / frame;
    double const startup = Median(cpu[kPlainN]) - frame * double(written[kPlainN]);
    auto const [low, high] = std::minmax_element(perRound.begin(), perRound.end());
    // How far the figure may lie from the rounds' own: the same figure from
    // 2000 draws of as many rounds, taken from these at random with
    // repetition; the 5th and 95th of the sorted figures bound it.
    std::vector<double> drawn;
    uint64_t seed = 88172645463325252ull;
    for (int d = 0; d < 2000; ++d) {
        std::vector<double> pick[kSides];
        for (int r = 0; r < rounds; ++r) {
            seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
            for (int s = 0; s < kSides; ++s)
                pick[s].push_back(cpu[s][size_t(seed % uint64_t(rounds))]);
        }
        double const f
            = (Median(pick[kPlain2N]) - Median(pick[kPlainN])) / double(written[kPlain2N] - written[kPlainN]);
        drawn.push_back((Median(pick[kTitle]) - Median(pick[kHalf])) / n / f);
    }
    std::sort(drawn.begin(), drawn.end());
    double const from = drawn[100], to = drawn[1899];
    bool const met = cost <= 0.20;
    std::printf("  medians: cpu plain %.3f / %.3f s, title over %d / %d frames %.3f / %.3f s; a frame %.3f ms of "
                "CPU (%.0f frames/s), the still title %+.3f ms a frame: %+.1f %% of a frame (goal <= +20 %%: %s); "
                "the rounds %+.1f to %+.1f %% (median %+.1f %%), 90 %% of redrawn rounds %+.1f to %+.1f %%; start-up "
                "%.2f s of CPU\n",
        Median(cpu[kPlainN]), Median(cpu[kPlain2N]), n, 2 * n, Median(cpu[kHalf]), Median(cpu[kTitle]),
        1000 * frame, 1 / frame, 1000 * title, 100 * cost, Met(met), 100 * *low, 100 * *high,
        100 * Median(perRound), 100 * from, 100 * to, startup);
    std::fflush(stdout);
    TableRow("title",
        Text("still title's cpu per frame over a frame's, one core (medians of %d rounds, %d frames)", rounds, n),
        Text("%+.1f %%", 100 * cost), "<= +20 %", met);
    TableNote("title", "a 1080p frame without the title, cpu, one core",
        Text("%.2f ms (%.0f frames/s)", 1000 * frame, 1 / frame));
    TableNote("title", "the rounds' figures, lowest to highest", Text("%+.1f to %+.1f %%", 100 * *low, 100 * *high));
    TableNote("title", "the figure from rounds redrawn at random, 90 % of them",
        Text("%+.1f to %+.1f %%", 100 * from, 100 * to));
    return met;
}

std::vector<std::string> Mattes()
{
    std::vector<std::string> found;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(g_tools.parent_path() / "Plugins", ec))
        if (e.path().extension() == ".avi")
            found.push_back(e.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

bool MatteTransitions(int n, int rounds)
{
    std::vector<std::string> const mattes = Mattes();
    // Frames of transitions in the chains: N / 25 one-second transitions.
    int const chained = std::max(1, n / 25) * 25;
    std::printf("\n== mattes: 1080p slideshows on core %s, %d rounds: the cross-fade of two photos at %d and %d "
                "frames; chains of %d photos with %d frames of transitions, each matte beside the cross-fade\n",
        g_core.c_str(), rounds, n, 2 * n, chained / 25 + 1, chained);
    std::fflush(stdout);
    if (mattes.empty()) {
        std::printf("  no matte transition in %s\n", (g_tools.parent_path() / "Plugins").c_str());
        TableRow("mattes", "the whole job", "no matte files", "runs", false);
        return false;
    }
    std::vector<std::string> chains { "chain:crossfade" };
    for (const std::string& m : mattes)
        chains.push_back("chain:" + m);
    // The untimed first runs: every job writes its frames, and each matte's
    // differ from the cross-fade's.
    std::map<std::string, std::string> hashes;
    bool checked = !CheckedRun(n, n + 20, "crossfade").hash.empty();
    for (const std::string& c : chains) {
        hashes[c] = CheckedRun(chained, chained + 50, c).hash;
        checked &= !hashes[c].empty() && (c == chains[0] || hashes[c] != hashes[chains[0]]);
    }
    if (!checked) {
        std::printf("  a run failed, wrote another number of frames, or a matte did not change the frames\n");
        TableRow("mattes", "the whole job", "a run failed", "runs", false);
        return false;
    }
    // Each job's CPU times over the rounds, and the frames it wrote.
    std::map<std::pair<std::string, int>, std::vector<double>> cpu;
    std::map<std::pair<std::string, int>, long> written;
    for (int r = 0; r < rounds; ++r) {
        // The jobs of a round in turn, the order turning every round.
        std::vector<std::pair<std::string, int>> jobs { { "crossfade", n }, { "crossfade", 2 * n } };
        for (const std::string& c : chains)
            jobs.push_back({ c, chained });
        std::map<std::pair<std::string, int>, Ran> ran;
        for (size_t i = 0; i < jobs.size(); ++i) {
            auto const& job = jobs[(i + size_t(r)) % jobs.size()];
            Ran const one = Run(Job(job.second, job.first));
            if (one.time.wall < 0) {
                std::printf("  a run failed\n");
                return false;
            }
            ran[job] = one;
            cpu[job].push_back(one.time.cpu);
            written[job] = one.frames;
        }
        Ran const& a = ran[{ "crossfade", n }];
        Ran const& b = ran[{ "crossfade", 2 * n }];
        double const frame = (b.time.cpu - a.time.cpu) / double(b.frames - a.frames);
        std::printf("  round %d: cross-fade cpu %.3f / %.3f s (wall %.3f / %.3f) for %ld / %ld frames: %.0f frames "
                    "per cpu-second\n",
            r + 1, a.time.cpu, b.time.cpu, a.time.wall, b.time.wall, a.frames, b.frames, 1 / frame);
        Ran const& base = ran[{ chains[0], chained }];
        for (const std::string& m : mattes) {
            Ran const& c = ran[{ "chain:" + m, chained }];
            double const extra = (c.time.cpu - base.time.cpu) / chained;
            std::printf("  round %d: %-18s chain cpu %.3f s against the cross-fade's %.3f s: %+.2f ms a frame, %.0f "
                        "frames per cpu-second\n",
                r + 1, m.c_str(), c.time.cpu, base.time.cpu, 1000 * extra, 1 / (frame + extra));
        }
        std::fflush(stdout);
    }
    // From each job's median over the rounds (see Title).
    bool all = true;
    auto const median = [&](const std::string& kind, int frames) { return Median(cpu[{ kind, frames }]); };
    double const frame = (median("crossfade", 2 * n) - median("crossfade", n))
        / double(written[{ "crossfade", 2 * n }] - written[{ "crossfade", n }]);
    std::printf("  medians: cross-fade cpu %.3f / %.3f s: %.0f frames per cpu-second (the floor)\n",
        median("crossfade", n), median("crossfade", 2 * n), 1 / frame);
    TableNote("mattes", Text("cross-fade: frames per cpu-second, one core (medians of %d and %d frames)", n, 2 * n),
        Text("%.0f", 1 / frame));
    for (const std::string& m : mattes) {
        double const extra = (median("chain:" + m, chained) - median(chains[0], chained)) / chained;
        double const f = 1 / (frame + extra);
        bool const met = f >= 150;
        std::printf("  %-18s chain cpu %.3f s against the cross-fade's %.3f s: %+.2f ms a frame, %.0f frames per "
                    "cpu-second (goal >= 150: %s)\n",
            m.c_str(), median("chain:" + m, chained), median(chains[0], chained), 1000 * extra, f, Met(met));
        TableRow("mattes",
            m + ": frames per cpu-second, one core (the cross-fade's, plus the chain's difference to it)",
            Text("%.0f", f), ">= 150", met);
        all &= met;
    }
    std::fflush(stdout);
    return all;
}

} // namespace

int main(int argc, char** argv)
{
    g_tools = fs::canonical("/proc/self/exe").parent_path();
    if (!fs::exists(g_tools / "vistrel_frames_job")) {
        std::fprintf(stderr, "vistrel_frames_job is missing (cmake -DVISTREL_BENCH=ON builds it)\n");
        return 2;
    }
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    sched_getaffinity(0, sizeof cpus, &cpus);
    for (int c = 0; c < CPU_SETSIZE && g_core.empty(); ++c)
        if (CPU_ISSET(c, &cpus))
            g_core = std::to_string(c);
    // One core: no frames composed ahead on other threads.
    setenv("VISTREL_EXPORT_THREADS", "0", 1);
    // On a shared machine a job's core is shared with other programs: each
    // switch to them and back empties the caches the frames work in, which
    // adds CPU time to the job by 10 to 40 % from run to run at a load of 30.
    // At the lowest real-time priority the job keeps its core for itself
    // (the others move to other cores) and only the memory it shares with
    // them is left to vary. Not where the user may not raise a priority,
    // nor with VISTREL_FRAMES_REALTIME=0.
    const char* realtime = std::getenv("VISTREL_FRAMES_REALTIME");
    if (!(realtime && std::string(realtime) == "0") && RunToolQuietly({ "chrt", "-f", "1", "true" }))
        g_priority = { "chrt", "-f", "1" };
    std::printf("Jobs at %s\n", g_priority.empty() ? "the normal priority" : "real-time priority (chrt -f 1)");
    std::vector<std::string> photos;
    if (!MakeRecipePhotos(photos)) {
        std::fprintf(stderr, "the photos could not be made (ImageMagick)\n");
        return 2;
    }
    int const rounds = EnvInt("VISTREL_FRAMES_PAIRS", 5), n = std::max(25, EnvInt("VISTREL_FRAMES", 1000));
    std::vector<std::string> wanted(argv + 1, argv + argc);
    if (wanted.empty())
        wanted = { "title", "mattes" };
    bool met = true;
    for (const std::string& w : wanted) {
        if (w == "title")
            met &= Title(n, rounds);
        else if (w == "mattes")
            met &= MatteTransitions(n, rounds);
        else {
            std::fprintf(stderr, "unknown job %s (title, mattes)\n", w.c_str());
            return 2;
        }
    }
    return met ? 0 : 1;
}
