/*
 * Walks the chunks of an object file's RIFF form in file order and turns each object list into
 * objects on a slideshow track. An insert header settles track and position before anything is
 * read, a slideshow header gives the version the object reader needs, and the source table list is
 * handed to its own reader. The chunk loop carries track, position and version from one chunk to
 * the next, so the order of chunks in the file matters. A video object can also change the
 * program's frame rate and the slideshow's grid on its way in.
 */
#include "editing/ObjectFiles.h"

#include "editing/MoveEntries.h"
#include "editing/PlaceSources.h"
#include "editing/Snapping.h"
#include "engine/core/EngineState.h"
#include "engine/core/FileIO.h"
#include "engine/core/Paths.h"
#include "engine/projectfile/ObjectFiles.h"
#include "engine/projectfile/ProjectFileFormat.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/PicturesService.h"
#include "engine/services/ShellService.h"
#include "engine/services/VideoService.h"

#include <algorithm>
#include <cstdio>

namespace vistrel {

namespace {

    using win::MakeFourCC;

    // Reads min(chunk size, size) bytes of the chunk over `record`.
    bool ReadOver(win::HMMIO file, const std::string& path, const win::MMCKINFO& ck, uint8_t* record, size_t size)
    {
        // A chunk shorter than the record leaves the tail as the caller preset it: zeros for an
        // insert header, stored defaults for a slideshow header. An empty chunk counts as success,
        // a short read as failure.
        const int64_t bytes = std::min<int64_t>(ck.cksize, int64_t(size));
        return bytes == 0 || MioRead(file, record, bytes, path.c_str(), true) == bytes;
    }

    // The CD file of the last wave project that the source table named.
    std::string LastTableSourceFile()
    {
        // The walk goes to the end of the list, so the last match wins; the result is empty when
        // no project has a table index.
        std::string found;
        for (ListNode* node = FirstNode(&Engine()->waveProjekts); node; node = NextNode(node))
            if (AsProjekt(node)->fileTableIndex >= 0)
                found = AsProjekt(node)->cdFile;
        return found;
    }

    // The name an object of the file gets: the file name without its
    // extension, at most 29 characters.
    void NameAfterFile(PlayListEntry* e, const std::string& path)
    {
        const std::string name = SplitPath(path).name;
        std::snprintf(e->name, sizeof e->name, "%.29s", name.c_str());
    }

    // A video object may set the program's frame rate and the slideshow's
    // grid, as an inserted video does.
    void FollowVideoFrameRate(ProjektInfo* slideshow, const PlayListEntry* e, int32_t videoObjectsBefore)
    {
        const ProjektInfo* source = e->sourceProjekt;
        if (!source || !e->sourceTrack || e->sourceTrack->sampleFlags != kSampleVideo)
            return;
        ProjektStreamInfo stream;
        if (!Pictures().GetVideoStreamInfo(*source, stream) || stream.rate <= 0.0)
            return;
        // The first video sets the rate whatever it is, later ones can only raise it: with the
        // program at 25, a video of 30 takes over and one of 24 changes nothing.
        if (videoObjectsBefore != 0 && stream.rate <= Video().ProgramFrameRate())
            return;
        Video().SetProgramFrameRate(stream.rate);
        // Timeline samples per video frame: 48000 samples a second at 25 frames give a grid of
        // 1920.
        slideshow->gridLength = slideshow->rate / stream.rate;
        StepCursorByRaster(slideshow, "S", 0, -1);
    }

} // namespace

bool ClampInsertTracks(ProjektInfo* slideshow, const InsertClipHeader& header, int32_t& track, int32_t& position)
{
    if (!slideshow)
        return false;
    bool changed = false;
    const int32_t k = header.trackCount;
    // The sum is taken in 64 bits so a large track number cannot wrap. With 4 tracks, a clip of 2
    // tracks asked for at track 3 goes to track 2; a clip with more tracks than the slideshow
    // starts at track 0.
    if (int64_t(track) + k > slideshow->trackCount) {
        track = std::max(slideshow->trackCount - k, 0);
        changed = true;
    }
    const int64_t d = int64_t(header.end) - header.start;
    const bool atEnd = position == kEndMark;
    // For the end mark the search starts at 0 and gathers the greatest object end in one pass, so
    // empty tracks give position 0. The 64-bit type keeps the sum with the clip length from
    // overflowing.
    int64_t c = atEnd ? 0 : position;
    const int32_t last = int32_t(std::min<int64_t>(int64_t(track) + k, slideshow->trackCount));
    bool again = true;
    while (again) {
        again = false;
        for (int32_t t = std::max(track, 0); t < last && !again; ++t) {
            for (ListNode* n = FirstNode(&TrackAt(slideshow, t)->playList); n && !again; n = NextNode(n)) {
                const PlayListEntry* e = AsEntry(n);
                if (atEnd) {
                    if (e->end > c) {
                        c = e->end;
                        changed = true;
                    }
                    continue;
                }
                const bool startsInside = e->start >= c && e->start < c + d;
                const bool endsInside = e->end > c && e->end <= c + d;
                // An object that ends where the clip would begin pushes
                // nothing (and a walk that cannot move c would not end).
                if ((startsInside || endsInside) && e->end > c) {
                    // Moving behind this object can create an overlap on a track already checked,
                    // so the walk starts over. A clip of length 50 at 100 meets an object from 120
                    // to 200 and moves to 200. Each restart raises the position to an object's
                    // end, so the search ends.
                    c = e->end;
                    changed = true;
                    again = true;
                }
            }
        }
    }
    position = int32_t(std::min<int64_t>(c, kEndMark));
    return changed;
}

PlayListEntry* InsertObjectFile(const std::string& path, win::HMMIO file, ProjektInfo* slideshow,
    int32_t trackIndex, int32_t position, int32_t reserved, int32_t flags)
{
    (void)reserved;
    if (!file || !slideshow)
        return nullptr;
    SlideshowHeader defaults;
    defaults.frameRate = Video().ProgramFrameRate();
    int32_t version = defaults.version;
    InsertClipHeader insert;
    bool haveInsert = false;
    // Taken once per call, so the grouped objects handled below share one new group and stay apart
    // from groups already in the slideshow.
    const int32_t groupId = NewGroupId();
    // Counted before anything is inserted, so videos from this same file do not count as earlier
    // ones.
    const int32_t videoObjects = CountVideoObjects(slideshow);
    ProjektInfo* target = nullptr;

    // The file is read from its beginning wherever the handle stood, and it is not closed here on
    // any path: the caller keeps it.
    win::mmioSeek(file, 0, win::MMIO_SEEK_SET);
    win::MMCKINFO form;
    form.fccType = MakeFourCC('P', 'R', 'D', 'L');
    if (win::mmioDescend(file, &form, nullptr, win::MMIO_FINDRIFF) != 0)
        return nullptr;

    PlayListEntry* last = nullptr;
    win::MMCKINFO ck;
    while (win::mmioDescend(file, &ck, &form, 0) == 0) {
        const win::FOURCC id = ck.ckid;
        if (id == MakeFourCC('S', 'C', 'O', 'I')) {
            uint8_t record[kInsertHeaderBytes] = {};
            if (!ReadOver(file, path, ck, record, sizeof record))
                return nullptr;
            insert = LoadInsertClipHeader(record);
            haveInsert = true;
            // Changes the local track and position, which the object lists after this chunk then
            // use.
            ClampInsertTracks(slideshow, insert, trackIndex, position);
        } else if (id == MakeFourCC('S', 'O', 'B', 'J') || id == MakeFourCC('S', 'T', 'F', 'X')) {
            uint8_t record[kSlideshowHeaderBytes];
            // The record starts out as the stored defaults, so a header chunk shorter than the
            // record still yields a complete header.
            StoreSlideshowHeader(defaults, record);
            if (!ReadOver(file, path, ck, record, sizeof record))
                return nullptr;
            version = LoadSlideshowHeader(record).version;
            target = slideshow;
        } else if (id == win::FOURCC_LIST) {
            // A list is accepted only after a slideshow header, because the version read there
            // decides how the objects are read.
            if (!target)
                return nullptr;
            if (ck.fccType == MakeFourCC('o', 'b', 'j', 's')) {
                // Chosen at the first object list rather than at the start, so that a source table
                // standing earlier in the file has been read by then.
                if (trackIndex == -1) {
                    const std::string sourceFile = LastTableSourceFile();
                    trackIndex = sourceFile.empty() ? 0 : DefaultTrackForFile(sourceFile);
                }
                // A list beyond the last track (a take's companion dropped
                // on the last track) has no track to go to.
                SampleInfo* track = TrackAt(slideshow, trackIndex);
                if (track) {
                    // Resolved at the first list that has a track; later lists then start at the
                    // same sample. A track ending at 96000 with the marked range starting at
                    // 120000 gives 120000.
                    if (position == kEndMark)
                        position = std::max(GetTrackEnd(track), slideshow->markedRange.start);
                    PlayListEntry* e = ReadObjects(
                        path, file, ck, track, slideshow, position, false, version, haveInsert ? &insert : nullptr);
                    if (e) {
                        SetEntryText(e, path.c_str());
                        NameAfterFile(e, path);
                        e->flags2 |= kEntryFromObjectFile;
                        // Zero means no group, and such an object stays ungrouped.
                        if (e->groupId != 0)
                            e->groupId = groupId;
                        e->previousGroupId = 0;
                        e->flags &= ~uint32_t(0x3);
                        FollowVideoFrameRate(slideshow, e, videoObjects);
                        MoveEntry(slideshow, 0, 0, e, kMoveWithoutGroup | kMoveObjectMode);
                        if (flags & kObjectFileUpdateLength)
                            UpdateProjektLength(slideshow, false);
                        last = e;
                    }
                }
                // Without an insert header each object list takes the next track, even when this
                // one had no track to go to. With one, the track stays put and the header goes to
                // the object reader.
                if (!haveInsert)
                    ++trackIndex;
                if (flags & kObjectFileRedraw)
                    Shell().RedrawProjekt(slideshow);
            } else if (ck.fccType == MakeFourCC('p', 'h', 'y', 's')) {
                if (!ReadObjectFileTable(path, file, ck, slideshow))
                    return nullptr;
            }
        }
        // Ascending moves to the end of the chunk however much of it was read, which also skips
        // unknown chunks, so the next descend finds the following chunk.
        if (win::UINT error = win::mmioAscend(file, &ck, 0)) {
            ShowMMIOError(error);
            return nullptr;
        }
    }
    if (win::UINT error = win::mmioAscend(file, &form, 0)) {
        ShowMMIOError(error);
        return nullptr;
    }
    return last;
}

} // namespace vistrel
