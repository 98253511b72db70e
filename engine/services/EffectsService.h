#pragma once
// What the engine needs of the audio effects and plug-in hosting subsystem.

#include <cstdint>

namespace vistrel {
struct PlayListEntry;
struct ProjektInfo;

/// What the engine needs of the audio effects and plug-in hosting subsystem. Until that subsystem registers
/// its own, no object holds an effect pair or a media stream (only that
/// subsystem makes them), so the default has nothing to release.
/// Thread: the user-interface thread.
class EffectsService {
public:
    virtual ~EffectsService() = default;
    /// Releases the two effect chains of an arrangement object.
    virtual void FreeObjectFxPair(PlayListEntry& entry);
    /// When `*streamLink` is not null, removes the stream's filters from its
    /// filter graph, releases the stream and clears the link.
    virtual void ReleaseObjectMediaStream(void** streamLink);
    /// A copy of an object's effect pair `pair` of `slotCount` slots, made
    /// with the copy mode bits `mode`; null when it cannot be made.
    virtual void* CopyEffectPair(const void* pair, int32_t slotCount, int32_t mode);
    /// Gives an object copy its own plug-in graph: a copy of `graph` for the
    /// source project `projekt`, stored in `*destination` (left null when
    /// `graph` is null or cannot be copied).
    virtual void CopyPlugInGraph(ProjektInfo* projekt, const void* graph, void** destination);
};

/// The registered service, or the default.
EffectsService& Effects();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterEffectsService(EffectsService* service);

} // namespace vistrel
