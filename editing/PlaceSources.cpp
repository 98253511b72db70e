/*
 * Places source projects as objects on the tracks of a slideshow. InsertProjektAt names the
 * engine's active source; InsertActiveSourceAt picks the track, position and range, then has
 * InsertSourceObject make one entry per source track. A video can also get its soundtrack on the
 * next track, after which JoinAudioEntries trims the pair to a common length. The active source
 * and the settings flags are shared state: the flags are changed during an insertion and put back
 * at its end, while the active source is left at the last project placed. The other functions
 * choose tracks by kind of source and make room for storyboard cells.
 */
#include "editing/PlaceSources.h"

#include "editing/DocumentCommandService.h"
#include "editing/Markers.h"
#include "editing/ObjectDrag.h"
#include "editing/RangeEditing.h"
#include "editing/Snapping.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Overview.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/EditingService.h"
#include "engine/services/MediaService.h"
#include "engine/services/PicturesService.h"
#include "engine/services/ShellService.h"
#include "engine/services/VideoService.h"
#include "engine/wave/MediaOpen.h"
#include "engine/wave/SoundImport.h"
#include "platform/ui/Requesters.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace vistrel {

namespace {

    constexpr int32_t kSoundKinds = kSampleInMemory | kSampleInFile | kSampleWaveHeader; // 0x23
    constexpr int32_t kAnySoundKinds = kSoundKinds | kSampleMidi; // 0x2b
    // Set in the settings flags for the length of one insertion by InsertActiveSourceAt, which
    // puts the earlier word back at its end.
    constexpr uint32_t kLockBits = 0x8000 | 0x10000 | 0x20000 | 0x40000;
    constexpr int32_t kStoryboardDisplayFlag = 0x100;
    // As a mask it clears the bits 0x60007c00. The slide folder bit 0x40000000 is among them, so
    // it has to be set after the masking; 0x10000000 survives it.
    constexpr uint32_t kFourthKeptBits = 0x9fff83ffu;
    constexpr uint32_t kFourthSlideFolderVideo = 0x40000000u;
    constexpr uint32_t kFourthDecodedPicture = 0x10000000u;
    constexpr int32_t kFileTypeSynthesizer = 119;
    constexpr int32_t kPictureEffectKey = 77;

    // Looks at the first track alone and gives 0 for a project without tracks, which then matches
    // none of the kind tests.
    int32_t FirstTrackFlags(const ProjektInfo* project)
    {
        const SampleInfo* first = FirstTrack(project);
        return first ? first->sampleFlags : 0;
    }

    std::string Lower(std::string_view s)
    {
        // The conversion works byte by byte. The unsigned char parameter matters because
        // std::tolower is undefined for negative values, which a plain char above 127 can have.
        std::string out(s);
        std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return out;
    }

    // Speeds are quotients of rates or tempos, so they are compared with a tolerance and not with
    // ==.
    bool SpeedIsOne(double speed) { return std::fabs(speed - 1.0) < 1e-6; }

    // Keeps at most 29 characters, or fewer in a smaller field. The field is zeroed first, so the
    // name is terminated, the rest holds no old text, and a null text leaves an empty name.
    void CopyName(char* field, size_t bytes, const char* text)
    {
        std::memset(field, 0, bytes);
        if (text)
            std::strncpy(field, text, std::min(bytes - 1, size_t(29)));
    }

    // Visits the entries track by track in list order. The next node is read after the callback
    // returns, so the callback must not unlink the entry it is given.
    template <typename F> void ForEachSlideshowEntry(const ProjektInfo* slideshow, F&& f)
    {
        for (ListNode* t = FirstNode(&slideshow->tracks); t; t = NextNode(t))
            for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n))
                f(AsEntry(n));
    }

    // The first track of the current view's track record.
    int32_t* CurrentViewOf(ProjektInfo* slideshow, int32_t track)
    {
        SampleInfo* t = TrackAt(slideshow, track);
        return t ? GetTrackViewOf(slideshow, t) : nullptr;
    }

    // Moves "E" to the slideshow's new length when it stood at the old one
    // and marks it automatic again.
    void FollowEndMarker(ProjektInfo* slideshow, int32_t oldLength)
    {
        // A marker that stood anywhere but at the old end was put there on purpose and stays where
        // it is.
        PlayListEntry* end = FindCursorEntry(slideshow, "E");
        if (!end || end->start != oldLength)
            return;
        // The length has to be brought up to date first, because the marker is placed at
        // slideshow->length.
        UpdateProjektLength(slideshow, false);
        PlaceCursorEntry(slideshow, end, slideshow->length, -1, true, nullptr, true);
        end->flags |= kEntryAutoMarker;
    }

    // The soundtrack project of the video object `video` (source W), found
    // open or opened from its stored or usual place; null when none.
    ProjektInfo* FindVideoSoundtrack(ProjektInfo* slideshow, ProjektInfo* w, bool& rangeSet)
    {
        rangeSet = false;
        std::string const videoPath = BuildPath(w->folder, w->name);
        // The path field of a project has two halves of kProjektPathBytes each: the first names
        // the video a sound project belongs to, the second the stored soundtrack of a video
        // project. strnlen keeps the reading inside the half even without a terminator.
        if (w->projektFlags & kProjektSoundtrackStored) {
            std::string const stored(w->soundtrackPath + kProjektPathBytes,
                strnlen(w->soundtrackPath + kProjektPathBytes, kProjektPathBytes));
            PathParts const parts = SplitPath(stored);
            std::string const name = parts.name + parts.extension;
            // Four places are tried, the open projects before the disk each time: the stored
            // folder, the stored file, then the same name beside the video. The last two find a
            // soundtrack that was moved together with its video.
            ProjektInfo* m = FindProjektByPath(name, parts.folder, kSearchWaveProjekts);
            if (!m && !stored.empty())
                m = OpenProjektFile(stored, 0, kOpenHD, 0);
            if (!m)
                m = FindProjektByPath(name, w->folder, kSearchWaveProjekts);
            if (!m && !name.empty())
                m = OpenProjektFile(BuildPath(w->folder, name), 0, kOpenHD, 0);
            if (m) {
                // The stored range counts at the slideshow's rate and the mark at the sound
                // project's. With a sound of 22050 and a slideshow of 44100 the factor is 0.5, so
                // a stored start of 44100 becomes 22050.
                double factor = 1.0;
                if (m->rate != slideshow->rate && (RunTimeOptionWord() & kRunTimeFollowSourceRate))
                    factor = double(m->rate) / double(slideshow->rate);
                m->markedRange.start = int32_t(w->soundtrackStart * factor);
                m->markedRange.end = int32_t(w->soundtrackEnd * factor);
                // Tells the caller to keep this range; on the other ways out it stays false and
                // the caller marks the whole sound.
                rangeSet = true;
                return m;
            }
        }
        // Without a usable stored soundtrack, the sound project is looked for under the video's
        // own file name with the extension .HDP.
        std::string hdName = GetFileNameOfPath(videoPath);
        SetFileExtension(hdName, ".HDP", true);
        // A project of that name may hold the sound of another video of the
        // same name from another folder: it is not this video's.
        if (ProjektInfo* m = FindProjektByPath(hdName, Settings().HDDirectory, kSearchWaveProjekts)) {
            std::string const owner(m->soundtrackPath, strnlen(m->soundtrackPath, kProjektPathBytes));
            // A project with no owner noted is accepted too; PlaceSoundtrack then enters this
            // video as its owner.
            if (owner.empty() || owner == videoPath)
                return m;
        }
        if (ProjektInfo* m = FindSoundtrackProjekt(videoPath))
            return m;
        // Otherwise the media import reads the video's sound into a new
        // wave project.
        return Media().ImportVideoSound(videoPath, w);
    }

    // Puts the sound of a video that is already placed on the track below it, then groups and
    // trims the two. When no sound is found or the insertion is refused, the video stays as it is.
    void PlaceSoundtrack(ProjektInfo* slideshow, PlayListEntry* video, int32_t track, const char* text,
        uint32_t secondFlags, int32_t options)
    {
        ProjektInfo* w = video->sourceProjekt;
        bool rangeSet = false;
        ProjektInfo* m = w ? FindVideoSoundtrack(slideshow, w, rangeSet) : nullptr;
        if (!m)
            return;
        BuildProjektOverviews(m, false);
        std::string const videoPath = BuildPath(w->folder, w->name);
        // Notes the video as owner of the sound project, which FindVideoSoundtrack compares on a
        // later search. Only the first half of the field is written, and its last byte stays zero
        // as the terminator.
        std::memset(m->soundtrackPath, 0, kProjektPathBytes);
        std::strncpy(m->soundtrackPath, videoPath.c_str(), kProjektPathBytes - 1);
        m->projektFlags |= kProjektHoldsSoundtrack | kProjektVideoSoundtrack;
        SetProjektHasFileName(m, 1);
        // InsertSourceObject takes its source from here and not from a parameter. The sound
        // project stays the active source after this function returns.
        Engine()->activeSourceProjekt = m;
        // A current range would win over the marked range in InsertSourceObject and hide the one
        // chosen here.
        m->currentRange = nullptr;
        if (!rangeSet) {
            m->markedRange.start = 0;
            m->markedRange.end = m->length;
        }
        EnsureTrackVisible(slideshow, track + 1, 0);
        if (!(options & kPlaceNoRedraw))
            Shell().RedrawProjekt(slideshow);
        // The sound starts with the video, which JoinAudioEntries relies on when it works out the
        // common end. On the last track there is no track below, so the call reports this and
        // gives null.
        PlayListEntry* audio = InsertSourceObject(
            slideshow, video->start, track + 1, 0x808080, 0x6e0000, 0, m->name, text, kInsertAll);
        if (!audio)
            return;
        audio->flags2 |= secondFlags;
        int32_t const group = NewGroupId();
        // The sound can already have a group from a source with several tracks. That id is kept
        // before the new one, shared with the video, replaces it.
        audio->previousGroupId = uint16_t(audio->groupId);
        video->groupId = audio->groupId = group;
        video->flags |= kEntryChanged;
        audio->flags |= kEntryChanged | (video->flags & kEntrySelected);
        // Both entries carry the new group by now, so the join does not allocate another one.
        JoinAudioEntries(slideshow, video, audio, nullptr);
        if (!(options & kPlaceNoRedraw))
            Shell().RedrawProjekt(slideshow);
    }

} // namespace

// Gives a reference to one word for the whole program, so a caller can read or change it. With
// kRunTimeFollowSourceRate set, as at the start, a source of another rate is placed with a speed
// factor.
int32_t& RunTimeOptionWord()
{
    static int32_t word = kRunTimeFollowSourceRate;
    return word;
}

// Gives the lowest id from 1 that no object of any open slideshow has: with 1, 2 and 4 taken the
// result is 3. Earlier groups count as taken too, so a remembered id is not given to strangers.
// When every id is in use the result is 0, the value of an ungrouped object.
int32_t NewGroupId()
{
    for (int32_t id = 1; id <= kMaxObjectId; ++id) {
        bool used = false;
        if (Engine())
            for (ListNode* s = FirstNode(&Engine()->slideshows); s && !used; s = NextNode(s))
                ForEachSlideshowEntry(AsProjekt(s), [&](const PlayListEntry* e) {
                    used = used || e->groupId == id || e->previousGroupId == id;
                });
        if (!used)
            return id;
    }
    return 0;
}

// Makes one entry for each track of the active source, on consecutive slideshow tracks from
// `track`, all starting at `position`. Gives the last entry made. A wrong track, a project that is
// no slideshow and a missing source are each reported with a message and give null.
PlayListEntry* InsertSourceObject(ProjektInfo* slideshow, int32_t position, int32_t track,
    uint32_t secondColour, uint32_t firstColour, uint32_t objectFlags, const char* name, const char* text,
    int32_t insertionFlags)
{
    if (!slideshow)
        return nullptr;
    if (track < 0 || track >= slideshow->trackCount) {
        MessageBoxId(2211, ui::MB_OK | ui::MB_ICONEXCLAMATION);
        return nullptr;
    }
    if (slideshow->kind != kProjektSlideshow) {
        MessageBoxId(1970, ui::MB_OK | ui::MB_ICONEXCLAMATION);
        return nullptr;
    }
    ProjektInfo* a = Engine() ? Engine()->activeSourceProjekt : nullptr;
    if (!a) {
        MessageBoxId(1814, ui::MB_OK | ui::MB_ICONEXCLAMATION);
        return nullptr;
    }
    // This pair of colours stands for no choice and has the source's own colours looked up.
    if (secondColour == 0xffffff && firstColour == 0)
        GetProjektObjectColors(a, &firstColour, &secondColour);
    // Only a source with several tracks needs a group to hold its objects together; a single
    // object gets 0.
    int32_t const group = a->trackCount == 1 ? 0 : NewGroupId();
    // The length is kept from before the loop, because UpdateProjektLength may raise it after the
    // first entry and the later ones would then not count as growth.
    int32_t const oldLength = slideshow->length;
    bool grew = false;
    int32_t firstRedraw = -1;
    int32_t lastRedraw = -1;
    PlayListEntry* last = nullptr;
    // Source tracks that would fall below the last slideshow track are left out: two tracks placed
    // at track 4 of 5 give min(6, 5) = 5, so only the first is placed.
    int32_t const endTrack = std::min(track + a->trackCount, slideshow->trackCount);
    ListNode* sourceNode = FirstNode(&a->tracks);
    for (int32_t t = track; t < endTrack && sourceNode; ++t, sourceNode = NextNode(sourceNode)) {
        SampleInfo* source = AsTrack(sourceNode);
        SampleInfo* dest = TrackAt(slideshow, t);
        PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__, false);
        if (!e)
            return nullptr;
        // A current range brings its own name and first colour, which then replace the ones passed
        // in.
        if (const PlayListEntry* range = a->currentRange) {
            e->sourceStart = range->start;
            e->sourceEnd = range->end;
            e->upperBound = range->upperBound;
            e->lowerBound = range->lowerBound;
            CopyName(e->name, sizeof(e->name), range->name);
            e->firstColour = range->firstColour;
        } else {
            // The mark can run backwards, so its two ends are put in order here.
            e->sourceStart = std::min(a->markedRange.start, a->markedRange.end);
            e->sourceEnd = std::max(a->markedRange.start, a->markedRange.end);
            e->upperBound = a->markedRange.upperBound;
            e->lowerBound = a->markedRange.lowerBound;
            CopyName(e->name, sizeof(e->name), name ? name : a->name);
            e->firstColour = firstColour;
        }
        e->secondColour = secondColour;
        e->flags = objectFlags | (IsSpecialSourceProjekt(a) ? kEntryLoop : 0u);
        e->insertionSpare = 0;
        if (a->rate != slideshow->rate && (RunTimeOptionWord() & kRunTimeFollowSourceRate)) {
            e->playState.stretchKind = 1;
            // The speed is the ratio of the two rates: a source of 22050 in a slideshow of 44100
            // gets 0.5.
            SetEntrySpeed(e, double(a->rate) / double(slideshow->rate));
        }
        if (e->flags & kEntryLoop) {
            e->loopStart = e->sourceStart;
            // INT32_MAX marks a loop without end. It is no position, so the conversion to the
            // object's speed below passes it by.
            e->loopEnd = IsSpecialSourceProjekt(a) ? INT32_MAX : e->sourceEnd;
        }
        // The unstretched fields keep the positions in the source's own frames; the plain fields
        // are worked out from them below. The copies must therefore be taken before the
        // conversion.
        e->unstretchedLoopStart = e->loopStart;
        e->unstretchedLoopEnd = e->loopEnd;
        e->unstretchedSourceStart = e->sourceStart;
        e->unstretchedSourceEnd = e->sourceEnd;
        e->start = position;
        e->sourceTrack = source;
        e->sourceProjekt = a;
        // The source positions at the object's speed; the end follows them.
        double const speed = GetEntrySpeed(e);
        e->loopStart = FramesAtSpeed(e->unstretchedLoopStart, speed);
        e->loopEnd = e->unstretchedLoopEnd == INT32_MAX ? INT32_MAX : FramesAtSpeed(e->unstretchedLoopEnd, speed);
        e->sourceStart = FramesAtSpeed(e->unstretchedSourceStart, speed);
        e->sourceEnd = FramesAtSpeed(e->unstretchedSourceEnd, speed);
        // The object lasts as long as its source range at the object's speed: start 100 with a
        // source range of 50 to 250 gives end 300.
        e->end = e->start - e->sourceStart + e->sourceEnd;
        e->displayEnd = e->end;
        e->groupId = group;
        e->previousGroupId = 0;
        if ((source->sampleFlags & kSampleVideo) && (Settings().Flags & kFlagVideoLoopsFollowTempo)
            && SpeedIsOne(speed)) {
            // A tempo in the folder name goes before the project's own. Values outside 10 to 200
            // are taken for other numbers: a folder named 640 gives 640 and is replaced by 120.
            double m = TempoFromFolderName(a, a->tempo);
            if (m < 10.0 || m > 200.0)
                m = 120.0;
            // At a slideshow tempo of 150 and a source tempo of 120 the factor is 1.25, so a range
            // of 1000 frames shrinks to 800.
            double const f = slideshow->tempo / m;
            e->sourceStart = int32_t(e->sourceStart / f);
            e->sourceEnd = int32_t(e->sourceEnd / f);
            e->loopStart = int32_t(e->loopStart / f);
            e->loopEnd = int32_t(e->loopEnd / f);
            // Only the length is divided; the start is taken off first and added back so that the
            // object stays in its place.
            e->end = int32_t((e->end - e->start) / f) + e->start;
            SetEntrySpeed(e, f);
            e->playState.stretchKind = 2;
        }
        if (source->sampleFlags & kSampleTitle)
            e->flags4 |= kEntrySavesText;
        SetEntryText(e, text);
        // In front of the objects that start at the position or later.
        ListNode* before = nullptr;
        // Walks back from the tail to the last entry that starts earlier and links the new one
        // behind it, which keeps the track sorted by start. With starts 0, 100 and 100, a new
        // object at 100 comes right after the first. Without an earlier entry it becomes the head.
        for (ListNode* n = dest->playList.tailPred; n && !IsHeader(n, &dest->playList); n = PrevNode(n))
            if (AsEntry(n)->start < position) {
                before = n;
                break;
            }
        if (before)
            InsertNode(&dest->playList, &e->node, before, &dest->entryCount);
        else
            AddHead(&dest->playList, &e->node, &dest->entryCount);
        dest->redrawCounter |= 0x1;
        LockSample(source);
        Engine()->lastInsertedEntry = e;
        if (e->end > oldLength)
            grew = true;
        else {
            if (firstRedraw < 0)
                firstRedraw = t;
            lastRedraw = t;
        }
        if (insertionFlags & kInsertUpdateLength)
            UpdateProjektLength(slideshow, false);
        last = e;
    }
    // A longer slideshow needs the whole view drawn again; otherwise the tracks that got an entry
    // are enough.
    if (insertionFlags & kInsertRedraw) {
        if (grew)
            Shell().RedrawProjekt(slideshow);
        else if (firstRedraw >= 0)
            Shell().RedrawTrackRange(slideshow, firstRedraw, lastRedraw);
    }
    ++slideshow->changeCounter;
    if (last && IsWindowsMediaFile(a->mediaFile))
        last->flags |= kEntryWindowsMedia;
    return last;
}

// Places the whole active source and gives its object, or null. `position` is a time, kEndMark for
// the end of the tracks, or the index of a cell when the track turns out to be the storyboard row.
// Tempo, grid and rate are settled before the insertion, since the positions and speeds are worked
// out from them.
PlayListEntry* InsertActiveSourceAt(const char* text, int32_t track, int32_t position, ProjektInfo* slideshow,
    int32_t insertionFlags, uint32_t secondFlags, int32_t options)
{
    ProjektInfo* a = Engine() ? Engine()->activeSourceProjekt : nullptr;
    // The program's active project comes from the arranger; without it a
    // slideshow must be named. A source of no length would make an object
    // that the next redraw takes out again.
    if (!a || !slideshow || a->length <= 0)
        return nullptr;
    // The word is written back at the end, so a return added in between must restore it as well.
    // Changes made to the flags during the insertion are lost.
    int32_t const savedFlags = Settings().Flags;
    Settings().Flags = int32_t(uint32_t(savedFlags) | kLockBits);
    int32_t const sourceFlags = FirstTrackFlags(a);

    // The order matters: the track is first brought into range, then fitted to the kind of source,
    // and a border comes last because the kind rule would send its picture back to track 0.
    track = std::clamp(track, 0, std::max(0, slideshow->trackCount - 1));
    ClampTrackForSampleFlags(slideshow, &track, sourceFlags);
    StoryboardBorderTrack(slideshow, &track, text && IsInBorderFolder(text));

    // The first video sets the frame grid.
    if (a->sampleFlags == kSampleVideo && slideshow->timeFormat == 3) {
        // A later video changes the program's frame rate only when its own is higher, and one from
        // the slide folder leaves it alone.
        ProjektStreamInfo info;
        if (Pictures().GetVideoStreamInfo(*a, info) && info.rate > 0.0
            && (CountVideoObjects(slideshow) == 0 || info.rate > Video().ProgramFrameRate())
            && !PathInSlideFolder(BuildPath(a->folder, a->name))) {
            Video().SetProgramFrameRate(info.rate);
            // The grid is one picture long: 44100 samples at 25 pictures a second give 1764.
            slideshow->gridLength = slideshow->rate / info.rate;
            StepCursorByRaster(slideshow, "S", 0, -1);
        }
    }
    // The first sound sets the tempo.
    if (CountAudioObjects(slideshow) == 0 && (sourceFlags & kSoundKinds)) {
        // Done before the sound is inserted, while the count of audio objects is still 0. The
        // tempo set here also serves the range and the speed worked out further down.
        CommandSubsystems().TakeTempoFromLoop(slideshow, a);
        slideshow->gridSwitch = 1;
        slideshow->snapMode = 2;
        // -1 stands for an unknown value, and the key is only taken over when both parts are
        // known.
        if (a->loopKey != -1 && a->loopVariant != -1) {
            slideshow->loopKey = a->loopKey;
            slideshow->loopVariant = a->loopVariant;
        }
        // The slideshow takes the rate of the sound, so InsertSourceObject finds equal rates and
        // leaves the speed alone.
        if (a->rate == 22050)
            slideshow->rate = 22050;
    }
    // Drops any selection made in the source, so that the object covers all of it.
    a->currentRange = nullptr;
    a->markedRange.start = 0;
    a->markedRange.end = a->length;
    // The length comes from the tempo and not from the source: at a rate of 44100 and a tempo of
    // 120 the end is 5880.
    if (a->fileTypeId == kFileTypeSynthesizer)
        a->markedRange.end = int32_t(double(slideshow->rate) * 960.0 / slideshow->tempo * 16.0 / 960.0);
    uint32_t firstColour = 0;
    uint32_t secondColour = 0;
    GetProjektObjectColors(a, &firstColour, &secondColour);

    bool const storyboardRow = IsStoryboardRow(track, slideshow);
    // Keeps the cell index, because in the storyboard row `at` is replaced by the end mark and the
    // object is first added at the end.
    int32_t const cell = position;
    int32_t at = position;
    if (storyboardRow)
        at = kEndMark;
    else if (at != kEndMark)
        at = SnapToViewGrid(slideshow, CurrentViewOf(slideshow, track), at, kRoundNearest, 0);
    int32_t length = 0;
    // Turns kEndMark into a real time. Any other position comes back unchanged, so the call needs
    // no condition.
    GetTracksEndPosition(slideshow, 0, &at, track, a->trackCount, &length, nullptr);
    EnsureTrackVisible(slideshow, track, 0);

    PlayListEntry* e = InsertSourceObject(slideshow, at, track, secondColour, firstColour,
        kEntryLocked | (SourceLoops(a) ? kEntryLoop : 0u), nullptr, text, insertionFlags);
    if (e) {
        if (storyboardRow) {
            int32_t const oldLength = slideshow->length;
            SampleInfo* dest = TrackAt(slideshow, track);
            // MoveStoryboardObject links the object itself and expects it outside the list; left
            // in, it would be linked twice and shifted along with the later cells.
            RemoveNode(&e->node, &dest->entryCount);
            MoveStoryboardObject(e, nullptr, slideshow, track, cell);
            FollowEndMarker(slideshow, oldLength);
        }
        e->flags2 |= secondFlags;
        UpdateGridDisplay(slideshow);
        e->sourceTempo = float(slideshow->tempo);
        int32_t const kind = FirstTrackFlags(a);
        // These tests want exactly one kind; a first track with further bits set gets neither
        // treatment.
        if (kind == kSampleVideo) {
            e->flags4 &= kFourthKeptBits;
            if (PathInSlideFolder(e->text))
                e->flags4 |= kFourthSlideFolderVideo;
        } else if (kind == kSamplePicture) {
            e->flags4 &= kFourthKeptBits;
        }
        UpdateViewEnds(slideshow, !(options & kPlaceNoRedraw));
        if (kind == kSamplePicture) {
            if (a->picture)
                e->flags4 |= kFourthDecodedPicture;
            e->effectSwitches.SetBit(kPictureEffectKey);
        }
        // Reads the user's flags as they were before the lock bits were added.
        if (kind == kSampleVideo && !(savedFlags & kFlagNoVideoSoundtrack))
            PlaceSoundtrack(slideshow, e, track, text, secondFlags, options);
        e->flags &= ~kEntryLocked;
    }
    RebuildTrackTransitions(slideshow, false);
    if (!(options & kPlaceNoRedraw))
        Shell().RedrawProjekt(slideshow);
    // This point is reached after a refused insertion too, so the flags are restored in either
    // case.
    Settings().Flags = savedFlags;
    return e;
}

// Makes `source` the active project and places it. The former active project is not put back, and
// a null source gives null.
PlayListEntry* InsertProjektAt(ProjektInfo* source, const char* text, int32_t track, int32_t position,
    ProjektInfo* slideshow, int32_t insertionFlags, uint32_t secondFlags, int32_t options)
{
    if (Engine())
        Engine()->activeSourceProjekt = source;
    return InsertActiveSourceAt(text, track, position, slideshow, insertionFlags, secondFlags, options);
}

// Cuts both objects to the shorter source range, counted from the start of the video. With a video
// from 200 to 1200 and a sound of 800 frames, n is 800 and both end at 1000. Gives 0 when an
// argument is missing, otherwise 1, with the common end in `end` if wanted.
int JoinAudioEntries(ProjektInfo* slideshow, PlayListEntry* video, PlayListEntry* audio, int32_t* end)
{
    if (end)
        *end = 0;
    if (!slideshow || !video || !audio)
        return 0;
    int32_t const v = video->sourceEnd - video->sourceStart;
    int32_t const y = audio->sourceEnd - audio->sourceStart;
    int32_t const n = std::min(v, y);
    int32_t const d = video->start + n;
    // The video can only get shorter here. When the sound is the longer one, this step is passed
    // over and the sound is cut below.
    if (d < video->end) {
        video->sourceEnd = video->unstretchedSourceEnd = video->sourceStart + n;
        video->end = d;
        video->flags |= kEntryChanged;
        if (video->flags & kEntryLoop) {
            video->loopStart = video->unstretchedLoopStart = video->sourceStart;
            video->loopEnd = video->unstretchedLoopEnd = video->sourceEnd;
        }
    }
    if (d != audio->end) {
        audio->end = d;
        audio->sourceEnd = audio->sourceStart + n;
        int32_t const audioRate = audio->sourceProjekt ? audio->sourceProjekt->rate : 0;
        int32_t const videoRate = video->sourceProjekt ? video->sourceProjekt->rate : 0;
        // Converts the end to the sound's own rate: 44100 at a video rate of 44100 becomes 48000
        // for a sound of 48000. The product needs 64 bits, as at this rate 32 bits overflow beyond
        // 44739 frames. Without a video rate the end is taken unchanged, which avoids a division
        // by zero.
        audio->unstretchedSourceEnd = videoRate > 0
            ? int32_t(int64_t(audio->sourceEnd) * audioRate / videoRate)
            : audio->sourceEnd;
        audio->flags |= kEntryChanged;
        if (audio->flags & kEntryLoop) {
            audio->loopStart = audio->sourceStart;
            audio->unstretchedLoopStart = audio->unstretchedSourceStart;
            audio->loopEnd = audio->sourceEnd;
            audio->unstretchedLoopEnd = audio->unstretchedSourceEnd;
        }
    }
    // A group that either object already has is left as it is.
    if (video->groupId == 0 && audio->groupId == 0)
        video->groupId = audio->groupId = NewGroupId();
    if (end)
        *end = audio->end;
    return 1;
}

// Replaces kEndMark by the time after the last object on `count` tracks from `track`. Gives 0 and
// leaves `position` alone when it holds an ordinary time. Empty tracks count as 0, so the result
// is then the start of the marked range if that is later.
int GetTracksEndPosition(ProjektInfo* slideshow, int32_t /*view*/, int32_t* position, int32_t track,
    int32_t count, int32_t* length, const PlayListEntry* excluded)
{
    if (!slideshow || !position || !length || *position != kEndMark || track < 0)
        return 0;
    int32_t e = 0;
    for (int32_t t = track; t < track + count && t < slideshow->trackCount; ++t) {
        SampleInfo* tr = TrackAt(slideshow, t);
        for (ListNode* n = tr->playList.tailPred; n && !IsHeader(n, &tr->playList); n = PrevNode(n)) {
            const PlayListEntry* o = AsEntry(n);
            // Placeholders and the excluded object do not hold the end back. The first other entry
            // from the tail settles the track, and the latest of these ends wins: 500 and 800 give
            // 800.
            if (o == excluded || (o->flags & kEntryPlaceholder))
                continue;
            e = std::max(e, o->end);
            break;
        }
    }
    // Snapping comes before the comparison with the range start, so the range start itself is used
    // exactly as it stands.
    e = SnapToViewGrid(slideshow, GetTrackView(slideshow, 0), e, kRoundNearest, 0);
    *position = std::max(e, slideshow->markedRange.start);
    return 1;
}

// Scrolls down just far enough to make `track` the last visible one and keeps the number of
// visible tracks. trackSpan[0] is the first track below the view, so a smaller number needs no
// scrolling.
void EnsureTrackVisible(ProjektInfo* slideshow, int32_t track, int32_t /*ignored*/)
{
    if (!slideshow || track < slideshow->trackSpan[0])
        return;
    int32_t const size = slideshow->trackSpan[0] - slideshow->firstVisibleTrack[0];
    // With tracks 0 to 3 visible and track 5 of 8 wanted, size is 4, the new end 6 and the first
    // visible track 2.
    int32_t const newEnd = std::min(std::max(track + 1, size), slideshow->trackCount);
    slideshow->trackSpan[0] = newEnd;
    slideshow->firstVisibleTrack[0] = std::max(0, newEnd - size);
    slideshow->repaintWord = 1;
    Shell().RedrawProjekt(slideshow);
}

// Reads three digits in a row from the directory part as a tempo; the last such run wins.
// C:\loops\120\take095\x.avi gives 95. The part after the last separator is not looked at, so
// C:\loops\120 without a closing separator gives the default.
double TempoFromFolderName(std::string_view folder, double defaultTempo)
{
    // The directory part: from the first separator after the drive up to and
    // including the last separator.
    std::string dir(folder);
    size_t from = 0;
    if (dir.size() >= 2 && dir[1] == ':')
        from = 2;
    size_t const last = dir.find_last_of("\\/");
    if (last == std::string::npos || last < from)
        return defaultTempo;
    dir = dir.substr(from, last + 1 - from);
    double tempo = defaultTempo;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (size_t i = 0; i + 3 <= dir.size(); ++i) {
        if (digit(dir[i]) && digit(dir[i + 1]) && digit(dir[i + 2])) {
            tempo = (dir[i] - '0') * 100 + (dir[i + 1] - '0') * 10 + (dir[i + 2] - '0');
            if (i + 3 < dir.size())
                dir[i + 3] = '\0'; // cannot begin a further run
            // Together with the loop's own step this skips the character after the run, so 120095
            // gives 120 and no second tempo.
            i += 3;
        }
    }
    return tempo;
}

double TempoFromFolderName(const ProjektInfo* source, double defaultTempo)
{
    if (!source)
        return defaultTempo;
    return TempoFromFolderName(std::string_view(source->folder, strnlen(source->folder, kProjektPathBytes)),
        defaultTempo);
}

// Tells whether a new object repeats its source. Special projects and a missing source do,
// whatever their kind; otherwise a video does not, a sound only when its project is marked as a
// loop, and the rest, such as pictures and titles, do.
bool SourceLoops(const ProjektInfo* source)
{
    if (!source || IsSpecialSourceProjekt(source))
        return true;
    int32_t const flags = FirstTrackFlags(source);
    if (flags & kSampleVideo)
        return false;
    if ((flags & kSoundKinds) && !(source->projektFlags & kProjektLoop))
        return false;
    return true;
}

int32_t CountVideoObjects(const ProjektInfo* slideshow)
{
    if (!slideshow || slideshow->kind != kProjektSlideshow)
        return 0;
    int32_t count = 0;
    ForEachSlideshowEntry(slideshow, [&](const PlayListEntry* e) {
        // Wants the video bit alone, unlike the audio count below, which accepts any of the sound
        // bits.
        if (e->sourceProjekt && FirstTrackFlags(e->sourceProjekt) == kSampleVideo)
            ++count;
    });
    return count;
}

// Counts objects and not sources: a sound placed twice, or on two tracks, counts twice.
int32_t CountAudioObjects(const ProjektInfo* slideshow)
{
    if (!slideshow || slideshow->kind != kProjektSlideshow)
        return 0;
    int32_t count = 0;
    ForEachSlideshowEntry(slideshow, [&](const PlayListEntry* e) {
        if (EntrySourceKind(e) & kSoundKinds)
            ++count;
    });
    return count;
}

// The slide folder may appear anywhere in the source's folder, in upper or lower case. Without a
// folder setting the answer has to be no, because an empty text would be found in every path.
bool IsInSlideFolder(const ProjektInfo* source)
{
    if (!source || Settings().SlideDirectory.empty())
        return false;
    return Lower(source->folder).find(Lower(Settings().SlideDirectory)) != std::string::npos;
}

bool IsInBorderFolder(std::string_view path)
{
    if (Settings().BorderDirectory.empty())
        return false;
    return Lower(path).find(Lower(Settings().BorderDirectory)) != std::string::npos;
}

bool PathInSlideFolder(std::string_view path)
{
    std::string const& folder = Settings().SlideDirectory;
    if (folder.size() < 2 || folder.size() >= 260)
        return false;
    size_t const n = folder.size() - 1;
    return path.size() >= n && Lower(path.substr(0, n)) == Lower(std::string_view(folder).substr(0, n));
}

// Wider than IsStoryboardRow: the arranger modes 2 and 3 count here even without the storyboard
// layout, but only the layout has a row whose positions are cells.
bool IsStoryboardMode(const ProjektInfo* slideshow)
{
    if (!slideshow)
        return false;
    return IsStoryboardLayout(slideshow) || slideshow->arrangerMode == 2 || slideshow->arrangerMode == 3;
}

bool IsStoryboardRow(int32_t row, const ProjektInfo* slideshow)
{
    return slideshow && row == 0 && IsStoryboardLayout(slideshow);
}

// Fits the track to the kind of source. Track 3 is first turned into 2; then a sound is held
// within 1 to 4, so 0 becomes 1 and 7 becomes 4. Videos, pictures and visual effects go to 0,
// titles to 2. The sound bits are tested first and decide when several kinds are set.
void ClampTrackForSampleFlags(const ProjektInfo* /*slideshow*/, int32_t* track, int32_t sampleFlags)
{
    if (!track)
        return;
    if (*track == 3)
        *track = 2;
    if (sampleFlags & kAnySoundKinds)
        *track = std::clamp(*track, 1, 4);
    else if (sampleFlags & (kSampleVideo | kSamplePicture))
        *track = 0;
    else if (sampleFlags & kSampleTitle)
        *track = 2;
    else if (sampleFlags & kSampleVisualEffect)
        *track = 0;
}

// Borders lie on track 1, below the pictures. It has to run after ClampTrackForSampleFlags, which
// would move a picture to track 0.
void StoryboardBorderTrack(const ProjektInfo* slideshow, int32_t* track, bool isBorder)
{
    if (track && isBorder && IsStoryboardMode(slideshow))
        *track = 1;
}

namespace {
    // `other` is the answer for types without a fixed track, which lets one caller keep the wanted
    // track and another name a default.
    int32_t TrackForType(int32_t typeId, int32_t other)
    {
        switch (typeId) {
        case kFileTypeMedia:
        case kFileTypePicture:
        case kFileTypeTake:
        case kFileTypeVideoEffectPlugIn:
        case kFileTypeAudioPreset:
        case kFileTypeVideoPreset:
        case kFileTypeOldEffectPreset:
        case kFileTypeTransition:
            return 0;
        case kFileTypeTitle:
        case kFileTypeTitlePreset:
            return 2;
        default:
            return other;
        }
    }
} // namespace

// Outside the storyboard modes the track is left alone. Inside them 3 becomes 2, and a type
// without a fixed track keeps the wanted one within 1 to 4.
void ChooseTrackForFileType(const ProjektInfo* slideshow, int32_t* track, int32_t typeId)
{
    if (!track || !IsStoryboardMode(slideshow))
        return;
    if (*track == 3)
        *track = 2;
    *track = TrackForType(typeId, std::clamp(*track, 1, 4));
}

// Needs no slideshow: a media file gives 0, a title 2 and a type without a fixed track 4.
int32_t DefaultTrackForFile(const std::string& path) { return TrackForType(GetFileTypeId(path), 4); }

// Puts an object that is in no list into cell `index` and moves the later cells back by its
// length. With cells at 0 to 100 and 100 to 250, an object of 50 at index 1 takes 100 to 150 and
// the second cell moves to 150 to 300.
void MoveStoryboardObject(
    PlayListEntry* object, PlayListEntry* attached, ProjektInfo* slideshow, int32_t track, int32_t index)
{
    SampleInfo* dest = TrackAt(slideshow, track);
    if (!object || !dest)
        return;
    // An index equal to the number of entries is allowed and appends the object.
    index = std::clamp(index, 0, dest->entryCount);
    PlayListEntry* atIndex = AsEntry(NodeAtIndex(&dest->playList, dest->entryCount, index));
    PlayListEntry* before = index > 0 ? AsEntry(NodeAtIndex(&dest->playList, dest->entryCount, index - 1)) : nullptr;
    // The object takes the start of the cell it displaces, at the end of the row the end of the
    // last cell, and in an empty row 0.
    int32_t const time = atIndex ? atIndex->start : before ? before->end : 0;
    // Taken before the object moves, because the attached object is shifted by the same amount and
    // so keeps its distance.
    int32_t const shift = time - object->start;
    int32_t const slide = object->end - object->start;
    // The later cells of this track and of the track below make room.
    for (int32_t t = track; t <= track + 1 && t < slideshow->trackCount; ++t)
        for (ListNode* n = FirstNode(&TrackAt(slideshow, t)->playList); n; n = NextNode(n)) {
            PlayListEntry* e = AsEntry(n);
            // Entries of the track below are moved by the same test, so they stay in step with the
            // cells above. When the object is appended there is no displaced cell, and nothing
            // moves.
            if (e->start >= time && atIndex) {
                e->start += slide;
                e->end += slide;
                e->displayEnd += slide;
                e->flags |= kEntryChanged;
            }
        }
    object->start += shift;
    object->end += shift;
    object->displayEnd = object->end;
    object->flags |= kEntryChanged;
    object->flags &= ~kEntrySelected;
    // Linked only after the loop, so the object was not shifted with the others.
    InsertNodeAt(&dest->playList, &dest->entryCount, &object->node, index);
    if (attached && track + 1 < slideshow->trackCount) {
        attached->start += shift;
        attached->end += shift;
        attached->displayEnd = attached->end;
        attached->flags |= kEntryChanged;
        // The track below has no cells, so the attached object is put in by its time and not by
        // the index.
        InsertObjectSorted(attached, TrackAt(slideshow, track + 1), true);
    }
    UpdateViewEnds(slideshow, false);
}

} // namespace vistrel
