// vistrel_process_bench: the destructive processes and the range edits of
// a wave project timed as whole processes against sox doing the same work:
//
//   build/<release>/bench/vistrel_process_bench [reverse] [normalize] [resample] [stretch]
//       [delete] [extract] [paste]
//
// (every job when none is named; vistrel_process_job and vistrel_range_job
// must lie beside it). The source of the processes is 5 minutes of 16-bit
// stereo 44.1 kHz made with sox (two sines under pink noise), large enough
// to be a file-backed (HD) wave project; the range edits work on 10 minutes
// of the same. VISTREL_BENCH_DATA names the folder (default vistrel-bench in
// the temporary folder), VISTREL_AUDIO_PAIRS the pairs (default 5).
//
// Each job: one untimed run of each side (both outputs exist; the format and
// sample chunks of the reversal and of the range edits are compared byte
// for byte with sox's), then the pairs, A (Vistrel) then B (sox), each a
// fresh process timed from outside by wall clock and CPU time.
//
// Reverse, normalize and the range edits work in place, as a user's wave
// file opened in the program does (it is opened as it lies on the disk, not
// copied, and saved in place): before each of Vistrel's runs, untimed, the
// source is copied to Vistrel's output file (a reflink where the file system
// gives one, else copy_file_range in the kernel) and synced, so that it lies
// on the disk as a user's file does, and the run edits that copy, as the
// user edits the file. sox reads the source and writes a new
// file; both end with the edited samples in a file of their own. The
// peers:
//   reverse    sox in.wav out.wav reverse
//   normalize  sox in.wav out.wav norm -0.07   (0x7F00 is -0.068 dBFS)
//   resample   sox in.wav -r 22050 out.wav rate -q   (by 0.5, linear as ours)
//   stretch    sox in.wav out.wav tempo 1.25
//   delete     sox in.wav out.wav trim 0 =60 =120
//                (the first 60 s, then from 120 s on: [60 s, 120 s) gone)
//   extract    sox in.wav out.wav trim 60 =120
//   paste      sox -D "|sox in.wav -p trim 0 =30" "|sox in.wav -p trim 60 =120"
//                  "|sox in.wav -p trim 30" -b 16 out.wav
//                (the file cut at 30 s with [60 s, 120 s) between: the
//                paste of a copy of that range at 30 s; -p hands each piece
//                on as sox's own 32-bit data, the outer sox joins them and
//                writes 16 bits, -D without dither as the pieces hold 16-bit
//                samples)
// Goals (sox / Vistrel, wall and CPU): reverse and normalize at least
// 1 / 1.5 (within 1.5x of sox), resample and stretch at least 1, each range
// edit at least 0.5 (within 2x of sox's whole job).

#include "../BenchTools.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using namespace vistrel::bench;
namespace fs = std::filesystem;

fs::path g_tools;

// The bytes of the first RIFF chunk `id` of a file, empty when none.
std::string Chunk(const std::string& path, const char* id)
{
    std::ifstream in(path, std::ios::binary);
    std::string const file { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    for (size_t at = 12; at + 8 <= file.size();) {
        uint32_t size = 0;
        std::memcpy(&size, file.data() + at + 4, 4);
        if (file.compare(at, 4, id) == 0)
            return file.substr(at + 8, size);
        at += 8 + size + (size & 1);
    }
    return {};
}

// `to` becomes a copy of `from` without the bytes passing through this
// process: a reflink where the file system shares blocks, else the kernel's
// copy_file_range; then synced. False when the copy could not be made.
bool CopyForEdit(const std::string& from, const std::string& to)
{
    int const in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    int const out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool copied = out >= 0 && ::ioctl(out, FICLONE, in) == 0;
    if (out >= 0 && !copied) {
        copied = true;
        for (;;) {
            ssize_t const n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
            if (n == 0)
                break;
            if (n < 0 && errno != EINTR) {
                copied = false;
                break;
            }
        }
    }
    // On the disk, as a user's file is before it is opened: writing the copy
    // back is not the job's work.
    if (out >= 0 && copied && ::fsync(out) != 0)
        copied = false;
    if (out >= 0 && ::close(out) != 0)
        copied = false;
    ::close(in);
    return copied;
}

// The format and the samples are the same; the program's own chunks after
// the samples (markers, loop and project data) are not sox's concern.
bool Same(const std::string& a, const std::string& b)
{
    return !Chunk(a, "data").empty() && Chunk(a, "fmt ") == Chunk(b, "fmt ") && Chunk(a, "data") == Chunk(b, "data");
}

bool Job(const std::string& job, const std::string& input, const fs::path& folder, int pairs)
{
    std::string const ours = (folder / ("vistrel-" + job + ".wav")).string();
    std::string const theirs = (folder / ("sox-" + job + ".wav")).string();
    bool const rangeEdit = job == "delete" || job == "extract" || job == "paste";
    bool const inPlace = rangeEdit || job == "reverse" || job == "normalize";
    std::vector<std::string> a { (g_tools / (rangeEdit ? "vistrel_range_job" : "vistrel_process_job")).string(),
        job };
    if (inPlace)
        a.push_back(ours);
    else
        a.insert(a.end(), { input, ours });
    std::vector<std::string> b { "sox", input };
    double goal = 1.0;
    if (rangeEdit) {
        goal = 0.5;
        if (job == "delete")
            b.insert(b.end(), { theirs, "trim", "0", "=60", "=120" });
        else if (job == "extract")
            b.insert(b.end(), { theirs, "trim", "60", "=120" });
        else
            b = { "sox", "-D", "|sox " + input + " -p trim 0 =30", "|sox " + input + " -p trim 60 =120",
                "|sox " + input + " -p trim 30", "-b", "16", theirs };
    } else if (job == "reverse") {
        b.insert(b.end(), { theirs, "reverse" });
        goal = 1.0 / 1.5;
    } else if (job == "normalize") {
        b.insert(b.end(), { theirs, "norm", "-0.07" });
        goal = 1.0 / 1.5;
    } else if (job == "resample") {
        b.insert(b.end(), { "-r", "22050", theirs, "rate", "-q" });
    } else {
        b.insert(b.end(), { theirs, "tempo", "1.25" });
    }
    std::printf("\n== %s, %s 16-bit stereo, %d pairs (A = %s, B = sox)\n", job.c_str(), rangeEdit ? "10 min" : "5 min",
        pairs, rangeEdit ? "vistrel_range_job" : "vistrel_process_job");
    std::fflush(stdout);
    auto run = [](const std::vector<std::string>& command) {
        bool ok = false;
        Timing const t = TimedProcess([&] { ok = RunToolQuietly(command); });
        return ok ? t : Timing { -1, -1 };
    };
    // Vistrel's run edits a fresh copy of the source in place (made untimed),
    // opened for the first time: the files the program kept beside the last
    // one (its project file and overview) go with it.
    auto const besides = [&] {
        std::error_code ignored;
        for (const char* extension : { ".HDP", ".H0" })
            fs::remove(fs::path(ours).replace_extension(extension), ignored);
    };
    auto runOurs = [&] {
        besides();
        if (inPlace && !CopyForEdit(input, ours))
            return Timing { -1, -1 };
        return run(a);
    };
    if (runOurs().wall < 0 || run(b).wall < 0) {
        std::printf("  a run failed\n");
        return false;
    }
    bool identical = true;
    bool const compared = job == "reverse" || rangeEdit;
    if (compared) {
        identical = Same(ours, theirs);
        std::printf("  Vistrel's %s against sox's: format and samples %s\n", job.c_str(),
            identical ? "byte-identical" : "DIFFERENT");
    }
    Pairs race;
    for (int p = 0; p < pairs; ++p) {
        Timing const o = runOurs();
        Timing const t = run(b);
        if (o.wall < 0 || t.wall < 0) {
            std::printf("  a run failed\n");
            return false;
        }
        std::printf("  pair %d: Vistrel wall %7.3f s cpu %7.3f s | sox wall %7.3f s cpu %7.3f s\n", p + 1, o.wall,
            o.cpu, t.wall, t.cpu);
        std::fflush(stdout);
        race.Add(o, t);
    }
    Timing const o = race.OursMedian(), t = race.BaselineMedian();
    double const wallRatio = t.wall / o.wall, cpuRatio = t.cpu / o.cpu;
    std::printf("  median wall: Vistrel %.3f s, sox %.3f s, sox/Vistrel %.2fx (goal >= %.2fx: %s)\n", o.wall, t.wall,
        wallRatio, goal, Met(wallRatio >= goal));
    std::printf("  median cpu:  Vistrel %.3f s, sox %.3f s, sox/Vistrel %.2fx (goal >= %.2fx: %s)\n", o.cpu, t.cpu,
        cpuRatio, goal, Met(cpuRatio >= goal));
    std::fflush(stdout);
    TableRow(job, "wall, sox / Vistrel", Text("%.2f", wallRatio), Text(">= %.2f", goal), wallRatio >= goal);
    TableRow(job, "cpu, sox / Vistrel", Text("%.2f", cpuRatio), Text(">= %.2f", goal), cpuRatio >= goal);
    if (compared)
        TableRow(job, "samples against sox's", identical ? "identical" : "different", "identical", identical);
    fs::remove(ours);
    fs::remove(theirs);
    besides();
    return identical && wallRatio >= goal && cpuRatio >= goal;
}

} // namespace

int main(int argc, char** argv)
{
    const char* pairsText = std::getenv("VISTREL_AUDIO_PAIRS");
    int const pairs = pairsText && *pairsText ? std::max(1, std::atoi(pairsText)) : 5;
    g_tools = fs::canonical("/proc/self/exe").parent_path();
    for (const char* tool : { "vistrel_process_job", "vistrel_range_job" })
        if (!fs::exists(g_tools / tool)) {
            std::fprintf(stderr, "%s is missing (cmake -DVISTREL_BENCH=ON builds it)\n", tool);
            return 2;
        }
    const char* data = std::getenv("VISTREL_BENCH_DATA");
    fs::path const folder = (data && *data ? fs::path(data) : fs::temp_directory_path() / "vistrel-bench") / "process";
    fs::create_directories(folder);
    // The sources: 5 minutes for the processes, 10 for the range edits.
    std::string const input = (folder / "in.wav").string(), longInput = (folder / "in10.wav").string();
    for (auto [path, seconds] : { std::pair { input, "300" }, std::pair { longInput, "600" } })
        if (!fs::exists(path)
            && !RunToolQuietly({ "sox", "-D", "-n", "-b", "16", "-c", "2", "-r", "44100", path, "synth", seconds,
                "sine", "300", "sine", "500", "pinknoise", "vol", "0.3" })) {
            std::fprintf(stderr, "the source could not be made\n");
            return 2;
        }
    std::vector<std::string> wanted(argv + 1, argv + argc);
    if (wanted.empty())
        wanted = { "reverse", "normalize", "resample", "stretch", "delete", "extract", "paste" };
    bool all = true;
    for (const std::string& job : wanted) {
        bool const rangeEdit = job == "delete" || job == "extract" || job == "paste";
        if (job != "reverse" && job != "normalize" && job != "resample" && job != "stretch" && !rangeEdit) {
            std::fprintf(stderr, "unknown job %s (reverse, normalize, resample, stretch, delete, extract, paste)\n",
                job.c_str());
            return 2;
        }
        bool const met = Job(job, rangeEdit ? longInput : input, folder, pairs);
        std::printf("  %s: %s\n", job.c_str(), met ? "every goal met" : "a goal NOT met");
        all &= met;
    }
    return all ? 0 : 1;
}
