#pragma once
// Raw chunks of a project file kept for a subsystem that does not read them
// yet (effect chains, plug-in graphs, titles, master mixer records), so that
// a load and a save carry them through unchanged. The holder is opaque to
// everyone but the service defaults and the project file code that keep it.
//
// Thread: the user-interface thread.

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vistrel {

/// One kept chunk: its id, its list type (0 for a plain chunk) and its data
/// (for a list, the sub-chunks after the type word).
struct CarriedChunk {
    win::FOURCC id = 0;
    win::FOURCC listType = 0;
    std::vector<uint8_t> data;
};

/// The kept chunks of one owner, in the order they were read.
struct CarriedChunks {
    uint32_t tag = kTag; ///< tells a holder from a record of the owning subsystem
    std::vector<CarriedChunk> chunks;
    static constexpr uint32_t kTag = 0x59524143; // "CARY"
};

/// A new empty holder (never null). Free it with DeleteCarriedChunks.
CarriedChunks* CreateCarriedChunks();
/// Frees `holder`; nothing for null.
void DeleteCarriedChunks(CarriedChunks* holder);
/// A copy of `holder`, or null for null.
CarriedChunks* CopyCarriedChunks(const CarriedChunks* holder);
/// `pointer` as a holder when it is one (its tag says so), else null.
CarriedChunks* AsCarriedChunks(void* pointer);
const CarriedChunks* AsCarriedChunks(const void* pointer);
/// Replaces the chunk with `id` and `listType`, or appends it.
void SetCarriedChunk(
    CarriedChunks& holder, win::FOURCC id, win::FOURCC listType, std::span<const uint8_t> data);
/// The chunk with `id` and `listType`, or null (also for a null holder).
const CarriedChunk* FindCarriedChunk(const CarriedChunks* holder, win::FOURCC id, win::FOURCC listType);

} // namespace vistrel
