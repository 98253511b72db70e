// The export race: a 100-second slideshow of 20 photographs of 4 to 15
// megapixels (the desktop backgrounds Debian ships, enlarged or reduced to
// such sizes and stored as JPEG, every third progressive), each moving by a
// slow pan and zoom and fading into the next for one second, with a stereo
// music track, exported by the program to a DVD PAL MPEG-2 file and to a
// 1920 x 1080 MPEG-4 AVI, through its own export driver (the slideshow made
// in the running program by dropping the files on the arranger view). In
// the same run ffmpeg renders the same slideshow from the same files with a
// filter graph (zoompan for the movement, xfade for the fades) to the same
// codec, size and video bit rate (ours, measured in the file we wrote), the
// two taking turns (A, B, A, B).
//
// Printed: both wall times, both CPU times (ours: every thread of the
// process; ffmpeg's: the child's) and their ratios; the smoothness of one
// slow pan in both outputs, as the variation of the frame-to-frame
// displacement found by phase correlation, in percent of the motion.
// Goals: our wall time at most 0.5 of ffmpeg's for both outputs, our CPU
// time at most ffmpeg's, pan variation at most 1 %.
//
// VISTREL_RACE_SECONDS shortens the slideshow (default 100) and
// VISTREL_RACE_PAIRS sets the number of pairs (default 2) for a quick look.

#include "BenchProgram.h"
#include "BenchTools.h"
#include "export/AviSettings.h"
#include "export/FilmMeasures.h"
#include "editing/ArrangementQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "media/export/ExportDriver.h"
#include "media/export/VideoExportJob.h"
#include "media/writers/AVIExport.h"
#include "media/writers/VideoExportSettings.h"
#include "media/writers/mpeg/GoMotionExport.h"
#include "video/VideoFields.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using bench::PanVariation;
using bench::VideoBitRate;
namespace fs = std::filesystem;

constexpr int kPhotoCount = 20;
constexpr double kFps = 25.0;
// The photo whose slow pan is measured (no zoom while it moves).
constexpr int kPanPhoto = 4;

int EnvInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::max(1, std::atoi(v)) : fallback;
}

// The desktop backgrounds of the Debian package, as they come.
const char* const kSources[kPhotoCount] = {
    "nature/Aqua.jpg", "nature/Blinds.jpg", "nature/Dune.jpg", "nature/FreshFlower.jpg", "nature/Garden.jpg",
    "nature/GreenMeadow.jpg", "nature/LadyBird.jpg", "nature/RainDrops.jpg", "nature/Storm.jpg",
    "nature/TwoWings.jpg", "nature/Wood.jpg", "nature/YellowFlower.jpg", "abstract/Elephants_3840x2160.jpg",
    "abstract/Elephants_5640x3172.jpg", "desktop/GreenTraditional.jpg", "abstract/Flow.png", "abstract/Gulp.png",
    "abstract/Silk.png", "abstract/Spring.png", "abstract/Waves.png",
};
constexpr const char* kBackgrounds = "/usr/share/backgrounds/mate/";

struct RaceMedia {
    std::vector<std::string> photos;
    std::string music;
    bool ok = false;
};

// The photos as JPEG of 4.5, 7, 10 and 14 megapixels in turn (every third
// progressive) and the music: made once, kept in the benchmark's folder.
RaceMedia PrepareMedia(int seconds)
{
    RaceMedia media;
    fs::path const folder = fs::path(bench::BenchDataFolder()) / "race";
    fs::create_directories(folder);
    const char* const areas[] = { "4500000@", "7000000@", "10000000@", "14000000@" };
    for (int i = 0; i < kPhotoCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo%02d.jpg", i + 1);
        fs::path const photo = folder / name;
        if (!fs::exists(photo)) {
            std::vector<std::string> args { "convert", std::string(kBackgrounds) + kSources[i], "-resize", areas[i % 4],
                "-quality", "90" };
            if (i % 3 == 2)
                args.insert(args.end(), { "-interlace", "Plane" });
            args.push_back(photo.string());
            if (!bench::RunTool(args))
                return media;
        }
        media.photos.push_back(photo.string());
    }
    fs::path const music = folder / ("music" + std::to_string(seconds) + ".wav");
    if (!fs::exists(music)
        && !bench::RunTool({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music.string(), "synth",
            std::to_string(seconds), "pluck", "220", "pluck", "330", "tremolo", "2", "40", "vol", "0.4" }))
        return media;
    media.music = music.string();
    media.ok = true;
    return media;
}

// Where each photo lies in the slideshow, in seconds, as the program laid
// it out.
struct Clip {
    double start = 0;
    double length = 0;
};

// The movement of photo `i` for both programs: the values of our width and
// height curves (the zoom: a zoom curve of its own would hold the picture
// centred) with the factor they give, and the share of the free room the
// picture's left and top edges stand at, from start to end.
struct Movement {
    int32_t zoomFrom, zoomTo;
    double xFrom, xTo, yFrom, yTo;
};

Movement MovementOf(int i)
{
    if (i == kPanPhoto)
        return { 3000, 3000, 0.38, 0.62, 0.5, 0.5 };
    bool const in = i % 2 == 0;
    return { in ? 0 : 3000, in ? 3000 : 0, i % 3 ? 0.2 : 0.8, i % 3 ? 0.8 : 0.2, 0.35, 0.65 };
}

// Our zoom factor of curve value v (the renderer's curve factor at its
// maximum zoom of 10).
double ZoomFactor(int32_t v) { return v > 0 ? 1 + v / 32768.0 + 8.0 * v * v / 1073741824.0 : 1 + v / 32768.0; }

// The curve value of the share g of the free room: g = (p + 32768) / 65536.
int32_t PositionValue(double g) { return int32_t(std::lround(g * 65536 - 32768)); }

// Builds the slideshow in the running program: photos and music dropped,
// every photo as long as needed for `seconds` with one-second cross-fades,
// the movements drawn as curves.
bool BuildSlideshow(ProjektInfo* project, const RaceMedia& media, int seconds, std::vector<Clip>& clips)
{
    if (!bench::DropOnArranger(project, media.photos) || !bench::DropOnArranger(project, { media.music }))
        return false;
    int32_t const rate = project->rate;
    // The storyboard lays the fades over the photos' ends: n lengths less
    // n - 1 fades make the whole; measured once, then set.
    int32_t length = int32_t(rate * (seconds + kPhotoCount - 1.0) / kPhotoCount);
    bench::SetLengthsAndCrossFades(project, length, rate);
    std::vector<PlayListEntry*> pictures = bench::PictureObjects(project);
    if (int(pictures.size()) != kPhotoCount)
        return false;
    int32_t const picturesEnd = pictures.back()->end;
    length += int32_t(std::lround(double(seconds * rate - picturesEnd) / kPhotoCount));
    length = int32_t(std::lround(length / (rate / kFps)) * (rate / kFps));
    bench::SetLengthsAndCrossFades(project, length, rate);
    pictures = bench::PictureObjects(project);
    clips.clear();
    for (int i = 0; i < kPhotoCount; ++i) {
        PlayListEntry* e = pictures[size_t(i)];
        Movement const m = MovementOf(i);
        bench::DrawLineCurve(e, kParamWidth, m.zoomFrom, m.zoomTo);
        bench::DrawLineCurve(e, kParamHeight, m.zoomFrom, m.zoomTo);
        bench::DrawLineCurve(e, kParamXPos, PositionValue(m.xFrom), PositionValue(m.xTo));
        bench::DrawLineCurve(e, kParamYPos, PositionValue(m.yFrom), PositionValue(m.yTo));
        clips.push_back({ double(e->start) / rate, double(e->end - e->start) / rate });
    }
    return true;
}

// The ffmpeg filter graph of the same slideshow at `width` x `height`.
std::string FilterGraph(const std::vector<Clip>& clips, int width, int height)
{
    std::ostringstream graph;
    for (size_t i = 0; i < clips.size(); ++i) {
        Movement const m = MovementOf(int(i));
        int const frames = int(std::lround(clips[i].length * kFps));
        double const z0 = ZoomFactor(m.zoomFrom), z1 = ZoomFactor(m.zoomTo);
        graph << "[" << i << ":v]zoompan=z='" << z0 << "+" << (z1 - z0) << "*on/" << frames << "':x='(iw-iw/zoom)*("
              << m.xFrom << "+" << (m.xTo - m.xFrom) << "*on/" << frames << ")':y='(ih-ih/zoom)*(" << m.yFrom << "+"
              << (m.yTo - m.yFrom) << "*on/" << frames << ")':d=" << frames << ":s=" << width << "x" << height
              << ":fps=25,format=yuv420p,setsar=1[v" << i << "];";
    }
    std::string last = "v0";
    for (size_t i = 1; i < clips.size(); ++i) {
        std::string const out = "x" + std::to_string(i);
        graph << "[" << last << "][v" << i << "]xfade=transition=fade:duration=1:offset=" << clips[i].start << "["
              << out << "]" << (i + 1 < clips.size() ? ";" : "");
        last = out;
    }
    return graph.str();
}

struct Target {
    const char* name;
    int width, height;
    std::string ours, theirs;
};

std::vector<std::string> FfmpegCommand(const RaceMedia& media, const std::vector<Clip>& clips, const Target& t,
    int64_t videoBitRate, double seconds, bool dvd)
{
    std::vector<std::string> args { "ffmpeg", "-y", "-v", "error" };
    for (const std::string& photo : media.photos)
        args.insert(args.end(), { "-i", photo });
    args.insert(args.end(), { "-i", media.music, "-filter_complex", FilterGraph(clips, t.width, t.height), "-map",
                                "[x" + std::to_string(clips.size() - 1) + "]", "-map",
                                std::to_string(clips.size()) + ":a", "-t", std::to_string(seconds) });
    std::string const rate = std::to_string(videoBitRate);
    if (dvd)
        args.insert(args.end(), { "-target", "pal-dvd", "-b:v", rate });
    else
        args.insert(args.end(),
            { "-c:v", "mpeg4", "-vtag", "FMP4", "-b:v", rate, "-g", "600", "-bf", "0", "-c:a", "pcm_s16le" });
    args.push_back(t.theirs);
    return args;
}

// The pan's frames decoded by ffmpeg, grey, from `from` seconds on.
std::vector<cv::Mat> PanFrames(const std::string& path, double from, int count, int width, int height)
{
    std::string raw;
    char at[32];
    std::snprintf(at, sizeof at, "%.3f", from);
    bench::RunToolCapture({ "ffmpeg", "-v", "error", "-ss", at, "-i", path, "-map", "0:v:0", "-frames:v",
                              std::to_string(count), "-f", "rawvideo", "-pix_fmt", "gray", "-" },
        raw);
    std::vector<cv::Mat> frames;
    size_t const size = size_t(width) * size_t(height);
    for (size_t offset = 0; offset + size <= raw.size(); offset += size) {
        cv::Mat grey(height, width, CV_8UC1, raw.data() + offset);
        cv::Mat f;
        grey.convertTo(f, CV_64F);
        frames.push_back(f);
    }
    return frames;
}

ExportSettingsBlob* AviSettings1080() { return bench::AviSettingsBlob(1920, 1080, kFps); }

bool ExportOurs(ProjektInfo* project, const std::string& path, bool dvd)
{
    std::vector<char> name(kExportFileNameBytes, '\0');
    std::strncpy(name.data(), path.c_str(), name.size() - 1);
    win::HRESULT const result = dvd
        ? ExportSlideshow(project, &CreateGoMotionExport, 175, ".mpg", ".mpg", 1, kMpegFlagDvd, nullptr, nullptr,
              name.data(), 1, 0, nullptr)
        : ExportSlideshow(project, &CreateAviExporter, 178, ".avi", ".wav", 1, 0, nullptr, &AviSettings1080,
              name.data(), 1, 0, nullptr);
    return result == win::S_OK && fs::exists(path);
}

void ExportRaceAgainstFfmpeg(benchmark::State& state)
{
    int const seconds = EnvInt("VISTREL_RACE_SECONDS", 100);
    int const pairs = EnvInt("VISTREL_RACE_PAIRS", 2);
    RaceMedia const media = PrepareMedia(seconds);
    if (!media.ok) {
        state.SkipWithError("the photos or the music could not be made (mate-backgrounds, ImageMagick, sox)");
        return;
    }
    fs::path const out = fs::path(bench::BenchDataFolder()) / "race";
    Target targets[] = {
        { "DVD PAL MPEG-2", 720, 576, (out / "ours.mpg").string(), (out / "ffmpeg.mpg").string() },
        { "1920x1080 MPEG-4 AVI", 1920, 1080, (out / "ours.avi").string(), (out / "ffmpeg.avi").string() },
    };
    std::string failure;
    for (auto _ : state) {
        bool const looked = bench::RunProgramForBench([&](ProjektInfo* project) {
            std::vector<Clip> clips;
            if (!BuildSlideshow(project, media, seconds, clips)) {
                failure = "the slideshow could not be made in the program";
                return;
            }
            double const length = double(GetArrangementEnd(project)) / project->rate;
            std::printf("\nslideshow: %d photos, %.2f s (photo %.2f s, fades 1 s)\n", kPhotoCount, length,
                clips[0].length);
            for (int t = 0; t < 2; ++t) {
                Target& target = targets[t];
                bool const dvd = t == 0;
                bench::Pairs race;
                int64_t bitRate = 0;
                for (int p = 0; p < pairs && failure.empty(); ++p) {
                    bench::Timing ours, theirs;
                    auto runOurs = [&] {
                        ours = bench::TimedProcess([&] {
                            if (!ExportOurs(project, target.ours, dvd))
                                failure = std::string("our export failed: ") + target.name;
                        });
                        if (!bitRate)
                            bitRate = VideoBitRate(target.ours, length);
                    };
                    auto runTheirs = [&] {
                        std::vector<std::string> const command
                            = FfmpegCommand(media, clips, target, bitRate, length, dvd);
                        theirs = bench::TimedProcess([&] {
                            if (!bench::RunTool(command))
                                failure = std::string("ffmpeg failed: ") + target.name;
                        });
                    };
                    // Ours first in the first pair: ffmpeg needs our bit rate.
                    if (p % 2 == 0)
                        runOurs(), runTheirs();
                    else
                        runTheirs(), runOurs();
                    race.Add(ours, theirs);
                }
                if (!failure.empty())
                    return;
                bench::Timing const o = race.OursMedian(), f = race.BaselineMedian();
                double panMean = 0, theirMean = 0;
                Clip const pan = clips[kPanPhoto];
                int const count = int((pan.length - 2.4) * kFps);
                double const ourPan
                    = PanVariation(PanFrames(target.ours, pan.start + 1.2, count, target.width, target.height), panMean);
                double const theirPan = PanVariation(
                    PanFrames(target.theirs, pan.start + 1.2, count, target.width, target.height), theirMean);
                std::printf("%s: video %.0f kbit/s (ours) / %.0f kbit/s (ffmpeg)\n"
                            "  ours   wall %7.2f s  cpu %7.2f s\n  ffmpeg wall %7.2f s  cpu %7.2f s\n"
                            "  ffmpeg / ours: %s (goal: wall >= 2, cpu >= 1)\n"
                            "  slow pan, frame-to-frame displacement: ours %.3f px/frame varies %.2f %%, "
                            "ffmpeg %.3f px/frame varies %.2f %% (goal <= 1 %%)\n",
                    target.name, bitRate / 1000.0, VideoBitRate(target.theirs, length) / 1000.0, o.wall, o.cpu,
                    f.wall, f.cpu, race.Describe().c_str(), panMean, ourPan, theirMean, theirPan);
                std::string const key = dvd ? "dvd" : "avi";
                state.counters[key + "_wall_ratio"] = race.WallRatio();
                state.counters[key + "_cpu_ratio"] = race.CpuRatio();
                state.counters[key + "_pan_pct"] = ourPan;
                state.counters[key + "_ffmpeg_pan_pct"] = theirPan;
            }
        });
        if (!looked)
            failure = "the program did not start";
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
}
BENCHMARK(ExportRaceAgainstFfmpeg)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
