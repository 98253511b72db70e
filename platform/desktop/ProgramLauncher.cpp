/*
 * Sends each program start through one point, StartProgram, which prefers an installed launcher
 * and otherwise starts a detached process. The two desktop helpers only build argument lists for
 * it, so a test launcher sees their starts too.
 */
#include "platform/desktop/ProgramLauncher.h"

#include "platform/desktop/DetachedStart.h"

#include <filesystem>

namespace vistrel {

namespace {

    ProgramLauncher& Installed()
    {
        // Built on first use, so a launcher can be installed even during static initialisation.
        static ProgramLauncher launcher;
        return launcher;
    }

} // namespace

void SetProgramLauncher(ProgramLauncher launcher) { Installed() = std::move(launcher); }

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    if (program.empty())
        return false;
    if (Installed())
        return Installed()(program, arguments);
    return StartDetachedProgram(program, arguments) == 0;
}

bool OpenWithDesktop(const std::string& path)
{
    if (path.empty())
        return false;
    // An absolute path, so that no name is taken for an option or address.
    return StartProgram("xdg-open", { std::filesystem::absolute(path).string() });
}

bool MailFileWithDesktop(const std::string& path)
{
    if (path.empty())
        return false;
    return StartProgram("xdg-email", { "--attach", std::filesystem::absolute(path).string() });
}

} // namespace vistrel
