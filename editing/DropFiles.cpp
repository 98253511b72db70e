#include "editing/DropFiles.h"

#include "editing/MoveEntries.h"
#include "editing/ObjectFiles.h"
#include "editing/PlaceSources.h"
#include "engine/core/EngineState.h"
#include "engine/core/FileIO.h"
#include "engine/core/Paths.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/MediaService.h"
#include "engine/wave/MediaOpen.h"
#include "engine/wave/SoundImport.h"
#include "platform/Text.h"

#include <strings.h>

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

} // namespace

PlayListEntry* InsertFileAtPosition(const std::string& path, const char* text, int32_t track, int32_t position,
    ProjektInfo* slideshow, int32_t insertionFlags, bool mayReuse, uint32_t secondFlags, int32_t options)
{
    if (!slideshow)
        return nullptr;
    switch (GetFileTypeId(path)) {
    case kFileTypeVideoEffectPlugIn:
    case kFileTypeTransition:
        // A transition dropped behind the last object has nothing to join.
        if (position == kEndMark)
            return nullptr;
        break;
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
    ProjektInfo* source = LoadMediaFile(path, slideshow, mayReuse, (options & kDropImportKind2) ? 2 : 0);
    if (!source)
        return nullptr;
    return InsertProjektAt(source, text, track, position, slideshow, insertionFlags, secondFlags, options);
}

} // namespace vistrel
