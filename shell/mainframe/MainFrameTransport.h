#pragma once
// The main window's transport: the transport window made once at start-up
// in the main window, below the docked monitor. The main window gives it
// its skin pieces, the screen scale, the status line, the active project
// and the command route of its buttons: the active project window's view
// (and its document) first, then the main window.
//
// Thread: the user-interface thread.

namespace shell {
class CTransport;
}

namespace vistrel {

class CMainFrame;

/// Cuts the transport pieces from the skin and shows the transport window
/// in `frame`; nothing when it exists already. Gives the window, or null
/// when there is none (no frame, or its set-up failed).
shell::CTransport* ShowMainTransportWindow(CMainFrame* frame);

/// The height the transport takes below the docked monitor of `frame`: its
/// background piece's height at the screen's y scale, rounded; 0 while
/// `frame` has no transport piece.
int MainTransportHeight(const CMainFrame* frame);

}  // namespace vistrel
