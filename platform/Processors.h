#pragma once
// How many processors this process may run on: the cores of the machine it
// is allowed (taskset, a container's cpuset), not every core the machine
// has. Worker pools size themselves by it so that a program held to a few
// cores does not start more busy threads than it has cores.

namespace vistrel {

/// The processors this process may run on, at least 1. Any thread.
int UsableProcessors();

} // namespace vistrel
