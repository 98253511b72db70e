#include "engine/services/VideoService.h"

#include "engine/projects/PlayListEntry.h"
#include "engine/projectfile/ProjectFileChunksCarried.h"
#include "platform/win/WinTypes.h"

#include <algorithm>
#include <unordered_map>

namespace vistrel {

namespace {

    VideoService s_defaultVideo;
    VideoService* s_videoService = nullptr;

} // namespace

// Until the video subsystem registers, the only title data are the raw
// holders that a project file's reader kept in the title link.
void VideoService::FreeTitleData(PlayListEntry& entry)
{
    if (CarriedChunks* holder = AsCarriedChunks(static_cast<void*>(entry.titleData))) {
        DeleteCarriedChunks(holder);
        entry.titleData = nullptr;
    }
}

void VideoService::CopyTitleData(PlayListEntry& destination, const PlayListEntry& source)
{
    if (const CarriedChunks* holder = AsCarriedChunks(static_cast<const void*>(source.titleData)))
        destination.titleData = reinterpret_cast<TitleRecord*>(CopyCarriedChunks(holder));
}

namespace {

    // The plug-in data blobs the default keeps, by call record. The records
    // are the engine's 88-byte blocks, whose layout belongs to the frame
    // rendering; the default never writes into them, so a blob is found by
    // the record's address. Never destroyed: records may be freed while the
    // process exits.
    std::unordered_map<const void*, std::vector<uint8_t>>& KeptBlobs()
    {
        static auto* const s_blobs = new std::unordered_map<const void*, std::vector<uint8_t>>;
        return *s_blobs;
    }

} // namespace

// A fresh record at an address that an earlier, freed record had must not
// inherit that record's blob (the object release frees it through
// FreeVideoFxPlugInData; this guards records freed some other way).
void VideoService::InitVideoFxCall(void* block) { KeptBlobs().erase(block); }

void VideoService::CopyVideoFxPlugInData(void* destination, const void* source)
{
    if (!destination || destination == source)
        return;
    const auto found = KeptBlobs().find(source);
    if (found == KeptBlobs().end())
        KeptBlobs().erase(destination);
    else
        KeptBlobs()[destination] = found->second;
}

void VideoService::ReadVideoFxPlugInData(void* block, std::span<const uint8_t> blob)
{
    if (block && !blob.empty())
        KeptBlobs()[block].assign(blob.begin(), blob.end());
}

std::vector<uint8_t> VideoService::VideoFxPlugInDataBytes(const void* block)
{
    const auto found = KeptBlobs().find(block);
    return found == KeptBlobs().end() ? std::vector<uint8_t>() : found->second;
}

void VideoService::FreeVideoFxPlugInData(void* block) { KeptBlobs().erase(block); }

void VideoService::ReleaseVideoFxObject(PlayListEntry&) { }

ProjektInfo* VideoService::LoadVideoEffectPlugIn(const std::string&, ProjektInfo*) { return nullptr; }

void VideoService::ReleaseVideoEffectProjekt(ProjektInfo&) { }

void VideoService::RenderVideoFrame(ProjektInfo*, int32_t) { }

void VideoService::RotatePictureObject(PlayListEntry*, ProjektInfo*) { }

void VideoService::ShowObjectFrameInMonitor(PlayListEntry*, int32_t) { }

void VideoService::ApplyPictureClipping(PlayListEntry*, ProjektInfo*, int32_t) { }
void VideoService::CenterObjectClipping(PlayListEntry*, double) { }

bool VideoService::IsPictureClippingActive(const PlayListEntry*, int32_t) { return false; }

void VideoService::ApplyThumbnailEffects(PlayListEntry&, uint8_t*) { }

int32_t VideoService::ApplyTransitionFile(ProjektInfo*, PlayListEntry*, const std::string&, int32_t) { return -1; }

namespace {

    constexpr win::FOURCC kTitleId = win::MakeFourCC('t', 'i', 't', 'l');
    constexpr win::FOURCC kTitleTextId = win::MakeFourCC('t', 't', 'x', 't');
    double s_programFrameRate = 25.0;
    double s_smpteFrameRate = 25.0;

    void KeepTitleChunk(PlayListEntry& entry, win::FOURCC id, std::span<const uint8_t> data)
    {
        CarriedChunks* holder = AsCarriedChunks(static_cast<void*>(entry.titleData));
        if (!holder && entry.titleData)
            return;
        if (!holder) {
            holder = CreateCarriedChunks();
            entry.titleData = reinterpret_cast<TitleRecord*>(holder);
        }
        SetCarriedChunk(*holder, id, 0, data);
    }

    std::vector<uint8_t> TitleChunkOf(const PlayListEntry& entry, win::FOURCC id)
    {
        const CarriedChunk* chunk
            = FindCarriedChunk(AsCarriedChunks(static_cast<const void*>(entry.titleData)), id, 0);
        return chunk ? chunk->data : std::vector<uint8_t>();
    }

} // namespace

void VideoService::ReadTitleRecord(PlayListEntry& entry, std::span<const uint8_t> record)
{
    // The record is 136 bytes whatever the chunk held.
    std::vector<uint8_t> full(136, 0);
    std::copy_n(record.begin(), std::min<size_t>(record.size(), full.size()), full.begin());
    KeepTitleChunk(entry, kTitleId, full);
}

void VideoService::ReadTitleText(PlayListEntry& entry, std::span<const uint8_t> text)
{
    if (entry.titleData && !text.empty())
        KeepTitleChunk(entry, kTitleTextId, text);
}

std::vector<uint8_t> VideoService::TitleRecordBytes(const PlayListEntry& entry)
{
    return TitleChunkOf(entry, kTitleId);
}

std::vector<uint8_t> VideoService::TitleTextBytes(const PlayListEntry& entry)
{
    return TitleChunkOf(entry, kTitleTextId);
}

double VideoService::ProgramFrameRate() { return s_programFrameRate; }

void VideoService::SetProgramFrameRate(double framesPerSecond) { s_programFrameRate = framesPerSecond; }

double VideoService::SmpteFrameRate() { return s_smpteFrameRate; }

void VideoService::SetSmpteFrameRate(double framesPerSecond) { s_smpteFrameRate = framesPerSecond; }

VideoService& Video() { return s_videoService ? *s_videoService : s_defaultVideo; }

void RegisterVideoService(VideoService* service) { s_videoService = service; }

void VideoService::PreviewSelectedObject(ProjektInfo*) { }
bool VideoService::AdvanceMediaPreview() { return false; }

ProjektInfo* VideoService::CreateTitleProject(const std::string&, ProjektInfo*) { return nullptr; }

bool VideoService::EditTitle(ProjektInfo*, PlayListEntry*) { return false; }
bool VideoService::OpenPictureRestoration(ProjektInfo*, PlayListEntry*) { return false; }

bool VideoService::SaveTitlePreset(ProjektInfo*, PlayListEntry*) { return false; }

bool VideoService::TransitionCommand(ProjektInfo*, PlayListEntry*, uint32_t) { return false; }
void VideoService::PlaySlideshowFullScreen(ProjektInfo*) { }
int32_t VideoService::SetupFullScreenDisplay() { return -1; }

} // namespace vistrel
