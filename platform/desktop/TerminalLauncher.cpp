/*
 * Starts x-terminal-emulator in a given folder as a detached process, or hands the program name
 * and folder to an installed launcher when one is set.
 */
#include "platform/desktop/TerminalLauncher.h"

#include <QProcess>
#include <QString>

namespace desktop {

namespace {
TerminalLauncher s_launcher;
}

void SetTerminalLauncher(TerminalLauncher launcher) { s_launcher = std::move(launcher); }

bool OpenTerminalIn(const std::string& folder)
{
    const std::string program = "x-terminal-emulator";
    if (s_launcher)
        return s_launcher(program, folder);
    return QProcess::startDetached(QString::fromStdString(program), {}, QString::fromStdString(folder));
}

} // namespace desktop
