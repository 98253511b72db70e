/*
 * Connects the mixer's effect buttons to the plug-in slots of a track, of the master and of the
 * master's two inserts. The Show functions put a slot's label and on state on its button. The edit
 * and menu handlers find the slot, open its editor or menu, and mark the project modified. Slots
 * travel as the address of the stored graph pointer, together with a kind that tells the plug-in
 * functions which slot is meant. Commands picked in a slot menu come back through
 * MixerMenuCommand.
 */
#include "audio/MixerEffectSlots.h"

#include "AudioEffects/plugins/FilterGraph.h"
#include "audio/MixSettings.h"
#include "audio/MixerMaster.h"
#include "audio/MixerParameters.h"
#include "audio/MixerTree.h"
#include "audio/MixerWindow.h"
#include "audio/PlaybackUnit.h"
#include "audio/PlugInSlots.h"
#include "controls/kit/SctrlHost.h"
#include "controls/kit/SctrlPaint.h"
#include "controls/kit/SctrlTree.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"

#include <QPoint>

namespace vistrel {

namespace {

    constexpr const char* kNoEffect = "No Effect";

    // Gives the address of the field inside the track's mix settings, not a copy, so a write
    // through it changes the track.
    FilterGraph** TrackSlot(SampleInfo& track) { return reinterpret_cast<FilterGraph**>(&TrackMix(track).graphRef); }

    /// The button's top-left corner on the screen.
    QPoint ScreenCorner(SctrlControl* c)
    {
        // Control coordinates are unzoomed: a left edge of 120 at zoomX 1.5 lies at 180 in the
        // window. A null control gives the window's own corner, which the menu handlers rely on
        // when they find no button.
        SctrlRoot* root = c ? c->root : nullptr;
        QWidget* window = root && root->window ? static_cast<QWidget*>(root->window) : TheMixerWindow();
        QPoint const corner(c ? int(c->left * (root ? root->zoomX : 1.0)) : 0,
            c ? int(c->top * (root ? root->zoomY : 1.0)) : 0);
        return window ? window->mapToGlobal(corner) : corner;
    }

    /// With something in the slot: switch it on when it is off and open its
    /// editor; with an empty slot: the slot menu at the button.
    void EditSlot(SctrlControl* c, ProjektInfo* project, FilterGraph** slot, int kind)
    {
        FilterGraph* graph = slot ? *slot : nullptr;
        // The reverb is recorded in the master's flags and not in the graph, so the plug-in name
        // alone would make such an insert look empty.
        bool const holdsReverb = (kind == kSlotKindInsertA || kind == kSlotKindInsertB)
            && (MasterMix(*project).flags & (kind == kSlotKindInsertA ? kInsertAHoldsReverb : kInsertBHoldsReverb));
        if (GetPlugInSlotName(graph, 0) || holdsReverb) {
            // The call below toggles, so without this test a slot already on would be switched
            // off.
            if (!IsPlugInSlotOn(project, 0, graph, kind)) {
                TogglePlugInSlot(project, 0, graph, kind);
                UpdateMixerFromProjekt(project);
            }
            OpenPlugInSlotEditor(project, graph, 0, kind);
        } else {
            QPoint const at = ScreenCorner(c);
            ShowPlugInSlotMenu(project, TheMixerWindow(), at.x(), at.y(), slot, kind, 0);
        }
    }

    /// The master's insert slot of `kind`; none while playback runs and the
    /// slot is empty (holds neither a plug-in nor the reverb).
    FilterGraph** ReachableInsertSlot(ProjektInfo* project, int kind)
    {
        FilterGraph** slot = MasterSlotOfKind(project, kind);
        bool const empty = !GetPlugInSlotName(*slot, 0)
            && !(MasterMix(*project).flags & (kind == kSlotKindInsertA ? kInsertAHoldsReverb : kInsertBHoldsReverb));
        // Any kind other than insert A is tested as insert B, so callers must pass one of these
        // two. A filled slot stays reachable during playback.
        return empty && ThePlaybackState().playing ? nullptr : slot;
    }

} // namespace

namespace {

    // The slot button's label and on state, or "No Effect" and off.
    void ShowSlot(SctrlControl* button, ProjektInfo* project, FilterGraph* graph, int32_t kind)
    {
        char label[10] = {};
        if (GetPlugInSlotLabel(project, 0, label, sizeof label, graph, kind)) {
            SctrlUpdateText(button, label, 12);
            SctrlShowButtonState(button, IsPlugInSlotOn(project, 0, graph, kind));
        } else {
            SctrlShowButtonState(button, 0);
            SctrlUpdateText(button, kNoEffect, -1);
        }
    }

} // namespace

void ShowTrackSlot(SctrlControl* button, ProjektInfo* project, SampleInfo& track)
{
    ShowSlot(button, project, *TrackSlot(track), kSlotKindTrack);
}

void ShowMasterSlot(SctrlControl* button, ProjektInfo* project)
{
    ShowSlot(button, project, *MasterSlotOfKind(project, kSlotKindMaster), kSlotKindMaster);
}

void OnEffectSlotEdit(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int32_t, int32_t, float)
{
    if (!project || !track)
        return;
    EditSlot(c, project, TrackSlot(*track), kSlotKindTrack);
    // Set whatever EditSlot did, even if the slot is still empty. EditSlot may have refreshed the
    // mixer already, but before this flag was set, hence the refresh that follows.
    TrackMix(*track).flags |= kTrackMixGraphOn;
    UpdateMixerFromProjekt(project);
    MarkProjektModified(project);
}

void OnMasterEffectEdit(SctrlControl* c, ProjektInfo* project, SampleInfo*, int32_t, int32_t, float)
{
    if (!project)
        return;
    EditSlot(c, project, MasterSlotOfKind(project, kSlotKindMaster), kSlotKindMaster);
    MasterMix(*project).flags |= kMasterGraphOn;
    UpdateMixerFromProjekt(project);
    MarkProjektModified(project);
}

void OnAuxEffectEdit(SctrlControl* c, ProjektInfo* project, SampleInfo*, int32_t, int32_t sub, float)
{
    if (!project || sub < 0 || sub > 1)
        return;
    // Sub-index 0 is insert A and 1 is insert B. Unlike the track and master handlers, this one
    // sets no graph flag, and the mixer is refreshed only if EditSlot switches the slot on.
    int const kind = sub == 0 ? kSlotKindInsertA : kSlotKindInsertB;
    FilterGraph** slot = ReachableInsertSlot(project, kind);
    if (!slot)
        return;
    EditSlot(c, project, slot, kind);
    MarkProjektModified(project);
}

void OnEffectMenuButton(SctrlControl*, ProjektInfo* project, SampleInfo* track, int32_t, int32_t, float)
{
    if (!project || !track)
        return;
    MixerStrip* strip = MixerStripOf(project, track);
    // The menu opens at control 303 of the track's strip rather than at the control that was
    // pressed.
    QPoint const at = ScreenCorner(strip ? SctrlFind(&strip->group, 303, -1, 0) : nullptr);
    ShowPlugInSlotMenu(project, TheMixerWindow(), at.x(), at.y(), TrackSlot(*track), kSlotKindTrack, 0);
    TrackMix(*track).flags |= kTrackMixGraphOn;
    UpdateMixerFromProjekt(project);
    MarkProjektModified(project);
}

void OnMasterEffectMenu(SctrlControl*, ProjektInfo* project, SampleInfo*, int32_t, int32_t, float)
{
    if (!project)
        return;
    MixerTree* tree = MixerTreeOf(project);
    QPoint const at = ScreenCorner(tree ? SctrlFind(&tree->master, 311, -1, 0) : nullptr);
    // Opens the menu for a filled slot too, where OnMasterEffectEdit would go to the editor.
    ShowPlugInSlotMenu(project, TheMixerWindow(), at.x(), at.y(), MasterSlotOfKind(project, kSlotKindMaster),
        kSlotKindMaster, 0);
    MasterMix(*project).flags |= kMasterGraphOn;
    UpdateMixerFromProjekt(project);
    MarkProjektModified(project);
}

void OnAuxEffectMenu(SctrlControl*, ProjektInfo* project, SampleInfo*, int32_t, int32_t sub, float)
{
    if (!project || sub < 0 || sub > 1)
        return;
    int const kind = sub == 0 ? kSlotKindInsertA : kSlotKindInsertB;
    FilterGraph** slot = ReachableInsertSlot(project, kind);
    if (!slot)
        return;
    MixerTree* tree = MixerTreeOf(project);
    // Both inserts share control number 316, so `sub` picks the button belonging to the slot.
    QPoint const at = ScreenCorner(tree ? SctrlFind(&tree->master, 316, -1, sub) : nullptr);
    ShowPlugInSlotMenu(project, TheMixerWindow(), at.x(), at.y(), slot, kind, 0);
    MarkProjektModified(project);
}

bool MixerMenuCommand(uint32_t command)
{
    ProjektInfo* project = GetMixerProjekt();
    // Command 34599 is left to the caller, while 34600 and above are passed on and reported as
    // handled whatever the slot code does with them.
    if (!project || command < 34600)
        return false;
    OnPlugInSlotMenuCommand(project, command);
    return true;
}

} // namespace vistrel
