// vistrel_export_bench: the export of a slideshow timed as whole processes,
// Vistrel against ffmpeg as a skilled user runs it. Runs by itself:
//
//   build/<release>/bench/vistrel_export_bench [dvd] [hd]
//
// (both targets when none is named; vistrel_export_job must lie beside it;
// cmake -DVISTREL_BENCH=ON builds both). VISTREL_BENCH_DATA names the folder
// for the photos, the music and the films (default: vistrel-bench in the
// temporary folder), VISTREL_EXPORT_PAIRS the pairs (default 5) and
// VISTREL_EXPORT_SECONDS the slideshow's length (default 100);
// VISTREL_EXPORT_LOADED_PAIRS the pairs run again under load (default 3, 0
// for none) and VISTREL_EXPORT_LOADED_CORES the cores they are held to
// (default 4), with as many busy loops on them.
//
// Set-up (once, kept in the data folder's "export-photographs"): 20 real
// photographs of 4 to 15 megapixels from Debian's wallpaper packages (see
// RecipePhotos.h; two larger ones scaled down to 15 megapixels), baseline
// and progressive JPEGs as their packages ship them, and 100 s of stereo
// music made with sox. The films are written there too.
//
// A: vistrel_export_job, a fresh process that starts the program, drops the
// photos and the music, sets lengths, one-second cross-fades, zooms and
// pans, exports and exits. B: ffmpeg making the same slideshow from the same
// files at the same codec, size and video bit rate (ours, measured in the
// film we wrote). They take turns, A, B, A, B, each timed from outside: the
// wall clock around the child and the child's CPU time (every thread, from
// wait4). Printed per target: the median wall and CPU times of each and
// their ratios, the wall with the load average it ran under (it depends on
// the cores left free; no goal), the CPU against its goal (DVD at most 0.75
// and 1080p at most 0.7 of ffmpeg's), with the cores free and at the end
// once more with both held to a few cores beside as many busy loops, as when
// the user exports while doing other work; then, for the middle frames of
// five photos, PSNR-Y of each film against a lanczos reference of the photo
// where that program placed it (the photo scaled once by ffmpeg's lanczos to
// the placed size, then moved by its fraction of a pixel), the mean luma
// difference to the reference; and how evenly the slow pan moves, measured
// on each program's uncoded frames of it (ours as the export hands them to
// its writer, from one more run of the job; ffmpeg's from the same filter
// graph written raw): the spread of its steps from frame to frame and over
// spans of five frames, beside the measure's own floor, a perfect pan of the
// same photo measured alike (see FilmMeasures.h). The coded films cannot tell:
// at 1.2 to 1.5 Mbit/s the coding noise moves a frame's apparent position as
// much as the pan moves it. Beside the coded PSNR, where it comes from, on
// the probe frames uncoded, taken in the same further runs: each program's
// frames as it renders them (ours converted to studio-range luma exactly),
// ours as its writer's colour conversion makes them and that conversion
// against the exact one.
//
// Every photo dropped in the program has its anti-flicker filter on (pairs
// of rows drawn together, for a television's interlaced lines); ffmpeg's
// slideshow has no such filter, and a lanczos reference cannot have it. So
// that both programs make the same slideshow, the job switches the filter
// off on every photo, as a user unticks it on the photo's de-interlace page
// (VISTREL_EXPORT_ANTIFLICKER=0, which the benchmark sets unless it is given;
// given as 1, the photos keep the filter as dropped and ours is also
// measured against the reference as that filter leaves it).
//
// ffmpeg's command, as lean as a skilled user types it, per photo i (see
// FilterGraph):
//   -i photo.jpg                       one picture, decoded once
//   crop=..                            the part of the photo its movement
//                                      ever shows (the whole photo when it
//                                      zooms out to all of it; then none)
//   scale=1.25W':1.25H':flags=lanczos  scaled once, with lanczos, so that
//                                      the photo's widest window would be
//                                      1.25 times the output (stretched to
//                                      the frame's aspect, as Vistrel
//                                      places it): zoompan crops and scales
//                                      every output frame from this
//   zoompan=z=..:x=..:y=..:d=N:s=WxH:fps=25
//                                      the same zoom and pan, N frames, at
//                                      the output size
//   format=yuv420p,setsar=1            the encoder's pixel format
// then xfade=transition=fade:duration=1:offset=start between neighbours,
// the music as the sound, -t the length, and the codec: -target pal-dvd
// -b:v RATE for the DVD (MPEG-2 with the DVD's settings and MP2 sound);
// -c:v mpeg4 -vtag FMP4 -b:v RATE -g 600 -bf 0 -c:a pcm_s16le for the AVI
// (the writer's MPEG-4 Part 2 with one key frame per 600 frames, no
// B-frames, PCM sound).

#include "../BenchTools.h"
#include "FilmMeasures.h"
#include "RecipePhotos.h"
#include "SlideshowRecipe.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sched.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace vistrel::bench;
namespace fs = std::filesystem;

int EnvInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::max(1, std::atoi(v)) : fallback;
}

// The load average over the last minute, five and fifteen minutes.
std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

struct Media {
    fs::path folder;
    std::vector<std::string> photos;
    std::string music;
};

bool PrepareMedia(Media& media, int seconds)
{
    if (!MakePhotographs(media.photos))
        return false;
    media.folder = PhotographFolder();
    fs::path const music = media.folder / ("music" + std::to_string(seconds) + ".wav");
    media.music = music.string();
    return fs::exists(music)
        || RunTool({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music.string(), "synth",
            std::to_string(seconds), "pluck", "220", "pluck", "330", "tremolo", "2", "40", "vol", "0.4" });
}

// The span, in frames, over which the pan's speed is measured (a fifth of a
// second).
constexpr int kPanSpan = 5;

struct Target {
    std::string key;
    const char* name;
    int width, height;
    fs::path ours, theirs, layout;
};

// The part of photo i its movement ever shows, as shares of the photo's
// width and height: the window of every frame, joined, then widened on the
// narrower side so that it keeps the frame's aspect (zoompan has one zoom
// for both sides), within the photo.
struct Crop {
    double share; ///< the crop's width and height, of the photo's
    double left, top; ///< its left and top edges, of the photo's
};

Crop PhotoCrop(int photo, int frames)
{
    Movement const m = RecipeMovement(photo);
    double const z0 = RecipeZoomFactor(m.zoomFrom), z1 = RecipeZoomFactor(m.zoomTo);
    double x0 = 1, x1 = 0, y0 = 1, y1 = 0;
    for (int on = 0; on <= frames; ++on) {
        double const t = double(on) / frames, z = z0 + (z1 - z0) * t;
        double const x = (1 - 1 / z) * (m.xFrom + (m.xTo - m.xFrom) * t);
        double const y = (1 - 1 / z) * (m.yFrom + (m.yTo - m.yFrom) * t);
        x0 = std::min(x0, x), x1 = std::max(x1, x + 1 / z);
        y0 = std::min(y0, y), y1 = std::max(y1, y + 1 / z);
    }
    Crop c;
    c.share = std::min(1.0, std::max(x1 - x0, y1 - y0));
    c.left = std::clamp((x0 + x1 - c.share) / 2, 0.0, 1 - c.share);
    c.top = std::clamp((y0 + y1 - c.share) / 2, 0.0, 1 - c.share);
    return c;
}

// The size zoompan works from: the crop scaled once so that the photo's
// largest window (zoom 1) would be 1.25 times the output, even sides.
int PrescaledSide(int side, double share) { return std::max(2, int(std::lround(1.25 * side * share / 2)) * 2); }

// Photo i's zoom at output frame `on` of its `frames` (of the photo's
// whole), and where zoompan crops its window of the prescaled crop of `iw`
// x `ih` (whole pixels, as zoompan crops; even ones, its picture having
// half-size chroma).
struct Window {
    double zoom;
    int x, y, w, h;
};

Window ZoompanWindow(int photo, int on, int frames, int iw, int ih, const Crop& crop)
{
    Movement const m = RecipeMovement(photo);
    double const z0 = RecipeZoomFactor(m.zoomFrom), z1 = RecipeZoomFactor(m.zoomTo);
    double const t = double(on) / frames;
    Window w;
    w.zoom = z0 + (z1 - z0) * t;
    double const zoom = w.zoom * crop.share;
    w.w = int(iw / zoom);
    w.h = int(ih / zoom);
    double const x = iw * ((1 - 1 / w.zoom) * (m.xFrom + (m.xTo - m.xFrom) * t) - crop.left) / crop.share;
    double const y = ih * ((1 - 1 / w.zoom) * (m.yFrom + (m.yTo - m.yFrom) * t) - crop.top) / crop.share;
    w.x = std::clamp(int(x), 0, std::max(iw - w.w, 0)) & ~1;
    w.y = std::clamp(int(y), 0, std::max(ih - w.h, 0)) & ~1;
    return w;
}

// As a skilled user writes it: each photo cropped to the part its movement
// shows and scaled once with lanczos to 1.25 times the output (stretched to
// the frame's aspect, as Vistrel places it), then zoompan making the output
// size from that, then cross-fades.
std::string FilterGraph(const std::vector<Clip>& clips, int width, int height)
{
    std::ostringstream graph;
    graph.precision(9);
    for (size_t i = 0; i < clips.size(); ++i) {
        Movement const m = RecipeMovement(int(i));
        int const frames = int(std::lround(clips[i].length * kRecipeFps));
        double const z0 = RecipeZoomFactor(m.zoomFrom), z1 = RecipeZoomFactor(m.zoomTo);
        Crop const c = PhotoCrop(int(i), frames);
        std::string const zoom = "(" + Text("%.9g", z0) + "+" + Text("%.9g", z1 - z0) + "*on/"
            + std::to_string(frames) + ")";
        graph << "[" << i << ":v]";
        if (c.share < 1)
            graph << "crop=w=iw*" << c.share << ":h=ih*" << c.share << ":x=iw*" << c.left << ":y=ih*" << c.top
                  << ",";
        graph << "scale=" << PrescaledSide(width, c.share) << ":" << PrescaledSide(height, c.share)
              << ":flags=lanczos,zoompan=z='" << zoom << "*" << c.share << "':x='iw*((1-1/" << zoom << ")*("
              << m.xFrom << "+" << (m.xTo - m.xFrom) << "*on/" << frames << ")-" << c.left << ")/" << c.share
              << "':y='ih*((1-1/" << zoom << ")*(" << m.yFrom << "+" << (m.yTo - m.yFrom) << "*on/" << frames
              << ")-" << c.top << ")/" << c.share << "':d=" << frames << ":s=" << width << "x" << height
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

std::vector<std::string> FfmpegCommand(const Media& media, const std::vector<Clip>& clips, const Target& t,
    int64_t videoBitRate, double seconds)
{
    std::vector<std::string> args { "ffmpeg", "-y", "-v", "error" };
    for (const std::string& photo : media.photos)
        args.insert(args.end(), { "-i", photo });
    args.insert(args.end(), { "-i", media.music, "-filter_complex", FilterGraph(clips, t.width, t.height), "-map",
                                "[x" + std::to_string(clips.size() - 1) + "]", "-map",
                                std::to_string(clips.size()) + ":a", "-t", std::to_string(seconds) });
    std::string const rate = std::to_string(videoBitRate);
    if (t.key == "dvd")
        args.insert(args.end(), { "-target", "pal-dvd", "-b:v", rate });
    else
        args.insert(args.end(),
            { "-c:v", "mpeg4", "-vtag", "FMP4", "-b:v", rate, "-g", "600", "-bf", "0", "-c:a", "pcm_s16le" });
    args.push_back(t.theirs.string());
    return args;
}

// The luma planes of `frames` of a film (indices ascending), as ffmpeg
// decodes them.
std::vector<cv::Mat> FilmLuma(const std::string& path, const std::vector<int>& frames, int width, int height)
{
    std::string select;
    for (int f : frames)
        select += (select.empty() ? "" : "+") + std::string("eq(n\\,") + std::to_string(f) + ")";
    std::string raw;
    RunToolCapture({ "ffmpeg", "-v", "error", "-i", path, "-vf", "select='" + select + "'", "-vsync", "0", "-f",
                       "rawvideo", "-pix_fmt", "yuv420p", "-" },
        raw);
    std::vector<cv::Mat> planes;
    size_t const frameBytes = size_t(width) * size_t(height) * 3 / 2;
    for (size_t offset = 0; offset + frameBytes <= raw.size(); offset += frameBytes)
        planes.push_back(cv::Mat(height, width, CV_8UC1, raw.data() + offset).clone());
    return planes;
}

// The lanczos reference of a placed photo: the photo scaled once by ffmpeg's
// lanczos to the placed size, then moved onto the frame by its fraction of a
// pixel; as its luma in the encoders' studio range, or in colour (blue,
// green, red) when `colour` is set.
cv::Mat Reference(const std::string& photo, const Placement& p, int width, int height, bool colour = false)
{
    int const rw = std::max(1, int(std::lround(p.width)));
    int const rh = std::max(1, int(std::lround(p.height)));
    std::string const format = colour ? "bgr24" : "yuv444p";
    std::string raw;
    RunToolCapture({ "ffmpeg", "-v", "error", "-i", photo, "-vf",
                       "scale=" + std::to_string(rw) + ":" + std::to_string(rh)
                           + ":flags=lanczos+accurate_rnd+full_chroma_int,format=" + format,
                       "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", format, "-" },
        raw);
    int const channels = colour ? 3 : 1;
    if (raw.size() < size_t(rw) * size_t(rh) * size_t(channels))
        return {};
    cv::Mat const scaled(rh, rw, CV_8UC(channels), raw.data());
    double const ax = rw / p.width, ay = rh / p.height;
    cv::Matx23d const map(ax, 0, (0.5 - p.left) * ax - 0.5, 0, ay, (0.5 - p.top) * ay - 0.5);
    cv::Mat out;
    cv::warpAffine(scaled, out, map, cv::Size(width, height), cv::INTER_LANCZOS4 | cv::WARP_INVERSE_MAP,
        cv::BORDER_REPLICATE);
    return out;
}

// A frame as a photo's anti-flicker filter leaves it:
// each pair of rows drawn together where they differ. The program's
// pictures lie bottom-up, so a pair's first row in memory is its lower one
// on screen: with d = min(127, (|dB| + |dG| + |dR|) / 2) the upper row on
// screen takes d / 256 of the lower one's value, then the lower row d / 256
// of the upper one's new value, each rounded to the nearest level.
cv::Mat AntiFlickered(const cv::Mat& bgr)
{
    cv::Mat out = bgr.clone();
    for (int top = out.rows % 2; top + 1 < out.rows; top += 2) {
        auto* upper = out.ptr<cv::Vec3b>(top);
        auto* lower = out.ptr<cv::Vec3b>(top + 1);
        for (int x = 0; x < out.cols; ++x) {
            int sum = 0;
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(upper[x][c]) - int(lower[x][c]));
            int const d = std::min(127, sum * 128 / 256);
            for (int c = 0; c < 3; ++c) {
                int const u = (d * lower[x][c] + (256 - d) * upper[x][c] + 128) >> 8;
                lower[x][c] = uint8_t((d * u + (256 - d) * lower[x][c] + 128) >> 8);
                upper[x][c] = uint8_t(u);
            }
        }
    }
    return out;
}

struct Quality {
    double psnr = 0; ///< mean over the probes, dB
    double meanDifference = 0; ///< mean luma of the film less the reference's, over the probes
    double worstDifference = 0; ///< the largest of the probes, by size
    std::vector<double> each; ///< every probe's PSNR-Y, dB
};

Quality Compare(const std::vector<cv::Mat>& shown, const std::vector<cv::Mat>& references)
{
    Quality q;
    size_t const n = std::min(shown.size(), references.size());
    for (size_t i = 0; i < n; ++i) {
        cv::Mat a, b;
        shown[i].convertTo(a, CV_64F);
        references[i].convertTo(b, CV_64F);
        cv::Mat d = a - b;
        double const mse = cv::mean(d.mul(d))[0];
        q.each.push_back(10 * std::log10(255.0 * 255.0 / std::max(mse, 1e-10)));
        q.psnr += q.each.back() / double(n);
        double const diff = cv::mean(a)[0] - cv::mean(b)[0];
        q.meanDifference += diff / double(n);
        if (std::abs(diff) > std::abs(q.worstDifference))
            q.worstDifference = diff;
    }
    return q;
}

// Frames of each program's slideshow uncoded, taken before the encoder: the
// slow pan's frames `first` to `first` + `count` - 1 as grey pictures, and
// the probe frames' luma in the encoders' studio range.
struct Uncoded {
    std::vector<cv::Mat> pan;
    std::vector<cv::Mat> probes;
    // Ours only: the probes' luma as the writer's own colour conversion
    // makes it.
    std::vector<cv::Mat> writerProbes;
};

// Studio-range BT.601 luma of a BGR picture, computed exactly and rounded
// once.
cv::Mat StudioLuma(const cv::Mat& bgr)
{
    cv::Mat luma(bgr.size(), CV_8UC1);
    for (int y = 0; y < bgr.rows; ++y)
        for (int x = 0; x < bgr.cols; ++x) {
            cv::Vec3b const p = bgr.at<cv::Vec3b>(y, x);
            double const v = 16 + 219 * (0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0]) / 255;
            luma.at<uint8_t>(y, x) = uint8_t(std::lround(v));
        }
    return luma;
}

// Ours: a further run of the export job that keeps the frames the export
// hands its writer (VISTREL_EXPORT_RAW), and the luma its writer converts
// them to; the film it writes beside them is not looked at.
Uncoded OurUncodedFrames(
    const std::string& job, const Target& t, const Media& media, int first, int count, const std::vector<int>& probes)
{
    fs::path const raw = media.folder / ("vistrel-" + t.key + "-uncoded.bgr");
    fs::path const luma = raw.string() + ".y";
    fs::path const film = media.folder / ("vistrel-" + t.key + "-uncoded" + t.ours.extension().string());
    std::string ranges = raw.string() + " " + std::to_string(first) + " " + std::to_string(count);
    for (int f : probes) {
        ranges += ' ';
        ranges += std::to_string(f);
        ranges += " 1";
    }
    setenv("VISTREL_EXPORT_RAW", ranges.c_str(), 1);
    bool const ran = RunToolQuietly({ job, t.key, film.string(), media.folder.string(), media.music });
    unsetenv("VISTREL_EXPORT_RAW");
    Uncoded frames;
    if (ran) {
        // The job keeps each frame once, in the film's order.
        std::vector<int> kept(probes);
        for (int f = first; f < first + count; ++f)
            kept.push_back(f);
        std::sort(kept.begin(), kept.end());
        kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
        std::ifstream in(raw, std::ios::binary), inLuma(luma, std::ios::binary);
        cv::Mat bgr(t.height, t.width, CV_8UC3), y(t.height, t.width, CV_8UC1);
        for (int f : kept) {
            if (!in.read(reinterpret_cast<char*>(bgr.data), std::streamsize(bgr.total() * 3))
                || !inLuma.read(reinterpret_cast<char*>(y.data), std::streamsize(y.total())))
                break;
            if (f >= first && f < first + count) {
                cv::Mat grey;
                cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
                frames.pan.push_back(grey);
            }
            if (std::find(probes.begin(), probes.end(), f) != probes.end()) {
                frames.probes.push_back(StudioLuma(bgr));
                frames.writerProbes.push_back(y.clone());
            }
        }
    }
    fs::remove(raw);
    fs::remove(luma);
    fs::remove(film);
    return frames;
}

// ffmpeg's: the benchmark's own filter graph, its output frames written raw
// instead of coded, in one run: the pan's as grey pictures, the probes' as
// the luma plane of the yuv420p the encoder would get.
Uncoded TheirUncodedFrames(const Media& media, const std::vector<Clip>& clips, const Target& t, int first, int count,
    const std::vector<int>& probes)
{
    std::vector<std::string> args { "ffmpeg", "-y", "-v", "error" };
    for (const std::string& photo : media.photos)
        args.insert(args.end(), { "-i", photo });
    std::string select;
    for (int f : probes) {
        select += select.empty() ? "eq(n\\," : "+eq(n\\,";
        select += std::to_string(f);
        select += ')';
    }
    std::string const graph = FilterGraph(clips, t.width, t.height) + ";[x" + std::to_string(clips.size() - 1)
        + "]split[a][b];[a]select='between(n\\," + std::to_string(first) + "\\," + std::to_string(first + count - 1)
        + ")'[pan];[b]select='" + select + "'[probes]";
    fs::path const panFile = media.folder / ("ffmpeg-" + t.key + "-pan.gray");
    fs::path const probeFile = media.folder / ("ffmpeg-" + t.key + "-probes.yuv");
    args.insert(args.end(),
        { "-filter_complex", graph, "-map", "[pan]", "-vsync", "0", "-f", "rawvideo", "-pix_fmt", "gray",
            panFile.string(), "-map", "[probes]", "-vsync", "0", "-f", "rawvideo", "-pix_fmt", "yuv420p",
            probeFile.string() });
    Uncoded frames;
    if (RunToolQuietly(args)) {
        size_t const size = size_t(t.width) * size_t(t.height);
        std::ifstream pan(panFile, std::ios::binary), probe(probeFile, std::ios::binary);
        cv::Mat grey(t.height, t.width, CV_8UC1);
        while (pan.read(reinterpret_cast<char*>(grey.data), std::streamsize(size)))
            frames.pan.push_back(grey.clone());
        std::vector<char> yuv(size * 3 / 2);
        while (probe.read(yuv.data(), std::streamsize(yuv.size())))
            frames.probes.push_back(cv::Mat(t.height, t.width, CV_8UC1, yuv.data()).clone());
    }
    fs::remove(panFile);
    fs::remove(probeFile);
    return frames;
}

// The slow pan as it should be: the pan's photo (grey, as its JPEG decodes)
// placed where the recipe puts it at each of frames `first` to `first` +
// `count` - 1 (the same zoom and straight line from the curve's levels at
// the photo's ends), resampled at those exact positions and rounded to 8
// bits (see PerfectPan). `region` receives the measure's region: the band of
// this pan's first frame with the most detail, clear of the frame's sides by
// the pan's travel. Empty when the photo cannot be read.
std::vector<cv::Mat> PerfectPanFrames(
    const Media& media, const Clip& pan, const Target& t, int first, int count, cv::Rect& region)
{
    cv::Mat const photo = cv::imread(media.photos[kRecipePanPhoto], cv::IMREAD_GRAYSCALE);
    if (photo.empty() || count < 2)
        return {};
    Movement const m = RecipeMovement(kRecipePanPhoto);
    double const zoom = RecipeZoomFactor(m.zoomFrom);
    double const placedWidth = t.width * zoom, placedHeight = t.height * zoom;
    auto share = [](double g) { return (RecipePositionValue(g) + 32768) / 65536.0; };
    double const from = share(m.xFrom), to = share(m.xTo);
    std::vector<double> lefts;
    for (int i = first; i < first + count; ++i) {
        double const along = (i / kRecipeFps - pan.start) / pan.length;
        lefts.push_back(-(placedWidth - t.width) * (from + (to - from) * along));
    }
    double const top = -(placedHeight - t.height) * share(m.yFrom);
    int const side = int(std::ceil(std::abs(lefts.back() - lefts.front()))) + 32;
    cv::Mat const whole = PerfectPan(photo, t.width, t.height, placedWidth, placedHeight, top, { lefts.front() },
        cv::Range(0, t.height))[0];
    region = PanRegion(whole, cv::Range(side, t.width - side));
    // The band and the smoothing's reach beyond it.
    int const reach = 8;
    return PerfectPan(photo, t.width, t.height, placedWidth, placedHeight, top, lefts,
        cv::Range(std::max(0, region.y - reach), std::min(t.height, region.y + region.height + reach)));
}

// Runs `pairs` pairs of the target, A, B, A, B, into `race`; the first pair
// of a target (when `clips` is still empty) runs ours first, as ffmpeg needs
// our bit rate and layout. False when a run failed.
bool RunTargetPairs(const Target& t, const Media& media, const std::string& job, int pairs, int seconds,
    std::vector<Clip>& clips, std::vector<Placement>& probes, int64_t& bitRate, Pairs& race)
{
    for (int p = 0; p < pairs; ++p) {
        Timing ours, theirs;
        bool failed = false;
        bool const first = clips.empty();
        auto runOurs = [&] {
            std::vector<std::string> command { job, t.key, t.ours.string(), media.folder.string(), media.music };
            if (first)
                command.push_back(t.layout.string());
            ours = TimedProcess([&] { failed |= !RunTool(command); });
            if (first)
                failed |= !ReadLayout(t.layout.string(), clips, probes);
            if (!bitRate)
                bitRate = VideoBitRate(t.ours.string(), seconds);
        };
        auto runTheirs = [&] {
            std::vector<std::string> const command = FfmpegCommand(media, clips, t, bitRate, seconds);
            theirs = TimedProcess([&] { failed |= !RunTool(command); });
        };
        if (first || p % 2 == 0)
            runOurs(), runTheirs();
        else
            runTheirs(), runOurs();
        if (failed) {
            std::printf("a run failed\n");
            return false;
        }
        std::printf("  pair %d: Vistrel wall %6.2f s cpu %6.2f s | ffmpeg wall %6.2f s cpu %6.2f s\n", p + 1,
            ours.wall, ours.cpu, theirs.wall, theirs.cpu);
        std::fflush(stdout);
        race.Add(ours, theirs);
    }
    return true;
}

// The medians of a race against the CPU goal, printed and added to the
// table under `condition`; true when the goal was met.
bool ReportRace(const std::string& bench, const char* condition, const Pairs& race, double cpuGoal)
{
    Timing const o = race.OursMedian(), f = race.BaselineMedian();
    bool const cpuMet = o.cpu <= cpuGoal * f.cpu;
    std::string const load = LoadAverage();
    std::printf("  %s, median wall: Vistrel %.2f s, ffmpeg %.2f s, Vistrel/ffmpeg %.2f (load average %s)\n",
        condition, o.wall, f.wall, o.wall / f.wall, load.c_str());
    std::printf("  %s, median cpu:  Vistrel %.2f s, ffmpeg %.2f s, Vistrel/ffmpeg %.2f (goal <= %.2g: %s)\n",
        condition, o.cpu, f.cpu, o.cpu / f.cpu, cpuGoal, Met(cpuMet));
    std::printf("  %s, Vistrel's cpu / wall: %.2f cores\n", condition, o.cpu / o.wall);
    TableNote(bench,
        Text("wall, Vistrel / ffmpeg, %s (%.2f s / %.2f s; load average %s)", condition, o.wall, f.wall,
            load.c_str()),
        Text("%.2f", o.wall / f.wall));
    TableRow(bench, Text("cpu, Vistrel / ffmpeg, %s (%.2f s / %.2f s)", condition, o.cpu, f.cpu),
        Text("%.2f", o.cpu / f.cpu), Text("<= %.2g", cpuGoal), cpuMet);
    std::fflush(stdout);
    return cpuMet;
}

// False when a run failed; `met` tells whether every goal of the target was
// met.
bool RunTarget(Target& t, const Media& media, const std::string& job, int pairs, int loadedPairs, int loadedCores,
    int seconds, bool& met)
{
    met = false;
    std::printf("\n== %s, %d s slideshow of %d photos, %d pairs (A = Vistrel, B = ffmpeg)\n", t.name, seconds,
        kRecipePhotos, pairs);
    std::fflush(stdout);
    std::vector<Clip> clips;
    std::vector<Placement> probes;
    int64_t bitRate = 0;
    Pairs race;
    if (!RunTargetPairs(t, media, job, pairs, seconds, clips, probes, bitRate, race))
        return false;
    std::printf("  video bit rate: Vistrel %.0f kbit/s, ffmpeg %.0f kbit/s\n", bitRate / 1000.0,
        VideoBitRate(t.theirs.string(), seconds) / 1000.0);
    // CPU time is the figure that holds on a shared machine; the wall clock
    // depends on how many cores are free, so it is printed with the load it
    // ran under and has no goal of its own.
    double const cpuGoal = t.key == "dvd" ? 0.75 : 0.7;
    std::string const bench = "export-" + std::string(t.key);
    bool const cpuMet = ReportRace(bench, "cores free", race, cpuGoal);

    // Quality of the probe frames, each film against the reference of its
    // own placement.
    std::vector<int> frames;
    std::vector<cv::Mat> ourReferences, theirReferences;
    for (const Placement& probe : probes) {
        frames.push_back(probe.frame);
        std::string const& photo = media.photos[size_t(probe.photo)];
        ourReferences.push_back(Reference(photo, probe, t.width, t.height));
        Clip const& c = clips[size_t(probe.photo)];
        int const framesOfPhoto = int(std::lround(c.length * kRecipeFps));
        int const on = probe.frame - int(std::lround(c.start * kRecipeFps));
        Crop const crop = PhotoCrop(probe.photo, framesOfPhoto);
        int const iw = PrescaledSide(t.width, crop.share), ih = PrescaledSide(t.height, crop.share);
        Window const w = ZoompanWindow(probe.photo, on, framesOfPhoto, iw, ih, crop);
        // The whole photo in the prescaled crop's pixels, then in the
        // frame's.
        double const sx = double(t.width) / w.w, sy = double(t.height) / w.h;
        Placement theirs { probe.photo, probe.frame, (-crop.left / crop.share * iw - w.x) * sx,
            (-crop.top / crop.share * ih - w.y) * sy, iw / crop.share * sx, ih / crop.share * sy };
        theirReferences.push_back(Reference(photo, theirs, t.width, t.height));
    }
    Quality const qo = Compare(FilmLuma(t.ours.string(), frames, t.width, t.height), ourReferences);
    Quality const qf = Compare(FilmLuma(t.theirs.string(), frames, t.width, t.height), theirReferences);
    // The same frames before coding (and the slow pan's, below), from one
    // more run of each program.
    Clip const pan = clips[kRecipePanPhoto];
    int const first = int(std::lround((pan.start + 1.2) * kRecipeFps));
    int const count = int((pan.length - 2.4) * kRecipeFps);
    Uncoded const ourUncoded = OurUncodedFrames(job, t, media, first, count, frames);
    Uncoded const theirUncoded = TheirUncodedFrames(media, clips, t, first, count, frames);
    bool const psnrMet = qo.psnr >= qf.psnr - 0.3, levelMet = std::abs(qo.worstDifference) <= 0.5;
    std::printf("  PSNR-Y of 5 frames against lanczos: Vistrel %.2f dB, ffmpeg %.2f dB (goal >= ffmpeg - 0.3: %s)\n",
        qo.psnr, qf.psnr, Met(psnrMet));
    std::printf("  each probe frame, Vistrel against ffmpeg:");
    for (size_t i = 0; i < frames.size() && i < qo.each.size() && i < qf.each.size(); ++i)
        std::printf("%s %d: %.2f against %.2f dB", i ? ";" : "", frames[i], qo.each[i], qf.each[i]);
    std::printf("\n");
    std::printf("  mean Y - reference: Vistrel %+.2f (largest %+.2f), ffmpeg %+.2f (largest %+.2f) (goal within "
                "0.5: %s)\n",
        qo.meanDifference, qo.worstDifference, qf.meanDifference, qf.worstDifference, Met(levelMet));
    // Where the coded films' difference comes from: the frames as each
    // program renders them (ours converted to studio-range luma exactly),
    // ours as its writer converts them, and that conversion against the
    // exact one.
    Quality const uo = Compare(ourUncoded.probes, ourReferences);
    Quality const uw = Compare(ourUncoded.writerProbes, ourReferences);
    Quality const uf = Compare(theirUncoded.probes, theirReferences);
    Quality const conversion = Compare(ourUncoded.writerProbes, ourUncoded.probes);
    std::printf("  uncoded, the same frames: PSNR-Y Vistrel %.2f dB (mean Y - reference %+.2f), as its writer "
                "converts them %.2f dB (%+.2f), ffmpeg %.2f dB (%+.2f); the writer's luma against the exact "
                "conversion %.2f dB (%+.2f)\n",
        uo.psnr, uo.meanDifference, uw.psnr, uw.meanDifference, uf.psnr, uf.meanDifference, conversion.psnr,
        conversion.meanDifference);
    // Each photo dropped has its anti-flicker filter on (unless the job was
    // told to switch it off), which ffmpeg's slideshow lacks: our uncoded
    // frames against the reference as that filter leaves it.
    const char* flicker = std::getenv("VISTREL_EXPORT_ANTIFLICKER");
    if (flicker && std::strcmp(flicker, "0") == 0) {
        std::printf("  the photos' anti-flicker filter: off, as in ffmpeg's slideshow (VISTREL_EXPORT_ANTIFLICKER=1 keeps it)\n");
    } else {
        std::vector<cv::Mat> plain, filtered;
        for (const Placement& probe : probes) {
            cv::Mat const colour = Reference(media.photos[size_t(probe.photo)], probe, t.width, t.height, true);
            if (colour.empty())
                break;
            plain.push_back(StudioLuma(colour));
            filtered.push_back(StudioLuma(AntiFlickered(colour)));
        }
        Quality const up = Compare(ourUncoded.probes, plain), ua = Compare(ourUncoded.probes, filtered);
        std::printf("  the photos' anti-flicker filter: on; Vistrel uncoded against the reference as the filter "
                    "leaves it %.2f dB, against the same reference in colour without it %.2f dB\n",
            ua.psnr, up.psnr);
    }
    TableRow(bench, "PSNR-Y, Vistrel - ffmpeg", Text("%+.2f dB", qo.psnr - qf.psnr), ">= -0.3 dB", psnrMet);
    TableRow(bench, "largest mean Y - reference", Text("%+.2f", qo.worstDifference), "within 0.5", levelMet);
    // The slow pan, on the uncoded frames of each program (see
    // FilmMeasures.h): the photo's middle, away from the fades; beside it the
    // measure's floor, the same frames of a perfect pan measured alike.
    cv::Rect region;
    std::vector<cv::Mat> const perfect = PerfectPanFrames(media, pan, t, first, count, region);
    PanEvenness ourPan, theirPan, floorPan;
    if (!perfect.empty()) {
        floorPan = MeasurePan(PanPositions(perfect, region), kPanSpan);
        ourPan = MeasurePan(PanPositions(ourUncoded.pan, region), kPanSpan);
        theirPan = MeasurePan(PanPositions(theirUncoded.pan, region), kPanSpan);
    }
    // The goal is the speed's variation from one frame to the next; the
    // variation over five frames is printed beside it.
    bool const panMet = ourPan.frameVariation >= 0 && ourPan.frameVariation <= 1.0;
    std::printf("  slow pan, %d uncoded frames, rows %d to %d, columns %d to %d: Vistrel %.4f px/frame, varies "
                "%.2f %% over %d frames, %.2f %% frame to frame, at most %.4f px off the line; perfect pan (the "
                "measure's floor) %.4f px/frame, %.2f %%, %.2f %%, %.4f px; ffmpeg %.4f px/frame, %.2f %%, "
                "%.2f %%, %.3f px (goal <= 1 %% frame to frame: %s)\n",
        count, region.y, region.y + region.height - 1, region.x, region.x + region.width - 1, ourPan.step,
        ourPan.spanVariation, kPanSpan, ourPan.frameVariation, ourPan.largestDeviation, floorPan.step,
        floorPan.spanVariation, floorPan.frameVariation, floorPan.largestDeviation, theirPan.step, theirPan.spanVariation,
        theirPan.frameVariation, theirPan.largestDeviation, Met(panMet));
    TableRow(bench,
        Text("slow pan speed variation frame to frame, uncoded (%.3f px/frame; the measure's floor, a perfect pan, "
             "%.2f %%; over %d frames %.2f %%; ffmpeg %.2f %% frame to frame, %.2f %% over %d frames)",
            ourPan.step, floorPan.frameVariation, kPanSpan, ourPan.spanVariation, theirPan.frameVariation,
            theirPan.spanVariation, kPanSpan),
        Text("%.2f %%", ourPan.frameVariation), "<= 1 %", panMet);
    std::fflush(stdout);
    // A user exports while doing other work: the same pairs again, after
    // the films' measures, with both programs held to `loadedCores` cores
    // and as many busy loops on them.
    bool loadedMet = true;
    if (loadedPairs > 0) {
        std::string const cores = FirstCores(loadedCores);
        std::string const condition = Text("%d busy loops on the same %d cores", loadedCores, loadedCores);
        std::printf("-- %s (%s), %d pairs\n", condition.c_str(), cores.c_str(), loadedPairs);
        std::fflush(stdout);
        cpu_set_t all, held;
        CPU_ZERO(&all);
        CPU_ZERO(&held);
        sched_getaffinity(0, sizeof all, &all);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &all) && CPU_COUNT(&held) < loadedCores)
                CPU_SET(c, &held);
        Pairs loaded;
        bool ran = false;
        {
            BusyLoops loops(loadedCores, cores);
            // The children inherit the driver's cores.
            sched_setaffinity(0, sizeof held, &held);
            ran = RunTargetPairs(t, media, job, loadedPairs, seconds, clips, probes, bitRate, loaded);
            sched_setaffinity(0, sizeof all, &all);
        }
        if (!ran)
            return false;
        loadedMet = ReportRace(bench, condition.c_str(), loaded, cpuGoal);
    }
    met = cpuMet && loadedMet && psnrMet && levelMet && panMet;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int const pairs = EnvInt("VISTREL_EXPORT_PAIRS", 5);
    int const seconds = EnvInt("VISTREL_EXPORT_SECONDS", 100);
    // The loaded pairs (0: none) and the cores they are held to, with a busy
    // loop on each.
    const char* loadedText = std::getenv("VISTREL_EXPORT_LOADED_PAIRS");
    int const loadedPairs = loadedText && *loadedText ? std::max(0, std::atoi(loadedText)) : 3;
    int const loadedCores = std::min(EnvInt("VISTREL_EXPORT_LOADED_CORES", 4), int(sysconf(_SC_NPROCESSORS_ONLN)));
    fs::path const self = fs::canonical("/proc/self/exe");
    std::string const job = (self.parent_path() / "vistrel_export_job").string();
    if (!fs::exists(job)) {
        std::fprintf(stderr, "%s is missing (cmake -DVISTREL_BENCH=ON builds it)\n", job.c_str());
        return 2;
    }
    Media media;
    if (!PrepareMedia(media, seconds)) {
        std::fprintf(stderr, "the photos or the music could not be made (ImageMagick, sox)\n");
        return 2;
    }
    std::vector<std::string> wanted;
    for (int i = 1; i < argc; ++i)
        wanted.emplace_back(argv[i]);
    if (wanted.empty())
        wanted = { "dvd", "hd" };
    bool ok = true, met = true;
    for (const std::string& key : wanted) {
        Target t { key, key == "dvd" ? "DVD PAL MPEG-2 720x576" : "1920x1080 MPEG-4 AVI", key == "dvd" ? 720 : 1920,
            key == "dvd" ? 576 : 1080, media.folder / ("vistrel-" + key + (key == "dvd" ? ".mpg" : ".avi")),
            media.folder / ("ffmpeg-" + key + (key == "dvd" ? ".mpg" : ".avi")), media.folder / (key + "-layout.txt") };
        setenv("VISTREL_EXPORT_SECONDS", std::to_string(seconds).c_str(), 1);
        setenv("VISTREL_EXPORT_ANTIFLICKER", "0", 0);
        bool targetMet = false;
        ok &= RunTarget(t, media, job, pairs, loadedPairs, loadedCores, seconds, targetMet);
        met &= targetMet;
    }
    // As every driver: 0 when every goal was met, 1 when one was not, 2 when
    // a run failed.
    return !ok ? 2 : met ? 0 : 1;
}
