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
// machine; each run once with the two cores to itself and once with busy
// loops on the same two cores (VISTREL_FULLSCREEN_BUSY of them, default
// two: another process keeping both cores busy, as when the user plays a
// slideshow while something else runs). There is no peer: the figures are
// the playback's own, against its goals, which hold under the busy loops:
// no internal error, fewer than 1 % of the frames skipped, and the picture
// within 20 ms of the sound (the mean distance between a frame's time and
// the sound's once the frame is painted on the screen; the largest
// distance of one frame is printed beside it). A frame counts as shown
// when it has been painted and flushed to the screen, not when it was
// asked for.

#include "../BenchTools.h"
#include "../export/RecipePhotos.h"

#include <csignal>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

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

double LoadAverageNow()
{
    double load[1] = { 0 };
    return getloadavg(load, 1) == 1 ? load[0] : 0;
}

int EnvInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::max(1, std::atoi(v)) : fallback;
}

// Runs the job `runs` times; false when a run failed.
bool PlayRuns(const std::vector<std::string>& command, int runs, std::vector<Played>& played)
{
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
            return false;
        }
        std::printf(
            "  run %d: %d frames shown, %d skipped, distance to the sound: mean %.1f ms, largest %.1f ms; "
            "internal errors %d; wall %.2f s, cpu %.2f s\n",
            r + 1, p.shown, p.skipped, p.mean, p.largest, p.errors, p.time.wall, p.time.cpu);
        std::fflush(stdout);
        played.push_back(p);
    }
    return true;
}

struct Worst {
    int errors = 0, frames = 0;
    double skippedShare = 0, mean = 0, largest = 0;
};

Worst WorstOf(const std::vector<Played>& played)
{
    Worst w;
    for (const Played& p : played) {
        w.errors += p.errors;
        w.frames = std::max(w.frames, p.shown + p.skipped);
        w.skippedShare = std::max(w.skippedShare, 100.0 * p.skipped / std::max(1, p.shown + p.skipped));
        w.mean = std::max(w.mean, p.mean);
        w.largest = std::max(w.largest, p.largest);
    }
    return w;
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
    std::string const cores = FirstCores(2);
    std::vector<std::string> const command { "taskset", "-c", cores,
        (tools / "vistrel_fullscreen_job").string(), PhotographFolder().string() };
    int const busy = EnvInt("VISTREL_FULLSCREEN_BUSY", 2);
    std::printf("\n== full screen, 20 s of 1920 x 1080 at 25 frames/s on cores %s, %d runs; frames counted once "
                "painted on the screen\n",
        cores.c_str(), runs);
    std::printf("-- the two cores to itself (load average %.2f)\n", LoadAverageNow());
    std::fflush(stdout);
    std::vector<Played> alone, loaded;
    bool ok = PlayRuns(command, runs, alone);
    if (ok) {
        std::printf("-- %d busy loops on the same cores\n", busy);
        std::fflush(stdout);
        BusyLoops loops(busy, cores);
        ok = PlayRuns(command, runs, loaded);
    }
    if (!ok) {
        TableRow("fullscreen", "the whole job", "a run failed", "runs", false);
        return 2;
    }
    Worst const a = WorstOf(alone), w = WorstOf(loaded);
    int const errors = a.errors + w.errors;
    bool const errorsMet = errors == 0, skippedMet = w.skippedShare < 1.0, distanceMet = w.mean <= 20.0;
    std::printf("  the cores to itself: most skipped %.1f %% of %d frames, mean distance to the sound at most %.1f "
                "ms, largest of one frame %.1f ms\n",
        a.skippedShare, a.frames, a.mean, a.largest);
    std::printf(
        "  with %d busy loops: internal errors %d (goal 0: %s); most skipped %.1f %% of %d frames (goal < 1 %%: "
        "%s); mean distance to the sound at most %.1f ms (goal <= 20 ms: %s), largest of one frame %.1f ms\n",
        busy, errors, Met(errorsMet), w.skippedShare, w.frames, Met(skippedMet), w.mean, Met(distanceMet),
        w.largest);
    TableRow("fullscreen", Text("internal errors, %d runs", 2 * runs), Text("%d", errors), "0", errorsMet);
    TableNote("fullscreen", Text("two cores to itself: frames skipped, mean distance to the sound, most of %d runs", runs),
        Text("%.1f %%, %.1f ms", a.skippedShare, a.mean));
    TableRow("fullscreen", Text("%d busy loops on its two cores: frames skipped, most of %d runs (of %d)", busy, runs, w.frames),
        Text("%.1f %%", w.skippedShare), "< 1 %", skippedMet);
    TableRow("fullscreen", Text("%d busy loops: mean distance of the picture to the sound once painted, most of the runs", busy),
        Text("%.1f ms", w.mean), "<= 20 ms", distanceMet);
    TableNote("fullscreen", "largest distance of one frame to the sound, busy loops", Text("%.1f ms", w.largest));
    return errorsMet && skippedMet && distanceMet ? 0 : 1;
}
