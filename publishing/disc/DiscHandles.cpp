/*
 * Gives a held pointer a 32-bit number and finds either one from the other. Two maps in one table
 * mirror each other, so holding and releasing must change both together. The table does not own
 * the objects; it only remembers their addresses.
 */
#include "publishing/disc/DiscHandles.h"

#include <unordered_map>

namespace vistrel {

namespace {

    struct HandleTable {
        std::unordered_map<DiscHandle32, void*> objects;
        std::unordered_map<void*, DiscHandle32> handles;
        DiscHandle32 next = 1;
    };

    HandleTable& Table()
    {
        static HandleTable table;
        return table;
    }

} // namespace

DiscHandle32 HoldDiscHandle(void* object)
{
    if (!object)
        return 0;
    HandleTable& table = Table();
    if (auto found = table.handles.find(object); found != table.handles.end())
        return found->second;
    // Handles are never reused while the program runs, and skip 0.
    DiscHandle32 handle = table.next++;
    if (table.next == 0)
        table.next = 1;
    table.objects[handle] = object;
    table.handles[object] = handle;
    return handle;
}

void* ResolveDiscHandle(DiscHandle32 handle)
{
    HandleTable& table = Table();
    auto found = table.objects.find(handle);
    return found == table.objects.end() ? nullptr : found->second;
}

void ReleaseDiscHandle(DiscHandle32 handle)
{
    HandleTable& table = Table();
    auto found = table.objects.find(handle);
    if (found == table.objects.end())
        return;
    // The reverse entry goes first: its key is read through `found`, which the second erase makes
    // invalid.
    table.handles.erase(found->second);
    table.objects.erase(found);
}

} // namespace vistrel
