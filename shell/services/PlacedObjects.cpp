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

    std::string Lowered(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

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
        std::string label = source->cdVolumeLabel;
        LoadHarmonyTable(Tempo().GetObjectName(object), &label);
        // The label read for the pool is remembered by the source.
        if (!source->cdVolumeLabel[0] && !label.empty()) {
            std::strncpy(source->cdVolumeLabel, label.c_str(), sizeof source->cdVolumeLabel - 1);
            source->cdVolumeLabel[sizeof source->cdVolumeLabel - 1] = '\0';
        }
        object->flags |= kEntryChanged;
    }

    // The first picture object of track 1 that starts within a picture's
    // default length from `position` is removed (the border that was on a
    // photo before).
    void RemovePictureObjectNear(ProjektInfo* project, int32_t position)
    {
        SampleInfo* track = TrackAt(project, 1);
        if (!track)
            return;
        int32_t const reach = DefaultPictureLength(project);
        for (ListNode* n = FirstNode(&track->playList); n; n = NextNode(n)) {
            PlayListEntry* object = AsEntry(n);
            if (IsPictureProjekt(object->sourceProjekt) && object->start >= position
                && object->start < position + reach) {
                RemoveObjectFromTrack(track, object);
                return;
            }
        }
    }

    // The border onto the photo `photo`: the old border goes, the new one
    // lies on track 1 as long as the photo.
    void PutBorderOn(ProjektInfo* project, const std::string& path, int32_t start, int32_t length)
    {
        RemovePictureObjectNear(project, start);
        PlayListEntry* border
            = InsertFileAtPosition(path, path.c_str(), 1, start, project, kInsertAll, MayReuseOpenProjekt(51), 0, 1);
        if (!border)
            return;
        border->end = border->start + length;
        border->flags |= kEntryChanged;
        FinishPlacedObject(border);
    }

} // namespace

void FinishPlacedObject(PlayListEntry* object)
{
    if (!object || !object->sourceProjekt)
        return;
    ApplyNameKeys(object);
    LoadHarmoniesIfVariants(object);
}

bool ApplyBorderToPhotos(const std::string& path, int32_t position)
{
    std::string const borders = Lowered(Settings().BorderDirectory);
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
    // The photos' places, taken before any border is placed.
    std::vector<std::pair<int32_t, int32_t>> shown;
    for (PlayListEntry* object : objects)
        if (IsPictureProjekt(object->sourceProjekt))
            shown.emplace_back(object->start, object->end - object->start);
    // "Do you want to apply this border to all photos" / "Yes" / "Selected photo only"
    if (objects.size() > 1 && TwoRequesterId(5276, 2054, 756) == 1) {
        for (const auto& [start, length] : shown)
            PutBorderOn(project, path, start, length);
        Shell().RedrawDirtyTrackViews(project);
        return true;
    }
    // The first photo from the position on: on the storyboard the position
    // counts slots (from 1), on the timeline it is a time.
    bool const storyboard = IsStoryboardDisplay(project);
    int32_t number = 0;
    for (PlayListEntry* object : objects) {
        ++number;
        if (!IsPictureProjekt(object->sourceProjekt))
            continue;
        if (storyboard ? number > position : object->start >= position) {
            PutBorderOn(project, path, object->start, object->end - object->start);
            Shell().RedrawDirtyTrackViews(project);
            break;
        }
    }
    return true;
}

} // namespace vistrel
