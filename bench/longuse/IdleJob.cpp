// vistrel_idle_job: the program at rest, as one process that its driver
// starts fresh: the program starts (offscreen, or on the X server its
// driver names, a program folder of its own, the sound on the null device)
// and is left alone for SECONDS in each of four states a user leaves it in:
//
//   fresh       just started, the empty slideshow it starts with
//   slideshow   ten photos dropped from the file manager, a pan on the last
//   played      the slideshow's first five seconds marked on the ruler and
//               played by the transport's play button, stopped by its stop
//               button once they played through
//   mixer       the mixer window opened by its command
//
//   vistrel_idle_job PHOTO_FOLDER SECONDS
//
// Before each measure the program has two seconds to settle. Prints one
// line per state, "state NAME gui W threads T cpu C": the wake-ups of the
// window thread (its context switches, each sleep that ended), those of all
// the process's threads, and the CPU seconds of the whole process over the
// measure; before it, indented, the threads that woke more than once a
// second, by name.

#include "../BenchProgram.h"
#include "../BenchTools.h"
#include "audio/MixerWindow.h"
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "audio/ProjectOutput.h"
#include "editing/Rud4Doc.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/sound/SoundDevices.h"
#include "platform/ui/ScriptedRequesters.h"
#include "video/monitor/VideoMonitor.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vistrel;
using namespace vistrel::bench;

namespace {

constexpr uint32_t kPanCommand = 33880; // "50 % left -> right"
constexpr uint32_t kMixerCommand = 33271;

// The context switches of one thread so far (voluntary and not).
long ContextSwitches(const fs::path& task)
{
    std::ifstream status(task / "status");
    std::string line;
    long total = 0;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::atol(line.substr(line.find(':') + 1).c_str());
    return total;
}

struct ThreadCount {
    std::string name;
    long switches = 0;
};

std::map<std::string, ThreadCount> AllThreads()
{
    std::map<std::string, ThreadCount> threads;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
        ThreadCount count;
        std::ifstream(task.path() / "comm") >> count.name;
        count.switches = ContextSwitches(task.path());
        threads[task.path().filename().string()] = count;
    }
    return threads;
}

// Leaves the program alone: its message loop runs for `ms`.
void Rest(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void Measure(const char* state, int seconds)
{
    Rest(2000);
    fs::path const self = "/proc/thread-self";
    std::map<std::string, ThreadCount> const before = AllThreads();
    long const gui0 = ContextSwitches(self);
    double const cpu0 = ProcessCpuSeconds();
    Rest(seconds * 1000);
    double const cpu1 = ProcessCpuSeconds();
    long const gui1 = ContextSwitches(self);
    std::map<std::string, ThreadCount> const after = AllThreads();
    long threads = 0;
    for (const auto& [tid, count] : after) {
        auto const was = before.find(tid);
        long const woke = count.switches - (was != before.end() ? was->second.switches : 0);
        threads += woke;
        if (woke > seconds)
            std::printf("  %s: thread %s (%s) woke %ld times\n", state, tid.c_str(), count.name.c_str(), woke);
    }
    std::printf("state %s gui %ld threads %ld cpu %.4f\n", state, gui1 - gui0, threads, cpu1 - cpu0);
    std::fflush(stdout);
}

// The first five seconds played through by the transport, then stopped.
bool PlayFiveSeconds(ProjektInfo* project)
{
    return PlayFiveSecondsThroughTheTransport(project) && !ThePlaybackState().playing;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vistrel_idle_job PHOTO_FOLDER SECONDS\n");
        return 2;
    }
    std::vector<std::string> photos = JpegPhotosIn(argv[1]);
    int const seconds = std::atoi(argv[2]);
    if (photos.size() < 10 || seconds < 1) {
        std::fprintf(stderr, "ten photos are needed in %s\n", argv[1]);
        return 2;
    }
    photos.resize(10);
    sound::SetSoundDevicesForTests({ sound::NullSoundDeviceEntry() });
    ui::ScriptedRequesters requesters;
    bool ok = true;
    bool const ran = RunProgramForBench([&](ProjektInfo* project) {
        CRud4Doc* document = FindDocumentOf(project);
        if (!document) {
            ok = false;
            return;
        }
        Measure("fresh", seconds);
        ok = DropFromFileManager(project, photos);
        if (!ok) {
            std::fprintf(stderr, "the photos were not dropped\n");
            return;
        }
        document->OnCmdMsg(kPanCommand, 0);
        Measure("slideshow", seconds);
        ok = PlayFiveSeconds(project);
        if (!ok) {
            std::fprintf(stderr, "the slideshow did not play to its end\n");
            return;
        }
        Measure("played", seconds);
        document->OnCmdMsg(kMixerCommand, 0);
        ok = MixerWindowExists();
        if (!ok) {
            std::fprintf(stderr, "the mixer did not open\n");
            return;
        }
        Measure("mixer", seconds);
        document->OnCmdMsg(kMixerCommand, 0);
    });
    if (!ran)
        std::fprintf(stderr, "the program did not start\n");
    return ran && ok ? 0 : 1;
}
