/*
 * Passes the help text to the target window, by message or by title depending on the target's
 * type; the weak pointer turns a destroyed target into a no-op.
 */
#include "controls/NotifyCtrl.h"

#include "platform/ui/MessageWindow.h"

namespace vistrel {

void CNotifyCtrl::ShowHelp() const
{
    QWidget* target = m_helpTarget.data();
    if (!target)
        return;
    if (auto* window = dynamic_cast<ui::MessageTarget*>(target))
        window->sendMessage(ui::WM_SETTEXT, 0, ui::LPARAM(m_helpText.c_str()));
    else
        target->setWindowTitle(QString::fromStdString(m_helpText));
}

}  // namespace vistrel
