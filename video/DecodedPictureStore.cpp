/*
 * Keeps decoded pictures in a map guarded by one shared mutex and hands them to the threads that
 * compose frames. Prepare enters a picture as planned, and Decode and ObjectPicture both go
 * through Await, where the first thread to arrive decodes it outside the lock and later ones wait
 * for the result. Only the thread that created the store falls back to the replaced source; others
 * get null and a mark that TakeMiss reads. Returned pointers belong to the store and last until
 * their entry is replaced, forgotten or destroyed with it.
 */
#include "video/DecodedPictureStore.h"

#include "engine/projects/PlayListEntry.h"

#include <mutex>

namespace vistrel {

namespace {

    // One mark per thread, shared by whatever stores that thread asks.
    thread_local bool t_missed = false;

} // namespace

// The current source is bound before this store is registered; the other way round, the store
// would forward to itself.
DecodedPictureStore::DecodedPictureStore(Unplanned unplanned)
    : m_previous(PictureSources())
    , m_unplanned(unplanned)
    , m_owner(std::this_thread::get_id())
{
    RegisterPictureSource(this);
}

// The old source goes back first, so that new requests no longer reach copies about to be freed.
// No lock is taken: threads using the store must have finished.
DecodedPictureStore::~DecodedPictureStore()
{
    RegisterPictureSource(&m_previous);
    for (auto& [key, kept] : m_kept)
        FreeFrameDIB(kept.picture);
}

// Only the size of the area counts, not its position: (0,0,100,50) and (10,10,110,60) share one
// entry. Whether the request is for an export is not part of the key either.
DecodedPictureStore::Key DecodedPictureStore::KeyOf(
    const ProjektInfo* project, const PlayListEntry* object, const win::RECT& area)
{
    return { object, project, area.right - area.left, area.bottom - area.top };
}

const PackedDIB* DecodedPictureStore::Keep(
    ProjektInfo* project, PlayListEntry* object, const win::RECT& area, bool exporting)
{
    const PackedDIB* decoded = m_previous.ObjectPicture(project, object, area, exporting);
    PackedDIB* copy = nullptr;
    // Cloned before the lock is taken, so other threads are not held up by the copying.
    if (!decoded || !CloneFrameDIB(copy, decoded))
        return nullptr;
    std::unique_lock lock(m_lock);
    Kept& kept = m_kept[KeyOf(project, object, area)];
    FreeFrameDIB(kept.picture);
    // Without an object the end is the largest time, which in practice keeps the entry until the
    // store is destroyed.
    kept = { copy, object ? object->end : INT32_MAX, State::Ready, {} };
    return copy;
}

const PackedDIB* DecodedPictureStore::Await(const Key& key, bool& found)
{
    std::unique_lock lock(m_lock);
    auto const it = m_kept.find(key);
    // An entry left to the source counts as not found, which sends ObjectPicture to its fallback.
    found = it != m_kept.end() && it->second.state != State::FromSource;
    if (!found)
        return nullptr;
    // An entry being decoded is never forgotten, and one a frame needs
    // outlives the frame (ForgetEndedBefore): the reference holds.
    Kept& kept = it->second;
    if (kept.state == State::Planned) {
        // Set while the lock is still held: this claims the decode, so no second thread starts it.
        // The order is copied because the decode runs unlocked.
        kept.state = State::Decoding;
        FittedPictureOrder const order = kept.order;
        lock.unlock();
        PackedDIB* picture = DecodeFittedPicture(order);
        if (std::this_thread::get_id() != m_owner)
            ++m_decodedElsewhere;
        lock.lock();
        kept.picture = picture;
        // A failure is kept as a state, so waiting threads wake up and get null. It lasts until
        // Prepare plans the picture again or Keep replaces the entry.
        kept.state = picture ? State::Ready : State::Failed;
        m_ready.notify_all();
    } else {
        m_ready.wait(lock, [&] { return kept.state != State::Decoding; });
    }
    return kept.state == State::Ready ? kept.picture : nullptr;
}

const PackedDIB* DecodedPictureStore::ObjectPicture(
    ProjektInfo* project, PlayListEntry* object, const win::RECT& area, bool exporting)
{
    bool found = false;
    if (const PackedDIB* picture = Await(KeyOf(project, object, area), found))
        return picture;
    // Missing, or its decode failed: the source itself, which reports why.
    if (std::this_thread::get_id() == m_owner)
        return m_unplanned == Unplanned::Kept ? Keep(project, object, area, exporting)
                                              : m_previous.ObjectPicture(project, object, area, exporting);
    t_missed = true;
    return nullptr;
}

const PackedDIB* DecodedPictureStore::AlphaPlane(ProjektInfo* project)
{
    return m_previous.AlphaPlane(project);
}

bool DecodedPictureStore::AlphaPlaneFromFile(ProjektInfo* project)
{
    return m_previous.AlphaPlaneFromFile(project);
}

// Reaches only the replaced source; the copies in this store stay.
void DecodedPictureStore::ForgetPictures() { m_previous.ForgetPictures(); }

bool DecodedPictureStore::Prepare(ProjektInfo* project, PlayListEntry* object, const win::RECT& area,
    bool exporting, std::vector<Key>& planned)
{
    Key const key = KeyOf(project, object, area);
    {
        std::shared_lock lock(m_lock);
        auto const found = m_kept.find(key);
        // A failed entry is tried again. One already planned returns true without being added to
        // `planned`, since an earlier call listed its key.
        if (found != m_kept.end() && found->second.state != State::Failed)
            return true;
    }
    FittedPictureOrder order;
    if (m_previous.PlanObjectPicture(project, object, area, exporting, order)) {
        std::unique_lock lock(m_lock);
        Kept& kept = m_kept[key];
        FreeFrameDIB(kept.picture);
        kept = { nullptr, object ? object->end : INT32_MAX, State::Planned, std::move(order) };
        planned.push_back(key);
        return true;
    }
    if (m_unplanned == Unplanned::FromSource) {
        // Remembered, so that the source is not asked to plan it again.
        std::unique_lock lock(m_lock);
        m_kept[key] = { nullptr, object ? object->end : INT32_MAX, State::FromSource, {} };
        return true;
    }
    return Keep(project, object, area, exporting) != nullptr;
}

void DecodedPictureStore::Decode(const Key& key)
{
    {
        // Checked first so that a pool thread does not sit in Await while another decodes. If two
        // threads pass together, Await lets one decode and the other waits.
        std::shared_lock lock(m_lock);
        auto const it = m_kept.find(key);
        if (it == m_kept.end() || it->second.state != State::Planned)
            return;
    }
    bool found = false;
    Await(key, found);
}

void DecodedPictureStore::ForgetEndedBefore(int32_t time)
{
    std::unique_lock lock(m_lock);
    for (auto it = m_kept.begin(); it != m_kept.end();) {
        // With a time of 5000, an end of 5000 goes and 5001 stays. An entry being decoded is left
        // for a later call, as Await still holds a reference to it. The time must not pass a frame
        // still being composed, whose pointers would dangle.
        if (it->second.end <= time && it->second.state != State::Decoding) {
            FreeFrameDIB(it->second.picture);
            it = m_kept.erase(it);
        } else {
            ++it;
        }
    }
}

// Call it after each frame on the thread that composed it, or an old miss is charged to the next
// one.
bool DecodedPictureStore::TakeMiss()
{
    bool const missed = t_missed;
    t_missed = false;
    return missed;
}

size_t DecodedPictureStore::Count() const
{
    // Failed entries and those left to the source are counted as well.
    std::shared_lock lock(m_lock);
    return m_kept.size();
}

} // namespace vistrel
