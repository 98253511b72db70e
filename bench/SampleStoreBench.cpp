// Sequential reading of a 100 MB 16-bit track, side by side in one run:
//   read()        plain read() of the track file into a buffer (the baseline);
//   per-sample    one ReadFloatSample call per sample through a sample pointer;
//   run float     ReadFloatSamples through a sample pointer, 8192 at a time;
//   run short     ReadShortSamples the same way.
// Every variant sums the samples into eight independent accumulators in the
// same order, so that the read path, not a chain of additions, sets the
// speed, and all four sums must agree bit for bit. The passes are paired:
// every round runs read() and the three variants right after each other (the
// order turning from round to round), each timed by wall clock and by the
// thread's CPU clock; a variant's ratio is the median over the rounds of
// read() time / its time, printed by both clocks. Goals: run >= 0.9,
// per-sample >= 0.5.

#include "BenchTools.h"
#include "engine/core/EngineState.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/samples/VPointer.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int64_t kTrackBytes = 100 * 1000 * 1000;
constexpr int64_t kSamples = kTrackBytes / 2;
constexpr int64_t kChunk = 8192; // samples per run call
constexpr int64_t kReadBytes = 32768; // bytes per read() call, a page of the cache

// The track file, in a folder of its own, made on first use and removed
// when the program ends (the object owns the path it removes).
class BenchTrackFile {
public:
    BenchTrackFile()
    {
        std::string folder = (std::filesystem::temp_directory_path() / "vistrel-bench-XXXXXX").string();
        if (!mkdtemp(folder.data()))
            std::abort();
        m_folder = folder;
        m_file = (m_folder / "track.S0").string();
        std::ofstream out(m_file, std::ios::binary);
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = char(i * 31 + (i >> 9));
        for (int64_t written = 0; written < kTrackBytes; written += int64_t(block.size()))
            out.write(block.data(),
                std::streamsize(std::min<int64_t>(int64_t(block.size()), kTrackBytes - written)));
    }
    ~BenchTrackFile()
    {
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }
    BenchTrackFile(const BenchTrackFile&) = delete;
    BenchTrackFile& operator=(const BenchTrackFile&) = delete;

    const std::string& Path() const { return m_file; }

private:
    std::filesystem::path m_folder;
    std::string m_file;
};

const std::string& TrackFile()
{
    static BenchTrackFile file;
    return file.Path();
}

// Eight independent running sums; sample i goes to sum i % 8.
struct Sums {
    std::array<float, 8> s {};

    template <typename T> void Add(const T* x, int64_t n)
    {
        int64_t i = 0;
        for (; i + 8 <= n; i += 8)
            for (int k = 0; k < 8; ++k)
                s[size_t(k)] += float(x[i + k]);
        for (int k = 0; i < n; ++i, ++k)
            s[size_t(k)] += float(x[i]);
    }
    bool operator==(const Sums& other) const { return std::memcmp(s.data(), other.s.data(), sizeof s) == 0; }
};

Sums PlainRead(const std::string& path)
{
    static std::vector<int16_t> buffer(kReadBytes / 2);
    Sums sums;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        std::abort();
    ssize_t got;
    while ((got = read(fd, buffer.data(), buffer.size() * 2)) > 0)
        sums.Add(buffer.data(), got / 2);
    close(fd);
    return sums;
}

Sums PerSample(vistrel::SampleInfo* track)
{
    // The sums in locals, so that they stay in registers across the calls.
    float s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0;
    vistrel::VPointer* in = vistrel::CreateShortPointer(track, 0, vistrel::kPointerRead, __FILE__, __LINE__);
    for (int64_t i = 0; i < kSamples; i += 8) {
        s0 += vistrel::ReadFloatSample(in);
        s1 += vistrel::ReadFloatSample(in);
        s2 += vistrel::ReadFloatSample(in);
        s3 += vistrel::ReadFloatSample(in);
        s4 += vistrel::ReadFloatSample(in);
        s5 += vistrel::ReadFloatSample(in);
        s6 += vistrel::ReadFloatSample(in);
        s7 += vistrel::ReadFloatSample(in);
    }
    vistrel::FreeVPointer(in, __FILE__, __LINE__);
    Sums sums;
    sums.s = { s0, s1, s2, s3, s4, s5, s6, s7 };
    return sums;
}

template <typename T, typename Reader> Sums Runs(vistrel::SampleInfo* track, Reader reader)
{
    static std::vector<T> buffer(kChunk);
    Sums sums;
    vistrel::VPointer* in = vistrel::CreateShortPointer(track, 0, vistrel::kPointerRead, __FILE__, __LINE__);
    for (int64_t at = 0; at < kSamples; at += kChunk) {
        int64_t const n = reader(in, buffer.data(), std::min(kChunk, kSamples - at));
        sums.Add(buffer.data(), n);
    }
    vistrel::FreeVPointer(in, __FILE__, __LINE__);
    return sums;
}

void SampleAccessVsRead(benchmark::State& state)
{
    std::string const& path = TrackFile();
    vistrel::InitEngine();
    vistrel::SampleInfo* track = vistrel::CreateSample(nullptr, kSamples, 16,
        vistrel::kSampleInFile | vistrel::kSampleOpenExisting | vistrel::kSampleMono, path, true);
    if (!track) {
        state.SkipWithError("cannot open the track file");
        vistrel::ExitEngine();
        return;
    }
    PlainRead(path); // the file in the system's cache
    vistrel::bench::Pairs pairs[3]; // per-sample, run float, run short, each against read()
    bool same = true;
    int round = 0;
    for (auto _ : state) {
        Sums sums[4];
        vistrel::bench::Timing times[4];
        auto run = [&](int k) {
            times[k] = vistrel::bench::Timed([&] {
                switch (k) {
                case 0: sums[0] = PlainRead(path); break;
                case 1: sums[1] = PerSample(track); break;
                case 2: sums[2] = Runs<float>(track, vistrel::ReadFloatSamples); break;
                default: sums[3] = Runs<int16_t>(track, vistrel::ReadShortSamples); break;
                }
            });
        };
        // read(), A, B, C then C, B, A, read(): each variant sits as near to
        // the baseline on one round as it sits far on the next.
        if (round % 2 == 0)
            for (int k = 0; k < 4; ++k)
                run(k);
        else
            for (int k = 3; k >= 0; --k)
                run(k);
        ++round;
        for (int k = 0; k < 3; ++k)
            pairs[k].Add(times[k + 1], times[0]);
        benchmark::DoNotOptimize(sums[0].s.data());
        same = same && sums[0] == sums[1] && sums[0] == sums[2] && sums[0] == sums[3];
    }
    vistrel::DeleteSample(nullptr, track);
    vistrel::ExitEngine();
    if (!same) {
        state.SkipWithError("the sums of the variants differ");
        return;
    }
    auto const rate = [](double seconds) { return double(kTrackBytes) / seconds / 1e9; };
    state.counters["read_GBps"] = rate(pairs[0].BaselineMedian().wall);
    state.counters["sample_GBps"] = rate(pairs[0].OursMedian().wall);
    state.counters["runf_GBps"] = rate(pairs[1].OursMedian().wall);
    state.counters["runs_GBps"] = rate(pairs[2].OursMedian().wall);
    state.counters["sample/read"] = pairs[0].CpuRatio();
    state.counters["runf/read"] = pairs[1].CpuRatio();
    state.counters["runs/read"] = pairs[2].CpuRatio();
    std::printf("sample store vs read(), read() time / variant time:\n"
                "  per-sample (goal 0.5): %s\n  run float (goal 0.9): %s\n  run short (goal 0.9): %s\n",
        pairs[0].Describe().c_str(), pairs[1].Describe().c_str(), pairs[2].Describe().c_str());
}
BENCHMARK(SampleAccessVsRead)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
