/*
 * Passes reader creation and import-property calls on to one registered factory; while none is
 * registered, they give null, an empty chunk or false, or do nothing.
 */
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

// This default and the two below let a factory without import properties implement CreateReader
// alone.
std::vector<uint8_t> VideoReaderFactory::ImportPropertiesChunk(const ProjektInfo*) { return {}; }

bool VideoReaderFactory::TakeImportPropertiesChunk(ProjektInfo*, std::span<const uint8_t>) { return false; }

void VideoReaderFactory::FreeImportProperties(ProjektInfo*) { }

std::vector<uint8_t> VideoImportPropertiesChunk(const ProjektInfo* video)
{
    // A null video is stopped here, as in the two functions below, before it reaches the factory.
    return s_factory && video ? s_factory->ImportPropertiesChunk(video) : std::vector<uint8_t> {};
}

bool TakeVideoImportPropertiesChunk(ProjektInfo* video, std::span<const uint8_t> chunk)
{
    return s_factory && video && s_factory->TakeImportPropertiesChunk(video, chunk);
}

void FreeVideoImportProperties(ProjektInfo* video)
{
    if (s_factory && video)
        s_factory->FreeImportProperties(video);
}

} // namespace vistrel
