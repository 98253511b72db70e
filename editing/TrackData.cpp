/*
 * Copies and clears sample data through paged pointers, and moves the source positions of
 * slideshow objects when that data moves. Copying and clearing start at full resolution and then
 * follow the chain of overviews, dividing positions and count by `kOverviewFactor` at each level.
 * The usage tests and the position shifts share one walk over the objects of the engine's
 * slideshows. Data and positions are changed by separate functions, so an edit that moves material
 * has to call both.
 */
#include "editing/TrackData.h"

#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/samples/VPointer.h"

#include <algorithm>
#include <cstring>

namespace vistrel {

namespace {

    constexpr int32_t kDeletingText = 1884;

    bool CopiesWidth(const SampleInfo* track)
    {
        return track->memBytesPerSample == 1 || track->memBytesPerSample == 2;
    }

    // Copies `count` samples on one level from the last one down.
    bool CopyLevelBackward(SampleInfo* source, SampleInfo* destination, int64_t sourcePos,
        int64_t destinationPos, int64_t count, int32_t progressText)
    {
        // Both pointers start on the last sample. In a move to higher positions inside one track,
        // going upwards would overwrite samples not yet read: moving 0..9 to 4..13 would destroy
        // sample 4 with the first write.
        VPointer* from = CreateSamplePointer(source, sourcePos + count - 1, kPointerRead, __FILE__, __LINE__);
        VPointer* to = CreateSamplePointer(destination, destinationPos + count - 1, kPointerWrite, __FILE__, __LINE__);
        bool copied = from && to;
        if (copied) {
            StartPointerProgress(to, destinationPos, destinationPos + count, progressText, 0, 0);
            // One step serves both pointers, because CopyTrackDataBackward refuses tracks of
            // different widths.
            const int32_t step = from->step;
            while (count > 0) {
                // The samples from each pointer's block start up to and
                // including its current one.
                const int64_t run = std::min<int64_t>({ count, (from->current - from->start) / step + 1,
                    (to->current - to->start) / step + 1 });
                // Bytes from the current sample down to the first one of the run. With a step of 2
                // and `current` 10 bytes behind `start`, the run is 10 / 2 + 1 = 6 samples and
                // `back` is 10.
                const int64_t back = (run - 1) * step;
                // Inside one block of one track the spans may overlap.
                std::memmove(to->current - back, from->current - back, size_t(run * step));
                count -= run;
                // Leaves before stepping back, so a copy that ends at the first sample of a track
                // does not ask for a page in front of it.
                if (count == 0)
                    break;
                // Each pointer moves on its own, as their block borders need not coincide. The
                // next round relies on PrevPage leaving `current` on the last sample of the block
                // before. The inner break leaves only this loop, hence the second test of
                // `copied`.
                for (VPointer* p : { from, to }) {
                    if (p->current - run * step < p->start) {
                        if (!PrevPage(p)) {
                            copied = false;
                            break;
                        }
                    } else {
                        p->current -= run * step;
                    }
                }
                if (!copied)
                    break;
            }
        }
        DeleteVPointer(to, __FILE__, __LINE__);
        DeleteVPointer(from, __FILE__, __LINE__);
        return copied;
    }

    bool ZeroLevel(SampleInfo* track, int64_t pos, int64_t count, int32_t part, int32_t parts)
    {
        VPointer* to = CreateSamplePointer(track, pos, kPointerWrite, __FILE__, __LINE__);
        bool cleared = to != nullptr;
        if (cleared) {
            StartPointerProgress(to, pos, pos + count, kDeletingText, part, parts);
            const int32_t step = to->step;
            while (count > 0) {
                // `end` lies behind the last sample, so no 1 is added here, unlike in the backward
                // copy. A run of 0 writes nothing and goes on to the next page.
                const int64_t run = std::min<int64_t>(count, (to->end - to->current) / step);
                if (run > 0) {
                    std::memset(to->current, 0, size_t(run * step));
                    to->current += run * step;
                    count -= run;
                }
                if (count == 0)
                    break;
                // Reached only while samples are left, so a range that ends with the last page of
                // the track does not count as a failure.
                if (to->current >= to->end && !NextPage(to)) {
                    cleared = false;
                    break;
                }
            }
        }
        DeleteVPointer(to, __FILE__, __LINE__);
        return cleared;
    }

    // Visits every object, with no early end. The visitor may change an entry but must not unlink
    // it, because the next node is read from it afterwards.
    template <typename Visit> void ForEachSlideshowObject(Visit visit)
    {
        EngineInfo* engine = Engine();
        if (!engine)
            return;
        for (ListNode* s = FirstNode(&engine->slideshows); s; s = NextNode(s))
            for (ListNode* t = FirstNode(&AsProjekt(s)->tracks); t; t = NextNode(t))
                for (ListNode* e = FirstNode(&AsTrack(t)->playList); e; e = NextNode(e))
                    visit(AsProjekt(s), *AsEntry(e));
    }

} // namespace

bool CopyTrackDataBackward(SampleInfo* source, SampleInfo* destination, int64_t sourcePos,
    int64_t destinationPos, int64_t count, int32_t progressText)
{
    if (!source || !destination || source->memBytesPerSample != destination->memBytesPerSample
        || !CopiesWidth(source))
        return false;
    while (source && destination) {
        // The cut is repeated on each level, since an overview has its own length. A count of 0 or
        // less skips the level and is no failure.
        count = std::min({ count, source->length - sourcePos, destination->length - destinationPos });
        if (count > 0
            && !CopyLevelBackward(source, destination, sourcePos, destinationPos, count, progressText))
            return false;
        source = source->overview;
        destination = destination->overview;
        sourcePos /= kOverviewFactor;
        destinationPos /= kOverviewFactor;
        count /= kOverviewFactor;
    }
    return true;
}

bool ZeroTrackData(SampleInfo* track, int64_t pos, int64_t count, int32_t part, int32_t parts)
{
    if (!track || !CopiesWidth(track))
        return false;
    for (; track && count != 0; track = track->overview) {
        count = std::min(count, track->length - pos);
        if (count <= 0)
            break;
        MarkBlockRange(track, pos, pos + count);
        // After a failure the levels already cleared stay cleared.
        if (!ZeroLevel(track, pos, count, part, parts))
            return false;
        pos /= kOverviewFactor;
        count /= kOverviewFactor;
    }
    return true;
}

bool SetProjektTrackLength(ProjektInfo* project, int64_t frames)
{
    if (!project)
        return false;
    bool sized = true;
    // SetSampleSize stands in front of `&& sized`, so the remaining tracks are still resized after
    // one has failed.
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        sized = SetSampleSize(project, AsTrack(t), frames * AsTrack(t)->channels) != 0 && sized;
    project->dataChanged = 1;
    return sized;
}

bool TrackRangeInUse(const SampleInfo* track, int32_t from, int32_t to)
{
    bool used = false;
    ForEachSlideshowObject([&](ProjektInfo*, const PlayListEntry& object) {
        // Touching spans do not count as overlap: an object playing 100 to 200 leaves a range from
        // 200 free.
        used = used || (object.sourceTrack == track && object.sourceStart < to && object.sourceEnd > from);
    });
    return used;
}

bool ProjektRangeInUse(const ProjektInfo* project, int32_t from, int32_t to)
{
    if (!project)
        return false;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        if (AsTrack(t)->si_Users > 0 && TrackRangeInUse(AsTrack(t), from, to))
            return true;
    return false;
}

void ShiftSourcePositions(SampleInfo* track, int32_t a, int32_t b, bool deleting)
{
    if (!track)
        return;
    // The objects of one slideshow are visited in a row, so remembering the last one is enough to
    // clear each undo list once.
    ProjektInfo* last = nullptr;
    ForEachSlideshowObject([&](ProjektInfo* slideshow, PlayListEntry& object) {
        if (object.sourceTrack != track)
            return;
        if (deleting) {
            // With a = 100 and b = 150, an object at 200..300 moves to 150..250. One at 50..200
            // keeps its start and ends at 150, shorter by the 50 removed.
            if (object.sourceStart >= b)
                object.sourceStart += a - b;
            if (object.sourceEnd >= b)
                object.sourceEnd += a - b;
        } else if (object.sourceStart >= a) {
            // Start and end move together, so the object keeps its length.
            object.sourceStart += b - a;
            object.sourceEnd += b - a;
        }
        // The slideshow's undo copies hold the old positions: they would
        // play other material now.
        if (slideshow != last) {
            ClearUndoList(slideshow);
            last = slideshow;
        }
    });
}

void ShiftProjektSourcePositions(ProjektInfo* project, int32_t a, int32_t b, bool deleting)
{
    if (!project || project->kind != kProjektWave)
        return;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        if (AsTrack(t)->si_Users > 0)
            ShiftSourcePositions(AsTrack(t), a, b, deleting);
}

} // namespace vistrel
