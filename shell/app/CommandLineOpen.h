#pragma once
// Opening the file named on the command line, the way the program's own
// open does.

#include <string>

namespace vistrel {
struct ProjektInfo;
}

namespace shell {

/// Opens `path` by its kind: a slideshow project file into a new document,
/// an HD or RAM wave project file as its project, a WAVE file in place as a
/// wave project (its files stay the user's). A file that cannot be read, of
/// another kind, or that its opener gives nothing for is reported with "The
/// file <path> cannot be opened." and gives null.
/// Thread: the user-interface thread, after the engine has started.
vistrel::ProjektInfo* OpenCommandLineFile(const std::string& path);

} // namespace shell
