/*
 * Hands a MIDI object's source project and the span and rectangle of its content region to
 * DrawMidiNotes, with the dot size taken from the project's display flags.
 */
#include "shell/arranger/MidiObjectDrawing.h"

#include "engine/projects/PlayListEntry.h"
#include "media/midi/MidiNotesDrawing.h"
#include "shell/arranger/ArrangerFlags.h"
#include "shell/arranger/ViewRegions.h"

namespace vistrel {

int DrawMidiObject(gdi::DeviceContext& dc, const ViewRegion& region, PlayListEntry* object, const ProjektInfo* project)
{
    // An object without a source project leaves the picture untouched.
    if (!object || !object->sourceProjekt)
        return 0;
    MidiNotesView view;
    view.first = region.first;
    view.last = region.last;
    view.left = region.left;
    view.top = region.top;
    view.width = region.width;
    view.height = region.height;
    view.bigDots = (DisplayFlags(project) & 1) != 0;
    DrawMidiNotes(object->sourceProjekt, view, dc);
    return 0;
}

} // namespace vistrel
