#include "imaging/PictureFileHeaders.h"

#include <sys/stat.h>

#include <mutex>
#include <unordered_map>

namespace vistrel {

namespace {

    struct FileStamp {
        int64_t changeSeconds = 0;
        int64_t changeNanoseconds = 0;
        int64_t bytes = -1;

        bool operator==(const FileStamp&) const = default;
    };

    struct StoredHeader {
        FileStamp stamp;
        bool jpeg = false;
        JpegSize size;
    };

    // A slideshow names a few hundred files at most; past this the store
    // starts afresh rather than grow without end.
    constexpr size_t kMaxStoredFiles = 4096;

    std::mutex s_lock;
    std::unordered_map<std::string, StoredHeader> s_headers;

    bool Stamp(const std::string& path, FileStamp& out)
    {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return false;
        out = { int64_t(st.st_ctim.tv_sec), int64_t(st.st_ctim.tv_nsec), int64_t(st.st_size) };
        return true;
    }

} // namespace

bool StoredJpegFileSize(const std::string& path, JpegSize& out)
{
    FileStamp stamp;
    if (!Stamp(path, stamp))
        return false;
    {
        std::lock_guard const hold(s_lock);
        auto const found = s_headers.find(path);
        if (found != s_headers.end() && found->second.stamp == stamp) {
            out = found->second.size;
            return found->second.jpeg;
        }
    }
    // Read outside the lock: another thread's frame need not wait for this
    // file. Two threads reading the same new file both store the same facts.
    StoredHeader header;
    header.stamp = stamp;
    header.jpeg = ReadJpegFileSize(path, header.size);
    // A file changed while it was read is read again next time.
    FileStamp after;
    bool const steady = Stamp(path, after) && after == stamp;
    {
        std::lock_guard const hold(s_lock);
        if (steady) {
            if (s_headers.size() >= kMaxStoredFiles)
                s_headers.clear();
            s_headers[path] = header;
        } else {
            s_headers.erase(path);
        }
    }
    out = header.size;
    return header.jpeg;
}

} // namespace vistrel
