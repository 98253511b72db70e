// Listing a folder of 2000 files in the file list beside `ls -l` of the
// same folder, in one run. The folder holds 500 photographs (JPEG), 500
// sounds (WAVE, whose lengths the listing reads from their headers), 500
// videos and 500 other files; the program's path is a whole filling of the
// list's location (the folder read, every entry's type, size and time, the
// media lengths, the sort). The two are timed in turn (A, B, A, B) and the
// counter "ratio" is `ls -l` time / listing time: the goal is at least 0.5
// (the listing within twice the time of `ls -l`).

#include "BenchTools.h"
#include "explorer/AppPath.h"
#include "explorer/FileListLocation.h"
#include "explorer/FileTypes.h"
#include "explorer/ItemKinds.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

using namespace vistrel;
namespace fs = std::filesystem;

constexpr int kFilesPerKind = 500;

// The folder of the benchmark, made once per run; empty when a tool failed.
const std::string& ListingFolder()
{
    static const std::string folder = []() -> std::string {
        fs::path const dir = fs::temp_directory_path() / "vistrel-listing-bench";
        fs::remove_all(dir);
        fs::create_directories(dir / "samples");
        fs::path const photo = dir / "samples" / "photo.jpg";
        fs::path const sound = dir / "samples" / "sound.wav";
        fs::path const video = dir / "samples" / "video.avi";
        if (!bench::RunToolQuietly({ "convert", "-size", "640x480", "plasma:", photo.string() })
            || !bench::RunToolQuietly({ "sox", "-q", "-n", "-r", "44100", "-c", "2", "-b", "16",
                sound.string(), "synth", "0.2", "sine", "440" })
            || !bench::RunToolQuietly({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                "testsrc=size=160x120:rate=25:duration=0.4", video.string() }))
            return {};
        fs::path const files = dir / "files";
        fs::create_directories(files);
        for (int i = 0; i < kFilesPerKind; ++i) {
            std::string const n = std::to_string(i);
            fs::copy_file(photo, files / ("photo" + n + ".jpg"));
            fs::copy_file(sound, files / ("sound" + n + ".wav"));
            fs::copy_file(video, files / ("video" + n + ".avi"));
            fs::copy_file(sound, files / ("other" + n + ".dat"));
        }
        return files.string();
    }();
    return folder;
}

void ListFolderOf2000Files(benchmark::State& state)
{
    std::string const folder = ListingFolder();
    if (folder.empty()) {
        state.SkipWithError("the sample files could not be made (convert, sox, ffmpeg)");
        return;
    }
    FileListLocation location(SpecialFolders {});
    xAppPath const path(folder, ThisComputer);
    bench::Pairs pairs;
    size_t rows = 0;
    for (auto _ : state) {
        bench::Timing const ours = bench::Timed([&] {
            location.FillList(path);
            rows = location.Rows().size();
        });
        bench::Timing const baseline = bench::Timed([&] { bench::RunToolQuietly({ "ls", "-l", folder }); });
        pairs.Add(ours, baseline);
    }
    state.counters["rows"] = double(rows);
    state.counters["listing_ms"] = pairs.OursMedian().wall * 1000;
    state.counters["ls_ms"] = pairs.BaselineMedian().wall * 1000;
    state.counters["ratio"] = pairs.WallRatio();
    state.counters["cpu_ratio"] = pairs.CpuRatio();
    state.SetLabel(pairs.Describe());
}
BENCHMARK(ListFolderOf2000Files)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
