/*
 * Starts outside programs with fork and exec, reads the clocks, and turns paired runs into speed
 * ratios. RunPairs runs both jobs once untimed, then times them in turn and collects the timings
 * in the race; PrintRace reduces these to medians, compares them with the goal and appends rows to
 * the table file. The system counts a child's CPU time only once the child has been waited for, so
 * the runners wait before they return. Ratios are baseline time over our time, so above 1 ours is
 * faster.
 */
#include "BenchTools.h"

#include <fcntl.h>
#include <sched.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace vistrel::bench {

BusyLoops::BusyLoops(int count, const std::string& cores)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (size_t at = 0; at < cores.size();) {
        // Without a further comma find gives npos, and min cuts that to the end of the list. "4,5"
        // yields "4" from 0 to 1, then "5" from 2 to 3, and the next start, 4, ends the loop.
        size_t const end = std::min(cores.find(',', at), cores.size());
        CPU_SET(std::atoi(cores.substr(at, end - at).c_str()), &set);
        at = end + 1;
    }
    for (int i = 0; i < count; ++i) {
        pid_t const pid = fork();
        if (pid == 0) {
            // Called in the child, where 0 means the calling process, so the benchmark's own
            // affinity is unchanged.
            sched_setaffinity(0, sizeof set, &set);
            // A count the compiler must keep: the loop cannot be dropped.
            volatile unsigned long n = 0;
            for (;;)
                n = n + 1;
        }
        if (pid > 0)
            m_pids.push_back(pid);
    }
}

BusyLoops::~BusyLoops()
{
    // All are killed before the first wait, so none spins on while another is reaped. Waiting also
    // adds their CPU time to ChildrenCpuSeconds, so an object that goes inside a timed section is
    // counted in it.
    for (int pid : m_pids)
        kill(pid, SIGKILL);
    for (int pid : m_pids)
        waitpid(pid, nullptr, 0);
}

std::string FirstCores(int count)
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    sched_getaffinity(0, sizeof cpus, &cpus);
    std::string list;
    int taken = 0;
    // Core numbers come from the affinity mask: if 2, 3 and 6 are allowed, a count of 2 gives
    // "2,3". The list is shorter when fewer cores are allowed.
    for (int c = 0; c < CPU_SETSIZE && taken < count; ++c)
        if (CPU_ISSET(c, &cpus)) {
            list += (taken ? "," : "") + std::to_string(c);
            ++taken;
        }
    return list;
}

namespace {

bool Run(std::vector<std::string>& args, bool quiet)
{
    if (args.empty())
        return false;
    pid_t const pid = fork();
    if (pid == 0) {
        if (quiet) {
            int const null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
        }
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit leaves out the exit handlers and the buffered
        // output copied from the parent, and the non-zero status makes the caller see a failure.
        _exit(127);
    }
    int status = 0;
    // The pid is tested first: after a failed fork it is -1, and waitpid would take that to mean
    // any child.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Clock(clockid_t id)
{
    timespec t {};
    clock_gettime(id, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t const n = v.size();
    // An odd count gives the middle value, an even one the mean of the middle two: 1, 2, 3, 4
    // gives 2.5.
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

} // namespace

bool RunTool(std::vector<std::string> args) { return Run(args, false); }

bool RunToolCapture(std::vector<std::string> args, std::string& out)
{
    out.clear();
    int pipeEnds[2];
    if (args.empty() || pipe(pipeEnds) != 0)
        return false;
    pid_t const pid = fork();
    if (pid == 0) {
        int const null = open("/dev/null", O_WRONLY);
        dup2(pipeEnds[1], 1);
        dup2(null, 2);
        close(pipeEnds[0]);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // The parent's copy of the write end must be closed, or read would never report the end of the
    // output.
    close(pipeEnds[1]);
    char buffer[65536];
    ssize_t n;
    // Read to the end before waiting: a child with more output than the pipe holds would block in
    // its write and never exit.
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
bool RunToolQuietly(std::vector<std::string> args) { return Run(args, true); }

double WallSeconds() { return Clock(CLOCK_MONOTONIC); }
double ThreadCpuSeconds() { return Clock(CLOCK_THREAD_CPUTIME_ID); }
double ProcessCpuSeconds() { return Clock(CLOCK_PROCESS_CPUTIME_ID); }

double ChildrenCpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_CHILDREN, &u);
    auto const seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

void Pairs::Add(Timing ours, Timing baseline)
{
    m_ours.push_back(ours);
    m_baseline.push_back(baseline);
}

double Pairs::WallRatio() const
{
    std::vector<double> r;
    // A pair in which our time is 0 is left out, as it has no ratio; the wall and CPU medians may
    // therefore rest on different pairs.
    for (size_t i = 0; i < m_ours.size(); ++i)
        if (m_ours[i].wall > 0)
            r.push_back(m_baseline[i].wall / m_ours[i].wall);
    return Median(r);
}

double Pairs::CpuRatio() const
{
    std::vector<double> r;
    for (size_t i = 0; i < m_ours.size(); ++i)
        if (m_ours[i].cpu > 0)
            r.push_back(m_baseline[i].cpu / m_ours[i].cpu);
    return Median(r);
}

Timing Pairs::OursMedian() const
{
    std::vector<double> w, c;
    for (const Timing& t : m_ours)
        w.push_back(t.wall), c.push_back(t.cpu);
    return { Median(w), Median(c) };
}

Timing Pairs::BaselineMedian() const
{
    std::vector<double> w, c;
    for (const Timing& t : m_baseline)
        w.push_back(t.wall), c.push_back(t.cpu);
    return { Median(w), Median(c) };
}

std::string Pairs::Describe() const
{
    double lowWall = 1e300, highWall = 0, lowCpu = 1e300, highCpu = 0;
    for (size_t i = 0; i < m_ours.size(); ++i) {
        if (m_ours[i].wall > 0) {
            lowWall = std::min(lowWall, m_baseline[i].wall / m_ours[i].wall);
            highWall = std::max(highWall, m_baseline[i].wall / m_ours[i].wall);
        }
        if (m_ours[i].cpu > 0) {
            lowCpu = std::min(lowCpu, m_baseline[i].cpu / m_ours[i].cpu);
            highCpu = std::max(highCpu, m_baseline[i].cpu / m_ours[i].cpu);
        }
    }
    char text[200];
    std::snprintf(text, sizeof text, "wall %.2fx (%.2f..%.2f), cpu %.2fx (%.2f..%.2f) over %d pairs", WallRatio(),
        lowWall, highWall, CpuRatio(), lowCpu, highCpu, Count());
    return text;
}

bool RunPairs(const Commands& a, const Commands& b, int count, bool capture, Race& race)
{
    auto run = [&](const Commands& commands, std::string& out) {
        bool ok = true;
        Timing const t = TimedProcess([&] {
            // After the first failure the remaining commands are skipped, and negative times mark
            // the run as failed. Each captured command clears `out` first, so a job of several
            // commands leaves only the last one's output.
            for (const std::vector<std::string>& command : commands)
                if (ok)
                    ok = capture ? RunToolCapture(command, out) : RunToolQuietly(command);
        });
        return ok ? t : Timing { -1, -1 };
    };
    if (run(a, race.oursOut).wall < 0 || run(b, race.theirsOut).wall < 0) {
        std::printf("  a run failed\n");
        return false;
    }
    std::string ignored;
    for (int p = 0; p < count; ++p) {
        // Output of the timed runs goes to a scratch string, so the race keeps that of the untimed
        // run. It is still captured, so that timed and untimed runs do the same work.
        Timing const ours = run(a, ignored);
        Timing const theirs = run(b, ignored);
        if (ours.wall < 0 || theirs.wall < 0) {
            std::printf("  a run failed\n");
            return false;
        }
        std::printf("  pair %d: Vistrel wall %7.3f s cpu %7.3f s | peer wall %7.3f s cpu %7.3f s\n", p + 1,
            ours.wall, ours.cpu, theirs.wall, theirs.cpu);
        std::fflush(stdout);
        race.pairs.Add(ours, theirs);
    }
    return true;
}

bool RunPairs(const std::vector<std::string>& a, const std::vector<std::string>& b, int count, bool capture,
    Race& race)
{
    return RunPairs(Commands { a }, Commands { b }, count, capture, race);
}

namespace {

void AppendRow(const std::string& line)
{
    const char* path = std::getenv("VISTREL_BENCH_TABLE");
    if (!path || !*path)
        return;
    // Opened for appending and closed again for each row, so benchmark programs run one after
    // another add to the same file.
    if (FILE* table = std::fopen(path, "a")) {
        std::fputs(line.c_str(), table);
        std::fclose(table);
    }
}

} // namespace

void TableRow(const std::string& benchmark, const std::string& measure, const std::string& figure,
    const std::string& goal, bool met)
{
    AppendRow(benchmark + "\t" + measure + "\t" + figure + "\t" + goal + "\t" + (met ? "met" : "NOT met") + "\n");
}

void TableNote(const std::string& benchmark, const std::string& measure, const std::string& figure)
{
    AppendRow(benchmark + "\t" + measure + "\t" + figure + "\t-\t-\n");
}

std::string Text(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 511 characters and the closing null.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

const char* Met(bool met) { return met ? "met" : "NOT met"; }

bool PrintRace(const char* job, const Race& race, const char* peer, double goal)
{
    Timing const o = race.pairs.OursMedian(), t = race.pairs.BaselineMedian();
    // This is the ratio of the medians, while Describe gives the median of the ratios. Ours 1, 2,
    // 3 against 4, 4, 9 gives 4 / 2 = 2 here, but the pair ratios 4, 2, 3 have the median 3. The
    // goal is judged by the figure here.
    double const wallRatio = t.wall / o.wall, cpuRatio = t.cpu / o.cpu;
    std::printf("  median wall: Vistrel %.3f s, %s %.3f s, %s/Vistrel %.2fx (goal >= %.2fx: %s)\n", o.wall, peer,
        t.wall, peer, wallRatio, goal, Met(wallRatio >= goal));
    std::printf("  median cpu:  Vistrel %.3f s, %s %.3f s, %s/Vistrel %.2fx (goal >= %.2fx: %s)\n", o.cpu, peer, t.cpu,
        peer, cpuRatio, goal, Met(cpuRatio >= goal));
    std::printf("  per pair: %s\n", race.pairs.Describe().c_str());
    std::fflush(stdout);
    TableRow(job, Text("wall, %s / Vistrel", peer), Text("%.2f", wallRatio), Text(">= %.2f", goal), wallRatio >= goal);
    TableRow(job, Text("cpu, %s / Vistrel", peer), Text("%.2f", cpuRatio), Text(">= %.2f", goal), cpuRatio >= goal);
    return wallRatio >= goal && cpuRatio >= goal;
}

} // namespace vistrel::bench
