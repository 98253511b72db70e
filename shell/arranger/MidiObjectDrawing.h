#pragma once
// The arranger's drawer of MIDI objects: the notes of the object's MIDI
// project over the span its content region shows.
//
// Thread: the user-interface thread.

namespace gdi {
class DeviceContext;
}

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct ViewRegion;

/// Draws the notes of `object` (whose source is a MIDI project) into its
/// picture `dc`; `region` is its content region relative to the object
/// (source times). `project` is the slideshow: bit 0 of its display flags
/// draws 2 x 2 dots. Gives 0.
int DrawMidiObject(gdi::DeviceContext& dc, const ViewRegion& region, PlayListEntry* object, const ProjektInfo* project);

} // namespace vistrel
