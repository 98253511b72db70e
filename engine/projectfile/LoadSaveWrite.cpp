/*
 * Saves projects as chunked RIFF forms and gathers what such a save needs first. A slideshow save
 * writes out the changed sources it uses, checks that each source has a file name, and then hands
 * over to the general save, which picks the form by project kind and sample flags. The bytes go to
 * a temporary file that takes the target's place once the form is complete. Inside a slideshow the
 * file table comes before the tracks, because it gives each source the index that the object
 * records store. The chunk writers report failure as false or 0, and that result travels up until
 * the temporary file is removed.
 */
#include "engine/projectfile/LoadSave.h"

#include "engine/core/EngineState.h"
#include "engine/core/FileIO.h"
#include "engine/projectfile/LoadSaveChunks.h"
#include "engine/core/Messages.h"
#include "engine/projects/Objects.h"
#include "engine/samples/PageCache.h"
#include "engine/core/Paths.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projectfile/ProjectFileChunks.h"
#include "engine/projectfile/ProjectFileChunksCarried.h"
#include "engine/projectfile/ProjectFileFormat.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/RubberListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/wave/MediaOpen.h"
#include "engine/wave/SoundImport.h"
#include "engine/wave/WaveFile.h"
#include "engine/services/AudioService.h"
#include "engine/services/EffectsService.h"
#include "engine/services/MediaService.h"
#include "engine/services/PublishingService.h"
#include "engine/services/VideoService.h"
#include "platform/AtomicWrite.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/ui/Requesters.h"

#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

namespace vistrel {

namespace {

    using projectfile::kPrdl;
    using projectfile::Writer;
    using win::FOURCC;
    using win::MakeFourCC;

    // Strips slashes of both kinds from the end but keeps at least one character: "a/b//" becomes
    // "a/b", while "/" stays "/" and an empty folder stays empty.
    std::string WithoutTrailingSeparator(std::string folder)
    {
        while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
            folder.pop_back();
        return folder;
    }

    // Numbers the sources while writing them: a used source gets the next index from 0 and one
    // "file" chunk, an unused one gets -1 and no chunk. With sources A, B and C where B is unused,
    // A becomes 0, B -1 and C 1, so the index equals the position of the chunk in the list.
    // RecordOfObject stores this index, so the table has to be written before any object.
    bool WriteFileTable(ProjektInfo& project, Writer& w, int32_t options)
    {
        win::MMCKINFO list;
        if (!w.Open(list, MakeFourCC('p', 'h', 'y', 's')))
            return false;
        int32_t next = 0;
        for (ListNode* node = FirstNode(&Engine()->waveProjekts); node; node = NextNode(node)) {
            auto* source = reinterpret_cast<ProjektInfo*>(node);
            if (!ProjektUsesSource(&project, source)) {
                source->fileTableIndex = -1;
                continue;
            }
            // This flag is set on the source project in memory, not in the entry built below.
            if (source->sampleFlags & kSampleInFile)
                source->projektFlags |= kProjektUserFiles;
            source->fileTableIndex = next++;
            SourceEntry entry;
            entry.folder = WithoutTrailingSeparator(source->folder);
            entry.name = source->name;
            // The first track decides the kind; a source without tracks falls back on the flags of
            // the project itself.
            const ListNode* firstTrack = FirstNode(&source->tracks);
            entry.kind
                = SourceKindOfFlags(firstTrack ? reinterpret_cast<const SampleInfo*>(firstTrack)->sampleFlags
                                               : source->sampleFlags);
            const std::string mediaPath = source->cdFile;
            entry.mediaFolder = WithoutTrailingSeparator(GetFolderOfPath(mediaPath));
            entry.mediaName = GetFileNameOfPath(mediaPath);
            // With this option the entry points into the media file's folder: the source's own
            // name is kept but takes the media file's extension. Only the entry changes, the
            // source keeps its folder and name. A source without a media file is written as it
            // stands.
            if ((options & kSaveMediaFolders) && !entry.mediaName.empty()) {
                entry.folder = entry.mediaFolder;
                std::string renamed = entry.name;
                SetFileExtension(renamed, SplitPath(entry.mediaName).extension, true);
                entry.name = renamed;
            }
            std::memcpy(entry.history, source->processingHistory, sizeof entry.history);
            // FIXME: the CD name and the frame rate of a video source's
            // stream come with the records that keep them (media import).
            uint8_t record[kSourceEntryBytes];
            StoreSourceEntry(entry, record);
            if (!w.Chunk(MakeFourCC('f', 'i', 'l', 'e'), record, kSourceEntryBytes))
                return false;
        }
        return w.Close(list);
    }

    // Writes each curve as one "orul" chunk followed directly by an "orup" chunk per point. The
    // points also repeat the key of their curve. An object without curves writes nothing and
    // succeeds.
    bool WriteCurves(const PlayListEntry& entry, Writer& w)
    {
        for (ListNode* c = FirstNode(&entry.curves); c; c = NextNode(c)) {
            const auto* curve = reinterpret_cast<const RubberCurve*>(c);
            // One buffer serves both records: it has the size of a point record, and the curve
            // record uses its first kCurveRecordBytes.
            uint8_t record[kCurvePointBytes];
            StoreCurveRecord(CurveRecord { curve->key, curve->furtherWord }, record);
            if (!w.Chunk(MakeFourCC('o', 'r', 'u', 'l'), record, kCurveRecordBytes))
                return false;
            for (ListNode* p = FirstNode(&curve->points); p; p = NextNode(p)) {
                const auto* point = reinterpret_cast<const RubberListEntry*>(p);
                StoreCurvePointRecord(CurvePointRecord { point->position, point->value, point->state,
                                          curve->key, point->relativePosition },
                    record);
                if (!w.Chunk(MakeFourCC('o', 'r', 'u', 'p'), record, kCurvePointBytes))
                    return false;
            }
        }
        return true;
    }

    // Reads through sourceProjekt and sourceTrack without testing them. SaveObject calls it after
    // finding the source track's number, which fails when either pointer is null.
    ObjectRecord RecordOfObject(const PlayListEntry& e, int32_t sourceTrackNumber, int32_t trackNumber)
    {
        ObjectRecord o;
        // Valid once WriteFileTable has numbered the sources for this save; before that it holds
        // whatever an earlier save left.
        o.fileIndex = e.sourceProjekt->fileTableIndex;
        o.sourceTrackNumber = sourceTrackNumber;
        o.sourceStart = e.sourceStart;
        o.sourceEnd = e.sourceEnd;
        o.start = e.start;
        o.end = e.end;
        o.fileBacked = (e.sourceTrack->sampleFlags & kSampleInFile) ? 0x80 : 0;
        o.spareWord = e.spareWords[0];
        // The two drawn bits describe the display, so they are masked out and do not affect the
        // saved record.
        o.flags = e.flags & ~(kEntryDrawnSelected | kEntryDrawnHighlighted);
        o.firstColour = e.firstColour;
        o.secondColour = e.secondColour;
        o.groupId = e.groupId;
        o.previousGroupId = e.previousGroupId;
        o.fadeIn = e.fadeIn;
        o.fadeOut = e.fadeOut;
        o.volume = e.volume;
        // The bits are carried over, not converted: a float balance of 0.5 is stored as
        // 0x3F000000, where an ordinary cast would give 0.
        o.volumeSpare = std::bit_cast<int32_t>(e.balance);
        o.loopStart = e.loopStart;
        o.loopEnd = e.loopEnd;
        o.fadeWord = e.fadeWord;
        o.fadeInCurve = int8_t(e.fadeInCurve);
        o.fadeOutCurve = int8_t(e.fadeOutCurve);
        // The length is bounded by the array, so a name that fills it without a terminating zero
        // is still read within its limits.
        o.name = std::string(e.name, strnlen(e.name, sizeof e.name));
        o.tempoWord = e.tempoWord;
        o.rangeWords[0] = e.rangeWords[0];
        o.rangeWords[1] = e.rangeWords[1];
        o.titleWord = e.titleWord;
        o.stretchWord = e.stretchWord;
        o.speed = float(GetEntrySpeed(&e));
        o.unstretchedLoopStart = e.unstretchedLoopStart;
        o.unstretchedLoopEnd = e.unstretchedLoopEnd;
        o.pitch = int32_t(e.playState.pitch);
        o.stretchKind = e.playState.stretchKind;
        o.flags2 = e.flags2;
        for (int i = 0; i < 4; ++i)
            o.curveSwitches[i] = e.curveSwitches.GetWord(i);
        o.activeCurve = e.activeCurve;
        o.trackNumber = trackNumber;
        o.lastWords[0] = e.lastWords[0];
        o.lastWords[1] = e.lastWords[1];
        // Only the bits in kSavedEntryPictureFlags reach the file; the others are dropped here.
        o.pictureFlags = e.pictureFlags & kSavedEntryPictureFlags;
        return o;
    }

    // Puts the two words at offsets 0 and 4. Both the "hcin" and the "usgr" chunks use this
    // layout, for markers as well as objects, so a change here alters all of them.
    bool WriteIdChunk(Writer& w, FOURCC id, int32_t first, int32_t second)
    {
        uint8_t record[kIdRecordBytes];
        PutI32(record, 0, first);
        PutI32(record, 4, second);
        return w.Chunk(id, record, kIdRecordBytes);
    }

    // "mcin": the chapter data of an object or marker, when it has any.
    bool WriteChapterData(const PlayListEntry& e, Writer& w)
    {
        if (!e.chapterData)
            return true;
        // Chapter data that turns out to be empty counts as success without a chunk, the same as
        // having none.
        const std::vector<uint8_t> data = Publishing().ChapterDataBytes(e);
        return data.empty() || w.Chunk(MakeFourCC('m', 'c', 'i', 'n'), data);
    }

    // One LIST "trck": the track's settings, its plug-in graph and one
    // object list per object; stops at the first failure.
    bool WriteTrack(ProjektInfo& project, const SampleInfo& track, Writer& w)
    {
        win::MMCKINFO list;
        if (!w.Open(list, MakeFourCC('t', 'r', 'c', 'k')))
            return false;
        // The settings come first in the track's list, ahead of the plug-in graph and the objects.
        uint8_t record[kTrackSettingsBytes];
        FillTrackSettings(track, record);
        if (!w.Chunk(MakeFourCC('t', 'r', 'c', 'i'), record, kTrackSettingsBytes))
            return false;
        // The track's plug-in graph is kept by the project until the
        // effects subsystem gives tracks graphs of their own.
        const std::vector<uint8_t> live = Audio().TrackPlugInGraphBytes(track);
        // Graphs of several tracks are kept under the same chunk id, so the key made from the
        // track number picks the right one.
        const CarriedChunk* graph = FindCarriedChunk(AsCarriedChunks(project.carriedChunks),
            MakeFourCC('t', 'd', 'r', 'x'), projectfile::TrackGraphKey(track.trackNumber));
        // A live graph wins over the kept one, and the kept bytes are written back unchanged when
        // there is no live graph. A track with neither gets no "tdrx" chunk, which is not an
        // error.
        if (!live.empty()) {
            if (!w.Chunk(MakeFourCC('t', 'd', 'r', 'x'), live))
                return false;
        } else if (graph && !w.Chunk(MakeFourCC('t', 'd', 'r', 'x'), graph->data)) {
            return false;
        }
        // SaveObject builds its own Writer on the same file handle, so each object list lands
        // inside the "trck" list that is still open here. It returns 0 on failure, which ends the
        // track.
        for (ListNode* o = FirstNode(const_cast<ListHeader*>(&track.playList)); o; o = NextNode(o))
            if (!SaveObject(&project, &track, reinterpret_cast<const PlayListEntry*>(o), w.path, w.file,
                    kSaveObjectText))
                return false;
        return w.Close(list);
    }

    // LIST "trks" with every track in order.
    bool WriteTracks(ProjektInfo& project, Writer& w)
    {
        win::MMCKINFO tracks;
        if (!w.Open(tracks, MakeFourCC('t', 'r', 'k', 's')))
            return false;
        for (ListNode* t = FirstNode(&project.tracks); t; t = NextNode(t))
            if (!WriteTrack(project, *reinterpret_cast<const SampleInfo*>(t), w))
                return false;
        return w.Close(tracks);
    }

    // The master equalisers, compressor and plug-in graphs, and the master
    // effect chains: written from what the project keeps of them (zeros for
    // the fixed records when nothing is kept).
    bool WriteMasterChunks(const ProjektInfo& project, Writer& w)
    {
        const CarriedChunks* kept = AsCarriedChunks(project.carriedChunks);
        // Writes a record of exactly the given size, whatever length was kept: a shorter chunk is
        // filled up with zeros and a longer one is cut. For a size of 16 and 12 kept bytes, 12 are
        // copied and the last 4 stay zero.
        auto fixed = [&](FOURCC id, int32_t size) {
            std::vector<uint8_t> data(size_t(size), 0);
            if (const CarriedChunk* chunk = FindCarriedChunk(kept, id, 0))
                std::memcpy(data.data(), chunk->data.data(), std::min(data.size(), chunk->data.size()));
            return w.Chunk(id, data);
        };
        // The band digit is the last character of the id, which gives the five chunks "teq1" to
        // "teq5"; the loop below does the same for "tpq1" to "tpq5".
        for (char band = '1'; band <= '5'; ++band)
            if (!fixed(MakeFourCC('t', 'e', 'q', band), kEqualiserBandBytes))
                return false;
        for (char band = '1'; band <= '5'; ++band)
            if (!fixed(MakeFourCC('t', 'p', 'q', band), kParametricBandBytes))
                return false;
        if (!fixed(MakeFourCC('c', 'o', 'm', 'p'), kCompressorBytes))
            return false;
        // The slot counts along with the ids: "mdrx" asks for graph 0, "q1dx" for 1 and "q2dx" for
        // 2. Reordering the ids would therefore store the graphs under each other's names.
        int32_t slot = 0;
        for (FOURCC id : { MakeFourCC('m', 'd', 'r', 'x'), MakeFourCC('q', '1', 'd', 'x'),
                 MakeFourCC('q', '2', 'd', 'x') }) {
            const std::vector<uint8_t> live = Audio().MasterPlugInGraphBytes(project, slot++);
            // As with the track graphs, live bytes come before kept ones, and having neither
            // leaves the chunk out.
            if (!live.empty()) {
                if (!w.Chunk(id, live))
                    return false;
            } else if (const CarriedChunk* graph = FindCarriedChunk(kept, id, 0); graph && !w.Chunk(id, graph->data)) {
                return false;
            }
        }
        // The chains come from the effects service, not from the kept chunks, and no chains means
        // no list.
        const std::vector<uint8_t> chains = Effects().ProjectAudioFxBytes(project);
        return chains.empty() || w.RawList(MakeFourCC('A', 'U', 'F', 'X'), chains);
    }

} // namespace

namespace projectfile {

    // Writes one "rnge" chunk per range in list order. A project without ranges still gets an
    // empty "rngs" list. Wave projects use this writer as well as slideshows, so the layout is
    // common to the three forms.
    bool WriteRanges(const ProjektInfo& project, Writer& w)
    {
        win::MMCKINFO list;
        if (!w.Open(list, MakeFourCC('r', 'n', 'g', 's')))
            return false;
        for (ListNode* node = FirstNode(&project.ranges); node; node = NextNode(node)) {
            const auto* e = reinterpret_cast<const PlayListEntry*>(node);
            RangeRecord r;
            r.start = e->start;
            r.end = e->end;
            r.lowerBound = e->lowerBound;
            r.upperBound = e->upperBound;
            r.firstColour = e->firstColour;
            r.name = std::string(e->name, strnlen(e->name, sizeof e->name));
            // Bits carried over unchanged into an integer field, as in RecordOfObject.
            r.volumeSpare = std::bit_cast<int32_t>(e->balance);
            r.tempoWord = e->tempoWord;
            r.rangeWords[0] = e->rangeWords[0];
            r.rangeWords[1] = e->rangeWords[1];
            r.rangeFlags = e->rangeFlags;
            r.loopStart = e->loopStart;
            uint8_t record[kRangeRecordBytes];
            StoreRangeRecord(r, record);
            if (!w.Chunk(MakeFourCC('r', 'n', 'g', 'e'), record, kRangeRecordBytes))
                return false;
        }
        return w.Close(list);
    }

    // Writes a "crsr" chunk per marker, followed by the optional chunks of that marker. Those
    // later chunks do not say which marker they belong to, so their place directly after its
    // "crsr" is what ties them to it.
    bool WriteMarkers(const ProjektInfo& project, Writer& w)
    {
        win::MMCKINFO list;
        if (!w.Open(list, MakeFourCC('c', 'r', 's', 's')))
            return false;
        for (ListNode* node = FirstNode(&project.markers); node; node = NextNode(node)) {
            const auto* e = reinterpret_cast<const PlayListEntry*>(node);
            MarkerRecord m;
            m.position = e->start;
            m.flags = int32_t(e->flags);
            m.name = std::string(e->name, strnlen(e->name, sizeof e->name));
            m.text = std::string(e->markerText, strnlen(e->markerText, sizeof e->markerText));
            m.kind = e->markerKind;
            uint8_t record[kMarkerRecordBytes];
            StoreMarkerRecord(m, record);
            // Laid over the finished record from byte 72 on, so it has to come after
            // StoreMarkerRecord. Without an auxiliary record those bytes stay as StoreMarkerRecord
            // left them.
            if (e->auxRecord)
                std::memcpy(record + 72, e->auxRecord, kAuxRecordBytes);
            if (!w.Chunk(MakeFourCC('c', 'r', 's', 'r'), record, kMarkerRecordBytes))
                return false;
            if (!WriteChapterData(*e, w))
                return false;
            // An id of 0 means there is none, and the chunk is left out; chapterExtra is then not
            // saved either.
            if (e->objectId != 0
                && !WriteIdChunk(w, MakeFourCC('h', 'c', 'i', 'n'), e->objectId, e->chapterExtra))
                return false;
            // The link of a marker is written too, so that a linked set keeps
            // its markers through a save (the reader takes it for markers).
            if (e->linkId != 0 && !WriteIdChunk(w, MakeFourCC('u', 's', 'g', 'r'), e->linkId, e->linkKind))
                return false;
        }
        return w.Close(list);
    }

    // Writes the general project record, then the optional parts: the origin name for wave
    // projects and the stored blocks. It is shared by the slideshow, HD and RAM forms.
    bool WriteProjektInfo(const ProjektInfo& project, Writer& w)
    {
        uint8_t record[kProjektRecordBytes];
        FillProjektRecord(project, int32_t(ClockSecondsSince1970()), record);
        if (!w.Chunk(MakeFourCC('P', 'R', 'O', 'I'), record, kProjektRecordBytes))
            return false;
        if (project.kind == kProjektWave) {
            uint8_t name[kOriginNameBytes];
            PutText(name, 0, kOriginNameBytes, project.originFileName);
            if (!w.Chunk(MakeFourCC('o', 'f', 'n', 'm'), name, kOriginNameBytes))
                return false;
        }
        // Empty slots are skipped, so the position of a chunk does not give its slot. The number
        // is stamped into each block instead: with slots 0 and 3 filled, two "mpri" chunks are
        // written, carrying 0 and 3.
        for (int32_t slot = 0; slot < kProjektStoredBlockCount; ++slot) {
            if (!project.storedBlocks[slot])
                continue;
            uint8_t block[kStoredBlockBytes];
            // The slot number goes into a copy at offset 4, leaving the project's own block
            // untouched.
            std::memcpy(block, project.storedBlocks[slot], kStoredBlockBytes);
            PutI32(block, 4, slot);
            if (!w.Chunk(MakeFourCC('m', 'p', 'r', 'i'), block, kStoredBlockBytes))
                return false;
        }
        return true;
    }

} // namespace projectfile

// Finds the zero-based position of a track by comparing pointers, so a copy of a track is not
// found. A null argument or a track outside the project raises an internal error message and gives
// -1, which makes this unsuitable as a quiet test of membership.
int32_t FindSampleInfoNum(const ProjektInfo* project, const SampleInfo* track)
{
    int32_t index = 0;
    if (project && track) {
        for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node), ++index)
            if (reinterpret_cast<const SampleInfo*>(node) == track)
                return index;
    }
    InternalError("No SI in FindSampleInfoNum", __FILE__, __LINE__);
    return -1;
}

// Writes one object as an "objs" list that begins with its "objc" record. Most option bits leave a
// chunk out when set, but kSaveObjectText works the other way and asks for the text. Returns 1 on
// success and 0 at the first failure, after which the list stays unclosed and the file is not
// usable as it is.
int SaveObject(ProjektInfo* project, const SampleInfo* track, const PlayListEntry* entry,
    const std::string& path, win::HMMIO file, uint32_t options)
{
    (void)project;
    Writer w { file, path };
    // A null entry, a missing source project and a source track that is not in it all end up as
    // -1, so the code below the check can use the entry and its source freely.
    const int32_t sourceTrackNumber
        = entry && entry->sourceProjekt ? FindSampleInfoNum(entry->sourceProjekt, entry->sourceTrack) : -1;
    if (sourceTrackNumber < 0) {
        MessageBoxId(1968, ui::MB_OK | ui::MB_ICONSTOP);
        return 0;
    }
    // Stays -1 when the caller gives no project or no track, and is written to the record like
    // that.
    int32_t trackNumber = -1;
    if (track) {
        if (const ProjektInfo* holder = project)
            trackNumber = FindSampleInfoNum(holder, track);
    }
    win::MMCKINFO list;
    if (!w.Open(list, MakeFourCC('o', 'b', 'j', 's')))
        return 0;
    // These are the flags of the source track. The video, picture, title and visual effect tests
    // compare the whole value, so one further bit would make them fail; the audio test further
    // down looks at single bits.
    const int32_t kind = entry->sourceTrack->sampleFlags;
    // 0x1C0 combines 0x40, 0x80 and 0x100, the bits that leave out the three picture chunks. With
    // 0x40 alone, two chunks are still written and this is true; with all three set it is false.
    const bool pictureChunks = (kind == kSampleVideo || kind == kSamplePicture || kind == kSampleTitle)
        && (options & 0x1C0) != 0x1C0;
    ObjectRecord core = RecordOfObject(*entry, sourceTrackNumber, trackNumber);
    // Reading any of the picture chunks marks the object changed, so the
    // record carries the mark as a reader will hold it (see
    // FillTrackSettings for the same reason).
    if (pictureChunks)
        core.flags |= kEntryChanged;
    // This buffer is reused for the object record, the picture settings, the effect values, the
    // effect switches and the transition record, so kEffectValuesBytes has to be at least as large
    // as each of their sizes.
    uint8_t record[kEffectValuesBytes];
    StoreObjectRecord(core, record);
    if (!w.Chunk(MakeFourCC('o', 'b', 'j', 'c'), record, kObjectRecordBytes))
        return 0;

    if (kind == kSampleVideo || kind == kSamplePicture || kind == kSampleTitle) {
        if (!(options & 0x40)) {
            FillPictureSettings(*entry, record);
            if (!w.Chunk(MakeFourCC('o', 'e', 'f', 'f'), record, kPictureSettingsBytes))
                return 0;
        }
        if (!(options & 0x80)) {
            FillEffectValues(*entry, record);
            if (!w.Chunk(MakeFourCC('o', 'e', 'f', 'a'), record, kEffectValuesBytes))
                return 0;
        }
        if (!(options & 0x100)) {
            FillEffectSwitches(*entry, record);
            if (!w.Chunk(MakeFourCC('o', 'e', 'f', 'c'), record, kEffectSwitchesBytes))
                return 0;
        }
    }
    if (kind == kSampleVisualEffect && entry->pictureBlock && !(options & 0x4)) {
        // The blob's first word gives how many of its bytes are written.
        const std::vector<uint8_t> blob = Video().VideoFxPlugInDataBytes(entry->pictureBlock);
        // The word is little-endian and counts itself: a blob of 100 bytes that starts with 60 is
        // written as its first 60 bytes. A blob under 4 bytes gives 0, and a length below 4 or
        // beyond the blob writes no chunk without failing the save.
        const uint32_t length = blob.size() >= 4 ? LoadLe32(blob.data()) : 0;
        if (length >= 4 && length <= blob.size()
            && !w.Chunk(MakeFourCC('v', 'f', 'x', ' '), blob.data(), int64_t(length)))
            return 0;
    }
    // The title's record and its text are separate chunks with switches of their own, 0x400 and
    // 0x800. Either one is skipped when its bytes are empty.
    if (kind == kSampleTitle && entry->titleData) {
        const std::vector<uint8_t> title = Video().TitleRecordBytes(*entry);
        if (!title.empty() && !(options & 0x400)
            && !w.Chunk(MakeFourCC('t', 'i', 't', 'l'), title.data(), TitleRecordWriteSize(title)))
            return 0;
        const std::vector<uint8_t> text = Video().TitleTextBytes(*entry);
        if (!text.empty() && !(options & 0x800) && !w.Chunk(MakeFourCC('t', 't', 'x', 't'), text))
            return 0;
    }
    if (!(options & 0x1000)) {
        PutF32(record, 0, entry->sourceTempo);
        PutI32(record, 4, entry->transitionWord);
        if (!w.Chunk(MakeFourCC('o', 't', 'r', 'n'), record, kTransitionRecordBytes))
            return 0;
    }
    // Either sample bit is enough here, whatever else the flags hold. The options are passed on,
    // so they also reach the effects service.
    if ((kind & (kSampleInMemory | kSampleInFile)) && !(options & 0x8)) {
        const std::vector<uint8_t> chains = Effects().ObjectAudioFxBytes(*entry, options);
        if (!chains.empty() && !w.RawList(MakeFourCC('A', 'U', 'F', 'X'), chains))
            return 0;
    }
    // An older state table that a file held goes back beside the chains.
    if (!(options & 0x8)) {
        // This uses the id "AUFX" again, but as a plain chunk instead of a list. It does not
        // depend on the kind of the source, and bit 0x8 leaves out both.
        const std::vector<uint8_t> state = Effects().ObjectAudioFxStateBytes(*entry);
        if (!state.empty() && !w.Chunk(MakeFourCC('A', 'U', 'F', 'X'), state))
            return 0;
    }
    if (entry->plugInGraph && !(options & 0x4000)) {
        const std::vector<uint8_t> graph = Effects().PlugInGraphBytes(entry->plugInGraph);
        if (!graph.empty() && !w.Chunk(MakeFourCC('n', 'o', 'd', 'x'), graph))
            return 0;
    }
    if (!(options & 0x20) && !WriteCurves(*entry, w))
        return 0;
    // Titles have no part in this chunk, although they share the three picture chunks above.
    if ((kind == kSampleVideo || kind == kSamplePicture) && entry->colourTable && !(options & 0x8000)
        && !w.Chunk(MakeFourCC('o', 'c', 'm', 'c'), entry->colourTable, kColourTableBytes))
        return 0;
    if (options & kSaveObjectText) {
        // The text is written without its terminating zero: "abc" makes a chunk of 3 bytes, and an
        // empty text makes none.
        const size_t length = strnlen(entry->text, kObjectTextBytes - 1);
        if (length > 0 && !w.Chunk(MakeFourCC('s', 'f', 'n', 'm'), entry->text, int64_t(length)))
            return 0;
    }
    if (entry->auxRecord && !(options & 0x10000)
        && !w.Chunk(MakeFourCC('o', 's', 'p', 'i'), entry->auxRecord, kAuxRecordBytes))
        return 0;
    if (!(options & 0x20000) && !WriteChapterData(*entry, w))
        return 0;
    if (entry->objectId != 0 && !(options & 0x40000)
        && !WriteIdChunk(w, MakeFourCC('h', 'c', 'i', 'n'), entry->objectId, entry->chapterExtra))
        return 0;
    // Unlike for markers, the link is written even when it is 0, and no option leaves it out.
    if (!WriteIdChunk(w, MakeFourCC('u', 's', 'g', 'r'), entry->linkId, entry->linkKind))
        return 0;
    return w.Close(list) ? 1 : 0;
}

namespace {

    // True when both files are regular files holding the same bytes.
    bool SameFileBytes(const std::filesystem::path& a, const std::filesystem::path& b)
    {
        // A second file that does not exist yet ends here with false, so a first save always goes
        // on to put its file in place.
        std::error_code error;
        if (!std::filesystem::is_regular_file(b, error))
            return false;
        // Comparing the sizes first spares reading files that cannot match. The error code is
        // tested again after the second size, because that call sets it anew.
        auto const size = std::filesystem::file_size(a, error);
        if (error || std::filesystem::file_size(b, error) != size || error)
            return false;
        std::ifstream x(a, std::ios::binary);
        std::ifstream y(b, std::ios::binary);
        std::vector<char> p(64 * 1024), q(64 * 1024);
        // A file of 150000 bytes is compared in blocks of 65536, 65536 and 18928; the short read
        // sets the end-of-file state and ends the loop. When the size is an exact multiple of the
        // block, one more round reads 0 bytes and then ends it.
        while (x && y) {
            x.read(p.data(), std::streamsize(p.size()));
            y.read(q.data(), std::streamsize(q.size()));
            if (x.gcount() != y.gcount() || std::memcmp(p.data(), q.data(), size_t(x.gcount())) != 0)
                return false;
        }
        // Both streams have to stop at the end of the file. One that could not be opened, or that
        // failed while reading, has not reached it and gives false.
        return x.eof() && y.eof();
    }

    // The MIDI sources the slideshow uses that changed since they were last
    // written go back to their files; one that has none asks for a name.
    void WriteChangedMidiSources(ProjektInfo* slideshow)
    {
        for (ListNode* node = FirstNode(&Engine()->waveProjekts); node; node = NextNode(node)) {
            ProjektInfo* midi = AsProjekt(node);
            if (!(midi->sampleFlags & kSampleMidi) || midi->changeCounter == 0 || !ProjektUsesSource(slideshow, midi))
                continue;
            // A source without a file name passes an empty path, and the last argument is true for
            // it.
            std::string const path = midi->hasFileName ? JoinPath(midi->folder, midi->name) : std::string();
            Media().WriteMidiFile(path, midi, midi->tempo, !midi->hasFileName);
        }
    }

} // namespace

int WriteSlideshow(ProjektInfo* project, const std::string& path, win::HMMIO file, int32_t options)
{
    // A slideshow loaded for the disc gets chapter markers for its slides:
    // the file holds them already, so that loading it adds nothing.
    Publishing().UpdateChapterMarkers(project);
    // Created after the chapter markers are updated, since WriteMarkers below saves the marker
    // list as it then stands.
    Writer w { file, path };
    win::MMCKINFO form;
    if (!w.Open(form, kPrdl, win::MMIO_CREATERIFF))
        return 0;
    SlideshowHeader header;
    header.length = project->length;
    header.trackCount = project->trackCount;
    header.presetIndex = project->presetIndex;
    header.rate = project->rate;
    header.version = kCurrentFileVersion;
    header.frameRate = Video().ProgramFrameRate();
    header.tempo = float(project->tempo);
    header.arrangerMode = project->arrangerMode;
    uint8_t record[kSlideshowHeaderBytes];
    StoreSlideshowHeader(header, record);
    if (!w.Chunk(MakeFourCC('S', 'V', 'I', 'P'), record, kSlideshowHeaderBytes))
        return 0;
    // The order matters at the start: WriteFileTable sets the source indices that WriteTracks
    // stores in the object records. The chain stops at the first part that fails.
    if (!WriteFileTable(*project, w, options) || !WriteTracks(*project, w)
        || !projectfile::WriteRanges(*project, w) || !projectfile::WriteMarkers(*project, w)
        || !projectfile::WriteProjektInfo(*project, w) || !WriteMasterChunks(*project, w))
        return 0;
    if (!w.Close(form))
        return 0;
    // Comes after the form is closed, so a slideshow that fails while being written leaves the
    // MIDI files alone.
    WriteChangedMidiSources(project);
    return 1;
}

// Returns 1 when the project is saved or needs no saving, and 0 on failure. Once the temporary
// file exists, a failed write removes it and leaves the earlier file at the path as it was.
int SaveProjektFile(ProjektInfo* project, const std::string& path, int force, int32_t options)
{
    if (!project)
        return 0;
    // A read-only HD project counts as saved although nothing is written, so that callers can
    // carry on; a nonzero force goes past this.
    if (!force && (project->sampleFlags & kSampleInFile) && (project->projektFlags & kProjektReadOnly))
        return 1;
    if (IsCdRomPath(path)) {
        MessageBoxText(FormatTableText(kTextCdRomPath, path.c_str()).c_str());
        return 0;
    }
    const bool wave = project->kind == kProjektWave;
    if (!wave && project->kind != kProjektSlideshow)
        return 0;
    // MIDI projects leave here, before a temporary file is made. A tempo of 0 is replaced by 120
    // in the project itself, so the new value remains after the save.
    if (wave && (project->sampleFlags & kSampleMidi)) {
        if (project->tempo == 0.0)
            project->tempo = 120.0;
        return Media().WriteMidiFile(path, project, project->tempo, true);
    }
    // Changed sample pages go to the track files before the project file that refers to them is
    // written. If that fails, the existing project file has not been touched.
    if (wave && (project->sampleFlags & kSampleInFile) && !WriteAllPagesForProjekt(project))
        return 0;
    // Written beside the target and renamed over it only when complete.
    std::filesystem::path temporary;
    // Being in the target's folder keeps both names on one file system, which a rename needs to
    // replace the file in one step.
    int const fd = CreateOpenTemporaryBeside(path, &temporary);
    if (fd < 0) {
        MessageBoxText(FormatTableText(1800, path.c_str()).c_str());
        return 0;
    }
    // Written through the descriptor of the file we made, never reopened by
    // its name, where another program may have put something else.
    win::HMMIO file = MioOpenDescriptor(fd, temporary.string(), win::MMIO_READWRITE, true);
    if (!file) {
        // With an error code, remove reports a problem through it and does not throw; a leftover
        // temporary file does not change the result.
        std::error_code code;
        std::filesystem::remove(temporary, code);
        return 0;
    }
    int result = 0;
    // The writers are given the target's path, but their bytes go to the temporary file through
    // the handle. A wave project takes the HD form when its samples are in files and the RAM form
    // otherwise.
    if (!wave)
        result = WriteSlideshow(project, path, file, options);
    else if (project->sampleFlags & kSampleInFile)
        result = WriteHDProjekt(project, path, file, force);
    else
        result = WriteRamProjekt(project, path, file);
    // The handle is closed whether or not writing succeeded, and before the file is compared or
    // renamed by name. A close error turns a success into a failure; after an earlier failure it
    // is not reported as well.
    if (win::UINT error = MioClose(file); error && result) {
        ShowMMIOError(error);
        result = 0;
    }
    if (!result) {
        std::error_code code;
        std::filesystem::remove(temporary, code);
        return 0;
    }
    // An HD project is saved after every edit of its samples and again when
    // it closes; when the file already holds these very bytes (it was saved
    // and synced before), it stays as it is: replacing it would only wait
    // for the disk.
    if (wave && (project->sampleFlags & kSampleInFile) && SameFileBytes(temporary, path)) {
        std::error_code code;
        std::filesystem::remove(temporary, code);
        // Set on this path too, because the project does have its file even though nothing was
        // replaced.
        project->hasFileName = 1;
        return result;
    }
    if (!ReplaceWithTemporary(temporary, path)) {
        MessageBoxText(FormatTableText(1801, path.c_str(), 0L, 0L).c_str());
        return 0;
    }
    // Set after the replacement has succeeded; CheckSourcesSaved relies on it to tell whether a
    // source has a file.
    project->hasFileName = 1;
    return result;
}

// Tests whether the sources have a file name, not whether they hold unsaved changes. A null track
// and objects without a source pass, and the first source without a name is reported and gives 0.
int CheckSourcesSaved(const SampleInfo* track)
{
    if (!track)
        return 1;
    for (ListNode* node = FirstNode(&track->playList); node; node = NextNode(node)) {
        const ProjektInfo* source = reinterpret_cast<const PlayListEntry*>(node)->sourceProjekt;
        if (source && source->hasFileName == 0) {
            MessageBoxText(FormatTableText(1822, source->name).c_str());
            return 0;
        }
    }
    return 1;
}

// Works in three steps: it saves the changed sources held in memory, checks the sources of all
// tracks, and then writes the slideshow. A failure in the first two steps leaves the slideshow's
// file untouched, though sources saved up to then stay saved.
int SaveSlideshowWithSources(ProjektInfo* slideshow, int32_t options)
{
    if (!slideshow)
        return 0;
    const std::string path = BuildPath(slideshow->folder, slideshow->name);
    if (slideshow->kind != kProjektSlideshow) {
        MessageBoxId(1803, ui::MB_OK);
        return 0;
    }
    // The slideshow file only names its sources: changes held in memory
    // would be lost without a file of their own.
    if (EngineInfo* engine = Engine()) {
        for (ListNode* node = FirstNode(&engine->waveProjekts); node; node = NextNode(node)) {
            auto* source = reinterpret_cast<ProjektInfo*>(node);
            // Three things have to hold before a source is written: its samples are in memory, it
            // has changed, and this slideshow uses it.
            if (!(source->sampleFlags & kSampleInMemory) || source->changeCounter == 0
                || !ProjektUsesSource(slideshow, source))
                continue;
            // A picture's own file is the picture (a paint program may
            // have just written it): it is never written over as a wave.
            const ListNode* first = FirstNode(&source->tracks);
            if (first && (reinterpret_cast<const SampleInfo*>(first)->sampleFlags & kSamplePicture))
                continue;
            // A source without a folder has no place of its own to go to.
            if (source->folder[0] == '\0') {
                MessageBoxText(FormatTableText(1822, source->name).c_str());
                return 0;
            }
            if (!SaveProjektAsWave(BuildPath(source->folder, source->name), source))
                return 0;
            // Lets the source pass CheckSourcesSaved below.
            source->hasFileName = 1;
        }
    }
    // Still needed after the loop above, which passes over unchanged sources: one that was never
    // saved but has a change counter of 0 is caught here.
    for (ListNode* node = FirstNode(&slideshow->tracks); node; node = NextNode(node))
        if (!CheckSourcesSaved(reinterpret_cast<const SampleInfo*>(node)))
            return 0;
    // Force is 0, so the rule for read-only projects in SaveProjektFile stays in effect.
    return SaveProjektFile(slideshow, path, 0, options);
}

void ReleaseProjektCarriedChunks(ProjektInfo* project)
{
    if (!project)
        return;
    DeleteCarriedChunks(AsCarriedChunks(project->carriedChunks));
    // Cleared because WriteTrack and WriteMasterChunks look chunks up through this pointer and
    // would otherwise reach the deleted list.
    project->carriedChunks = nullptr;
}

} // namespace vistrel
