#pragma once
// What the engine needs of the tempo detection, song wizard and audio tools subsystem.

namespace vistrel {

/// What the engine needs of the tempo detection, song wizard and audio tools subsystem. The engine's counted
/// memory, lists and pools call nothing of it yet; the calls come with the engine work that needs them.
class TempoService {
public:
    virtual ~TempoService() = default;
};

/// The registered service, or the default.
TempoService& Tempo();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterTempoService(TempoService* service);

} // namespace vistrel
