// Probing a hostile transition plug-in: a crafted 4 MB ".vfx" whose 4000
// section headers all name one dynamic symbol table that fills the file,
// probed as the transition folder's listing, a click or a drop probes it
// (the file read and its symbol table searched for the entry point,
// elf::FileExportsSymbol), paired in the same run with reading the same file
// into memory alone. Printed: the median probe time, the symbols the probe
// read against the file's size, and the ratio of the plain read's time to
// the probe's. Goal: under a second per probe, and the symbols read never
// more than the file holds.

#include "BenchTools.h"
#include "platform/elf/DynamicSymbols.h"
#include "platform/testing/CraftedElf.h"

#include <benchmark/benchmark.h>

#include <elf.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace vistrel;

constexpr size_t kFileBytes = size_t(4) << 20;
constexpr uint16_t kHeaders = 4000;

// Every symbol a defined global function whose name is not the entry.
std::vector<uint8_t> CraftedPlugIn()
{
    return vistrel::testing::CraftedElfImage(kFileBytes, kHeaders, "xEffecz", vistrel::testing::CraftedSymbols::All);
}

void ProbeOfACraftedPlugIn(benchmark::State& state)
{
    std::string folder = (std::filesystem::temp_directory_path() / "vistrel-probebench-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        return state.SkipWithError("no temporary folder");
    std::string const path = folder + "/Crafted.vfx";
    std::vector<uint8_t> const image = CraftedPlugIn();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    elf::SymbolWalk walk;
    bool const found = elf::ExportsSymbol(image, "xEffect", &walk);
    bench::Pairs pairs;
    bool ok = !found;
    int round = 0;
    for (auto _ : state) {
        bench::Timing probe, read;
        auto runProbe = [&] { probe = bench::Timed([&] { ok = !elf::FileExportsSymbol(path.c_str(), "xEffect") && ok; }); };
        auto runRead = [&] {
            read = bench::Timed([&] {
                std::ifstream in(path, std::ios::binary);
                std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                ok = bytes.size() == kFileBytes && ok;
            });
        };
        if (round++ % 2 == 0)
            runProbe(), runRead();
        else
            runRead(), runProbe();
        pairs.Add(probe, read);
        state.SetIterationTime(probe.wall);
    }
    std::filesystem::remove_all(folder);
    if (!ok)
        return state.SkipWithError("the crafted file was taken for a plug-in");
    bench::Timing const mine = pairs.OursMedian();
    state.counters["probe_s"] = mine.wall;
    std::printf("\nprobe of a crafted 4 MB .vfx (%u section headers over one symbol table):\n"
                "  probe %.4f s (cpu %.4f), goal < 1 s\n"
                "  read %llu section headers and %llu symbols; the file holds at most %zu symbols\n"
                "  plain read of the file / probe: %s\n",
        unsigned(kHeaders), mine.wall, mine.cpu, static_cast<unsigned long long>(walk.sectionsRead),
        static_cast<unsigned long long>(walk.symbolsRead), kFileBytes / sizeof(Elf64_Sym), pairs.Describe().c_str());
}
BENCHMARK(ProbeOfACraftedPlugIn)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
