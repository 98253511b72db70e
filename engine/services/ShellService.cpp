#include "engine/services/ShellService.h"

#include <cstdio>

namespace vistrel {

namespace {

    ShellService s_defaultShell;
    ShellService* s_shell = nullptr;

} // namespace

void ShellService::SetStatusText(const std::string& text)
{
    // Without a main window there is no status line; standard error keeps the
    // trace visible to whoever started the program.
    std::fprintf(stderr, "status: %s\n", text.c_str());
}

void ShellService::FocusMainWindow() { }

ShellService& Shell() { return s_shell ? *s_shell : s_defaultShell; }

void RegisterShellService(ShellService* service) { s_shell = service; }

} // namespace vistrel
