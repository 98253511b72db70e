/*
 * Runs the mixer's plug-in slots: it shows the slot menu, carries out the chosen command, and
 * answers whether a slot is on and what it is called. A plug-in is found by its id within the
 * slot's graph, while the built-in reverb is no graph member but a set of flag bits in the master
 * settings. ShowPlugInSlotMenu stores the slot, kind and id as the menu target, and
 * OnPlugInSlotMenuCommand reads them back, so a command acts on the slot whose menu was set up
 * last.
 */
#include "audio/PlugInSlots.h"

#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "AudioEffects/plugins/PlugInProperties.h"
#include "AudioEffects/plugins/PlugInSlotMenu.h"
#include "audio/MixSettings.h"
#include "audio/MixerParameters.h"
#include "audio/MixerWindow.h"
#include "audio/Reverb.h"
#include "audio/ReverbDialog.h"
#include "editing/PlugInSlotMenuFlag.h"
#include "engine/core/Lists.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "platform/ui/MessageWindow.h"
#include "platform/ui/WinMessages.h"

#include <QPoint>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace vistrel {

namespace {

    // The Put bits are set when the reverb is placed in a slot. The Counts bits are only tested
    // here, so placing the reverb does not by itself make IsPlugInSlotOn report it as on.
    constexpr uint32_t kInsertAPut = 0x1000;
    constexpr uint32_t kInsertBPut = 0x2000;
    constexpr uint32_t kInsertACounts = 0x200;
    constexpr uint32_t kInsertBCounts = 0x400;

    bool IsInsertKind(int kind) { return kind == kSlotKindInsertA || kind == kSlotKindInsertB; }
    uint32_t ReverbBit(int kind) { return kind == kSlotKindInsertA ? kInsertAHoldsReverb : kInsertBHoldsReverb; }
    uint32_t ReverbOffBit(int kind) { return kind == kSlotKindInsertA ? kInsertAReverbOff : kInsertBReverbOff; }

    bool HoldsReverb(ProjektInfo* project, int kind)
    {
        return project && IsInsertKind(kind) && (MasterMix(*project).flags & ReverbBit(kind));
    }

    // Turns a pointer to a graph that no longer exists into null, so callers can pass on a slot's
    // content without checking it first.
    FilterGraph* Live(FilterGraph* graph)
    {
        std::lock_guard host(PlugInHostLock());
        return graph && IsLiveGraph(graph) ? graph : nullptr;
    }

    /// The editor of a slot's plug-in opens beside the mixer and belongs to
    /// it.
    void OpenSlotEditor(FilterGraph* graph, int position)
    {
        OpenPlugInPropertiesBeside(graph, position, TheMixerWindow());
    }

    /// The position of the plug-in with `id`, -1 when there is none.
    int PositionOfId(FilterGraph* graph, int id, int* number = nullptr)
    {
        int position = -1, n = 0;
        if (!Live(graph) || FindPlugInById(graph, id, position, n) != 0)
            return -1;
        if (number)
            *number = n;
        return position;
    }

    /// Inserts registered plug-in `index` behind the plug-in with the
    /// nearest lower id (in front when there is none), gives it `id` and
    /// opens its window.
    void InsertForId(FilterGraph* graph, int index, int id)
    {
        // For id 1 the loop looks for id 0: found at position 0, it puts the new plug-in at
        // position 1. For id 0 the loop does not run, `after` stays -1 and the plug-in goes to
        // position 0. The id is set afterwards on the node at after + 1.
        int after = -1;
        for (int k = id - 1; k >= 0 && after < 0; --k)
            after = PositionOfId(graph, k);
        if (InsertPlugIn(graph, after, index) != 0)
            return;
        PInNode* node = nullptr;
        if (FindPlugInNode(graph, after + 1, node) == 0 && node) {
            SetNodeSlotId(node, id);
            OpenSlotEditor(graph, after + 1);
        }
    }

} // namespace

FilterGraph** MasterSlotOfKind(ProjektInfo* project, int kind)
{
    if (!project)
        return nullptr;
    MasterMixSettings& m = MasterMix(*project);
    switch (kind) {
    case kSlotKindMaster:
        return reinterpret_cast<FilterGraph**>(&m.graphRefs[20]);
    case kSlotKindInsertA:
        return reinterpret_cast<FilterGraph**>(&m.graphRefs[21]);
    case kSlotKindInsertB:
        return reinterpret_cast<FilterGraph**>(&m.graphRefs[22]);
    default:
        return nullptr;
    }
}

uint32_t ShowPlugInSlotMenu(ProjektInfo* project, QWidget* window, int x, int y, FilterGraph** slot, int kind, int id)
{
    if (id != 0 && id != 1)
        return 0;
    PlugInSlotMenuFlag = 1;
    InitPlugInHost();
    kind &= ~0x1000;
    // The menu command carries only a number, so the slot it applies to has to be stored before
    // the menu runs.
    if (SetSlotMenuTarget(slot, kind, id) != 0)
        return 0;
    uint32_t checked = kSlotMenuNoEffect;
    if (FilterGraph* graph = slot ? Live(*slot) : nullptr) {
        int number = 0;
        if (PositionOfId(graph, id, &number) >= 0)
            checked = kSlotMenuReverb + uint32_t(number);
    } else if (HoldsReverb(project, kind)) {
        checked = kSlotMenuReverb;
    }
    uint32_t const chosen
        = RunPlugInSlotMenu(BuildPlugInSlotMenu(kind, RegisteredSlotMenuPlugIns(), checked), window, QPoint(x, y));
    if (chosen != 0) {
        // A window that takes messages gets the command as WM_COMMAND; with any other window it is
        // carried out here at once.
        if (auto* target = dynamic_cast<ui::MessageTarget*>(window))
            target->sendMessage(ui::WM_COMMAND, ui::WPARAM(chosen), 0);
        else
            OnPlugInSlotMenuCommand(project, chosen);
    }
    return chosen;
}

void OnPlugInSlotMenuCommand(ProjektInfo* project, uint32_t command)
{
    FilterGraph** slot = nullptr;
    int kind = 0, id = 0;
    GetSlotMenuTarget(slot, kind, id);
    if (!slot || command < kSlotMenuReverb)
        return;
    if (IsInsertKind(kind) && project) {
        // Choosing the reverb places it and then goes on as "no effect", which removes a plug-in
        // with this id from the slot's graph. Choosing anything else takes the reverb out of the
        // insert slot.
        if (command == kSlotMenuReverb) {
            EnableBuiltInReverbSlot(project, kind);
            command = kSlotMenuNoEffect;
        } else {
            MasterMix(*project).flags &= ~ReverbBit(kind);
        }
    } else if (command == kSlotMenuReverb) {
        command = kSlotMenuNoEffect;
    }
    bool const plugIn = command > kSlotMenuNoEffect;
    // Plug-in commands follow kSlotMenuNoEffect directly: kSlotMenuNoEffect + 1 is registered
    // plug-in 0, and + 3 is plug-in 2.
    int const index = int(command) - int(kSlotMenuNoEffect) - 1;
    if (FilterGraph* graph = Live(*slot)) {
        int number = 0;
        int const position = PositionOfId(graph, id, &number);
        // Picking the entry that the menu showed as checked opens the plug-in's editor instead of
        // inserting it anew.
        if (position >= 0 && command == kSlotMenuReverb + uint32_t(number)) {
            OpenSlotEditor(graph, position);
            return;
        }
        if (position >= 0 || plugIn) {
            // The graph is held from removal to insertion, and the test for an empty graph follows
            // only after the release. Replacing the only plug-in therefore keeps the graph,
            // although it is empty in between.
            HoldGraph(graph);
            if (position >= 0)
                RemovePlugIn(graph, position, true);
            if (plugIn)
                InsertForId(graph, index, id);
            ReleaseGraph(graph);
        }
        if (NodeCount(graph) == 0)
            DestroyPlugInGraph(slot, true);
    } else if (plugIn && project) {
        int const graphKind = kind == kSlotKindTrack ? kGraphTrack : kind;
        if (FilterGraph* made = CreatePlugInGraph(slot, project, kGraphRealtime, graphKind)) {
            HoldGraph(made);
            InsertForId(made, index, id);
            ReleaseGraph(made);
            // A failed insertion leaves the new graph empty, and it is destroyed so that the slot
            // does not keep a graph without plug-ins.
            if (NodeCount(made) == 0)
                DestroyPlugInGraph(slot, true);
        }
    }
    if (project)
        UpdateMixerFromProjekt(project);
}

int IsPlugInSlotOn(ProjektInfo* project, int id, FilterGraph* graph, int kind)
{
    if (!project)
        return 0;
    uint32_t const flags = MasterMix(*project).flags;
    // The reverb counts as on only with its holds, put and counts bits set and its off bit clear.
    // Otherwise the answer comes from the plug-in with `id`, if there is one.
    if (kind == kSlotKindInsertA && (flags & kInsertAHoldsReverb) && (flags & kInsertAPut) && (flags & kInsertACounts)
        && !(flags & kInsertAReverbOff))
        return 1;
    if (kind == kSlotKindInsertB && (flags & kInsertBHoldsReverb) && (flags & kInsertBPut) && (flags & kInsertBCounts)
        && !(flags & kInsertBReverbOff))
        return 1;
    int const position = PositionOfId(graph, id);
    PInNode* node = nullptr;
    if (position < 0 || FindPlugInNode(graph, position, node) != 0 || !node)
        return 0;
    return node->mode != kPlugInMuted ? 1 : 0;
}

int TogglePlugInSlot(ProjektInfo* project, int id, FilterGraph* graph, int kind)
{
    // The reverb and a plug-in with this id are switched independently, so a call that switches
    // only the reverb still returns 0.
    if (HoldsReverb(project, kind))
        MasterMix(*project).flags ^= ReverbOffBit(kind);
    int const position = PositionOfId(graph, id);
    if (position < 0)
        return 0;
    ToggleMute(graph, position);
    return 1;
}

int GetPlugInSlotLabel(ProjektInfo* project, int id, char* text, int length, FilterGraph* graph, int kind)
{
    if (!text || length <= 0)
        return 0;
    std::string label;
    if (HoldsReverb(project, kind)) {
        label = "Reverb";
    } else {
        int const position = PositionOfId(graph, id);
        PInNode* node = nullptr;
        if (position < 0 || FindPlugInNode(graph, position, node) != 0 || !node)
            return 0;
        label = node->shortName;
    }
    // One byte is kept for the closing zero: with a length of 4, "Reverb" becomes "Rev". When 0 is
    // returned, the text is left untouched.
    size_t const n = std::min(label.size(), size_t(length - 1));
    std::memcpy(text, label.data(), n);
    text[n] = 0;
    return 1;
}

int GetPlugInSlotName(FilterGraph* graph, int id) { return PositionOfId(graph, id) >= 0 ? 1 : 0; }

void OpenPlugInSlotEditor(ProjektInfo* project, FilterGraph* graph, int id, int kind)
{
    if (HoldsReverb(project, kind)) {
        // Opening the reverb's settings goes through the placing routine, so it also switches a
        // reverb that was off back on.
        EnableBuiltInReverbSlot(project, kind);
        return;
    }
    int const position = PositionOfId(graph, id);
    if (position >= 0)
        OpenSlotEditor(graph, position);
}

void EnableBuiltInReverbSlot(ProjektInfo* project, int kind)
{
    if (!project || !IsInsertKind(kind))
        return;
    MasterMixSettings& m = MasterMix(*project);
    // Both insert slots share the one set of reverb settings in the master, so giving the reverb
    // to one slot takes it from the other.
    if (kind == kSlotKindInsertA) {
        m.flags |= kInsertAHoldsReverb | kInsertAPut;
        m.flags &= ~kInsertBHoldsReverb;
    } else {
        m.flags |= kInsertBHoldsReverb | kInsertBPut;
        m.flags &= ~kInsertAHoldsReverb;
    }
    InitReverb(&m.reverb);
    m.flags &= ~ReverbOffBit(kind);
    UpdateMixerFromProjekt(project);
    // The wet share is passed on a scale up to 32767: a dry fraction of 0.75 gives 0.25 * 32767 =
    // 8191.75, cut to 8191.
    ReverbOwner owner { int32_t(m.reverb.reverbTimeMs), int32_t((1.0f - m.reverb.dryFraction) * 32767), 4, project };
    OpenReverbDialog(2108, owner, &m.reverb);
}

} // namespace vistrel
