/*
 * Reads a slideshow file, a RIFF form made of nested chunks, into a new project. LoadProjekt
 * settles the name and opens the file, ReadProjektFile finds the form, and ReadTopChunk sends each
 * chunk to the reader for its kind, with WalkChunks doing the stepping at each level. A Reader
 * carries the shared state: the project made by the header, the file version, the halving of the
 * sample rate and the next track to fill. Order matters: the header has to come before any list,
 * and the source table before the tracks whose objects refer to it by index.
 */
#include "engine/LoadSave.h"

#include "engine/EngineState.h"
#include "engine/FileIO.h"
#include "engine/Memory.h"
#include "engine/Messages.h"
#include "engine/Objects.h"
#include "engine/Paths.h"
#include "engine/PlayListEntry.h"
#include "engine/Pools.h"
#include "engine/ProgramSettings.h"
#include "engine/ProjectFileChunks.h"
#include "engine/ProjectFileChunksCarried.h"
#include "engine/ProjectFileFormat.h"
#include "engine/Projects.h"
#include "engine/ProjektInfo.h"
#include "engine/RubberCurves.h"
#include "engine/RubberListEntry.h"
#include "engine/SampleInfo.h"
#include "engine/Tracks.h"
#include "engine/Undo.h"
#include "engine/services/EditingService.h"
#include "engine/services/EffectsService.h"
#include "engine/services/VideoService.h"
#include "platform/ui/Requesters.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vistrel {

namespace {

    using win::FOURCC;
    using win::MakeFourCC;

    constexpr FOURCC kPrdl = MakeFourCC('P', 'R', 'D', 'L');

    // The state of one file read.
    struct Reader {
        win::HMMIO file;
        const std::string& path;
        int64_t fileSize = 0;
        ProjektInfo* project = nullptr;
        int32_t version = 0;
        // Set by the header when a rate above 22050 is loaded at half rate; object positions and
        // the project record are then scaled to match.
        bool halved = false;
        // The track that the next track list fills. Lists carry no number that is looked at, so
        // they are matched to tracks purely by their order in the file.
        SampleInfo* trackCursor = nullptr;

        // Reads min(chunk size, recordSize) bytes of the chunk's data over
        // `record`; false after a reported short read.
        bool Over(const win::MMCKINFO& ck, uint8_t* record, size_t recordSize)
        {
            // The smaller size wins on both sides. A chunk shorter than the record leaves the tail
            // of `record` as the caller prepared it, which is how defaults survive for fields an
            // older file lacks; the surplus of a longer chunk is passed over when WalkChunks
            // ascends.
            const int64_t bytes = std::min<int64_t>(ck.cksize, int64_t(recordSize));
            return bytes == 0 || MioRead(file, record, bytes, path.c_str(), true) == bytes;
        }
        // The whole data of a chunk (after the type word of a list); false
        // after a reported short read, also when the size runs past the file.
        bool All(const win::MMCKINFO& ck, std::vector<uint8_t>& data)
        {
            // The size of a list includes its four-byte type word, which the descend has already
            // consumed. A list of size 20 therefore has 16 bytes of data, starting 4 bytes after
            // dwDataOffset.
            const bool list = ck.ckid == win::FOURCC_LIST || ck.ckid == win::FOURCC_RIFF;
            const int64_t start = ck.dwDataOffset + (list ? 4 : 0);
            const int64_t bytes = int64_t(ck.cksize) - (list ? 4 : 0);
            if (bytes <= 0) {
                data.clear();
                // A plain chunk of size 0 and a list of exactly 4 bytes are valid and empty. Only
                // a list too small to hold its own type word gives a negative count and fails.
                return bytes == 0 || !list;
            }
            // The size is compared with the file before the buffer grows, so `data` is not resized
            // to a length the file cannot fill. The extra byte in `rest` makes the request one
            // larger than what remains, which guarantees a short read.
            if (start + bytes > fileSize) {
                // Reading what there is reports the short read.
                std::vector<uint8_t> rest(size_t(std::max<int64_t>(fileSize - start, 0)) + 1);
                MioRead(file, rest.data(), int64_t(rest.size()), path.c_str(), true);
                return false;
            }
            data.resize(size_t(bytes));
            return MioRead(file, data.data(), bytes, path.c_str(), true) == bytes;
        }
    };

    // Walks the chunks inside `parent`, calling `visit` with each; the walk
    // ascends out of each chunk after the visit. False when a visit fails.
    template <typename Visit> bool WalkChunks(win::HMMIO file, const win::MMCKINFO& parent, Visit visit)
    {
        // Any non-zero result of the descend, normally the end of the parent, ends the walk as a
        // success. Since the ascend moves to the end of the chunk, a visitor may read only part of
        // it or nothing, and an unknown chunk is skipped simply by returning true.
        for (;;) {
            win::MMCKINFO ck;
            if (win::mmioDescend(file, &ck, &parent, 0) != 0)
                return true;
            if (!visit(ck))
                return false;
            if (win::UINT error = win::mmioAscend(file, &ck, 0)) {
                ShowMMIOError(error);
                return false;
            }
        }
    }

    // Brings a stored folder into the form used for comparing: "D:\Media\Wav\" becomes
    // "/Media/Wav". The drive letter is dropped, so folders that differ only in the drive compare
    // equal, and a lone "/" is kept.
    std::string NativeFolder(std::string folder)
    {
        std::replace(folder.begin(), folder.end(), '\\', '/');
        if (folder.size() >= 2 && folder[1] == ':')
            folder.erase(0, 2);
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder;
    }

    // Matches each entry of the source table to an open wave project with
    // the entry's folder and name; a missing one is reported.
    // FIXME: the search in further places, the rebuild from the media file
    // and the questions come with the source resolution.
    void ResolveFileTable(const std::vector<SourceEntry>& table)
    {
        // Holds the last unmatched entry, not a count. However many sources are absent, one
        // message appears after the loop and names that entry.
        int32_t missing = -1;
        for (size_t i = 0; i < table.size(); ++i) {
            const SourceEntry& entry = table[i];
            const std::string folder = NativeFolder(entry.folder);
            bool found = false;
            for (ListNode* node = FirstNode(&Engine()->waveProjekts); node && !found; node = NextNode(node)) {
                auto* source = reinterpret_cast<ProjektInfo*>(node);
                // A project that already holds an index is passed over, so each open project
                // answers for one entry at most. This relies on LoadProjekt having reset the
                // indices to -1 before the read.
                if (source->fileTableIndex >= 0 || strcasecmp(source->name, entry.name.c_str()) != 0
                    || strcasecmp(NativeFolder(source->folder).c_str(), folder.c_str()) != 0)
                    continue;
                source->fileTableIndex = int32_t(i);
                source->changeCounter = 0;
                source->hasFileName = 1;
                found = true;
            }
            if (!found)
                missing = int32_t(i);
        }
        if (missing >= 0) {
            const std::string path = BuildPath(table[size_t(missing)].folder, table[size_t(missing)].name);
            MessageBoxText(FormatTableText(306, path.c_str()).c_str());
        }
    }

    // Finds the wave project that ResolveFileTable tied to this table position. Negative indices
    // are refused first because -1 marks a project without an entry, and searching for it would
    // return an unrelated source.
    ProjektInfo* SourceOfIndex(int32_t index)
    {
        if (index < 0)
            return nullptr;
        for (ListNode* node = FirstNode(&Engine()->waveProjekts); node; node = NextNode(node))
            if (reinterpret_cast<ProjektInfo*>(node)->fileTableIndex == index)
                return reinterpret_cast<ProjektInfo*>(node);
        return nullptr;
    }

    // Links the object after the last object that starts no later.
    // FIXME: InsertObjectSorted of the object editing takes over once the
    // engine can reach it.
    void InsertByStart(SampleInfo& track, PlayListEntry* entry)
    {
        ListNode* after = nullptr;
        // The loop runs to the end of the list and keeps the last match, so an object with an
        // equal start goes behind those already there: a new start of 100 among 0, 100, 200 lands
        // between 100 and 200.
        for (ListNode* node = FirstNode(&track.playList); node; node = NextNode(node))
            if (reinterpret_cast<PlayListEntry*>(node)->start <= entry->start)
                after = node;
        // With no earlier object the list header itself serves as the predecessor, which puts the
        // entry at the front.
        InsertNode(&track.playList, &entry->node,
            after ? after : reinterpret_cast<ListNode*>(&track.playList), &track.entryCount);
    }

    // Builds an entry from a record and links it into the track; null when the record is refused
    // or no entry could be created, and ReadObjects then ignores the chunks that belong to it.
    // Linking comes last because InsertByStart sorts by the start taken from the record.
    PlayListEntry* CreateObjectFromRecord(
        SampleInfo& track, const ObjectRecord& r, ProjektInfo& source, int32_t version)
    {
        auto* firstTrack = reinterpret_cast<SampleInfo*>(FirstNode(&source.tracks));
        if (firstTrack && (firstTrack->sampleFlags & (kSampleInMemory | kSampleInFile))
            && r.sourceTrackNumber == 1)
            return nullptr;
        PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__, false);
        if (!e)
            return nullptr;
        e->sourceStart = r.sourceStart;
        e->sourceEnd = r.sourceEnd;
        e->start = int32_t(r.start);
        e->end = int32_t(r.end);
        e->spareWords[0] = int32_t(r.spareWord);
        e->loopStart = r.loopStart;
        e->loopEnd = r.loopEnd;
        e->firstColour = r.firstColour;
        e->secondColour = r.secondColour;
        SetEntrySpeed(e, double(r.speed));
        // The speed is read back from the entry rather than taken from the record, so the
        // unstretched positions below agree with the speed the entry reports. They are truncated:
        // a source start of 1001 at speed 1.5 gives 1501.
        const double speed = GetEntrySpeed(e);
        e->unstretchedLoopStart = r.unstretchedLoopStart;
        e->unstretchedLoopEnd = r.unstretchedLoopEnd;
        e->unstretchedSourceStart = int32_t(std::trunc(r.sourceStart * speed));
        e->unstretchedSourceEnd = int32_t(std::trunc(r.sourceEnd * speed));
        e->playState.pitch = float(r.pitch);
        e->playState.stretchKind = r.stretchKind;
        e->flags2 = r.flags2;
        // Files with the old curve keys do not have their stored switch words used: all bits are
        // cleared, 69, 70 and 71 are set and no curve is active. Later versions take the four
        // words and the active curve as stored.
        if (HasOldCurveKeys(version)) {
            e->curveSwitches.Init(0, 0, 0, 0);
            for (int key : { 69, 70, 71 })
                e->curveSwitches.SetBit(key);
            e->activeCurve = -1;
        } else {
            e->curveSwitches.Init(
                r.curveSwitches[0], r.curveSwitches[1], r.curveSwitches[2], r.curveSwitches[3]);
            e->activeCurve = r.activeCurve;
        }
        e->titleWord = r.titleWord;
        e->stretchWord = r.stretchWord;
        e->sourceProjekt = &source;
        e->groupId = r.groupId;
        e->previousGroupId = uint16_t(r.previousGroupId);
        e->fadeIn = int32_t(r.fadeIn);
        // A fade that does not fit into the object is dropped, not shortened. For an object from
        // 1000 to 5000 a fade-in of 4000 stays, while 4500 would end at 5500 and becomes 0. The
        // sum is formed in 64 bits because start plus fade can exceed 32. Each fade is tested
        // alone, so the two may still overlap.
        if (e->fadeIn < 0 || int64_t(e->start) + e->fadeIn > e->end)
            e->fadeIn = 0;
        e->fadeOut = int32_t(r.fadeOut);
        if (e->fadeOut < 0 || int64_t(e->end) - e->fadeOut < e->start)
            e->fadeOut = 0;
        e->volume = r.volume;
        e->fadeWord = r.fadeWord;
        e->fadeInCurve = uint8_t(r.fadeInCurve);
        e->fadeOutCurve = uint8_t(r.fadeOutCurve);
        // A track number that finds no node falls back to the first track of the source. The
        // choice has to be made before LockSample below, which locks the track picked here.
        ListNode* sourceTrack = NodeAtIndex(&source.tracks, source.trackCount, r.sourceTrackNumber);
        e->sourceTrack = reinterpret_cast<SampleInfo*>(sourceTrack ? sourceTrack : FirstNode(&source.tracks));
        e->flags = r.flags;
        e->lastWords[0] = r.lastWords[0];
        e->lastWords[1] = r.lastWords[1];
        LockSample(e->sourceTrack);
        e->volumeSpare = r.volumeSpare;
        e->tempoWord = r.tempoWord;
        e->rangeWords[0] = r.rangeWords[0];
        e->rangeWords[1] = r.rangeWords[1];
        std::snprintf(e->name, sizeof e->name, "%.29s", r.name.c_str());
        // FIXME: the version-12 rule that attaches visual effects from the
        // program's effects folder comes with the visual-effect objects.
        InsertByStart(track, e);
        return e;
    }

    // One object list. Null when no object was made or the list failed;
    // `failed` tells the two apart.
    PlayListEntry* ReadObjects(Reader& rd, const win::MMCKINFO& list, SampleInfo& track, bool& failed)
    {
        // The object that the chunks after "objc" fill in. It stays null until a record has
        // produced an entry, so those chunks have an effect only when they follow the record.
        PlayListEntry* e = nullptr;
        // True while the chunks belong to a record that was refused. The object is left out and
        // the walk goes on, so one unusable object does not fail the whole file.
        bool skipRest = false;
        std::vector<uint8_t> data;
        const bool ok = WalkChunks(rd.file, list, [&](const win::MMCKINFO& ck) {
            const FOURCC id = ck.ckid;
            if (id == MakeFourCC('o', 'b', 'j', 'c')) {
                uint8_t record[kObjectRecordBytes];
                // The buffer is filled with the default record first, because Over may cover only
                // its beginning.
                StoreObjectRecord(ObjectRecord {}, record);
                if (!rd.Over(ck, record, kObjectRecordBytes))
                    return false;
                ObjectRecord r = LoadObjectRecord(record);
                ProjektInfo* source = SourceOfIndex(r.fileIndex);
                if (!source) {
                    skipRest = true;
                    return true;
                }
                // Looped objects may run past their source and skip this test. For others the
                // range is scaled by the speed, with 1.0 standing in for a speed outside the
                // limits, and the end has one sample of tolerance: with a length of 44100 at speed
                // 1, a source end of 44101 passes and 44102 is refused.
                if (!(r.flags & kEntryLoop)) {
                    const double speed
                        = (r.speed >= kMinEntrySpeed && r.speed <= kMaxEntrySpeed) ? r.speed : 1.0;
                    if (std::trunc(r.sourceStart * speed) > source->length
                        || std::trunc(r.sourceEnd * speed) - 1 > source->length) {
                        TwoRequesterId(1823, 1827, 1948);
                        skipRest = true;
                        return true;
                    }
                }
                // A value of -1 means that the record gives no unstretched loop point, so the
                // ordinary loop point is used for it.
                if (r.unstretchedLoopStart == -1)
                    r.unstretchedLoopStart = r.loopStart;
                if (r.unstretchedLoopEnd == -1)
                    r.unstretchedLoopEnd = r.loopEnd;
                e = CreateObjectFromRecord(track, r, *source, rd.version);
                skipRest = e == nullptr;
                return true;
            }
            // Zeroed, so a short id chunk gives 0 for the second number. Both kinds of chunk are
            // read even without an object, but the numbers are stored only if there is one.
            uint8_t ids[kIdRecordBytes] = {};
            if (id == MakeFourCC('h', 'c', 'i', 'n') || id == MakeFourCC('u', 's', 'g', 'r')) {
                if (!rd.Over(ck, ids, kIdRecordBytes))
                    return false;
                if (e && id == MakeFourCC('h', 'c', 'i', 'n')) {
                    e->objectId = GetI32(ids, 0);
                    e->chapterExtra = GetI32(ids, 4);
                } else if (e) {
                    e->linkId = GetI32(ids, 0);
                    e->linkKind = GetI32(ids, 4);
                }
                return true;
            }
            // From here on each branch writes into `e`, so this test must stay ahead of them. The
            // chunks of a refused object are stepped over without being read.
            if (!e || skipRest)
                return true;
            if (id == MakeFourCC('o', 'e', 'f', 'f')) {
                uint8_t record[kPictureSettingsBytes] = {};
                if (!rd.Over(ck, record, sizeof record))
                    return false;
                ApplyPictureSettings(*e, record);
            } else if (id == MakeFourCC('o', 'e', 'f', 'a')) {
                uint8_t record[kEffectValuesBytes];
                // The buffer starts with the object's present values, so applying it after a short
                // read leaves the values beyond the chunk's end as they were. The switches below
                // work the same way.
                FillEffectValues(*e, record);
                if (!rd.Over(ck, record, sizeof record))
                    return false;
                ApplyEffectValues(*e, record, rd.version);
            } else if (id == MakeFourCC('o', 'e', 'f', 'c')) {
                uint8_t record[kEffectSwitchesBytes];
                FillEffectSwitches(*e, record);
                if (!rd.Over(ck, record, sizeof record))
                    return false;
                ApplyEffectSwitches(*e, record);
            } else if (id == MakeFourCC('t', 'i', 't', 'l')) {
                uint8_t record[kTitleRecordBytes] = {};
                if (!rd.Over(ck, record, sizeof record))
                    return false;
                Video().ReadTitleRecord(*e, record);
            } else if (id == MakeFourCC('t', 't', 'x', 't')) {
                if (!rd.All(ck, data))
                    return false;
                Video().ReadTitleText(*e, data);
            } else if (id == MakeFourCC('o', 't', 'r', 'n')) {
                uint8_t record[kTransitionRecordBytes] = {};
                if (!rd.Over(ck, record, sizeof record))
                    return false;
                e->sourceTempo = GetF32(record, 0);
                e->transitionWord = GetI32(record, 4);
            } else if (id == win::FOURCC_LIST && ck.fccType == MakeFourCC('A', 'U', 'F', 'X')) {
                if (!rd.All(ck, data))
                    return false;
                Effects().ReadObjectAudioFx(*e, data);
            } else if (id == MakeFourCC('n', 'o', 'd', 'x') || id == MakeFourCC('o', 'b', 'd', 'x')) {
                if (!rd.All(ck, data))
                    return false;
                // Two chunk types can carry the graph and the first one read wins; a later one is
                // read from the file but not applied.
                if (!e->plugInGraph)
                    Effects().ReadPlugInGraph(&e->plugInGraph, 5, data);
            } else if (id == MakeFourCC('o', 'r', 'u', 'l') || id == MakeFourCC('o', 'r', 'u', 'p')) {
                // One buffer serves both record kinds, so kCurvePointBytes must not be smaller
                // than kCurveRecordBytes. The curve key lies at byte 16 of a point and at byte 0
                // of a curve.
                uint8_t record[kCurvePointBytes];
                const bool point = id == MakeFourCC('o', 'r', 'u', 'p');
                if (point)
                    StoreCurvePointRecord(CurvePointRecord {}, record);
                else
                    StoreCurveRecord(CurveRecord {}, record);
                if (!rd.Over(ck, record, point ? kCurvePointBytes : kCurveRecordBytes))
                    return false;
                // Old keys are converted before the range test, so the test sees the current
                // numbering. A key outside the range skips the chunk without failing the load.
                int32_t key = GetI32(record, point ? 16 : 0);
                if (HasOldCurveKeys(rd.version))
                    key = ConvertOldCurveKey(key);
                if (key < 0 || key >= kEffectParameterCount)
                    return true;
                RubberCurve* curve = FindRubberCurve(e, key, true);
                if (!point) {
                    if (curve)
                        curve->furtherWord = LoadCurveRecord(record).furtherWord;
                    return true;
                }
                const CurvePointRecord p = LoadCurvePointRecord(record);
                const double span = double(e->sourceEnd) - double(e->sourceStart);
                // The place of the point within the source range: for a source from 1000 to 5000,
                // position 2000 gives 1000 / 4000 = 0.25. An empty range gives 0 instead of a
                // division by zero, and a stored relative position above 0 takes precedence over
                // the computed one.
                double relative = span != 0.0 ? (double(int32_t(p.position)) - e->sourceStart) / span : 0.0;
                if (p.relativePosition > 0.0)
                    relative = p.relativePosition;
                // FIXME: points are appended in file order; the sorting
                // insertion of the curve editing takes over once the engine
                // can reach it.
                AppendRubberPoint(curve, int32_t(p.position), p.value, p.state, relative);
            } else if (id == MakeFourCC('o', 'c', 'm', 'c')) {
                // An empty chunk is passed over before the allocation, so the object does not get
                // a colour table that nothing has filled.
                if (ck.cksize == 0)
                    return true;
                if (!e->colourTable)
                    e->colourTable = static_cast<uint8_t*>(
                        MyGlobalAllocMemPtr(kEntryColourTableBytes, kMemPictureEffectTable));
                return e->colourTable && rd.Over(ck, e->colourTable, kColourTableBytes);
            } else if (id == MakeFourCC('s', 'f', 'n', 'm')) {
                if (ck.cksize == 0)
                    return true;
                // Zeroed and read one byte short of its size, so the text is terminated even when
                // the chunk fills the whole field.
                char text[kObjectTextBytes] = {};
                if (!rd.Over(ck, reinterpret_cast<uint8_t*>(text), kObjectTextBytes - 1))
                    return false;
                SetEntryText(e, text);
            } else if (id == MakeFourCC('o', 's', 'p', 'i')) {
                if (!e->auxRecord)
                    e->auxRecord = MyGlobalAllocMemPtr(kEntryAuxRecordBytes, kEntryAuxRecordMemType);
                // If the allocation or the read fails, or the chunk is empty, the record is
                // released and the pointer cleared before the load is given up, so the entry does
                // not keep a partly filled record.
                if (!e->auxRecord || ck.cksize == 0
                    || !rd.Over(ck, static_cast<uint8_t*>(e->auxRecord), kAuxRecordBytes)) {
                    if (e->auxRecord)
                        MyGlobalFreeMem(e->auxRecord, kEntryAuxRecordBytes, kEntryAuxRecordMemType);
                    e->auxRecord = nullptr;
                    return false;
                }
            }
            // "vfx " and "mcin" need the frame rendering and the
            // disc-authoring library; the older "AUFX" state table needs the
            // effects. FIXME: they are read once those register.
            return true;
        });
        failed = !ok;
        // The division waits until the walk is over, because the curve points are placed by
        // comparing file positions with the source range, and both must be at the file's rate for
        // that. It is an integer division: 44101 becomes 22050.
        if (e && rd.halved) {
            e->sourceStart /= 2;
            e->sourceEnd /= 2;
            e->start /= 2;
            e->end /= 2;
            e->spareWords[0] /= 2;
            e->loopStart /= 2;
            e->loopEnd /= 2;
        }
        return ok ? e : nullptr;
    }

    bool ReadTrack(Reader& rd, const win::MMCKINFO& list, SampleInfo& track)
    {
        // The mixer settings are addressed as bytes, so that the equaliser, compressor and echo
        // chunks can be read straight into place. A short chunk leaves the remaining bytes of its
        // block as they were.
        auto* mix = reinterpret_cast<uint8_t*>(track.mixSettings);
        const bool ok = WalkChunks(rd.file, list, [&](const win::MMCKINFO& ck) {
            const FOURCC id = ck.ckid;
            if (id == MakeFourCC('t', 'r', 'c', 'i')) {
                uint8_t record[kTrackSettingsBytes];
                // The defaults are taken from the track itself, so fields that a shorter record
                // lacks keep the track's own settings.
                DefaultTrackSettings(track, record);
                if (!rd.Over(ck, record, kTrackSettingsBytes))
                    return false;
                ApplyTrackSettings(track, record, rd.version);
            } else if (id == MakeFourCC('t', 'e', 'q', '1') || id == MakeFourCC('t', 'e', 'q', '2')
                || id == MakeFourCC('t', 'e', 'q', '3')) {
                // The fourth character of a chunk id sits in its highest byte. For "teq2" this
                // gives '2' - '1' = 1, so the data lands one band size behind the start of the
                // equaliser settings.
                const int band = int((id >> 24) & 0xFF) - '1';
                return rd.Over(
                    ck, mix + kMixEqualiserOffset + band * kEqualiserBandBytes, kEqualiserBandBytes);
            } else if (id == MakeFourCC('t', 'c', 'm', 'p')) {
                return rd.Over(ck, mix + kMixCompressorOffset, kCompressorBytes);
            } else if (id == MakeFourCC('t', 'e', 'c', 'o')) {
                return rd.Over(ck, mix + kMixEchoOffset, kEchoBytes);
            } else if (id == win::FOURCC_LIST && ck.fccType == MakeFourCC('o', 'b', 'j', 's')) {
                // A null result alone does not tell whether an object was merely left out or the
                // list could not be read; only the second case ends the track.
                bool failed = false;
                PlayListEntry* e = ReadObjects(rd, ck, track, failed);
                if (failed)
                    return false;
                // The sample flags are compared for equality and not tested for a bit, so a track
                // with any further flag set does not qualify.
                if (e && e->sourceTrack && e->sourceTrack->sampleFlags == kSamplePicture
                    && e->sourceProjekt->picture)
                    e->flags4 |= 0x10000000;
            }
            // FIXME: the track's plug-in graph ("tdrx") is read once the
            // track record holds one.
            return true;
        });
        track.state |= 0x1;
        return ok;
    }

    bool ReadSlideshowHeader(Reader& rd, const win::MMCKINFO& ck, int32_t windowFlag)
    {
        SlideshowHeader defaults;
        // The program's present frame rate goes in as the default, so a header too short to hold
        // one leaves that rate in force when it is applied at the end.
        defaults.frameRate = Video().ProgramFrameRate();
        uint8_t record[kSlideshowHeaderBytes];
        StoreSlideshowHeader(defaults, record);
        if (!rd.Over(ck, record, kSlideshowHeaderBytes))
            return false;
        SlideshowHeader header = LoadSlideshowHeader(record);
        // An unknown version only brings up a message and the load continues, while too many
        // tracks end it.
        if (!IsKnownVersion(header.version))
            MessageBoxId(17, ui::MB_OK | ui::MB_ICONEXCLAMATION);
        if (!CheckTrackCount(header.trackCount))
            return false;
        // Once a project exists, a further header is still checked but creates nothing.
        if (rd.project)
            return true;
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        const std::string folder = GetFolderOfPath(rd.path);
        const std::string name = GetFileNameOfPath(rd.path);
        info.length = int32_t(header.length);
        info.bits = 16;
        info.sampleFlags = kSampleInMemory;
        info.tracks = header.trackCount;
        // These are pointers into the local strings, which therefore have to outlive the
        // OpenNewDocument call below.
        info.name = name.c_str();
        info.folder = folder.c_str();
        info.kind = kProjektSlideshow;
        info.windowFlag = windowFlag;
        info.rate = header.rate;
        info.presetIndex = header.presetIndex;
        // A file at 22050 or less switches the program's half-rate option on but is itself loaded
        // unchanged. With the option already on, a file at 44100 is loaded at 22050 with half its
        // length, and `halved` tells the later readers to scale their positions.
        if (header.rate <= 22050)
            Settings().Flags |= kOptionHalfRate;
        rd.halved = (Settings().Flags & kOptionHalfRate) && header.rate > 22050;
        if (rd.halved) {
            info.length /= 2;
            info.rate /= 2;
        }
        GlobalNewProjekt = &info;
        Editing().OpenNewDocument();
        ProjektInfo* project = GlobalCreatedProjekt;
        GlobalNewProjekt = nullptr;
        GlobalCreatedProjekt = nullptr;
        // Without a project the walk may continue: plain chunks are skipped, the first list makes
        // ReadTopChunk fail, and the result of the load is null either way.
        if (!project)
            return true;
        rd.project = project;
        // The object, track and curve readers interpret their records by this version, which is
        // why the header has to be read before them.
        rd.version = header.version;
        project->fileTypeId = header.version;
        project->arrangerMode = header.arrangerMode;
        project->viewCount = 1;
        project->showGrid = 0;
        project->currentView = 0;
        rd.trackCursor = reinterpret_cast<SampleInfo*>(FirstNode(&project->tracks));
        Editing().FlagActiveTrackView(project);
        Editing().ResetRangeAndViews(project);
        // A rate outside these limits is ignored and the program keeps the one it has.
        if (header.frameRate > 1.0 && header.frameRate < 500.0)
            Video().SetProgramFrameRate(header.frameRate);
        return true;
    }

    bool ReadRanges(Reader& rd, const win::MMCKINFO& list)
    {
        return WalkChunks(rd.file, list, [&](const win::MMCKINFO& ck) {
            if (ck.ckid != MakeFourCC('r', 'n', 'g', 'e'))
                return true;
            uint8_t record[kRangeRecordBytes];
            // As with the objects, default values lie under the record for files that store fewer
            // fields.
            StoreRangeRecord(RangeRecord {}, record);
            if (!rd.Over(ck, record, kRangeRecordBytes))
                return false;
            const RangeRecord r = LoadRangeRecord(record);
            PlayListEntry* e = Editing().NewRangeEntry(
                rd.project, int32_t(r.start), int32_t(r.end), r.lowerBound, r.upperBound, r.name.c_str());
            if (e) {
                e->firstColour = r.firstColour;
                e->volumeSpare = r.volumeSpare;
                e->tempoWord = r.tempoWord;
                e->rangeWords[0] = r.rangeWords[0];
                e->rangeWords[1] = r.rangeWords[1];
                e->rangeFlags = r.rangeFlags;
                e->loopStart = r.loopStart;
            }
            return true;
        });
    }

    bool ReadMarkers(Reader& rd, const win::MMCKINFO& list)
    {
        // The marker to which the following id chunks belong. It becomes null when a marker could
        // not be made, so that its ids are dropped and do not end up on the marker before.
        PlayListEntry* last = nullptr;
        return WalkChunks(rd.file, list, [&](const win::MMCKINFO& ck) {
            if (ck.ckid == MakeFourCC('c', 'r', 's', 'r')) {
                uint8_t record[kMarkerRecordBytes];
                StoreMarkerRecord(MarkerRecord {}, record);
                if (!rd.Over(ck, record, kMarkerRecordBytes))
                    return false;
                const MarkerRecord m = LoadMarkerRecord(record);
                last = Editing().NewCursorEntry(rd.project, int32_t(m.position), m.name.c_str(), nullptr);
                if (!last)
                    return true;
                last->flags = uint32_t(m.flags);
                std::snprintf(last->markerText, sizeof last->markerText, "%s", m.text.c_str());
                last->markerKind = m.kind;
                // The markers "S" and "E", in either case, also set the limits of the marked
                // range, which is kept in the project apart from the marker list.
                if (strcasecmp(m.name.c_str(), "S") == 0)
                    rd.project->markedRange.start = int32_t(m.position);
                else if (strcasecmp(m.name.c_str(), "E") == 0)
                    rd.project->markedRange.end = int32_t(m.position);
            } else if (ck.ckid == MakeFourCC('h', 'c', 'i', 'n')
                || ck.ckid == MakeFourCC('u', 's', 'g', 'r')) {
                uint8_t ids[kIdRecordBytes] = {};
                if (!rd.Over(ck, ids, kIdRecordBytes))
                    return false;
                if (last && ck.ckid == MakeFourCC('h', 'c', 'i', 'n')) {
                    last->objectId = GetI32(ids, 0);
                    last->chapterExtra = GetI32(ids, 4);
                } else if (last) {
                    last->linkId = GetI32(ids, 0);
                    last->linkKind = GetI32(ids, 4);
                }
            }
            return true;
        });
    }

    bool ReadFileTable(Reader& rd, const win::MMCKINFO& list)
    {
        std::vector<SourceEntry> table;
        const bool ok = WalkChunks(rd.file, list, [&](const win::MMCKINFO& ck) {
            if (ck.ckid != MakeFourCC('f', 'i', 'l', 'e'))
                return true;
            std::vector<uint8_t> record(kSourceEntryBytes, 0);
            if (!rd.Over(ck, record.data(), kSourceEntryBytes))
                return false;
            // The position in this vector is the index that object records refer to, so only
            // "file" chunks may add to it.
            table.push_back(LoadSourceEntry(record.data()));
            return true;
        });
        // Matching waits for the complete table. Until it has run, the wave projects hold no
        // index, and an object list read earlier would find no source.
        if (ok)
            ResolveFileTable(table);
        return ok;
    }

    // Master records and graphs, kept raw until their subsystems read them.
    bool KeepMasterChunk(Reader& rd, const win::MMCKINFO& ck, size_t recordSize)
    {
        std::vector<uint8_t> data;
        // A fixed size pads a short chunk with zeros to the full record; a size of 0 means that
        // the chunk has no fixed length and is taken whole.
        if (recordSize > 0) {
            data.assign(recordSize, 0);
            if (!rd.Over(ck, data.data(), recordSize))
                return false;
        } else if (!rd.All(ck, data)) {
            return false;
        }
        CarriedChunks* holder = AsCarriedChunks(rd.project->carriedChunks);
        const bool empty = std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0; });
        // A fixed record of zeros alone does not cause a holder to be created. Once there is one,
        // such a record is stored like any other.
        if (!holder && empty && recordSize > 0)
            return true;
        if (!holder)
            rd.project->carriedChunks = holder = CreateCarriedChunks();
        // Lists share the id LIST, so their type is passed along to tell them apart; for plain
        // chunks it is 0.
        SetCarriedChunk(*holder, ck.ckid, ck.ckid == win::FOURCC_LIST ? ck.fccType : 0, data);
        return true;
    }

    // Gives the record size for the five bands of both equaliser kinds and for the compressor. The
    // result 0 tells ReadTopChunk that the id is none of these.
    size_t MasterRecordSize(FOURCC id)
    {
        for (char band = '1'; band <= '5'; ++band) {
            if (id == MakeFourCC('t', 'e', 'q', band))
                return kEqualiserBandBytes;
            if (id == MakeFourCC('t', 'p', 'q', band))
                return kParametricBandBytes;
        }
        return id == MakeFourCC('c', 'o', 'm', 'p') ? kCompressorBytes : 0;
    }

    // Sends one chunk of the form to its reader. A list met before the header fails the load,
    // since it has no project to go into, whereas other chunks at that point are ignored, as are
    // ids not known here.
    bool ReadTopChunk(Reader& rd, const win::MMCKINFO& ck, int32_t windowFlag)
    {
        const FOURCC id = ck.ckid;
        if (id == MakeFourCC('S', 'V', 'I', 'P'))
            return ReadSlideshowHeader(rd, ck, windowFlag);
        if (id == win::FOURCC_LIST) {
            if (!rd.project)
                return false;
            const FOURCC type = ck.fccType;
            if (type == MakeFourCC('t', 'r', 'k', 's')) {
                return WalkChunks(rd.file, ck, [&](const win::MMCKINFO& sub) {
                    if (sub.ckid != win::FOURCC_LIST || sub.fccType != MakeFourCC('t', 'r', 'c', 'k')
                        || !rd.trackCursor)
                        return true;
                    SampleInfo* track = rd.trackCursor;
                    // The cursor moves on before the track is read. After the last track it is
                    // null, and further track lists are skipped without an error.
                    rd.trackCursor = reinterpret_cast<SampleInfo*>(NextNode(&track->node));
                    return ReadTrack(rd, sub, *track);
                });
            }
            if (type == MakeFourCC('r', 'n', 'g', 's'))
                return ReadRanges(rd, ck);
            if (type == MakeFourCC('c', 'r', 's', 's'))
                return ReadMarkers(rd, ck);
            if (type == MakeFourCC('p', 'h', 'y', 's'))
                return ReadFileTable(rd, ck);
            if (type == MakeFourCC('A', 'U', 'F', 'X'))
                return KeepMasterChunk(rd, ck, 0);
            // FIXME: object lists directly in the form (object files) are
            // read once the take and preset files are built.
            return true;
        }
        if (!rd.project)
            return true;
        if (id == MakeFourCC('P', 'R', 'O', 'I')) {
            uint8_t record[kProjektRecordBytes];
            // The record is prepared from the project as the header created it, so a short chunk
            // leaves the remaining settings unchanged.
            DefaultProjektRecord(*rd.project, record);
            if (!rd.Over(ck, record, kProjektRecordBytes))
                return false;
            ApplyProjektRecord(*rd.project, record, rd.halved);
            rd.project->hasFileName = 1;
            if (rd.project->kind == kProjektSlideshow)
                CreateUndoProjekt(rd.project);
            return true;
        }
        if (id == MakeFourCC('o', 'f', 'n', 'm')) {
            uint8_t name[kOriginNameBytes] = {};
            // One byte less than the buffer is read, so the zeroed last byte ends the name.
            if (!rd.Over(ck, name, kOriginNameBytes - 1))
                return false;
            CopyFieldText(
                rd.project->originFileName, sizeof rd.project->originFileName, name, 0, kOriginNameBytes);
            return true;
        }
        if (id == MakeFourCC('m', 'p', 'r', 'i')) {
            uint8_t block[kStoredBlockBytes] = {};
            if (!rd.Over(ck, block, kStoredBlockBytes))
                return false;
            // The block names its own slot in its second word. The range test has to precede the
            // use as an array index; a slot outside the array skips the block.
            const int32_t slot = GetI32(block, 4);
            if (slot < 0 || slot >= kProjektStoredBlockCount)
                return true;
            // A reference to the project's pointer, so that a new allocation is stored there
            // directly. A second block for the same slot reuses the memory and overwrites the
            // first.
            void*& target = rd.project->storedBlocks[slot];
            if (!target)
                target = MyGlobalAllocMemPtr(kProjektStoredBlockBytes, kProjektStoredBlockMemType);
            if (target)
                std::memcpy(target, block, kStoredBlockBytes);
            return true;
        }
        if (const size_t size = MasterRecordSize(id); size > 0)
            return KeepMasterChunk(rd, ck, size);
        if (id == MakeFourCC('m', 'd', 'r', 'x') || id == MakeFourCC('q', '1', 'd', 'x')
            || id == MakeFourCC('q', '2', 'd', 'x'))
            return KeepMasterChunk(rd, ck, 0);
        // FIXME: "SHDP", "SRAP", "HOVN", "data", "SOBJ", "STFX", "SCOI" and
        // "MAFX" are read once wave projects, object files and effect files
        // are saved and loaded here.
        return true;
    }

    bool IsSlideshowPath(const std::string& path)
    {
        const std::string extension = SplitPath(path).extension;
        return strcasecmp(extension.c_str(), ".dsq") == 0;
    }

    // Both folders pass through NativeFolder and the comparison ignores case, so "C:\Shows\" and
    // "/shows" count as the same place.
    ProjektInfo* FindSlideshowByPath(const std::string& folder, const std::string& name)
    {
        for (ListNode* node = FirstNode(&Engine()->slideshows); node; node = NextNode(node)) {
            auto* project = reinterpret_cast<ProjektInfo*>(node);
            if (strcasecmp(project->name, name.c_str()) == 0
                && strcasecmp(NativeFolder(project->folder).c_str(), NativeFolder(folder).c_str()) == 0)
                return project;
        }
        return nullptr;
    }

} // namespace

int32_t MaxTracks() { return kMaxSlideshowTracks; }

// Tests the upper limit only and shows the message itself, so a caller just has to stop when it
// gets false.
bool CheckTrackCount(int32_t trackCount)
{
    if (trackCount <= MaxTracks())
        return true;
    MessageBoxId(2008, ui::MB_OK | ui::MB_ICONSTOP);
    return false;
}

// Returns the project, or null if the form is not found, a chunk fails or no project was made. The
// file stays open in every case; LoadProjekt closes it.
ProjektInfo* ReadProjektFile(const std::string& path, win::HMMIO file, int32_t windowFlag)
{
    // FIXME: a fresh group id (NewGroupId of the range editing) is given to
    // grouped objects here once the engine can reach it; until then objects
    // keep the group ids of the file.
    Reader rd { file, path };
    // The size is needed by Reader::All to recognise chunks that claim to run past the end. The
    // seek back to the start must follow, because the search for the form begins at the current
    // position.
    rd.fileSize = win::mmioSeek(file, 0, win::MMIO_SEEK_END);
    win::mmioSeek(file, 0, win::MMIO_SEEK_SET);
    win::MMCKINFO form;
    // With MMIO_FINDRIFF the type is an input: the descend looks for a RIFF chunk of this type.
    form.fccType = kPrdl;
    if (win::UINT error = win::mmioDescend(file, &form, nullptr, win::MMIO_FINDRIFF)) {
        // The file is searched again for an effects form. If it is one, null is returned without a
        // message; otherwise the error of the first search is shown.
        win::mmioSeek(file, 0, win::MMIO_SEEK_SET);
        win::MMCKINFO effects;
        effects.fccType = MakeFourCC('A', 'U', 'F', 'X');
        if (win::mmioDescend(file, &effects, nullptr, win::MMIO_FINDRIFF) != 0)
            ShowMMIOError(error);
        return nullptr;
    }
    const bool ok
        = WalkChunks(file, form, [&](const win::MMCKINFO& ck) { return ReadTopChunk(rd, ck, windowFlag); });
    if (!ok)
        return nullptr;
    if (win::UINT error = win::mmioAscend(file, &form, 0)) {
        ShowMMIOError(error);
        return nullptr;
    }
    // FIXME: the video monitor is shown for a slideshow with visual objects
    // and the view gets the focus once the shell registers them.
    return rd.project;
}

ProjektInfo* LoadProjekt(const std::string& path, int32_t windowFlag, bool addToDisc)
{
    // FIXME: the file type comes from the import registry (GetFileTypeId)
    // once media import builds it; until then the extension decides.
    if (!IsSlideshowPath(path)) {
        MessageBoxId(1850, ui::MB_OK | ui::MB_ICONSTOP);
        return nullptr;
    }
    std::string folder = GetFolderOfPath(path);
    std::string name = GetFileNameOfPath(path);
    const std::string originalName = name;
    // Two open slideshows may not share folder and name. The question repeats until the chosen
    // pair is free, and declining it or cancelling the dialog gives up the load. Only the names
    // change here; the data still comes from `path`.
    while (FindSlideshowByPath(folder, name)) {
        if (TwoRequesterText(FormatTableText(5273, name.c_str()).c_str(), 5274, 1948) != 1)
            return nullptr;
        std::string chosen;
        if (!FileDialogById(chosen, 1860, &folder, &name, 1844, 0))
            return nullptr;
        SetExtDSQ(chosen, false);
        folder = GetFolderOfPath(chosen);
        name = GetFileNameOfPath(chosen);
    }
    win::HMMIO file = MioOpenCopy(path, win::MMIO_READ, true);
    if (!file)
        return nullptr;
    // Clears the indices left by an earlier load. Without this, ResolveFileTable would pass over
    // those projects and SourceOfIndex could return a source belonging to another file's table.
    for (ListNode* node = FirstNode(&Engine()->waveProjekts); node; node = NextNode(node))
        reinterpret_cast<ProjektInfo*>(node)->fileTableIndex = -1;
    ProjektInfo* project = ReadProjektFile(path, file, windowFlag);
    if (project) {
        // FIXME: the path goes to the recent files and the disc project
        // once the shell and the disc bridge register them.
        (void)addToDisc;
        UpdateGridDisplay(project);
        // The header names the project after `path`, so a name chosen in the dialog has to be put
        // in once the read is done.
        if (strcasecmp(project->name, name.c_str()) != 0 || name != originalName) {
            RenameProjekt(project, name.c_str());
            std::snprintf(project->folder, sizeof project->folder, "%s", folder.c_str());
        }
    }
    // Reached after a failed read as well, so the handle is closed on both outcomes.
    MioClose(file);
    return project;
}

} // namespace vistrel
