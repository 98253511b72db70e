/*
 * Answers the disc-authoring library by turning its handles, byte-offset records and DiscTime
 * values into the program's own pointers and positions, then working on the slideshow it names.
 * DiscCallbackTable publishes the callbacks as handles; movie export and the preview notifications
 * stand outside that table. Preview state lives from DiscStartPreview to DiscStopPreview, and the
 * notifications do nothing without it. Chapters are addressed by their number among the chapter
 * markers, through FindChapter. The movie export lends its writer to the export driver through a
 * file-wide pointer, set only for the length of one export.
 */
#include "publishing/disc/DiscHostCallbacks.h"

#include "audio/PlaybackControl.h"
#include "controls/dialogs/BrowseForFolder.h"
#include "editing/ArrangementQueries.h"
#include "editing/Markers.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projectfile/SourceResolution.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "imaging/PackedDIB.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureProjects.h"
#include "imaging/Scaling.h"
#include "imaging/VideoFrameCache.h"
#include "imaging/VideoProjects.h"
#include "media/export/ExportDriver.h"
#include "media/interfaces/ExportInterfaces.h"
#include "media/writers/mpeg/GoMotionExport.h"
#include "platform/Text.h"
#include "platform/ui/Requesters.h"
#include "publishing/disc/DiscChapters.h"
#include "publishing/disc/DiscHandles.h"
#include "publishing/disc/DiscLibraryBridge.h"
#include "publishing/disc/DiscProject.h"
#include "publishing/disc/DiscTime.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace vistrel {

namespace {

    // The cast is unchecked and `kind` is read through it, so a non-null pointer must really be a
    // ProjektInfo. Null and other kinds of project both come back as null, which callers answer
    // with an error code.
    ProjektInfo* Slideshow(void* project)
    {
        auto* p = static_cast<ProjektInfo*>(project);
        return p && p->kind == kProjektSlideshow ? p : nullptr;
    }

    // 0 stands for a disc type without a writer preset; DiscEncodeStillClip and ExportDiscMovie
    // refuse to encode on it.
    int32_t WriterFlagsOf(int32_t discType)
    {
        switch (discType) {
        case kDiscTypeDvd:
            return kMpegFlagDvd;
        case kDiscTypeVcd:
            return kMpegFlagVcd;
        case kDiscTypeSvcd:
            return kMpegFlagSvcd;
        default:
            return 0;
        }
    }

    int32_t Constant0() { return 0; }
    int32_t Constant1() { return 1; }

    /// The preview the library asked for, while it runs.
    struct DiscPreviewState {
        int32_t rect[4] = {};
        uint32_t target = 0;
        using Notify = int32_t (*)(int32_t, int32_t, int32_t, uint32_t);
        Notify notify = nullptr;
        // The library's own value, handed back unchanged as the last argument of every notify
        // call.
        uint32_t user = 0;
        // Start and end are positions on the slideshow's time line, already converted from
        // DiscTime.
        int32_t start = 0;
        int32_t end = 0;
    };
    // Non-null exactly while a preview counts as running; DiscPreviewRunning tests nothing else.
    std::unique_ptr<DiscPreviewState> s_preview;
    // Set by DiscSetShuttleMode. Only the value 2 changes the chapter test in
    // DiscPreviewChapterCrossing, which then looks for backward movement.
    int32_t s_shuttleMode = 0;

    /// The disc's writer, handed to the export driver for one movie.
    IOVVideoExport* s_movieWriter = nullptr;
    // Stands in for CreateGoMotionExport as a writer factory, so it must likewise give its caller
    // a reference to release. Without the AddRef, the export driver's release would use up the
    // reference held by the writer's owner.
    IOVVideoExport* MovieWriter()
    {
        if (s_movieWriter)
            s_movieWriter->AddRef();
        return s_movieWriter;
    }

    // Copies the bytes instead of casting the pointer, so the field needs no particular alignment.
    // The record must reach at least four bytes past `offset`.
    int32_t ReadWord(const void* record, size_t offset)
    {
        int32_t value = 0;
        std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, 4);
        return value;
    }

    DiscTime ReadTime(const void* record, size_t offset)
    {
        DiscTime time {};
        std::memcpy(&time, static_cast<const uint8_t*>(record) + offset, sizeof time);
        return time;
    }

} // namespace

// Built once, on the first call, and kept for the rest of the run. Callback numbers count from 1
// and the array from 0, hence the "- 1" in each index. Entries not assigned stay 0, which
// ResolveDiscHandle turns into null. A function used twice, such as Constant0, gets the same
// handle both times.
DiscHostCallbacks& DiscCallbackTable()
{
    static DiscHostCallbacks table = [] {
        DiscHostCallbacks t {};
        t.size = sizeof(DiscHostCallbacks);
        auto hold = [](auto function) { return HoldDiscHandle(reinterpret_cast<void*>(function)); };
        t.entries[kDiscCbProjectInfo - 1] = hold(&DiscProjectInfo);
        t.entries[kDiscCbSaveProject - 1] = hold(&DiscSaveProject);
        t.entries[kDiscCbOpenSlideshow - 1] = hold(&DiscOpenSlideshow);
        t.entries[kDiscCbConfigureWriter - 1] = hold(&DiscConfigureWriter);
        t.entries[kDiscCbRenderFrame - 1] = hold(&DiscRenderFrame);
        t.entries[kDiscCbStartPreview - 1] = hold(&DiscStartPreview);
        t.entries[kDiscCbStopPreview - 1] = hold(&DiscStopPreview);
        t.entries[kDiscCbSetShuttleMode - 1] = hold(&DiscSetShuttleMode);
        t.entries[kDiscCbSetChapter - 1] = hold(&DiscSetChapter);
        t.entries[kDiscCbGetChapter - 1] = hold(&DiscGetChapter);
        t.entries[kDiscCbGetChapterData - 1] = hold(&DiscGetChapterData);
        t.entries[kDiscCbConstant13 - 1] = hold(&Constant0);
        t.entries[kDiscCbConstant14 - 1] = hold(&Constant0);
        t.entries[kDiscCbErrorText - 1] = hold(&DiscErrorText);
        t.entries[kDiscCbDebugCall - 1] = hold(&DiscDebugCall);
        t.entries[kDiscCbEncodeStillClip - 1] = hold(&DiscEncodeStillClip);
        t.entries[kDiscCbChooseTempFolder - 1] = hold(&DiscChooseTempFolder);
        t.entries[kDiscCbConstant20 - 1] = hold(&Constant1);
        return t;
    }();
    return table;
}

// With a null `info` the call only tells whether the project is a slideshow: 0 if so, 4 if not.
int32_t DiscProjectInfo(void* project, DiscProjectInfoRecord* info)
{
    ProjektInfo* slideshow = Slideshow(project);
    if (!slideshow)
        return 4;
    if (!info)
        return 0;
    // The caller's size has to be read before the memset, which wipes the field itself. Taking the
    // smaller size keeps the clearing inside the caller's record; a record shorter than ours is
    // zeroed and gets no values.
    size_t const clear = std::min<size_t>(info->size, sizeof(DiscProjectInfoRecord));
    std::memset(info, 0, clear);
    if (clear < sizeof(DiscProjectInfoRecord))
        return 0;
    info->chapterCount = CountChapterMarkers(slideshow);
    CopyTextField(info->title, sizeof info->title, SplitPath(slideshow->name).name);
    info->length = ToDiscTime(GetArrangementEnd(slideshow), slideshow);
    return 0;
}

// `path` works in both directions: it names a slideshow that has no file yet, and receives the
// full path saved to. A slideshow that already has a file name keeps it, whatever `path` says. The
// buffer must hold 260 bytes.
int32_t DiscSaveProject(void* project, char* path)
{
    ProjektInfo* slideshow = Slideshow(project);
    if (!slideshow)
        return 4;
    if (!slideshow->hasFileName && path && *path) {
        std::string named = path;
        SetFileExtension(named, ".dsq", true);
        RenameProjekt(slideshow, GetFileNameOfPath(named).c_str());
        CopyTextField(slideshow->folder, sizeof slideshow->folder, GetFolderOfPath(named));
        slideshow->hasFileName = 1;
    }
    // Put together from the slideshow's own fields, so name and folder must be set before this
    // line. The path handed back then agrees with what the project holds.
    std::string const full = JoinPath(slideshow->folder, slideshow->name);
    SaveProjektFile(slideshow, full, 1, 0);
    if (path)
        CopyTextField(path, 260, full);
    return 0;
}

// Opens only with mode 0; any other mode returns null, after deleting the file if bit 0x2 is set.
// Opening tries the path itself, then the same file name in the reference path's folder, then the
// same folder on each drive, and at last asks the user. The drives are searched only when a
// reference path is given.
void* DiscOpenSlideshow(const char* path, int32_t mode, const char* referencePath)
{
    if (!path)
        return nullptr;
    if (mode != 0) {
        // Only a slideshow file is deleted, whatever else the path names.
        std::string target = path;
        if ((mode & 0x2) && strcasecmp(SplitPath(target).extension.c_str(), ".dsq") == 0) {
            // The error_code form keeps a failed deletion from throwing; the failure is not
            // reported.
            std::error_code error;
            std::filesystem::remove(target, error);
        }
        return nullptr;
    }
    std::string candidate = path;
    std::error_code error;
    if (!std::filesystem::is_regular_file(candidate, error)) {
        bool found = false;
        if (referencePath && *referencePath) {
            candidate = JoinPath(GetFolderOfPath(referencePath), GetFileNameOfPath(path));
            found = std::filesystem::is_regular_file(candidate, error);
            // The slideshow moved to another drive: the same folders below
            // each mounted volume.
            for (const std::string& folder : found ? std::vector<std::string>() : FolderOnEachDrive(GetFolderOfPath(path))) {
                candidate = JoinPath(folder, GetFileNameOfPath(path));
                if (std::filesystem::is_regular_file(candidate, error)) {
                    found = true;
                    // Leaving at once keeps the path that was found in `candidate`, which is what
                    // gets loaded.
                    break;
                }
            }
        }
        if (!found) {
            std::string folder = GetFolderOfPath(path);
            std::string name = GetFileNameOfPath(path);
            if (!FileDialogById(candidate, 1852, &folder, &name, 1844, 0))
                return nullptr;
        }
    }
    ProjektInfo* project = LoadProjekt(candidate, 1, false);
    // Brings the markers in line before the library can ask for chapters by number.
    if (project)
        UpdateDiscChapters(project);
    return project;
}

// Returns 2 when the handle leads to no writer.
int32_t DiscConfigureWriter(DiscHandle32 writer, int32_t discType)
{
    auto* exporter = static_cast<IOVVideoExport*>(ResolveDiscHandle(writer));
    if (!exporter)
        return 2;
    exporter->Configure(nullptr, 0, 0, WriterFlagsOf(discType), nullptr);
    // The writer, set to the disc type's preset, shows its settings to the
    // user; the result is not used.
    exporter->Configure(nullptr, 0, 0, kMpegFlagSettingsDialog, nullptr);
    return 0;
}

// The request is read by byte offset: the rectangle at 4 to 16, the time at 24, the handles of the
// target's header and pixels at 40 and 44. 4 means no slideshow, no request or a time past the
// last object; a missing picture or target still gives 0 and draws nothing.
int32_t DiscRenderFrame(void* project, void* request)
{
    ProjektInfo* slideshow = Slideshow(project);
    if (!slideshow || !request)
        return 4;
    int32_t const t = FromDiscTime(ReadTime(request, 24), slideshow);
    auto const* track = reinterpret_cast<const SampleInfo*>(FirstNode(&slideshow->tracks));
    PlayListEntry* object = nullptr;
    for (ListNode* node = track ? FirstNode(&track->playList) : nullptr; node; node = NextNode(node))
        if (AsEntry(node)->end > t) {
            object = AsEntry(node);
            break;
        }
    if (!object)
        return 4;
    auto* header = static_cast<uint8_t*>(ResolveDiscHandle(uint32_t(ReadWord(request, 40))));
    auto* bits = static_cast<uint8_t*>(ResolveDiscHandle(uint32_t(ReadWord(request, 44))));
    int32_t const left = ReadWord(request, 4), top = ReadWord(request, 8);
    int32_t const width = ReadWord(request, 12) - left, height = ReadWord(request, 16) - top;
    ProjektInfo* source = object->sourceProjekt;
    if (!header || !bits || !source)
        return 0;
    const uint8_t* picture = nullptr;
    if (IsVideoProjekt(source) && ProjektVideoReader(source)) {
        // The frame shown at t: the object's place in its source, in
        // milliseconds (the reader is asked 1 ms in, so that a frame that
        // starts exactly there is the one given).
        int64_t const sourceSamples = int64_t(object->sourceStart) - object->start + t;
        // With rate 44100, sourceStart 44100, object start 88200 and t 110250, the place is 66150
        // samples, or 1500 ms. In a gap before the object the result can be negative, which the
        // max below raises to 0.
        int64_t const ms = source->rate > 0 ? sourceSamples * 1000 / source->rate : 0;
        picture = GetVideoFrame(source, std::max<int64_t>(ms, 0), 0);
    } else if (IsPictureProjekt(source)) {
        // A target up to 100 wide is served from the thumbnail, which spares decoding the picture.
        // Wider ones, or a source without a thumbnail, take the decoded picture.
        if (width <= 100 && source->thumbnail)
            picture = static_cast<const uint8_t*>(source->thumbnail);
        else
            picture = DecodeProjectPicture(source, 0);
    }
    if (!picture)
        return 0;
    ScaleDIB24(picture, PackedDIBPixels(picture), header, bits, left, top, width, height);
    return 0;
}

int32_t DiscStartPreview(void* project, void* request)
{
    ProjektInfo* slideshow = Slideshow(project);
    if (!slideshow)
        return 1;
    if (!request)
        return 0;
    // The state has to be complete before playback starts at the end, because DiscPreviewNotify
    // and DiscPreviewChapterCrossing drop their events while it is missing.
    s_preview = std::make_unique<DiscPreviewState>();
    for (int i = 0; i < 4; ++i)
        s_preview->rect[i] = ReadWord(request, 4 + 4 * i);
    s_preview->target = uint32_t(ReadWord(request, 20));
    s_preview->notify = reinterpret_cast<DiscPreviewState::Notify>(ResolveDiscHandle(uint32_t(ReadWord(request, 56))));
    s_preview->user = uint32_t(ReadWord(request, 60));
    s_preview->start = FromDiscTime(ReadTime(request, 24), slideshow);
    s_preview->end = FromDiscTime(ReadTime(request, 40), slideshow);
    // The marked range and the two cursor entries moved below get the same bounds and must stay in
    // step.
    slideshow->markedRange.start = s_preview->start;
    slideshow->markedRange.end = s_preview->end;
    slideshow->projektFlags = 8;
    MoveCursorEntry(slideshow, "S", s_preview->start, 0, true, false);
    MoveCursorEntry(slideshow, "E", s_preview->end, 0, true, false);
    return StartProjektPlayback(slideshow, 0) ? 1 : 0;
}

// Playback stops first, then the library hears of it with the same arguments as kind 6 in
// DiscPreviewNotify. The state goes last, since the callback and its user value are read from it.
// Without a preview nothing happens.
int32_t DiscStopPreview()
{
    if (!s_preview)
        return 0;
    StopPlayback();
    if (s_preview->notify)
        s_preview->notify(1, 0, 0, s_preview->user);
    s_preview.reset();
    return 0;
}

int32_t DiscPreviewNotify(int32_t kind)
{
    if (!s_preview || !s_preview->notify)
        return 0;
    // Kind 5 is answered here without calling the library. Kind 6 is passed on as 0, 0 and other
    // kinds as 1, 1, and the library's answer is returned.
    if (kind == 5)
        return 1;
    return s_preview->notify(1, kind != 6, kind != 6, s_preview->user);
}

void DiscPreviewChapterCrossing(ProjektInfo* project, int32_t a, int32_t b)
{
    if (!s_preview || b == -1 || !s_preview->notify || !project)
        return;
    int32_t index = 0;
    for (ListNode* node = FirstNode(&project->markers); node; node = NextNode(node)) {
        const PlayListEntry* marker = AsEntry(node);
        if (marker->markerKind != kMarkerKindChapter)
            continue;
        int32_t const d = marker->start;
        // One end of the step is left out so that a chapter on the border of two steps is reported
        // once. For a chapter at 1000, moving from 900 to 1000 reports nothing and 1000 to 1100
        // reports it; in mode 2, 1000 back to 900 reports it and 900 to 800 does not.
        bool const crossed = s_shuttleMode == 2 ? (b >= d && a < d) : (d >= b && d < a);
        if (crossed)
            s_preview->notify(1, 3, index, s_preview->user);
        // Counts chapter markers that were not crossed too, so the index is the marker's number in
        // list order, as FindChapter counts.
        ++index;
    }
}

bool DiscPreviewRunning() { return s_preview != nullptr; }

// record[1] selects a mode and record[2] switches it, with 0 meaning on. So 1, 0 gives mode 2, and
// 1 with any other value gives mode 0. Other selectors leave the mode as it was.
int32_t DiscSetShuttleMode(const int32_t* record)
{
    if (!record)
        return 0;
    if (record[1] == 0)
        s_shuttleMode = record[2] == 0 ? 1 : 0;
    else if (record[1] == 1)
        s_shuttleMode = record[2] == 0 ? 2 : 0;
    return 0;
}

// FindChapter also checks the kind of project, and its 4 or 5 is passed on. A null `info` only
// asks whether the chapter exists.
int32_t DiscSetChapter(void* project, int32_t index, DiscChapterInfo* info)
{
    auto* slideshow = static_cast<ProjektInfo*>(project);
    PlayListEntry* marker = nullptr;
    if (int const found = FindChapter(slideshow, index, &marker); found != 0)
        return found;
    if (!info)
        return 0;
    // One byte longer than the library's field and zeroed, so a name that fills the field
    // completely still ends in a null.
    char name[sizeof info->name + 1] = {};
    std::memcpy(name, info->name, sizeof info->name);
    CopyTextField(marker->name, sizeof marker->name, name);
    SetCursorEntryPos(slideshow, marker, FromDiscTime(info->position, slideshow));
    // Only bit 0 carries the library's flag; the marker's other bits are kept.
    marker->flags = (marker->flags & ~1u) | (info->flag ? 1u : 0u);
    // The change is counted on the disc project, not on the slideshow, and there may be no disc
    // project.
    if (ProjektInfo* disc = GetDiscProject())
        ++disc->changeCounter;
    return 0;
}

int32_t DiscGetChapter(void* project, int32_t index, DiscChapterInfo* info)
{
    auto* slideshow = static_cast<ProjektInfo*>(project);
    PlayListEntry* marker = nullptr;
    if (int const found = FindChapter(slideshow, index, &marker); found != 0)
        return found;
    if (!info)
        return 0;
    CopyTextField(info->name, sizeof info->name, marker->name);
    info->position = ToDiscTime(marker->start, slideshow);
    PlayListEntry* next = nullptr;
    // A chapter lasts until the next marker, the last one until the end of the arrangement.
    // Markers at 0 and 96000 with an end at 240000 give lengths of 96000 and 144000.
    int64_t end = GetArrangementEnd(slideshow);
    if (FindChapter(slideshow, index + 1, &next) == 0)
        end = next->start;
    info->length = ToDiscTime(end - marker->start, slideshow);
    info->flag = (marker->flags & 1u) ? 1 : 0;
    return 0;
}

// 0 covers both a chapter that does not exist and a marker without data.
uint32_t DiscGetChapterData(void* project, int32_t index)
{
    PlayListEntry* marker = nullptr;
    if (FindChapter(static_cast<ProjektInfo*>(project), index, &marker) != 0)
        return 0;
    return ChapterDataHandle(marker);
}

// The text sits in one static buffer that the next call overwrites, so the caller must copy it to
// keep it.
const char* DiscErrorText(int32_t code)
{
    static char text[64];
    std::snprintf(text, sizeof text, "Error %ld", long(code));
    return text;
}

int32_t DiscDebugCall(int32_t function, int32_t parameter)
{
    char text[96];
    // Going through uint32_t first keeps negative values at eight hex digits where long is 64
    // bits: -1 shows as ffffffff.
    std::snprintf(text, sizeof text, "CBCallFuncNr fnNr %lx fcnParam %lx", (unsigned long)uint32_t(function),
        (unsigned long)uint32_t(parameter));
    ui::ShowMessageBox(text, "", ui::MB_OK);
    return 0;
}

int32_t StillClipFrames(int64_t duration, int32_t unit, bool ntsc)
{
    if (duration <= 0)
        return 1;
    double const fps = ntsc ? 29.97 : 25.0;
    // Multiplying before dividing keeps short clips accurate: 5000 in unit 1 at 25 fps is 125000,
    // then 125 frames; at 29.97 it is 149. For units other than 0 and 1 the duration is not
    // divided, so it counts as seconds.
    int64_t frames = int64_t(double(duration) * fps);
    if (unit == 0)
        frames /= 48000;
    else if (unit == 1)
        frames /= 1000;
    // 10 ms at 25 fps comes to 0 frames and is raised to 1. The upper bound is applied before
    // narrowing, so a huge duration cannot wrap.
    return int32_t(std::clamp<int64_t>(frames, 1, INT32_MAX));
}

// Pointers arrive as handles and the duration as two halves. The unnamed parameters are unused but
// hold the places in the library's argument list. Returns 0 for success, the reverse of
// EncodeStillClip.
int32_t DiscEncodeStillClip(uint32_t picture, uint32_t discType, uint32_t, uint32_t, uint32_t, uint32_t,
    uint32_t ntsc, uint32_t, uint32_t, uint32_t fileName, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
    uint32_t, uint32_t, uint32_t writer, uint32_t, uint32_t unit, uint32_t, uint32_t durationLow,
    uint32_t durationHigh, uint32_t progress, uint32_t user)
{
    auto* header = static_cast<uint8_t*>(ResolveDiscHandle(picture));
    auto* name = static_cast<char*>(ResolveDiscHandle(fileName));
    if (!header || !name || !*name)
        return 1;
    std::string path = name;
    SetFileExtension(path, ".mpg", true);
    // The path is written back into the library's buffer with its new extension, so that buffer
    // must hold 260 bytes; 259 characters plus the null still pass.
    if (path.size() >= 260)
        return 1;
    std::strcpy(name, path.c_str());
    auto* info = reinterpret_cast<win::BITMAPINFOHEADER*>(header);
    // A top-down bitmap has a negative height, hence the absolute value. 720 x 576 at 24 bits
    // gives 1244160 bytes.
    uint32_t const imageSize = uint32_t((int64_t(info->biWidth + 3) & ~int64_t(3)) * info->biBitCount
        * std::abs(info->biHeight) / 8);
    if (info->biSizeImage != imageSize)
        info->biSizeImage = imageSize;
    int32_t const flags = WriterFlagsOf(int32_t(discType));
    if (!flags)
        return 1;
    // The high half is widened before the shift, so none of its bits are lost: high 1 and low 0
    // give 4294967296.
    int64_t const duration = int64_t(uint64_t(durationHigh) << 32 | durationLow);
    int32_t const frames = StillClipFrames(duration, int32_t(unit), ntsc != 0);
    return EncodeStillClip(path, header, flags, ResolveDiscHandle(writer), frames,
               reinterpret_cast<DiscProgressFn>(ResolveDiscHandle(progress)), user)
        ? 0
        : 1;
}

// More than one frame makes a clip with sound, a single frame a still without it. A passed writer
// gets an extra reference and a new one already has its own, so each way out releases exactly
// once.
int EncodeStillClip(const std::string& name, const uint8_t* picture, int32_t flags, void* writerObject,
    int32_t frames, DiscProgressFn progress, uint32_t user)
{
    bool const withAudio = frames > 1;
    auto* writer = static_cast<IOVVideoExport*>(writerObject);
    if (writer)
        writer->AddRef();
    else
        writer = CreateGoMotionExport();
    if (!writer)
        return 0;
    int32_t const configureFlags = flags | (withAudio ? 0 : kMpegFlagVariant);
    if (writer->Configure(nullptr, 0, 1, configureFlags, nullptr) < 0) {
        writer->Release();
        return 0;
    }
    ExportVideoInfo info {};
    uint8_t audioBytes[20] = {};
    writer->GetFormats(&info, audioBytes, nullptr);
    WAVEFORMATEX audio {};
    std::memcpy(&audio, audioBytes, sizeof audio);
    int result = 0;
    if (writer->Open(name.c_str(), reinterpret_cast<const win::BITMAPINFOHEADER*>(picture), 1,
            withAudio ? &audio : nullptr, 0)
        >= 0) {
        // Falls back to 25 when the writer reports no rate, as both the times and the audio size
        // divide by it.
        double const fps = info.framesPerSecond > 0 ? info.framesPerSecond : 25.0;
        for (int32_t i = 0; i < frames; ++i) {
            int32_t written = 0;
            // Each time is computed from the frame number, so rounding does not add up: at 29.97
            // fps frame 30 falls at 1001 ms.
            if (writer->WriteVideoFrame(2, int64_t(i * 1000.0 / fps), picture, &written) >= 0) {
                if (withAudio && audio.nBlockAlign) {
                    // Silence for one frame: 192000 bytes a second at 25 fps make 7680 bytes, or
                    // 1920 blocks of 4. The test of nBlockAlign above also guards the division
                    // below.
                    std::vector<uint8_t> silence(size_t(audio.nAvgBytesPerSec / fps), 0);
                    writer->WriteAudio(2, 0, reinterpret_cast<const int16_t*>(silence.data()),
                        int32_t(silence.size() / audio.nBlockAlign), &written);
                }
                result = 1;
            }
            if (progress && frames > 1)
                progress(int32_t(int64_t(i) * 100 / frames), user);
        }
        // A failed Close overrules frames already written.
        if (writer->Close() < 0)
            result = 0;
    }
    // The writer may belong to the caller and live on, so the still setting is taken back before
    // our reference goes.
    if (!withAudio)
        writer->Configure(nullptr, 0, 1, flags & ~kMpegFlagVariant, nullptr);
    writer->Release();
    return result;
}

// Returns 3 when no folder is chosen or SetDiscTempDir refuses it. The recordings folder follows
// only after that succeeded, through the hook if there is one, else directly in the settings.
int32_t DiscChooseTempFolder()
{
    std::string folder = Settings().HDDirectory;
    if (!BrowseForFolder(1878, folder))
        return 3;
    if (!SetDiscTempDir(folder))
        return 3;
    if (DiscHooks().setRecordingsFolder)
        DiscHooks().setRecordingsFolder(folder);
    else
        Settings().CaptureDirectory = folder;
    return 0;
}

int32_t ExportDiscMovie(void* project, const char* path, DiscHandle32 writer, int32_t discType)
{
    ProjektInfo* slideshow = Slideshow(project);
    int32_t const flags = WriterFlagsOf(discType);
    if (!slideshow || !path || !flags)
        return 1;
    char name[260] = {};
    if (std::strlen(path) >= sizeof name)
        return 1;
    std::strcpy(name, path);
    // Every chapter's first frame opens a group of pictures of its own,
    // where the disc's chapter then starts.
    s_movieWriter = static_cast<IOVVideoExport*>(ResolveDiscHandle(writer));
    // Created here rather than by the export driver, because the chapter starts have to be set on
    // the very object that will write the movie.
    IOVVideoExport* own = s_movieWriter ? nullptr : CreateGoMotionExport();
    if (own)
        s_movieWriter = own;
    // Only a GoMotionExport takes chapter starts; another writer exports without them.
    auto* mpeg = dynamic_cast<GoMotionExport*>(s_movieWriter);
    if (mpeg) {
        std::vector<int64_t> starts;
        PlayListEntry* marker = nullptr;
        // The first number FindChapter refuses ends the list.
        for (int32_t i = 0; FindChapter(slideshow, i, &marker) == 0; ++i)
            starts.push_back(marker->start);
        mpeg->SetChapterStarts(std::move(starts), slideshow->rate);
    }
    // The factory takes no arguments, so the writer reaches it through s_movieWriter, which must
    // stay set until the export returns.
    ExportWriterFactory factory = s_movieWriter ? &MovieWriter : &CreateGoMotionExport;
    win::HRESULT const result = ExportSlideshow(slideshow, factory, 175, ".mpg", ".mpg", 1, flags, nullptr, nullptr,
        name, 1, 0, nullptr);
    // The library's writer outlives this export and must not carry these starts into its next
    // movie. This comes before the release below, as `mpeg` may be our own writer.
    if (mpeg)
        mpeg->SetChapterStarts({}, 0);
    s_movieWriter = nullptr;
    if (own)
        own->Release();
    return result == 0 ? 0 : 1;
}

} // namespace vistrel
