/*
 * Walks the objects of all tracks to look up, replace or renew group ids, and runs grouping and
 * ungrouping as complete edits. Both commands first keep the undo state, apply one operation to
 * the unprotected tracks, and finish with change count, redraw and undo copy. Making ids unique
 * builds on the lookups: it asks the other open slideshows about an id and then replaces it in the
 * whole project.
 */
#include "editing/ObjectGroups.h"

#include "editing/PlaceSources.h"
#include "editing/RangeCommands.h"
#include "editing/TrackObjects.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/ShellService.h"

namespace vistrel {

namespace {

    template <typename Visit> void ForEachObject(const ProjektInfo* project, Visit visit)
    {
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
            for (ListNode* e = FirstNode(&AsTrack(t)->playList); e; e = NextNode(e))
                visit(*AsEntry(e));
    }

    // What `from` carries depends on the operation: the new group id for Group, 0 for Ungroup.
    void OnUnprotectedTracks(ProjektInfo* project, int32_t from, TrackOperation code)
    {
        for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
            if (!(AsTrack(t)->state & kTrackProtected))
                TrackObjectOperation(AsTrack(t), from, 0, code);
    }

    void FinishGroupEdit(ProjektInfo* project)
    {
        ++project->changeCounter;
        Shell().RedrawProjekt(project);
        CreateUndoProjekt(project);
    }

} // namespace

bool ProjektUsesGroupId(const ProjektInfo* project, int32_t id)
{
    bool used = false;
    if (project)
        ForEachObject(project, [&](const PlayListEntry& e) {
            used = used || e.groupId == id || e.previousGroupId == id;
        });
    return used;
}

bool GroupIdUsedElsewhere(const ProjektInfo* exceptProject, int32_t id)
{
    if (!Engine())
        return false;
    for (ListNode* s = FirstNode(&Engine()->slideshows); s; s = NextNode(s))
        if (AsProjekt(s) != exceptProject && ProjektUsesGroupId(AsProjekt(s), id))
            return true;
    return false;
}

void ReplaceGroupId(ProjektInfo* project, int32_t oldId, int32_t newId)
{
    if (!project)
        return;
    ForEachObject(project, [&](PlayListEntry& e) {
        if (e.groupId == oldId)
            e.groupId = newId;
        // The previous id is stored in 16 bits; ids up to 59999 fit.
        if (e.previousGroupId == oldId)
            e.previousGroupId = uint16_t(newId);
    });
}

void MakeGroupIdsUnique(ProjektInfo* project)
{
    if (!project)
        return;
    int32_t counter = 1;
    ForEachObject(project, [&](PlayListEntry& e) {
        // The old id is passed by value, so ReplaceGroupId can overwrite this very object and
        // still match the others. They already carry the new id when this loop reaches them. A
        // result of 0 from NextFreeGroupId leaves the old id in place.
        if (e.groupId != 0 && GroupIdUsedElsewhere(project, e.groupId))
            if (const int32_t id = NextFreeGroupId(counter))
                ReplaceGroupId(project, e.groupId, id);
        if (e.previousGroupId != 0 && GroupIdUsedElsewhere(project, e.previousGroupId))
            if (const int32_t id = NextFreeGroupId(counter))
                ReplaceGroupId(project, e.previousGroupId, id);
    });
}

void GroupSelectedObjects(ProjektInfo* project)
{
    if (!project || project->kind != kProjektSlideshow)
        return;
    KeepUndoBeforeEdit(project);
    OnUnprotectedTracks(project, NewGroupId(), TrackOperation::Group);
    FinishGroupEdit(project);
}

void UngroupSelectedObjects(ProjektInfo* project)
{
    if (!project || project->kind != kProjektSlideshow)
        return;
    KeepUndoBeforeEdit(project);
    OnUnprotectedTracks(project, 0, TrackOperation::Ungroup);
    FinishGroupEdit(project);
}

} // namespace vistrel
