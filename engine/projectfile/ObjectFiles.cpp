/*
 * Saves playlist objects, together with a table of the sources they use, to RIFF files of form
 * PRDL, and reads back their objects, source paths, length and source range. The writers of
 * objects put their header chunks first, then the source table, then the objects, on a handle the
 * caller has opened; WriteFileReplacing can supply one on a temporary file that replaces the
 * target only after success. Building a table renumbers fileTableIndex on the engine's shared
 * source projects, so those numbers describe only the table written last. The functions that pick
 * out single chunks share one walker, which hands each chunk to a callback.
 */
#include "engine/projectfile/ObjectFiles.h"

#include "engine/core/EngineState.h"
#include "engine/core/FileIO.h"
#include "engine/core/Messages.h"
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
#include "engine/services/EffectsService.h"
#include "engine/services/VideoService.h"
#include "platform/AtomicWrite.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <vector>

namespace vistrel {

namespace {

    using projectfile::kPrdl;
    using projectfile::Reader;
    using projectfile::WalkChunks;
    using projectfile::Writer;
    using win::MakeFourCC;

    std::string ObjectsWithoutTrailingSeparator(std::string folder)
    {
        // The size test keeps a lone separator, so "/media//" becomes "/media" but "/" stays as it
        // is instead of turning into an empty path.
        while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
            folder.pop_back();
        return folder;
    }

    // The first track decides what kind of source a project is; the project's own flags count only
    // when it has no track.
    int32_t FirstTrackFlags(const ProjektInfo& project)
    {
        const SampleInfo* first = FirstTrack(&project);
        return first ? first->sampleFlags : project.sampleFlags;
    }

    SourceEntry SourceEntryOf(const ProjektInfo& source)
    {
        SourceEntry entry;
        entry.folder = ObjectsWithoutTrailingSeparator(source.folder);
        entry.name = source.name;
        entry.kind = SourceKindOfFlags(FirstTrackFlags(source));
        const std::string mediaPath = source.cdFile;
        entry.mediaFolder = ObjectsWithoutTrailingSeparator(GetFolderOfPath(mediaPath));
        entry.mediaName = GetFileNameOfPath(mediaPath);
        ProjektStreamInfo stream;
        // The stream is queried only for video sources. Without a positive rate the entry keeps
        // the default frameRate of SourceEntry.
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
        // The frame rate is the program-wide one, not a value stored in the project like the
        // length, tempo and track count around it.
        header.frameRate = Video().ProgramFrameRate();
        header.tempo = float(project.tempo);
        header.arrangerMode = project.arrangerMode;
        uint8_t record[kSlideshowHeaderBytes];
        StoreSlideshowHeader(header, record);
        return w.Chunk(kind, record, kSlideshowHeaderBytes);
    }

    // Visits in track order, and within a track in playlist order; callers rely on this for
    // "first" and "last". The next node is fetched after visit returns, so the callback must not
    // free or unlink the object it is given. The walk cannot be stopped early.
    template <typename Visit> void ForEachTrackObject(const ProjektInfo& project, Visit visit)
    {
        for (ListNode* t = FirstNode(&project.tracks); t; t = NextNode(t))
            for (ListNode* n = FirstNode(&reinterpret_cast<SampleInfo*>(t)->playList); n; n = NextNode(n))
                visit(reinterpret_cast<SampleInfo*>(t), AsEntry(n));
    }

} // namespace

// Lays out five 32-bit values at offsets 0 to 16, so the record needs at least 20 bytes.
// LoadInsertClipHeader uses the same offsets, and both must change together.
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

// Sets up a Reader for one list and leaves the parsing to projectfile::ReadObjects. A null result
// covers a missing track or project as well as a failed read, even if the parser had already
// returned an entry.
PlayListEntry* ReadObjects(const std::string& path, win::HMMIO file, const win::MMCKINFO& list,
    SampleInfo* track, ProjektInfo* project, int32_t position, bool halved, int32_t version,
    const InsertClipHeader* insertHeader)
{
    if (!track || !project)
        return nullptr;
    Reader rd { file, path };
    // Seeking to the end yields the file size but moves the position, so the next seek has to go
    // back to the list. The 4 skips the list type, which stands at the start of a LIST chunk's
    // data, ahead of its first subchunk.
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

// Writes one entry per object that has a source, without merging duplicates. If objects 0 and 2
// share a source, it is written twice and its fileTableIndex ends up as 2.
int WriteObjectFileTable(
    ProjektInfo* project, PlayListEntry* const* objects, int32_t count, const std::string& path, win::HMMIO file)
{
    (void)project;
    Writer w { file, path };
    win::MMCKINFO list;
    if (!w.Open(list, MakeFourCC('p', 'h', 'y', 's')))
        return 0;
    // Clears the numbers left by an earlier table, so that a project not used by these objects
    // does not keep a stale index.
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

// Looks for the object that runs in parallel with the given one: same start and same end, but from
// a different source project and source track. For example, a picture object at 0 to 44100 pairs
// with a sound object at 0 to 44100 from another file, but not with one ending at 44101.
PlayListEntry* FindTakeCompanion(const ProjektInfo* project, const PlayListEntry* object)
{
    if (!project || !object || !object->sourceTrack)
        return nullptr;
    const int32_t kind = object->sourceTrack->sampleFlags;
    // The flags must either equal kSampleVideo exactly or contain one of the two sample bits;
    // objects of other kinds have no companion.
    if (kind != kSampleVideo && !(kind & (kSampleInMemory | kSampleInFile)))
        return nullptr;
    PlayListEntry* found = nullptr;
    ForEachTrackObject(*project, [&](SampleInfo*, PlayListEntry* e) {
        // The walk runs on after a match, so testing found keeps the first match in track order.
        if (!found && e != object && e->sourceProjekt != object->sourceProjekt
            && e->sourceTrack != object->sourceTrack && e->start == object->start && e->end == object->end)
            found = e;
    });
    return found;
}

// Stores one object and, if there is one, its companion. The chunks go out as thumbnail, header,
// source table, objects.
int WriteTakeFile(
    ProjektInfo* project, SampleInfo* track, PlayListEntry* object, const std::string& path, win::HMMIO file)
{
    if (!project || !object)
        return 0;
    PlayListEntry* companion = FindTakeCompanion(project, object);
    SampleInfo* companionTrack = nullptr;
    // FindTakeCompanion returns only the object, and SaveObject also needs the track that holds
    // it, so a second walk finds that track.
    if (companion)
        ForEachTrackObject(*project, [&](SampleInfo* t, PlayListEntry* e) {
            if (e == companion)
                companionTrack = t;
        });
    Writer w { file, path };
    win::MMCKINFO form;
    if (!w.Open(form, kPrdl, win::MMIO_CREATERIFF))
        return 0;
    // The small picture of a video: its frame 1 ms after the object's
    // source start (the source start counted at 44100 Hz).
    if (object->sourceProjekt && object->sourceTrack && (object->sourceTrack->sampleFlags & kSampleVideo)) {
        std::vector<uint8_t> thumbnail(size_t(kTakeThumbnailBytes), 0);
        // Widening to 64 bits before the multiplication avoids overflow on long sources. A source
        // start of 88200 gives 2000 + 1 = 2001 ms.
        const int64_t ms = int64_t(object->sourceStart) * 1000 / 44100 + 1;
        // A video that yields no picture is still saved, just without thumbnail chunks; only a
        // failure to write the picture aborts.
        if (Pictures().TakeThumbnail(*object->sourceProjekt, ms, thumbnail.data())
            && !WriteThumbnailChunks(file, path, thumbnail.data()))
            return 0;
    }
    if (!WriteHeader(w, *project, MakeFourCC('S', 'O', 'B', 'J')))
        return 0;
    // The main object goes first because ReadTakeInfo keeps only the first source entry and the
    // first object record it meets.
    PlayListEntry* const objects[2] = { object, companion };
    WriteObjectFileTable(project, objects, companion ? 2 : 1, path, file);
    if (!SaveObject(project, track, object, path, file, 0))
        return 0;
    if (companion && !SaveObject(project, companionTrack, companion, path, file, 0))
        return 0;
    return w.Close(form) ? 1 : 0;
}

// Saves the selected objects of the project as one linked group. With nothing selected, or if no
// link id is obtained, it returns 0 before writing to the file.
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
        // If several selected objects carry the focus flag, the last one visited wins; if none
        // does, the first selected object is used for linking.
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
    // Objects were collected in track order, so front and back lie on the outermost tracks. Tracks
    // 3 and 5 give a count of 5 - 3 + 1 = 3, which includes track 4 even if nothing on it is
    // selected.
    header.trackCount = FindSampleInfoNum(project, tracks.back()) - header.firstTrack + 1;
    // Starting from the opposite extremes lets the first object set both bounds. Objects at 1000
    // to 5000 and 3000 to 9000 give 1000 to 9000.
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
    // The extra byte stores the terminating zero, so "abc" takes 4 bytes. An empty text writes no
    // chunk at all.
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

// Stores a single object without a companion or insert header. Unlike the other writers here, it
// passes the caller's options on to SaveObject instead of 0.
int WriteObjectPresetFile(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, const std::string& path,
    win::HMMIO file, win::FOURCC kind, uint32_t options, const std::string& text)
{
    if (!project || !track || !object || path.empty() || !file)
        return 0;
    Writer w { file, path };
    win::MMCKINFO form;
    if (!w.Open(form, kPrdl, win::MMIO_CREATERIFF) || !WriteHeader(w, *project, kind))
        return 0;
    if (!text.empty() && !w.Chunk(MakeFourCC('I', 'S', 'B', 'J'), text.c_str(), int64_t(text.size()) + 1))
        return 0;
    PlayListEntry* const objects[1] = { object };
    if (!WriteObjectFileTable(project, objects, 1, path, file))
        return 0;
    if (!SaveObject(project, track, object, path, file, options))
        return 0;
    return w.Close(form) ? 1 : 0;
}

int WriteMasterEffectsFile(ProjektInfo* project, const std::string& path, win::HMMIO file)
{
    if (!project || !file)
        return 0;
    Writer w { file, path };
    win::MMCKINFO form;
    // The empty MAFX chunk stands where the other writers put their project header; it carries no
    // data and only marks the kind of file.
    if (!w.Open(form, kPrdl, win::MMIO_CREATERIFF) || !w.Chunk(MakeFourCC('M', 'A', 'F', 'X'), nullptr, 0))
        return 0;
    const std::vector<uint8_t> chains = Effects().ProjectAudioFxBytes(*project);
    // A project without effect bytes still gives a valid result: the file then holds just the
    // marker.
    if (!chains.empty() && !w.RawList(MakeFourCC('A', 'U', 'F', 'X'), chains))
        return 0;
    return w.Close(form) ? 1 : 0;
}

// Splits the picture into a 40-byte header chunk and a data chunk. The data length is read from
// offset 20 of that header, so the buffer must hold 40 bytes plus that many.
int WriteThumbnailChunks(win::HMMIO file, const std::string& path, const uint8_t* thumbnail)
{
    if (!file || !thumbnail)
        return 0;
    Writer w { file, path };
    const uint32_t imageBytes = LoadLe32(thumbnail + 20);
    return w.Chunk(MakeFourCC('t', 'm', 'b', 'i'), thumbnail, 40)
            && w.Chunk(MakeFourCC('t', 'm', 'b', 'd'), thumbnail + 40, int64_t(imageBytes))
        ? 1
        : 0;
}

// Runs write on a temporary file and puts it in place of path only if write returns exactly 1 and
// closing succeeds. The callback gets the final path, not the temporary name, along with the open
// handle.
int WriteFileReplacing(const std::string& path, const std::function<int(win::HMMIO, const std::string&)>& write)
{
    const std::filesystem::path temporary = CreateTemporaryBeside(path);
    if (temporary.empty()) {
        MessageBoxText(FormatTableText(1800, path.c_str()).c_str());
        return 0;
    }
    std::string name = temporary.string();
    std::error_code ignored;
    win::HMMIO file = MioOpen(name, win::MMIO_READWRITE, true);
    if (!file) {
        std::filesystem::remove(temporary, ignored);
        return 0;
    }
    int result = write(file, path);
    // Closing can report an error after every write seemed to succeed, so it counts as a failure
    // too. The message is shown only if write itself had not already failed. The handle has to be
    // closed before the file is moved or removed.
    if (win::UINT const error = MioClose(file); error && result) {
        ShowMMIOError(error);
        result = 0;
    }
    if (result != 1 || !ReplaceWithTemporary(temporary, path)) {
        std::filesystem::remove(temporary, ignored);
        return 0;
    }
    return 1;
}

namespace {

    std::string EntryFullPath(const uint8_t* record)
    {
        const SourceEntry entry = LoadSourceEntry(record);
        return JoinPath(entry.folder, entry.name);
    }

    // Walks the "PRDL" form of `file`; `visit` is called for every chunk of
    // the form and of its lists "phys" and "objs" and gives false to stop.
    // False after a short read.
    template <typename Visit> bool WalkObjectFile(const std::string& path, win::HMMIO file, Visit visit)
    {
        win::mmioSeek(file, 0, win::MMIO_SEEK_SET);
        win::MMCKINFO form;
        form.fccType = kPrdl;
        // A file without this form is not a read error: the result is true and visit is never
        // called, so callers simply find nothing.
        if (win::mmioDescend(file, &form, nullptr, win::MMIO_FINDRIFF) != 0)
            return true;
        Reader rd { file, path };
        rd.fileSize = win::mmioSeek(file, 0, win::MMIO_SEEK_END);
        win::mmioSeek(file, form.dwDataOffset + 4, win::MMIO_SEEK_SET);
        bool stop = false;
        // Held in a std::function because it passes itself to WalkChunks for the nested lists.
        // Those two lists are entered rather than handed to visit.
        std::function<bool(const win::MMCKINFO&)> each = [&](const win::MMCKINFO& ck) {
            if (stop)
                return true;
            if (ck.ckid == win::FOURCC_LIST
                && (ck.fccType == MakeFourCC('p', 'h', 'y', 's') || ck.fccType == MakeFourCC('o', 'b', 'j', 's')))
                return WalkChunks(file, ck, each);
            // A negative answer ends the walk as a failed read, zero means the caller has enough,
            // and a positive one continues. After zero the remaining chunks are skipped over with
            // true, so that the early stop is not taken for a failure.
            int const answer = visit(rd, ck);
            if (answer < 0)
                return false;
            stop = answer == 0;
            return true;
        };
        return WalkChunks(file, form, each);
    }

} // namespace

// Takes the first source entry and the first object record, in whichever order they come. The
// result 1 means only that no read failed: without those chunks the path stays empty and the
// record stays zero-filled.
int ReadTakeInfo(const std::string& path, win::HMMIO file, TakeInfo& info)
{
    info.sourcePath.clear();
    info.objectRecord.assign(kObjectRecordBytes, 0);
    bool haveSource = false;
    bool haveObject = false;
    const bool read = WalkObjectFile(path, file, [&](Reader& rd, const win::MMCKINFO& ck) {
        if (ck.ckid == MakeFourCC('f', 'i', 'l', 'e') && !haveSource) {
            uint8_t record[kSourceEntryBytes] = {};
            if (!rd.Over(ck, record, sizeof record))
                return -1;
            info.sourcePath = EntryFullPath(record);
            haveSource = true;
        } else if (ck.ckid == MakeFourCC('o', 'b', 'j', 'c') && !haveObject) {
            if (!rd.Over(ck, info.objectRecord.data(), info.objectRecord.size()))
                return -1;
            haveObject = true;
        }
        return haveSource && haveObject ? 0 : 1;
    });
    return read ? 1 : 0;
}

// Leaves length unchanged if the read fails, if start and end are both 0, or if their difference
// overflows, so the caller must set a default first.
void GetTakeLengthOpen(win::HMMIO file, const std::string& path, int32_t& length)
{
    TakeInfo info;
    if (!ReadTakeInfo(path, file, info))
        return;
    const ObjectRecord record = LoadObjectRecord(info.objectRecord.data());
    int64_t span = 0;
    // The difference is limited to the 32-bit range: 1000 to 5000 gives 4000, while a span of
    // 3000000000 gives 2147483647.
    if ((record.end != 0 || record.start != 0) && !__builtin_sub_overflow(record.end, record.start, &span))
        length = int32_t(std::clamp<int64_t>(span, INT32_MIN, INT32_MAX));
}

// Opens the file itself and reports the full 64-bit span without limiting it. As in
// GetTakeLengthOpen, length keeps the caller's value when no usable range is found.
void GetTakeLength(const std::string& path, int64_t& length)
{
    win::HMMIO file = MioOpenCopy(path, win::MMIO_READ, false);
    if (!file)
        return;
    TakeInfo info;
    if (ReadTakeInfo(path, file, info)) {
        const ObjectRecord record = LoadObjectRecord(info.objectRecord.data());
        int64_t span = 0;
        if ((record.end != 0 || record.start != 0) && !__builtin_sub_overflow(record.end, record.start, &span))
            length = span;
    }
    MioClose(file);
}

bool GetTakeSourceRange(const std::string& path, std::string& sourcePath, int64_t& sourceStart, int64_t& sourceEnd)
{
    win::HMMIO file = MioOpenCopy(path, win::MMIO_READ, false);
    if (!file)
        return false;
    TakeInfo info;
    const bool read = ReadTakeInfo(path, file, info) == 1;
    // Closing before the result is checked covers both the success and the failure path. The
    // output parameters are written only after a successful read.
    MioClose(file);
    if (!read)
        return false;
    const ObjectRecord record = LoadObjectRecord(info.objectRecord.data());
    sourcePath = info.sourcePath;
    sourceStart = record.sourceStart;
    sourceEnd = record.sourceEnd;
    return true;
}

// Appends the full path of each source entry in file order, keeping duplicates. The list is not
// cleared first, and paths added before a failed read remain in it.
int CollectFileTable(const std::string& path, win::HMMIO file, std::vector<std::string>& list)
{
    const bool read = WalkObjectFile(path, file, [&](Reader& rd, const win::MMCKINFO& ck) {
        if (ck.ckid != MakeFourCC('f', 'i', 'l', 'e'))
            return 1;
        uint8_t record[kSourceEntryBytes] = {};
        if (!rd.Over(ck, record, sizeof record))
            return -1;
        list.push_back(EntryFullPath(record));
        return 1;
    });
    return read ? 1 : 0;
}

} // namespace vistrel
