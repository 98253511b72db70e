#include "explorer/ThumbnailCache.h"

#include "explorer/Thumbnails.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vistrel {

namespace {

    // How much nicer the worker is than the thread that made the cache.
    // Thumbnails are background work: where the worker and the
    // user-interface thread share a processor, the scheduler gives the
    // user-interface thread about nine tenths of it while both want it
    // (weights 1024 against 110 at nice 0 and 10), so a paint or a click is
    // not stretched by the decoding; with a processor to itself the worker
    // runs at full speed.
    constexpr int kWorkerNiceSteps = 10;
    constexpr int kNicest = 19;

} // namespace

ThumbnailCache::ThumbnailCache(QObject* parent)
    : QObject(parent)
    , m_worker([this] { WorkerLoop(); })
{
}

ThumbnailCache::~ThumbnailCache()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    m_worker.join();
}

std::optional<ThumbnailCache::Stamp> ThumbnailCache::StampOf(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return Stamp { int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec };
}

ThumbnailCache::Key ThumbnailCache::KeyOf(const std::string& path, int type, QSize cell)
{
    return { path, type, cell.width(), cell.height() };
}

std::optional<QImage> ThumbnailCache::Cached(const std::string& path, int type, QSize cell) const
{
    const auto found = m_entries.find(KeyOf(path, type, cell));
    if (found == m_entries.end())
        return std::nullopt;
    const auto stamp = StampOf(path);
    if (!stamp || !(*stamp == found->second.stamp))
        return std::nullopt;
    return found->second.image;
}

int ThumbnailCache::CachedLength(const std::string& path, int type, QSize cell) const
{
    if (!Cached(path, type, cell))
        return -1;
    return m_entries.find(KeyOf(path, type, cell))->second.length;
}

void ThumbnailCache::Request(const std::string& path, int type, QSize cell)
{
    if (Cached(path, type, cell))
        return;
    const auto stamp = StampOf(path);
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back({ path, type, cell, stamp.value_or(Stamp {}) });
        ++m_inFlight;
    }
    m_wake.notify_one();
}

void ThumbnailCache::CancelPending()
{
    std::lock_guard lock(m_mutex);
    m_inFlight -= int(m_queue.size());
    m_queue.clear();
}

int ThumbnailCache::PendingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_inFlight;
}

void ThumbnailCache::WorkerLoop()
{
    // Linux keeps a nice value per thread (a new thread starts with its
    // maker's); raising it needs no right.
    id_t const self = id_t(gettid());
    errno = 0;
    int const nice = getpriority(PRIO_PROCESS, self);
    if (errno == 0)
        setpriority(PRIO_PROCESS, self, std::min(nice + kWorkerNiceSteps, kNicest));
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        QImage image;
        int length = -1;
        const int result = MakeThumbnail(job.path, job.type, job.cell, image, &length);
        // Handed to the cache's own thread; dropped there when the cache
        // is gone by then.
        QMetaObject::invokeMethod(
            this, [this, job, result, image, length] { Deliver(job, result, image, length); },
            Qt::QueuedConnection);
    }
}

void ThumbnailCache::Deliver(const Job& job, int result, const QImage& image, int length)
{
    {
        std::lock_guard lock(m_mutex);
        --m_inFlight;
    }
    // A file that changed while it was decoded is kept under the stamp it
    // had before, so the next request makes it again.
    m_entries[KeyOf(job.path, job.type, job.cell)]
        = { job.stamp, result == ThumbnailMade ? image : QImage(), length };
    if (length != -1)
        emit MediaLengthFound(QString::fromStdString(job.path), length);
    if (result == ThumbnailMade)
        emit ThumbnailReady(QString::fromStdString(job.path), image);
    else
        emit ThumbnailFailed(QString::fromStdString(job.path), result);
}

} // namespace vistrel

// The meta-object code of the class goes into this file's object (cmake/Vistrel.cmake).
#include "moc_ThumbnailCache.cpp"
