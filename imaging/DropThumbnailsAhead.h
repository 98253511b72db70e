#pragma once
// The thumbnails of the files of one drop, decoded ahead on other threads.
// A dropped JPEG becomes an object from its header and a thumbnail made from
// a reduced decode of the whole file (CreatePictureProjectFromHeader); the
// files are placed one after another on the user-interface thread, and the
// decodes are most of that time. While a drop lives, the first reduced
// decode for a thumbnail starts the same decodes of the drop's later files
// with the same options on a few threads, at most a window of them ahead of
// the file being placed; each later file takes its own when it comes, made
// exactly as it would have made it. A file whose decode is not there (a
// damaged file, other options, another size) decodes itself, as without a
// drop.
//
// Thread: created, asked and destroyed on the user-interface thread; the
// decodes run on threads of its own.

#include "imaging/PackedDIB.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vistrel {

class DropThumbnailsAhead {
public:
    /// A drop of `paths`, in the order they are placed (other files among
    /// them are passed over by the decodes). `threads` 0: two, or one less
    /// than the processor's cores when fewer; below 0: none (nothing ahead).
    explicit DropThumbnailsAhead(std::vector<std::string> paths, int threads = 0);
    /// Waits for the decodes running and frees those not taken.
    ~DropThumbnailsAhead();
    DropThumbnailsAhead(const DropThumbnailsAhead&) = delete;
    DropThumbnailsAhead& operator=(const DropThumbnailsAhead&) = delete;

    /// The reduced decode of the JPEG file at `path` for a thumbnail of
    /// `width` x `height` with `options`, as DecodeJpegFileForSize gives it
    /// from the first scans (JpegScans::FirstMeans),
    /// from the decodes ahead when one was made with the same arguments,
    /// else decoded here; the first call starts the decodes of the files
    /// after `path`. A new picture of the caller's (FreeFrameDIB), or null.
    PackedDIB* Take(const std::string& path, uint32_t options, int32_t width, int32_t height);

    /// The most decodes done or running ahead of the file being placed.
    int Window() const { return m_window; }
    /// Decodes taken from the threads.
    int Taken() const { return m_taken; }
    /// Decodes the threads started.
    int Started() const;

private:
    struct Ahead {
        enum class State { Waiting, Decoding, Done } state = State::Waiting;
        int32_t width = 0;
        int32_t height = 0;
        PackedDIB* picture = nullptr;
    };
    void Start(size_t after, uint32_t options, int threads);
    void Work();

    std::vector<std::string> m_paths;
    std::vector<Ahead> m_ahead;
    int m_threadsWanted = 0;
    int m_window = 0;
    int m_taken = 0;
    bool m_running = false; ///< the first thumbnail was asked for
    uint32_t m_options = 0;

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    size_t m_next = 0;    ///< the next file a thread decodes
    size_t m_placing = 0; ///< the file being placed
    int m_started = 0;    ///< decodes the threads started
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

/// The reduced decode of a thumbnail: from the running drop's decodes ahead
/// when a drop lives, else DecodeJpegFileForSize from the first scans.
/// Arguments as Take.
/// Thread: the user-interface thread.
PackedDIB* DecodeThumbnailSource(const std::string& path, uint32_t options, int32_t width, int32_t height);

} // namespace vistrel
