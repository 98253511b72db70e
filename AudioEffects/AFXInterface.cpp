/*
 * Keeps a queue of sized buffers and, one level up, a list of keyed contexts that refer to those
 * buffers by position. Adding a context with a size appends a pending queue entry; its memory
 * comes later, when GetContextBuffer first asks for it, and ActivateContexts and
 * DeactivateContexts flip the entry's state. Since a position is all that ties the two lists, a
 * context's entry must leave through DropContextEntry, which renumbers the rest. Lookups save and
 * restore the list cursor, so they can run inside a walk of the same list.
 */
#include "AudioEffects/AFXInterface.h"

#include "AudioEffects/EffectMemory.h"

#include <new>

namespace vistrel {

namespace {

    // The memory goes back with the size it was requested with, so bufferSize must not change once
    // GetContextBuffer has allocated the buffer.
    void FreeQueueEntry(TInterfaceQueueListEntry* entry)
    {
        if (!entry)
            return;
        FreeEffectMemory(entry->buffer, entry->bufferSize);
        delete entry;
    }

} // namespace

CAFXInterface::~CAFXInterface()
{
    while (TInterfaceQueueListEntry* e = queue.GetFirst()) {
        queue.RemoveCurrent();
        FreeQueueEntry(e);
    }
}

// Returns the old count as the new index: with entries 0 and 1 present the count is 2, and the
// entry added at the tail is number 2. This holds as long as each removal lowers the count, as
// RemoveQueueEntry does.
int32_t CAFXInterface::AddQueueEntry(int32_t state, int32_t flags, int32_t bufferSize)
{
    auto* entry = new (std::nothrow) TInterfaceQueueListEntry {};
    if (!entry)
        return -1;
    entry->state = state;
    entry->flags = flags;
    entry->bufferSize = bufferSize;
    queue.AddTail(entry);
    return queueEntryCount++;
}

TInterfaceQueueListEntry* CAFXInterface::QueueEntryAt(int32_t index)
{
    if (index < 0)
        return nullptr;
    queue.PushCursor();
    TInterfaceQueueListEntry* e = queue.GetFirst();
    for (int32_t i = 0; e && i < index; ++i)
        e = queue.GetNextItem();
    queue.PopCursor();
    return e;
}

bool CAFXInterface::RemoveQueueEntry(int32_t index)
{
    TInterfaceQueueListEntry* e = QueueEntryAt(index);
    if (!e)
        return false;
    queue.PushCursor();
    if (queue.Seek(e))
        queue.RemoveCurrent();
    queue.PopCursor();
    FreeQueueEntry(e);
    --queueEntryCount;
    return true;
}

// Queue entries are not freed here; the base destructor runs afterwards and does that.
CAFXGraphicContextInterface::~CAFXGraphicContextInterface()
{
    while (TAFXGrapicContextData* c = contexts.GetFirst()) {
        contexts.RemoveCurrent();
        delete c;
    }
}

int32_t CAFXGraphicContextInterface::DrawGraphicContext(void* deviceContext, const win::RECT* rect, void*)
{
    return (!deviceContext || !rect) ? -3 : -1;
}

TAFXGrapicContextData* CAFXGraphicContextInterface::FindContext(int32_t key)
{
    contexts.PushCursor();
    TAFXGrapicContextData* found = nullptr;
    for (TAFXGrapicContextData* c = contexts.GetFirst(); c; c = contexts.GetNextItem())
        if (c->key == key) {
            found = c;
            break;
        }
    contexts.PopCursor();
    return found;
}

// Queue entries are named by index: removing one moves the later ones down,
// so every context that points past it follows.
void CAFXGraphicContextInterface::DropContextEntry(TAFXGrapicContextData* context)
{
    // Both callers have already unlinked `context`, so the walk below meets just the others.
    // Dropping index 1 out of 0, 1 and 2 leaves 0 as it is and turns 2 into 1; contexts at -1 stay
    // at -1.
    int32_t const index = context->queueIndex;
    context->queueIndex = -1;
    if (index < 0 || !RemoveQueueEntry(index))
        return;
    contexts.PushCursor();
    for (TAFXGrapicContextData* c = contexts.GetFirst(); c; c = contexts.GetNextItem())
        if (c->queueIndex > index)
            --c->queueIndex;
    contexts.PopCursor();
}

int32_t CAFXGraphicContextInterface::AddGraphicContext(int32_t key, int32_t flags, int32_t bufferSize)
{
    // With both low bits set the lower one wins: 0x07 becomes 0x05.
    if ((flags & 0x03) == 0x03)
        flags &= ~0x02;
    TAFXGrapicContextData* context = FindContext(key);
    if (context) {
        // Renewal reuses the object but drops its old queue entry, buffer included, and the
        // context moves to the tail. A pointer obtained earlier from GetContextBuffer for this key
        // ends here.
        contexts.PushCursor();
        if (contexts.Seek(context))
            contexts.RemoveCurrent();
        contexts.PopCursor();
        DropContextEntry(context);
    } else {
        context = new (std::nothrow) TAFXGrapicContextData { key, 0, -1 };
        if (!context)
            return -2;
    }
    context->flags = flags;
    if (bufferSize > 0) {
        context->queueIndex = AddQueueEntry(1, flags, bufferSize);
        if (context->queueIndex < 0) {
            // The context is in no list at this point, so deleting it is enough; after a failed
            // renewal the key no longer exists.
            delete context;
            return -2;
        }
    }
    contexts.AddTail(context);
    return 0;
}

int32_t CAFXGraphicContextInterface::RemoveGraphicContext(int32_t key)
{
    if (TAFXGrapicContextData* context = FindContext(key)) {
        contexts.PushCursor();
        if (contexts.Seek(context))
            contexts.RemoveCurrent();
        contexts.PopCursor();
        DropContextEntry(context);
        delete context;
    }
    return -2;
}

void* CAFXGraphicContextInterface::GetContextBuffer(int32_t key, int32_t* sizeOut)
{
    TAFXGrapicContextData* context = FindContext(key);
    TInterfaceQueueListEntry* entry = context ? QueueEntryAt(context->queueIndex) : nullptr;
    if (!entry || entry->bufferSize <= 0)
        return nullptr;
    if (!entry->buffer)
        entry->buffer = AllocEffectMemory(entry->bufferSize);
    if (sizeOut)
        *sizeOut = entry->buffer ? entry->bufferSize : 0;
    return entry->buffer;
}

bool CAFXGraphicContextInterface::IsContextActive(int32_t key)
{
    TAFXGrapicContextData* context = FindContext(key);
    TInterfaceQueueListEntry* entry = context ? QueueEntryAt(context->queueIndex) : nullptr;
    return entry && entry->state == 2;
}

int32_t CAFXGraphicContextInterface::ActivateContexts()
{
    int32_t result = 0;
    // At this level the kinds are 4, so a mask of 4 or 6 allows activation and a mask of 3 does
    // not. When it is not allowed, the entries go back to pending and the result is -2; if no
    // entry is visited, it stays 0.
    bool const allowed = (uint32_t(GetInterfaceKinds()) & interfaceMask) != 0;
    auto activate = [&](TInterfaceQueueListEntry* e) {
        if (allowed) {
            e->state = 2;
        } else {
            e->state = 1;
            result = -2;
        }
    };
    contexts.PushCursor();
    for (TAFXGrapicContextData* c = contexts.GetFirst(); c; c = contexts.GetNextItem()) {
        if (c->queueIndex >= 0) {
            if (TInterfaceQueueListEntry* e = QueueEntryAt(c->queueIndex))
                activate(e);
        } else {
            // A context without an entry of its own acts on the whole queue, entries of other
            // contexts included.
            queue.PushCursor();
            for (TInterfaceQueueListEntry* e = queue.GetFirst(); e; e = queue.GetNextItem())
                activate(e);
            queue.PopCursor();
        }
    }
    contexts.PopCursor();
    return result;
}

void CAFXGraphicContextInterface::DeactivateContexts()
{
    contexts.PushCursor();
    for (TAFXGrapicContextData* c = contexts.GetFirst(); c; c = contexts.GetNextItem()) {
        if (c->queueIndex >= 0) {
            if (TInterfaceQueueListEntry* e = QueueEntryAt(c->queueIndex))
                e->state = 1;
        } else {
            queue.PushCursor();
            for (TInterfaceQueueListEntry* e = queue.GetFirst(); e; e = queue.GetNextItem())
                e->state = 1;
            queue.PopCursor();
        }
    }
    contexts.PopCursor();
}

} // namespace vistrel
