/*
 * Runs jobs one after another on a single thread, fed through a bounded queue. One mutex guards
 * the queue, the spare buffers, the busy count and the flags, and one condition variable signals
 * their changes, so notifications go to all waiters. The caller takes a buffer, fills it and
 * submits it with a job; the worker returns it to the spares afterwards. A failure stays recorded,
 * and is final once Drain has returned.
 */
#include "media/writers/WriterPipeline.h"

namespace vistrel {

// A depth below 1 is raised to 1, as Submit would otherwise wait forever. The thread is the last
// member declared, so the lock and queue exist before Run uses them.
WriterPipeline::WriterPipeline(int depth)
    : m_depth(depth < 1 ? 1 : depth)
    , m_worker([this] { Run(); })
{
}

WriterPipeline::~WriterPipeline()
{
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_jobs.empty() && m_busy == 0; });
        m_stopping = true;
    }
    m_changed.notify_all();
    m_worker.join();
}

std::vector<uint8_t> WriterPipeline::TakeBuffer(size_t bytes)
{
    std::unique_lock lock(m_lock);
    // Counts waiting and running jobs together: at depth 2 it waits once three are in hand.
    m_changed.wait(lock, [this] { return int(m_jobs.size()) + m_busy < m_depth + 1; });
    std::vector<uint8_t> buffer;
    if (!m_free.empty()) {
        buffer = std::move(m_free.back());
        m_free.pop_back();
    }
    // Resizing may allocate and fill memory, so the worker is not held up by the lock meanwhile.
    lock.unlock();
    buffer.resize(bytes);
    return buffer;
}

void WriterPipeline::Submit(Job job, std::vector<uint8_t> buffer)
{
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return int(m_jobs.size()) < m_depth; });
        m_jobs.push_back({ std::move(job), std::move(buffer) });
    }
    m_changed.notify_all();
}

void WriterPipeline::Drain()
{
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return m_jobs.empty() && m_busy == 0; });
}

bool WriterPipeline::Failed() const
{
    std::lock_guard lock(m_lock);
    return m_failed;
}

void WriterPipeline::Run()
{
    for (;;) {
        Pending next;
        {
            std::unique_lock lock(m_lock);
            m_changed.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Stopping alone does not end the loop; jobs still queued are run first.
            if (m_jobs.empty())
                return;
            next = std::move(m_jobs.front());
            m_jobs.pop_front();
            // Raised under the same lock as the removal, or Drain could see an empty queue while
            // this job has yet to run.
            ++m_busy;
        }
        m_changed.notify_all();
        // Runs without the lock, so the caller can queue the next job meanwhile.
        bool const ok = next.job(next.buffer);
        {
            std::lock_guard lock(m_lock);
            --m_busy;
            if (!ok)
                m_failed = true;
            // Keeps at most depth + 1 spare buffers, and none for jobs submitted without one.
            if (next.buffer.capacity() > 0 && int(m_free.size()) <= m_depth)
                m_free.push_back(std::move(next.buffer));
        }
        m_changed.notify_all();
    }
}

} // namespace vistrel
