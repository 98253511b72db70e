#include "imaging/DropThumbnailsAhead.h"

#include "imaging/JpegDecoder.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureProjects.h"
#include "platform/Processors.h"

#include <algorithm>

namespace vistrel {

namespace {

    DropThumbnailsAhead* s_running = nullptr;

    // Two threads beside the placing one: each thread's first progressive
    // decode faults a coefficient buffer of the whole picture into memory
    // of its own (the C library's heap of that thread), which costs about
    // as much as the decode; with more threads that cost grows faster than
    // the drop gets done.
    int DefaultThreads() { return std::min(2, UsableProcessors() - 1); }

} // namespace

DropThumbnailsAhead::DropThumbnailsAhead(std::vector<std::string> paths, int threads)
    : m_paths(std::move(paths))
    , m_ahead(m_paths.size())
{
    m_threadsWanted = threads == 0 ? DefaultThreads() : threads;
    // Two files for each thread and one more: the threads never wait
    // for the placing while it keeps up, and at most this many reduced
    // pictures (about half a megabyte each at 1/8) are held.
    m_window = std::max(m_threadsWanted, 0) * 2 + 1;
    if (!s_running)
        s_running = this;
}

DropThumbnailsAhead::~DropThumbnailsAhead()
{
    if (s_running == this)
        s_running = nullptr;
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    for (Ahead& ahead : m_ahead)
        FreeFrameDIB(ahead.picture);
}

void DropThumbnailsAhead::Start(size_t after, uint32_t options, int threads)
{
    m_running = true;
    m_options = options;
    m_next = after + 1;
    m_placing = after;
    threads = std::min(threads, int(m_paths.size() - std::min(m_paths.size(), after + 1)));
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { Work(); });
}

void DropThumbnailsAhead::Work()
{
    for (;;) {
        size_t index = 0;
        {
            std::unique_lock lock(m_lock);
            m_changed.wait(lock, [&] {
                return m_stop || m_next >= m_paths.size() || m_next <= m_placing + size_t(m_window);
            });
            if (m_stop || m_next >= m_paths.size())
                return;
            index = m_next++;
            m_ahead[index].state = Ahead::State::Decoding;
            ++m_started;
        }
        // The sizes CreatePictureProjectFromHeader asks for: the header's,
        // turned as the options turn it; a file that is no JPEG gives none.
        JpegSize whole;
        PackedDIB* picture = nullptr;
        JpegSize thumbnail;
        if (ReadJpegFileSize(m_paths[index], whole)) {
            if ((m_options & kPictureRotationMask) == 0x10 || (m_options & kPictureRotationMask) == 0x30)
                std::swap(whole.width, whole.height);
            thumbnail = ThumbnailDecodeSize(whole);
            if (thumbnail.width > 0)
                picture = DecodeJpegFileForSize(
                    m_paths[index], m_options, thumbnail.width, thumbnail.height, JpegScans::FirstMeans);
        }
        {
            std::lock_guard lock(m_lock);
            Ahead& ahead = m_ahead[index];
            ahead.width = thumbnail.width;
            ahead.height = thumbnail.height;
            ahead.picture = picture;
            ahead.state = Ahead::State::Done;
        }
        m_changed.notify_all();
    }
}

PackedDIB* DropThumbnailsAhead::Take(const std::string& path, uint32_t options, int32_t width, int32_t height)
{
    auto const found = std::find(m_paths.begin() + std::ptrdiff_t(std::min(m_placing, m_paths.size())),
        m_paths.end(), path);
    if (found == m_paths.end())
        return DecodeJpegFileForSize(path, options, width, height, JpegScans::FirstMeans);
    size_t const index = size_t(found - m_paths.begin());
    if (!m_running) {
        if (m_threadsWanted > 0)
            Start(index, options, m_threadsWanted);
        else
            m_running = true;
    }
    PackedDIB* picture = nullptr;
    bool made = false;
    {
        std::unique_lock lock(m_lock);
        m_placing = std::max(m_placing, index);
        m_changed.notify_all();
        Ahead& ahead = m_ahead[index];
        if (ahead.state != Ahead::State::Waiting) {
            m_changed.wait(lock, [&] { return ahead.state == Ahead::State::Done; });
            made = ahead.picture && options == m_options && ahead.width == width && ahead.height == height;
            picture = ahead.picture;
            ahead.picture = nullptr;
        } else {
            // Not given to a thread: placed here, as without a drop, and
            // passed over by the threads.
            ahead.state = Ahead::State::Done;
            m_next = std::max(m_next, index + 1);
        }
    }
    if (made) {
        ++m_taken;
        return picture;
    }
    FreeFrameDIB(picture);
    return DecodeJpegFileForSize(path, options, width, height, JpegScans::FirstMeans);
}

int DropThumbnailsAhead::Started() const
{
    std::lock_guard lock(m_lock);
    return m_started;
}

PackedDIB* DecodeThumbnailSource(const std::string& path, uint32_t options, int32_t width, int32_t height)
{
    if (s_running)
        return s_running->Take(path, options, width, height);
    return DecodeJpegFileForSize(path, options, width, height, JpegScans::FirstMeans);
}

} // namespace vistrel
