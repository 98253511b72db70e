/*
 * Keeps one atomic pointer to the installed route; a post or a thread question loads it once, so
 * its null check and its call use the same route.
 */
#include "platform/ui/InterfaceThread.h"

#include <atomic>

namespace ui {

namespace {

    std::atomic<const InterfaceThreadRoute*> s_route { nullptr };

} // namespace

bool PostToInterfaceThread(std::function<void()> call)
{
    const InterfaceThreadRoute* const route = s_route.load();
    return route && route->post(std::move(call));
}

bool OffInterfaceThread()
{
    const InterfaceThreadRoute* const route = s_route.load();
    return route && route->offThread();
}

void SetInterfaceThreadRoute(const InterfaceThreadRoute* route) { s_route.store(route); }

} // namespace ui
