// Filling the thumbnails of a folder of 200 photographs of 12 megapixels
// (4000 x 3000 baseline JPEGs) in the file list's Large icons view, beside
// `djpeg -scale 1/8` of the same files, in one run. The program's path is
// the whole job a user waits for: a file list made afresh (so its
// thumbnail cache is empty and every picture is decoded), shown, pointed
// at the folder and left until the last thumbnail reached the list. The
// baseline is one `djpeg -scale 1/8 -outfile /dev/null` per file. The two
// are timed in turn (A, B, A, B) by the wall clock and by the CPU clock
// (the whole process, every thread; djpeg's through its children's
// usage), and "ratio" / "cpu_ratio" are djpeg's time per file over ours:
// the goal is at least 1.
//
// While the thumbnails fill, a thread posts a mouse move to the list's
// viewport every few milliseconds; the time from posting to the list's
// receiving it is the delay with which the list answers input. Its
// largest value and 99th percentile go to "latency_max_ms" and
// "latency_p99_ms" (goal: at most 50 ms).
//
// "worker_threads" counts the threads besides the user-interface thread
// that took a real share of the CPU while the thumbnails filled.
//
// The second run, "one_core", holds the whole process (and so djpeg) to
// the processor it started on: the user-interface thread and the
// thumbnail worker share one core.

#include "BenchTools.h"
#include "explorer/AppPath.h"
#include "explorer/ItemKinds.h"
#include "explorer/list/AppListView.h"
#include "explorer/list/FileListModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListView>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vistrel;
namespace fs = std::filesystem;

constexpr int kPhotos = 200;
constexpr int kVariants = 4;
// How often input is posted while the thumbnails fill.
constexpr auto kInputEvery = std::chrono::milliseconds(4);
// The point the posted mouse moves go to; tells them from any other.
const QPointF kProbePoint(3, 3);

// The folder of the benchmark, made once per run; empty when a tool failed.
// A few different photos (smooth colour fields with sensor-like noise),
// each copied under many names.
const std::string& PhotoFolder()
{
    static const std::string folder = []() -> std::string {
        fs::path const dir = fs::temp_directory_path() / "vistrel-thumbnails-bench";
        fs::remove_all(dir);
        fs::create_directories(dir / "samples");
        std::vector<fs::path> samples;
        for (int v = 0; v < kVariants; ++v) {
            fs::path const photo = dir / "samples" / ("photo" + std::to_string(v) + ".jpg");
            if (!bench::RunToolQuietly({ "convert", "-seed", std::to_string(v + 1), "-size", "400x300",
                    "plasma:", "-resize", "4000x3000!", "-attenuate", "0.4", "+noise", "Gaussian", "-strip",
                    "-quality", "90", "-sampling-factor", "2x2", "-interlace", "none", photo.string() }))
                return {};
            samples.push_back(photo);
        }
        fs::path const files = dir / "files";
        fs::create_directories(files);
        for (int i = 0; i < kPhotos; ++i)
            fs::copy_file(
                samples[size_t(i % kVariants)], files / ("IMG_" + std::to_string(1000 + i) + ".jpg"));
        return files.string();
    }();
    return folder;
}

void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!std::getenv("VISTREL_HOME")) {
        static fs::path const home = fs::temp_directory_path() / "vistrel-thumbnails-bench-home";
        fs::create_directories(home);
        setenv("VISTREL_HOME", home.c_str(), 1);
    }
    // Kept to the end of the process: the program's statics outlive the
    // benchmarks and may still speak to it.
    static int argc = 1;
    static char name[] = "vistrel_bench";
    static char* argv[] = { name, nullptr };
    new QApplication(argc, argv);
}

// CPU ticks each thread of this process has used so far, by thread id.
std::map<int, long> ThreadTicks()
{
    std::map<int, long> ticks;
    for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
        std::ifstream in(entry.path() / "stat");
        std::string line;
        std::getline(in, line);
        // The fields after the command's closing bracket; utime and stime
        // are the 14th and 15th of the whole line.
        size_t const close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14)
                utime = std::stol(field);
            if (i == 15)
                stime = std::stol(field);
        }
        ticks[std::stoi(entry.path().filename().string())] = utime + stime;
    }
    return ticks;
}

// The threads other than `self` that took at least a tenth of the CPU used
// between `before` and `after`.
int BusyOtherThreads(const std::map<int, long>& before, const std::map<int, long>& after, int self)
{
    long total = 0;
    std::map<int, long> used;
    for (const auto& [tid, t] : after) {
        auto const was = before.find(tid);
        used[tid] = t - (was == before.end() ? 0 : was->second);
        total += used[tid];
    }
    int busy = 0;
    for (const auto& [tid, t] : used)
        if (tid != self && total > 0 && t * 10 >= total)
            ++busy;
    return busy;
}

// Posts mouse moves to a viewport from a thread of its own and notes how
// long each took to arrive on the viewport's thread.
class InputProbe : public QObject {
public:
    explicit InputProbe(QWidget* viewport)
        : m_viewport(viewport)
    {
        // Installed last, so it sees the events before the list's filters.
        viewport->installEventFilter(this);
    }
    ~InputProbe() override { Stop(); }

    void Start()
    {
        // The pointing device the events name is made here, on the
        // user-interface thread, before the poster names it.
        QPointingDevice::primaryPointingDevice();
        m_running = true;
        m_poster = std::thread([this] {
            while (m_running) {
                {
                    std::lock_guard lock(m_lock);
                    m_posted.push_back(std::chrono::steady_clock::now());
                }
                QCoreApplication::postEvent(m_viewport,
                    new QMouseEvent(QEvent::MouseMove, kProbePoint, kProbePoint, Qt::NoButton, Qt::NoButton,
                        Qt::NoModifier));
                std::this_thread::sleep_for(kInputEvery);
            }
        });
    }
    void Stop()
    {
        m_running = false;
        if (m_poster.joinable())
            m_poster.join();
    }
    const std::vector<double>& DelaysMs() const { return m_delaysMs; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_viewport && event->type() == QEvent::MouseMove
            && static_cast<QMouseEvent*>(event)->position() == kProbePoint) {
            auto const now = std::chrono::steady_clock::now();
            std::lock_guard lock(m_lock);
            if (!m_posted.empty()) {
                m_delaysMs.push_back(
                    std::chrono::duration<double, std::milli>(now - m_posted.front()).count());
                m_posted.pop_front();
            }
        }
        return false;
    }

private:
    QWidget* m_viewport;
    std::atomic<bool> m_running { false };
    std::thread m_poster;
    std::mutex m_lock;
    std::deque<std::chrono::steady_clock::time_point> m_posted;
    std::vector<double> m_delaysMs;
};

struct FillResult {
    int thumbnails = 0;
    int workerThreads = 0;
    bool complete = false;
};

// A new file list in Large icons view shows `folder` until every thumbnail
// reached it (or a generous limit passed). Input is posted to it all the
// while; the delays go to `delaysMs`.
FillResult FillThumbnails(const std::string& folder, std::vector<double>& delaysMs)
{
    FillResult result;
    int const self = int(syscall(SYS_gettid));
    auto const ticksBefore = ThreadTicks();
    {
        CAppListView list("Thumbnails Bench", 1.0f, 1.0f);
        list.resize(800, 600);
        list.show();
        list.SetViewMode(ViewLargeIcons);
        FileListModel& model = list.Model();
        std::set<int> filled;
        QEventLoop loop;
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &loop,
            [&](const QModelIndex& from, const QModelIndex&, const QList<int>& roles) {
                if (roles.contains(Qt::DecorationRole))
                    filled.insert(from.row());
                if (model.PendingThumbnails() == 0)
                    loop.quit();
            });
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        InputProbe probe(list.IconView()->viewport());
        list.ListFolder(xAppPath(folder, ThisComputer));
        probe.Start();
        if (model.PendingThumbnails() > 0) {
            limit.start(120000);
            loop.exec();
        }
        probe.Stop();
        // The input still queued is answered too.
        QCoreApplication::processEvents();
        result.thumbnails = int(filled.size());
        result.complete = model.PendingThumbnails() == 0;
        delaysMs.insert(delaysMs.end(), probe.DelaysMs().begin(), probe.DelaysMs().end());
        // Counted while the list and its threads still live.
        result.workerThreads = BusyOtherThreads(ticksBefore, ThreadTicks(), self);
    }
    return result;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t const at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

void FillThumbnailsOf200Photos(benchmark::State& state)
{
    std::string const folder = PhotoFolder();
    if (folder.empty()) {
        state.SkipWithError("the sample photos could not be made (convert)");
        return;
    }
    EnsureApplication();
    bool const oneCore = state.range(0) != 0;
    cpu_set_t previous;
    CPU_ZERO(&previous);
    sched_getaffinity(0, sizeof previous, &previous);
    if (oneCore) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        // Threads made from now on (the list's worker, djpeg) inherit it.
        sched_setaffinity(0, sizeof one, &one);
    }
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());

    bench::Pairs pairs;
    std::vector<double> delaysMs;
    FillResult fill;
    bool djpegFailed = false;
    for (auto _ : state) {
        bench::Timing const ours = bench::TimedProcess([&] { fill = FillThumbnails(folder, delaysMs); });
        if (!fill.complete || fill.thumbnails != kPhotos) {
            state.SkipWithError("the list did not get every thumbnail");
            break;
        }
        bench::Timing const baseline = bench::Timed([&] {
            for (const std::string& file : files)
                djpegFailed
                    |= !bench::RunToolQuietly({ "djpeg", "-scale", "1/8", "-outfile", "/dev/null", file });
        });
        if (djpegFailed) {
            state.SkipWithError("djpeg failed");
            break;
        }
        pairs.Add(ours, baseline);
    }
    if (oneCore)
        sched_setaffinity(0, sizeof previous, &previous);
    if (pairs.Count() == 0)
        return;
    state.counters["thumbnails"] = fill.thumbnails;
    state.counters["worker_threads"] = fill.workerThreads;
    state.counters["ours_ms_per_file"] = pairs.OursMedian().wall * 1000 / kPhotos;
    state.counters["djpeg_ms_per_file"] = pairs.BaselineMedian().wall * 1000 / kPhotos;
    state.counters["ours_cpu_ms_per_file"] = pairs.OursMedian().cpu * 1000 / kPhotos;
    state.counters["djpeg_cpu_ms_per_file"] = pairs.BaselineMedian().cpu * 1000 / kPhotos;
    state.counters["ratio"] = pairs.WallRatio();
    state.counters["cpu_ratio"] = pairs.CpuRatio();
    state.counters["latency_max_ms"]
        = delaysMs.empty() ? 0 : *std::max_element(delaysMs.begin(), delaysMs.end());
    state.counters["latency_p99_ms"] = Percentile(delaysMs, 0.99);
    state.counters["latency_samples"] = double(delaysMs.size());
    state.SetLabel(pairs.Describe());
}
BENCHMARK(FillThumbnailsOf200Photos)
    ->ArgName("one_core")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
