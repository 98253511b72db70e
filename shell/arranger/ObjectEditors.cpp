/*
 * Finds the object under a point of the timeline and hands it to the editor that suits its source.
 * Project, display and mouse mode are checked first, then the track, then its play list from the
 * back. The first object hit decides the result, even when it has no editor, so objects beneath it
 * are not tried.
 */
#include "shell/arranger/ObjectEditors.h"

#include "editing/ObjectDrag.h"
#include "editing/RangesTrackViews.h"
#include "editing/StoryboardLayout.h"
#include "engine/core/Lists.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "video/titleeditor/EditTitle.h"
#include "video/restoration/PictureRestoration.h"
#include "video/titles/TitleRecord.h"
#include "video/transitions/VideoEffectPlugIn.h"

namespace vistrel {

bool OpenObjectEditorAtPoint(ProjektInfo* project, int32_t x, int32_t y)
{
    StoryboardLayoutService& layout = StoryboardLayout();
    if (!project || project->kind != kProjektSlideshow || layout.IsStoryboardDisplay(project))
        return false;
    // The object mouse modes: 0 and those of the object editing family.
    constexpr int32_t kObjectModeFamily = 0x2;
    if (MouseMode() != 0 && !(MouseMode() & kObjectModeFamily))
        return false;
    SampleInfo* track = TrackAt(project, TrackAtPoint(project, x, y));
    if (!track)
        return false;
    ObjectHotSpotRects spots;
    // Going from the last entry to the first gives the click to the later one of two overlapping
    // objects.
    for (ListNode* n = NodeAtIndex(&track->playList, track->entryCount, track->entryCount - 1); n; n = PrevNode(n)) {
        PlayListEntry* object = AsEntry(n);
        if (!layout.HitTestObject(project, track, object, x, y, spots))
            continue;
        if (IsTitleObject(object)) {
            EditTitleObject(object, project);
            return true;
        }
        // This tests a single bit, while the kinds below must match exactly: a picture source with
        // some other kind bit set ends in false.
        if (EntrySourceKind(object) & kSampleVisualEffect)
            return RunObjectEffectPlugIn(object);
        if (EntrySourceKind(object) == kSampleVideo || EntrySourceKind(object) == kSamplePicture)
            return OpenPictureRestoration(project, object);
        return false;
    }
    return false;
}

} // namespace vistrel
