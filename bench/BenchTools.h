#pragma once
// Helpers the benchmark programs share: running outside tools, the clocks,
// and paired timing (the program's path and its baseline in turn, A, B, A,
// B, so that the load of a shared machine falls on both alike).

#include <string>
#include <vector>

namespace vistrel::bench {

/// Runs the program `args[0]` (found on the PATH) with `args` and waits for
/// it; true when it ran and exited with 0.
bool RunTool(std::vector<std::string> args);

/// The same with its standard output and error discarded.
bool RunToolQuietly(std::vector<std::string> args);

/// The same keeping its standard output in `out` (its errors discarded).
bool RunToolCapture(std::vector<std::string> args, std::string& out);

/// Seconds on the monotonic wall clock.
double WallSeconds();
/// CPU seconds of the calling thread.
double ThreadCpuSeconds();
/// CPU seconds of the whole process, all its threads.
double ProcessCpuSeconds();
/// CPU seconds (user and system) of the children waited for so far.
double ChildrenCpuSeconds();

/// Busy loops, each a process of its own held to `cores` (a list of CPU
/// numbers, "4,5,6,7"), spinning until the object goes: another program
/// keeping those cores busy beside a job.
class BusyLoops {
public:
    BusyLoops(int count, const std::string& cores);
    ~BusyLoops();
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::vector<int> m_pids;
};

/// The first `count` cores this process may run on, as a list for
/// BusyLoops and taskset ("0,1").
std::string FirstCores(int count);

/// The time of one timed run.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

/// Times `work` on the calling thread: wall clock and the thread's CPU
/// clock (plus the CPU of any child process it waited for).
template <typename Work> Timing Timed(Work&& work)
{
    double const w0 = WallSeconds(), c0 = ThreadCpuSeconds(), k0 = ChildrenCpuSeconds();
    work();
    double const k1 = ChildrenCpuSeconds(), c1 = ThreadCpuSeconds(), w1 = WallSeconds();
    return { w1 - w0, (c1 - c0) + (k1 - k0) };
}

/// Times `work` by the wall clock and the CPU clock of the whole process
/// and of the child processes it waited for: for work that runs threads of
/// its own (an encoder's frame threads) or another program.
template <typename Work> Timing TimedProcess(Work&& work)
{
    double const w0 = WallSeconds(), c0 = ProcessCpuSeconds(), k0 = ChildrenCpuSeconds();
    work();
    double const k1 = ChildrenCpuSeconds(), c1 = ProcessCpuSeconds(), w1 = WallSeconds();
    return { w1 - w0, (c1 - c0) + (k1 - k0) };
}

/// The pairs of a paired comparison: each pair is one run of the program's
/// path (A) and one of its baseline (B), taken right after each other.
class Pairs {
public:
    void Add(Timing ours, Timing baseline);
    int Count() const { return int(m_ours.size()); }
    /// The median over the pairs of baseline time / our time: above 1 we
    /// are faster. By wall clock and by CPU clock.
    double WallRatio() const;
    double CpuRatio() const;
    /// The median of our and of the baseline's times.
    Timing OursMedian() const;
    Timing BaselineMedian() const;
    /// "wall 2.31x (2.10..2.52), cpu 2.40x (...)": the medians and the
    /// lowest and highest ratios of the pairs.
    std::string Describe() const;

private:
    std::vector<Timing> m_ours, m_baseline;
};

/// A job of one or more processes, run one after the other.
using Commands = std::vector<std::vector<std::string>>;

/// A paired race of two whole jobs: the pairs, and the standard output of
/// each side's untimed first run (when captured).
struct Race {
    Pairs pairs;
    std::string oursOut, theirsOut;
};

/// Runs the job `a` (Vistrel) and the job `b` (its baseline) once each
/// untimed (both must succeed: it checks them and brings their files into
/// the system's cache alike), then `count` pairs, A then B, each side timed
/// from outside as fresh processes: the wall clock around the job and the
/// children's CPU time, user and system, of every thread (from wait4).
/// Every pair is printed. False, with a line saying so, when a run failed.
bool RunPairs(const Commands& a, const Commands& b, int count, bool capture, Race& race);
/// The same for a single process on each side.
bool RunPairs(const std::vector<std::string>& a, const std::vector<std::string>& b, int count, bool capture,
    Race& race);

/// One row of the table scripts/bench prints after every benchmark has
/// run: the benchmark, what is measured, the figure, the goal and whether
/// it is met. Appended, tab-separated, to the file VISTREL_BENCH_TABLE
/// names; nothing when it is not set.
void TableRow(const std::string& benchmark, const std::string& measure, const std::string& figure,
    const std::string& goal, bool met);

/// A row of the table that carries a figure with no goal of its own (the
/// goal is stated by another row): "-" in the goal and met columns.
void TableNote(const std::string& benchmark, const std::string& measure, const std::string& figure);

/// printf into a string.
std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// "met" or "NOT met".
const char* Met(bool met);

/// Prints the medians of a race against `peer` (wall and CPU, the peer's
/// time over ours, each against `goal`) and the pairs, and adds both ratios
/// to the table under `job`. True when both meet the goal.
bool PrintRace(const char* job, const Race& race, const char* peer, double goal);

} // namespace vistrel::bench
