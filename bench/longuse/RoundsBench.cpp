// vistrel_rounds_bench: thirty rounds of the same evening's work in one run
// of the program (vistrel_rounds_job, which must lie beside it, as one
// fresh process: five photos dropped, a pan, a save, an AVI export, five
// seconds played, two undos, a save), twice: the window's rounds (the keys
// and the menu, the film 768 x 576 as the export dialog offers it) and the
// small rounds (the commands, a 320 x 240 MPEG-4 film). What a round needs
// it gives back: the goal is a resident size after round 20 within 10 MB of
// the size after round 5 (the first rounds fill what the program keeps for
// the whole run: the skin, fonts, the decoders), and a growth of the
// resident size over rounds 16 to 30 (the slope of a straight line fitted
// through them) under 0.5 MB a round. The photos are the drop benchmark's
// 50 made ones ("drops" in the data folder, VISTREL_BENCH_DATA), five new
// ones a round. There is no peer: the figures are the program's own.
//
//   vistrel_rounds_bench [window|small]    (both without an argument)

#include "../BenchTools.h"
#include "../storyboard/DropPhotos.h"
#include "../export/RecipePhotos.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vistrel::bench;

namespace {

constexpr int kRounds = 30;
constexpr int kSettledRound = 5;
constexpr int kComparedRound = 20;
constexpr double kGoalMb = 10.0;
constexpr int kSlopeFrom = 16;
constexpr double kSlopeGoalMb = 0.5;

// The slope of the least-squares line through rounds `from`..`to` (1-based)
// of `kib`, in MB a round.
double SlopeMb(const std::vector<long>& kib, int from, int to)
{
    double const n = to - from + 1;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int r = from; r <= to; ++r) {
        double const y = double(kib[size_t(r - 1)]) / 1024.0;
        sx += r;
        sy += y;
        sxx += double(r) * r;
        sxy += r * y;
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// One run of the job: its rounds printed, its figures in the table under
// `name`. False when the job failed or a goal was missed.
bool RunRounds(const fs::path& tools, const fs::path& folder, const std::string& kind)
{
    std::string const name = kind == "window" ? "rounds, window" : "rounds";
    fs::path const films = BenchDataRoot() / ("rounds-" + kind);
    std::vector<std::string> command { (tools / "vistrel_rounds_job").string(), folder.string(), films.string(),
        std::to_string(kRounds) };
    if (kind == "window")
        command.push_back("window");
    std::string out;
    Timing const whole = TimedProcess([&] { RunToolCapture(command, out); });
    std::vector<long> resident, heap;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        int n = 0;
        long kib = 0, heapKib = 0;
        if (std::sscanf(line.c_str(), "round %d resident %ld heap %ld", &n, &kib, &heapKib) == 3) {
            std::printf("%s: %s\n", kind.c_str(), line.c_str());
            resident.push_back(kib);
            heap.push_back(heapKib);
        }
    }
    std::printf("%s: the whole job: wall %.1f s, cpu %.1f s\n", kind.c_str(), whole.wall, whole.cpu);
    if (int(resident.size()) != kRounds) {
        std::fprintf(stderr, "%s: the job gave %zu rounds of %d\n", name.c_str(), resident.size(), kRounds);
        TableRow(name, "the whole job", "a run failed", "runs", false);
        return false;
    }
    double const grown = double(resident[kComparedRound - 1] - resident[kSettledRound - 1]) / 1024.0;
    double const heapPerRound
        = double(heap.back() - heap[kSettledRound - 1]) / double(kRounds - kSettledRound);
    double const slope = SlopeMb(resident, kSlopeFrom, kRounds);
    bool const grownMet = grown <= kGoalMb;
    bool const slopeMet = slope < kSlopeGoalMb;
    std::printf("%s: resident size after round %d against round %d: %+.1f MB (goal at most %+.0f MB): %s\n",
        kind.c_str(), kComparedRound, kSettledRound, grown, kGoalMb, Met(grownMet));
    std::printf("%s: resident size over rounds %d to %d: %+.2f MB a round (goal under %.1f MB): %s\n", kind.c_str(),
        kSlopeFrom, kRounds, slope, kSlopeGoalMb, Met(slopeMet));
    std::printf("%s: allocated bytes from round %d on: %+.0f KB a round\n", kind.c_str(), kSettledRound, heapPerRound);
    TableRow(name, "resident, round 20 - round 5", Text("%+.1f MB", grown), Text("<= %+.0f MB", kGoalMb), grownMet);
    TableRow(name, "resident a round, rounds 16-30", Text("%+.2f MB", slope), Text("< %.1f MB", kSlopeGoalMb),
        slopeMet);
    TableNote(name, "heap in use a round, from round 5", Text("%+.0f KB", heapPerRound));
    return grownMet && slopeMet;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> kinds { "window", "small" };
    if (argc == 2 && (std::string(argv[1]) == "window" || std::string(argv[1]) == "small"))
        kinds = { argv[1] };
    else if (argc != 1) {
        std::fprintf(stderr, "usage: vistrel_rounds_bench [window|small]\n");
        return 2;
    }
    fs::path const tools = fs::canonical("/proc/self/exe").parent_path();
    fs::path folder;
    if (!MakeDropPhotos(folder, "rounds"))
        return 1;
    bool met = true;
    for (const std::string& kind : kinds)
        met = RunRounds(tools, folder, kind) && met;
    return met ? 0 : 1;
}
