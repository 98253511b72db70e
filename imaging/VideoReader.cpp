#include "imaging/VideoReader.h"

namespace vistrel {

namespace {

VideoReaderFactory* s_factory = nullptr;

} // namespace

void RegisterVideoReaderFactory(VideoReaderFactory* factory) { s_factory = factory; }

std::unique_ptr<VideoFrameReader> CreateVideoReader(const std::string& path)
{
    return s_factory ? s_factory->CreateReader(path) : nullptr;
}

} // namespace vistrel
