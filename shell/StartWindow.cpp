/*
 * Builds a titled 800 by 600 window around an empty central widget.
 */
#include "shell/StartWindow.h"

namespace shell {

StartWindow::StartWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Vistrel"));
    setCentralWidget(new QWidget(this));
    resize(800, 600);
}

} // namespace shell
