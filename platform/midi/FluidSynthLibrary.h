#pragma once
// FluidSynth (libfluidsynth and the two dozen libraries it pulls in), opened
// when the first synthesizer is made.

#include "platform/midi/SoftSynth.h"

#include <fluidsynth.h>

#include <string>

namespace vistrel::midi {

/// The functions of libfluidsynth the synthesizer calls.
struct FluidSynthFunctions {
    decltype(&fluid_set_log_function) setLogFunction;
    decltype(&new_fluid_settings) newSettings;
    decltype(&delete_fluid_settings) deleteSettings;
    decltype(&fluid_settings_setint) settingsSetint;
    decltype(&fluid_settings_setnum) settingsSetnum;
    decltype(&new_fluid_synth) newSynth;
    decltype(&delete_fluid_synth) deleteSynth;
    decltype(&fluid_synth_sfload) sfload;
    decltype(&fluid_synth_system_reset) systemReset;
    decltype(&fluid_synth_all_sounds_off) allSoundsOff;
    decltype(&fluid_synth_noteon) noteon;
    decltype(&fluid_synth_noteoff) noteoff;
    decltype(&fluid_synth_key_pressure) keyPressure;
    decltype(&fluid_synth_cc) cc;
    decltype(&fluid_synth_program_change) programChange;
    decltype(&fluid_synth_channel_pressure) channelPressure;
    decltype(&fluid_synth_pitch_bend) pitchBend;
    decltype(&fluid_synth_write_s16) writeS16;
};

/// The functions, the library opened on the first call; null with the
/// message for the user in `error` when the library is missing or lacks one
/// of them. Thread: any.
const FluidSynthFunctions* FluidSynth(std::string& error);

} // namespace vistrel::midi
