/*
 * Walks the chain of command targets until one handles the command, noting those visited so that a
 * loop ends.
 */
#include "platform/ui/CommandTarget.h"

#include <unordered_set>

namespace ui {

bool RouteCommand(CommandTarget* first, win::UINT id, int code)
{
    std::unordered_set<const CommandTarget*> seen;
    for (CommandTarget* target = first; target && seen.insert(target).second; target = target->NextCommandTarget()) {
        if (target->OnCmdMsg(id, code))
            return true;
    }
    return false;
}

}  // namespace ui
