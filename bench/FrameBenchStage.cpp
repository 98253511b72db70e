/*
 * Brings up the program's engine and services for frame benchmarks, computes test pictures and
 * composes single slideshow frames. The environment, settings and engine set here belong to the
 * whole process, so the destructor must run before another stage is built.
 */
#include "FrameBenchStage.h"

#include "editing/EditingServices.h"
#include "editing/PlaceSources.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "imaging/ImagingServices.h"
#include "media/registry/FileImportController.h"
#include "video/FrameRenderer.h"
#include "video/GraphicBuffers.h"

#include <opencv2/core.hpp>

#include <QGuiApplication>

#include <cmath>
#include <cstdlib>
#include <string>

namespace vistrel::bench {

namespace fs = std::filesystem;

FrameBenchStage::FrameBenchStage(const char* name)
{
    // An application that already exists is reused. The arguments are static because Qt keeps
    // references to them as long as the application lives.
    if (!QGuiApplication::instance()) {
        static int argc = 1;
        static char program[] = "vistrel_bench";
        static char* argv[] = { program, nullptr };
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        new QGuiApplication(argc, argv); // kept for the whole run
    }
    cv::setNumThreads(1);
    std::string folder = std::string("/tmp/vistrel-") + name + "-bench-XXXXXX";
    // mkdtemp writes the unique name over the six X's in place, so it needs this writable string.
    dir = mkdtemp(folder.data());
    setenv("VISTREL_HOME", (dir / "home").c_str(), 1);
    InitEngine();
    RegisterEditingServices();
    RegisterImagingServices();
    RegisterVideoServices();
    CreateImportController();
    Settings().MaxWaveLen = 100000000;
    Settings().HDDirectory = dir.string() + "/";
    RunTimeOptionWord() = kRunTimeFollowSourceRate;
}

FrameBenchStage::~FrameBenchStage()
{
    // Takes the head afresh each time, since the deleted node cannot lead to the next; the loop
    // ends only because deleting unlinks it.
    while (ListNode* n = FirstNode(&Engine()->waveProjekts))
        DeleteProjekt(AsProjekt(n));
    DestroyImportController();
    ExitEngine();
    fs::remove_all(dir);
}

QImage BenchPhoto(int seed)
{
    QImage image(2400, 1800, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            double const u = double(x) / image.width(), v = double(y) / image.height();
            row[x * 3 + 0] = uchar(127 + 110 * std::cos(9 * v - seed) * std::sin(3 * u));
            // The amplitudes 90 and 30 keep the value within 7 to 247, so the cast to a byte never
            // wraps.
            row[x * 3 + 1] = uchar(127 + 90 * std::sin(17 * u * v + seed) + 30 * std::sin(x * 0.37) * std::sin(y * 0.29));
            row[x * 3 + 2] = uchar(127 + 100 * std::sin(6 * u + seed) * std::cos(5 * v));
        }
    }
    return image;
}

PackedDIB* RenderFullHdFrame(ProjektInfo* show, int32_t time, CGraphicBuffers& target)
{
    // The size is fixed here, not taken from the show or the target.
    return ComposeFrame(show, time, nullptr, { 0, 0, 1920, 1080 }, target.Buffers(), nullptr);
}

} // namespace vistrel::bench
