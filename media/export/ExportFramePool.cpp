#include "media/export/ExportFramePool.h"

#include "editing/Snapping.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "media/export/VideoExportJob.h"
#include "platform/Processors.h"
#include "video/FrameRenderer.h"
#include "video/RenderServices.h"
#include "video/StopWatch.h"
#include "video/VideoFields.h"
#include "video/effects/ObjectPictureEffects.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace vistrel {

namespace {

    ExportFramePool* s_running = nullptr;
    // How far after a frame the pictures of objects about to start are
    // planned: time for their decodes on the threads before the first frame
    // that shows them, at a few pictures' memory. The frames go out several
    // times faster than real time, and a large photo's decode takes a
    // thread about a second: with less, the frames of a cross-fade wait for
    // the decode of the photo that fades in while the other threads idle.
    constexpr int64_t kPictureLookAheadSeconds = 6;
    std::atomic<int> s_threads { -1 };
    ExportFramePoolCounts s_lastCounts;

    // Display modes whose blends or masks read or write more than the
    // object's own picture: keys, the picture key (which shares its bit with
    // the opaque blend), relief and transition pictures; and the alpha plane
    // of a picture file, where the file brings one.
    constexpr uint32_t kSharedStateModes = kVideoOpaque | kVideoBlueKey | kVideoColourRangeKey | kVideoBlackKey
        | kVideoWhiteKey | kVideoRelief | kVideoGreenKey | kVideoTransition;

    bool SharesState(const PlayListEntry& e)
    {
        uint32_t const mode = VideoFlags(e);
        return (mode & kSharedStateModes)
            || ((mode & kVideoPictureAlpha) && PictureSources().AlphaPlaneFromFile(e.sourceProjekt));
    }

    // The picture effects that keep no state beyond the layer: the video
    // level (the fade) and the row-pair smoothing.
    const CFlagSet& SharedStateEffects()
    {
        static CFlagSet const set = [] {
            CFlagSet allowed;
            allowed.SetBit(kParamVideoLevel);
            allowed.SetBit(kParamRowPairSmoothing);
            CFlagSet effects = VideoEffectSet();
            effects.Clear(allowed);
            effects.SetBit(kParamRotation);
            return effects;
        }();
        return set;
    }

    void ClearFrame(PackedDIB* frame)
    {
        if (frame)
            std::memset(PackedDIBPixels(frame), 0,
                size_t(DIBRowStride(DIBWidth(frame), DIBBitCount(frame)) * DIBHeight(frame)));
    }

} // namespace

bool CanComposeExportInParallel(ProjektInfo* project, int32_t start, int32_t end)
{
    if (!project)
        return false;
    const CFlagSet& shared = SharedStateEffects();
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
        auto* track = reinterpret_cast<SampleInfo*>(t);
        if (track->effectSwitches.Intersects(shared))
            return false;
        for (ListNode* n = FirstNode(&track->playList); n; n = NextNode(n)) {
            PlayListEntry* e = AsEntry(n);
            if (e->end <= start || e->start >= end)
                continue;
            int32_t const kind = SourceKind(e);
            if (kind & (kSampleVideo | kSampleTitle | kSampleVisualEffect))
                return false;
            if (!(kind & kSamplePicture) && !HasTransition(e))
                continue;
            if (!(kind & kSamplePicture) || SharesState(*e))
                return false;
            if (e->effectSwitches.Intersects(shared) || e->curveSwitches.Intersects(shared))
                return false;
        }
    }
    return true;
}

PackedDIB* ComposeExportPixels(ProjektInfo* project, int32_t time, const FrameBuffers& buffers)
{
    if (!buffers.frame)
        return nullptr;
    thread_local LayerList list;
    CollectFrameLayers(project, time, &list);
    win::RECT const area { 0, 0, DIBWidth(buffers.frame), DIBHeight(buffers.frame) };
    PlayListEntry* top = nullptr;
    if (buffers.layer) {
        top = ComposeTransitions(list, time, area, buffers);
        if (PlayListEntry* last = ComposeLayers(list, time, area, buffers))
            top = last;
    }
    if (list.empty() || !top)
        ClearFrame(buffers.frame);
    for (LayerNode& node : list)
        FreeFrameDIB(node.prepared);
    list.clear();
    return buffers.frame;
}

ExportFramePool::ExportFramePool(const VideoExportJob& job, int32_t start, int32_t end, int threads)
    : m_project(job.project)
    , m_end(end)
{
    if (!job.project || !job.frame24 || !job.work24a || !job.work24b || !job.mask8 || job.size24 <= 0)
        return;
    if (threads <= 0)
        threads = ExportFrameThreads(DIBWidth(job.frame24), DIBHeight(job.frame24));
    if (threads <= 0 || !CanComposeExportInParallel(job.project, start, end))
        return;
    m_area = { 0, 0, DIBWidth(job.frame24), DIBHeight(job.frame24) };
    m_size24 = job.size24;
    m_size8 = job.size8;
    m_frameTemplate.assign(job.frame24, job.frame24 + job.size24);
    m_maskTemplate.assign(job.mask8, job.mask8 + job.size8);
    m_window = size_t(2 * threads + 2);
    // The threads find no transition state to release: plug-in transitions
    // are composed by the caller, and a state an earlier preview left goes
    // here.
    for (ListNode* t = FirstNode(&job.project->tracks); t; t = NextNode(t))
        RenderEffects().ReleaseTransitionState(reinterpret_cast<SampleInfo*>(t), start, true);
    m_pictures = std::make_unique<DecodedPictureStore>();
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { Work(); });
    s_running = this;
}

ExportFramePool::~ExportFramePool()
{
    if (s_running == this)
        s_running = nullptr;
    s_lastCounts = { Threads(), m_taken, m_missed, m_pictures ? m_pictures->DecodedElsewhere() : 0 };
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_work.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    m_requests.clear();
    m_pictures.reset();
}

void ExportFramePool::Work()
{
    UseThreadStopWatches();
    std::vector<uint8_t> frame = m_frameTemplate;
    std::vector<uint8_t> layer = m_frameTemplate;
    std::vector<uint8_t> transition = m_frameTemplate;
    std::vector<uint8_t> mask = m_maskTemplate;
    FrameBuffers buffers;
    buffers.bufferSize = m_size24;
    buffers.frame = frame.data();
    buffers.layer = layer.data();
    buffers.transition = transition.data();
    buffers.maskSize = m_size8;
    buffers.mask = mask.data();
    for (;;) {
        Request* request = nullptr;
        {
            std::unique_lock lock(m_lock);
            m_work.wait(lock, [&] { return m_stop || !m_queue.empty() || !m_decodes.empty(); });
            if (m_stop)
                return;
            if (!m_decodes.empty()) {
                // Pictures first: the frames asked for after them need them.
                DecodedPictureStore::Key const key = m_decodes.front();
                m_decodes.pop_front();
                lock.unlock();
                m_pictures->Decode(key);
                continue;
            }
            request = m_queue.front();
            m_queue.pop_front();
            request->state = State::Composing;
        }
        DecodedPictureStore::TakeMiss();
        ComposeExportPixels(m_project, request->time, buffers);
        bool const missed = DecodedPictureStore::TakeMiss();
        std::vector<uint8_t> pixels;
        if (!missed) {
            // The composed frame is handed over as it is, and the thread
            // composes the next one into the buffer of a frame already
            // taken (each frame is composed whole, whatever the buffer held).
            std::vector<uint8_t> next;
            {
                std::lock_guard lock(m_lock);
                if (!m_spare.empty()) {
                    next = std::move(m_spare.back());
                    m_spare.pop_back();
                }
            }
            if (next.size() != frame.size())
                next = m_frameTemplate;
            pixels = std::move(frame);
            frame = std::move(next);
            buffers.frame = frame.data();
        }
        {
            std::lock_guard lock(m_lock);
            request->pixels = std::move(pixels);
            request->state = missed ? State::Failed : State::Done;
        }
        m_done.notify_all();
    }
}

void ExportFramePool::Ahead(int32_t time)
{
    if (!Active())
        return;
    {
        std::lock_guard lock(m_lock);
        if (m_requests.count(time) || m_requests.size() >= m_window)
            return;
    }
    // The pictures of the objects shown at `time` and of those that start
    // within the look-ahead after it: planned for the threads to decode, or
    // had here when the source gives them another way.
    int32_t const until = time + int32_t(std::min<int64_t>(INT32_MAX - int64_t(time), kPictureLookAheadSeconds
        * int64_t(m_project->rate > 0 ? m_project->rate : 44100)));
    std::vector<DecodedPictureStore::Key> planned;
    for (ListNode* t = FirstNode(&m_project->tracks); t; t = NextNode(t))
        for (ListNode* n = FirstNode(&reinterpret_cast<SampleInfo*>(t)->playList); n; n = NextNode(n))
            if (PlayListEntry* e = AsEntry(n); e->start <= until && time < e->end && IsVisualObject(e))
                m_pictures->Prepare(e->sourceProjekt, e, m_area, true, planned);
    auto request = std::make_unique<Request>();
    request->time = time;
    {
        std::lock_guard lock(m_lock);
        m_decodes.insert(m_decodes.end(), planned.begin(), planned.end());
        m_queue.push_back(request.get());
        m_requests.emplace(time, std::move(request));
    }
    if (planned.empty())
        m_work.notify_one();
    else
        m_work.notify_all();
}

void ExportFramePool::DropBefore(int32_t time)
{
    // Under the lock. A frame being composed stays until it is done.
    for (auto it = m_requests.begin(); it != m_requests.end() && it->first < time;) {
        Request* request = it->second.get();
        if (request->state == State::Composing) {
            ++it;
            continue;
        }
        if (request->state == State::Waiting)
            m_queue.erase(std::find(m_queue.begin(), m_queue.end(), request));
        Recycle(request->pixels);
        it = m_requests.erase(it);
    }
}

void ExportFramePool::Recycle(std::vector<uint8_t>& pixels)
{
    // Under the lock. No more buffers than frames can be in flight.
    if (pixels.size() == size_t(m_size24) && m_spare.size() < m_window)
        m_spare.push_back(std::move(pixels));
    pixels.clear();
}

int32_t ExportFramePool::EarliestInFlight() const
{
    // Under the lock.
    for (const auto& [time, request] : m_requests)
        if (request->state == State::Waiting || request->state == State::Composing)
            return time;
    return INT32_MAX;
}

std::vector<uint8_t> ExportFramePool::Collect(int32_t time)
{
    std::vector<uint8_t> pixels;
    int32_t earliest = time;
    {
        std::unique_lock lock(m_lock);
        // The frame lent before is done with.
        Recycle(m_lent);
        DropBefore(time);
        auto const found = m_requests.find(time);
        if (found != m_requests.end()) {
            Request* request = found->second.get();
            m_done.wait(lock, [&] { return request->state == State::Done || request->state == State::Failed; });
            if (request->state == State::Done && request->pixels.size() == size_t(m_size24))
                pixels = std::move(request->pixels);
            Recycle(request->pixels);
            m_requests.erase(found);
        }
        earliest = std::min(time, EarliestInFlight());
    }
    // Pictures of objects that ended before every frame still wanted.
    m_pictures->ForgetEndedBefore(earliest);
    ++(pixels.empty() ? m_missed : m_taken);
    return pixels;
}

PackedDIB* ExportFramePool::Lend(int32_t time)
{
    if (!Active())
        return nullptr;
    std::vector<uint8_t> pixels = Collect(time);
    if (pixels.empty())
        return nullptr;
    m_lent = std::move(pixels);
    return m_lent.data();
}

ExportFramePool* RunningExportFramePool() { return s_running; }

ExportFramePoolCounts LastExportFramePoolCounts() { return s_lastCounts; }

void SetExportFrameThreads(int threads) { s_threads = threads; }

int ExportFrameThreads()
{
    int const threads = s_threads;
    return threads >= 0 ? threads : std::min(8, UsableProcessors() - 1);
}

int ExportFrameThreads(int32_t width, int32_t height)
{
    int const threads = ExportFrameThreads();
    if (s_threads >= 0 || width <= 0 || height <= 0)
        return threads;
    int64_t const bySize = std::max<int64_t>(2, int64_t(width) * height / 40000);
    return int(std::min<int64_t>(threads, bySize));
}

PackedDIB* ComposeExportFrame(ProjektInfo* project, int32_t time, const win::RECT& rect, const FrameBuffers& buffers)
{
    ExportFramePool* pool = s_running;
    if (!pool || !pool->Active())
        return ComposeFrame(project, time, nullptr, rect, buffers, nullptr);
    RenderHostService().UpdateTransportDisplay(project, time);
    if (PackedDIB* lent = pool->Lend(time))
        return lent;
    // Not composed ahead: here, the same way.
    return ComposeExportPixels(project, time, buffers);
}

void ComposeExportFramesAhead(const VideoExportJob& job, int64_t position, double samplesPerFrame, float speed,
    int32_t count)
{
    ExportFramePool* pool = s_running;
    if (!pool || !pool->Active() || !job.project || !(samplesPerFrame > 0))
        return;
    int32_t const fields = job.fieldBuffer ? 2 : 1;
    int32_t const fieldStep = RoundToLong(samplesPerFrame / 2.0, 1.0);
    for (int32_t j = 0; j < count; ++j) {
        double const p = double(position + std::llround(j * samplesPerFrame));
        int32_t const frameTime = SnapToTimeGrid(*job.project, int32_t(speed != 1.0f ? p * speed : p), 0.5);
        for (int32_t i = 0; i < fields; ++i)
            pool->Ahead(SnapToFieldGrid(job.project, frameTime + i * fieldStep, 0.5));
    }
}

} // namespace vistrel
