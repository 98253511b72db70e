// Sequential reading of a 100 MB track: through sample pointers and the page
// cache, and with plain read() of the same file, both reported in bytes per
// second of the file.

#include "engine/core/EngineState.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/samples/VPointer.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int64_t kTrackBytes = 100 * 1000 * 1000;
constexpr int64_t kSamples = kTrackBytes / 2;

// The track file, made once per run in a folder of its own and removed at exit.
const std::string& TrackFile()
{
    static const std::string path = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "vistrel-bench-XXXXXX").string();
        if (!mkdtemp(folder.data()))
            std::abort();
        std::string file = folder + "/track.S0";
        std::ofstream out(file, std::ios::binary);
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = char(i * 31);
        for (int64_t written = 0; written < kTrackBytes; written += int64_t(block.size()))
            out.write(block.data(),
                std::streamsize(std::min<int64_t>(int64_t(block.size()), kTrackBytes - written)));
        std::atexit([] { std::filesystem::remove_all(std::filesystem::path(TrackFile()).parent_path()); });
        return file;
    }();
    return path;
}

void ReadThroughSamplePointer(benchmark::State& state)
{
    vistrel::InitEngine();
    vistrel::SampleInfo* track = vistrel::CreateSample(nullptr, kSamples, 16,
        vistrel::kSampleInFile | vistrel::kSampleOpenExisting | vistrel::kSampleMono, TrackFile(), true);
    if (!track) {
        state.SkipWithError("cannot open the track file");
        vistrel::ExitEngine();
        return;
    }
    for (auto _ : state) {
        vistrel::VPointer* in
            = vistrel::CreateShortPointer(track, 0, vistrel::kPointerRead, __FILE__, __LINE__);
        float sum = 0;
        for (int64_t i = 0; i < kSamples; ++i)
            sum += vistrel::ReadFloatSample(in);
        benchmark::DoNotOptimize(sum);
        vistrel::FreeVPointer(in, __FILE__, __LINE__);
    }
    state.SetBytesProcessed(state.iterations() * kTrackBytes);
    vistrel::DeleteSample(nullptr, track);
    vistrel::ExitEngine();
}
BENCHMARK(ReadThroughSamplePointer)->Unit(benchmark::kMillisecond);

void ReadWithPlainRead(benchmark::State& state)
{
    std::vector<int16_t> buffer(32768 / 2);
    for (auto _ : state) {
        int fd = open(TrackFile().c_str(), O_RDONLY);
        float sum = 0;
        ssize_t got;
        while ((got = read(fd, buffer.data(), buffer.size() * 2)) > 0)
            for (ssize_t i = 0; i < got / 2; ++i)
                sum += float(buffer[size_t(i)]);
        benchmark::DoNotOptimize(sum);
        close(fd);
    }
    state.SetBytesProcessed(state.iterations() * kTrackBytes);
}
BENCHMARK(ReadWithPlainRead)->Unit(benchmark::kMillisecond);

} // namespace
