#pragma once
// The file list's thumbnails, made on a worker thread and kept per file, so
// that the list never waits for a picture to be decoded. A request returns
// at once; the thumbnail follows as `ThumbnailReady` on the list's thread.
// A kept thumbnail serves again while its file keeps the size and
// modification time it had when the thumbnail was made (the file is
// stat()ed, never read, to check). A video's media length, which its
// thumbnail step learns, is kept and handed on beside the thumbnail.
//
// Thread: every call on the thread that made the cache (the
// user-interface thread); the worker only decodes and hands results back.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vistrel {

class ThumbnailCache : public QObject {
    Q_OBJECT
public:
    explicit ThumbnailCache(QObject* parent = nullptr);
    /// Drops the queued requests and waits for the one being made.
    ~ThumbnailCache() override;

    /// The kept result for a file of list `type` in a cell of `cell`, when
    /// the file still has the size and time it had; the image is null for
    /// a file that gave no thumbnail.
    std::optional<QImage> Cached(const std::string& path, int type, QSize cell) const;
    /// The media length kept with that result (MediaLength.h); -1 when
    /// none is kept or the file changed since.
    int CachedLength(const std::string& path, int type, QSize cell) const;
    /// Queues a thumbnail unless a current one is kept (then nothing
    /// happens); returns at once.
    void Request(const std::string& path, int type, QSize cell);
    /// Drops the requests not yet started (a new filling of the list).
    void CancelPending();
    /// Requests queued or being made.
    int PendingCount() const;

signals:
    /// A thumbnail was made for `path` (a cell-sized image).
    void ThumbnailReady(const QString& path, const QImage& image);
    /// `path` gives no thumbnail; `result` is the code of the failing step.
    void ThumbnailFailed(const QString& path, int result);
    /// Making the thumbnail of `path` learnt its media length (before
    /// ThumbnailReady or ThumbnailFailed of the same file).
    void MediaLengthFound(const QString& path, int length);

private:
    struct Stamp {
        int64_t size = -1;
        int64_t modified = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Job {
        std::string path;
        int type = -1;
        QSize cell;
        Stamp stamp;
    };
    struct Entry {
        Stamp stamp;
        QImage image;
        int length = -1;
    };
    using Key = std::tuple<std::string, int, int, int>;

    static std::optional<Stamp> StampOf(const std::string& path);
    static Key KeyOf(const std::string& path, int type, QSize cell);
    void WorkerLoop();
    void Deliver(const Job& job, int result, const QImage& image, int length);

    std::map<Key, Entry> m_entries;
    int m_inFlight = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    bool m_stopping = false;
    std::thread m_worker;
};

} // namespace vistrel
