/*
 * Binds the libfluidsynth functions to one table of pointers, which callers use in place of
 * linking the library. The table belongs to a function-local static, so all callers share it and
 * its construction runs once even when threads race to the first call.
 */
#include "platform/midi/FluidSynthLibrary.h"

#include "platform/FeatureLibrary.h"

namespace vistrel::midi {

const FluidSynthFunctions* FluidSynth(std::string& error)
{
    static FeatureLibrary<FluidSynthFunctions> library(
        kFluidSynthFile, "The MIDI synthesizer", [](FunctionResolver& resolve, FluidSynthFunctions& f) {
            // Each string has to be the exported name of the very function the field's type was
            // taken from. The compiler cannot check the text, and a mismatch would call a function
            // through the wrong signature.
            resolve("fluid_set_log_function", f.setLogFunction);
            resolve("new_fluid_settings", f.newSettings);
            resolve("delete_fluid_settings", f.deleteSettings);
            resolve("fluid_settings_setint", f.settingsSetint);
            resolve("fluid_settings_setnum", f.settingsSetnum);
            resolve("new_fluid_synth", f.newSynth);
            resolve("delete_fluid_synth", f.deleteSynth);
            resolve("fluid_synth_sfload", f.sfload);
            resolve("fluid_synth_system_reset", f.systemReset);
            resolve("fluid_synth_all_sounds_off", f.allSoundsOff);
            resolve("fluid_synth_noteon", f.noteon);
            resolve("fluid_synth_noteoff", f.noteoff);
            resolve("fluid_synth_key_pressure", f.keyPressure);
            resolve("fluid_synth_cc", f.cc);
            resolve("fluid_synth_program_change", f.programChange);
            resolve("fluid_synth_channel_pressure", f.channelPressure);
            resolve("fluid_synth_pitch_bend", f.pitchBend);
            resolve("fluid_synth_write_s16", f.writeS16);
        });
    return library.Get(error);
}

} // namespace vistrel::midi
