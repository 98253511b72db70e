#pragma once
// The notes of a MIDI object in the arranger: every note-on of the visible
// span is a dot at its time, five octaves from note 36 up the object's
// height, grey for odd channels and yellow for even ones, as bright as the
// note is loud.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace gdi {
class DeviceContext;
}

namespace vistrel {

struct ProjektInfo;

/// Where the notes go: the span of the MIDI project's samples that the area
/// shows, and the area in pixels.
struct MidiNotesView {
    int32_t first = 0; ///< sample at the left edge
    int32_t last = 0; ///< sample at the right edge
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool bigDots = false; ///< 2 x 2 dots instead of single pixels
};

/// The vertical step of a note: note - 36, within 0 to 60.
int32_t MidiNoteStep(int32_t note);

/// Draws the note-ons of the MIDI project `midi` that fall into the view.
void DrawMidiNotes(const ProjektInfo* midi, const MidiNotesView& view, gdi::DeviceContext& dc);

} // namespace vistrel
