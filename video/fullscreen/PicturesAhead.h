#pragma once
// The photos of a full-screen playback decoded ahead: while the playback
// waits for the sound to reach a frame, the photos that the next seconds
// show are decoded on a thread of their own, so that a photo coming in
// costs the frame that first shows it nothing. The pictures are kept in a
// DecodedPictureStore, installed as the renderer's picture source while
// this lives; a picture not decoded yet when a frame needs it is decoded
// for that frame, or waited for while the thread decodes it.
//
// Thread: created, asked and destroyed on the user-interface thread; the
// decoding thread ends with it.

#include "platform/win/WinTypes.h"
#include "video/DecodedPictureStore.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace vistrel {

struct ProjektInfo;

class PicturesAhead {
public:
    /// For frames of `area` (the frame's rectangle) of `project`.
    PicturesAhead(ProjektInfo* project, const win::RECT& area);
    ~PicturesAhead();
    PicturesAhead(const PicturesAhead&) = delete;
    PicturesAhead& operator=(const PicturesAhead&) = delete;

    /// Plans the photos shown at `time` and those that start within the
    /// look-ahead after it for the thread, and frees those that ended.
    void Ahead(int32_t time);
    /// Pictures the thread decoded.
    int64_t Decoded() const { return m_store.DecodedElsewhere(); }

private:
    void Run();

    ProjektInfo* m_project;
    win::RECT m_area;
    DecodedPictureStore m_store;
    std::mutex m_lock;
    std::condition_variable m_work;
    std::deque<DecodedPictureStore::Key> m_queue;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace vistrel
