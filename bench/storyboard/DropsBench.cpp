// vistrel_drops_bench: a slideshow of 500 photos built by ten drops of 50
// (vistrel_drops_job, which must lie beside it, as one fresh process): each
// drop must cost what it adds, not what lies on the storyboard already. The
// photos are 50 made ones of 1600 x 1200 (plasma fields, made once with
// ImageMagick in "drops" in the data folder, VISTREL_BENCH_DATA). The goal:
// the last drop takes at most 1.5 times the first's time, by the wall clock
// and by the CPU clock. There is no peer: the figure is the program's own.

#include "../BenchTools.h"
#include "DropPhotos.h"
#include "../export/RecipePhotos.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vistrel::bench;

namespace {

constexpr int kDrops = 10;
constexpr double kGoal = 1.5;

} // namespace

int main(int, char** argv)
{
    fs::path const tools = fs::canonical("/proc/self/exe").parent_path();
    fs::path folder;
    if (!MakeDropPhotos(folder, "drops"))
        return 1;
    std::string out;
    Timing const whole = TimedProcess([&] {
        RunToolCapture({ (tools / "vistrel_drops_job").string(), folder.string(), std::to_string(kDrops) }, out);
    });
    std::vector<Timing> drops;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        int n = 0;
        size_t slides = 0;
        Timing t;
        if (std::sscanf(line.c_str(), "drop %d slides %zu wall %lf cpu %lf", &n, &slides, &t.wall, &t.cpu) == 4) {
            std::printf("drop %2d: %3zu slides after it, wall %.2f s, cpu %.2f s\n", n, slides, t.wall, t.cpu);
            drops.push_back(t);
        }
    }
    std::printf("the whole job: wall %.1f s, cpu %.1f s\n", whole.wall, whole.cpu);
    if (int(drops.size()) != kDrops) {
        std::fprintf(stderr, "drops: the job gave %zu drops of %d\n%s", drops.size(), kDrops, out.c_str());
        TableRow("drops", "the whole job", "a run failed", "runs", false);
        return 1;
    }
    double const wall = drops.back().wall / drops.front().wall;
    double const cpu = drops.back().cpu / drops.front().cpu;
    bool const met = wall <= kGoal && cpu <= kGoal;
    std::printf("the last drop against the first: wall %.2fx, cpu %.2fx (goal at most %.1fx): %s\n", wall, cpu, kGoal,
        Met(met));
    TableRow("drops", "10th drop of 50 / 1st, wall", Text("%.2fx", wall), Text("<= %.1fx", kGoal), wall <= kGoal);
    TableRow("drops", "10th drop of 50 / 1st, cpu", Text("%.2fx", cpu), Text("<= %.1fx", kGoal), cpu <= kGoal);
    // The first drop also starts what the program starts once (the first
    // pictures read, the first paint); against the second the growth shows
    // alone.
    double const growth = drops.back().cpu / drops[1].cpu;
    std::printf("the last drop against the second: cpu %.2fx\n", growth);
    TableNote("drops", "10th drop of 50 / 2nd, cpu", Text("%.2fx", growth));
    return met ? 0 : 1;
}
