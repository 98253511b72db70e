/*
 * Completes objects that have just been placed in a slideshow and lays a dropped border picture
 * over photos. FinishPlacedObject derives an object's video flags from its source's name and then
 * loads harmonies where the current file list has variants. ApplyBorderToPhotos reads the photos
 * on track 0 of the active project, clears a picture near each chosen start on track 1, inserts
 * the border there and finishes it the same way. DropItems offers a single dropped file to it
 * first and inserts the file itself only on false.
 */
#include "shell/services/PlacedObjects.h"

#include "editing/DropFiles.h"
#include "editing/PlaceSources.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/ShellService.h"
#include "engine/services/TempoService.h"
#include "engine/wave/MediaOpen.h"
#include "engine/wave/SoundImport.h"
#include "explorer/PlacedObjectKeys.h"
#include "explorer/SoundPoolCatalog.h"
#include "explorer/frame/InputFrameWnd.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/AppListView.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureProjects.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/mainframe/MainFrm.h"
#include "video/VideoFields.h"

#include <QString>

#include <cstring>
#include <utility>
#include <vector>

namespace vistrel {

namespace {

    std::string Lowered(const std::string& text)
    {
        return QString::fromStdString(text).toLower().toStdString();
    }

    // Needs an object with a source project, which FinishPlacedObject checks; a missing source
    // track counts as type flags 0. The present video flags go in and the result replaces them.
    void ApplyNameKeys(PlayListEntry* object)
    {
        std::string const name = object->sourceProjekt->name;
        uint32_t const typeFlags = object->sourceTrack ? uint32_t(object->sourceTrack->sampleFlags) : 0;
        int const typeId = GetFileTypeIdChecked(Lowered(name));
        VideoFlags(*object) = ApplyNameKeyFlags(VideoFlags(*object), name, typeFlags, typeId);
    }

    void LoadHarmoniesIfVariants(PlayListEntry* object)
    {
        CInputFrameWnd* frame = GetCurrentInputFrame();
        CAppListView* list = frame && frame->PaneHost() ? frame->PaneHost()->GetListPane() : nullptr;
        if (!list || !list->HasHarmonyVariants(Tempo().GetObjectName(object)))
            return;
        ProjektInfo* source = object->sourceProjekt;
        // A working copy, because the call takes a string pointer while the source keeps a
        // fixed-size character field.
        std::string label = source->cdVolumeLabel;
        LoadHarmonyTable(Tempo().GetObjectName(object), &label);
        // The label read for the pool is remembered by the source.
        if (!source->cdVolumeLabel[0] && !label.empty()) {
            std::strncpy(source->cdVolumeLabel, label.c_str(), sizeof source->cdVolumeLabel - 1);
            source->cdVolumeLabel[sizeof source->cdVolumeLabel - 1] = '\0';
        }
        object->flags |= kEntryChanged;
    }

} // namespace

void FinishPlacedObject(PlayListEntry* object)
{
    // Null is accepted, so callers can pass on the result of a failed insertion unchecked.
    if (!object || !object->sourceProjekt)
        return;
    ApplyNameKeys(object);
    LoadHarmoniesIfVariants(object);
}

// Removes at most one object, the first picture on track 1 starting within one default picture
// length from `position`, end excluded: with a length of 100 and position 500, starts 500 to 599
// match. Returns 0 after a removal or without a track, otherwise the number of objects on the
// track.
int32_t RemovePictureObjectNear(int32_t position)
{
    ProjektInfo* project = GetActiveProjekt();
    SampleInfo* track = project ? TrackAt(project, 1) : nullptr;
    if (!track)
        return 0;
    int32_t const reach = DefaultPictureLength(project);
    int32_t count = 0;
    for (ListNode* n = FirstNode(&track->playList); n; n = NextNode(n)) {
        PlayListEntry* object = AsEntry(n);
        ++count;
        if (IsPictureProjekt(object->sourceProjekt) && object->start >= position && object->start < position + reach) {
            RemoveObjectFromTrack(track, object);
            return 0;
        }
    }
    return count;
}

// True means the drop is dealt with, even if no border could be inserted; false leaves the file to
// the caller.
bool ApplyBorderToPhotos(const std::string& path, int32_t position)
{
    std::string const borders = Lowered(Settings().BorderDirectory);
    // An empty setting must be ruled out first, since an empty string is found in every path.
    if (borders.empty() || Lowered(path).find(borders) == std::string::npos)
        return false;
    ProjektInfo* project = GetActiveProjekt();
    SampleInfo* photos = project && project->trackCount > 1 ? TrackAt(project, 0) : nullptr;
    if (!photos)
        return false;
    std::vector<PlayListEntry*> objects;
    for (ListNode* n = FirstNode(&photos->playList); n; n = NextNode(n))
        if (!(AsEntry(n)->flags & kEntryAutoMarker))
            objects.push_back(AsEntry(n));
    if (objects.empty() || !IsPictureProjekt(objects.front()->sourceProjekt))
        return false;
    // "Do you want to apply this border to all photos" / "Yes" / "Selected photo only"
    bool const all = objects.size() > 1 && TwoRequesterId(5276, 2054, 756) == 1;
    // Only the photo at the drop takes it: on a storyboard the position
    // counts slots, on the timeline it is a time.
    bool const storyboard = IsStoryboardDisplay(project);
    std::vector<std::pair<int32_t, int32_t>> spans;
    int32_t number = 0;
    for (PlayListEntry* object : objects) {
        // Counted before the picture test, so that other objects use up their slots too. Slots
        // start at 0 and `number` at 1: for position 2, the third object is the first candidate.
        ++number;
        if (!IsPictureProjekt(object->sourceProjekt))
            continue;
        if (all) {
            spans.emplace_back(object->start, object->end - object->start);
            continue;
        }
        if (storyboard ? number > position : object->start >= position) {
            spans.emplace_back(object->start, object->end - object->start);
            break;
        }
    }
    for (const auto& [start, length] : spans) {
        // Clears the old border first, so that a new one replaces it.
        RemovePictureObjectNear(start);
        PlayListEntry* border = InsertFileAtPosition(
            path, path.c_str(), 1, start, project, kInsertAll, MayReuseOpenProjekt(51), 0, 1);
        if (!border)
            continue;
        // Fits the border to its photo: one running from 1000 to 4000 gives length 3000, whatever
        // length the insertion chose.
        border->end = border->start + length;
        border->flags |= kEntryChanged;
        FinishPlacedObject(border);
    }
    Shell().RedrawDirtyTrackViews(project);
    return true;
}

} // namespace vistrel
