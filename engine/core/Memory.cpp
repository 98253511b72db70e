#include "engine/core/Memory.h"
#include "engine/core/BlockFreeObserver.h"

#include "engine/core/Messages.h"
#include "engine/services/PicturesService.h"

#include <atomic>
#include <cstdlib>

namespace vistrel {

namespace {

    // The counters are diagnostics only; atomics keep concurrent updates from the
    // refill thread and the user-interface thread from losing each other.
    std::atomic<int32_t> s_memTypeBytes[kMemTypeCount];
    std::atomic<void (*)(const void*)> s_freeObserver { nullptr };

    // CountedAlloc keeps the block's size in a header of its own, so that
    // CountedFree can subtract exactly what was added. The header is 16 bytes so
    // that the block keeps the heap's alignment.
    constexpr size_t kCountedHeaderBytes = 16;

    bool IsValidMemType(int32_t type) { return type >= 0 && type < kMemTypeCount; }

} // namespace

bool IsClearedMemType(int32_t type)
{
    switch (type) {
    case kMemEngineInfo:
    case kMemPageEntry:
    case kMemProjektInfo:
    case kMemSampleInfo:
    case kMemSIExtension:
    case kMemVPointer:
    case kMemMidi:
    case kMemVideoMonitor:
    case kMemDsp:
    case kMemBeatAnalysisCleared:
        return true;
    default:
        return false;
    }
}

void* MyGlobalAllocMemPtr(int32_t size, int32_t type)
{
    if (size < 0) {
        InternalError("Negative memory allocation!", __FILE__, __LINE__);
        return nullptr;
    }
    if (size == 0) {
        InternalError("Zero memory allocation!", __FILE__, __LINE__);
        return nullptr;
    }
    void* block = std::malloc(size_t(size));
    if (!block) {
        MessageBoxText("No global memory in MyGlobalAllocMemPtr");
        return nullptr;
    }
    if (IsValidMemType(type))
        s_memTypeBytes[type].fetch_add(size, std::memory_order_relaxed);
    else
        InternalError("Bad MemType", __FILE__, __LINE__);
    if (IsClearedMemType(type))
        Pictures().FastMemZero(block, size_t(size));
    return block;
}

void MyGlobalFreeMem(void* address, int32_t size, int32_t type)
{
    if (size < 0) {
        InternalError("Negative memory deallocation!", __FILE__, __LINE__);
        return;
    }
    if (!address) {
        InternalError("Null block in MyGlobalFreeMem", __FILE__, __LINE__);
    } else {
        if (auto* observer = s_freeObserver.load(std::memory_order_acquire))
            observer(address);
        std::free(address);
    }
    // The counter follows the caller's word even for a null block, so that a
    // caller that lost its block still balances what it allocated.
    if (IsValidMemType(type))
        s_memTypeBytes[type].fetch_sub(size, std::memory_order_relaxed);
    else
        InternalError("Bad MemType", __FILE__, __LINE__);
}

void SetBlockFreeObserver(void (*observer)(const void* address))
{
    s_freeObserver.store(observer, std::memory_order_release);
}

void* CountedAlloc(size_t size)
{
    if (size > size_t(INT32_MAX) - kCountedHeaderBytes)
        return nullptr;
    auto* raw = static_cast<unsigned char*>(std::malloc(size + kCountedHeaderBytes));
    if (!raw)
        return nullptr;
    *reinterpret_cast<size_t*>(raw) = size;
    s_memTypeBytes[kMemCHeap].fetch_add(int32_t(size), std::memory_order_relaxed);
    return raw + kCountedHeaderBytes;
}

void CountedFree(void* address)
{
    if (!address)
        return;
    unsigned char* raw = static_cast<unsigned char*>(address) - kCountedHeaderBytes;
    size_t size = *reinterpret_cast<size_t*>(raw);
    s_memTypeBytes[kMemCHeap].fetch_sub(int32_t(size), std::memory_order_relaxed);
    std::free(raw);
}

int32_t MemTypeCounter(int32_t type)
{
    return IsValidMemType(type) ? s_memTypeBytes[type].load(std::memory_order_relaxed) : 0;
}

std::array<int32_t, kMemTypeCount> MemTypeCounters()
{
    std::array<int32_t, kMemTypeCount> counters {};
    for (int type = 0; type < kMemTypeCount; ++type)
        counters[size_t(type)] = s_memTypeBytes[type].load(std::memory_order_relaxed);
    return counters;
}

const char* MemTypeShortName(int32_t type)
{
    // Shown as they are by the memory display.
    static const char* const kNames[kMemTypeCount] = {
        "Base",
        "PLE",
        "PLE Pool",
        "BE",
        "BE POOL",
        "PE",
        "Pages",
        "PI",
        "SI",
        "FSI",
        "Pointer",
        "Blocks",
        "Temporär",
        "Buffer",
        "wHdr/inst",
        "",
        "",
        "Graphics",
        "",
        "AVI-BPM-Cache",
        "SI Display C",
        "PLE Display C",
        "",
        "",
        "",
        "Title",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "VideoMonitor",
        "",
        "PPE",
        "malloc/free",
        "",
        "",
        "",
        "",
        "DIB",
        "",
        "",
    };
    return IsValidMemType(type) ? kNames[type] : "";
}

} // namespace vistrel
