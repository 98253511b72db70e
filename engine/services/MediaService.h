#pragma once
// What the engine needs of the media import and export subsystem.

namespace vistrel {

/// What the engine needs of the media import and export subsystem. The engine's counted memory,
/// lists and pools call nothing of it yet; the calls come with the engine
/// work that needs them.
class MediaService {
public:
    virtual ~MediaService() = default;
};

/// The registered service, or the default.
MediaService& Media();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterMediaService(MediaService* service);

} // namespace vistrel
