// vistrel_wm_bench: the Windows Media export timed as whole processes,
// Vistrel against ffmpeg encoding the same frames and sound. Runs by itself
// (vistrel_wm_job must lie beside it):
//
//   build/<release>/bench/vistrel_wm_bench
//
// Set-up (kept in the benchmark's data folder): three 1600 x 1200 photos
// made with ImageMagick and 30 s of stereo music made with sox, so the
// slideshow lasts 30 s (the music outlasts the photos' 10 s each). The frames
// and mixed sound the program hands its Windows Media writer are written
// once as raw files by `vistrel_wm_job raw`.
//
// A: `vistrel_wm_job wmv`, a fresh process that starts the program, drops the
// photos and the music, exports with rates set 0x20 and exits. B: ffmpeg
// encoding the raw frames and sound the same way (-c:v wmv2 -b:v 64k -r 15
// -c:a wmav2 -b:a 32k -ar 22050 into ASF). They take turns, A, B, A, B
// (VISTREL_WM_PAIRS pairs, default 5), each timed from outside by the wall
// clock and the child's CPU time. Goal: our CPU time within 1.3 times
// ffmpeg's.

#include "../BenchTools.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vistrel::bench;
namespace fs = std::filesystem;

constexpr double kGoal = 1.0 / 1.3; // ffmpeg's time / ours at least this

fs::path DataFolder()
{
    const char* given = std::getenv("VISTREL_BENCH_DATA");
    return (given && *given ? fs::path(given) : fs::temp_directory_path() / "vistrel-bench") / "windows-media";
}

fs::path SelfFolder()
{
    std::vector<char> path(4096, '\0');
    ssize_t const n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    return n > 0 ? fs::path(std::string(path.data(), size_t(n))).parent_path() : fs::path(".");
}

} // namespace

int main()
{
    fs::path const data = DataFolder();
    fs::create_directories(data);
    const char* const colours[] = { "SkyBlue-DarkGreen", "Orange-Navy", "Khaki-Maroon" };
    std::vector<std::string> photos;
    for (int i = 0; i < 3; ++i) {
        fs::path const photo = data / ("photo" + std::to_string(i + 1) + ".jpg");
        photos.push_back(photo.string());
        if (!fs::exists(photo)
            && !RunTool({ "convert", "-seed", std::to_string(i + 1), "-size", "200x150",
                std::string("plasma:") + colours[i], "-resize", "1600x1200!", "-quality", "90", photo.string() }))
            return 2;
    }
    fs::path const music = data / "music30.wav";
    if (!fs::exists(music)
        && !RunTool({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music.string(), "synth", "30", "pluck", "220",
            "pluck", "330", "tremolo", "2", "40", "vol", "0.4" }))
        return 2;

    std::string const job = (SelfFolder() / "vistrel_wm_job").string();
    fs::path const raw = data / "input";
    std::vector<std::string> rawCommand { job, "raw", raw.string(), music.string() };
    rawCommand.insert(rawCommand.end(), photos.begin(), photos.end());
    if (!RunToolQuietly(rawCommand)) {
        std::printf("the raw frames could not be written\n");
        return 2;
    }
    fs::path const ours = data / "ours.wmv";
    fs::path const theirs = data / "ffmpeg.wmv";
    std::vector<std::string> a { job, "wmv", ours.string(), music.string() };
    a.insert(a.end(), photos.begin(), photos.end());
    std::vector<std::string> const b { "ffmpeg", "-y", "-v", "error", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s",
        "320x240", "-r", "15", "-i", raw.string() + ".bgr", "-f", "s16le", "-ar", "44100", "-ac", "2", "-i",
        raw.string() + ".pcm", "-c:v", "wmv2", "-b:v", "64k", "-r", "15", "-c:a", "wmav2", "-b:a", "32k", "-ar",
        "22050", "-f", "asf", theirs.string() };

    const char* given = std::getenv("VISTREL_WM_PAIRS");
    int const count = given && *given ? std::max(1, std::atoi(given)) : 5;
    std::printf("Windows Media export of a 30 s slideshow, 320 x 240 at 15 fps (rates set 0x20)\n");
    Pairs pairs;
    for (int p = 0; p < count; ++p) {
        bool okA = false, okB = false;
        Timing const ta = TimedProcess([&] { okA = RunToolQuietly(a); });
        Timing const tb = TimedProcess([&] { okB = RunToolQuietly(b); });
        if (!okA || !okB) {
            std::printf("  a run failed\n");
            return 2;
        }
        std::printf("  pair %d: Vistrel wall %7.3f s cpu %7.3f s | ffmpeg wall %7.3f s cpu %7.3f s\n", p + 1, ta.wall,
            ta.cpu, tb.wall, tb.cpu);
        std::fflush(stdout);
        pairs.Add(ta, tb);
    }
    Timing const o = pairs.OursMedian(), t = pairs.BaselineMedian();
    double const cpu = pairs.CpuRatio();
    bool const met = cpu >= kGoal;
    std::printf("  median cpu: Vistrel %.3f s, ffmpeg %.3f s: Vistrel/ffmpeg %.2fx (goal <= 1.3x: %s)\n", o.cpu,
        t.cpu, cpu > 0 ? 1.0 / cpu : 0.0, met ? "met" : "NOT met");
    std::printf("  median wall: Vistrel %.3f s, ffmpeg %.3f s\n", o.wall, t.wall);
    TableRow("export-wm", "cpu, Vistrel / ffmpeg", Text("%.2f", cpu > 0 ? 1.0 / cpu : 0.0), "<= 1.3", met);
    // The goal is by the CPU clock; the wall ratio is shown beside it.
    double const wall = pairs.WallRatio();
    TableNote("export-wm", "wall, Vistrel / ffmpeg", Text("%.2f", wall > 0 ? 1.0 / wall : 0.0));
    std::printf("  per pair: %s\n", pairs.Describe().c_str());
    return met ? 0 : 1;
}
