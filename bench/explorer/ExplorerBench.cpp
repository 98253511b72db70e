// vistrel_explorer_bench: the file list's jobs timed as whole processes,
// Vistrel against the outside tool doing the same job:
//
//   build/<release>/bench/vistrel_explorer_bench [listing] [thumbnails] [thumbnails-1core]
//
// (every job when none is named; vistrel_listing_job and
// vistrel_thumbnails_job must lie beside it). VISTREL_BENCH_DATA names the
// folder for the generated files (default vistrel-bench in the temporary
// folder), VISTREL_EXPLORER_PAIRS the pairs (default 5). The jobs get a
// program folder of their own (VISTREL_HOME) in the data folder.
//
// Each job: one untimed run of each side, then the pairs, A (Vistrel) then
// B (the peer), each a fresh process (or, for djpeg, the processes of the
// job) timed from outside by wall clock and CPU time.
//
// listing: a folder of 2000 files (500 photographs, 500 WAVE sounds whose
//   lengths the listing reads from their headers, 500 AVI videos, 500 other
//   files). A: vistrel_listing_job (the list's location filled: the folder
//   read, every entry's type, size and time, the media lengths, the sort;
//   the list shows 1500 rows, the 500 other files are not among the types
//   it shows). B: ls -l of the folder (every entry's type, size and time, sorted by
//   name). Goal: the listing within twice the time of ls -l (ls / Vistrel
//   at least 0.5, wall and CPU).
//
// thumbnails: 200 photographs of 12 megapixels (4000 x 3000 baseline
//   JPEGs). A: vistrel_thumbnails_job (a file list made afresh in Large
//   icons view, pointed at the folder, left until every thumbnail reached
//   it, input posted to it all the while). B: one
//     djpeg -scale 1/8 -outfile /dev/null FILE
//   per file (libjpeg-turbo's decode reduced by its own scaling, the least
//   a thumbnail of such a photo needs). Goals: at least as fast as djpeg
//   (wall and CPU), and the list answers input within 50 ms (largest
//   delay). thumbnails-1core: the same with both sides held to one
//   processor (the user-interface thread and the thumbnail worker share
//   it).

#include "../BenchTools.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vistrel::bench;
namespace fs = std::filesystem;

fs::path g_tools;

fs::path DataFolder()
{
    const char* given = std::getenv("VISTREL_BENCH_DATA");
    return given && *given ? fs::path(given) : fs::temp_directory_path() / "vistrel-bench";
}

// Prints the medians and the ratios and adds the table's rows; true when
// both ratios reach `goal`.
// The listing's folder, made once and kept; empty when a tool failed.
std::string ListingFolder()
{
    fs::path const dir = DataFolder() / "listing";
    fs::path const files = dir / "files";
    if (fs::exists(files / "other499.dat"))
        return files.string();
    fs::create_directories(dir / "samples");
    fs::path const photo = dir / "samples" / "photo.jpg";
    fs::path const sound = dir / "samples" / "sound.wav";
    fs::path const video = dir / "samples" / "video.avi";
    if (!RunToolQuietly({ "convert", "-size", "640x480", "plasma:", photo.string() })
        || !RunToolQuietly({ "sox", "-q", "-n", "-r", "44100", "-c", "2", "-b", "16", sound.string(), "synth", "0.2",
            "sine", "440" })
        || !RunToolQuietly({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
            "testsrc=size=160x120:rate=25:duration=0.4", video.string() }))
        return {};
    fs::create_directories(files);
    for (int i = 0; i < 500; ++i) {
        std::string const n = std::to_string(i);
        auto const overwrite = fs::copy_options::overwrite_existing;
        fs::copy_file(photo, files / ("photo" + n + ".jpg"), overwrite);
        fs::copy_file(sound, files / ("sound" + n + ".wav"), overwrite);
        fs::copy_file(video, files / ("video" + n + ".avi"), overwrite);
        fs::copy_file(sound, files / ("other" + n + ".dat"), overwrite);
    }
    return files.string();
}

// The thumbnails' folder: a few different photos (smooth colour fields
// with sensor-like noise), each copied under many names; empty when a tool
// failed.
std::string PhotoFolder()
{
    fs::path const dir = DataFolder() / "thumbnails";
    fs::path const files = dir / "files";
    if (fs::exists(files / "IMG_1199.jpg"))
        return files.string();
    fs::create_directories(dir / "samples");
    std::vector<fs::path> samples;
    for (int v = 0; v < 4; ++v) {
        fs::path const photo = dir / "samples" / ("photo" + std::to_string(v) + ".jpg");
        if (!RunToolQuietly({ "convert", "-seed", std::to_string(v + 1), "-size", "400x300", "plasma:", "-resize",
                "4000x3000!", "-attenuate", "0.4", "+noise", "Gaussian", "-strip", "-quality", "90",
                "-sampling-factor", "2x2", "-interlace", "none", photo.string() }))
            return {};
        samples.push_back(photo);
    }
    fs::create_directories(files);
    for (int i = 0; i < 200; ++i)
        fs::copy_file(samples[size_t(i % 4)], files / ("IMG_" + std::to_string(1000 + i) + ".jpg"),
            fs::copy_options::overwrite_existing);
    return files.string();
}

bool ListingJob(int pairs)
{
    std::string const folder = ListingFolder();
    if (folder.empty()) {
        std::printf("the sample files could not be made (convert, sox, ffmpeg)\n");
        return false;
    }
    std::printf("\n== listing a folder of 2000 files, %d pairs (A = vistrel_listing_job, B = ls -l)\n", pairs);
    std::fflush(stdout);
    Race race;
    if (!RunPairs({ (g_tools / "vistrel_listing_job").string(), folder }, { "ls", "-l", folder }, pairs, true, race))
        return false;
    // The list shows the types it knows, not the 500 other files; ls -l
    // shows all 2000.
    int rows = 0;
    std::istringstream(race.oursOut) >> rows;
    std::printf("  rows listed: %d (ls -l: 2000 files)\n", rows);
    return PrintRace("listing", race, "ls", 0.5);
}

bool ThumbnailsJob(int pairs, bool oneCore)
{
    std::string const folder = PhotoFolder();
    if (folder.empty()) {
        std::printf("the sample photos could not be made (convert)\n");
        return false;
    }
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    Commands djpeg;
    for (const std::string& file : files)
        djpeg.push_back({ "djpeg", "-scale", "1/8", "-outfile", "/dev/null", file });
    cpu_set_t previous;
    CPU_ZERO(&previous);
    sched_getaffinity(0, sizeof previous, &previous);
    if (oneCore) {
        // The children inherit it: both sides run on the processor this
        // driver runs on now.
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    char const* const job = oneCore ? "thumbnails-1core" : "thumbnails";
    std::printf("\n== %s: thumbnails of 200 photos of 12 MP%s, %d pairs (A = vistrel_thumbnails_job, B = djpeg "
                "-scale 1/8 per file)\n",
        job, oneCore ? " on one processor" : "", pairs);
    std::fflush(stdout);
    Race race;
    bool const ran = RunPairs({ { (g_tools / "vistrel_thumbnails_job").string(), folder } }, djpeg, pairs, true, race);
    if (oneCore)
        sched_setaffinity(0, sizeof previous, &previous);
    if (!ran)
        return false;
    int thumbnails = 0, count = 0, workers = 0;
    double largest = 0, p99 = 0;
    std::istringstream(race.oursOut) >> thumbnails >> count >> workers >> largest >> p99;
    std::printf("  thumbnails %d of %d files; busy worker threads %d; input delay largest %.1f ms, 99th percentile "
                "%.1f ms (goal <= 50 ms: %s)\n",
        thumbnails, count, workers, largest, p99, Met(largest <= 50));
    std::printf("  per file: Vistrel %.2f ms wall, %.2f ms cpu; djpeg %.2f ms wall, %.2f ms cpu\n",
        race.pairs.OursMedian().wall * 1000 / double(files.size()), race.pairs.OursMedian().cpu * 1000 / double(files.size()),
        race.pairs.BaselineMedian().wall * 1000 / double(files.size()),
        race.pairs.BaselineMedian().cpu * 1000 / double(files.size()));
    bool const speed = PrintRace(job, race, "djpeg", 1);
    TableRow(job, "largest input delay (untimed run)", Text("%.1f ms", largest), "<= 50 ms", largest <= 50);
    return speed && largest <= 50 && thumbnails == int(files.size());
}

} // namespace

int main(int argc, char** argv)
{
    const char* given = std::getenv("VISTREL_EXPLORER_PAIRS");
    int const pairs = given && *given ? std::max(1, std::atoi(given)) : 5;
    g_tools = fs::canonical("/proc/self/exe").parent_path();
    for (const char* tool : { "vistrel_listing_job", "vistrel_thumbnails_job" })
        if (!fs::exists(g_tools / tool)) {
            std::fprintf(stderr, "%s is missing (cmake -DVISTREL_BENCH=ON builds it)\n", tool);
            return 2;
        }
    // The jobs' own program folder, away from the user's.
    fs::path const home = DataFolder() / "explorer-home";
    fs::create_directories(home);
    setenv("VISTREL_HOME", home.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<std::string> wanted(argv + 1, argv + argc);
    if (wanted.empty())
        wanted = { "listing", "thumbnails", "thumbnails-1core" };
    bool all = true;
    for (const std::string& job : wanted) {
        bool met = false;
        if (job == "listing")
            met = ListingJob(pairs);
        else if (job == "thumbnails" || job == "thumbnails-1core")
            met = ThumbnailsJob(pairs, job == "thumbnails-1core");
        else {
            std::fprintf(stderr, "unknown job %s (listing, thumbnails, thumbnails-1core)\n", job.c_str());
            return 2;
        }
        std::printf("  %s: %s\n", job.c_str(), met ? "every goal met" : "a goal NOT met");
        all &= met;
    }
    return all ? 0 : 1;
}
