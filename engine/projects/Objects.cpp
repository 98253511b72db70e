/*
 * Keeps an object's speed and timing consistent and answers questions about objects, markers and
 * their sources. SetEntrySpeed just stores the factor; ApplyEntrySpeed then derives the playing
 * positions from the unstretched ones, using SnapEntryEnd and GetEntrySpeedLimits to reach the
 * time grid without leaving the permitted speed range. Because the unstretched positions stay
 * untouched, repeated speed changes do not add up rounding errors. The selection, id and marker
 * functions walk the project's linked lists directly, and RemoveObjectFromTrack takes the engine
 * lock before it changes one.
 */
#include "engine/projects/Objects.h"

#include "engine/core/EngineState.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/EditingService.h"
#include "engine/services/PicturesService.h"
#include "engine/wave/MediaOpen.h"
#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace vistrel {

namespace {

    constexpr int32_t kObjectAudioKinds = kSampleInMemory | kSampleInFile | kSampleWaveHeader;
    constexpr int32_t kSpecialKinds = kSamplePicture | kSampleVisualEffect | kSampleTitle;
    // Serves both as the distance from 1.0 that still counts as normal speed and as the amount by
    // which grid fitting may bend a speed.
    constexpr double kSpeedTolerance = 0.000001;

    // Calls `visit` for every marker, then every object of every track.
    template <typename Visit> void ForEachCarrier(const ProjektInfo& project, Visit visit)
    {
        // The cast relies on the list node being the first member of the record. The next node is
        // read after the visit, so a visitor must not unlink or free what it is given.
        for (ListNode* m = FirstNode(&project.markers); m; m = NextNode(m))
            visit(*reinterpret_cast<PlayListEntry*>(m));
        for (ListNode* t = FirstNode(&project.tracks); t; t = NextNode(t)) {
            auto const* track = reinterpret_cast<const SampleInfo*>(t);
            for (ListNode* o = FirstNode(&track->playList); o; o = NextNode(o))
                visit(*reinterpret_cast<PlayListEntry*>(o));
        }
    }

    // Leaves markers out, so stashing and restoring the selection do not touch their flags.
    template <typename Visit> void ForEachObject(ProjektInfo& project, Visit visit)
    {
        for (ListNode* t = FirstNode(&project.tracks); t; t = NextNode(t)) {
            auto* track = reinterpret_cast<SampleInfo*>(t);
            for (ListNode* o = FirstNode(&track->playList); o; o = NextNode(o))
                visit(*reinterpret_cast<PlayListEntry*>(o));
        }
    }

} // namespace

double GetEntrySpeed(const PlayListEntry* entry) { return entry ? entry->playState.speed : 1.0; }

int32_t FramesAtSpeed(int64_t frames, double speed)
{
    // Written as a negation so that a speed that is not a number also ends up here instead of in
    // the division.
    if (!(speed > 0.0))
        return int32_t(std::clamp<int64_t>(frames, INT32_MIN, INT32_MAX));
    double const exact = double(frames) / speed;
    // A quotient a rounding step away from a whole number is that number:
    // 24000 frames at 48000 / 44100 are 22050 frames, not 22049.
    double const whole = std::round(exact);
    // Other quotients are cut down: 100 frames at speed 1.5 give 66.67 and so 66.
    double const result = std::fabs(exact - whole) < 1e-6 ? whole : std::floor(exact);
    // Clamped before the conversion, because casting a double outside the int32_t range is
    // undefined.
    return int32_t(std::clamp(result, double(INT32_MIN), double(INT32_MAX)));
}

bool SetEntrySpeed(PlayListEntry* entry, double speed)
{
    // The negated range test also refuses a speed that is not a number, as its comparisons are
    // false.
    if (!entry || !(speed >= kMinEntrySpeed && speed <= kMaxEntrySpeed))
        return false;
    EntryPlayState& state = entry->playState;
    state.speed = speed;
    return state.stretchKind != 0 && !state.stretchEngine && speed != 1.0;
}

bool GetEntrySpeedLimits(const PlayListEntry* entry, double* greatest, double* least)
{
    if (!entry)
        return false;
    double const speed = GetEntrySpeed(entry);
    double high = speed + kSpeedTolerance;
    double low = speed - kSpeedTolerance;
    // The clamp makes the window one-sided at the limits: an audio object at 2.0 gets 1.999999 to
    // 2.0, and one at 0.5 gets 0.5 to 0.500001. Other sources keep the full window, even beyond
    // those limits.
    if (entry->sourceProjekt && (entry->sourceProjekt->sampleFlags & kObjectAudioKinds)) {
        high = std::fmin(high, kMaxEntrySpeed);
        low = std::fmax(low, kMinEntrySpeed);
    }
    if (greatest)
        *greatest = high;
    if (least)
        *least = low;
    return true;
}

namespace {

    /// The time unit of SMPTE time code (frames at the program's frame
    /// rate), in which positions keep to the frame grid.
    constexpr int32_t kSmpteTimeFormat = 3;

    bool IsUnitSpeed(double speed) { return std::fabs(speed - 1.0) <= kSpeedTolerance; }

    // The source track's length in sample frames (both channels of a stereo
    // track count in its length); -1 without a source track.
    int64_t SourceFrames(const PlayListEntry& object)
    {
        // A stereo length of 88200 gives 44100 frames. The lower bound of 1 prevents a division by
        // zero when no channel count is set.
        const SampleInfo* track = object.sourceTrack;
        return track ? track->length / std::max(track->channels, 1) : -1;
    }

} // namespace

int32_t SnapEntryEnd(const ProjektInfo* project, const PlayListEntry* object, int32_t newSourceStart)
{
    if (!project || !object)
        return 0;
    double const speed = GetEntrySpeed(object);
    // With an unstretched source end of 90000, speed 1.5, start 1000 and new source start 10000,
    // the end is 60000 + 1000 - 10000 = 51000.
    int32_t const end = newSourceStart == -1
        ? object->end
        : int32_t(double(object->unstretchedSourceEnd) / speed + object->start - newSourceStart);
    // Normal speed is left off the grid here; ApplyEntrySpeed handles that case itself.
    if (IsUnitSpeed(speed))
        return end;
    int32_t const onGrid = Editing().SnapToTimeGrid(project, end, 0.5);
    if (onGrid == end)
        return end;
    double greatest = 0.0, least = 0.0;
    GetEntrySpeedLimits(object, &greatest, &least);
    double const length = double(object->unstretchedSourceEnd) - double(object->unstretchedSourceStart);
    // The greatest speed gives the shortest length. For 10000000 unstretched frames at 1.25 the
    // window runs from about 7999993.6 to 8000006.4, so the end may move by at most 6 frames; with
    // short objects there is hardly any room.
    bool const allowed = object->start + length / greatest < onGrid && onGrid < object->start + length / least;
    return allowed ? onGrid : end;
}

void ApplyEntrySpeed(ProjektInfo* project, PlayListEntry* object, bool snap)
{
    if (!project || !object)
        return;
    bool const smpte = project->timeFormat == kSmpteTimeFormat;
    double speed = GetEntrySpeed(object);
    // Without snapping, the plain division is done in any time unit. Start 1000 with source 3000
    // to 9000 at speed 1.5 becomes source 2000 to 6000 and end 5000.
    if (!(snap && smpte)) {
        object->loopStart = int32_t(object->unstretchedLoopStart / speed);
        object->loopEnd = int32_t(object->unstretchedLoopEnd / speed);
        object->sourceStart = int32_t(object->unstretchedSourceStart / speed);
        object->sourceEnd = int32_t(object->unstretchedSourceEnd / speed);
        object->end = object->start - object->sourceStart + object->sourceEnd;
        if (!smpte)
            return;
    }
    int64_t const frames = SourceFrames(*object);
    // Copies the unstretched values instead of dividing, so a speed within the tolerance of 1
    // cannot shift them by a frame.
    if (IsUnitSpeed(speed)) {
        object->sourceStart = object->unstretchedSourceStart;
        object->sourceEnd = object->unstretchedSourceEnd;
        object->end = object->start + object->sourceEnd - object->sourceStart;
        // The flag is raised just for the FitObjectToSource call below and cleared right after it.
        // It marks an object that does not loop and ends exactly where its source does.
        if (!(object->flags & kEntryLoop) && object->sourceEnd == frames)
            object->flags3 |= kEntryEndAtSourceEnd;
        int32_t const onGrid = Editing().SnapToTimeGrid(project, object->end, 0.5);
        // Corrects a deviation of exactly one frame: an end of 2001 moves to a grid position of
        // 2000, while one that is further away stays.
        if (std::abs(int64_t(onGrid) - object->end) == 1)
            object->end = onGrid;
        Editing().FitObjectToSource(project, object);
        object->flags3 &= ~kEntryEndAtSourceEnd;
        object->loopStart = object->unstretchedLoopStart;
        object->loopEnd = object->unstretchedLoopEnd;
        return;
    }
    int32_t const newSourceStart
        = Editing().SnapToTimeGrid(project, int32_t(object->unstretchedSourceStart / speed), 0.5);
    // Works from the new source start, which is stored afterwards. The fitting that follows needs
    // both values in place.
    object->end = SnapEntryEnd(project, object, newSourceStart);
    object->sourceStart = newSourceStart;
    Editing().FitObjectToSource(project, object);
    // Checks whether the rounded end reads past the source: 80001 frames at 1.25 need 100001
    // source frames, too many for a source of 100000.
    if (frames >= 0 && int64_t(object->sourceEnd * speed) > frames) {
        double lowered = speed - kSpeedTolerance;
        double least = 0.0;
        GetEntrySpeedLimits(object, nullptr, &least);
        // True only where the audio clamp has raised the least speed. At 0.5 with 100000 source
        // frames, a source end of 200001 steps back to 200000, and the object's end moves with it.
        if (lowered < least) {
            lowered = least;
            while (object->sourceEnd > 0 && double(object->sourceEnd) * least > double(frames)) {
                --object->sourceEnd;
                --object->end;
            }
        }
        SetEntrySpeed(object, lowered);
        // Read back because SetEntrySpeed refuses values outside its limits, in which case the
        // previous speed still applies.
        speed = GetEntrySpeed(object);
    }
    // Computed last, so that the loop uses the speed that was finally stored.
    object->loopStart = int32_t(object->unstretchedLoopStart / speed);
    object->loopEnd = int32_t(object->unstretchedLoopEnd / speed);
}

void SetEntryText(PlayListEntry* entry, const char* text)
{
    if (!entry)
        return;
    // Clearing the whole field supplies the terminator and removes the rest of a longer old text.
    // The new text must therefore not point into this same field.
    std::memset(entry->text, 0, sizeof entry->text);
    if (!text)
        return;
    // The bounded length keeps the read within the field size even for a very long text, and the
    // last byte stays free for the terminator.
    size_t const length = Utf8CutLength(std::string_view(text, strnlen(text, kEntryTextBytes)), kEntryTextBytes - 1);
    std::memcpy(entry->text, text, length);
}

bool IsSpecialSourceProjekt(const ProjektInfo* project)
{
    if (!project || (project->sampleFlags & kSpecialKinds))
        return true;
    // The stream is examined only for a wave project with video, after the cheaper flag tests.
    return project->kind == kProjektWave && (project->sampleFlags & kSampleVideo)
        && Pictures().IsStillPictureStream(*project);
}

bool IsWindowsMediaFile(const char* path)
{
    if (!path)
        return false;
    size_t const length = std::strlen(path);
    if (length < 4 || path[length - 4] != '.')
        return false;
    char extension[4] = {};
    // The cast keeps bytes above 127 from reaching tolower as negative values, which it does not
    // accept. The fourth byte stays zero and ends the string for strcmp.
    for (int i = 0; i < 3; ++i)
        extension[i] = char(std::tolower(static_cast<unsigned char>(path[length - 3 + i])));
    return !std::strcmp(extension, "wma") || !std::strcmp(extension, "wmv") || !std::strcmp(extension, "asf");
}

void StashSelection(ProjektInfo* project)
{
    if (!project)
        return;
    // Objects that are not selected lose an older stash flag, so stashes do not nest: a second
    // call before RestoreSelection discards the first selection.
    ForEachObject(*project, [](PlayListEntry& entry) {
        if (entry.flags & kEntrySelected)
            entry.flags = (entry.flags & ~kEntrySelected) | kEntrySelectionStashed;
        else
            entry.flags &= ~kEntrySelectionStashed;
    });
}

void RestoreSelection(ProjektInfo* project)
{
    if (!project)
        return;
    // A selection made since the stash is dropped, not merged with the restored one.
    ForEachObject(*project, [](PlayListEntry& entry) {
        entry.flags &= ~kEntrySelected;
        if (entry.flags & kEntrySelectionStashed)
            entry.flags = (entry.flags & ~kEntrySelectionStashed) | kEntrySelected;
    });
}

int32_t NewUniqueObjectId()
{
    // One walk collects the ids in use; the smallest free one follows.
    std::vector<bool> used(size_t(kMaxObjectId) + 1, false);
    if (EngineInfo const* engine = Engine()) {
        for (ListNode* p = FirstNode(&engine->slideshows); p; p = NextNode(p)) {
            ForEachCarrier(*reinterpret_cast<const ProjektInfo*>(p), [&used](const PlayListEntry& entry) {
                // The range test keeps the index inside the vector and passes over id 0, which raw
                // records carry.
                if (entry.objectId >= 1 && entry.objectId <= kMaxObjectId)
                    used[size_t(entry.objectId)] = true;
            });
        }
    }
    // Ids that have become free are given out again: with 1, 2 and 4 in use the result is 3.
    for (int32_t id = 1; id <= kMaxObjectId; ++id) {
        if (!used[size_t(id)])
            return id;
    }
    return 0;
}

bool ProjektUsesObjectId(const ProjektInfo* project, int32_t id)
{
    if (!project)
        return false;
    bool found = false;
    ForEachCarrier(
        *project, [&found, id](const PlayListEntry& entry) { found = found || entry.objectId == id; });
    return found;
}

bool GetProjektObjectColors(const ProjektInfo* project, uint32_t* first, uint32_t* second)
{
    if (!project || !first || !second)
        return false;
    if (project->objectColours[0] == -1) {
        *first = 0x6e0000;
        *second = LastFileNameColour();
    } else {
        *first = uint32_t(project->objectColours[0]);
        *second = uint32_t(project->objectColours[1]);
    }
    // Applies to stored colours as well as default ones. The tests are not exclusive, so their
    // order decides when a track has several kinds; the first colour is never changed.
    if (const SampleInfo* track = FirstTrack(project)) {
        if (track->sampleFlags & kSampleVideo)
            *second = 0x323232;
        if (track->sampleFlags & kSamplePicture)
            *second = 0x373737;
        if (track->sampleFlags & kSampleVisualEffect)
            *second = 0xfaa092;
    }
    return true;
}

PlayListEntry* FindChapterMarkerOfObject(const ProjektInfo* project, const PlayListEntry* entry)
{
    if (!project || !entry)
        return nullptr;
    for (ListNode* node = FirstNode(&project->markers); node; node = NextNode(node))
        if (AsEntry(node)->markerKind == kMarkerKindChapter && AsEntry(node)->objectId == entry->objectId)
            return AsEntry(node);
    return nullptr;
}

int32_t CountChapterMarkers(const ProjektInfo* project)
{
    if (!project || project->kind != kProjektSlideshow)
        return 0;
    int32_t count = 0;
    for (ListNode* node = FirstNode(&project->markers); node; node = NextNode(node))
        count += AsEntry(node)->markerKind == kMarkerKindChapter;
    return count;
}

int32_t GetObjectCuePosition(const PlayListEntry* entry)
{
    if (!entry)
        return -1;
    // With start 5000 and fade-in 400 the cue is 5400; with the crossfade flag and a previous
    // object ending at 5600 it is 5600. The object must be linked into its track for the previous
    // one to be found.
    if (entry->flags & kEntryAutoCrossfade) {
        ListNode const* previous = PrevNode(&entry->node);
        return previous ? reinterpret_cast<const PlayListEntry*>(previous)->end : entry->start;
    }
    return entry->start + entry->fadeIn;
}

int IsNotAttached(const PlayListEntry* entry) { return entry && !(entry->flags2 & kEntryAttached) ? 1 : 0; }

int32_t GetHasFileName(const ProjektInfo* project) { return project ? project->hasFileName : 0; }

int32_t SetProjektHasFileName(ProjektInfo* project, int32_t value)
{
    if (!project)
        return 0;
    project->hasFileName = value;
    return value;
}

void RemoveObjectFromTrack(SampleInfo* track, PlayListEntry* entry)
{
    if (!track || !entry)
        return;
    // The refill mixes the objects of a playing project under the engine
    // lock: the object must not vanish while it reads it.
    std::lock_guard lock(EngineLock());
    // The count lowered is that of the track passed in, so it must be the one holding the object.
    // Unlinking comes first, so that the list never contains a freed record.
    RemoveNode(&entry->node, &track->entryCount);
    ++track->redrawCounter;
    UnLockSample(entry->sourceTrack);
    FreePlayListEntry(entry);
}

} // namespace vistrel
