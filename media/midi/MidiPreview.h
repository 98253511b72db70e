#pragma once
// The file manager's preview of Standard MIDI Files: the file's notes (at
// the slideshow's tempo, as an import would place them) rendered by the
// synthesizer into a preview wave file, which the caller plays through
// playback unit 0 like any sound file.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>

namespace vistrel {

/// Renders the MIDI file `path` at `tempo` beats per minute (120 when below
/// 1) into the wave file `wavePath` (44100 Hz, 16-bit stereo) and remembers
/// it as the file playing until its end. The file's length in samples at
/// 44100 Hz, whole seconds; 0 when it cannot be read or no SoundFont is
/// there (the status line says why).
int64_t PlayMidiFile(const std::string& path, double tempo, const std::string& wavePath);

/// True when `path` is the file PlayMidiFile started last (case counts) and
/// its end is not yet reached.
bool IsMidiFilePlaying(const std::string& path);

} // namespace vistrel
