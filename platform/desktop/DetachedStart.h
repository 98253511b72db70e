#pragma once
// Starting an outside program detached, with an argument list and never
// through a shell, and saying why it could not start: the program is looked
// up first (a bare name in PATH, a path as it stands) and checked the way
// the system's exec would check it, so that a failure carries the errno a
// user's message can be chosen by.
//
// Thread: the user-interface thread.

#include <string>
#include <vector>

namespace vistrel {

/// Starts `program` with `arguments`, detached. 0 when it
/// runs; else an errno value: ENOENT (no such program, or an empty name),
/// ENOTDIR (a part of its path is no folder), EACCES (not executable, or a
/// folder), ENOEXEC (no program the system can run) or ENOMEM (the start
/// failed otherwise).
int StartDetachedProgram(const std::string& program, const std::vector<std::string>& arguments);

} // namespace vistrel
