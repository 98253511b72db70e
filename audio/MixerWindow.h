#pragma once
// The realtime mixer window: a small skinned tool window that shows the
// control tree of one slideshow (the mixer project), one per program. It is
// opened and closed by the "Mixer" command (33271), placed where the
// project or the program settings remember it, fits its width to the shown
// strips and passes the keys it does not use to the main window.
//
// Thread: the user-interface thread.

#include "controls/kit/SctrlHost.h"

#include <functional>

class QWidget;

namespace vistrel {

struct MixerTree;
struct ProjektInfo;

/// The window itself: the kit's host of the mixer project's root.
class MixerWindow final : public SctrlHost {
public:
    MixerWindow(SctrlRoot* root, QWidget* owner);

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SizeChanged(int width, int height);
};

/// Start-up: the skin kit with the mixer's pictures, the mixer as the
/// kit's owner; `mainWindow` gives the program's main window (the owner of
/// the mixer window and the receiver of its keys).
void InitMixerWindows(std::function<QWidget*()> mainWindow);
/// Exit: closes the window, frees the pictures and the kit's resources.
void ExitMixerWindows();

/// Opens the mixer window on an arrangement project, or closes it when open.
void ToggleMixerWindow(ProjektInfo* project);
/// Closes the window when the project's tree shows in it; 0 for a null
/// project or one without a tree.
int CloseMixerWindow(ProjektInfo* project);
bool MixerWindowExists();
/// The open window (null while closed).
MixerWindow* TheMixerWindow();
ProjektInfo* GetMixerProjekt();
void StoreMixerProjekt(ProjektInfo* project);
/// The mixer now serves `project` (called when it becomes the mixer project).
void BindMixerWindow(ProjektInfo* project);
/// The mixer window shows `project`: it becomes the current playback project
/// and its master block the current one, and the window serves it.
void SetMixerProjekt(ProjektInfo* project);
/// Moves the window to the top without activating it.
void RaiseMixerWindows();
/// The project is being deleted: the window closes when it showed it, and
/// its tree is freed.
void OnMixerProjektDeleted(ProjektInfo* project);
/// At exit: the open window closes, remembering where it was.
void RememberMixerWindowPlacement();
/// Resizes the window so that its client area has the size (-1: the
/// root's window size), keeping its top-left corner.
void FitMixerWindow(ProjektInfo* project, int width, int height);

}  // namespace vistrel
