/*
 * Answers questions about the objects and tracks of the open slideshows by walking their lists,
 * without changing anything. Most searches go through tracks in track order and, within each,
 * objects in list order, and stop at the first hit. EntrySourceKind turns an object into the flag
 * bits of its source, which the kind masks are tested against. The group searches look only at the
 * neighbouring track, since a video and its sound are expected on adjacent tracks with the video
 * above. No hit gives null, -1, 0 or false.
 */
#include "engine/projects/ObjectQueries.h"

#include "engine/core/EngineState.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vistrel {

namespace {

    // The masks are sets of alternatives: a source matches when it has at least one of the bits.
    constexpr int32_t kAudioKinds = kSampleInMemory | kSampleInFile | kSampleWaveHeader;
    constexpr int32_t kAudioKindsWithMidi = kAudioKinds | kSampleMidi;
    constexpr int32_t kVideoOrPicture = kSampleVideo | kSamplePicture;
    constexpr int32_t kVisualKinds = kVideoOrPicture | kSampleTitle;
    constexpr int32_t kVisualOrEffectKinds = kVisualKinds | kSampleVisualEffect;
    constexpr int32_t kDefaultLength = 44100;


    // Null passes through, so steps can be chained past the last track without a test in between.
    SampleInfo* NextTrack(const SampleInfo* track)
    {
        return track ? AsTrack(NextNode(&track->node)) : nullptr;
    }
    SampleInfo* PrevTrack(const SampleInfo* track)
    {
        return track ? AsTrack(PrevNode(&track->node)) : nullptr;
    }

    // Compares addresses only and does not read the entry.
    bool TrackHolds(const SampleInfo& track, const PlayListEntry* entry)
    {
        for (ListNode* o = FirstNode(&track.playList); o; o = NextNode(o)) {
            if (AsEntry(o) == entry)
                return true;
        }
        return false;
    }


    // Track order comes before time: an object late on the first track is found ahead of an early
    // one on the second.
    PlayListEntry* FirstEntryOfKind(const ProjektInfo* project, int32_t kinds)
    {
        if (!project)
            return nullptr;
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
            for (ListNode* o = FirstNode(&AsTrack(t)->playList); o; o = NextNode(o)) {
                if (EntrySourceKind(AsEntry(o)) & kinds)
                    return AsEntry(o);
            }
        }
        return nullptr;
    }

    PlayListEntry* StartingUnderOn(
        const SampleInfo* track, const PlayListEntry& entry, int32_t kindMask, const PlayListEntry* skip)
    {
        if (!track)
            return nullptr;
        for (ListNode* o = FirstNode(&track->playList); o; o = NextNode(o)) {
            PlayListEntry* candidate = AsEntry(o);
            if (candidate == skip || !(EntrySourceKind(candidate) & kindMask))
                continue;
            // The start counts and the end does not: for an entry shown from 1000 to 2000, a
            // candidate starting at 1000 matches and one at 2000 does not. Only the start is
            // tested, so an object that began earlier and still overlaps is passed over.
            if (candidate->start >= entry.start && candidate->start < entry.displayEnd)
                return candidate;
        }
        return nullptr;
    }

} // namespace

// NaN is tested first because std::clamp would hand it through: its comparisons with NaN are
// false.
float EntryBalance(const PlayListEntry& entry)
{
    float const b = entry.balance;
    return std::isnan(b) ? 0.0f : std::clamp(b, -1.0f, 1.0f);
}

// A missing entry or source gives 0, which fails each mask test, so callers need no null check of
// their own.
int32_t EntrySourceKind(const PlayListEntry* entry)
{
    return entry && entry->sourceTrack ? entry->sourceTrack->sampleFlags : 0;
}

ProjektInfo* FindProjektOfEntry(const PlayListEntry* entry)
{
    return FindProjektAndTrackOfEntry(entry, nullptr);
}

// The track is cleared before the search, so it is null after a failure. Only the slideshow list
// is searched; an object in an open wave project is not found.
ProjektInfo* FindProjektAndTrackOfEntry(const PlayListEntry* entry, SampleInfo** track)
{
    if (track)
        *track = nullptr;
    EngineInfo const* engine = Engine();
    if (!entry || !engine)
        return nullptr;
    for (ListNode* p = FirstNode(&engine->slideshows); p; p = NextNode(p)) {
        auto* project = reinterpret_cast<ProjektInfo*>(p);
        if (SampleInfo* holder = FindTrackOfEntryIn(project, entry)) {
            if (track)
                *track = holder;
            return project;
        }
    }
    return nullptr;
}

bool ProjectHasWindowsMediaObject(const ProjektInfo* project)
{
    if (!project)
        return false;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        for (ListNode* e = FirstNode(&reinterpret_cast<SampleInfo*>(t)->playList); e; e = NextNode(e))
            if (AsEntry(e)->flags & kEntryWindowsMedia)
                return true;
    return false;
}

// Any number from 0 up means the track is in that project; GetTrackNum gives -1 otherwise.
ProjektInfo* FindProjektOfTrack(const SampleInfo* track)
{
    EngineInfo const* engine = Engine();
    if (!track || !engine)
        return nullptr;
    for (ListNode* p = FirstNode(&engine->slideshows); p; p = NextNode(p)) {
        auto* project = reinterpret_cast<ProjektInfo*>(p);
        if (GetTrackNum(project, track) >= 0)
            return project;
    }
    return nullptr;
}

SampleInfo* FindTrackOfEntry(const PlayListEntry* entry)
{
    SampleInfo* track = nullptr;
    FindProjektAndTrackOfEntry(entry, &track);
    return track;
}

SampleInfo* FindTrackOfEntryIn(const ProjektInfo* project, const PlayListEntry* entry)
{
    if (!project || !entry)
        return nullptr;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
        if (TrackHolds(*AsTrack(t), entry))
            return AsTrack(t);
    }
    return nullptr;
}

// An object that is not in the project gives a null track, which GetTrackNum turns into -1.
int32_t GetEntryTrackNum(const ProjektInfo* project, const PlayListEntry* entry)
{
    return GetTrackNum(project, FindTrackOfEntryIn(project, entry));
}

int32_t GetTrackNum(const ProjektInfo* project, const SampleInfo* track)
{
    if (!project || !track)
        return -1;
    int32_t n = 0;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t), ++n) {
        if (AsTrack(t) == track)
            return n;
    }
    return -1;
}

// Counts only tracks whose fourth view value is above 0 in the current view. With values 40, 0 and
// 40 the third track gets number 1, and the second gets -1 although it is in the project.
int32_t GetVisibleTrackNum(const ProjektInfo* project, const SampleInfo* track)
{
    if (!project || !track)
        return -1;
    int32_t const view = project->currentView;
    if (view < 0 || view >= kTrackViewCount)
        return -1;
    int32_t n = 0;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
        if (AsTrack(t)->views[view][3] <= 0)
            continue;
        if (AsTrack(t) == track)
            return n;
        ++n;
    }
    return -1;
}

// currentView indexes both firstVisibleTrack and views, so it is checked before either is read.
// The pointer leads into the track itself: writing through it changes the track.
int32_t* GetCurrentTrackView(ProjektInfo* project)
{
    if (!project || project->currentView < 0 || project->currentView >= kTrackViewCount)
        return nullptr;
    SampleInfo* track = TrackAt(project, project->firstVisibleTrack[project->currentView]);
    return track ? track->views[project->currentView] : nullptr;
}

// Does not test whether the track belongs to the project; the project only supplies the view
// number.
int32_t* GetTrackViewOf(const ProjektInfo* project, SampleInfo* track)
{
    if (!project || !track || project->currentView < 0 || project->currentView >= kTrackViewCount)
        return nullptr;
    return track->views[project->currentView];
}

// Gives view 0 whatever the current view is, unlike the two functions above.
int32_t* GetTrackView(ProjektInfo* project, int32_t n)
{
    SampleInfo* track = TrackAt(project, n);
    return track ? track->views[0] : nullptr;
}

PlayListEntry* GetLastEntryOfTrack(const ProjektInfo* project, int32_t n)
{
    SampleInfo const* track = TrackAt(project, n);
    // tailPred leads to an object only when the list is not empty, so that is tested first.
    if (!track || !FirstNode(&track->playList))
        return nullptr;
    return AsEntry(track->playList.tailPred);
}

int32_t GetTrackEnd(const SampleInfo* track)
{
    if (!track || !FirstNode(&track->playList))
        return 0;
    // Walks back from the tail to the last object that is no placeholder. Ends of 500 and 900
    // followed by a placeholder ending at 1200 give 900. It takes the last object in list order,
    // which need not have the greatest end.
    for (ListNode* o = track->playList.tailPred; o; o = PrevNode(o)) {
        if (!(AsEntry(o)->flags & kEntryPlaceholder))
            return AsEntry(o)->end;
    }
    return 0;
}

int32_t GetTrackEndAt(const ProjektInfo* project, int32_t n) { return GetTrackEnd(TrackAt(project, n)); }

int32_t GetProjektLength(const ProjektInfo* project)
{
    if (!project)
        return kDefaultLength;
    // Only slideshows are measured by their objects; other projects, and slideshows without any
    // object, give the stored length.
    if (project->kind != kProjektSlideshow)
        return project->length;
    bool any = false;
    int32_t greatest = 0;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
        for (ListNode* o = FirstNode(&AsTrack(t)->playList); o; o = NextNode(o)) {
            // The flag lets the first end count whatever its value, so the result does not depend
            // on the starting 0. Placeholders are included here, unlike in GetTrackEnd.
            if (!any || AsEntry(o)->end > greatest)
                greatest = AsEntry(o)->end;
            any = true;
        }
    }
    return any ? greatest : project->length;
}

int32_t CountProjektObjects(const ProjektInfo* project)
{
    if (!project || project->kind != kProjektSlideshow)
        return 0;
    int32_t count = 0;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t)) {
        // The negated flag test adds 1 for a real object and 0 for a placeholder.
        for (ListNode* o = FirstNode(&AsTrack(t)->playList); o; o = NextNode(o))
            count += !(AsEntry(o)->flags & kEntryPlaceholder);
    }
    return count;
}

// Relies on ends rising in list order, as it stops once the distance no longer falls. For ends
// 100, 200 and 300 and position 240 the distances are 140, 40 and 60, so the second object is
// returned. A tie keeps the earlier one.
PlayListEntry* FindEntryNearEnd(const ProjektInfo* project, int32_t n, int32_t position)
{
    SampleInfo const* track = TrackAt(project, n);
    if (!track)
        return nullptr;
    PlayListEntry* nearest = nullptr;
    int64_t best = 0;
    for (ListNode* o = FirstNode(&track->playList); o; o = NextNode(o)) {
        // The difference is taken in 64 bits, since two far-apart 32-bit positions could overflow.
        int64_t const distance = std::llabs(int64_t(AsEntry(o)->end) - position);
        if (nearest && distance >= best)
            break;
        nearest = AsEntry(o);
        best = distance;
    }
    return nearest;
}

PlayListEntry* FindFirstAudioEntry(const ProjektInfo* project)
{
    return FirstEntryOfKind(project, kAudioKinds);
}

PlayListEntry* FindFirstVideoEntry(const ProjektInfo* project)
{
    return FirstEntryOfKind(project, kSampleVideo);
}

PlayListEntry* FindFirstVideoOrPictureEntry(const ProjektInfo* project)
{
    return FirstEntryOfKind(project, kVideoOrPicture);
}

PlayListEntry* FindFirstVisualEntry(const ProjektInfo* project)
{
    return FirstEntryOfKind(project, kVisualKinds);
}

// `track` must be the one holding the video; the sound is sought on the track right after it.
// Group id 0 means no group and would otherwise match every ungrouped object.
PlayListEntry* FindGroupAudioEntry(const PlayListEntry* video, const SampleInfo* track)
{
    if (!video || video->groupId == 0 || !(EntrySourceKind(video) & kSampleVideo))
        return nullptr;
    SampleInfo const* next = NextTrack(track);
    if (!next)
        return nullptr;
    for (ListNode* o = FirstNode(&next->playList); o; o = NextNode(o)) {
        if (AsEntry(o)->groupId == video->groupId && (EntrySourceKind(AsEntry(o)) & kAudioKinds))
            return AsEntry(o);
    }
    return nullptr;
}

// The counterpart of FindGroupAudioEntry, looking one track up, but stricter: start and end must
// match as well, so a sound trimmed apart from its video no longer finds it.
PlayListEntry* FindGroupVideoEntry(const PlayListEntry* audio, const SampleInfo* track)
{
    if (!audio || audio->groupId == 0)
        return nullptr;
    SampleInfo const* previous = PrevTrack(track);
    if (!previous)
        return nullptr;
    for (ListNode* o = FirstNode(&previous->playList); o; o = NextNode(o)) {
        PlayListEntry* candidate = AsEntry(o);
        if (candidate->groupId == audio->groupId && (EntrySourceKind(candidate) & kSampleVideo)
            && candidate->start == audio->start && candidate->end == audio->end)
            return candidate;
    }
    return nullptr;
}

PlayListEntry* FindEntryStartingUnder(const PlayListEntry* entry, const SampleInfo* track, int32_t kindMask)
{
    if (!entry || !track || !(EntrySourceKind(entry) & kVideoOrPicture))
        return nullptr;
    // For audio and MIDI masks only the second track below is searched. FindGroupAudioEntry steps
    // one track on from `next`, so the partner it gives to be skipped lies on that same track.
    if (kindMask & kAudioKindsWithMidi) {
        SampleInfo const* next = NextTrack(track);
        PlayListEntry const* partner = FindGroupAudioEntry(entry, next);
        return StartingUnderOn(NextTrack(next), *entry, kindMask, partner);
    }
    SampleInfo const* below = track;
    // For other masks the three tracks below are tried from the nearest down; beyond the last
    // track `below` stays null and finds nothing.
    for (int i = 0; i < 3; ++i) {
        below = NextTrack(below);
        if (PlayListEntry* found = StartingUnderOn(below, *entry, kindMask, nullptr))
            return found;
    }
    return nullptr;
}

bool TrackHasVisualOrLinkedEntry(const SampleInfo* track)
{
    if (!track)
        return false;
    for (ListNode* o = FirstNode(&track->playList); o; o = NextNode(o)) {
        int32_t const kind = EntrySourceKind(AsEntry(o));
        if (kind & kVisualOrEffectKinds)
            return true;
        // A sound counts only when FindGroupVideoEntry finds its video on the track above; other
        // audio does not make the track visual.
        if ((kind & kAudioKinds) && FindGroupVideoEntry(AsEntry(o), track))
            return true;
    }
    return false;
}

} // namespace vistrel
