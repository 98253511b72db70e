// vistrel_fullscreen_job: one full-screen playback of a 1080p slideshow
// through the program's own code, as one process that its driver starts
// fresh: the program starts (offscreen, on a virtual 2560 x 1440 screen, a
// program folder of its own), five photos are dropped on the arranger view,
// each shown 5 s with one-second cross-fades between them by the transition
// commands and panned and zoomed by curves drawn on it, and the first 20 s
// play full screen at 1920 x 1080 with the sound, on the sound's clock, by
// the full-screen command's key (Ctrl+H). Then the program ends.
//
//   vistrel_fullscreen_job PHOTO_FOLDER
//
// PHOTO_FOLDER holds photo01.jpg to photo05.jpg. The machine's sound card,
// when it has one, is left alone: the sound plays on the null device, whose
// clock runs in real time. Prints "shown N skipped N mean MS largest MS
// errors N": the frames shown and skipped after the sound started, the
// mean and largest distance between a frame's time and the sound's when it
// was shown, and the internal errors the program reported. With
// VISTREL_FULLSCREEN_SHOT set, a picture of the full-screen window 10 s into
// the playback is saved there (PNG; the saving holds the frames up, so such
// a run's figures do not count).

#include "../BenchProgram.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/ProgramFolder.h"
#include "platform/sound/SoundDevices.h"
#include "platform/ui/Requesters.h"
#include "platform/win/Profile.h"
#include "video/VideoFields.h"
#include "video/fullscreen/FullScreenPlayer.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vistrel;
using namespace vistrel::bench;

namespace {

constexpr int kPhotos = 5;
constexpr int kSeconds = 20;

int g_internalErrors = 0;

void CountInternalError(const std::string& text)
{
    ++g_internalErrors;
    std::fprintf(stderr, "internal error: %s\n", text.c_str());
}

// Five seconds a photo, one second over the next; each pans and zooms in
// turn one way and the other.
bool BuildSlideshow(ProjektInfo* project, const fs::path& folder)
{
    std::vector<std::string> files;
    for (int i = 1; i <= kPhotos; ++i)
        files.push_back((folder / ("photo0" + std::to_string(i) + ".jpg")).string());
    if (!DropOnArranger(project, files))
        return false;
    SetLengthsAndCrossFades(project, 5 * project->rate, project->rate);
    std::vector<PlayListEntry*> const pictures = PictureObjects(project);
    if (pictures.size() != files.size())
        return false;
    for (size_t i = 0; i < pictures.size(); ++i) {
        int const turn = i % 2 ? -1 : 1;
        DrawLineCurve(pictures[i], kParamWidth, turn > 0 ? 0 : 9000, turn > 0 ? 9000 : 0);
        DrawLineCurve(pictures[i], kParamHeight, turn > 0 ? 0 : 9000, turn > 0 ? 9000 : 0);
        DrawLineCurve(pictures[i], kParamXPos, -24000 * turn, 24000 * turn);
        DrawLineCurve(pictures[i], kParamYPos, -12000 * turn, 12000 * turn);
    }
    UpdateProjektLength(project, false);
    project->markedRange.start = 0;
    project->markedRange.end = kSeconds * project->rate;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PHOTO_FOLDER\n", argv[0]);
        return 2;
    }
    fs::path const folder = argv[1];
    // A screen that holds the 1920 x 1080 display mode beside the program.
    fs::path const screens = fs::path(BenchDataFolder()) / "fullscreen-screens.json";
    std::ofstream(screens) << R"({ "screens": [ { "name": "Virtual", "x": 0, "y": 0, "width": 2560, )"
                           << R"("height": 1440, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })";
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + screens.string().c_str());
    sound::SetSoundDevicesForTests({ sound::NullSoundDeviceEntry() });
    ui::SetUnseenErrorReporter(&CountInternalError);
    bool played = false;
    FullScreenFigures figures;
    bool const ran = RunProgramForBench([&](ProjektInfo* project) {
        if (!BuildSlideshow(project, folder)) {
            std::fprintf(stderr, "the slideshow could not be made in the program\n");
            return;
        }
        // The display mode, as the full-screen setup stores it.
        std::string const ini = ProgramIniPath().string();
        win::WritePrivateProfileString("Setup", "DDExclSurfaceWidth", "1920", ini.c_str());
        win::WritePrivateProfileString("Setup", "DDExclSurfaceHeight", "1080", ini.c_str());
        win::WritePrivateProfileString("Setup", "DDExclSurfaceBpp", "32", ini.c_str());
        // VISTREL_FULLSCREEN_SHOT: a picture of the full-screen window 10 s in.
        if (const char* shot = std::getenv("VISTREL_FULLSCREEN_SHOT"); shot && *shot) {
            std::string const path = shot;
            QTimer::singleShot(12000, [path] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && w->isFullScreen())
                        w->grab().save(QString::fromStdString(path));
            });
        }
        // Ctrl+H on the arranger view: "Fullscreen playback...".
        QKeyEvent press(QEvent::KeyPress, Qt::Key_H, Qt::ControlModifier);
        QCoreApplication::sendEvent(static_cast<QWidget*>(project->view), &press);
        figures = LastFullScreenFigures();
        played = figures.shown > 0;
    });
    if (!ran || !played) {
        std::fprintf(stderr, "the slideshow did not play full screen\n");
        return 1;
    }
    std::printf("shown %d skipped %d mean %.2f largest %.2f errors %d\n", figures.shown, figures.skipped,
        figures.meanDistanceMs, figures.largestDistanceMs, g_internalErrors);
    return 0;
}
