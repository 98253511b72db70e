/*
 * Takes play-list records from the pool, prepares them, and later dismantles them. Creation clears
 * the record and, unless the caller asks for a raw one, fills in the defaults, ending with an id
 * looked up among the open slideshows. Freeing passes the record from service to service while its
 * data is still readable and hands it back last. It neither unlinks the record nor unlocks its
 * source track, so callers do both beforehand, as FreePlayList does for a whole list.
 */
#include "engine/projects/ObjectRecords.h"

#include "engine/core/Memory.h"
#include "engine/core/Messages.h"
#include "engine/core/Pools.h"
#include "engine/projects/EffectParameterTables.h"
#include "engine/projects/ObjectPlayState.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/RubberCurves.h"
#include "engine/samples/Tracks.h"
#include "engine/services/AudioService.h"
#include "engine/services/EffectsService.h"
#include "engine/services/PicturesService.h"
#include "engine/services/PublishingService.h"
#include "engine/services/ShellService.h"
#include "engine/services/VideoService.h"

namespace vistrel {

namespace {

    // The defaults a new object gets, in the order the record's owners rely
    // on: the plain values, the speed, the reset play state, the curves and
    // switches, the effect parameters, and last a fresh object id.
    void SetObjectDefaults(PlayListEntry& entry)
    {
        static constexpr int32_t kPictureSettings[kEntryPictureSettingCount]
            = { 5, 200, 200, 255, 0, 255, 0, 255, 0, 30, 15, 90, 80, 100, 70, 30, 0, 0, 100, 18, 15 };
        entry.lowerBound = -30000;
        entry.upperBound = 30000;
        entry.firstColour = 0x6e0000;
        entry.secondColour = 0xffffff;
        entry.volume = 65535;
        entry.sourceTempo = 120.0f;
        for (int32_t& word : entry.linkWords)
            word = -1;
        for (int i = 0; i < kEntryPictureSettingCount; ++i)
            entry.pictureSettings[i] = kPictureSettings[i];
        // The result can be ignored: at speed 1.0 it is false, so there is no stretch engine to
        // make.
        SetEntrySpeed(&entry, 1.0);
        ResetObjectPlayState(&entry);
        entry.floats[2] = 100.0f;
        entry.floats[3] = 100.0f;
        // Starting the list gives it a head, which FreePlayListEntry later takes as the sign that
        // there are curves to delete.
        NewList(&entry.curves, &entry.curveCount);
        entry.curveSwitches.Init(0, 0, 0, 0);
        entry.effectSwitches.Init(0, 0, 0, 0);
        entry.activeCurve = -1;
        entry.stretchLink = -1;
        for (int32_t key = 0; key < kEffectParameterCount; ++key)
            entry.effectParameters[key] = StaticParamDefault(key);
        entry.colourTable = nullptr;
        // The search sees just the records linked into an open slideshow, so this id is not
        // reserved until the record is inserted.
        entry.objectId = NewUniqueObjectId();
        entry.linkId = 0;
        entry.linkKind = 0;
    }

} // namespace

PlayListEntry* CreatePlayListEntry(const char* sourceFile, long line, bool raw)
{
    auto* entry = TakePlayListRecord(sourceFile, line);
    if (!entry)
        return nullptr;
    // Pool records may be reused, so clearing comes before anything else. The null pointers it
    // leaves also let FreePlayListEntry skip the parts that were never allocated.
    Pictures().FastMemZero(entry, sizeof(PlayListEntry));
    // A raw record keeps speed 0 and object id 0. Code that divides by the speed needs a real one
    // stored first.
    if (!raw)
        SetObjectDefaults(*entry);
    return entry;
}

void FreePlayListEntry(PlayListEntry* entry)
{
    if (!entry) {
        InternalError("No PlayListEntry in FreePlayListEntry", __FILE__, __LINE__);
        return;
    }
    Shell().FreeObjectDrawing(*entry);
    if (entry->pictureBlock) {
        // The plug-in hears of the release while its data is still there.
        Video().ReleaseVideoFxObject(*entry);
        Video().FreeVideoFxPlugInData(entry->pictureBlock);
        MyGlobalFreeMem(entry->pictureBlock, kEntryPictureBlockBytes, kMemPictureBlock);
        entry->pictureBlock = nullptr;
    }
    Effects().FreeObjectFxPair(*entry);
    FreeEntryPlayState(&entry->playState);
    // The size and memory type given here must match those used at allocation. The same holds for
    // the other blocks freed in this function.
    if (entry->colourTable) {
        MyGlobalFreeMem(entry->colourTable, kEntryColourTableBytes, kMemPictureEffectTable);
        entry->colourTable = nullptr;
    }
    if (entry->auxRecord) {
        MyGlobalFreeMem(entry->auxRecord, kEntryAuxRecordBytes, kEntryAuxRecordMemType);
        entry->auxRecord = nullptr;
    }
    Effects().ReleaseObjectMediaStream(&entry->plugInGraph);
    if (entry->titleData)
        Video().FreeTitleData(*entry);
    // A marker or range keeps the cleared record: its curve list was never
    // started.
    if (entry->curves.head)
        DeleteAllRubberCurves(entry);
    Publishing().DeleteObjectChapterData(*entry);
    // The editor is told while the pointer still names this object. Once the record is back in the
    // pool, the same address may belong to another one.
    Audio().NotifyObjectEditor(FindProjektOfEntry(entry), entry, 1);
    GivePlayListRecordBack(entry);
}

void FreePlayList(ListHeader* list)
{
    while (ListNode* node = RemHead(list, nullptr)) {
        PlayListEntry* entry = AsEntry(node);
        // The source track is read from the record, so it has to be unlocked before the record is
        // freed.
        UnLockSample(entry->sourceTrack);
        FreePlayListEntry(entry);
    }
}

} // namespace vistrel
