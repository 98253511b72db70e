/*
 * Paints a MIDI project's note-ons as dots by finding the first event at the time of the view's
 * left edge and walking the list, which must be in time order, until an event lies past the right
 * edge.
 */
#include "media/midi/MidiNotesDrawing.h"

#include "editing/TimeFormats.h"
#include "engine/projects/ProjektInfo.h"
#include "media/midi/MidiObjects.h"
#include "platform/gdi/DeviceContext.h"

#include <algorithm>

namespace vistrel {

int32_t MidiNoteStep(int32_t note) { return std::clamp(note - 36, 0, 60); }

void DrawMidiNotes(const ProjektInfo* midi, const MidiNotesView& view, gdi::DeviceContext& dc)
{
    if (!midi || !midi->midiData || view.last <= view.first || view.width <= 0 || view.height <= 0)
        return;
    const auto* events = static_cast<const MidiEventRecord*>(midi->midiData);
    int32_t const count = midi->midiDataSize / int32_t(sizeof(MidiEventRecord));
    auto const from = int64_t(ProjektSamplesToMs(midi, view.first));
    auto const to = int64_t(ProjektSamplesToMs(midi, view.last));
    int32_t const at = FindMidiEventAtTime(events, count, int32_t(from / 1000), int32_t(from % 1000));
    if (at < 0)
        return;
    for (int32_t i = at; i < count; ++i) {
        const MidiEventRecord& e = events[i];
        int64_t const ms = int64_t(e.seconds) * 1000 + e.milliseconds;
        if (ms > to)
            break;
        if ((e.status & 0xF0) != 0x90)
            continue;
        // Loudness 1 to 127 gives brightness 2 to 254; a note-on of 0 is a note-off by MIDI
        // convention and gets no dot.
        auto const v = uint8_t(2 * e.data2);
        if (v == 0)
            continue;
        win::COLORREF const colour = (e.status & 1) ? win::RGB(v, v, v) : win::RGB(v, v, 0);
        auto const sample = int64_t(ProjektMsToSamples(midi, double(ms)));
        // The product is formed in 64 bits, since samples times pixels can exceed 32.
        auto const x = int32_t(view.left + (sample - view.first) * view.width / (int64_t(view.last) - view.first));
        // Note 66 is step 30, which lies at half the height.
        int32_t const y = view.top + view.height - MidiNoteStep(e.data1) * view.height / 60;
        if (view.bigDots)
            dc.FillSolidRect(x, y, 2, 2, colour);
        else
            dc.SetPixel(x, y, colour);
    }
}

} // namespace vistrel
