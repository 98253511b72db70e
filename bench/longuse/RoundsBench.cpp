// vistrel_rounds_bench: twenty rounds of the same evening's work in one run
// of the program (vistrel_rounds_job, which must lie beside it, as one
// fresh process: five photos dropped, a pan, a save, an AVI export, five
// seconds played, two undos, a save). What a round needs it gives back: the
// goal is a resident size after round 20 within 10 MB of the size after
// round 5 (the first rounds fill what the program keeps for the whole run:
// the skin, fonts, the decoders). The photos are the drop benchmark's 50
// made ones ("drops" in the data folder, VISTREL_BENCH_DATA), five new ones
// a round. There is no peer: the figure is the program's own.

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

constexpr int kRounds = 20;
constexpr int kSettledRound = 5;
constexpr double kGoalMb = 10.0;

} // namespace

int main()
{
    fs::path const tools = fs::canonical("/proc/self/exe").parent_path();
    fs::path folder;
    if (!MakeDropPhotos(folder)) {
        std::fprintf(stderr, "rounds: the photos could not be made\n");
        TableRow("rounds", "the whole job", "the photos could not be made", "runs", false);
        return 1;
    }
    fs::path const films = BenchDataRoot() / "rounds";
    std::string out;
    Timing const whole = TimedProcess([&] {
        RunToolCapture({ (tools / "vistrel_rounds_job").string(), folder.string(), films.string(),
                           std::to_string(kRounds) },
            out);
    });
    std::vector<long> resident, heap;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        int n = 0;
        long kib = 0, heapKib = 0;
        if (std::sscanf(line.c_str(), "round %d resident %ld heap %ld", &n, &kib, &heapKib) == 3) {
            std::printf("%s\n", line.c_str());
            resident.push_back(kib);
            heap.push_back(heapKib);
        }
    }
    std::printf("the whole job: wall %.1f s, cpu %.1f s\n", whole.wall, whole.cpu);
    if (int(resident.size()) != kRounds) {
        std::fprintf(stderr, "rounds: the job gave %zu rounds of %d\n", resident.size(), kRounds);
        TableRow("rounds", "the whole job", "a run failed", "runs", false);
        return 1;
    }
    double const grown = double(resident.back() - resident[kSettledRound - 1]) / 1024.0;
    double const heapPerRound
        = double(heap.back() - heap[kSettledRound - 1]) / double(kRounds - kSettledRound);
    bool const met = grown <= kGoalMb;
    std::printf("resident size after round %d against round %d: %+.1f MB (goal at most %+.0f MB): %s\n", kRounds,
        kSettledRound, grown, kGoalMb, Met(met));
    std::printf("allocated bytes from round %d on: %+.0f KB a round\n", kSettledRound, heapPerRound);
    TableRow("rounds", "resident, round 20 - round 5", Text("%+.1f MB", grown), Text("<= %+.0f MB", kGoalMb), met);
    TableNote("rounds", "heap in use a round, from round 5", Text("%+.0f KB", heapPerRound));
    return met ? 0 : 1;
}
