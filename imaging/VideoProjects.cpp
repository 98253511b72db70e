/*
 * Ties a project record to its video reader, measures video files that have no project, and draws
 * frames of picture-bearing projects. Creation goes in a fixed order: length query, record, stored
 * import properties, stream, cache targets. OpenStreamRGB24 is the common opening path for new
 * streams, reopened ones and bare length queries; OpenVideoStream adds ownership of the reader and
 * the length correction. The record owns its reader through a raw pointer, so CloseVideoStream has
 * to run before the record is dropped.
 */
#include "imaging/VideoProjects.h"

#include "editing/Rud4Doc.h"
#include "editing/Snapping.h"
#include "editing/TimeFormats.h"
#include "engine/core/EngineState.h"
#include "engine/core/Paths.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/AvdFile.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/EditingService.h"
#include "engine/services/ShellService.h"
#include "imaging/PictureProjects.h"
#include "imaging/RateScaledVideoReader.h"
#include "imaging/VideoFrameCache.h"
#include "imaging/VideoReader.h"
#include "platform/Text.h"
#include "platform/gdi/DeviceContext.h"

#include <strings.h>

#include <cmath>
#include <filesystem>
#include <mutex>
#include <vector>

namespace vistrel {

namespace {

// Used by OpenVideoStream only: length queries open with 0, and ReopenVideoStreams works from the
// flags of its caller.
uint32_t s_decodeFlags = 0;
RulerStepFunction s_rulerSteps = nullptr;

// The lock around the drawing calls of DrawProjectFrame.
std::recursive_mutex& DrawLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// A rate of zero or below counts as missing, so the result is always positive and
// GetVideoLengthInSamples can divide by values derived from it.
int32_t RateFor(const ProjektInfo* project)
{
    if (project && project->rate > 0)
        return project->rate;
    if (CurrentProjekt && CurrentProjekt->rate > 0)
        return CurrentProjekt->rate;
    return 44100;
}

bool InSlideFolder(const std::string& path)
{
    std::string folder = Settings().SlideDirectory;
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    // An empty folder has to be refused here, because comparing zero characters below would match
    // every path.
    if (folder.size() < 2 || folder.size() > 259 || path.size() < folder.size())
        return false;
    return strncasecmp(path.c_str(), folder.c_str(), folder.size()) == 0;
}

// Stores the pointer and nothing more; a reader already held must be closed and deleted first,
// which CloseVideoStream does.
void SetReader(ProjektInfo* project, VideoFrameReader* reader) { project->videoStream = reader; }

} // namespace

bool IsVideoProjekt(const ProjektInfo* project)
{
    const SampleInfo* track = project ? FirstTrack(project) : nullptr;
    return track && (track->sampleFlags & kSampleVideo);
}

VideoFrameReader* ProjektVideoReader(const ProjektInfo* project)
{
    return project ? static_cast<VideoFrameReader*>(project->videoStream) : nullptr;
}

uint32_t VideoDecodeFlags() { return s_decodeFlags; }
void SetVideoDecodeFlags(uint32_t flags) { s_decodeFlags = flags; }

void SetRulerStepSource(RulerStepFunction function) { s_rulerSteps = function; }

// Indexes outside the table are pulled to its ends: 25 asks for step 19, -3 for step 0.
double RulerStep(const ProjektInfo* project, int32_t index)
{
    if (!s_rulerSteps)
        return -1.0;
    return s_rulerSteps(project, std::clamp(index, 0, 19));
}

ProjektInfo* CreateVideoProject(const std::string& path, ProjektInfo* reference)
{
    std::string const name = GetFileNameOfPath(path);
    std::string const folder = GetFolderOfPath(path);
    NewProjektInfo info;
    InitNewProjektInfo(&info);
    info.bits = 16;
    info.sampleFlags = kSampleVideo;
    info.tracks = 1;
    info.kind = kProjektWave;
    info.rate = RateFor(reference);
    info.length = GetVideoLengthInSamples(path, reference);
    info.name = name.c_str();
    info.folder = folder.c_str();
    ProjektInfo* project = CreateProjekt(&info, 0);
    if (!project)
        return nullptr;
    // What the program learnt about this video before: its markers, its
    // companion link and the import properties the reader is opened with.
    std::vector<uint8_t> properties;
    // Has to come before the stream is opened, since the reader receives these properties in its
    // Open call.
    if (ReadAvdFile(project, path, &properties) && !properties.empty())
        TakeVideoImportPropertiesChunk(project, properties);
    if (!OpenVideoStream(reference, project, path)) {
        DeleteProjekt(project);
        return nullptr;
    }
    // Needs the open stream, because the slot targets are computed from its end time.
    InitVideoFrameCache(project);
    // OpenVideoStream got the path as an argument; later reopening, by flags or by rate factor,
    // takes it from this field.
    CopyTextField(project->mediaFile, sizeof project->mediaFile, path);
    return project;
}

bool OpenStreamRGB24(VideoFrameReader& reader, const std::string& path, uint32_t flags, ProjektInfo* video,
    const ProjektInfo* reference, VideoReaderInfo* info)
{
    double referenceFps = 0.0;
    if (reference) {
        VideoReaderInfo referenceInfo;
        // A reference without an open reader leaves the rate at 0, which tells the reader that
        // there is none.
        if (VideoFrameReader* other = ProjektVideoReader(reference); other && other->GetInfo(referenceInfo))
            referenceFps = referenceInfo.framesPerSecond;
    }
    // The readers decode to 24-bit RGB; opening also starts the stream.
    if (!reader.Open(path, flags, video, referenceFps))
        return false;
    VideoReaderInfo got;
    if (!reader.GetInfo(got)) {
        // The stream is already running at this point, so a failure here has to stop it again.
        reader.Close();
        return false;
    }
    // Written only after both steps succeeded, so a failed opening leaves the previous frame size
    // in the record.
    if (video) {
        video->frameWidth = got.width;
        video->frameHeight = got.height;
    }
    if (info)
        *info = got;
    return true;
}

int32_t OpenVideoStream(ProjektInfo* reference, ProjektInfo* video, const std::string& path)
{
    if (!video)
        return 0;
    // The old stream goes first whatever happens next; when the new one fails, the project is left
    // without a reader.
    CloseVideoStream(video);
    std::unique_ptr<VideoFrameReader> reader = CreateVideoReader(path);
    // The wrapper is used only for a real change of speed; a factor of 0 or 1 keeps the plain
    // reader.
    if (reader && video->frameRateFactor > 0.0 && video->frameRateFactor != 1.0)
        reader = MakeRateScaledVideoReader(std::move(reader), video->frameRateFactor);
    if (!reader)
        return 0;
    if (!OpenStreamRGB24(*reader, path, s_decodeFlags, video, reference))
        return 0;

    int64_t endMs = 0;
    if (reader->TimeRangeEndMs(endMs)) {
        // Rounded up so that the last partial sample is covered: an end at 10001 ms at 44100 gives
        // 441044.1, hence 441045 samples. The length only ever grows here; a shorter stream leaves
        // it alone.
        int32_t const samples = RoundToLong(MsToSamples(RateFor(video), double(endMs)), kRoundUp);
        if (samples > video->length) {
            // Kept because the entry adjustment below needs the old end as well as the new one.
            int32_t const oldLength = video->length;
            video->length = samples;
            if (SampleInfo* track = FirstTrack(video))
                track->length = std::max<int64_t>(track->length, samples);
            Editing().AdjustEntriesForEdit(video, oldLength, oldLength, samples, EditKind::Insert, 0.0);
        }
    }
    // Must be asked before the release below, after which the local pointer is null.
    bool const learnt = reader->RefreshImportProperties(video);
    // From here the project owns the reader, and CloseVideoStream is what deletes it.
    SetReader(video, reader.release());
    if (learnt) {
        std::vector<uint8_t> const properties = VideoImportPropertiesChunk(video);
        SaveAvdFile(video, path, properties);
    }
    return 1;
}

void CloseVideoStream(ProjektInfo* project)
{
    // Gives null for a null project and for one already closed, so a second call does nothing.
    VideoFrameReader* reader = ProjektVideoReader(project);
    if (!reader)
        return;
    reader->Close();
    SetReader(project, nullptr);
    delete reader;
}

bool SetVideoFrameRateFactor(ProjektInfo* reference, ProjektInfo* video, double factor)
{
    // Written as a negated comparison so that NaN is refused too; infinity is caught by the last
    // test.
    if (!video || !(factor > 0.0) || !std::isfinite(factor))
        return false;
    std::string const path = video->mediaFile;
    double const before = video->frameRateFactor;
    video->frameRateFactor = factor;
    if (!OpenVideoStream(reference, video, path)) {
        // The failed attempt has already closed the former stream, so restoring the factor is not
        // enough: the file is opened again at the old speed.
        video->frameRateFactor = before;
        OpenVideoStream(reference, video, path);
        return false;
    }
    int64_t endMs = 0;
    // OpenVideoStream never shortens a project, but a faster video ends earlier, so the length is
    // set outright here. With factor 2, a 10000 ms file ends at 5000 ms, and at 44100 its length
    // goes from 441000 to 220500 samples.
    if (VideoFrameReader* reader = ProjektVideoReader(video); reader && reader->TimeRangeEndMs(endMs)) {
        int32_t const samples = RoundToLong(MsToSamples(RateFor(video), double(endMs)), kRoundUp);
        video->length = samples;
        if (SampleInfo* track = FirstTrack(video))
            track->length = samples;
    }
    return true;
}

bool ReopenVideoStreams(ProjektInfo* reference, uint32_t flags, int32_t mask)
{
    EngineInfo* engine = Engine();
    if (!engine)
        return false;
    // On input this bit is a switch for the function, not a decode flag, so it is removed before
    // the flags are passed on. The per-project choice below can set the same bit again, then as a
    // decode flag.
    bool const perProject = flags & 0x10;
    flags &= ~0x10u;
    bool reopened = false;
    for (ListNode* n = FirstNode(&engine->waveProjekts); n; n = NextNode(n)) {
        ProjektInfo* project = AsProjekt(n);
        VideoFrameReader* reader = ProjektVideoReader(project);
        VideoReaderInfo info;
        // Mask -1 is tested separately because a kind word of 0 shares no bit with any mask.
        if (!reader || !reader->GetInfo(info) || (mask != -1 && !(uint32_t(mask) & info.kind)))
            continue;
        uint32_t projectFlags = flags;
        int32_t first = 0;
        int32_t second = 0;
        // The first word picks one of 0x10, 0x80 and 0x100, the second decides whether it stays.
        // With flags 0, first 8 and second 2 give 0x210; first 8 and second 0 give 0, because the
        // last branch clears all three bits (0x190).
        if (perProject && reader->ImportPropertyFlags(project, first, second)) {
            if (first & 8)
                projectFlags |= 0x10;
            else if (first & 2)
                projectFlags |= 0x80;
            else if (first & 4)
                projectFlags |= 0x100;
            if (second & 2)
                projectFlags |= 0x200;
            else if (second & 4)
                projectFlags |= 0x400;
            else
                projectFlags &= ~0x190u;
        }
        // The same reader object is opened again, so ownership does not change and a rate-scaling
        // wrapper stays in place.
        reader->Close();
        // A stream that no longer opens is left closed; its frames are then
        // not drawn, as for a file that went missing.
        std::string path = project->mediaFile;
        // Only the local copy of the path is altered; the record keeps its own.
        if (project->projektFlags & kProjektConverted)
            SetExtAVI(path, true);
        OpenStreamRGB24(*reader, path, projectFlags, project, reference);
        // The thumbnails were decoded with the former flags; their target times remain, so the
        // idle filling can decode them anew.
        FreeVideoFrameCache(project);
        reopened = true;
    }
    return reopened;
}

void ReleaseVideoProject(ProjektInfo* project)
{
    if (!project)
        return;
    VideoFrameReader* reader = ProjektVideoReader(project);
    DeleteVideoFrameCache(project);
    // The properties are freed through the reader while it still exists, which is why the stream
    // is closed last. Without a reader the registered factory frees them.
    if (reader)
        reader->FreeImportProperties(project);
    else
        FreeVideoImportProperties(project);
    CloseVideoStream(project);
}

void RedrawAllProjects()
{
    EngineInfo* engine = Engine();
    if (!engine)
        return;
    for (ListNode* p = FirstNode(&engine->slideshows); p; p = NextNode(p)) {
        ProjektInfo* slideshow = AsProjekt(p);
        for (ListNode* t = FirstNode(&slideshow->tracks); t; t = NextNode(t))
            for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n)) {
                PlayListEntry* object = AsEntry(n);
                if (object->sourceTrack && (object->sourceTrack->sampleFlags & kSampleWaveHeader))
                    object->flags |= kEntryChanged;
            }
        // Runs for each slideshow, including those in which no object was marked.
        Shell().RedrawProjekt(slideshow);
    }
}

int64_t QueryVideoFileLength(const std::string& path, double* framesPerSecond)
{
    std::unique_ptr<VideoFrameReader> reader = CreateVideoReader(path);
    if (!reader)
        return -1;
    // The reader takes stored properties from a project only; a bare record
    // on the heap stands in for one (ProjektInfo is too large for the stack).
    auto holder = std::make_unique<ProjektInfo>();
    // Declared after the reader and the holder, so it is destroyed before both and still finds
    // them alive on every return below.
    struct FreeAtEnd {
        VideoFrameReader& reader;
        ProjektInfo* holder;
        ~FreeAtEnd() { reader.FreeImportProperties(holder); }
    } const freeAtEnd { *reader, holder.get() };
    std::vector<uint8_t> stored;
    bool const companion = ReadAvdFile(nullptr, path, &stored) == 1;
    // Without usable stored properties the reader is given no record at all, rather than an empty
    // one.
    bool const useStored = !stored.empty() && TakeVideoImportPropertiesChunk(holder.get(), stored);
    VideoReaderInfo info;
    if (!OpenStreamRGB24(*reader, path, 0, useStored ? holder.get() : nullptr, nullptr, &info))
        return -1;
    if (!useStored && reader->RefreshImportProperties(holder.get())) {
        // Only a settings block is worth a file of its own here, and never
        // over a companion file that exists: that one may hold the markers
        // of a video project, which this bare file would drop.
        std::vector<uint8_t> const learnt = VideoImportPropertiesChunk(holder.get());
        std::error_code code;
        // A chunk of exactly 1472 bytes is the bare record and writes no file.
        if (!companion && learnt.size() > kImportPropertiesRecordBytes
            && !std::filesystem::exists(AvdPathOf(path), code))
            SaveAvdFile(nullptr, path, learnt);
    }
    if (framesPerSecond)
        *framesPerSecond = info.framesPerSecond;
    int64_t endMs = -1;
    // Asked before the stream is closed; the frame rate has been handed out by now even if the end
    // proves unknown.
    bool const known = reader->TimeRangeEndMs(endMs);
    reader->Close();
    return known ? endMs : -1;
}

int32_t GetVideoLengthInSamples(const std::string& path, const ProjektInfo* project)
{
    double framesPerSecond = 0.0;
    int64_t const ms = QueryVideoFileLength(path, &framesPerSecond);
    double const rate = RateFor(project);
    double samples = MsToSamples(rate, double(ms));
    if (InSlideFolder(path) && framesPerSecond > 0.0) {
        double const perFrame = rate / framesPerSecond;
        // At 44100 and 25 frames per second a frame is 1764 samples. A video of 10001 ms has
        // 441044.1 samples, or 250.03 frames, which becomes 251 frames or 442764 samples.
        samples = perFrame * std::ceil(samples / perFrame);
    }
    return RoundToLong(samples, kRoundUp);
}

int32_t GetMediaLengthInSamples(const std::string& path, const ProjektInfo* project)
{
    return GetVideoLengthInSamples(path, project);
}

double GetProjectAspect(ProjektInfo* project)
{
    if (!project)
        return 1.0;
    // Zero means not computed yet. Whatever is stored below, the fallback 1.0 included, is
    // returned directly by later calls.
    if (project->aspect != 0.0)
        return project->aspect;
    double aspect = 1.0;
    if (IsPictureProjekt(project)) {
        if (const PackedDIB* picture = GetProjectPicture(project); picture && DIBHeight(picture) > 0)
            aspect = double(DIBWidth(picture)) / DIBHeight(picture);
    } else if (VideoFrameReader* reader = ProjektVideoReader(project)) {
        VideoReaderInfo info;
        if (reader->GetInfo(info) && info.height > 0)
            aspect = double(info.width) / info.height;
    }
    project->aspect = aspect;
    return aspect;
}

void DrawProjectFrame(ProjektInfo* project, gdi::DeviceContext& dc, int32_t left, int32_t top, int32_t right,
    int32_t bottom, const PackedDIB* frame, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
    int32_t sourceHeight)
{
    // Tested before the project, so a missing frame paints the rectangle even for a null project.
    if (!frame) {
        dc.FillSolidRect(win::RECT { left, top, right, bottom }, kDarkGreyBrush);
        return;
    }
    const SampleInfo* track = project ? FirstTrack(project) : nullptr;
    int32_t const flags = track ? track->sampleFlags : 0;
    int mode = 0;
    if (flags & kSampleVideo)
        mode = gdi::COLORONCOLOR;
    else if (flags & (kSamplePicture | 0x4000 | kSampleTitle))
        mode = gdi::HALFTONE;
    else
        return;
    // Held from setting the stretch mode until it is restored, so that drawing calls do not mix
    // their modes; being recursive, it can be taken again by the same thread.
    std::lock_guard guard(DrawLock());
    int const oldMode = dc.SetStretchBltMode(mode);
    const uint8_t* bits = PackedDIBPixels(frame);
    // The height of a picture stored top row first is negative, hence the absolute value for the
    // byte count.
    size_t const bitsBytes = size_t(DIBRowStride(DIBWidth(frame), DIBBitCount(frame))) * size_t(std::abs(DIBHeight(frame)));
    dc.StretchDIBits(left, top, right - left, bottom - top, sourceX, sourceY, sourceWidth, sourceHeight, bits,
        bitsBytes, frame, gdi::SRCCOPY);
    dc.SetStretchBltMode(oldMode);
}

} // namespace vistrel
