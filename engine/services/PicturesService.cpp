/*
 * Fallback picture behaviour, and the switch between it and a registered service. Callers go
 * through Pictures(), which looks up the current service on each call. The fallback decodes
 * nothing: it answers false or null, or leaves a mark on the object. Clearing memory and
 * allocating a colour mask are the two jobs it does in full.
 */
#include "engine/services/PicturesService.h"

#include "engine/core/Memory.h"
#include "engine/projects/PlayListEntry.h"

#include <atomic>
#include <cstring>

namespace vistrel {

namespace {

    PicturesService s_defaultPictures;
    // Atomic because the refill thread allocates while the user-interface
    // thread may register.
    std::atomic<PicturesService*> s_pictures { nullptr };

} // namespace

void PicturesService::FastMemZero(void* address, size_t bytes) { std::memset(address, 0, bytes); }

bool PicturesService::IsStillPictureStream(const ProjektInfo&) { return false; }

bool PicturesService::GetVideoStreamInfo(const ProjektInfo&, ProjektStreamInfo&) { return false; }

ProjektInfo* PicturesService::CreateVideoProject(const std::string&, ProjektInfo*, int32_t) { return nullptr; }

ProjektInfo* PicturesService::CreatePictureProject(const std::string&, ProjektInfo*, int32_t) { return nullptr; }

void PicturesService::ReleaseProjektPictures(ProjektInfo&) { }

// The bit is or-ed in, so the other state bits of the object survive.
void PicturesService::ReloadObjectPicture(PlayListEntry& object) { object.stateByte |= kEntryStateReloadPicture; }

bool PicturesService::TakeThumbnail(ProjektInfo&, int64_t, uint8_t*) { return false; }

uint8_t* PicturesService::AllocObjectColorMask(PlayListEntry& object)
{
    if (!object.colourTable) {
        object.colourTable
            = static_cast<uint8_t*>(MyGlobalAllocMemPtr(kEntryColourTableBytes, kMemPictureEffectTable));
        // Only a fresh table is cleared; an existing one returns with its contents. After a failed
        // allocation the field stays null, so a later call tries again.
        if (object.colourTable)
            std::memset(object.colourTable, 0, size_t(kEntryColourTableBytes));
    }
    return object.colourTable;
}

PicturesService& Pictures()
{
    // Loaded once into a local, so a change of registration cannot fall between the null test and
    // the use. The acquire pairs with the release in RegisterPicturesService: a thread that sees
    // the pointer also sees the service's construction.
    PicturesService* service = s_pictures.load(std::memory_order_acquire);
    return service ? *service : s_defaultPictures;
}

void RegisterPicturesService(PicturesService* service)
{
    s_pictures.store(service, std::memory_order_release);
}

} // namespace vistrel
