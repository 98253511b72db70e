#pragma once
// Puts the arranger into the running program: the project windows get the
// arranger view, the view draws through the arrangement drawing, the drawing
// reaches the project windows, and the engine's drawing calls reach the
// drawing. Files dropped on the view are placed on the project. The
// arranger's skin pictures live here while installed.
//
// Thread: the user-interface thread.

namespace vistrel {

class CMainFrame;

/// Installs the arranger for `frame` (loads its skin, registers the view
/// factory and the drawing services); null takes everything back. False when
/// a part of the skin is missing (the arranger is installed all the same and
/// draws what it has).
bool InstallArranger(CMainFrame* frame);

}  // namespace vistrel
