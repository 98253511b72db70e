/*
 * Manages small lists of raw chunks that travel behind an opaque pointer. A caller creates or
 * copies a holder, recovers its type from an untyped pointer through the tag, then sets and finds
 * chunks by the pair of id and list type.
 */
#include "engine/projectfile/ProjectFileChunksCarried.h"

namespace vistrel {

CarriedChunks* CreateCarriedChunks() { return new CarriedChunks; }

void DeleteCarriedChunks(CarriedChunks* holder) { delete holder; }

CarriedChunks* CopyCarriedChunks(const CarriedChunks* holder)
{
    return holder ? new CarriedChunks(*holder) : nullptr;
}

CarriedChunks* AsCarriedChunks(void* pointer)
{
    auto* holder = static_cast<CarriedChunks*>(pointer);
    // The tag is read before the type is known, so a non-null pointer must lead to at least four
    // readable bytes.
    return holder && holder->tag == CarriedChunks::kTag ? holder : nullptr;
}

const CarriedChunks* AsCarriedChunks(const void* pointer)
{
    const auto* holder = static_cast<const CarriedChunks*>(pointer);
    return holder && holder->tag == CarriedChunks::kTag ? holder : nullptr;
}

void SetCarriedChunk(
    CarriedChunks& holder, win::FOURCC id, win::FOURCC listType, std::span<const uint8_t> data)
{
    for (CarriedChunk& chunk : holder.chunks) {
        if (chunk.id == id && chunk.listType == listType) {
            // Overwriting in place keeps the chunk's position in the list.
            chunk.data.assign(data.begin(), data.end());
            return;
        }
    }
    // Appending may move the stored chunks, so a pointer from FindCarriedChunk must not be kept
    // across this call.
    holder.chunks.push_back(CarriedChunk { id, listType, std::vector<uint8_t>(data.begin(), data.end()) });
}

const CarriedChunk* FindCarriedChunk(const CarriedChunks* holder, win::FOURCC id, win::FOURCC listType)
{
    if (!holder)
        return nullptr;
    for (const CarriedChunk& chunk : holder->chunks)
        if (chunk.id == id && chunk.listType == listType)
            return &chunk;
    return nullptr;
}

} // namespace vistrel
