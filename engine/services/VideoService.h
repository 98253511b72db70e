#pragma once
// What the engine needs of the frame rendering, titles and preview subsystem.

namespace vistrel {
struct PlayListEntry;

/// What the engine needs of the frame rendering, titles and preview subsystem. Until that subsystem registers
/// its own, no object holds title data (only that subsystem makes it), so the
/// default has nothing to free.
/// Thread: the user-interface thread.
class VideoService {
public:
    virtual ~VideoService() = default;
    /// Frees the title data of `entry` (its text buffer and its title record)
    /// and clears the entry's title link; nothing for an entry without title
    /// data.
    virtual void FreeTitleData(PlayListEntry& entry);
};

/// The registered service, or the default.
VideoService& Video();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterVideoService(VideoService* service);

} // namespace vistrel
