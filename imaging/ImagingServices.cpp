#include "imaging/ImagingServices.h"

#include "engine/services/PicturesService.h"
#include "imaging/ObjectColorMask.h"
#include "imaging/FastMem.h"
#include "imaging/ObjectPictures.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureProjects.h"
#include "imaging/VideoProjects.h"
#include "imaging/VideoReader.h"

namespace vistrel {

namespace {

class ImagingPicturesService final : public PicturesService {
public:
    void FastMemZero(void* address, size_t bytes) override { vistrel::FastMemZero(address, bytes); }

    ProjektInfo* CreatePictureProject(const std::string& path, ProjektInfo* slideshow, int32_t option) override
    {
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
        if (!reader || !reader->GetInfo(readerInfo))
            return false;
        info.kind = int32_t(readerInfo.kind);
        info.rate = readerInfo.framesPerSecond;
        return true;
    }

    bool IsStillPictureStream(const ProjektInfo& projekt) override
    {
        ProjektStreamInfo info;
        return GetVideoStreamInfo(projekt, info) && info.kind == 0x4000;
    }

    void ReleaseProjektPictures(ProjektInfo& projekt) override
    {
        vistrel::ReleaseVideoProject(&projekt);
        vistrel::ReleaseProjektPictures(&projekt);
    }

    void ReloadObjectPicture(PlayListEntry& object) override { vistrel::ReloadObjectPicture(&object); }

    uint8_t* AllocObjectColorMask(PlayListEntry& object) override { return vistrel::AllocObjectColorMask(&object); }
};

}  // namespace

void RegisterImagingServices()
{
    // Static storage: the engine keeps the pointer for the life of the process.
    static ImagingPicturesService s_service;
    RegisterPicturesService(&s_service);
}

}  // namespace vistrel
