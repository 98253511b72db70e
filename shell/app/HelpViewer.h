#pragma once
// Where help requests go. The program's documentation is opened in the
// desktop's browser (xdg-open with an argument list, never through a shell)
// when it is installed; without documentation a request does nothing.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <filesystem>

namespace vistrel {

class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    /// Shows the help of `data` (the help context) for help command `command`.
    virtual void ShowHelp(uint32_t data, uint32_t command);
};

/// The program's documentation: "Help/index.html" in the program folder or
/// the installed "share/doc/vistrel/index.html" beside the program; empty
/// when neither exists.
std::filesystem::path ProgramDocumentation();

HelpViewer& Help();
/// Registers `viewer` (not owned); null restores the default.
void RegisterHelpViewer(HelpViewer* viewer);

}  // namespace vistrel
