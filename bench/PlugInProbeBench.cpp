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

std::vector<uint8_t> CraftedPlugIn()
{
    std::vector<uint8_t> image(kFileBytes, 0);
    Elf64_Ehdr eh {};
    std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
    eh.e_ident[EI_CLASS] = ELFCLASS64;
    eh.e_ident[EI_DATA] = ELFDATA2LSB;
    eh.e_ident[EI_VERSION] = EV_CURRENT;
    eh.e_type = ET_DYN;
    eh.e_machine = EM_X86_64;
    eh.e_version = EV_CURRENT;
    eh.e_ehsize = sizeof eh;
    eh.e_shoff = sizeof eh;
    eh.e_shentsize = sizeof(Elf64_Shdr);
    eh.e_shnum = kHeaders;
    std::memcpy(image.data(), &eh, sizeof eh);
    size_t const strings = sizeof eh + size_t(kHeaders) * sizeof(Elf64_Shdr);
    size_t const table = strings + 16;
    size_t const symbols = (kFileBytes - table) / sizeof(Elf64_Sym);
    for (uint16_t i = 0; i < kHeaders; ++i) {
        Elf64_Shdr sh {};
        sh.sh_type = i + 1 < kHeaders ? SHT_DYNSYM : SHT_STRTAB;
        sh.sh_offset = i + 1 < kHeaders ? table : strings;
        sh.sh_size = i + 1 < kHeaders ? symbols * sizeof(Elf64_Sym) : 16;
        sh.sh_link = kHeaders - 1u;
        sh.sh_entsize = i + 1 < kHeaders ? sizeof(Elf64_Sym) : 0;
        std::memcpy(image.data() + sizeof eh + size_t(i) * sizeof sh, &sh, sizeof sh);
    }
    // Every symbol a defined global function whose name is not the entry.
    for (size_t k = 0; k < symbols; ++k) {
        Elf64_Sym sym {};
        sym.st_name = 1;
        sym.st_info = ELF64_ST_INFO(STB_GLOBAL, STT_FUNC);
        sym.st_shndx = 1;
        std::memcpy(image.data() + table + k * sizeof sym, &sym, sizeof sym);
    }
    std::memcpy(image.data() + strings, "\0xEffecz", 9);
    return image;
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
