#pragma once
// Standard MIDI Files as MIDI projects: the import of a file into a new
// MIDI project (a one-track wave project with the MIDI sample bit whose
// "samples" are a time-sorted list of events) and the writer of such a
// project back to a file. Ticks become milliseconds and back at a tempo
// given from outside (the slideshow's), never at the file's own tempo.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

struct ProjektInfo;

/// One event of a MIDI project's list, 12 bytes, little-endian as stored.
#pragma pack(push, 1)
struct MidiEventRecord {
    uint16_t seconds;
    uint16_t zero1;
    uint16_t milliseconds; ///< 0..999
    uint16_t zero2;
    uint8_t status; ///< channel message, 0xF0 system-exclusive piece, 0x00 tempo, 0xFF never written to files
    uint8_t data1;
    uint8_t data2;
    uint8_t data3;
};
#pragma pack(pop)
static_assert(sizeof(MidiEventRecord) == 12);

/// The events of every track of the file merged in time order (the lower
/// track first on equal times), their ticks turned into seconds and
/// milliseconds at `tempo` beats per minute (truncated; 120 when below 1).
/// `latestTick` receives the tick of the latest event, `division` the
/// file's ticks per quarter note, `ticksPerSecond` division x tempo / 60
/// (at least 1). False when the file cannot be read as a MIDI file. With
/// `showProgress` the status line shows "Importing..." over the events
/// while they are merged, a step every 1000 events.
bool ReadMidiFileEvents(const std::string& path, double tempo, std::vector<MidiEventRecord>* events,
    int64_t* latestTick, uint32_t* division, int64_t* ticksPerSecond, bool showProgress = false);

/// A new MIDI project of the file for `target` (the slideshow that will
/// hold its object; null: 120 beats per minute and 44100 Hz): whole bars of
/// four quarter notes long, the file's path as its source. Null when the
/// file cannot be read or the project cannot be made.
ProjektInfo* ImportMidiFile(const std::string& path, ProjektInfo* target);

/// Writes the MIDI project as a format 0 file at `tempo` (120 when 0): the
/// tempo and the sequencer-specific "Resonel" meta events, then every event
/// whose status is not 0xFF at its tick. An empty path asks for one ("Export
/// slideshow..."); a path without extension gets ".MID"; with `ask` an
/// existing file is overwritten only after the question. Gives 1 when the
/// file was written (beside the target, then renamed over it), else 0.
int WriteMidiFile(const std::string& path, ProjektInfo* project, double tempo, bool ask);

} // namespace vistrel
