// vistrel_rounds_job: one long run of the program, as one process that its
// driver starts fresh: the program starts (offscreen, a program folder of
// its own, the sound on the null device) and does ROUNDS times what a user
// does in an evening, through the program's own commands: five photos
// selected in the file manager and dropped on the arranger view, a pan on
// the last of them from its movement menu, File > Save slideshow, an AVI
// export, five seconds played (marked on the ruler, the transport's play
// and stop), two undos, and a save again.
//
//   vistrel_rounds_job PHOTO_FOLDER FILM_FOLDER ROUNDS [window]
//
// Without "window" the film is small: 320 x 240, 25 frames/s, MPEG-4, and
// the saves, the undos and the export are the commands themselves. With
// "window" the round is the window's as a user does it there: Ctrl+S and
// Ctrl+Z pressed on the arranger view, the export chosen from the menu and
// its settings left as the dialog offers them but for the size, 768 x 576.
//
// Each round drops the next five photos of PHOTO_FOLDER (*.jpg by name,
// from the first again once all were dropped); the slideshow and the films
// are written to FILM_FOLDER. Prints one line per round, "round N resident
// KIB heap KIB free KIB arenas A slides S widgets W objects O": the
// process's resident size, the bytes its allocator hands out, the bytes it
// holds freed (in all its arenas), its arenas, the slides, the widgets and
// the objects under the top-level windows after the round.
//
// For finding what a round keeps: VISTREL_ROUND_STEPS names the steps done
// (letters d drop, p pan, s save, e export, y play, u undo; all by
// default), and with VISTREL_ROUND_EXIT set the process ends right after
// the last round without freeing anything, so that heaptrack lists all it
// still holds as leaked (compare a run of few rounds with one of many).
// With VISTREL_ROUND_TRIM set the allocator gives back its free pages
// (malloc_trim) before each round's line: what stays is what is in use and
// the pages that free blocks share with it.

#include "../BenchProgram.h"
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "audio/ProjectOutput.h"
#include "controls/dialogs/DialogRun.h"
#include "editing/PictureEffectCommands.h"
#include "editing/Rud4Doc.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "media/writers/AviExportDlg.h"
#include "platform/sound/SoundDevices.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainMenus.h"
#include "platform/ui/ScriptedRequesters.h"
#include "video/monitor/VideoMonitor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QListWidget>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vistrel;
using namespace vistrel::bench;

namespace {

constexpr uint32_t kSaveCommand = 33072;
constexpr uint32_t kUndoCommand = 32968;
constexpr uint32_t kExportAviCommand = 33599;
constexpr uint32_t kPanCommand = 33880; // "50 % left -> right"

long ResidentKib()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The size the AVI export is asked for: 320 x 240 for the small rounds,
// 768 x 576 for the window's.
bool s_windowRounds = false;

// The AVI settings as a user chooses them. The small rounds: 320 x 240, 25
// frames/s, the MPEG-4 Part 2 compressor, OK. The window's: 768 x 576, the
// rest as the dialog offers it, OK.
int AnswerAviSettings(QDialog& shown)
{
    auto* dialog = dynamic_cast<CAviExportDlg*>(&shown);
    if (!dialog)
        return int(QDialog::Rejected);
    shown.show();
    QApplication::processEvents();
    if (s_windowRounds) {
        static_cast<QAbstractButton*>(dialog->Control(kSize768))->click();
    } else {
        static_cast<QAbstractButton*>(dialog->Control(kSize320))->click();
        static_cast<QAbstractButton*>(dialog->Control(kRate25))->click();
        auto* list = static_cast<QListWidget*>(dialog->Control(kCompressorList));
        for (int i = 0; list && i < list->count(); ++i)
            if (list->item(i)->text() == "MPEG-4 Part 2")
                list->setCurrentRow(i);
    }
    static_cast<QAbstractButton*>(dialog->Control(1))->click();
    return shown.isVisible() ? int(QDialog::Rejected) : shown.result();
}

// A key with Ctrl pressed on the arranger view of `project`, as a hand
// presses it (the main window's accelerators take it).
void PressCtrl(ProjektInfo* project, Qt::Key key)
{
    auto* view = static_cast<QWidget*>(project->view);
    if (!view)
        return;
    view->setFocus();
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
    QCoreApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier);
    QCoreApplication::sendEvent(view, &release);
    QCoreApplication::processEvents();
}

// The allocator's arenas: the main one and one for each thread that took
// its own, as malloc_info lists them.
int AllocatorArenas()
{
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out)
        return -1;
    malloc_info(0, out);
    std::fclose(out);
    int arenas = 0;
    for (const char* at = text; (at = std::strstr(at, "<heap nr=")); ++at)
        ++arenas;
    std::free(text);
    return arenas;
}

// Five seconds from the start, played through by the transport; the
// playback units closed after.
bool PlayFiveSeconds(ProjektInfo* project)
{
    bool const started = PlayFiveSecondsThroughTheTransport(project);
    StopPlayback();
    CloseAllPlaybackUnits();
    return started;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && !(argc == 5 && std::string(argv[4]) == "window")) {
        std::fprintf(stderr, "usage: vistrel_rounds_job PHOTO_FOLDER FILM_FOLDER ROUNDS [window]\n");
        return 2;
    }
    s_windowRounds = argc == 5;
    std::vector<std::string> photos = JpegPhotosIn(argv[1]);
    fs::path const films = argv[2];
    fs::create_directories(films);
    int const rounds = std::atoi(argv[3]);
    if (photos.size() < 5 || rounds < 1) {
        std::fprintf(stderr, "five photos are needed in %s\n", argv[1]);
        return 2;
    }
    sound::SetSoundDevicesForTests({ sound::NullSoundDeviceEntry() });
    ui::ScriptedRequesters requesters;
    SetDialogRunner(&AnswerAviSettings);
    bool ok = true;
    bool const ran = RunProgramForBench([&](ProjektInfo* project) {
        CRud4Doc* document = FindDocumentOf(project);
        if (!document) {
            ok = false;
            return;
        }
        fs::path const show = films / "Evening.dsq";
        fs::remove(show);
        const char* const chosen = std::getenv("VISTREL_ROUND_STEPS");
        std::string const steps = chosen && *chosen ? chosen : "dpseyu";
        auto step = [&](char c) { return steps.find(c) != std::string::npos; };
        for (int round = 1; round <= rounds && ok; ++round) {
            // Five photos not dropped before, as long as the folder has them.
            std::vector<std::string> five;
            for (size_t i = 0; i < 5; ++i)
                five.push_back(photos[(size_t(round - 1) * 5 + i) % photos.size()]);
            // The file manager shows the photos' folder again (a save or an
            // export shows the folder it wrote to) and they are dragged from
            // it.
            ok = !step('d') || DropFromFileManager(project, five);
            if (!ok)
                break;
            // The pan on the last photo, from its movement menu.
            if (step('p'))
                document->OnCmdMsg(kPanCommand, 0);
            if (round == 1 && step('s'))
                requesters.QueueFileDialogAnswer({ true, { show.string() }, 0 });
            auto save = [&] {
                if (s_windowRounds)
                    PressCtrl(project, Qt::Key_S);
                else
                    document->OnCmdMsg(kSaveCommand, 0);
            };
            if (step('s'))
                save();
            fs::path const film = films / ("Evening" + std::to_string(round % 2) + ".avi");
            fs::remove(film);
            if (step('e')) {
                requesters.QueueFileDialogAnswer({ true, { film.string() }, 0 });
                CMainFrame* frame = GetMainFrame();
                if (s_windowRounds && frame)
                    RouteMainCommand(*frame, kExportAviCommand, 0);
                else
                    document->OnCmdMsg(kExportAviCommand, 0);
            }
            if (step('e') && (!fs::exists(film) || fs::file_size(film) == 0)) {
                std::fprintf(stderr, "round %d: no film\n", round);
                ok = false;
            }
            if (step('y') && !PlayFiveSeconds(project)) {
                std::fprintf(stderr, "round %d: nothing played\n", round);
                ok = false;
            }
            for (int undo = 0; undo < 2 && step('u'); ++undo) {
                if (s_windowRounds)
                    PressCtrl(project, Qt::Key_Z);
                else
                    document->OnCmdMsg(kUndoCommand, 0);
            }
            if (step('s'))
                save();
            QCoreApplication::processEvents();
            if (std::getenv("VISTREL_ROUND_TRIM"))
                malloc_trim(0);
            struct mallinfo2 const heap = mallinfo2();
            size_t objects = 0;
            for (QWidget* top : QApplication::topLevelWidgets())
                objects += 1 + size_t(top->findChildren<QObject*>().size());
            std::printf("round %d resident %ld heap %zu free %zu arenas %d slides %zu widgets %zu objects %zu\n", round,
                ResidentKib(), (heap.uordblks + heap.hblkhd) / 1024, heap.fordblks / 1024, AllocatorArenas(),
                PictureObjects(project).size(), size_t(QApplication::allWidgets().size()), objects);
            std::fflush(stdout);
        }
        if (std::getenv("VISTREL_ROUND_EXIT"))
            std::_Exit(0);
        project->changeCounter = 0;
    });
    SetDialogRunner(nullptr);
    if (!ok)
        std::fprintf(stderr, "a round did not finish\n");
    return ran && ok ? 0 : 1;
}
