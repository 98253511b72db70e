/*
 * Turns the chunks of a track list into track settings and playlist objects. ReadTrack handles one
 * track and hands its object lists to ReadObjectList, which ReadObjects also opens to other
 * callers. In an object list the core record makes the object and the chunks after it refine the
 * latest one made, so their order matters. Sources must carry their file table numbers before any
 * object list is read, because objects find them by number. A chunk handler returns false for a
 * failed read and true for a chunk it does not know or cannot apply. The Reader carries the
 * version, the project, the halving and the note of lost effects.
 */
#include "engine/projectfile/LoadSaveChunks.h"
#include "engine/projectfile/ObjectFiles.h"

#include "engine/core/EngineState.h"
#include "engine/core/Memory.h"
#include "engine/core/Messages.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/ProjectFileChunks.h"
#include "engine/projectfile/ProjectFileChunksCarried.h"
#include "engine/projectfile/ProjectFileFormat.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/RubberListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/AudioService.h"
#include "engine/services/EffectsService.h"
#include "engine/services/PicturesService.h"
#include "engine/services/PublishingService.h"
#include "engine/services/VideoService.h"
#include "platform/ByteOrder.h"
#include "platform/ui/Requesters.h"

#include <strings.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// Reading the tracks of a project file and the object lists on them, and
// building each object from its core record.

namespace vistrel::projectfile {

namespace {

    using win::FOURCC;
    using win::MakeFourCC;

    // The chunk's data reaches past the end of the file: its size is damaged.
    bool RunsPastTheFile(const Reader& rd, const win::MMCKINFO& ck)
    {
        // The sum is taken in 64 bits because a damaged size could wrap in 32: offset 100 and size
        // 0xFFFFFFFF give 4294967395 here, where 32 bits would give 99 and pass.
        return int64_t(ck.dwDataOffset) + int64_t(ck.cksize) > rd.fileSize;
    }

    // Whether a visual effect's media file lies in the program's folder of
    // slide and transition effects: such an effect read from a current file
    // is a transition between its neighbours. The folder counts only with
    // 2 to 259 characters and is compared without its final separator.
    bool LiesInTransitionFolder(const char* mediaFile)
    {
        std::string folder = Settings().SlideDirectory;
        if (folder.size() < 2 || folder.size() > 259)
            return false;
        // With the separator gone, the character after the folder's part must itself be a
        // separator. For the folder "/fx/", "/fx/wipe.avi" matches, while "/fxold/wipe.avi" does
        // not, since an "o" follows "/fx".
        if (folder.back() == '/' || folder.back() == '\\')
            folder.pop_back();
        // The length test comes first: it makes sure that a character stands at index
        // folder.size() before that character is read. Case is ignored, and either kind of
        // separator will do.
        return std::strlen(mediaFile) > folder.size()
            && strncasecmp(mediaFile, folder.c_str(), folder.size()) == 0
            && (mediaFile[folder.size()] == '/' || mediaFile[folder.size()] == '\\');
    }

    // Adds a point in position order, after the points of the same position.
    void AddPointSorted(RubberCurve* curve, int32_t position, int32_t value, int32_t state, double relative)
    {
        // The point is made first and moved afterwards, so the search below has to stop at the
        // point itself. Without memory for a point the curve stays as it is.
        RubberListEntry* point = AppendRubberPoint(curve, position, value, state, relative);
        if (!point)
            return;
        // The search relies on the points before the new one being sorted already, and ends at the
        // first later position. With points at 10, 20, 20 and 30, a new 20 gets the second 20 as
        // its predecessor and moves in front of the 30.
        ListNode* after = nullptr;
        for (ListNode* node = FirstNode(&curve->points); node && node != &point->node; node = NextNode(node))
            if (reinterpret_cast<RubberListEntry*>(node)->position <= position)
                after = node;
            else
                break;
        // Points that come in position order, the usual case in a sorted list, are in their place
        // already and need no move.
        if (PrevNode(&point->node) == after)
            return;
        RemoveNode(&point->node, &curve->pointCount);
        InsertNode(&curve->points, &point->node, after, &curve->pointCount);
    }

    // A track's plug-in graph, kept by the project under the track's number
    // until tracks hold graphs of their own.
    bool KeepTrackGraph(Reader& rd, const win::MMCKINFO& ck, const SampleInfo& track)
    {
        std::vector<uint8_t> data;
        if (!rd.All(ck, data))
            return false;
        // An empty chunk holds no graph: it counts as read, and nothing is kept for it.
        if (data.empty())
            return true;
        // Playback is offered the graph first. Only data it does not take is carried with the
        // project.
        if (Audio().ReadTrackPlugInGraph(rd.project, const_cast<SampleInfo*>(&track), data))
            return true;
        CarriedChunks* holder = AsCarriedChunks(rd.project->carriedChunks);
        if (!holder)
            rd.project->carriedChunks = holder = CreateCarriedChunks();
        // The graph chunks of different tracks share one chunk id, so the track number goes into
        // the key. Without it the graph of one track could not be told from that of another.
        SetCarriedChunk(*holder, ck.ckid, TrackGraphKey(track.trackNumber), data);
        return true;
    }

    // "vfx ": a fresh call record for the object's visual effect, and the
    // plug-in data blob the chunk holds. The blob's own length word is
    // trusted only when it covers at least itself and lies within the chunk;
    // otherwise the object keeps its record without a blob.
    bool ReadVisualEffectChunk(Reader& rd, const win::MMCKINFO& ck, PlayListEntry& e)
    {
        std::vector<uint8_t> data;
        if (!rd.All(ck, data))
            return false;
        // An earlier record is given up first, its plug-in data before the block that leads to it.
        // The pointer is cleared at once, so that the object does not point to freed memory when
        // the allocation below fails.
        if (e.pictureBlock) {
            Video().FreeVideoFxPlugInData(e.pictureBlock);
            MyGlobalFreeMem(e.pictureBlock, kEntryPictureBlockBytes, kMemPictureBlock);
            e.pictureBlock = nullptr;
        }
        void* block = MyGlobalAllocMemPtr(kEntryPictureBlockBytes, kMemPictureBlock);
        // Lack of memory costs the object its effect record but does not fail the load.
        if (!block)
            return true;
        std::memset(block, 0, size_t(kEntryPictureBlockBytes));
        Video().InitVideoFxCall(block);
        e.pictureBlock = block;
        if (data.size() < 4)
            return true;
        // The length counts its own four bytes, and the blob is handed on with them. In a chunk of
        // 100 bytes a length of 60 passes on the first 60 bytes; a length of 3 or 200 passes on
        // nothing.
        const uint32_t length = LoadLe32(data.data());
        if (length >= 4 && length <= data.size())
            Video().ReadVideoFxPlugInData(block, std::span(data.data(), length));
        return true;
    }

    // Finds the source with this file table number, or null. A negative number never matches:
    // LoadProjekt sets the numbers of all open sources to -1 before a load, so -1 means that a
    // source is not in the file's table.
    ProjektInfo* SourceOfIndex(int32_t index)
    {
        if (index < 0)
            return nullptr;
        for (ListNode* node = FirstNode(&Engine()->waveProjekts); node; node = NextNode(node))
            if (reinterpret_cast<ProjektInfo*>(node)->fileTableIndex == index)
                return reinterpret_cast<ProjektInfo*>(node);
        return nullptr;
    }

    // Links the object after the last object that starts no later, so that
    // objects of equal start keep their file order.
    void InsertByStart(SampleInfo& track, PlayListEntry* entry)
    {
        // The walk goes through the whole list instead of stopping at the first later object. With
        // starts 0, 50, 50 and 80, a new object at 50 goes behind the second 50.
        ListNode* after = nullptr;
        for (ListNode* node = FirstNode(&track.playList); node; node = NextNode(node))
            if (reinterpret_cast<PlayListEntry*>(node)->start <= entry->start)
                after = node;
        // When no object starts as early as the new one, the list head stands in for the
        // predecessor, which puts the new object at the front.
        InsertNode(&track.playList, &entry->node,
            after ? after : reinterpret_cast<ListNode*>(&track.playList), &track.entryCount);
    }

    // Builds an object from a record whose positions and loop defaults ReadObjectList has already
    // adjusted, and links it into the track. Null means that no object was made and the track is
    // unchanged; the caller then skips the chunks that would have refined it.
    PlayListEntry* CreateObjectFromRecord(
        SampleInfo& track, const ObjectRecord& r, ProjektInfo& source, int32_t version)
    {
        // Track numbers count from zero, so 1 is the source's second track. No object is made for
        // it when the first track holds its samples in memory or in a file.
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
        // The speed is read back after it was set, so that the unstretched positions follow from
        // the speed the object really holds and not from the file's number.
        const double speed = GetEntrySpeed(e);
        e->unstretchedLoopStart = r.unstretchedLoopStart;
        e->unstretchedLoopEnd = r.unstretchedLoopEnd;
        // The fraction is cut off, not rounded: a source start of 1001 at speed 1.5 is 1501.5 and
        // becomes 1501.
        e->unstretchedSourceStart = int32_t(std::trunc(r.sourceStart * speed));
        e->unstretchedSourceEnd = int32_t(std::trunc(r.sourceEnd * speed));
        e->playState.pitch = float(r.pitch);
        e->playState.stretchKind = r.stretchKind;
        e->flags2 = r.flags2;
        // Files with old curve keys do not hand over their switch words. All switches are cleared
        // except 69, 70 and 71, and no curve is active. The keys of their curve chunks are
        // converted one by one in ReadObjectList.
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
        // A fade that is negative or longer than the object is dropped, not shortened. For an
        // object from 100 to 500, a fade-in of 400 stays and one of 401 becomes 0. The sum is
        // taken in 64 bits so that a damaged length cannot overflow.
        if (e->fadeIn < 0 || int64_t(e->start) + e->fadeIn > e->end)
            e->fadeIn = 0;
        e->fadeOut = int32_t(r.fadeOut);
        // The same limit, measured back from the end. The two fades are checked apart from each
        // other, so they may overlap: 300 in and 300 out both stay on an object 400 long.
        if (e->fadeOut < 0 || int64_t(e->end) - e->fadeOut < e->start)
            e->fadeOut = 0;
        e->volume = r.volume;
        e->fadeWord = r.fadeWord;
        e->fadeInCurve = uint8_t(r.fadeInCurve);
        e->fadeOutCurve = uint8_t(r.fadeOutCurve);
        // When the number finds no track, the source's first track is used, so a bad number does
        // not cost the object.
        ListNode* sourceTrack = NodeAtIndex(&source.tracks, source.trackCount, r.sourceTrackNumber);
        e->sourceTrack = reinterpret_cast<SampleInfo*>(sourceTrack ? sourceTrack : FirstNode(&source.tracks));
        e->flags = r.flags;
        e->lastWords[0] = r.lastWords[0];
        e->lastWords[1] = r.lastWords[1];
        // Only the flag bits meant to be saved are taken from the file; the others start cleared.
        e->pictureFlags = uint8_t(r.pictureFlags & kSavedEntryPictureFlags);
        LockSample(e->sourceTrack);
        // The record holds the balance as the raw bits of a float in an integer field. They are
        // reinterpreted, not converted: 0x3F800000 is 1.0, where a conversion would give about a
        // thousand million.
        e->balance = std::bit_cast<float>(r.volumeSpare);
        e->tempoWord = r.tempoWord;
        e->rangeWords[0] = r.rangeWords[0];
        e->rangeWords[1] = r.rangeWords[1];
        // At most 29 characters of the name are taken over.
        std::snprintf(e->name, sizeof e->name, "%.29s", r.name.c_str());
        // Only files of version 12 have the attached state worked out from the folder. Objects of
        // other versions keep the flags their record gave them.
        if (version == 12 && (e->sourceTrack->sampleFlags & kSampleVisualEffect)
            && LiesInTransitionFolder(source.cdFile))
            e->flags2 |= kEntryAttached;
        // Linking comes last, because the place in the list depends on the start set above, and no
        // early return can then leave a half-built object in the track.
        InsertByStart(track, e);
        return e;
    }

    // The track an object of an insert clip goes to: as far below `track`
    // as its record's track lies below the clip's first track, within the
    // project's tracks.
    SampleInfo* InsertClipTrack(
        const ProjektInfo& project, const SampleInfo& track, const InsertClipHeader& header, int32_t recordTrack)
    {
        // Counts the tracks before the given one, which gives its number from zero.
        int32_t number = 0;
        for (ListNode* node = FirstNode(&project.tracks); node && node != &track.node; node = NextNode(node))
            ++number;
        // If the object goes to track 3, the clip began on track 1 and the record says track 2,
        // the result is 3 - 1 + 2 = 4. In a project of four tracks this is limited to 3, the last
        // one, so objects may gather there.
        const int64_t wanted = int64_t(number) - header.firstTrack + recordTrack;
        // The inner maximum keeps the upper limit from falling to -1 in a project without tracks,
        // since clamp requires limits in order.
        const auto index = int32_t(std::clamp<int64_t>(wanted, 0, std::max(project.trackCount - 1, 0)));
        ListNode* node = NodeAtIndex(&project.tracks, project.trackCount, index);
        return node ? reinterpret_cast<SampleInfo*>(node) : const_cast<SampleInfo*>(&track);
    }

    // One object list. Null when no object was made or the list failed;
    // `failed` tells the two apart.
    PlayListEntry* ReadObjectList(Reader& rd, const win::MMCKINFO& list, SampleInfo& track, int32_t position,
        const InsertClipHeader* insertHeader, bool& failed)
    {
        // The latest object made from a core record; the chunks that follow are applied to it. It
        // is also the result, so a list with several records returns the last object.
        PlayListEntry* e = nullptr;
        bool skipRest = false;
        std::vector<uint8_t> data;
        const bool ok = WalkChunks(rd.file, list, [&](const win::MMCKINFO& ck) {
            const FOURCC id = ck.ckid;
            if (id == MakeFourCC('o', 'b', 'j', 'c')) {
                uint8_t record[kObjectRecordBytes];
                // The buffer starts out as a default record and the chunk is laid over it, so a
                // shorter record leaves the defaults in the fields it does not reach.
                StoreObjectRecord(ObjectRecord {}, record);
                if (!rd.Over(ck, record, kObjectRecordBytes))
                    return false;
                ObjectRecord r = LoadObjectRecord(record);
                ProjektInfo* source = SourceOfIndex(r.fileIndex);
                // An object whose source is not among the open ones is left out, and the load goes
                // on.
                if (!source) {
                    skipRest = true;
                    return true;
                }
                // An object file's objects land at the position asked for;
                // a project file's (position -1) keep their place.
                int64_t shift = 0;
                // An insert clip moves as a whole: with a clip start of 1000 and position 5000 the
                // shift is -4000, and an object at 1200 lands at 5200. Without a position the clip
                // starts at 0 and the object lands at 200. A single object at 1200 asked for at
                // 500 is shifted by 700 and lands exactly there.
                if (insertHeader)
                    shift = position > 0 ? int64_t(insertHeader->start) - position : insertHeader->start;
                else if (position >= 0)
                    shift = r.start - position;
                r.start -= shift;
                r.end -= shift;
                // Looped objects are not checked against the source's length. For the others the
                // range is taken back to unstretched positions first, with 1.0 in place of a speed
                // outside the permitted range.
                if (!(r.flags & kEntryLoop)) {
                    const double speed
                        = (r.speed >= kMinEntrySpeed && r.speed <= kMaxEntrySpeed) ? r.speed : 1.0;
                    // The end may lie one past the length: with 1000 at speed 1.0, an end of 1001
                    // passes and 1002 does not. The user is told and the object left out, but the
                    // list is read on.
                    if (std::trunc(r.sourceStart * speed) > source->length
                        || std::trunc(r.sourceEnd * speed) - 1 > source->length) {
                        TwoRequesterId(1823, 1827, 1948);
                        skipRest = true;
                        return true;
                    }
                }
                // -1 means that no unstretched loop position is given, so the plain one serves for
                // both.
                if (r.unstretchedLoopStart == -1)
                    r.unstretchedLoopStart = r.loopStart;
                if (r.unstretchedLoopEnd == -1)
                    r.unstretchedLoopEnd = r.loopEnd;
                // Only an insert clip spreads its objects over several tracks; otherwise they all
                // stay on the track passed in.
                SampleInfo* target = &track;
                if (insertHeader && rd.project)
                    target = InsertClipTrack(*rd.project, track, *insertHeader, r.trackNumber);
                e = CreateObjectFromRecord(*target, r, *source, rd.version);
                skipRest = e == nullptr;
                return true;
            }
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
            // All branches below write to the object, so this test is what lets them use the
            // pointer unchecked.
            if (!e || skipRest)
                return true;
            if (id == MakeFourCC('o', 'e', 'f', 'f')) {
                uint8_t record[kPictureSettingsBytes] = {};
                if (!rd.Over(ck, record, sizeof record))
                    return false;
                ApplyPictureSettings(*e, record);
            } else if (id == MakeFourCC('o', 'e', 'f', 'a')) {
                // The buffer is filled from the object's present values, so that a short chunk
                // changes only what it holds. The switches below are read the same way.
                uint8_t record[kEffectValuesBytes];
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
                // Effects whose size runs past the end of the file are
                // damaged: left out (and the user told), the rest read on.
                if (RunsPastTheFile(rd, ck)) {
                    rd.effectsLost = true;
                    return true;
                }
                if (!rd.All(ck, data))
                    return false;
                // The object's flags are the file's: reading its effects marks
                // it changed, as any new effects do, which a load is not.
                uint32_t const flags = e->flags;
                // A failure here does not end the load. The note stays in the Reader until
                // ReadProjektFile tells the user once, after the whole file is read.
                if (!Effects().ReadObjectAudioFx(*e, data))
                    rd.effectsLost = true;
                e->flags = flags;
            } else if (id == MakeFourCC('A', 'U', 'F', 'X')) {
                if (RunsPastTheFile(rd, ck)) {
                    rd.effectsLost = true;
                    return true;
                }
                if (!rd.All(ck, data))
                    return false;
                if (!Effects().ReadObjectAudioFxState(*e, data))
                    rd.effectsLost = true;
            } else if (id == MakeFourCC('v', 'f', 'x', ' ')) {
                return ReadVisualEffectChunk(rd, ck, *e);
            } else if (id == MakeFourCC('m', 'c', 'i', 'n')) {
                if (!rd.All(ck, data))
                    return false;
                Publishing().ReadChapterData(*e, data);
            } else if (id == MakeFourCC('n', 'o', 'd', 'x') || id == MakeFourCC('o', 'b', 'd', 'x')) {
                if (!rd.All(ck, data))
                    return false;
                // The first graph counts: a further graph chunk under either id is read but not
                // applied.
                if (!e->plugInGraph)
                    Effects().ReadPlugInGraph(&e->plugInGraph, 5, data, e->sourceProjekt);
            } else if (id == MakeFourCC('o', 'r', 'u', 'l') || id == MakeFourCC('o', 'r', 'u', 'p')) {
                // One buffer serves both kinds of record, so kCurvePointBytes must not become
                // smaller than kCurveRecordBytes.
                uint8_t record[kCurvePointBytes];
                const bool point = id == MakeFourCC('o', 'r', 'u', 'p');
                if (point)
                    StoreCurvePointRecord(CurvePointRecord {}, record);
                else
                    StoreCurveRecord(CurveRecord {}, record);
                if (!rd.Over(ck, record, point ? kCurvePointBytes : kCurveRecordBytes))
                    return false;
                // The key stands at byte 16 of a point record but at the start of a curve record.
                // Old keys are converted before the range test, so that the test applies to the
                // key really used.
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
                // The point's place within the source range, as a fraction: in a range from 1000
                // to 3000, position 1500 gives 0.25. An empty range gives 0 instead of a division
                // by zero. A stored fraction above 0 takes precedence; a stored 0 counts as not
                // given.
                const double span = double(e->sourceEnd) - double(e->sourceStart);
                double relative = span != 0.0 ? (double(int32_t(p.position)) - e->sourceStart) / span : 0.0;
                if (p.relativePosition > 0.0)
                    relative = p.relativePosition;
                AddPointSorted(curve, int32_t(p.position), p.value, p.state, relative);
            } else if (id == MakeFourCC('o', 'c', 'm', 'c')) {
                if (ck.cksize == 0)
                    return true;
                // Zero-filled, so that a short chunk leaves no stray bytes.
                if (!Pictures().AllocObjectColorMask(*e))
                    return false;
                return rd.Over(ck, e->colourTable, kColourTableBytes);
            } else if (id == MakeFourCC('s', 'f', 'n', 'm')) {
                if (ck.cksize == 0)
                    return true;
                // One byte less than the buffer is read into zeros, so the text stays terminated
                // even when the chunk fills it.
                char text[kObjectTextBytes] = {};
                if (!rd.Over(ck, reinterpret_cast<uint8_t*>(text), kObjectTextBytes - 1))
                    return false;
                SetEntryText(e, text);
            } else if (id == MakeFourCC('o', 's', 'p', 'i')) {
                if (!e->auxRecord)
                    e->auxRecord = MyGlobalAllocMemPtr(kEntryAuxRecordBytes, kEntryAuxRecordMemType);
                // Unlike the colour table and the text above, an empty chunk counts as a failure
                // here. The block is freed and the pointer cleared, so that the object does not
                // keep a partly read record.
                if (!e->auxRecord || ck.cksize == 0
                    || !rd.Over(ck, static_cast<uint8_t*>(e->auxRecord), kAuxRecordBytes)) {
                    if (e->auxRecord)
                        MyGlobalFreeMem(e->auxRecord, kEntryAuxRecordBytes, kEntryAuxRecordMemType);
                    e->auxRecord = nullptr;
                    return false;
                }
            }
            return true;
        });
        failed = !ok;
        // ReadSlideshowHeader has halved the project's rate and length, and these positions
        // follow: 44100 becomes 22050. This waits until the walk is over, because the fractions of
        // the curve points are worked out from the file's full-rate source range.
        if (e && rd.halved) {
            e->sourceStart /= 2;
            e->sourceEnd /= 2;
            e->start /= 2;
            e->end /= 2;
            e->spareWords[0] /= 2;
            e->loopStart /= 2;
            e->loopEnd /= 2;
        }
        // After a failure the objects made so far stay linked in their track; only the pointer is
        // withheld.
        return ok ? e : nullptr;
    }

} // namespace

// Opens the list reader to callers that choose the position or bring an insert clip's header.
// ReadTrack instead passes -1 and no header, which leaves the objects at the places the file gives
// them.
PlayListEntry* ReadObjects(Reader& rd, const win::MMCKINFO& list, SampleInfo& track, int32_t position,
    const InsertClipHeader* insertHeader, bool& failed)
{
    return ReadObjectList(rd, list, track, position, insertHeader, failed);
}

bool ReadTrack(Reader& rd, const win::MMCKINFO& list, SampleInfo& track)
{
    // The equaliser, compressor and echo chunks are read straight into the track's mix settings at
    // fixed offsets, so a short chunk leaves the rest of its section as it was.
    auto* mix = reinterpret_cast<uint8_t*>(track.mixSettings);
    const bool ok = WalkChunks(rd.file, list, [&](const win::MMCKINFO& ck) {
        const FOURCC id = ck.ckid;
        if (id == MakeFourCC('t', 'r', 'c', 'i')) {
            uint8_t record[kTrackSettingsBytes];
            // The record starts from the track's defaults, which stand wherever the chunk is too
            // short.
            DefaultTrackSettings(track, record);
            if (!rd.Over(ck, record, kTrackSettingsBytes))
                return false;
            ApplyTrackSettings(track, record, rd.version);
        } else if (id == MakeFourCC('t', 'e', 'q', '1') || id == MakeFourCC('t', 'e', 'q', '2')
            || id == MakeFourCC('t', 'e', 'q', '3')) {
            // The last character of a chunk id is its highest byte, so "teq2" gives '2' - '1' = 1,
            // the second band. The test above admits only bands 0 to 2, which keeps the offset
            // inside the equaliser section.
            const int band = int((id >> 24) & 0xFF) - '1';
            return rd.Over(ck, mix + kMixEqualiserOffset + band * kEqualiserBandBytes, kEqualiserBandBytes);
        } else if (id == MakeFourCC('t', 'c', 'm', 'p')) {
            return rd.Over(ck, mix + kMixCompressorOffset, kCompressorBytes);
        } else if (id == MakeFourCC('t', 'e', 'c', 'o')) {
            return rd.Over(ck, mix + kMixEchoOffset, kEchoBytes);
        } else if (id == win::FOURCC_LIST && ck.fccType == MakeFourCC('o', 'b', 'j', 's')) {
            bool failed = false;
            PlayListEntry* e = ReadObjectList(rd, ck, track, -1, nullptr, failed);
            // Null alone does not stop the track: a list may have made no object because its
            // source is missing. Only a failed read does.
            if (failed)
                return false;
            // The flags are compared as a whole: a source track that has further flags besides the
            // picture flag does not qualify.
            if (e && e->sourceTrack && e->sourceTrack->sampleFlags == kSamplePicture
                && e->sourceProjekt->picture)
                e->flags4 |= 0x10000000;
        }
        if (id == MakeFourCC('t', 'd', 'r', 'x'))
            return KeepTrackGraph(rd, ck, track);
        return true;
    });
    // The track is marked as read even when the walk failed. The equaliser is loaded only after a
    // complete read, once all bands are in the mix settings.
    track.state |= kTrackStateRead;
    if (ok)
        Audio().LoadTrackEqualiser(rd.project, &track);
    return ok;
}

} // namespace vistrel::projectfile
