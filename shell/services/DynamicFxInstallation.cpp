/*
 * Gives the effects editor three functions: one for its owner window, one for the monitor's place
 * on the screen, and one that passes shortcuts to the main window. They look up the main window
 * and the monitor when called, so no pointer to either is kept.
 */
#include "shell/services/DynamicFxInstallation.h"

#include "AudioEffects/ui/DynamicFxEditor.h"
#include "editing/DocumentCommands.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainMenus.h"
#include "shell/services/SubsystemServices.h"

#include <QKeyEvent>
#include <QWidget>

namespace vistrel {

namespace {

    QRect MonitorRect()
    {
        QWidget* monitor = Monitor().MonitorWindow();
        // A missing or hidden monitor gives an empty rectangle.
        if (!monitor || !monitor->isVisible())
            return {};
        return QRect(monitor->mapToGlobal(QPoint(0, 0)), monitor->size());
    }

    /// A shortcut of the main window carries out its command there, as
    /// when the main window has the keyboard.
    bool MainWindowKey(QKeyEvent& event)
    {
        CMainFrame* frame = GetMainFrame();
        uint32_t const id = AcceleratorCommandOf(event);
        if (!frame || id == 0)
            return false;
        const DocumentCommandEntry* entry = FindDocumentCommand(id);
        // Either the document's command table has a handler or the main window handles the command
        // itself. When neither does, false reports the key as not used.
        if (!(entry && entry->handler) && !MainFrameHandlesCommand(id))
            return false;
        RouteMainCommand(*frame, id, 1);
        return true;
    }

}  // namespace

void InstallDynamicFxEditor(bool on)
{
    if (!on) {
        InstallDynamicFxEditorHost({});
        return;
    }
    InstallDynamicFxEditorHost({ [] { return static_cast<QWidget*>(GetMainFrame()); }, &MonitorRect, &MainWindowKey });
}

}  // namespace vistrel
