#pragma once
// What the engine needs of the disc authoring bridge and web publishing subsystem.

namespace vistrel {
struct PlayListEntry;

/// What the engine needs of the disc authoring bridge and web publishing subsystem. Until that subsystem
/// registers its own, the disc-authoring library is never loaded, and the
/// default does what the calls do then: nothing.
/// Thread: the user-interface thread.
class PublishingService {
public:
    virtual ~PublishingService() = default;
    /// When the disc-authoring library is loaded and the object holds
    /// chapter data, deletes that data through the library and clears the
    /// link; nothing otherwise.
    virtual void DeleteObjectChapterData(PlayListEntry& entry);
    /// Gives the marker `target` its own copy of the chapter data of the
    /// kind-6 marker `source`. 1 on success or when there is nothing to copy;
    /// 0 when the library is missing (the default, for a kind-6 marker with
    /// chapter data) or the copy fails.
    virtual int CopyChapterData(PlayListEntry& target, const PlayListEntry& source);
};

/// The registered service, or the default.
PublishingService& Publishing();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterPublishingService(PublishingService* service);

} // namespace vistrel
