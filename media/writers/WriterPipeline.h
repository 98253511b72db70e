#pragma once
// One worker thread that carries out a writer's jobs (colour conversion,
// encoding, muxing) in the order they were handed in, so that the render
// loop composes the next frame while the writer takes the last one. The
// jobs are the same calls the writer made before, in the same order, so the
// file is the same byte for byte; only their failures are seen later (at
// the next hand-over or at the end).
//
// Frame pictures are copied into buffers the pipeline keeps and reuses: at
// most `depth` jobs wait, a hand-over beyond them waits for the worker.
//
// Thread: one thread hands jobs in and waits; the jobs run on the worker.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vistrel {

class WriterPipeline {
public:
    /// A job; false marks the pipeline failed (later jobs still run, so
    /// that the writer can finish what it can). Its buffer comes back to
    /// the pipeline when it is done.
    using Job = std::function<bool(std::vector<uint8_t>& buffer)>;

    explicit WriterPipeline(int depth = 2);
    /// Waits for the jobs handed in, then ends the worker.
    ~WriterPipeline();
    WriterPipeline(const WriterPipeline&) = delete;
    WriterPipeline& operator=(const WriterPipeline&) = delete;

    /// A buffer of `bytes` for the next job's data (reused when one is
    /// free; waits while `depth` jobs are pending).
    std::vector<uint8_t> TakeBuffer(size_t bytes);
    /// Hands `job` in with `buffer` (from TakeBuffer, or empty).
    void Submit(Job job, std::vector<uint8_t> buffer = {});
    /// Waits until every job handed in is done.
    void Drain();
    /// True once a job failed.
    bool Failed() const;

private:
    void Run();

    struct Pending {
        Job job;
        std::vector<uint8_t> buffer;
    };
    int const m_depth;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Pending> m_jobs;
    std::vector<std::vector<uint8_t>> m_free;
    int m_busy = 0; ///< jobs taken by the worker and not done
    bool m_failed = false;
    bool m_stopping = false;
    std::thread m_worker;
};

} // namespace vistrel
