#pragma once
// The project whose playback previews the restoration editors (the project
// shown in the mixer). The playback subsystem, which sits above this one,
// installs where it comes from.
//
// Thread: the user-interface thread.

namespace vistrel {

struct ProjektInfo;

using EditorProjektSource = ProjektInfo* (*)();

/// Installs the source (null: none; the editors then have no project).
void SetEditorProjektSource(EditorProjektSource source);
/// The project of the source, or null.
ProjektInfo* EditorProjekt();

} // namespace vistrel
