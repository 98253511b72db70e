// Full-screen playback of a 1920 x 1080 slideshow on a virtual screen (the
// offscreen platform given a 2560 x 1440 screen): 20 seconds of five photos
// on two tracks, each panned and zoomed by its curves, one second of overlap
// between neighbours, played with its sound on the null device's real-time
// clock through the program's own player. Printed: the frames shown, the
// frames skipped, and the mean and largest distance between a frame's time
// and the sound's time when it was shown. Baseline in the same run (A, B, A,
// B): rendering the same frames at the same size with nothing else, so the
// CPU ratio says what presenting on the sound clock costs over rendering.
//
// The overlaps are not faded: the later photo is blended opaque over the
// earlier one. The photos are ready, decoded copies: the whole job, with
// photographs decoded as they come in and cross-fades, is
// vistrel_fullscreen_job's (scripts/bench fullscreen).

#include "BenchTools.h"
#include "SyntheticPhoto.h"
#include "editing/EditingServices.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Memory.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/EditingService.h"
#include "engine/testing/FakeSlideshow.h"
#include "platform/ProgramFolder.h"
#include "platform/sound/SoundDevices.h"
#include "platform/ui/QtInterfaceThread.h"
#include "platform/win/Profile.h"
#include "video/FrameRenderer.h"
#include "video/RenderServices.h"
#include "video/VideoFields.h"
#include "video/fullscreen/FullScreenPlayer.h"
#include "video/monitor/MonitorGeometry.h"
#include "video/monitor/VideoMonitor.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using namespace vistrel;

constexpr int32_t kRate = 44100;
constexpr int32_t kSeconds = 20;
constexpr int32_t kPhotos = 5;

// The application on a virtual screen large enough for a monitor that
// holds a 1920 x 1080 frame, with a program folder of its own.
void StartApplication()
{
    // The application lives as long as the process: Qt's own statics are
    // gone by the time static objects are destroyed.
    static QApplication* app = nullptr;
    if (app)
        return;
    static std::filesystem::path const home = std::filesystem::temp_directory_path() / "vistrel-fullscreen-bench";
    std::filesystem::create_directories(home);
    std::filesystem::path const screens = home / "screens.json";
    std::ofstream(screens) << R"({ "screens": [ { "name": "Virtual", "x": 0, "y": 0, "width": 2560, )"
                           << R"("height": 1440, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })";
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + screens.string().c_str());
    qputenv("VISTREL_HOME", home.string().c_str());
    static int argc = 1;
    static char name[] = "vistrel_bench";
    static char* argv[] = { name, nullptr };
    app = new QApplication(argc, argv);
    // The sound device's reports reach the playback through the event loop,
    // as in the program.
    ui::InstallQtInterfaceThread();
}

// A photo-like picture: smooth colour fields with fine texture.
using bench::MakePhoto;

// Decoded display copies held ready, one per source project.
class ReadyPhotos : public PictureSource {
public:
    const PackedDIB* ObjectPicture(ProjektInfo* project, PlayListEntry*, const win::RECT&, bool) override
    {
        for (size_t i = 0; i < projects.size(); ++i)
            if (projects[i] == project)
                return photos[i];
        return nullptr;
    }
    win::RECT FitPictureRect(ProjektInfo*, PlayListEntry*, const win::RECT& area) override { return area; }
    std::vector<ProjektInfo*> projects;
    std::vector<PackedDIB*> photos;
};

// The sources have no files on disk: they are reported present.
class SourcesPresent : public RenderHost {
public:
    bool SourceFileExists(ProjektInfo*) override { return true; }
};

void LineCurve(PlayListEntry* object, int key, int32_t from, int32_t to)
{
    RubberCurve* curve = FindRubberCurve(object, key, true);
    AppendRubberPoint(curve, object->sourceStart, from, 0, 0.0);
    AppendRubberPoint(curve, object->sourceStart + (object->end - object->start), to, 0, 1.0);
    object->curveSwitches.SetBit(key);
}

struct Show {
    Show()
    {
        InitEngine();
        slideshow = std::make_unique<testing::FakeSlideshow>(2);
        for (int i = 0; i < kPhotos; ++i) {
            auto* p = static_cast<ProjektInfo*>(MyGlobalAllocMemPtr(int32_t(sizeof(ProjektInfo)), kMemProjektInfo));
            auto* t = static_cast<SampleInfo*>(MyGlobalAllocMemPtr(int32_t(sizeof(SampleInfo)), kMemSampleInfo));
            p->rate = kRate;
            t->sampleFlags = kSamplePicture;
            sources.push_back({ p, t });
            photos.projects.push_back(p);
            photos.photos.push_back(MakePhoto(2400, 1800, i + 1));
            // Five seconds each, one second over the next; pan and zoom in
            // turn one way and the other.
            int32_t const start = i * 4 * kRate;
            PlayListEntry* e = slideshow->AddObject(i % 2, start, start + 5 * kRate);
            e->sourceProjekt = p;
            e->sourceTrack = t;
            ++t->si_Users;
            e->sourceEnd = 5 * kRate;
            int const turn = i % 2 ? -1 : 1;
            LineCurve(e, kParamWidth, turn > 0 ? 0 : 9000, turn > 0 ? 9000 : 0);
            LineCurve(e, kParamHeight, turn > 0 ? 0 : 9000, turn > 0 ? 9000 : 0);
            LineCurve(e, kParamXPos, -24000 * turn, 24000 * turn);
            LineCurve(e, kParamYPos, -12000 * turn, 12000 * turn);
        }
        ProjektInfo* project = slideshow->Project();
        project->rate = kRate;
        project->length = (4 * kPhotos + 1) * kRate;
        // A monitor that changes its size renders titles again, one undo
        // step for each slideshow: the undo copies are the editing
        // library's object copies, installed as the program's start-up
        // installs them.
        NewList(&project->undoList, &project->undoCount);
        RegisterEditingServices();
        RegisterPictureSource(&photos);
        RegisterRenderHost(&host);
        sound::SetSoundDevicesForTests({ sound::NullSoundDeviceEntry() });
        std::string const ini = ProgramIniPath().string();
        win::WritePrivateProfileString("Setup", "DDExclSurfaceWidth", "1920", ini.c_str());
        win::WritePrivateProfileString("Setup", "DDExclSurfaceHeight", "1080", ini.c_str());
        win::WritePrivateProfileString("Setup", "DDExclSurfaceBpp", "32", ini.c_str());
        monitor = std::make_unique<CGraphics>(nullptr, LoadMonitorSkin(1.0));
        monitor->SetDocked(true);
        monitor->show();
    }
    ~Show()
    {
        monitor.reset();
        sound::SetSoundDevicesForTests({});
        RegisterPictureSource(nullptr);
        RegisterRenderHost(nullptr);
        DeleteAllUndoCopies(Project());
        RegisterEditingService(nullptr);
        slideshow.reset();
        for (auto& [p, t] : sources) {
            MyGlobalFreeMem(t, int32_t(sizeof(SampleInfo)), kMemSampleInfo);
            MyGlobalFreeMem(p, int32_t(sizeof(ProjektInfo)), kMemProjektInfo);
        }
        for (PackedDIB* photo : photos.photos)
            FreeFrameDIB(photo);
        ExitEngine();
    }

    ProjektInfo* Project() { return slideshow->Project(); }

    std::unique_ptr<testing::FakeSlideshow> slideshow;
    std::vector<std::pair<ProjektInfo*, SampleInfo*>> sources;
    ReadyPhotos photos;
    SourcesPresent host;
    std::unique_ptr<CGraphics> monitor;
};

void FullScreenPlaybackVersusRendering(benchmark::State& state)
{
    StartApplication();
    Show show;
    ProjektInfo* project = show.Project();
    project->markedRange.start = 0;
    project->markedRange.end = kSeconds * kRate;
    int32_t const frameLength = kRate / 25;
    bench::Pairs pairs;
    FullScreenFigures worst;
    double meanSum = 0.0;
    int runs = 0;
    for (auto _ : state) {
        bench::Timing const played = bench::Timed([&] { PlaySlideshowFullScreen(project); });
        FullScreenFigures const figures = LastFullScreenFigures();
        if (MonitorFrameWidth() != 1920 || MonitorFrameHeight() != 1080) {
            state.SkipWithError("the monitor did not take the 1920 x 1080 frame");
            return;
        }
        bench::Timing const rendered = bench::Timed([&] {
            for (int32_t time = frameLength; time < kSeconds * kRate; time += frameLength)
                benchmark::DoNotOptimize(RenderVideoFrame(project, time));
        });
        pairs.Add(played, rendered);
        state.SetIterationTime(played.wall);
        std::printf("\nrun %d: %d frames shown, %d skipped, distance to the sound: mean %.1f ms, largest %.1f ms\n",
            runs + 1, figures.shown, figures.skipped, figures.meanDistanceMs, figures.largestDistanceMs);
        worst.shown = runs ? std::min(worst.shown, figures.shown) : figures.shown;
        worst.skipped = std::max(worst.skipped, figures.skipped);
        worst.largestDistanceMs = std::max(worst.largestDistanceMs, figures.largestDistanceMs);
        meanSum += figures.meanDistanceMs;
        ++runs;
    }
    state.counters["frames_shown_min"] = worst.shown;
    state.counters["frames_skipped_max"] = worst.skipped;
    state.counters["distance_mean_ms"] = runs ? meanSum / runs : 0.0;
    state.counters["distance_largest_ms"] = worst.largestDistanceMs;
    state.counters["render_over_play_cpu"] = pairs.CpuRatio();
    std::printf("\nfull screen, 20 s of 1920 x 1080 at 25 frames/s (goal: none skipped, within 20 ms): fewest shown "
                "%d, most skipped %d, mean distance %.1f ms, largest %.1f ms\n  rendering alone time / playback "
                "time: %s\n",
        worst.shown, worst.skipped, runs ? meanSum / runs : 0.0, worst.largestDistanceMs, pairs.Describe().c_str());
}
BENCHMARK(FullScreenPlaybackVersusRendering)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

} // namespace
