/*
 * Keeps the one registered host pointer that the explorer's windows ask for.
 */
#include "explorer/frame/ExplorerHost.h"

namespace vistrel {

namespace {
    ExplorerHost* s_host = nullptr;
}

void RegisterExplorerHost(ExplorerHost* host) { s_host = host; }

ExplorerHost* GetExplorerHost() { return s_host; }

} // namespace vistrel
