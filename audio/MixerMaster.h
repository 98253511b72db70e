#pragma once
// The master section of the mixer: the left and right master gains and
// their link, the master effect slot, the two aux buses with their return
// levels and effects (the built-in reverb), the output device's name and
// the close button.
//
// Thread: the user-interface thread.

#include "controls/kit/SctrlControl.h"

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;

/// Link number of the two master faders while they are linked.
constexpr int32_t kMasterFaderLink = 64000;

void OnMasterFader(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int32_t channel, int32_t sub, float x);
void OnMasterEffectButton(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int32_t channel, int32_t sub,
                          float x);
void OnMasterLink(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int32_t channel, int32_t sub, float x);
void OnAuxReturnKnob(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int32_t channel, int32_t sub,
                     float x);
void OnAuxEffectButton(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int32_t channel, int32_t sub,
                       float x);

/// Switches the aux effect buttons after sends or returns changed.
void UpdateAuxSwitches(ProjektInfo* project);
/// The master's chain is in use (kMasterGraphOn) when its slot holds a
/// plug-in, as the master slot's button, editor and menu leave it. True
/// when the slot holds one.
bool MarkMasterChainInUse(ProjektInfo* project);
/// Once a slideshow's file is read whole (its master slots come after its
/// project record): a file without the master's switch words (written by a
/// version that did not keep them) gets the switches the controls would
/// have left: the master's chain in use when its slot holds a plug-in, an
/// aux bus holding a plug-in without the built-in reverb, the aux buses
/// switched after the sends and returns (UpdateAuxSwitches). Then, for
/// every file, UpdateMixerFromProjekt derives the audible tracks and the
/// aux buses' use from the slots.
void SettleLoadedMixSwitches(ProjektInfo* project, bool switchesStored);
/// The master part of UpdateMixerFromProjekt and UpdateMixerValues.
void UpdateMasterFromProjekt(ProjektInfo* project);
void UpdateMasterValues(ProjektInfo* project);
/// Sets the link button from the project and calls its change callback.
void SyncMixerMasterSwitch(ProjektInfo* project);
/// The caption of the output device button (315).
void ShowOutputDeviceName(ProjektInfo* project);
/// Sets the project's modified mark (when clear) and refreshes its caption.
void MarkProjektModified(ProjektInfo* project);

}  // namespace vistrel
