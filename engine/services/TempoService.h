#pragma once
// What the engine needs of the tempo detection, song wizard and audio tools subsystem.

namespace vistrel {

/// What the engine needs of the tempo detection, song wizard and audio tools
/// subsystem. Until that subsystem registers its own, no object's play state
/// holds a stretch engine (only that subsystem makes them), so the default has
/// nothing to reset or release. Thread: the user-interface thread and the
/// mixer under the engine lock.
class TempoService {
public:
    virtual ~TempoService() = default;
    /// Resets the time-stretch and pitch-shift engine `engine` (a handle held
    /// by an object's play state); nothing for null.
    virtual void ResetStretchEngine(void* engine);
    /// Releases the engine `engine`; nothing for null.
    virtual void ReleaseStretchEngine(void* engine);
};

/// The registered service, or the default.
TempoService& Tempo();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterTempoService(TempoService* service);

} // namespace vistrel
