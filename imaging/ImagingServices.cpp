#include "imaging/ImagingServices.h"

#include "engine/services/PicturesService.h"
#include "imaging/FastMem.h"

namespace vistrel {

namespace {

class ImagingPicturesService final : public PicturesService {
public:
    void FastMemZero(void* address, size_t bytes) override { vistrel::FastMemZero(address, bytes); }
};

}  // namespace

void RegisterImagingServices()
{
    // Static storage: the engine keeps the pointer for the life of the process.
    static ImagingPicturesService s_service;
    RegisterPicturesService(&s_service);
}

}  // namespace vistrel
