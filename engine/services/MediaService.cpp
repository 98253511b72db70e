#include "engine/services/MediaService.h"

namespace vistrel {

namespace {

    MediaService s_defaultMedia;
    MediaService* s_mediaService = nullptr;

} // namespace

MediaService& Media() { return s_mediaService ? *s_mediaService : s_defaultMedia; }

void RegisterMediaService(MediaService* service) { s_mediaService = service; }

} // namespace vistrel
