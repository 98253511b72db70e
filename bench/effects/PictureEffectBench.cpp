// vistrel_picfx_bench: the picture effects timed as whole processes,
// Vistrel against OpenCV doing the same job:
//
//   build/<release>/bench/vistrel_picfx_bench [EFFECT...]
//
// (every effect when none is named; vistrel_picfx_job and opencv_picfx_job
// must lie beside it). The photo is photo02.jpg of the export benchmark's
// photos (3000 x 2000, 6 megapixels, baseline JPEG; VISTREL_PICFX_PHOTO
// names another of them, e.g. photo05.jpg at 15 megapixels), made once with
// ImageMagick in the data folder (VISTREL_BENCH_DATA, default vistrel-bench
// in the temporary folder). VISTREL_PICFX_PAIRS gives the pairs (default 5).
//
// A: vistrel_picfx_job EFFECT PHOTO OUT.bmp: the program decodes the photo,
// a new object gets the effect, the renderer's picture effects run on it,
// the program's bitmap writer writes it. B: opencv_picfx_job, the same with
// cv::imread, the OpenCV operation of OpenCvEffects.h and cv::imwrite (see
// OpenCvEffectJob.cpp for each choice). Each effect: one untimed run of
// each side, then the pairs A, B, A, B, each side a fresh process timed from
// outside (wall clock around it, its CPU time, user and system, from wait4).
// Printed per effect: the medians, Vistrel's time over OpenCV's by wall and
// by CPU (goal: at most 1.5 by both), and how the two pictures compare
// (identical, or the share of bytes that differ and the largest difference:
// most effects are the same kind of work, not the same arithmetic).
// The effects that look at the frame before (echo, difference colouring)
// are left out: a still photo has no frame before. First, "None": both jobs
// with no effect (start-up, decoding, the frames' copies and writing, the
// share every effect's job holds), printed as a note. Each job puts its
// effect on 20 frames (fresh copies of the decoded photo, see
// PictureEffectSetups.h) so that the effect is most of the job; beside each
// effect its own share of each side's CPU time (the job's less the job
// without an effect, over the job's).

#include "../BenchTools.h"
#include "../export/RecipePhotos.h"
#include "OpenCvEffects.h"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vistrel::bench;
namespace fs = std::filesystem;

int EnvInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::max(1, std::atoi(v)) : fallback;
}

// "identical", or the share of differing bytes and the largest difference.
std::string ComparePictures(const std::string& ours, const std::string& theirs, bool& identical)
{
    cv::Mat const a = cv::imread(ours, cv::IMREAD_COLOR), b = cv::imread(theirs, cv::IMREAD_COLOR);
    identical = false;
    if (a.empty() || b.empty())
        return "unreadable";
    if (a.size() != b.size())
        return Text("sizes differ (%d x %d, %d x %d)", a.cols, a.rows, b.cols, b.rows);
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    double largest = 0;
    cv::minMaxLoc(diff.reshape(1), nullptr, &largest);
    double const differing = double(cv::countNonZero(diff.reshape(1))) / double(diff.total() * 3);
    identical = largest == 0;
    return identical ? std::string("identical") : Text("%.1f %% of bytes differ, by up to %.0f", 100 * differing, largest);
}

} // namespace

int main(int argc, char** argv)
{
    int const pairs = EnvInt("VISTREL_PICFX_PAIRS", 5);
    fs::path const tools = fs::canonical("/proc/self/exe").parent_path();
    for (const char* tool : { "vistrel_picfx_job", "opencv_picfx_job" })
        if (!fs::exists(tools / tool)) {
            std::fprintf(stderr, "%s is missing (cmake -DVISTREL_BENCH=ON builds it)\n", tool);
            return 2;
        }
    std::vector<std::string> photos;
    if (!MakeRecipePhotos(photos)) {
        std::fprintf(stderr, "the photos could not be made (ImageMagick)\n");
        return 2;
    }
    const char* chosen = std::getenv("VISTREL_PICFX_PHOTO");
    std::string const photo = (RecipePhotoFolder() / (chosen && *chosen ? chosen : "photo02.jpg")).string();
    fs::path const folder = BenchDataRoot() / "picfx";
    fs::create_directories(folder);

    // The effects the job can put on a still photo.
    std::string listed;
    if (!RunToolCapture({ (tools / "vistrel_picfx_job").string(), "--list" }, listed)) {
        std::fprintf(stderr, "vistrel_picfx_job --list failed\n");
        return 2;
    }
    std::vector<std::string> effects;
    for (size_t at = 0, end; (end = listed.find('\n', at)) != std::string::npos; at = end + 1)
        effects.push_back(listed.substr(at, end - at));
    std::vector<std::string> wanted(argv + 1, argv + argc);
    if (wanted.empty())
        for (const std::string& e : effects)
            if (FindOpenCvEffect(e))
                wanted.push_back(e);
    cv::Mat const probe = cv::imread(photo, cv::IMREAD_REDUCED_COLOR_8);
    std::printf("\n== picture effects on %s (%s), %d pairs each (A = Vistrel, B = OpenCV)\n",
        fs::path(photo).filename().c_str(), probe.empty() ? "?" : Text("%d x %d", probe.cols * 8, probe.rows * 8).c_str(),
        pairs);
    bool ok = true;
    int within = 0, timed = 0;
    // The jobs without an effect, once "None" has run.
    Timing bare[2];
    bool bareTimed = false;
    for (const std::string& name : wanted) {
        if (std::find(effects.begin(), effects.end(), name) == effects.end() || !FindOpenCvEffect(name)) {
            std::fprintf(stderr, "no whole-process job for %s\n", name.c_str());
            return 2;
        }
        std::string const ours = (folder / ("vistrel-" + name + ".bmp")).string();
        std::string const theirs = (folder / ("opencv-" + name + ".bmp")).string();
        std::printf("\n-- %s\n", name.c_str());
        std::fflush(stdout);
        Race race;
        if (!RunPairs({ (tools / "vistrel_picfx_job").string(), name, photo, ours },
                { (tools / "opencv_picfx_job").string(), name, photo, theirs }, pairs, false, race)) {
            ok = false;
            TableRow("effects", name + ": the whole job", "a run failed", "runs", false);
            continue;
        }
        bool identical = false;
        std::string const same = ComparePictures(ours, theirs, identical);
        Timing const o = race.pairs.OursMedian(), t = race.pairs.BaselineMedian();
        double const wall = o.wall / t.wall, cpu = o.cpu / t.cpu;
        bool const met = wall <= 1.5 && cpu <= 1.5;
        std::printf("  median: Vistrel wall %.3f s cpu %.3f s, OpenCV wall %.3f s cpu %.3f s; Vistrel/OpenCV wall "
                    "%.2f, cpu %.2f (goal <= 1.5: %s); the pictures: %s\n",
            o.wall, o.cpu, t.wall, t.cpu, wall, cpu, Met(met), same.c_str());
        // The effect's own share of each job's CPU time.
        auto share = [](double job, double without) { return 100 * std::max(0.0, job - without) / job; };
        std::string const shares = bareTimed && name != "None"
            ? Text("effect %.0f %% of Vistrel's cpu, %.0f %% of OpenCV's", share(o.cpu, bare[0].cpu),
                  share(t.cpu, bare[1].cpu))
            : std::string();
        if (!shares.empty())
            std::printf("  the effect's own share: %s\n", shares.c_str());
        std::fflush(stdout);
        fs::remove(ours);
        fs::remove(theirs);
        if (name == "None") {
            bare[0] = o, bare[1] = t, bareTimed = true;
            TableNote("effects",
                Text("no effect (start-up, decoding, 20 copies, writing): Vistrel %.3f s, OpenCV %.3f s cpu; Vistrel / OpenCV, "
                     "wall, cpu",
                    o.cpu, t.cpu),
                Text("%.2f, %.2f", wall, cpu));
            continue;
        }
        TableRow("effects",
            name + ": wall, cpu, Vistrel / OpenCV (pictures " + same + (shares.empty() ? "" : "; " + shares) + ")",
            Text("%.2f, %.2f", wall, cpu), "<= 1.5", met);
        within += met;
        ++timed;
    }
    std::printf("\n  %d of %d effects within 1.5x of OpenCV by wall and CPU\n", within, timed);
    TableRow("effects", "effects within 1.5x of OpenCV by wall and cpu", Text("%d of %d", within, timed), Text("%d of %d", timed, timed),
        within == timed);
    // As every driver: 0 when every goal was met, 1 when one was not, 2 when
    // a run failed.
    return !ok ? 2 : within == timed ? 0 : 1;
}
