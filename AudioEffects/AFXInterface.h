#pragma once
// The interface levels under every audio effect: the interface queue (buffers
// that displays fed by an effect's processing read) and the graphic contexts
// that name those buffers.

#include "AudioEffects/CQNList.h"
#include "platform/win/WinTypes.h"

#include <cstdint>

namespace vistrel {

/// Interface kinds an effect offers.
constexpr uint32_t kInterfaceGraphicContexts = 4;

/// One buffer of the interface queue (zeroed when created).
struct TInterfaceQueueListEntry {
    int32_t state; ///< 1 pending, 2 active
    int32_t reserved;
    int32_t flags;
    int32_t bufferSize; ///< bytes
    void* buffer; ///< effect memory, allocated on first request
    void* extra[2]; ///< not used by the built-in effects
};

/// A graphic context: a key, its flags and the index of its queue entry (-1: none).
struct TAFXGrapicContextData {
    int32_t key;
    int32_t flags;
    int32_t queueIndex;
};

class CAFXInterface {
public:
    CAFXInterface() = default;
    virtual ~CAFXInterface();
    CAFXInterface(const CAFXInterface&) = delete;
    CAFXInterface& operator=(const CAFXInterface&) = delete;

    /// The interface kinds this level offers: none.
    virtual int32_t GetInterfaceKinds() { return 0; }

    uint32_t interfaceMask = 0;
    int32_t queueEntryCount = 0;
    CQNList<TInterfaceQueueListEntry> queue;
    int32_t releasePending = 0;

protected:
    /// A new entry at the end of the queue; its index, or -1 without memory.
    int32_t AddQueueEntry(int32_t state, int32_t flags, int32_t bufferSize);
    /// The entry at `index`, null when there is none.
    TInterfaceQueueListEntry* QueueEntryAt(int32_t index);
    /// Removes and frees the entry at `index`; false when there is none.
    bool RemoveQueueEntry(int32_t index);
};

class CAFXGraphicContextInterface : public CAFXInterface {
public:
    ~CAFXGraphicContextInterface() override;

    int32_t GetInterfaceKinds() override { return kInterfaceGraphicContexts; }
    virtual int32_t InitGraphicContexts() { return -1; }
    /// Draws what a context holds; the base draws nothing (-3 without a
    /// device context or rectangle, else -1).
    virtual int32_t DrawGraphicContext(void* deviceContext, const win::RECT* rect, void* data);

    /// Adds (or renews) the context `key`; with a size it gets a queue entry
    /// of that many bytes. 0, or -2 when memory runs out.
    int32_t AddGraphicContext(int32_t key, int32_t flags, int32_t bufferSize);
    /// Removes the context and its queue entry; -2 in every case.
    int32_t RemoveGraphicContext(int32_t key);
    /// The buffer of the context's queue entry, allocated on first request,
    /// with its size; null when the key or entry is missing or the size is 0.
    void* GetContextBuffer(int32_t key, int32_t* sizeOut);
    bool IsContextActive(int32_t key);
    /// Run at the start / end of local play over all contexts.
    int32_t ActivateContexts();
    void DeactivateContexts();

    CQNList<TAFXGrapicContextData> contexts;

private:
    TAFXGrapicContextData* FindContext(int32_t key);
    void DropContextEntry(TAFXGrapicContextData* context);
};

} // namespace vistrel
