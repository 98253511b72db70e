#pragma once
// The mixer's plug-in slots: a track's slot (kind 1, id 0), the master's
// graph (kind 2, ids 0 and 1) and the master insert slots A and B (kinds 3
// and 6, which can also hold the mixer's built-in reverb). The slot menu,
// the command that carries out its choice, whether a slot is on, switching
// it, its label and opening its editor.
//
// Thread: the user-interface thread.

#include <cstdint>

class QWidget;

namespace vistrel {

struct FilterGraph;
struct ProjektInfo;

/// Slot kinds of the mixer.
constexpr int kSlotKindTrack = 1;
constexpr int kSlotKindMaster = 2;
constexpr int kSlotKindInsertA = 3;
constexpr int kSlotKindInsertB = 6;

/// Master mix bits of the built-in reverb in the insert slots.
constexpr uint32_t kInsertAHoldsReverb = 0x2000000;
constexpr uint32_t kInsertBHoldsReverb = 0x4000000;
constexpr uint32_t kInsertAReverbOff = 0x8000000;
constexpr uint32_t kInsertBReverbOff = 0x10000000;

/// Shows the slot menu of `slot` centred at the screen point (x, y) for the
/// mixer `window`; the chosen command goes to the window as WM_COMMAND.
/// Nothing unless `id` is 0 or 1. Returns the chosen command, 0 for none.
uint32_t ShowPlugInSlotMenu(ProjektInfo* project, QWidget* window, int x, int y, FilterGraph** slot, int kind,
    int id);
/// Carries out a menu command (34600 and up) on the slot the menu was
/// shown for, then updates the mixer from `project`.
void OnPlugInSlotMenuCommand(ProjektInfo* project, uint32_t command);
/// 1 when the slot is on: the built-in reverb of an insert slot, or the
/// plug-in with `id` in `graph` not muted.
int IsPlugInSlotOn(ProjektInfo* project, int id, FilterGraph* graph, int kind);
/// Switches the built-in reverb of an insert slot, and mutes or unmutes
/// the plug-in with `id`. 1 when a plug-in was switched.
int TogglePlugInSlot(ProjektInfo* project, int id, FilterGraph* graph, int kind);
/// "Reverb" for an insert slot holding the reverb, else the short name of
/// the plug-in with `id`, cut to `length` - 1 bytes. 1 when written.
int GetPlugInSlotLabel(ProjektInfo* project, int id, char* text, int length, FilterGraph* graph, int kind);
/// 1 when `graph` holds a plug-in with `id`.
int GetPlugInSlotName(FilterGraph* graph, int id);
/// The built-in reverb's settings for an insert slot holding it, else the
/// property window of the plug-in with `id`.
void OpenPlugInSlotEditor(ProjektInfo* project, FilterGraph* graph, int id, int kind);
/// Puts the built-in reverb into insert slot A (kind 3) or B (kind 6), out
/// of the other one, switched on, and opens its settings.
void EnableBuiltInReverbSlot(ProjektInfo* project, int kind);

/// The graph slot of a kind and id: the master's graph for kind 2, the
/// insert slots for 3 and 6; null for tracks and other kinds.
FilterGraph** MasterSlotOfKind(ProjektInfo* project, int kind);

} // namespace vistrel
