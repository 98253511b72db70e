// vistrel_midi_header_bench: what a Standard MIDI File whose header declares
// 65535 tracks over the one track it holds (26 bytes in all) costs the
// program's reader, against the same file with a header that declares the
// one track. Each run is a fresh vistrel_midi_header_job (beside this
// program), measured from outside: its peak resident memory (ru_maxrss,
// from wait4) and its wall time. Runs by itself:
//
//   build/<release>/bench/vistrel_midi_header_bench
//
// VISTREL_BENCH_DATA names the folder for the two files (default:
// vistrel-bench in the temporary folder), VISTREL_MIDI_RUNS the runs of
// each file (default 5). Goal: the damaged file's peak under 50 MB, and
// within 2 MB of the sound one's.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Run {
    double peakMb = 0;
    double seconds = 0;
    bool ok = false;
};

// One fresh run of the job on `file`.
Run RunJob(const std::string& job, const std::string& file)
{
    Run run;
    auto const start = std::chrono::steady_clock::now();
    pid_t const child = fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        execl(job.c_str(), job.c_str(), file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMb = double(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace

int main()
{
    const char* data = std::getenv("VISTREL_BENCH_DATA");
    fs::path const folder = fs::path(data ? data : (fs::temp_directory_path() / "vistrel-bench").string()) / "midi";
    fs::create_directories(folder);
    const char* runsText = std::getenv("VISTREL_MIDI_RUNS");
    int const runs = std::max(1, runsText ? std::atoi(runsText) : 5);
    std::string const job = (fs::canonical("/proc/self/exe").parent_path() / "vistrel_midi_header_job").string();

    // MThd, format 1, the declared tracks, division 96; one MTrk holding
    // only its end.
    auto file = [&](const char* name, unsigned char high, unsigned char low) {
        std::string const path = (folder / name).string();
        unsigned char const bytes[26] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, high, low, 0, 0x60, 'M', 'T', 'r', 'k',
            0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00 };
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
        return path;
    };
    std::string const damaged = file("declares-65535.mid", 0xFF, 0xFF), sound = file("declares-1.mid", 0, 1);

    std::vector<double> damagedPeak, soundPeak, damagedTime, soundTime;
    for (int i = 0; i < runs; ++i) {
        Run const a = RunJob(job, damaged), b = RunJob(job, sound);
        if (!a.ok || !b.ok) {
            std::fprintf(stderr, "the job failed (%s)\n", job.c_str());
            return 1;
        }
        damagedPeak.push_back(a.peakMb), damagedTime.push_back(a.seconds);
        soundPeak.push_back(b.peakMb), soundTime.push_back(b.seconds);
    }
    double const peak = Median(damagedPeak), base = Median(soundPeak);
    bool const met = peak < 50.0 && peak - base <= 2.0;
    std::printf("== a 26-byte MIDI file declaring 65535 tracks, %d runs\n", runs);
    std::printf("  peak memory: %.1f MB (the same file declaring 1 track: %.1f MB); goal < 50 MB and within 2 MB: %s\n",
        peak, base, met ? "met" : "NOT met");
    std::printf("  wall time: %.3f s (declaring 1 track: %.3f s)\n", Median(damagedTime), Median(soundTime));
    return met ? 0 : 1;
}
