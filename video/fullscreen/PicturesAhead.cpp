#include "video/fullscreen/PicturesAhead.h"

#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "imaging/PictureProjects.h"
#include "video/FrameRenderer.h"

#include <algorithm>
#include <vector>

namespace vistrel {

namespace {

    // A 15-megapixel JPEG takes a few tenths of a second to decode reduced;
    // two seconds leave room for two coming in together.
    constexpr int64_t kLookAheadSeconds = 2;

} // namespace

PicturesAhead::PicturesAhead(ProjektInfo* project, const win::RECT& area)
    : m_project(project)
    , m_area(area)
    , m_store(DecodedPictureStore::Unplanned::FromSource)
    , m_thread([this] { Run(); })
{
}

PicturesAhead::~PicturesAhead()
{
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_work.notify_all();
    m_thread.join();
}

void PicturesAhead::Ahead(int32_t time)
{
    if (!m_project)
        return;
    int32_t const rate = m_project->rate > 0 ? m_project->rate : 44100;
    int32_t const until = int32_t(std::min<int64_t>(INT32_MAX, time + kLookAheadSeconds * rate));
    // Only photos are planned: any other picture the source gives now, on
    // this thread, as the frame would.
    std::vector<DecodedPictureStore::Key> planned;
    for (ListNode* t = FirstNode(&m_project->tracks); t; t = NextNode(t))
        for (ListNode* n = FirstNode(&reinterpret_cast<SampleInfo*>(t)->playList); n; n = NextNode(n))
            if (PlayListEntry* e = AsEntry(n);
                e->start <= until && time < e->end && IsVisualObject(e) && IsPictureProjekt(e->sourceProjekt))
                m_store.Prepare(e->sourceProjekt, e, m_area, false, planned);
    m_store.ForgetEndedBefore(time);
    if (planned.empty())
        return;
    {
        std::lock_guard lock(m_lock);
        m_queue.insert(m_queue.end(), planned.begin(), planned.end());
    }
    m_work.notify_one();
}

void PicturesAhead::Run()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_work.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            return;
        DecodedPictureStore::Key const key = m_queue.front();
        m_queue.pop_front();
        lock.unlock();
        m_store.Decode(key);
        lock.lock();
    }
}

} // namespace vistrel
