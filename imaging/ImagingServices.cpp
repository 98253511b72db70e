/*
 * Gives the engine its picture and video operations through the PicturesService interface. Most
 * methods forward to free functions of the imaging code, turning references into pointers; the
 * stream queries and the thumbnail add work of their own. RegisterImagingServices hands over the
 * single instance, which has no data members, so whatever state there is lives behind the
 * functions it calls.
 */
#include "imaging/ImagingServices.h"

#include "engine/services/PicturesService.h"
#include "platform/ByteOrder.h"
#include "imaging/DecodeMemory.h"
#include "imaging/ObjectColorMask.h"
#include "imaging/FastMem.h"
#include "imaging/ObjectPictures.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureProjects.h"
#include "imaging/Scaling.h"
#include "imaging/VideoFrameCache.h"
#include "imaging/VideoProjects.h"
#include "imaging/VideoReader.h"

#include <cstring>

namespace vistrel {

namespace {

class ImagingPicturesService final : public PicturesService {
public:
    // The vistrel:: prefix matters in these forwarding methods: inside the class the bare name
    // finds the member first, and this one would call itself without end.
    void FastMemZero(void* address, size_t bytes) override { vistrel::FastMemZero(address, bytes); }

    ProjektInfo* CreatePictureProject(const std::string& path, ProjektInfo* slideshow, int32_t option) override
    {
        // The flag only selects the header route and is removed from the option before the
        // remaining bits are passed on.
        if (option & kImportPictureForObject)
            return CreatePictureProjectFromHeader(path, slideshow, uint32_t(option & ~kImportPictureForObject));
        return vistrel::CreatePictureProject(path, slideshow, uint32_t(option));
    }

    ProjektInfo* CreateVideoProject(const std::string& path, ProjektInfo* slideshow, int32_t) override
    {
        return vistrel::CreateVideoProject(path, slideshow);
    }

    bool GetVideoStreamInfo(const ProjektInfo& projekt, ProjektStreamInfo& info) override
    {
        VideoFrameReader* reader = ProjektVideoReader(&projekt);
        VideoReaderInfo readerInfo;
        // The output is filled only on success; on false the caller's info keeps what it held.
        if (!reader || !reader->GetInfo(readerInfo))
            return false;
        info.kind = int32_t(readerInfo.kind);
        info.rate = readerInfo.framesPerSecond;
        return true;
    }

    bool IsStillPictureStream(const ProjektInfo& projekt) override
    {
        ProjektStreamInfo info;
        // The kind is read only after the query succeeded, as a failed one leaves the local info
        // unset.
        return GetVideoStreamInfo(projekt, info) && info.kind == 0x4000;
    }

    void ReleaseProjektPictures(ProjektInfo& projekt) override
    {
        vistrel::ReleaseVideoProject(&projekt);
        vistrel::ReleaseProjektPictures(&projekt);
    }

    void ReloadObjectPicture(PlayListEntry& object) override { vistrel::ReloadObjectPicture(&object); }

    bool TakeThumbnail(ProjektInfo& video, int64_t ms, uint8_t* thumbnail) override
    {
        // Refusals at this stage leave the thumbnail untouched; a failure in the scaler comes
        // after it has been overwritten. The buffer must hold 40 bytes of header plus
        // kTakeThumbnailPixelBytes.
        const PackedDIB* frame = GetVideoFrame(&video, ms, 0);
        if (!frame || DIBBitCount(frame) != 24 || DIBWidth(frame) < 1 || DIBHeight(frame) < 1)
            return false;
        // The frame's header with the thumbnail's size, depth and colours.
        std::memcpy(thumbnail, frame, 40);
        // Of the copied header only the header size (bytes 0 to 3) and the resolution (bytes 24 to
        // 31) remain the frame's.
        StoreLe32(thumbnail + 4, uint32_t(kTakeThumbnailWidth));
        StoreLe32(thumbnail + 8, uint32_t(kTakeThumbnailHeight));
        StoreLe16(thumbnail + 12, 1);
        StoreLe16(thumbnail + 14, 24);
        StoreLe32(thumbnail + 16, 0);
        StoreLe32(thumbnail + 20, uint32_t(kTakeThumbnailPixelBytes));
        StoreLe32(thumbnail + 32, 0);
        StoreLe32(thumbnail + 36, 0);
        // Pixel bytes the scaler does not write are then zero instead of the buffer's old content.
        std::memset(thumbnail + 40, 0, size_t(kTakeThumbnailPixelBytes));
        // Only a return of exactly 1 counts as success.
        return ScaleDIB24(frame, DIBBits(frame), thumbnail, thumbnail + 40, 0, 0, kTakeThumbnailWidth,
                   kTakeThumbnailHeight)
            == 1;
    }
    uint8_t* AllocObjectColorMask(PlayListEntry& object) override { return vistrel::AllocObjectColorMask(&object); }
};

}  // namespace

// The static object is built on the first call, so calling again registers the same pointer.
void RegisterImagingServices()
{
    // Static storage: the engine keeps the pointer for the life of the process.
    static ImagingPicturesService s_service;
    RegisterPicturesService(&s_service);
    KeepDecodeBlocksForReuse();
}

}  // namespace vistrel
