// vistrel_export_job: one whole export of the benchmark slideshow through
// the program's own code, as one process that the benchmark starts fresh and
// times from outside: the program starts (offscreen, a program folder of its
// own), the 20 photos and the music are dropped on the arranger view, the
// photo lengths and one-second cross-fades are set by the transition
// commands and the zooms and pans drawn as curves, the slideshow is exported
// by the export driver, and the program ends.
//
//   vistrel_export_job dvd|hd OUTPUT PHOTO_FOLDER MUSIC [LAYOUT]
//
// dvd: DVD PAL MPEG-2 (720 x 576, the MPEG writer's DVD settings); hd: a
// 1920 x 1080 MPEG-4 AVI at quality 75. PHOTO_FOLDER holds photo01.jpg to
// photo20.jpg; LAYOUT, when given, receives where each photo lies in the
// slideshow and where the probe frames place their photos. The slideshow
// lasts VISTREL_EXPORT_SECONDS seconds (default 100); VISTREL_EXPORT_THREADS,
// when set, gives the threads that compose frames ahead (0: none, as on one
// core). VISTREL_EXPORT_ANTIFLICKER=0 switches the anti-flicker filter
// off on every photo (the program switches it on for each photo dropped:
// rows drawn together in pairs, for a television's interlaced lines),
// as a user unticks it on the photo's de-interlace page; the slideshow is
// then the one ffmpeg makes, which has no such filter.
// VISTREL_EXPORT_RAW, when set to "FILE FIRST COUNT [FIRST COUNT
// ...]", also keeps the frames FIRST to FIRST + COUNT - 1 of each range as
// the export hands them to the writer, before any coding: top-down BGR rows,
// one frame after the other in the order of the film (a frame in two ranges
// once), in FILE, and the luma plane the writer's colour conversion makes of
// each (rows of bytes, top-down) in FILE.y (the benchmark measures the
// evenness of a pan and the quality of the probe frames on them).
// VISTREL_EXPORT_MARKS, when set, prints the monotonic clock at each step of
// the job (to lay beside a sampling of its threads). Exit code 0 when the
// film was written.

#include "../BenchProgram.h"
#include "AviSettings.h"
#include "SlideshowRecipe.h"

#include "editing/ArrangementQueries.h"
#include "editing/EffectParameters.h"
#include "editing/Snapping.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"
#include "imaging/PackedDIB.h"
#include "imaging/RestorationValues.h"
#include "media/export/ExportDriver.h"
#include "media/export/ExportFramePool.h"
#include "media/export/VideoExportJob.h"
#include "media/writers/AVIExport.h"
#include "media/writers/FieldEncoding.h"
#include "media/writers/VideoExportSettings.h"
#include "media/writers/mpeg/GoMotionExport.h"
#include "video/LayerGeometry.h"
#include "video/VideoFields.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vistrel;
using namespace vistrel::bench;

// The step `what` of the job, on the monotonic clock, when asked for.
void Mark(const char* what)
{
    static bool const marking = [] {
        const char* v = std::getenv("VISTREL_EXPORT_MARKS");
        return v && *v;
    }();
    if (!marking)
        return;
    double const now
        = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::fprintf(stderr, "mark %.3f %s\n", now, what);
}

ExportSettingsBlob* AviSettings1080() { return bench::AviSettingsBlob(1920, 1080, kRecipeFps); }

// The writer the export is given when raw frames are kept: the real writer,
// every call passed on, with the frames of the wanted ranges copied to a file
// on their way, and their luma as the writer converts it to another.
struct RawFrames {
    IOVVideoExport* (*factory)() = nullptr;
    std::string path;
    std::vector<std::pair<int64_t, int64_t>> ranges; ///< first, count
    bool Kept(int64_t frame) const
    {
        for (auto const& [first, count] : ranges)
            if (frame >= first && frame < first + count)
                return true;
        return false;
    }
};
RawFrames g_raw;

// The luma plane the writer's colour conversion makes of a 24-bit frame:
// the MPEG writer's YUY2 conversion for the DVD, the AVI writer's
// (FieldConverter, whole frames) for the others.
std::vector<uint8_t> WriterLuma(const PackedDIB* frame)
{
    int32_t const width = DIBWidth(frame), height = DIBHeight(frame);
    if (g_raw.factory == &CreateGoMotionExport) {
        int64_t const stride = DIBRowStride(width, 16);
        std::vector<uint8_t> yuy2(size_t(stride * height));
        Rgb24ToYuy2(DIBBits(frame), yuy2.data(), width, height);
        std::vector<uint8_t> luma(size_t(width) * size_t(height));
        for (int32_t row = 0; row < height; ++row)
            for (int32_t x = 0; x < width; ++x)
                luma[size_t(row) * size_t(width) + size_t(x)] = yuy2[size_t(row * stride + 2 * x)];
        return luma;
    }
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> yuv(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    yuv->format = AV_PIX_FMT_YUV420P;
    yuv->width = width;
    yuv->height = height;
    if (av_frame_get_buffer(yuv.get(), 0) < 0)
        return {};
    int const stride = int(DIBRowStride(width, 24));
    FieldConverter converter;
    if (!converter.Convert(DIBBits(frame) + int64_t(stride) * (height - 1), -stride, AV_PIX_FMT_BGR24, width, height,
            yuv.get(), false))
        return {};
    std::vector<uint8_t> luma(size_t(width) * size_t(height));
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(luma.data() + size_t(row) * size_t(width), yuv->data[0] + int64_t(row) * yuv->linesize[0],
            size_t(width));
    return luma;
}

class KeepingWriter final : public VideoExport {
public:
    explicit KeepingWriter(IOVVideoExport* inner)
        : m_inner(inner)
    {
    }
    win::HRESULT Configure(void* c, int32_t size, int32_t silent, int32_t flags, ExportSettingsBlob* s) override
    {
        return m_inner->Configure(c, size, silent, flags, s);
    }
    win::HRESULT SetAudioFormat(const WAVEFORMATEX* format, int32_t reserved) override
    {
        return m_inner->SetAudioFormat(format, reserved);
    }
    win::HRESULT GetFormats(ExportVideoInfo* info, void* audio, ExportSettingsBlob* s) override
    {
        return m_inner->GetFormats(info, audio, s);
    }
    win::HRESULT Open(const char* name, const win::BITMAPINFOHEADER* format, int64_t samplesPerFrame,
        const WAVEFORMATEX* audio, int32_t pass) override
    {
        m_frames.open(g_raw.path, std::ios::binary | std::ios::trunc);
        m_luma.open(g_raw.path + ".y", std::ios::binary | std::ios::trunc);
        return m_frames && m_luma ? m_inner->Open(name, format, samplesPerFrame, audio, pass) : win::E_FAIL;
    }
    win::HRESULT Close() override
    {
        m_frames.close();
        m_luma.close();
        return m_inner->Close();
    }
    win::HRESULT WriteVideoFrame(int32_t timeFormat, int64_t frameTime, const PackedDIB* frame, int32_t* bytes) override
    {
        if (frame && g_raw.Kept(frameTime)) {
            int32_t const width = DIBWidth(frame), height = DIBHeight(frame);
            int64_t const stride = DIBRowStride(width, 24);
            const uint8_t* bits = DIBBits(frame);
            for (int32_t row = height - 1; row >= 0; --row)
                m_frames.write(reinterpret_cast<const char*>(bits + stride * row), std::streamsize(width) * 3);
            std::vector<uint8_t> const luma = WriterLuma(frame);
            m_luma.write(reinterpret_cast<const char*>(luma.data()), std::streamsize(luma.size()));
        }
        return m_inner->WriteVideoFrame(timeFormat, frameTime, frame, bytes);
    }
    win::HRESULT WriteAudio(int32_t timeFormat, int64_t position, const int16_t* samples, int32_t count,
        int32_t* bytes) override
    {
        return m_inner->WriteAudio(timeFormat, position, samples, count, bytes);
    }
    win::HRESULT Reserved10(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) override
    {
        return m_inner->Reserved10(a, b, c, d, e, f);
    }
    win::HRESULT ShowResult() override { return m_inner->ShowResult(); }

private:
    ~KeepingWriter() override { m_inner->Release(); }
    IOVVideoExport* m_inner;
    std::ofstream m_frames;
    std::ofstream m_luma;
};

IOVVideoExport* CreateKeepingWriter()
{
    IOVVideoExport* inner = g_raw.factory();
    return inner ? new KeepingWriter(inner) : nullptr;
}

// Photos and music dropped, every photo as long as needed for `seconds`
// with one-second cross-fades, the movements drawn as curves; without
// `antiFlicker` each photo's anti-flicker filter (which a dropped photo has
// on) switched off, as the de-interlace page's check box does.
bool BuildSlideshow(ProjektInfo* project, const std::vector<std::string>& photos, const std::string& music,
    int seconds, bool antiFlicker, std::vector<Clip>& clips)
{
    Mark("program started");
    if (!DropOnArranger(project, photos))
        return false;
    Mark("photos dropped");
    if (!DropOnArranger(project, { music }))
        return false;
    Mark("music dropped");
    int32_t const rate = project->rate;
    // The storyboard lays the fades over the photos' ends: n lengths less
    // n - 1 fades make the whole; measured once, then set.
    int32_t length = int32_t(rate * (seconds + kRecipePhotos - 1.0) / kRecipePhotos);
    SetLengthsAndCrossFades(project, length, rate);
    std::vector<PlayListEntry*> pictures = PictureObjects(project);
    if (int(pictures.size()) != kRecipePhotos)
        return false;
    length += int32_t(std::lround(double(seconds * rate - pictures.back()->end) / kRecipePhotos));
    length = int32_t(std::lround(length / (rate / kRecipeFps)) * (rate / kRecipeFps));
    SetLengthsAndCrossFades(project, length, rate);
    pictures = PictureObjects(project);
    clips.clear();
    for (int i = 0; i < kRecipePhotos; ++i) {
        PlayListEntry* e = pictures[size_t(i)];
        Movement const m = RecipeMovement(i);
        DrawLineCurve(e, kParamWidth, m.zoomFrom, m.zoomTo);
        DrawLineCurve(e, kParamHeight, m.zoomFrom, m.zoomTo);
        DrawLineCurve(e, kParamXPos, RecipePositionValue(m.xFrom), RecipePositionValue(m.xTo));
        DrawLineCurve(e, kParamYPos, RecipePositionValue(m.yFrom), RecipePositionValue(m.yTo));
        clips.push_back({ double(e->start) / rate, double(e->end - e->start) / rate });
        if (!antiFlicker)
            ClearObjectEffectOn(e, kRestoreAntiFlicker);
    }
    return true;
}

// Where the probe photos lie in the frames in their middles.
std::vector<Placement> Probes(ProjektInfo* project, const std::vector<Clip>& clips, int width, int height)
{
    std::vector<Placement> probes;
    std::vector<PlayListEntry*> const pictures = PictureObjects(project);
    win::RECT const area { 0, 0, width, height };
    for (int photo : kRecipeProbes) {
        Clip const& c = clips[size_t(photo)];
        int const frame = int(std::lround((c.start + c.length / 2) * kRecipeFps));
        int32_t const time
            = SnapToTimeGrid(*project, int32_t(std::lround(frame * project->rate / kRecipeFps)), 0.5);
        LayerGeometry const g = ComputeGeometry(*pictures[size_t(photo)], FirstTrack(project), time, area, nullptr);
        probes.push_back({ photo, frame, g.left, g.top, g.width, g.height });
    }
    return probes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || (std::strcmp(argv[1], "dvd") != 0 && std::strcmp(argv[1], "hd") != 0)) {
        std::fprintf(stderr, "usage: %s dvd|hd OUTPUT PHOTO_FOLDER MUSIC [LAYOUT]\n", argv[0]);
        return 2;
    }
    bool const dvd = std::strcmp(argv[1], "dvd") == 0;
    std::string const output = argv[2];
    std::vector<std::string> photos;
    for (int i = 0; i < kRecipePhotos; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo%02d.jpg", i + 1);
        photos.push_back((std::filesystem::path(argv[3]) / name).string());
    }
    std::string const music = argv[4];
    std::string const layout = argc > 5 ? argv[5] : "";
    const char* given = std::getenv("VISTREL_EXPORT_SECONDS");
    int const seconds = given && *given ? std::max(5, std::atoi(given)) : 100;
    const char* flicker = std::getenv("VISTREL_EXPORT_ANTIFLICKER");
    bool const antiFlicker = !(flicker && std::strcmp(flicker, "0") == 0);
    if (const char* threads = std::getenv("VISTREL_EXPORT_THREADS"); threads && *threads)
        SetExportFrameThreads(std::atoi(threads));
    ExportWriterFactory factory = dvd ? &CreateGoMotionExport : &CreateAviExporter;
    if (const char* raw = std::getenv("VISTREL_EXPORT_RAW"); raw && *raw) {
        std::istringstream words(raw);
        g_raw.factory = factory;
        words >> g_raw.path;
        for (int64_t first = 0, count = 0; words >> first >> count;)
            g_raw.ranges.emplace_back(first, count);
        if (g_raw.path.empty() || g_raw.ranges.empty() || !words.eof()) {
            std::fprintf(stderr, "VISTREL_EXPORT_RAW: FILE FIRST COUNT [FIRST COUNT ...]\n");
            return 2;
        }
        factory = &CreateKeepingWriter;
    }

    bool written = false;
    bool const ran = RunProgramForBench([&](ProjektInfo* project) {
        std::vector<Clip> clips;
        if (!BuildSlideshow(project, photos, music, seconds, antiFlicker, clips)) {
            std::fprintf(stderr, "the slideshow could not be made in the program\n");
            return;
        }
        if (!layout.empty())
            WriteLayout(layout, clips, Probes(project, clips, dvd ? 720 : 1920, dvd ? 576 : 1080));
        Mark("slideshow made");
        std::vector<char> name(kExportFileNameBytes, '\0');
        std::strncpy(name.data(), output.c_str(), name.size() - 1);
        win::HRESULT const result = dvd
            ? ExportSlideshow(project, factory, 175, ".mpg", ".mpg", 1, kMpegFlagDvd, nullptr, nullptr,
                  name.data(), 1, 0, nullptr)
            : ExportSlideshow(project, factory, 178, ".avi", ".wav", 1, 0, nullptr, &AviSettings1080,
                  name.data(), 1, 0, nullptr);
        written = result == win::S_OK && std::filesystem::exists(output);
        Mark("exported");
    });
    Mark("program ended");
    if (!ran || !written) {
        std::fprintf(stderr, "the export failed\n");
        return 1;
    }
    ExportFramePoolCounts const pool = LastExportFramePoolCounts();
    std::fprintf(stderr, "frames composed ahead on %d threads: %lld, by the writing thread: %lld\n", pool.threads,
        static_cast<long long>(pool.taken), static_cast<long long>(pool.missed));
    return 0;
}
