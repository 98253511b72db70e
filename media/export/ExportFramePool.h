#pragma once
// Frames of an export composed ahead on a pool of threads. Once the
// pictures of its objects are decoded, the frame of a slideshow of photos
// depends on its time alone, so the frames after the one being written are
// composed meanwhile on the other cores, each into buffers of its thread,
// while the user-interface thread mixes the sound and hands frames to the
// writer in their order (the writer encodes on threads of its own). Each
// photo is decoded once, at the size the export shows it at, on the threads
// ahead of the first frame that needs it (DecodedPictureStore), and dropped
// after its object ended. At most a window of frames is in flight, and the
// pictures of objects that start within a short look-ahead.
//
// Only what is composed from pictures alone goes to the pool: photos with
// movement, fades and the level and row-pair effects. Frames with video,
// titles, keys, transition pictures, rotation, plug-ins or other picture
// effects (whose state runs from frame to frame or lives in shared records)
// are composed by the renderer on the calling thread, as are frames the pool
// was not asked for. Either way a frame is the same.
//
// Thread: created, asked and destroyed on the user-interface thread.

#include "imaging/PackedDIB.h"
#include "platform/win/WinTypes.h"
#include "video/DecodedPictureStore.h"
#include "video/GraphicBuffers.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vistrel {

struct ProjektInfo;
struct VideoExportJob;

/// True when every frame of [start, end) of `project` can be composed on
/// the pool: its visual objects are photos without keys, transition
/// pictures, rotation or picture effects other than the video level and
/// the row-pair smoothing, on tracks without picture effects.
bool CanComposeExportInParallel(ProjektInfo* project, int32_t start, int32_t end);

/// The frame of `project` at `time` composed into `buffers` without
/// presenting it: what the renderer composes for an export (black when no
/// picture shows). Any thread, given buffers of its own and pictures that
/// are decoded already (the composing thread's picture source gives them).
PackedDIB* ComposeExportPixels(ProjektInfo* project, int32_t time, const FrameBuffers& buffers);

/// The threads a pool takes when it is not told: below 0 (the default) one
/// less than the processor's cores, at most 8; 0 none (every frame is
/// composed by the caller, as on a single core).
void SetExportFrameThreads(int threads);
int ExportFrameThreads();
/// The threads a pool for frames of `width` x `height` takes when it is not
/// told: ExportFrameThreads, but by default no more than one per 40000
/// pixels of the frame (at least two): small frames cost less to compose
/// than to encode, and each further thread would only fault in buffers of
/// its own.
int ExportFrameThreads(int32_t width, int32_t height);

class ExportFramePool {
public:
    /// A pool of `threads` threads (0: ExportFrameThreads for its frame size) for the job's frames of [start, end), its buffers
    /// copied from the job's as the writer's open left them; while it lives
    /// it is the running pool. It stays inactive (and composes nothing) when
    /// the slideshow cannot be composed in parallel there or there is only
    /// one core.
    ExportFramePool(const VideoExportJob& job, int32_t start, int32_t end, int threads = 0);
    ~ExportFramePool();
    ExportFramePool(const ExportFramePool&) = delete;
    ExportFramePool& operator=(const ExportFramePool&) = delete;

    bool Active() const { return !m_threads.empty(); }
    int Threads() const { return int(m_threads.size()); }
    /// The most frames in flight at once.
    int32_t Window() const { return int32_t(m_window); }

    /// Asks for the frame at `time` to be composed ahead, unless it is
    /// asked for already or the window is full: its pictures are decoded
    /// here first.
    void Ahead(int32_t time);
    /// Waits for the frame at `time` and lends it as the pool composed it
    /// (a packed picture of the job's frame size), without a copy: it stays
    /// as it is until the next call (or the pool's end). Frames asked for at
    /// earlier times are dropped. Null when the pool was not asked for it
    /// or could not compose it: the caller composes it itself.
    PackedDIB* Lend(int32_t time);

    /// Frames taken from the pool and frames composed by the caller
    /// instead, since the start.
    int64_t Taken() const { return m_taken; }
    int64_t Missed() const { return m_missed; }

private:
    enum class State { Waiting, Composing, Done, Failed };
    struct Request {
        int32_t time = 0;
        State state = State::Waiting;
        std::vector<uint8_t> pixels;
    };
    void Work();
    void DropBefore(int32_t time);
    /// Keeps the pixel buffer of a frame that goes (under the lock).
    void Recycle(std::vector<uint8_t>& pixels);
    /// The composed pixels of the frame at `time` (moved out of its
    /// request, which goes), waiting for them; empty when there are none.
    std::vector<uint8_t> Collect(int32_t time);
    int32_t EarliestInFlight() const;

    ProjektInfo* m_project = nullptr;
    int32_t m_end = 0;
    win::RECT m_area {};
    int32_t m_size24 = 0;
    int32_t m_size8 = 0;
    std::vector<uint8_t> m_frameTemplate;
    std::vector<uint8_t> m_maskTemplate;
    size_t m_window = 0;
    std::unique_ptr<DecodedPictureStore> m_pictures;

    mutable std::mutex m_lock;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::map<int32_t, std::unique_ptr<Request>> m_requests;
    std::deque<Request*> m_queue;
    std::deque<DecodedPictureStore::Key> m_decodes;
    /// Pixel buffers of frames already taken, which the threads compose
    /// into again: a composed frame is handed over without a copy, and a
    /// fresh buffer per frame would have its pages faulted in anew each time
    /// (a frame is larger than what the allocator recycles itself).
    std::vector<std::vector<uint8_t>> m_spare;
    /// The frame lent last, until the next Lend.
    std::vector<uint8_t> m_lent;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
    int64_t m_taken = 0;
    int64_t m_missed = 0;
};

/// The active pool that lives now (one export at a time), or null.
ExportFramePool* RunningExportFramePool();

/// What the last pool did, recorded when it ended: its threads (0 when it
/// stayed inactive), the frames taken from it, those its caller composed and
/// the pictures its threads decoded.
struct ExportFramePoolCounts {
    int threads = 0;
    int64_t taken = 0;
    int64_t missed = 0;
    /// Pictures decoded on the pool's threads.
    int64_t decoded = 0;
};
ExportFramePoolCounts LastExportFramePoolCounts();

/// The frame at `time` for the export: from the running pool when it has
/// it (shown in the transport display as the renderer does; the pool's own
/// frame, lent until the next call), else composed by the renderer
/// (ComposeFrame without presenter) into `buffers`.
PackedDIB* ComposeExportFrame(ProjektInfo* project, int32_t time, const win::RECT& rect,
    const FrameBuffers& buffers);

/// Asks the running pool for the frames of the next `count` frame times
/// after the render loop's position `position` (the field times too when
/// the job writes fields).
void ComposeExportFramesAhead(const VideoExportJob& job, int64_t position, double samplesPerFrame, float speed,
    int32_t count);

} // namespace vistrel
