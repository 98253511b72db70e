#pragma once
// The two MIDI commands of the audio menu on the selected MIDI objects of a
// slideshow: 33136 transposes their notes (the asked number of semitones,
// -12 to 12), 33138 fits them to the slideshow's tempo. The work on each
// object is the MIDI player's (MediaService::HandleMidiObjectCommand); the
// objects stay selected.
//
// Thread: the user-interface thread; playback is stopped first.

#include "editing/ObjectProcessing.h"

#include <cstdint>

namespace vistrel {

/// True for 33136 and 33138.
bool IsMidiObjectCommand(int32_t command);

/// The pass over the selected objects of the slideshow `command.project`
/// whose source is a MIDI project, with `command.factor` as the command's
/// value. When one was changed, the tracks are redrawn (with `redraw`) and
/// the slideshow counts a change and takes an undo copy.
ProcessOutcome ProcessSelectedMidiObjects(ProcessCommand& command, bool redraw);

/// A copy of a MIDI object gets a MIDI project of its own (a copy of the
/// events), so that fitting one to the tempo leaves the other alone. When
/// no copy can be made, both keep playing the one source. Nothing for
/// other objects. Call before the copy's source is locked.
void GiveMidiCopyItsOwnSource(PlayListEntry* copy);

} // namespace vistrel
