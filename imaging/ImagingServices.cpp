#include "imaging/ImagingServices.h"

#include "engine/services/PicturesService.h"
#include "imaging/FastMem.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureProjects.h"

namespace vistrel {

namespace {

class ImagingPicturesService final : public PicturesService {
public:
    void FastMemZero(void* address, size_t bytes) override { vistrel::FastMemZero(address, bytes); }

    ProjektInfo* CreatePictureProject(const std::string& path, ProjektInfo* slideshow, int32_t option) override
    {
        return vistrel::CreatePictureProject(path, slideshow, uint32_t(option));
    }

    void ReleaseProjektPictures(ProjektInfo& projekt) override { vistrel::ReleaseProjektPictures(&projekt); }
};

}  // namespace

void RegisterImagingServices()
{
    // Static storage: the engine keeps the pointer for the life of the process.
    static ImagingPicturesService s_service;
    RegisterPicturesService(&s_service);
}

}  // namespace vistrel
