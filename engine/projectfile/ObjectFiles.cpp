#include "engine/projectfile/ObjectFiles.h"

#include "engine/core/EngineState.h"
#include "engine/core/Paths.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projectfile/LoadSaveChunks.h"
#include "engine/projectfile/ProjectFileFormat.h"
#include "engine/projects/LinkIds.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/PicturesService.h"
#include "engine/services/VideoService.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace vistrel {

namespace {

    using projectfile::kPrdl;
    using projectfile::Reader;
    using projectfile::WalkChunks;
    using projectfile::Writer;
    using win::MakeFourCC;

    std::string WithoutTrailingSeparator(std::string folder)
    {
        while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
            folder.pop_back();
        return folder;
    }

    int32_t FirstTrackFlags(const ProjektInfo& project)
    {
        const SampleInfo* first = FirstTrack(&project);
        return first ? first->sampleFlags : project.sampleFlags;
    }

    SourceEntry SourceEntryOf(const ProjektInfo& source)
    {
        SourceEntry entry;
        entry.folder = WithoutTrailingSeparator(source.folder);
        entry.name = source.name;
        entry.kind = SourceKindOfFlags(FirstTrackFlags(source));
        const std::string mediaPath = source.cdFile;
        entry.mediaFolder = WithoutTrailingSeparator(GetFolderOfPath(mediaPath));
        entry.mediaName = GetFileNameOfPath(mediaPath);
        ProjektStreamInfo stream;
        if ((FirstTrackFlags(source) & kSampleVideo) && Pictures().GetVideoStreamInfo(source, stream)
            && stream.rate > 0.0)
            entry.frameRate = stream.rate;
        return entry;
    }

    // The 40-byte header of an object file, from the project that holds the
    // objects.
    bool WriteHeader(Writer& w, const ProjektInfo& project, win::FOURCC kind)
    {
        SlideshowHeader header;
        header.length = project.length;
        header.trackCount = project.trackCount;
        header.presetIndex = project.presetIndex;
        header.rate = project.rate;
        header.version = kCurrentFileVersion;
        header.frameRate = Video().ProgramFrameRate();
        header.tempo = float(project.tempo);
        header.arrangerMode = project.arrangerMode;
        uint8_t record[kSlideshowHeaderBytes];
        StoreSlideshowHeader(header, record);
        return w.Chunk(kind, record, kSlideshowHeaderBytes);
    }

    template <typename Visit> void ForEachTrackObject(const ProjektInfo& project, Visit visit)
    {
        for (ListNode* t = FirstNode(&project.tracks); t; t = NextNode(t))
            for (ListNode* n = FirstNode(&reinterpret_cast<SampleInfo*>(t)->playList); n; n = NextNode(n))
                visit(reinterpret_cast<SampleInfo*>(t), AsEntry(n));
    }

} // namespace

void StoreInsertClipHeader(const InsertClipHeader& header, uint8_t* record)
{
    PutI32(record, 0, header.firstTrack);
    PutI32(record, 4, header.trackCount);
    PutI32(record, 8, header.start);
    PutI32(record, 12, header.end);
    PutI32(record, 16, header.linkId);
}

InsertClipHeader LoadInsertClipHeader(const uint8_t* record)
{
    InsertClipHeader header;
    header.firstTrack = GetI32(record, 0);
    header.trackCount = GetI32(record, 4);
    header.start = GetI32(record, 8);
    header.end = GetI32(record, 12);
    header.linkId = GetI32(record, 16);
    return header;
}

PlayListEntry* ReadObjects(const std::string& path, win::HMMIO file, const win::MMCKINFO& list,
    SampleInfo* track, ProjektInfo* project, int32_t position, bool halved, int32_t version,
    const InsertClipHeader* insertHeader)
{
    if (!track || !project)
        return nullptr;
    Reader rd { file, path };
    rd.fileSize = win::mmioSeek(file, 0, win::MMIO_SEEK_END);
    win::mmioSeek(file, list.dwDataOffset + 4, win::MMIO_SEEK_SET);
    rd.project = project;
    rd.version = version;
    rd.halved = halved;
    bool failed = false;
    PlayListEntry* e = projectfile::ReadObjects(rd, list, *track, position, insertHeader, failed);
    return failed ? nullptr : e;
}

bool ReadObjectFileTable(
    const std::string& path, win::HMMIO file, const win::MMCKINFO& list, ProjektInfo* slideshow)
{
    Reader rd { file, path };
    rd.fileSize = win::mmioSeek(file, 0, win::MMIO_SEEK_END);
    win::mmioSeek(file, list.dwDataOffset + 4, win::MMIO_SEEK_SET);
    return projectfile::ReadFileTable(rd, list, slideshow, 2);
}

int WriteObjectFileTable(
    ProjektInfo* project, PlayListEntry* const* objects, int32_t count, const std::string& path, win::HMMIO file)
{
    (void)project;
    Writer w { file, path };
    win::MMCKINFO list;
    if (!w.Open(list, MakeFourCC('p', 'h', 'y', 's')))
        return 0;
    for (ListNode* node = FirstNode(&Engine()->waveProjekts); node; node = NextNode(node))
        AsProjekt(node)->fileTableIndex = -1;
    for (int32_t i = 0; i < count; ++i) {
        ProjektInfo* source = objects[i] ? objects[i]->sourceProjekt : nullptr;
        if (!source)
            continue;
        source->fileTableIndex = i;
        if (source->sampleFlags & kSampleInFile)
            source->projektFlags |= kProjektUserFiles;
        uint8_t record[kSourceEntryBytes];
        StoreSourceEntry(SourceEntryOf(*source), record);
        if (!w.Chunk(MakeFourCC('f', 'i', 'l', 'e'), record, kSourceEntryBytes))
            return 0;
    }
    return w.Close(list) ? 1 : 0;
}

PlayListEntry* FindTakeCompanion(const ProjektInfo* project, const PlayListEntry* object)
{
    if (!project || !object || !object->sourceTrack)
        return nullptr;
    const int32_t kind = object->sourceTrack->sampleFlags;
    if (kind != kSampleVideo && !(kind & (kSampleInMemory | kSampleInFile)))
        return nullptr;
    PlayListEntry* found = nullptr;
    ForEachTrackObject(*project, [&](SampleInfo*, PlayListEntry* e) {
        if (!found && e != object && e->sourceProjekt != object->sourceProjekt
            && e->sourceTrack != object->sourceTrack && e->start == object->start && e->end == object->end)
            found = e;
    });
    return found;
}

int WriteTakeFile(
    ProjektInfo* project, SampleInfo* track, PlayListEntry* object, const std::string& path, win::HMMIO file)
{
    if (!project || !object)
        return 0;
    PlayListEntry* companion = FindTakeCompanion(project, object);
    SampleInfo* companionTrack = nullptr;
    if (companion)
        ForEachTrackObject(*project, [&](SampleInfo* t, PlayListEntry* e) {
            if (e == companion)
                companionTrack = t;
        });
    Writer w { file, path };
    win::MMCKINFO form;
    if (!w.Open(form, kPrdl, win::MMIO_CREATERIFF))
        return 0;
    // FIXME: the 48 x 36 thumbnail ("tmbi", "tmbd") of a video object's
    // frame comes with the frame grab of the video service.
    if (!WriteHeader(w, *project, MakeFourCC('S', 'O', 'B', 'J')))
        return 0;
    PlayListEntry* const objects[2] = { object, companion };
    WriteObjectFileTable(project, objects, companion ? 2 : 1, path, file);
    if (!SaveObject(project, track, object, path, file, 0))
        return 0;
    if (companion && !SaveObject(project, companionTrack, companion, path, file, 0))
        return 0;
    return w.Close(form) ? 1 : 0;
}

int WriteInsertClipFile(
    ProjektInfo* project, const std::string& path, win::HMMIO file, win::FOURCC kind, const std::string& text)
{
    if (!project)
        return 0;
    std::vector<PlayListEntry*> objects;
    std::vector<SampleInfo*> tracks;
    PlayListEntry* focus = nullptr;
    ForEachTrackObject(*project, [&](SampleInfo* t, PlayListEntry* e) {
        if (!(e->flags & kEntrySelected))
            return;
        objects.push_back(e);
        tracks.push_back(t);
        if (e->flags3 & kEntryFocus)
            focus = e;
    });
    if (objects.empty())
        return 0;
    const int32_t linkId = LinkObjects(objects.data(), int32_t(objects.size()), focus ? focus : objects.front());
    if (linkId == 0)
        return 0;

    InsertClipHeader header;
    header.firstTrack = FindSampleInfoNum(project, tracks.front());
    header.trackCount = FindSampleInfoNum(project, tracks.back()) - header.firstTrack + 1;
    header.start = INT32_MAX;
    header.end = INT32_MIN;
    for (const PlayListEntry* e : objects) {
        header.start = std::min(header.start, e->start);
        header.end = std::max(header.end, e->end);
    }
    header.linkId = linkId;

    Writer w { file, path };
    win::MMCKINFO form;
    if (!w.Open(form, kPrdl, win::MMIO_CREATERIFF) || !WriteHeader(w, *project, kind))
        return 0;
    if (!text.empty() && !w.Chunk(MakeFourCC('I', 'S', 'B', 'J'), text.c_str(), int64_t(text.size()) + 1))
        return 0;
    uint8_t record[kInsertHeaderBytes];
    StoreInsertClipHeader(header, record);
    if (!w.Chunk(MakeFourCC('S', 'C', 'O', 'I'), record, kInsertHeaderBytes))
        return 0;
    if (!WriteObjectFileTable(project, objects.data(), int32_t(objects.size()), path, file))
        return 0;
    for (size_t i = 0; i < objects.size(); ++i)
        if (!SaveObject(project, tracks[i], objects[i], path, file, 0))
            return 0;
    return w.Close(form) ? 1 : 0;
}

} // namespace vistrel
