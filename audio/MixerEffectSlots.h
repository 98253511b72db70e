#pragma once
// The effect slot buttons of the mixer: a channel strip's slot (303), the
// master's slot (311) and the two aux buses' slots (316, master insert
// slots A and B). A click switches the slot's plug-in (or the aux bus's
// built-in reverb) on or off; a right click opens the slot's editor, or
// the plug-in slot menu when the slot is empty. The refresh from the
// project shows each slot's label and on state.
//
// Thread: the user-interface thread.

#include "controls/kit/SctrlControl.h"

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;

void OnEffectSlotEdit(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int32_t channel, int32_t sub,
    float x);
void OnMasterEffectEdit(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int32_t channel, int32_t sub,
    float x);
void OnAuxEffectEdit(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int32_t channel, int32_t sub,
    float x);

/// The small menu buttons beside the slots (306, 321, 323): the plug-in
/// slot menu of the slot, whatever it holds.
void OnEffectMenuButton(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int32_t channel, int32_t sub,
    float x);
void OnMasterEffectMenu(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int32_t channel, int32_t sub,
    float x);
void OnAuxEffectMenu(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int32_t channel, int32_t sub,
    float x);

/// Shows a track's slot (label and on state) on its button.
void ShowTrackSlot(SctrlControl* button, ProjektInfo* project, SampleInfo& track);
/// Shows the master's slot on its button.
void ShowMasterSlot(SctrlControl* button, ProjektInfo* project);

/// The mixer window's menu commands: a slot menu command (34600 and up) is
/// carried out for the mixer's slideshow. True when handled.
bool MixerMenuCommand(uint32_t command);

} // namespace vistrel
