// vistrel_idle_bench: the program at rest (vistrel_idle_job, which must lie
// beside it, as one fresh process) in four states a user leaves it in: just
// started, with a slideshow of ten photos, after playing it, and with the
// mixer open. Each is left alone for ten seconds; the figures are the wake-ups
// of the window thread a second and the CPU of the whole process in % of one
// core. The goal in every state: under 2 wake-ups a second and under 0.2 % of
// a core. Where Xvfb is on the PATH the job runs on an X server of its own,
// as a user's program does; else offscreen. The photos are the drop
// benchmark's ("drops" in the data folder, VISTREL_BENCH_DATA). There is no
// peer: the figures are the program's own.

#include "../BenchTools.h"
#include "../export/RecipePhotos.h"
#include "../storyboard/DropPhotos.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace vistrel::bench;

namespace {

constexpr int kSeconds = 10;
constexpr double kWakeGoal = 2.0;
constexpr double kCpuGoal = 0.2;
const char* const kStates[] = { "fresh", "slideshow", "played", "mixer" };

// An X server of the job's own, ended with the object; Display() is empty
// when none could start.
class OwnXServer {
public:
    OwnXServer()
    {
        if (!RunToolQuietly({ "sh", "-c", "command -v Xvfb" }))
            return;
        int display = 140;
        while (display < 240
            && (fs::exists("/tmp/.X11-unix/X" + std::to_string(display))
                || fs::exists("/tmp/.X" + std::to_string(display) + "-lock")))
            ++display;
        std::string const name = ":" + std::to_string(display);
        m_pid = fork();
        if (m_pid == 0) {
            freopen("/dev/null", "w", stderr);
            execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 100 && m_pid > 0; ++i) {
            if (fs::exists("/tmp/.X11-unix/X" + std::to_string(display))) {
                m_display = name;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ~OwnXServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

} // namespace

int main()
{
    fs::path const tools = fs::canonical("/proc/self/exe").parent_path();
    fs::path folder;
    if (!MakeDropPhotos(folder, "idle"))
        return 1;
    // Other Vistrel programs of the user (on a shared machine, the test
    // runs) send their position messages to every program in the runtime
    // folder: the job has a folder of its own, so that only its own wake-ups
    // count.
    fs::path const runtime = BenchDataRoot() / "idle-runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    OwnXServer server;
    if (!server.Display().empty()) {
        setenv("DISPLAY", server.Display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    std::printf("the program on %s, %d s a state\n",
        server.Display().empty() ? "the offscreen platform" : ("Xvfb " + server.Display()).c_str(), kSeconds);
    std::string out;
    RunToolCapture({ (tools / "vistrel_idle_job").string(), folder.string(), std::to_string(kSeconds) }, out);
    std::istringstream lines(out);
    std::string line;
    int found = 0;
    bool met = true;
    while (std::getline(lines, line)) {
        char state[32] = {};
        long gui = 0, threads = 0;
        double cpu = 0;
        if (std::sscanf(line.c_str(), "state %31s gui %ld threads %ld cpu %lf", state, &gui, &threads, &cpu) != 4) {
            if (line.rfind("  ", 0) == 0)
                std::printf("%s\n", line.c_str());
            continue;
        }
        if (std::string(state) != kStates[found])
            break;
        ++found;
        double const wakes = double(gui) / kSeconds;
        double const core = cpu / kSeconds * 100.0;
        bool const ok = wakes < kWakeGoal && core < kCpuGoal;
        met = met && ok;
        std::printf("%-9s window thread %5.1f wake-ups/s, all threads %6.1f/s, cpu %.2f %% of a core: %s\n", state,
            wakes, double(threads) / kSeconds, core, Met(ok));
        TableRow("idle", Text("%s, wake-ups/s", state), Text("%.1f", wakes), Text("< %.0f", kWakeGoal),
            wakes < kWakeGoal);
        TableRow("idle", Text("%s, %% of a core", state), Text("%.2f", core), Text("< %.1f", kCpuGoal),
            core < kCpuGoal);
    }
    if (found != int(std::size(kStates))) {
        std::fprintf(stderr, "idle: the job gave %d states of %zu\n", found, std::size(kStates));
        TableRow("idle", "the whole job", "a run failed", "runs", false);
        return 1;
    }
    return met ? 0 : 1;
}
