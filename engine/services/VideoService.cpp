#include "engine/services/VideoService.h"

namespace vistrel {

namespace {

    VideoService s_defaultVideo;
    VideoService* s_videoService = nullptr;

} // namespace

void VideoService::FreeTitleData(PlayListEntry&) { }

void VideoService::CopyTitleData(PlayListEntry&, const PlayListEntry&) { }

void VideoService::InitVideoFxCall(void*) { }

void VideoService::CopyVideoFxPlugInData(void*, const void*) { }

VideoService& Video() { return s_videoService ? *s_videoService : s_defaultVideo; }

void RegisterVideoService(VideoService* service) { s_videoService = service; }

} // namespace vistrel
