// vistrel_thumbnails_job: filling the thumbnails of a folder in the file
// list's Large icons view through the program's own code, as one process
// that the explorer benchmark starts fresh and times from outside: the
// application starts (offscreen), a file list is made (so its thumbnail
// cache is empty and every picture is decoded), shown and painted once,
// pointed at the folder and left until the last thumbnail reached the list;
// then it ends.
//
//   vistrel_thumbnails_job FOLDER
//
// While the thumbnails fill, a thread posts a mouse move to the list's
// viewport every few milliseconds; the time from posting to the list's
// receiving it is the delay with which the list answers input. Printed, one
// per line: the thumbnails that reached the list, the files of the folder,
// the threads besides the user-interface thread that took a real share of
// the CPU while the thumbnails filled, the largest input delay and its 99th
// percentile in milliseconds. Exit code 0 when every file got its
// thumbnail.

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

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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

// How often input is posted while the thumbnails fill.
constexpr auto kInputEvery = std::chrono::milliseconds(4);
// The point the posted mouse moves go to; tells them from any other.
const QPointF kProbePoint(3, 3);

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

// Lets a new list window show and paint before it is pointed at the
// folder, as the program's explorer window is up before a user can choose a
// folder: the first paint of a new window (its backing store, the fonts,
// the views' first layout; about 40 ms of the user-interface thread) is not
// the thumbnails' work.
void PaintOnce(CAppListView& list)
{
    QWidget* const viewport = list.IconView()->viewport();
    bool painted = false;
    struct PaintWatch : QObject {
        bool* painted;
        explicit PaintWatch(bool* flag) : painted(flag) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                *painted = true;
            return false;
        }
    } watch(&painted);
    viewport->installEventFilter(&watch);
    QElapsedTimer waited;
    waited.start();
    while (!painted && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // What the paint queued (the views' delayed layouts) runs too.
    QCoreApplication::processEvents();
    viewport->removeEventFilter(&watch);
}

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
        PaintOnce(list);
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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vistrel_thumbnails_job FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept to the end of the process: the program's statics outlive main
    // and may still speak to it.
    new QApplication(argc, argv);
    std::string const folder = fs::absolute(argv[1]).string();
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        files += entry.is_regular_file();
    std::vector<double> delaysMs;
    FillResult const fill = FillThumbnails(folder, delaysMs);
    double const largest = delaysMs.empty() ? 0 : *std::max_element(delaysMs.begin(), delaysMs.end());
    std::printf("%d\n%d\n%d\n%.2f\n%.2f\n", fill.thumbnails, files, fill.workerThreads, largest,
        Percentile(delaysMs, 0.99));
    return fill.complete && fill.thumbnails == files ? 0 : 1;
}
