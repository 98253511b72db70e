/*
 * Qt stacks override cursors, so nested objects each push one and take it off again.
 */
#include "platform/ui/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace ui {

WaitCursor::WaitCursor()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_shown = true;
    }
}

WaitCursor::~WaitCursor()
{
    // Restores only what this object pushed.
    if (m_shown)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace ui
