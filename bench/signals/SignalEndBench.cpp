// vistrel_signal_bench: how long the program takes to end after the session
// sends it SIGTERM, SIGHUP or SIGINT while a long job runs. The job
// (vistrel_signal_job, which must lie beside it) is the whole program with
// its windows, as the signal tests drive it: the slideshow saved, the job
// started through its windows, and half a second into the job the process
// sends itself the signal and notes the moment (CLOCK_MONOTONIC). The job
// stops as the user's Escape stops it, the windows close and the process
// exits with 0; the figure of a run is the time from the signal to the exit
// the driver sees (it looks every 10 ms). Each job runs VISTREL_SIGNAL_RUNS
// times (5 unless set), one fresh process each; the figures are the median
// and the largest of the runs. The goal: under 5 s, both, on an idle
// machine. There is no peer: the figures are the program's own.

#include "../BenchTools.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vistrel::bench;

extern char** environ;

namespace {

constexpr double kGoalSeconds = 5.0;
// How long one run (start, job, signal, end) may take before it is ended.
constexpr double kRunDeadlineSeconds = 300.0;

// The long jobs, by the name of the case the job program runs (its job and
// its signal).
struct SignalJob {
    const char* caseName;
    const char* what;
};

const SignalJob kSignalJobs[] = {
    { "SongPass", "song wizard pass, SIGTERM" },
    { "RecordTake", "record take, SIGTERM" },
    { "Export", "AVI export, SIGHUP" },
    { "CdCopy", "CD track copy, SIGINT" },
    { "FtpDownload", "FTP download, SIGTERM" },
    { "Upload", "web publishing upload, SIGHUP" },
};

// The runs' folder: "signals" in the benchmarks' data folder
// ($VISTREL_BENCH_DATA, else "vistrel-bench" in the temporary folder).
fs::path RunsFolder()
{
    const char* given = std::getenv("VISTREL_BENCH_DATA");
    return (given && *given ? fs::path(given) : fs::temp_directory_path() / "vistrel-bench") / "signals";
}

double MonotonicSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One run of the job `caseName` in the fresh folder `folder`: the seconds
// from the signal to the exit, or -1 when the run failed (its errors are
// printed).
double OneRun(const fs::path& job, const char* caseName, const fs::path& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::path const errors = folder / "errors.txt";
    // What this process printed stays its own, not the child's too.
    std::fflush(nullptr);
    pid_t const pid = fork();
    if (pid == 0) {
        setenv("VISTREL_HOME", folder.c_str(), 1);
        setenv("VISTREL_JOB_SIGNAL_FOLDER", folder.c_str(), 1);
        setenv("VISTREL_JOB_SIGNAL_CASE", caseName, 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        unsetenv("VISTREL_TEST_QPA_PLATFORM");
        if (!freopen(errors.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout))
            _exit(126);
        execl(job.c_str(), job.c_str(), "--gtest_filter=LongJobSignalsChild.*", "--gtest_brief=1",
            static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid < 0)
        return -1;
    // A run that never signals (the job not reached) or never ends is
    // ended after the deadline and counts as failed.
    double const deadline = MonotonicSeconds() + kRunDeadlineSeconds;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (MonotonicSeconds() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            std::fprintf(stderr, "signals: %s: still running %.0f s on\n", caseName, kRunDeadlineSeconds);
            return -1;
        }
        usleep(10000);
    }
    double const ended = MonotonicSeconds();
    std::string const signalled = ReadWhole(folder / "signalled-at.txt");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || signalled.empty()) {
        std::fprintf(stderr, "signals: %s: the run failed (%s)\n%s\n", caseName,
            signalled.empty() ? "no signal was sent" : "its checks failed or it did not end with 0",
            ReadWhole(errors).c_str());
        return -1;
    }
    return ended - std::stod(signalled) / 1000.0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t const n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    fs::path const job = fs::canonical("/proc/self/exe").parent_path() / "vistrel_signal_job";
    const char* given = std::getenv("VISTREL_SIGNAL_RUNS");
    int const runs = std::max(1, given && *given ? std::atoi(given) : 5);
    fs::path const folder = RunsFolder();
    std::printf("the time from the signal to the program's end, %d runs a job, goal under %.0f s\n", runs,
        kGoalSeconds);
    bool met = true;
    for (const SignalJob& signalJob : kSignalJobs) {
        // Only the jobs named on the command line, when any are.
        if (argc > 1 && std::find_if(argv + 1, argv + argc, [&](const char* name) {
                return std::string(name) == signalJob.caseName;
            }) == argv + argc)
            continue;
        std::vector<double> seconds;
        for (int run = 0; run < runs; ++run) {
            double const took = OneRun(job, signalJob.caseName, folder / signalJob.caseName);
            if (took < 0)
                break;
            seconds.push_back(took);
        }
        fs::remove_all(folder / signalJob.caseName);
        if (int(seconds.size()) != runs) {
            TableRow("signals", signalJob.what, "a run failed", Text("< %.0f s", kGoalSeconds), false);
            met = false;
            continue;
        }
        double const median = Median(seconds);
        double const largest = *std::max_element(seconds.begin(), seconds.end());
        bool const ok = median < kGoalSeconds && largest < kGoalSeconds;
        met = met && ok;
        std::string each;
        for (double s : seconds)
            each += Text("%s%.2f", each.empty() ? "" : " ", s);
        std::printf("%-32s median %.2f s, largest %.2f s (%s): %s\n", signalJob.what, median, largest, each.c_str(),
            Met(ok));
        TableRow("signals", Text("%s: median, largest of %d", signalJob.what, runs),
            Text("%.2f s, %.2f s", median, largest), Text("< %.0f s", kGoalSeconds), ok);
    }
    return met ? 0 : 1;
}
