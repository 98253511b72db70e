#pragma once
// What the mixer's controls change: the value callbacks of the channel
// strips and the master section, their read-outs and edit conversions, and
// the two synchronisations from the project back to the controls.
//
// Thread: the user-interface thread. Values are stored into the mix
// settings one 32-bit word at a time; the mixing thread reads them at its
// next block.

#include "controls/kit/SctrlControl.h"

namespace vistrel {

struct MixerStrip;
struct MixerTree;
struct ProjektInfo;
struct SampleInfo;

/// Gives a new strip's controls their callbacks, read-outs and defaults.
void SetupStripControls(MixerTree& tree, SampleInfo& track, MixerStrip& strip);
/// The same for the master section.
void SetupMasterControls(MixerTree& tree);

/// Every track's audible flag, then the switches and slot names of all
/// strips and of the master from the project.
void UpdateMixerFromProjekt(ProjektInfo* project);
/// Every fader and knob and the track names from the project (the project
/// stays unmodified).
void UpdateMixerValues(ProjektInfo* project);
/// The master's output device button shows the device's name.
void RefreshMixerOutputName(ProjektInfo* project);

/// The value dispatch of every mixer control (bits: kSctrlNotifyChange,
/// kSctrlNotifyLink, kSctrlNotifyFinal).
void MixerControlChanged(SctrlControl* control, int what);

/// The value edit box over a fader's or knob's read-out.
void BeginValueEdit(SctrlControl* control);
void EndValueEdit(SctrlControl* control, bool apply);
/// Closes an open edit box of the project's mixer without applying it.
void CancelMixerValueEdit(ProjektInfo* project);

}  // namespace vistrel
