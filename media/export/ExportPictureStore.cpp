/*
 * Keeps cloned pictures in a map under a shared lock, so that several threads can look up while
 * one adds or removes. A miss on the owner thread goes to the source registered before, whose
 * picture is cloned; other threads just record the miss. Prepare therefore has to run before the
 * composing threads need a picture.
 */
#include "media/export/ExportPictureStore.h"

#include "engine/projects/PlayListEntry.h"

#include <mutex>

namespace vistrel {

namespace {

    thread_local bool t_missed = false;

} // namespace

ExportPictureStore::ExportPictureStore()
    : m_previous(PictureSources())
    , m_owner(std::this_thread::get_id())
{
    RegisterPictureSource(this);
}

ExportPictureStore::~ExportPictureStore()
{
    // The old source goes back first, so the renderer no longer reaches this store while its
    // copies are freed. No lock is taken: the composing threads must have finished.
    RegisterPictureSource(&m_previous);
    for (auto& [key, kept] : m_kept)
        FreeFrameDIB(kept.picture);
}

const PackedDIB* ExportPictureStore::Keep(ProjektInfo* project, PlayListEntry* object, const win::RECT& area,
    bool exporting)
{
    // The size of the area counts, not its place: 10..110 by 0..50 and 0..100 by 20..70 share one
    // copy.
    Key const key { object, project, area.right - area.left, area.bottom - area.top };
    {
        std::shared_lock lock(m_lock);
        auto const found = m_kept.find(key);
        if (found != m_kept.end())
            return found->second.picture;
    }
    // Decoding runs without the lock, so readers are not held up. This must stay on the owner
    // thread: two threads missing the same key would each store a copy, and the first would never
    // be freed.
    const PackedDIB* decoded = m_previous.ObjectPicture(project, object, area, exporting);
    PackedDIB* copy = nullptr;
    if (!decoded || !CloneFrameDIB(copy, decoded))
        return nullptr;
    std::unique_lock lock(m_lock);
    m_kept[key] = { copy, object ? object->end : INT32_MAX };
    return copy;
}

const PackedDIB* ExportPictureStore::ObjectPicture(ProjektInfo* project, PlayListEntry* object,
    const win::RECT& area, bool exporting)
{
    if (std::this_thread::get_id() == m_owner)
        return Keep(project, object, area, exporting);
    std::shared_lock lock(m_lock);
    auto const found = m_kept.find(Key { object, project, area.right - area.left, area.bottom - area.top });
    if (found != m_kept.end())
        return found->second.picture;
    t_missed = true;
    return nullptr;
}

const PackedDIB* ExportPictureStore::AlphaPlane(ProjektInfo* project) { return m_previous.AlphaPlane(project); }

bool ExportPictureStore::AlphaPlaneFromFile(ProjektInfo* project) { return m_previous.AlphaPlaneFromFile(project); }

void ExportPictureStore::ForgetPictures() { m_previous.ForgetPictures(); }

bool ExportPictureStore::Prepare(ProjektInfo* project, PlayListEntry* object, const win::RECT& area)
{
    return Keep(project, object, area, true) != nullptr;
}

void ExportPictureStore::ForgetEndedBefore(int32_t time)
{
    // Pointers handed out earlier are not protected by the lock, so `time` must not pass a frame
    // still being composed.
    std::unique_lock lock(m_lock);
    for (auto it = m_kept.begin(); it != m_kept.end();) {
        if (it->second.end <= time) {
            FreeFrameDIB(it->second.picture);
            it = m_kept.erase(it);
        } else {
            ++it;
        }
    }
}

bool ExportPictureStore::TakeMiss()
{
    bool const missed = t_missed;
    t_missed = false;
    return missed;
}

size_t ExportPictureStore::Count() const
{
    std::shared_lock lock(m_lock);
    return m_kept.size();
}

} // namespace vistrel
