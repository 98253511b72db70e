/*
 * Turns command numbers into calls of the editing functions and decides when Paste and "Add track"
 * are enabled. Handlers that need a certain kind of project, or an unlocked one, test that first
 * and return without a change if the test fails. Commands that move or replace the marked range
 * then set the range markers from its new ends.
 */
#include "editing/RangeEditingCommands.h"

#include "editing/ClipboardProjekts.h"
#include "editing/DocumentWindowService.h"
#include "editing/Markers.h"
#include "editing/ObjectGroups.h"
#include "editing/ObjectSplitting.h"
#include "editing/RangeClipboardCommands.h"
#include "editing/RangeCommands.h"
#include "editing/StoryboardMoves.h"
#include "editing/TrackInsertion.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/ProjektInfo.h"

namespace vistrel {

namespace {

    // A true result makes the calling handler give up the command, so it has to be asked before
    // any editing starts.
    bool HelpGate() { return DocumentWindows().LeaveHelpMode(); }

    void MarkTheRange(ProjektInfo* project)
    {
        // Reads the range after the edit: following a delete of 100 to 300 both ends are 100. The
        // callers ignore the edit's result, so a refused command marks the unchanged range again.
        SetRangeMarkers(project, project->markedRange.start, project->markedRange.end);
    }

} // namespace

void SplitAtRangeStartCommand(CRud4Doc&, ProjektInfo* project, uint32_t id)
{
    switch (id) {
    case 32942:
        if (HelpGate() || !RequireSlideshow(project))
            return;
        SplitObjectsAtRangeStart(project, kSplitCutObjects);
        break;
    case 33809:
        SplitObjectsAtRangeStart(project, kSplitCutObjects);
        break;
    case 33810:
        // The delete depends on the split's result; without that test a failed split would cost
        // the user a selected object that was never divided.
        if (SplitObjectsAtRangeStart(project, kSplitKeepBeginning))
            DeleteSelectedObject(project);
        break;
    case 33811:
        if (SplitObjectsAtRangeStart(project, kSplitKeepEnding))
            DeleteSelectedObject(project);
        break;
    default:
        break;
    }
}

void RangeClipboardCommand(CRud4Doc&, ProjektInfo* project, uint32_t id)
{
    // Copy is handled ahead of the lock test because it does not change the project, so a locked
    // project can still be copied from.
    if (id == 57634) {
        CopyRange(project);
        return;
    }
    if (!RequireUnlockedProjekt(project))
        return;
    switch (id) {
    case 57635:
        CutRange(project);
        MarkTheRange(project);
        break;
    case 32804:
        DeleteRange(project, kDeletingRangeText);
        MarkTheRange(project);
        break;
    case 57637:
        PasteRange(project, 1);
        MarkTheRange(project);
        break;
    case 32806:
        ExtractRange(project);
        break;
    default:
        break;
    }
}

void GroupCommand(CRud4Doc&, ProjektInfo* project, uint32_t id)
{
    if (HelpGate() || !RequireSlideshow(project))
        return;
    // Every number other than 32812 ungroups, so a further command routed here needs its own
    // branch.
    if (id == 32812)
        GroupSelectedObjects(project);
    else
        UngroupSelectedObjects(project);
}

void AddTrackCommand(CRud4Doc&, ProjektInfo* project, uint32_t)
{
    // The same limit as in AddTrackRule; the two have to change together, or the command would be
    // enabled and do nothing.
    if (project && project->trackCount < MaxTracks())
        InsertTracks(project, false, true, false, true, 1);
}

void ObjectClipboardCommand(CRud4Doc&, ProjektInfo* project, uint32_t id)
{
    if (!RequireSlideshow(project))
        return;
    if (id == 32810)
        CopySelectedObjects(project);
    else if (id == 32811)
        CutSelectedObjects(project);
    else
        PasteObjects(project);
}

void SilenceCommand(CRud4Doc&, ProjektInfo* project, uint32_t)
{
    if (RequireUnlockedWaveProjekt(project))
        SilenceRange(project);
}

void OverwriteCommand(CRud4Doc&, ProjektInfo* project, uint32_t)
{
    if (RequireUnlockedWaveProjekt(project))
        OverwriteRange(project);
}

void PasteRangeRule(CRud4Doc&, ProjektInfo* project, uint32_t, CommandState& state)
{
    const ProjektInfo* clipboard = project ? GetClipboardProjekt(project->kind) : nullptr;
    // The last condition keeps the clipboard project from being pasted into itself.
    state.enabled = clipboard && clipboard->length > 0 && !(project->projektFlags & kProjektReadOnly)
        && clipboard != project;
}

void AddTrackRule(CRud4Doc&, ProjektInfo* project, uint32_t, CommandState& state)
{
    state.enabled = project && project->trackCount < MaxTracks();
}

} // namespace vistrel
