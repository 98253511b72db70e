// vistrel_fullscreen_bench: full-screen playback of 20 s of a 1080p
// slideshow with pans, zooms and cross-fades, on two cores, as whole
// processes:
//
//   build/<release>/bench/vistrel_fullscreen_bench
//
// (vistrel_fullscreen_job must lie beside it). The photos are the first five
// of the export benchmark's photographs (4 to 15 megapixels, laid in the
// data folder, VISTREL_BENCH_DATA, default vistrel-bench in the temporary
// folder). VISTREL_FULLSCREEN_RUNS gives the runs (default 3), each a fresh
// process held to the first two cores this driver may use (taskset -c), so
// that the decoding, the frames and the sound share two cores as on a small
// machine. There is no peer: the figures are the playback's own, against
// its goals: no internal error, fewer than 1 % of the frames skipped, and
// the picture within 20 ms of the sound (the mean distance between a
// frame's time and the sound's when it is shown; the largest distance of
// one frame is printed beside it).

#include "../BenchTools.h"
#include "../export/RecipePhotos.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vistrel::bench;

namespace {

struct Played {
    int shown = 0, skipped = 0, errors = 0;
    double mean = 0, largest = 0;
    Timing time;
};

int EnvInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::max(1, std::atoi(v)) : fallback;
}

std::string TwoCores()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    sched_getaffinity(0, sizeof cpus, &cpus);
    std::string list;
    int taken = 0;
    for (int c = 0; c < CPU_SETSIZE && taken < 2; ++c)
        if (CPU_ISSET(c, &cpus)) {
            list += (taken ? "," : "") + std::to_string(c);
            ++taken;
        }
    return list;
}

} // namespace

int main()
{
    fs::path const tools = fs::canonical("/proc/self/exe").parent_path();
    if (!fs::exists(tools / "vistrel_fullscreen_job")) {
        std::fprintf(stderr, "vistrel_fullscreen_job is missing (cmake -DVISTREL_BENCH=ON builds it)\n");
        return 2;
    }
    std::vector<std::string> photos;
    if (!MakePhotographs(photos)) {
        TableRow("fullscreen", "the whole job", "the photographs could not be laid", "runs", false);
        return 2;
    }
    int const runs = EnvInt("VISTREL_FULLSCREEN_RUNS", 3);
    std::string const cores = TwoCores();
    std::vector<std::string> const command { "taskset", "-c", cores,
        (tools / "vistrel_fullscreen_job").string(), PhotographFolder().string() };
    std::printf(
        "\n== full screen, 20 s of 1920 x 1080 at 25 frames/s on cores %s, %d runs\n", cores.c_str(), runs);
    std::vector<Played> played;
    for (int r = 0; r < runs; ++r) {
        Played p;
        std::string out;
        bool ok = false;
        p.time = TimedProcess([&] { ok = RunToolCapture(command, out); });
        if (!ok
            || std::sscanf(out.c_str(), "shown %d skipped %d mean %lf largest %lf errors %d", &p.shown,
                   &p.skipped, &p.mean, &p.largest, &p.errors)
                != 5) {
            std::printf("  run %d failed\n", r + 1);
            TableRow("fullscreen", "the whole job", "a run failed", "runs", false);
            return 2;
        }
        std::printf(
            "  run %d: %d frames shown, %d skipped, distance to the sound: mean %.1f ms, largest %.1f ms; "
            "internal errors %d; wall %.2f s, cpu %.2f s\n",
            r + 1, p.shown, p.skipped, p.mean, p.largest, p.errors, p.time.wall, p.time.cpu);
        played.push_back(p);
    }
    int errors = 0, frames = 0;
    double skippedShare = 0, mean = 0, largest = 0;
    for (const Played& p : played) {
        errors += p.errors;
        frames = std::max(frames, p.shown + p.skipped);
        skippedShare = std::max(skippedShare, 100.0 * p.skipped / std::max(1, p.shown + p.skipped));
        mean = std::max(mean, p.mean);
        largest = std::max(largest, p.largest);
    }
    bool const errorsMet = errors == 0, skippedMet = skippedShare < 1.0, distanceMet = mean <= 20.0;
    std::printf(
        "  internal errors %d (goal 0: %s); most skipped %.1f %% of %d frames (goal < 1 %%: %s); mean "
        "distance to the sound at most %.1f ms (goal <= 20 ms: %s), largest of one frame %.1f ms\n",
        errors, Met(errorsMet), skippedShare, frames, Met(skippedMet), mean, Met(distanceMet), largest);
    TableRow("fullscreen", Text("internal errors, %d runs", runs), Text("%d", errors), "0", errorsMet);
    TableRow("fullscreen", Text("frames skipped, most of %d runs (of %d)", runs, frames),
        Text("%.1f %%", skippedShare), "< 1 %", skippedMet);
    TableRow("fullscreen", "mean distance of the picture to the sound, most of the runs",
        Text("%.1f ms", mean), "<= 20 ms", distanceMet);
    TableNote("fullscreen", "largest distance of one frame to the sound", Text("%.1f ms", largest));
    return errorsMet && skippedMet && distanceMet ? 0 : 1;
}
