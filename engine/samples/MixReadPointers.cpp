#include "engine/samples/MixReadPointers.h"

#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"

#include <algorithm>
#include <array>

namespace vistrel {

namespace {

    // A track's pointer is found through the track's own pointer list, never
    // by the track's address, so a track made where a freed one lay never
    // meets a pointer of the old one.
    constexpr int kReadPointerSlots = 64;
    std::array<VPointer*, kReadPointerSlots> s_pointers {};
    int s_nextEvicted = 0;

    VPointer** SlotOf(const VPointer* pointer)
    {
        auto* slot = std::find(s_pointers.begin(), s_pointers.end(), pointer);
        return slot == s_pointers.end() ? nullptr : &*slot;
    }

    // The mixer's pointer standing on `track`, in the slot that holds it.
    VPointer** MixPointerSlot(SampleInfo* track)
    {
        for (ListNode* n = FirstNode(&track->pointers); n; n = NextNode(n))
            if (VPointer** slot = SlotOf(reinterpret_cast<VPointer*>(n)))
                return slot;
        return nullptr;
    }

    void FreeSlot(VPointer*& slot)
    {
        FreeVPointer(slot, __FILE__, __LINE__);
        slot = nullptr;
    }

} // namespace

VPointer* MixReadPointer(SampleInfo* track, int64_t position)
{
    if (!track)
        return nullptr;
    if (VPointer** slot = MixPointerSlot(track))
        return MovePointer(*slot, position) ? *slot : nullptr;
    VPointer** slot = SlotOf(nullptr);
    if (!slot) {
        slot = &s_pointers[size_t(s_nextEvicted)];
        s_nextEvicted = (s_nextEvicted + 1) % kReadPointerSlots;
        FreeSlot(*slot);
    }
    *slot = CreateSamplePointer(track, position, kPointerRead, __FILE__, __LINE__);
    return *slot;
}

void ReleaseMixReadPointers()
{
    win::CriticalSectionGuard lock(EngineLock());
    for (VPointer*& slot : s_pointers)
        FreeSlot(slot);
}

void ReleaseMixReadPointers(SampleInfo* track)
{
    if (!track)
        return;
    win::CriticalSectionGuard lock(EngineLock());
    while (VPointer** slot = MixPointerSlot(track))
        FreeSlot(*slot);
}

} // namespace vistrel
