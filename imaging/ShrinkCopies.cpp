/*
 * Keeps a table from a picture's address to its smoothed copies, one entry per filter, behind a
 * single lock. ShrinkCopy puts in a placeholder entry, lets go of the lock while ShrinkSmoothed
 * runs, then takes it again to fill the placeholder and evict down to the budget. A callback on
 * block frees, set before the first entry goes in, takes out a freed picture's entries, even those
 * still being made. Pictures taken out are gathered in a local list and released only without the
 * lock, because releasing them can re-enter that callback.
 */
#include "imaging/ShrinkCopies.h"

#include "engine/core/BlockFreeObserver.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vistrel {

namespace {

    // While `making` is true the entry is a placeholder: its picture is null and it counts in
    // neither the store's bytes nor its count.
    struct KeptShrinkCopy {
        ShrinkFilter filter;
        std::shared_ptr<const PackedDIB> picture;
        int64_t bytes = 0;
        uint64_t lastUse = 0;
        uint64_t id = 0;
        bool making = true;
    };

    struct ShrinkCopyStore {
        std::mutex lock;
        std::condition_variable ready;
        std::unordered_map<const void*, std::vector<KeptShrinkCopy>> kept;
        // Must be set again after each change to the keys of `kept`, since the free callback
        // trusts a zero here and skips the lock.
        std::atomic<size_t> pictures { 0 }; ///< kept.size(), read without the lock
        int64_t bytes = 0;
        int64_t budget = int64_t(384) << 20;
        int32_t count = 0;
        uint64_t clock = 0;
        uint64_t nextId = 0;
    };

    ShrinkCopyStore& TheShrinkCopies()
    {
        static ShrinkCopyStore copies;
        return copies;
    }

    using DroppedShrinkCopies = std::vector<std::shared_ptr<const PackedDIB>>;

    // Takes copy `at` of `list` out, its picture into `dropped` (freed once the
    // lock is let go: freeing calls back into ShrinkPictureFreed).
    void TakeShrinkCopyOut(
        ShrinkCopyStore& c, std::vector<KeptShrinkCopy>& list, size_t at, DroppedShrinkCopies& dropped)
    {
        // A placeholder was never added to the totals, so nothing is subtracted for it.
        if (!list[at].making) {
            c.bytes -= list[at].bytes;
            --c.count;
        }
        dropped.push_back(std::move(list[at].picture));
        list.erase(list.begin() + std::ptrdiff_t(at));
    }

    void EraseShrinkListIfEmpty(ShrinkCopyStore& c, const void* picture)
    {
        auto const it = c.kept.find(picture);
        if (it != c.kept.end() && it->second.empty()) {
            c.kept.erase(it);
            c.pictures = c.kept.size();
        }
    }

    // Drops the least recently used finished copies until the budget holds.
    void EvictShrinkCopies(ShrinkCopyStore& c, DroppedShrinkCopies& dropped)
    {
        // With a budget of 100 and finished copies of 60 (lastUse 1) and 50 (lastUse 2), the 60
        // goes and 50 remain. Placeholders are passed over, as their makers still have to fill
        // them.
        while (c.bytes > c.budget) {
            std::vector<KeptShrinkCopy>* oldestList = nullptr;
            const void* oldestPicture = nullptr;
            size_t oldestAt = 0;
            uint64_t oldest = UINT64_MAX;
            for (auto& [picture, list] : c.kept)
                for (size_t i = 0; i < list.size(); ++i)
                    if (!list[i].making && list[i].lastUse < oldest) {
                        oldest = list[i].lastUse;
                        oldestList = &list;
                        oldestPicture = picture;
                        oldestAt = i;
                    }
            if (!oldestList)
                return;
            TakeShrinkCopyOut(c, *oldestList, oldestAt, dropped);
            EraseShrinkListIfEmpty(c, oldestPicture);
        }
    }

    void ShrinkPictureFreed(const void* address)
    {
        ShrinkCopyStore& c = TheShrinkCopies();
        if (c.pictures.load(std::memory_order_relaxed) == 0)
            return;
        DroppedShrinkCopies dropped;
        std::lock_guard lock(c.lock);
        auto const it = c.kept.find(address);
        if (it == c.kept.end())
            return;
        // Placeholders go too; a maker that no longer finds its id hands its copy out without
        // keeping it.
        while (!it->second.empty())
            TakeShrinkCopyOut(c, it->second, it->second.size() - 1, dropped);
        c.kept.erase(it);
        c.pictures = c.kept.size();
        c.ready.notify_all();
        // `dropped` goes after the lock (declared before it).
    }

} // namespace

std::shared_ptr<const PackedDIB> ShrinkCopy(const PackedDIB* picture, ShrinkFilter filter)
{
    if (!picture || !filter.Needed())
        return nullptr;
    static std::once_flag watching;
    std::call_once(watching, [] { SetBlockFreeObserver(&ShrinkPictureFreed); });
    ShrinkCopyStore& c = TheShrinkCopies();
    std::unique_lock lock(c.lock);
    uint64_t id = 0;
    for (;;) {
        // Looked up afresh on each pass, because the list may have been erased during the wait. If
        // the entry has gone, this thread becomes the maker.
        std::vector<KeptShrinkCopy>& list = c.kept[picture];
        c.pictures = c.kept.size();
        auto const found = std::find_if(
            list.begin(), list.end(), [&](const KeptShrinkCopy& copy) { return copy.filter == filter; });
        if (found == list.end()) {
            // The id, not the filter, marks this thread's entry: during the smoothing the block
            // may be freed and reused, and another thread may add an entry with the same address
            // and filter.
            id = ++c.nextId;
            list.push_back({ filter, nullptr, 0, 0, id, true });
            break;
        }
        if (!found->making) {
            found->lastUse = ++c.clock;
            return found->picture;
        }
        c.ready.wait(lock);
    }
    // Requests for other copies go on during the smoothing; the caller must keep `picture` alive
    // until it ends.
    lock.unlock();

    PackedDIB* made = ShrinkSmoothed(picture, filter);
    int64_t const bytes = made ? 40 + DIBRowStride(DIBWidth(made), 24) * DIBHeight(made) : 0;
    std::shared_ptr<const PackedDIB> shared;
    if (made)
        shared.reset(made, [](const PackedDIB* p) { FreeFrameDIB(const_cast<PackedDIB*>(p)); });

    DroppedShrinkCopies dropped;
    lock.lock();
    auto const it = c.kept.find(picture);
    if (it != c.kept.end()) {
        std::vector<KeptShrinkCopy>& list = it->second;
        auto const mine = std::find_if(
            list.begin(), list.end(), [&](const KeptShrinkCopy& copy) { return copy.id == id; });
        if (mine != list.end()) {
            // Waiting threads then find no entry, and one of them at a time tries again.
            if (!made || bytes > c.budget) {
                TakeShrinkCopyOut(c, list, size_t(mine - list.begin()), dropped);
                EraseShrinkListIfEmpty(c, picture);
            } else {
                mine->picture = shared;
                mine->bytes = bytes;
                mine->lastUse = ++c.clock;
                mine->making = false;
                c.bytes += bytes;
                ++c.count;
                // The new copy has the latest `lastUse` and fits the budget alone, so it outlasts
                // this eviction. `mine` and `list` may be invalid afterwards.
                EvictShrinkCopies(c, dropped);
            }
        }
    }
    c.ready.notify_all();
    // `dropped` is declared after `lock` and would be destroyed first, so the unlock and the clear
    // are spelled out in this order.
    lock.unlock();
    dropped.clear();
    return shared;
}

void ForgetShrinkCopies()
{
    ShrinkCopyStore& c = TheShrinkCopies();
    DroppedShrinkCopies dropped;
    std::lock_guard lock(c.lock);
    for (auto it = c.kept.begin(); it != c.kept.end();) {
        std::vector<KeptShrinkCopy>& list = it->second;
        // Runs backwards so that an erase does not shift entries still to be visited. Placeholders
        // stay for their makers and waiting threads.
        for (size_t i = list.size(); i-- > 0;)
            if (!list[i].making)
                TakeShrinkCopyOut(c, list, i, dropped);
        it = list.empty() ? c.kept.erase(it) : std::next(it);
    }
    c.pictures = c.kept.size();
}

int32_t ShrinkCopyCount()
{
    ShrinkCopyStore& c = TheShrinkCopies();
    std::lock_guard lock(c.lock);
    return c.count;
}

int64_t ShrinkCopyBytes()
{
    ShrinkCopyStore& c = TheShrinkCopies();
    std::lock_guard lock(c.lock);
    return c.bytes;
}

void SetShrinkCopyBudget(int64_t bytes)
{
    ShrinkCopyStore& c = TheShrinkCopies();
    DroppedShrinkCopies dropped;
    std::lock_guard lock(c.lock);
    // A negative budget counts as 0, which drops every finished copy.
    c.budget = std::max<int64_t>(0, bytes);
    EvictShrinkCopies(c, dropped);
}

} // namespace vistrel
