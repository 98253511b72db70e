// The master section's parameters.

#include "AudioEffects/plugins/FilterGraph.h"
#include "audio/FaderTaper.h"
#include "audio/MixSettings.h"
#include "audio/MixerEffectSlots.h"
#include "audio/MixerMaster.h"
#include "audio/MixerParameters.h"
#include "audio/MixerTree.h"
#include "audio/MixerWindow.h"
#include "audio/PlugInSlots.h"
#include "audio/Reverb.h"
#include "controls/kit/SctrlMouse.h"
#include "controls/kit/SctrlPaint.h"
#include "controls/kit/SctrlTree.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "platform/sound/SoundDevices.h"

#include <cmath>
#include <cstdio>

namespace vistrel {

namespace {

    // Shown on the button of an empty slot, for the master as well as for the aux buses.
    constexpr const char* kMasterNoEffect = "No Effect";
    // This table and the three after it are indexed by the bus number, 0 or 1, which is also the
    // sub number of the aux controls.
    constexpr uint32_t kReverb[2] = { kMasterAux1Reverb, kMasterAux2Reverb };
    constexpr uint32_t kReverbOff[2] = { kMasterAux1ReverbOff, kMasterAux2ReverbOff };
    constexpr uint32_t kInUse[2] = { kMasterAux1InUse, kMasterAux2InUse };
    constexpr uint32_t kReturned[2] = { kMasterAux1Returned, kMasterAux2Returned };

    // Searches below the master section, so strip controls are not reached. Without a tree the
    // result is null, which lets the settings be changed while no mixer tree exists.
    SctrlControl* Find(MixerTree* tree, int32_t id, int32_t sub)
    {
        return tree ? SctrlFind(&tree->master, id, -1, sub) : nullptr;
    }

    // The text buffer must hold at least 52 bytes, the limit given to snprintf here and in
    // ReturnText.
    void VolumeText(SctrlControl*, double value, char* text) { std::snprintf(text, 52, " %.1f", FaderPosToDb(value)); }

    void ReturnText(SctrlControl*, double value, char* text)
    {
        // The knob position is half the return level, so the middle position 0.5 reads 0.0 and the
        // full position 1 reads 6.0 dB. Zero is caught first because its logarithm is minus
        // infinity.
        if (value == 0)
            std::snprintf(text, 52, "off");
        else
            std::snprintf(text, 52, "%.1f", 20 * std::log10(2 * value));
    }

    // The bus has an effect: a plug-in graph or the built-in reverb.
    bool BusHasEffect(const MasterMixSettings& m, int bus)
    {
        // Entry 20 of graphRefs belongs to the master slot, entries 21 and 22 to aux buses 0 and
        // 1.
        return m.graphRefs[21 + bus] != nullptr || (m.flags & kReverb[bus]);
    }

    // The bus's slot is on: its reverb not switched off, or its plug-in not
    // muted.
    bool BusOn(ProjektInfo* project, const MasterMixSettings& m, int bus)
    {
        // The reverb takes precedence: while its flag is set, the state of a plug-in in the same
        // bus does not count. Callers first make sure that the bus holds an effect, so the plug-in
        // branch is reached with a graph.
        if (m.flags & kReverb[bus])
            return !(m.flags & kReverbOff[bus]);
        return IsPlugInSlotOn(project, 0, static_cast<FilterGraph*>(m.graphRefs[21 + bus]),
                   bus == 0 ? kSlotKindInsertA : kSlotKindInsertB)
            != 0;
    }

    void CloseButton(SctrlControl* c, ProjektInfo* project, SampleInfo*, int32_t, int32_t, float x)
    {
        (void)c;
        // A value of 0, such as a button going back up, must not close the window.
        if (x != 0)
            CloseMixerWindow(project);
    }

} // namespace

// Turns the fader position into decibels and then into the linear gain that is stored: 0 dB gives
// 1.0 and -20 dB gives 0.1. UpdateMasterValues does the reverse. Sub 0 is the left channel, and
// another number counts as the right one.
void OnMasterFader(SctrlControl*, ProjektInfo* project, SampleInfo*, int32_t, int32_t sub, float x)
{
    if (!project)
        return;
    MasterMixSettings& m = MasterMix(*project);
    const float gain = float(std::pow(10.0, FaderPosToDb(x) / 20));
    if (sub == 0)
        m.masterGainLeft = gain;
    else
        m.masterGainRight = gain;
    MarkProjektModified(project);
}

// A click switches the plug-in of the master's slot on or off; an empty
// slot stays off.
void OnMasterEffectButton(SctrlControl* c, ProjektInfo* project, SampleInfo*, int32_t, int32_t, float x)
{
    if (!project)
        return;
    MasterMixSettings& m = MasterMix(*project);
    auto* graph = static_cast<FilterGraph*>(m.graphRefs[20]);
    // MarkMasterChainInUse sets kMasterGraphOn even if this click switches the plug-in off: the
    // flag tells that the slot is filled, while the on state is kept by the slot itself. The
    // click's value x is not used. The slot is toggled, and the button then shows what the slot
    // reports.
    if (MarkMasterChainInUse(project)) {
        TogglePlugInSlot(project, 0, graph, kSlotKindMaster);
        SctrlShowButtonState(c, IsPlugInSlotOn(project, 0, graph, kSlotKindMaster));
    } else {
        // The click has already changed the button, so it is set back to off for an empty slot.
        SctrlShowButtonState(c, 0);
        m.flags &= ~kMasterGraphOn;
        SctrlUpdateText(c, kMasterNoEffect, -1);
    }
    MarkProjektModified(project);
}

// Stores the link flag and makes the two faders follow it. The flag is stored without a mixer tree
// too; SyncMixerMasterSwitch can apply it to the controls later.
void OnMasterLink(SctrlControl*, ProjektInfo* project, SampleInfo*, int32_t, int32_t, float x)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!project)
        return;
    MasterMixSettings& m = MasterMix(*project);
    if (x != 0)
        m.flags |= kMasterFadersLinked;
    else
        m.flags &= ~kMasterFadersLinked;
    // Both faders get the same link number, which is what couples them. Unlinking sets number and
    // mode back to 0.
    for (int sub = 0; sub < 2; ++sub)
        if (SctrlControl* fader = Find(tree, 210, sub))
            SctrlSetLink(fader, x != 0 ? kMasterFaderLink : 0, x != 0 ? kSctrlLinkRelative : 0);
    // The rebase is addressed by link number, so it has to come after both faders have received
    // theirs.
    if (x != 0 && tree)
        SctrlRebaseLinks(&tree->root, kMasterFaderLink, 1);
    MarkProjektModified(project);
}

// Keeps the return level in two forms that must agree: linear, twice the knob position, and in
// decibels. Position 0.5 is stored as 1.0 and 0 dB.
void OnAuxReturnKnob(SctrlControl*, ProjektInfo* project, SampleInfo*, int32_t, int32_t sub, float x)
{
    if (!project || sub < 0 || sub > 1)
        return;
    MasterMixSettings& m = MasterMix(*project);
    m.auxReturnLevel[sub] = 2 * x;
    // A closed knob gets -100, which lies below the -90 limit in UpdateAuxSwitches, so closing the
    // return also switches the bus's effect off.
    m.auxReturnDb[sub] = x == 0 ? -100.0f : float(20 * std::log10(2.0 * x));
    UpdateAuxSwitches(project);
    MarkProjektModified(project);
}

// Serves a user's click and UpdateAuxSwitches, which may pass a null control. The reverb is looked
// at before the plug-in, in the same order as in BusOn. UpdateMixerFromProjekt then brings the
// buttons in line with the settings.
void OnAuxEffectButton(SctrlControl* c, ProjektInfo* project, SampleInfo*, int32_t, int32_t sub, float x)
{
    if (!project || sub < 0 || sub > 1)
        return;
    MasterMixSettings& m = MasterMix(*project);
    if (m.flags & kReverb[sub]) {
        if (x != 0) {
            // The reverb is initialised on the way on, after its off flag is cleared. Switching
            // off leaves its state alone.
            m.flags &= ~kReverbOff[sub];
            InitReverb(&m.reverb);
        } else {
            m.flags |= kReverbOff[sub];
        }
    } else if (m.graphRefs[21 + sub]) {
        // TogglePlugInSlot only flips the state, so it is called just when the current state
        // differs from the requested one. Asking for on twice therefore leaves the plug-in on.
        if (BusOn(project, m, sub) != (x != 0))
            TogglePlugInSlot(project, 0, static_cast<FilterGraph*>(m.graphRefs[21 + sub]),
                sub == 0 ? kSlotKindInsertA : kSlotKindInsertB);
        m.flags = x != 0 ? m.flags | kReturned[sub] : m.flags & ~kReturned[sub];
    } else {
        SctrlUpdateText(c, kMasterNoEffect, -1);
    }
    UpdateMixerFromProjekt(project);
    MarkProjektModified(project);
}

// A bus is wanted on when at least one track sends to it and its return is at -90 dB or more. Only
// a bus whose present state differs is switched, so a knob movement that changes nothing leaves
// the effect alone.
void UpdateAuxSwitches(ProjektInfo* project)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!project)
        return;
    MasterMixSettings& m = MasterMix(*project);
    for (int bus = 0; bus < 2; ++bus) {
        bool wanted = false;
        for (ListNode* n = FirstNode(&project->tracks); n; n = NextNode(n))
            wanted |= TrackMix(*AsTrack(n)).auxSendLevel[bus] != 0;
        wanted = wanted && m.auxReturnDb[bus] >= -90;
        const bool state = BusHasEffect(m, bus) && BusOn(project, m, bus);
        if (wanted == state)
            continue;
        // With a mixer tree the button is set and its callback called, as for a click. Without one
        // the handler is called directly, so the settings still change.
        if (SctrlButton* button = SctrlAsButton(Find(tree, 316, bus))) {
            button->buttonState = wanted ? 1 : 0;
            SctrlCallOwner(button, button->onChange, float(button->buttonState));
            SctrlRedraw(button);
        } else {
            OnAuxEffectButton(nullptr, project, nullptr, kSctrlNoChannel, bus, wanted ? 1.0f : 0.0f);
        }
    }
}

bool MarkMasterChainInUse(ProjektInfo* project)
{
    if (!project)
        return false;
    MasterMixSettings& m = MasterMix(*project);
    // The slot counts as filled when its graph yields a plug-in name; a graph pointer alone is not
    // enough.
    if (!GetPlugInSlotName(static_cast<FilterGraph*>(m.graphRefs[20]), 0))
        return false;
    m.flags |= kMasterGraphOn;
    return true;
}

void SettleLoadedMixSwitches(ProjektInfo* project, bool switchesStored)
{
    if (!project)
        return;
    // Switches stored in the file are the user's choice and stay. Otherwise the reverb flags must
    // be cleared before UpdateAuxSwitches, because BusHasEffect and BusOn both consult them.
    if (!switchesStored) {
        MarkMasterChainInUse(project);
        MasterMixSettings& m = MasterMix(*project);
        // A plug-in chosen for an aux bus took the bus from the reverb.
        for (int bus = 0; bus < 2; ++bus)
            if (GetPlugInSlotName(static_cast<FilterGraph*>(m.graphRefs[21 + bus]), 0))
                m.flags &= ~kReverb[bus];
        UpdateAuxSwitches(project);
    }
    UpdateMixerFromProjekt(project);
}

// Besides showing the state, this derives two flags for each aux bus: kInUse when it holds an
// effect, kReturned when that effect is also on. An empty bus loses both.
void UpdateMasterFromProjekt(ProjektInfo* project)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!project)
        return;
    MasterMixSettings& m = MasterMix(*project);
    SctrlShowButtonState(Find(tree, 310, 0), (m.flags & kMasterFadersLinked) ? 1 : 0);
    ShowMasterSlot(Find(tree, 311, 0), project);
    for (int bus = 0; bus < 2; ++bus) {
        SctrlControl* button = Find(tree, 316, bus);
        if (BusHasEffect(m, bus)) {
            char label[10] = "Effect";
            GetPlugInSlotLabel(project, 0, label, sizeof label, static_cast<FilterGraph*>(m.graphRefs[21 + bus]),
                bus == 0 ? kSlotKindInsertA : kSlotKindInsertB);
            SctrlUpdateText(button, label, 12);
            m.flags |= kInUse[bus];
            if (BusOn(project, m, bus)) {
                SctrlShowButtonState(button, 1);
                m.flags |= kReturned[bus];
            } else {
                SctrlShowButtonState(button, 0);
                m.flags &= ~kReturned[bus];
            }
        } else {
            SctrlShowButtonState(button, 0);
            m.flags &= ~(kInUse[bus] | kReturned[bus]);
            SctrlUpdateText(button, kMasterNoEffect, -1);
        }
    }
    m.flags &= ~0x400000u;
    ShowOutputDeviceName(project);
}

void UpdateMasterValues(ProjektInfo* project)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!tree)
        return;
    MasterMixSettings& m = MasterMix(*project);
    const float gains[2] = { m.masterGainLeft, m.masterGainRight };
    for (int sub = 0; sub < 2; ++sub) {
        // The guard keeps a gain of 0 or less away from the logarithm and puts the fader at its
        // lowest position.
        SctrlShowValue(Find(tree, 210, sub), gains[sub] <= 0 ? 0.0 : DbToFaderPos(20 * std::log10(gains[sub])));
        // Undoes the doubling in OnAuxReturnKnob: a level of 1.0 puts the knob at 0.5.
        SctrlShowValue(Find(tree, 211, sub), m.auxReturnLevel[sub] / 2);
    }
    SctrlShowButtonState(Find(tree, 310, 0), (m.flags & kMasterFadersLinked) ? 1 : 0);
}

// Calling OnMasterLink with the stored state leaves the flag as it is but gives the faders their
// link numbers. The call also passes through MarkProjektModified, as a click does.
void SyncMixerMasterSwitch(ProjektInfo* project)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!project)
        return;
    const bool linked = MasterMix(*project).flags & kMasterFadersLinked;
    SctrlShowButtonState(Find(tree, 310, 0), linked ? 1 : 0);
    OnMasterLink(nullptr, project, nullptr, kSctrlNoChannel, 0, linked ? 1.0f : 0.0f);
}

void ShowOutputDeviceName(ProjektInfo* project)
{
    MixerTree* tree = MixerTreeOf(project);
    SctrlControl* button = Find(tree, 315, 0);
    const int32_t device = Settings().PlayDevice;
    const auto& devices = sound::SoundDevices();
    // A device number outside the list leaves the caption as it was.
    if (!button || device < 0 || device >= int32_t(devices.size()))
        return;
    SctrlUpdateText(button, devices[size_t(device)].name.c_str(), 14);
}

void RefreshMixerOutputName(ProjektInfo* project) { ShowOutputDeviceName(project); }

// Connects the controls that exist in the tree; one that is not found is passed over.
void SetupMasterControls(MixerTree& tree)
{
    for (int sub = 0; sub < 2; ++sub) {
        if (SctrlFader* f = SctrlAsFader(Find(&tree, 210, sub))) {
            f->valueToText = VolumeText;
            // The default and the reference for linked movement are both the position of 0 dB.
            f->defaultValue = f->linkReference = DbToFaderPos(0);
            f->onChange = OnMasterFader;
        }
        if (SctrlFader* f = SctrlAsFader(Find(&tree, 211, sub))) {
            f->valueToText = ReturnText;
            // The middle position is a level of 1.0, that is 0 dB.
            f->defaultValue = 0.5;
            f->onChange = OnAuxReturnKnob;
        }
        if (SctrlControl* b = Find(&tree, 316, sub)) {
            b->onChange = OnAuxEffectButton;
            b->onRightClick = OnAuxEffectEdit;
        }
        if (SctrlControl* menu = Find(&tree, 323, sub))
            menu->onChange = menu->onRightClick = OnAuxEffectMenu;
    }
    if (SctrlControl* link = Find(&tree, 310, 0))
        link->onChange = OnMasterLink;
    if (SctrlControl* fx = Find(&tree, 311, 0)) {
        fx->onChange = OnMasterEffectButton;
        fx->onRightClick = OnMasterEffectEdit;
    }
    if (SctrlControl* menu = Find(&tree, 321, 0))
        menu->onChange = menu->onRightClick = OnMasterEffectMenu;
    if (SctrlControl* close = Find(&tree, 605, 0))
        close->onChange = CloseButton;
}

}  // namespace vistrel
