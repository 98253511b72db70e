#pragma once
// Opening the picture restoration on a picture or video object of a
// slideshow, as the timeline's double click and the restoration command do.
//
// Thread: the user-interface thread.

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// Stops playback and runs the restoration dialog (through RunDialog) on
/// `object` of `project`, which it edits live. Cancel gives the object its
/// restoration values back as they were; OK keeps them (the dialog takes
/// the undo copy). Afterwards the changed objects' track views are redrawn
/// and the project's frame at the play cursor rendered. False without
/// both, else true.
bool OpenPictureRestoration(ProjektInfo* project, PlayListEntry* object);

} // namespace vistrel
