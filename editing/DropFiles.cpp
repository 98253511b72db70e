#include "editing/DropFiles.h"

#include "editing/MoveEntries.h"
#include "editing/ObjectFiles.h"
#include "editing/Markers.h"
#include "editing/PlaceSources.h"
#include "editing/PresetFiles.h"
#include "editing/RangeEditing.h"
#include "engine/core/EngineState.h"
#include "engine/core/FileIO.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"
#include "engine/core/Paths.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/AudioService.h"
#include "engine/services/MediaService.h"
#include "engine/services/PicturesService.h"
#include "engine/services/ShellService.h"
#include "engine/services/VideoService.h"
#include "engine/wave/MediaOpen.h"
#include "engine/wave/SoundImport.h"
#include "engine/wave/WaveFile.h"
#include "platform/Text.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace vistrel {

namespace {

    constexpr int32_t kSoundSources = kSampleInMemory | kSampleInFile | kSampleWaveHeader;

    SampleInfo* TrackOfObject(const ProjektInfo* slideshow, const PlayListEntry* object, int32_t* number)
    {
        int32_t n = 0;
        for (ListNode* t = FirstNode(&slideshow->tracks); t; t = NextNode(t), ++n)
            for (ListNode* e = FirstNode(&reinterpret_cast<SampleInfo*>(t)->playList); e; e = NextNode(e))
                if (AsEntry(e) == object) {
                    if (number)
                        *number = n;
                    return reinterpret_cast<SampleInfo*>(t);
                }
        return nullptr;
    }

    // An object read onto a storyboard row goes to cell `index`: a video
    // with its soundtrack, a sound with its video, or a picture alone, as
    // one slide; any other object to the start of the object at that index
    // of its own track, on the track its kind belongs to.
    void PlaceOnStoryboard(ProjektInfo* slideshow, PlayListEntry* object, int32_t row, int32_t index)
    {
        int32_t number = 0;
        SampleInfo* track = TrackOfObject(slideshow, object, &number);
        if (!track || !object->sourceTrack)
            return;
        const int32_t kind = object->sourceTrack->sampleFlags;
        PlayListEntry* slide = nullptr;
        PlayListEntry* attached = nullptr;
        if (kind == kSampleVideo) {
            slide = object;
            attached = FindGroupAudioEntry(object, track);
        } else if (kind & kSoundSources) {
            PlayListEntry* video = FindGroupVideoEntry(object, track);
            if (video) {
                slide = video;
                attached = object;
            }
        } else if (kind == kSamplePicture) {
            slide = object;
        }
        if (slide) {
            for (PlayListEntry* e : { slide, attached })
                if (e)
                    if (SampleInfo* holder = TrackOfObject(slideshow, e, nullptr))
                        RemoveNode(&e->node, &holder->entryCount);
            MoveStoryboardObject(slide, attached, slideshow, row, index);
            return;
        }
        // Where the track holds no object at that index the object stays
        // behind its last one.
        const PlayListEntry* atIndex = AsEntry(NodeAtIndex(&track->playList, track->entryCount, index));
        if (!atIndex)
            return;
        int32_t wanted = number;
        ClampTrackForSampleFlags(slideshow, &wanted, kind);
        MoveEntry(slideshow, atIndex->start - object->start, wanted - number, object, 0);
    }

    // Takes and object files: read through InsertObjectFile with the
    // slideshow's folder set to the file's, as the resolver of its source
    // table expects.
    PlayListEntry* InsertObjectFileAt(const std::string& path, int32_t track, int32_t position,
        ProjektInfo* slideshow, int32_t insertionFlags, uint32_t secondFlags)
    {
        const bool storyboardRow = IsStoryboardRow(track, slideshow);
        const int32_t at = storyboardRow ? kEndMark : position;
        if (!storyboardRow)
            insertionFlags |= kObjectFileRedraw;
        win::HMMIO file = MioOpenCopy(path, win::MMIO_READ, true);
        if (!file)
            return nullptr;
        char savedFolder[sizeof slideshow->folder];
        std::memcpy(savedFolder, slideshow->folder, sizeof savedFolder);
        CopyTextField(slideshow->folder, sizeof slideshow->folder, GetFolderOfPath(path).c_str());
        Audio().StopPlayback();
        for (ListNode* node = FirstNode(&Engine()->waveProjekts); node; node = NextNode(node))
            AsProjekt(node)->fileTableIndex = -1;
        PlayListEntry* object = InsertObjectFile(path, file, slideshow, track, at, 0, insertionFlags);
        MioClose(file);
        if (object) {
            object->flags2 |= secondFlags;
            if (storyboardRow)
                PlaceOnStoryboard(slideshow, object, track, position);
        }
        std::memcpy(slideshow->folder, savedFolder, sizeof savedFolder);
        ++slideshow->changeCounter;
        return object;
    }

    bool IsTfxFile(const std::string& path) { return strcasecmp(SplitPath(path).extension.c_str(), ".tfx") == 0; }

    constexpr int32_t kVisualSources = kSampleVideo | kSamplePicture | kSampleTitle | kSampleVisualEffect;
    constexpr int32_t kPictureSources = kSampleVideo | kSamplePicture | kSampleTitle;
    constexpr uint32_t kFirstCellTransition = 0x80000000u;
    constexpr uint32_t kSlideFolderVideo = 0x40000000u;
    constexpr int32_t kRecordAudioCommand = 33315;
    constexpr int32_t kFlags2CdTrackRecords = 0x10;

    int32_t SourceKind(const PlayListEntry* object)
    {
        return object && object->sourceTrack ? object->sourceTrack->sampleFlags : 0;
    }

    // The first object of track `track` that lies at `position` (from its
    // start up to its display end).
    PlayListEntry* FindObjectAt(const ProjektInfo* slideshow, int32_t position, int32_t track)
    {
        ListNode* node = NodeAtIndex(&slideshow->tracks, slideshow->trackCount, track);
        if (!node)
            return nullptr;
        for (ListNode* e = FirstNode(&reinterpret_cast<SampleInfo*>(node)->playList); e; e = NextNode(e))
            if (AsEntry(e)->start <= position && position < AsEntry(e)->displayEnd)
                return AsEntry(e);
        return nullptr;
    }

    // A transition file, a visual-effect plug-in file or a slide-folder
    // media file dropped at `position`: applied to the object it falls
    // on. False when it cannot be, and the file is then placed as any other.
    bool DropTransition(const std::string& path, int32_t typeId, int32_t track, int32_t position, int32_t lookup,
        ProjektInfo* slideshow)
    {
        PlayListEntry* target = nullptr;
        bool firstCell = false;
        if (IsStoryboardLayout(slideshow)) {
            bool atEnd = false;
            PlayListEntry* cell = GetStoryboardEntry(slideshow, lookup, track, &atEnd);
            if (cell) {
                target = atEnd ? cell : PrevEntry(cell);
                if (!target) {
                    target = cell;
                    firstCell = true;
                }
            }
        } else {
            target = FindEntryNearEnd(slideshow, track, position);
        }
        if (!target)
            return false;
        int32_t const kind = SourceKind(target);
        if (!(kind & kVisualSources) || (kind & kSampleVisualEffect) || (target->flags4 & kSlideFolderVideo))
            return false;
        const PlayListEntry* next = NextEntry(target);
        int64_t const end = target->displayEnd;
        int64_t const nextStart = next ? next->start : end;
        if (end < position || position + GetProbedFileLength() < nextStart)
            return false;
        if (firstCell)
            target->flags3 |= kFirstCellTransition;
        int32_t const length = Video().ApplyTransitionFile(slideshow, target, path, typeId);
        if (length < 0) {
            target->flags3 &= ~kFirstCellTransition;
            return false;
        }
        // The start marker one second before the transition begins.
        MoveCursorEntry(slideshow, "S", firstCell ? 0 : target->end - slideshow->rate - length, 0, false, false);
        ++slideshow->changeCounter;
        target->flags3 &= ~kFirstCellTransition;
        return true;
    }

    // An effect preset dropped on an object: applied to the fitting object
    // under the drop, else message `missingText`.
    void DropPreset(const std::string& path, int32_t typeId, int32_t track, int32_t lookup, ProjektInfo* slideshow)
    {
        win::HMMIO file = MioOpenCopy(path, win::MMIO_READ, true);
        if (!file)
            return;
        PlayListEntry* target = nullptr;
        if (typeId == kFileTypeVideoPreset) {
            target = GetStoryboardEntry(slideshow, lookup, track, nullptr);
            if (!(SourceKind(target) & kPictureSources))
                target = nullptr;
        } else {
            target = GetStoryboardAudioEntry(slideshow, lookup, track, nullptr);
        }
        if (target) {
            if (typeId == kFileTypeOldEffectPreset)
                for (int32_t key : { 69, 70, 71 })
                    DeleteRubberCurve(target, key);
            ApplyPresetToEntry(path, file, target);
            ++slideshow->changeCounter;
        } else {
            MessageBoxId(typeId == kFileTypeVideoPreset ? 2564 : 2563, 0);
        }
        MioClose(file);
    }

} // namespace

PlayListEntry* GetStoryboardEntry(ProjektInfo* slideshow, int32_t index, int32_t track, bool* atEnd)
{
    if (atEnd)
        *atEnd = false;
    if (!slideshow)
        return nullptr;
    if (!IsStoryboardRow(track, slideshow))
        return FindObjectAt(slideshow, index, track);
    ListNode* node = NodeAtIndex(&slideshow->tracks, slideshow->trackCount, track);
    const SampleInfo* row = node ? reinterpret_cast<const SampleInfo*>(node) : nullptr;
    PlayListEntry* first = row ? FirstTrackEntry(row) : nullptr;
    if (!first)
        return nullptr;
    int32_t const count = row->entryCount;
    if (index <= 0 || (index == 1 && (first->flags2 & kEntryAttached)))
        return first;
    if (index >= count || (index == count - 1 && (GetLastEntryOfTrack(slideshow, track)->flags2 & kEntryAttached))) {
        PlayListEntry* last = GetLastEntryOfTrack(slideshow, track);
        if (atEnd)
            *atEnd = true;
        return (last->flags2 & kEntryAttached) && PrevEntry(last) ? PrevEntry(last) : last;
    }
    PlayListEntry* e = first;
    for (int32_t i = 0; i < index && e; ++i)
        e = NextEntry(e);
    if (e && (e->flags2 & kEntryAttached) && NextEntry(e))
        e = NextEntry(e);
    return e;
}

PlayListEntry* GetStoryboardAudioEntry(ProjektInfo* slideshow, int32_t index, int32_t track, bool* atEnd)
{
    PlayListEntry* e = GetStoryboardEntry(slideshow, index, track, atEnd);
    if (e && IsStoryboardRow(track, slideshow)) {
        ListNode* node = NodeAtIndex(&slideshow->tracks, slideshow->trackCount, track + 1);
        e = node ? FindGroupAudioEntry(e, reinterpret_cast<const SampleInfo*>(node)) : nullptr;
    }
    return e && (SourceKind(e) & kSoundSources) ? e : nullptr;
}

PlayListEntry* InsertFileAtPosition(const std::string& path, const char* text, int32_t track, int32_t position,
    ProjektInfo* slideshow, int32_t insertionFlags, bool mayReuse, uint32_t secondFlags, int32_t options)
{
    if (!slideshow)
        return nullptr;
    int32_t lookup = position;
    if (position == kEndMark)
        lookup = std::max(GetTrackEndAt(slideshow, track), slideshow->markedRange.start);
    int32_t const typeId = GetFileTypeId(path);
    switch (typeId) {
    case kFileTypeMedia:
    case kFileTypeVideoEffectPlugIn:
    case kFileTypeTransition:
        // Of the media files only those of the slide folder are transitions.
        if (typeId == kFileTypeMedia && !PathInSlideFolder(path))
            break;
        // A transition dropped behind the last object has nothing to join.
        if (position == kEndMark)
            return nullptr;
        if (DropTransition(path, typeId, track, position, lookup, slideshow))
            return nullptr;
        break;
    case kFileTypeCdTrack:
        if (Settings().Flags2 & kFlags2CdTrackRecords) {
            // The record window plays the dropped track along.
            Engine()->recordingWord |= kRecordingPlayCdAlong;
            Media().RememberCdTrack(path);
            Shell().SendViewCommand(slideshow, kRecordAudioCommand);
            return nullptr;
        }
        break;
    case kFileTypeAudioPreset:
    case kFileTypeVideoPreset:
    case kFileTypeOldEffectPreset:
        DropPreset(path, typeId, track, lookup, slideshow);
        return nullptr;
    case kFileTypeTake:
        return InsertObjectFileAt(path, track, position, slideshow, insertionFlags, secondFlags);
    case kFileTypeTitlePreset:
        // A title effect preset or insert clip (".tfx") is read like a take.
        // FIXME: a title preset then opens in the title editor, which comes
        // with the title subsystem.
        if (IsTfxFile(path))
            return InsertObjectFileAt(path, track, position, slideshow, insertionFlags, secondFlags);
        break;
    default:
        break;
    }
    ++slideshow->changeCounter;
    // A dropped picture becomes an object: its whole picture is decoded
    // only when something needs its pixels.
    int32_t const importKind = ((options & kDropImportKind2) ? 2 : 0) | kImportPictureForObject;
    ProjektInfo* source = LoadMediaFile(path, slideshow, mayReuse, importKind);
    if (!source)
        return nullptr;
    // A video whose reader found no time in it (no picture, or a file cut
    // short) has nothing to place: an object of no length would not stay.
    if (source->length <= 0) {
        MessageBoxText(("The file\n" + path + "\nholds no picture or sound to place.").c_str());
        return nullptr;
    }
    return InsertProjektAt(source, text, track, position, slideshow, insertionFlags, secondFlags, options);
}

} // namespace vistrel
