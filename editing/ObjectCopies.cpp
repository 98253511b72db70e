/*
 * Copies playlist objects so that the copy and its source can be changed and freed independently.
 * CopyPlayListEntry copies the record flat, clears the pointers to owned data and then rebuilds
 * the parts one by one, through the service that knows each or as a plain memory block.
 * DuplicatePlayListEntry adds what a new object needs around that: a fresh record, a lock on the
 * source and a place outside the group. When memory runs out for a block, the copy goes on without
 * that part.
 */
#include "editing/ObjectCopies.h"

#include "engine/core/Memory.h"
#include "engine/projects/ObjectPlayState.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/AudioService.h"
#include "engine/services/EffectsService.h"
#include "engine/services/PublishingService.h"
#include "engine/services/VideoService.h"

#include <cstring>

namespace vistrel {

namespace {

    // A block of `bytes` under `type` holding a copy of `source`, or null.
    template <typename T> T* DuplicateBlock(const T* source, int32_t bytes, int32_t type)
    {
        // Null stands both for a source without a block and for failed memory; callers store it as
        // "no block". The bytes are copied as they are, so this suits only blocks that own nothing
        // themselves.
        if (!source)
            return nullptr;
        void* copy = MyGlobalAllocMemPtr(bytes, type);
        if (copy)
            std::memcpy(copy, source, size_t(bytes));
        return static_cast<T*>(copy);
    }

    void CopyPictureBlock(PlayListEntry& destination, const PlayListEntry& source)
    {
        // Only objects whose source is a visual effect get a picture block; for others the copy's
        // pointer stays null.
        bool const visualEffect
            = source.sourceTrack && (source.sourceTrack->sampleFlags & kSampleVisualEffect);
        if (!visualEffect || !source.pictureBlock)
            return;
        void* block = MyGlobalAllocMemPtr(kEntryPictureBlockBytes, kMemPictureBlock);
        if (!block)
            return;
        // The block is zeroed and initialised before the plug-in data goes in, and is attached to
        // the copy last, once it is complete.
        std::memset(block, 0, size_t(kEntryPictureBlockBytes));
        Video().InitVideoFxCall(block);
        Video().CopyVideoFxPlugInData(block, source.pictureBlock);
        destination.pictureBlock = block;
    }

    void CopyPlayState(PlayListEntry& destination, const PlayListEntry& source, int32_t mode)
    {
        ResetObjectPlayState(&destination);
        EntryPlayState& state = destination.playState;
        // Starts from an empty state and takes over only the settings: stretch kind, speed, pitch
        // and sample format. Whatever belongs to the source's running playback stays behind.
        state = EntryPlayState {};
        state.stretchKind = source.playState.stretchKind;
        state.speed = source.playState.speed;
        state.pitch = source.playState.pitch;
        state.sampleFormat = source.playState.sampleFormat;
        bool const audio = destination.sourceTrack
            && (destination.sourceTrack->sampleFlags & (kSampleInMemory | kSampleInFile));
        // Needs a source held in memory or in a file, a caller that has not asked to skip it, and
        // play states switched on in the audio service.
        if (audio && !(mode & kCopySkipPlayState) && Audio().ObjectPlayStatesOn())
            InitEntryPlayState(&state);
        NewList(&state.queued, &state.queuedCount);
    }

    void CopyCurves(PlayListEntry& destination, const PlayListEntry& source)
    {
        // After the flat copy this header still points at the source's curves. It has to be
        // emptied first, or the new curves would be hooked into the source's list.
        NewList(&destination.curves, &destination.curveCount);
        // A null head means the list was never set up, so it cannot be walked.
        if (!source.curves.head)
            return;
        for (ListNode* node = FirstNode(&source.curves); node; node = NextNode(node)) {
            auto const* curve = reinterpret_cast<const RubberCurve*>(node);
            // A curve that cannot be created is left out and the rest are still copied.
            if (RubberCurve* copy = NewRubberCurve(&destination, curve->key))
                CopyRubberCurve(copy, curve);
        }
    }

} // namespace

void CopyPlayListEntry(PlayListEntry* destination, const PlayListEntry* source, int32_t mode)
{
    // Copying an object onto itself would clear its own pointers below and lose the data behind
    // them.
    if (!destination || !source || destination == source)
        return;
    // This overwrites the list node too, so the destination must not be linked into a track's list
    // at this point.
    std::memcpy(static_cast<void*>(destination), source, sizeof(PlayListEntry));
    destination->flags3 &= ~kEntryFocus;
    // Whatever the source owns is dropped from the flat copy first: each part
    // below either gets its own copy or stays empty, so that freeing one
    // object can never free the other's.
    destination->pictureBlock = nullptr;
    destination->titleData = nullptr;
    destination->fxPair = nullptr;
    destination->fxSlotCount = 0;
    destination->plugInGraph = nullptr;
    destination->colourTable = nullptr;
    destination->chapterData = nullptr;
    for (void*& drawing : destination->drawings)
        drawing = nullptr;
    destination->deviceContext = nullptr;

    CopyPictureBlock(*destination, *source);
    if (source->sourceProjekt && (source->sourceProjekt->sampleFlags & kSampleTitle) && source->titleData)
        Video().CopyTitleData(*destination, *source);
    CopyPlayState(*destination, *source, mode);
    if (source->fxPair) {
        destination->fxPair = Effects().CopyEffectPair(source->fxPair, source->fxSlotCount, mode);
        // The count follows the pair: when the pair could not be copied it is 0, so nobody looks
        // for slots that are not there.
        destination->fxSlotCount = destination->fxPair ? source->fxSlotCount : 0;
    }
    Effects().CopyPlugInGraph(destination->sourceProjekt, source->plugInGraph, &destination->plugInGraph);
    if (source->chapterData)
        Publishing().CopyChapterData(*destination, *source);
    CopyCurves(*destination, *source);
    destination->colourTable
        = DuplicateBlock(source->colourTable, kEntryColourTableBytes, kMemPictureEffectTable);
    // Not cleared above, because this assignment replaces the flat pointer in any case, with a new
    // block or with null.
    destination->auxRecord = DuplicateBlock(source->auxRecord, kEntryAuxRecordBytes, kEntryAuxRecordMemType);
    // An undo copy and its restore stand for the same object and keep its
    // place in a linked set; every other copy is a new object outside it.
    if (mode != kUndoCopyMode && mode != kUndoRestoreMode) {
        destination->linkId = 0;
        destination->linkKind = 0;
    }
}

PlayListEntry* DuplicatePlayListEntry(const PlayListEntry* entry)
{
    if (!entry)
        return nullptr;
    PlayListEntry* copy = CreatePlayListEntry(__FILE__, __LINE__, false);
    if (!copy)
        return nullptr;
    // The fresh record's curve list is empty; the copy replaces it whole.
    CopyPlayListEntry(copy, entry, kCopyModeDuplicate);
    // The flat copy refers to the same source track as the original, so it takes a lock of its
    // own.
    LockSample(copy->sourceTrack);
    SetEntryText(copy, entry->text);
    // The copy starts outside the original's group, so selecting or moving that group does not
    // take it along. It is not in any track yet; placing it is up to the caller.
    copy->groupId = 0;
    return copy;
}

} // namespace vistrel
