/*
 * Separates interleaved stereo samples into two mono wave projects and, in a slideshow, swaps a
 * stereo object for two objects that play them. SplitStereoToMono is the centre: it splits a wave
 * project itself, but hands a slideshow to SplitSlideshowStereoObject, which calls it again on the
 * object's source and then places the results. The slideshow path gives up the old object last, so
 * a failed insertion can still be taken back. Two shared values steer the work: KeepProcessing,
 * which ends the sample copy, and the engine's activeSourceProjekt, which is set before each
 * insertion and cleared afterwards.
 */
#include "editing/StereoSplit.h"

#include "editing/ClipboardProjekts.h"
#include "editing/HDProjektCopy.h"
#include "editing/ObjectCopies.h"
#include "editing/ObjectDrag.h"
#include "editing/PlaceSources.h"
#include "editing/Rud4Doc.h"
#include "editing/SelectionCommands.h"
#include "editing/TrackInsertion.h"
#include "engine/core/EngineState.h"
#include "engine/core/KeepProcessing.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectPlayState.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/Overview.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/samples/VPointer.h"
#include "engine/services/AudioService.h"
#include "engine/services/EditingService.h"
#include "engine/services/EffectsService.h"
#include "engine/services/ShellService.h"
#include "engine/wave/SoundImport.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace vistrel {

namespace {

    constexpr int32_t kTextConverting = 1885;
    constexpr int64_t kFramesPerBlock = 4096;
    constexpr size_t kObjectNameChars = 29;

    std::string BaseName(const char* name)
    {
        std::string base = GetFileNameOfPath(name);
        // Only the last dot counts: "take.2.wav" gives "take.2", and a name without a dot stays
        // whole.
        if (size_t const dot = base.rfind('.'); dot != std::string::npos)
            base.erase(dot);
        return base;
    }

    // "<base>_Left.HDP", then "<base>_Left1.HDP", ... while that name is open.
    std::string FreeHalfName(const std::string& base, const char* side, const char* extension)
    {
        // Each side looks for its own free name, so the numbers can differ: with only "a_Left.HDP"
        // open, the pair becomes "a_Left1.HDP" and "a_Right.HDP".
        std::string name = base + side + "." + extension;
        for (int n = 1; FindProjektByName(name.c_str(), kFindWaveProjekts); ++n) {
            char numbered[512];
            std::snprintf(numbered, sizeof numbered, "%s%s%d.%s", base.c_str(), side, n, extension);
            name = numbered;
        }
        return name;
    }

    // One loop for both sample types; the caller picks T together with the matching read and write
    // functions. The buffers are made once and reused for each block. A count of 10000 frames runs
    // as blocks of 4096, 4096 and 1808, and a cancel takes effect at the next block.
    template <typename T, typename Read, typename Write>
    void SplitBlocks(VPointer* in, VPointer* l, VPointer* r, int64_t count, Read read, Write write)
    {
        std::vector<T> frames(size_t(kFramesPerBlock * 2));
        std::vector<T> left(static_cast<size_t>(kFramesPerBlock));
        std::vector<T> right(static_cast<size_t>(kFramesPerBlock));
        for (int64_t done = 0; done < count && KeepProcessing.load();) {
            int64_t const n = std::min(kFramesPerBlock, count - done);
            // Counted in samples, two per frame. A short read ends the copy before anything of
            // that block is written.
            if (read(in, frames.data(), 2 * n) != 2 * n)
                break;
            // Left samples sit at even positions and right ones at odd: 10, 20, 11, 21 becomes
            // left 10, 11 and right 20, 21.
            for (int64_t i = 0; i < n; ++i) {
                left[size_t(i)] = frames[size_t(2 * i)];
                right[size_t(i)] = frames[size_t(2 * i + 1)];
            }
            write(r, right.data(), n);
            write(l, left.data(), n);
            done += n;
        }
    }

    // The new objects' track: the one below `track` when nothing lies there
    // over [start, end), else the next free one further down, else a new
    // one at the bottom; -1 when none can be had.
    int32_t FreeTrackBelow(ProjektInfo* show, int32_t track, int32_t start, int32_t end)
    {
        for (int32_t t = track + 1; t < show->trackCount; ++t) {
            bool free = true;
            // Ranges that merely touch don't collide: an object over 100 to 200 leaves the track
            // free for a new one from 200 to 300.
            for (PlayListEntry* o = FirstTrackEntry(TrackAt(show, t)); o && free; o = NextEntry(o))
                free = o->end <= start || o->start >= end;
            if (free)
                return t;
        }
        int32_t const count = show->trackCount;
        // The count is compared as well as the result, because the old count is returned as the
        // new track's index: with 4 tracks before, the new bottom track is 4.
        if (!InsertTracks(show, false, true, false, false, 1) || show->trackCount <= count)
            return -1;
        return count;
    }

    void NameHalf(PlayListEntry* object, const std::string& base, const char* side)
    {
        std::string name = base + side;
        // The cut falls at the end of the joined name: a base of 24 characters with "_Left" just
        // fits the 29.
        if (name.size() > kObjectNameChars)
            name.resize(kObjectNameChars);
        std::snprintf(object->name, sizeof object->name, "%s", name.c_str());
    }

    // The object that replaces the inserted `half` on `track`: a copy of
    // `model` with its settings, playing the half's source over the same
    // frames (the halves keep the positions of the stereo source).
    PlayListEntry* ReplaceWithSettingsOf(SampleInfo* track, PlayListEntry* half, const PlayListEntry* model)
    {
        // When no copy can be made, null is returned before the half is touched, and the caller
        // goes on with the half as it was inserted.
        PlayListEntry* copy = CreatePlayListEntry(__FILE__, __LINE__, false);
        if (!copy)
            return nullptr;
        CopyPlayListEntry(copy, model, 4 | kCopySkipPlayState);
        // The source fields must be set after the copy from the model, or the new object could go
        // on playing the stereo source.
        copy->sourceProjekt = half->sourceProjekt;
        copy->sourceTrack = half->sourceTrack;
        copy->playState.sampleFormat = half->playState.sampleFormat;
        if (Audio().ObjectPlayStatesOn())
            InitEntryPlayState(&copy->playState);
        // Selection isn't taken over from the model, and the lock comes from the half, which got
        // it from the slideshow's kProjektLockSplitObjects setting rather than from the old
        // object.
        copy->flags = (copy->flags & ~(kEntrySelected | kEntryLocked)) | (half->flags & kEntryLocked);
        LockSample(copy->sourceTrack);
        Effects().ReloadPlugInGraph(copy->plugInGraph);
        InsertObjectSorted(copy, track, true);
        RemoveObjectFromTrack(track, half);
        return copy;
    }

    // Works in stages: find the object, split its source, insert two plain halves, give them the
    // old object's settings, then remove the old object. It must stay in its list until the
    // settings are copied, since it is the model for both.
    int SplitSlideshowStereoObject(ProjektInfo* show)
    {
        PlayListEntry* object = nullptr;
        int32_t objectTrack = 0;
        // Both loop conditions test the object, so the first hit ends the search over entries and
        // tracks alike.
        for (int32_t t = 0; t < show->trackCount && !object; ++t)
            for (PlayListEntry* o = FirstTrackEntry(TrackAt(show, t)); o && !object; o = NextEntry(o))
                if ((o->flags & kEntrySelected) && o->sourceTrack && o->sourceTrack->channels == 2
                    && o->sourceProjekt && !(o->sourceProjekt->sampleFlags & kSampleMidi)) {
                    object = o;
                    objectTrack = t;
                }
        // A slideshow without a stereo object stays as it is.
        if (!object)
            return 1;
        ProjektInfo* source = object->sourceProjekt;
        ProjektInfo* left = nullptr;
        ProjektInfo* right = nullptr;
        // Splits the entire source, not just the part the object plays, so that a position in the
        // stereo source means the same frame in each half. The halves get no window and the same
        // kind of storage as the source.
        if (!SplitStereoToMono(source, 0, source->length, true, (source->sampleFlags & kSampleInMemory) != 0,
                &left, &right))
            return 0;
        uint32_t const flags = (show->projektFlags & kProjektLockSplitObjects) ? kEntryLocked : 0;
        std::string const base = BaseName(object->name);
        EngineInfo* engine = Engine();
        PlayListEntry* halves[2] = {};
        ProjektInfo* sources[2] = { left, right };
        int32_t tracks[2] = { objectTrack, -1 };
        tracks[1] = FreeTrackBelow(show, objectTrack, object->start, object->end);
        for (int side = 0; side < 2; ++side) {
            // Without a free track the right half stays null, and the check after the loop takes
            // the left one back as well.
            if (tracks[side] < 0)
                break;
            // InsertSourceObject gets no source as an argument; the project and its marked range,
            // here its full length, are made ready beforehand.
            engine->activeSourceProjekt = sources[side];
            sources[side]->markedRange = BlockRange {};
            sources[side]->markedRange.end = sources[side]->length;
            halves[side] = InsertSourceObject(show, object->start, tracks[side], object->secondColour, 0, flags, "",
                nullptr, -1);
        }
        engine->activeSourceProjekt = nullptr;
        if (!halves[0] || !halves[1]) {
            // The objects go before the projects they play are closed, so none is left on a track
            // with a closed source.
            for (int side = 0; side < 2; ++side)
                if (halves[side])
                    RemoveObjectFromTrack(TrackAt(show, tracks[side]), halves[side]);
            Editing().CloseProjekt(left);
            Editing().CloseProjekt(right);
            return 0;
        }
        for (int side = 0; side < 2; ++side)
            if (PlayListEntry* copy = ReplaceWithSettingsOf(TrackAt(show, tracks[side]), halves[side], object))
                halves[side] = copy;
        // Naming waits until here because the entries in halves may have just been replaced by
        // copies.
        NameHalf(halves[0], base, "_Left");
        NameHalf(halves[1], base, "_Right");
        RemoveObjectFromTrack(TrackAt(show, objectTrack), object);
        ++show->changeCounter;
        CreateUndoProjekt(show);
        halves[0]->flags |= kEntryChanged;
        halves[1]->flags |= kEntryChanged;
        Shell().RedrawDirtyTrackViews(show);
        return 1;
    }

} // namespace

void SplitStereoFrames(SampleInfo* source, SampleInfo* left, SampleInfo* right, int64_t start, int64_t count)
{
    if (!source || !left || !right || count <= 0)
        return;
    int32_t const width = source->memBytesPerSample;
    if (width != 1 && width != 2 && width != 4)
        return;
    // Pointer positions count samples, not frames: frame 100 of the interleaved source is sample
    // 200. The mono targets are written from 0, one sample per frame.
    VPointer* in = CreateSamplePointer(source, 2 * start, kPointerRead, __FILE__, __LINE__);
    VPointer* l = CreateSamplePointer(left, 0, kPointerWrite | kPointerRead, __FILE__, __LINE__);
    VPointer* r = CreateSamplePointer(right, 0, kPointerWrite | kPointerRead, __FILE__, __LINE__);
    if (in && l && r) {
        StartPointerProgress(in, 2 * start, 2 * (start + count), kTextConverting, 0, 1);
        if (width == 4)
            SplitBlocks<float>(in, l, r, count, ReadFloatSamples, WriteFloatSamples);
        else
            SplitBlocks<int16_t>(in, l, r, count, ReadShortSamples, WriteShortSamples);
    }
    FreeVPointer(r, __FILE__, __LINE__);
    FreeVPointer(l, __FILE__, __LINE__);
    FreeVPointer(in, __FILE__, __LINE__);
}

// For a slideshow the range, both flags and the output pointers are ignored. Playback stops before
// the project kind is checked, so it ends even when the split is then refused.
int SplitStereoToMono(ProjektInfo* project, int32_t start, int32_t end, bool noWindow, bool inMemory,
    ProjektInfo** leftOut, ProjektInfo** rightOut)
{
    if (!project)
        return 0;
    Audio().StopPlayback();
    if (project->kind == kProjektSlideshow)
        return SplitSlideshowStereoObject(project);
    SampleInfo* first = FirstTrack(project);
    if (project->kind != kProjektWave || !first)
        return 0;
    // The halves of a mono project would be silent: nothing is made.
    if (first->channels != 2) {
        MessageBoxText("Cannot split Channels in a mono project!");
        return 0;
    }
    // The end is clamped against the already clamped start, which keeps the length from going
    // negative: in a project of length 1000, the range 1200 to 500 becomes 1000 to 1000, length 0.
    start = std::clamp(start, 0, project->length);
    end = std::clamp(end, start, project->length);
    int32_t const length = end - start;
    std::string const base = BaseName(project->name);
    const char* extension = inMemory ? "RAP" : "HDP";
    std::string const leftName = FreeHalfName(base, "_Left", extension);
    std::string const rightName = FreeHalfName(base, "_Right", extension);
    std::string const folder = project->folder[0] ? project->folder : Settings().HDDirectory;
    // Room for both halves: 44100 frames at 2 bytes need 176400 bytes. Asked before any project
    // exists, so a refusal leaves nothing to clean up.
    if (!Editing().CheckDiskSpace(folder.c_str(), 2 * int64_t(length) * first->memBytesPerSample))
        return 0;
    NewProjektInfo info;
    InitNewProjektInfo(&info);
    info.length = length;
    info.bits = first->bitsPerSample;
    // The source's storage and stereo flags are masked out first, then one storage flag is set
    // from inMemory; otherwise a half could carry both kinds at once.
    info.sampleFlags = (first->sampleFlags & ~(kSampleInMemory | kSampleInFile | kSampleStereo | 0x100))
        | kSampleOneChannel | (inMemory ? kSampleInMemory : kSampleInFile);
    info.sampleFlags &= ~(kSampleOpenExisting | kSampleKeepFile | kSampleLeft | kSampleRight);
    info.tracks = 1;
    info.kind = project->kind;
    info.windowFlag = noWindow ? 0 : 1;
    info.rate = project->rate;
    info.tempo = project->tempo;
    info.tickBase = project->tickBase;
    info.folder = folder.c_str();
    info.name = leftName.c_str();
    ProjektInfo* left = CreateProjekt(&info, 0);
    info.name = rightName.c_str();
    // The same settings serve both halves, with only the name changed. The right one isn't tried
    // when the left one failed, and a lone left one is deleted below.
    ProjektInfo* right = left ? CreateProjekt(&info, 0) : nullptr;
    if (!left || !right) {
        if (left)
            DeleteProjekt(left);
        ShowCannotOpenProjekt();
        return 0;
    }
    // Must be set before the copy: a 0 left from an earlier cancel would stop the block loop at
    // once and then be taken for a cancel of this split.
    KeepProcessing = 1;
    SplitStereoFrames(first, FirstTrack(left), FirstTrack(right), start, length);
    if (!KeepProcessing.load()) {
        DeleteProjekt(left);
        DeleteProjekt(right);
        return 0;
    }
    for (ProjektInfo* half : { left, right }) {
        half->hasFileName = 1;
        half->tempo = project->tempo;
        half->tickBase = project->tickBase;
        ++half->changeCounter;
        // The overviews are built from the samples, so this has to follow the copy.
        BuildProjektOverviews(half, false);
        Editing().UpdateProjektCaption(half);
        SaveWaveProjektIfFlagged(half);
    }
    // The outputs are written only on success; a caller that tests them must set them to null
    // itself, as the slideshow path does.
    if (leftOut)
        *leftOut = left;
    if (rightOut)
        *rightOut = right;
    return 1;
}

void SplitStereoCommand(ProjektInfo* project)
{
    if (!CanSplitStereo(project))
        return;
    // A range marked backwards is turned round: 900 to 300 is split as 300 to 900.
    int32_t from = std::min(project->markedRange.start, project->markedRange.end);
    int32_t to = std::max(project->markedRange.start, project->markedRange.end);
    if (from == to) {
        from = 0;
        to = project->length;
    }
    SplitStereoToMono(project, from, to, false, (project->sampleFlags & kSampleInMemory) != 0, nullptr, nullptr);
}

} // namespace vistrel
