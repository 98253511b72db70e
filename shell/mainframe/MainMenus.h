#pragma once
// The main window's menus and accelerators: the state of each item before a
// menu is shown, the route of a chosen command, and the accelerator table
// turned into commands while the main window or an arranger view has the
// keyboard.
//
// A command goes first to the active document (through its view), then to
// the main window and the application. A document row whose operation is
// not offered yet does not hide a working handler of the main window for
// the same id: such a command goes on to the main window.
//
// Thread: the user-interface thread.

#include "editing/DocumentCommands.h"

#include <cstdint>

class QKeyEvent;
class QObject;

namespace vistrel {

class CMainFrame;
class CRud4Doc;
class TU_Menu;

/// The document commands go to: the active view's, else the document of
/// the active project; null without one.
CRud4Doc* ActiveDocument();
/// True for the commands the main window or the application carries out.
bool MainFrameHandlesCommand(uint32_t id);
/// The state a menu item or button of `id` is shown in: the document's
/// rule when the document carries the command out, enabled when the main
/// window does, else disabled (with the document's reason when it has one).
CommandState QueryMainCommandState(uint32_t id);
/// Carries out `id` along the route (`code` 0 from a menu, 1 from an
/// accelerator); a disabled command is not carried out. False when no
/// target has the command.
bool RouteMainCommand(CMainFrame& frame, uint32_t id, int code);
/// Gives every item of `menu` and of its sub-menus its state.
void ApplyCommandStates(TU_Menu& menu);

/// The command of a key press by the accelerator table; 0 for none.
uint32_t AcceleratorCommandOf(const QKeyEvent& event);
/// Whether a key press sent to `receiver` is for the accelerators: the
/// main window or a window inside it other than a text field.
bool AcceleratorsApplyTo(const CMainFrame& frame, const QObject* receiver);

/// Registers the menus and starts translating accelerators for `frame`;
/// null stops.
void InstallMainMenus(CMainFrame* frame);

}  // namespace vistrel
