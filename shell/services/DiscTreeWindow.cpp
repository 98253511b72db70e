/*
 * Searches the application's top-level windows by title and returns the first match, or null when
 * none fits.
 */
#include "shell/services/DiscTreeWindow.h"

#include <QApplication>
#include <QWidget>

namespace vistrel {

QWidget* FindDiscTreeWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->windowTitle().compare(QStringLiteral("DVD Movie Tree"), Qt::CaseInsensitive) == 0)
            return window;
    return nullptr;
}

}  // namespace vistrel
