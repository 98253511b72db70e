#pragma once
// What the engine needs of the frame rendering, titles and preview subsystem.

namespace vistrel {
struct PlayListEntry;

/// What the engine needs of the frame rendering, titles and preview subsystem. Until that subsystem registers
/// its own, no object holds title data or a visual-effect plug-in (only that
/// subsystem makes them), so the default has nothing to free or copy and a
/// visual-effect call record is left cleared.
/// Thread: the user-interface thread.
class VideoService {
public:
    virtual ~VideoService() = default;
    /// Frees the title data of `entry` (its text buffer and its title record)
    /// and clears the entry's title link; nothing for an entry without title
    /// data.
    virtual void FreeTitleData(PlayListEntry& entry);
    /// Gives `destination` its own copy of the title data of `source`, whose
    /// link `destination` must not hold; leaves the link null when there is
    /// nothing to copy or memory runs out.
    virtual void CopyTitleData(PlayListEntry& destination, const PlayListEntry& source);
    /// Prepares a cleared 88-byte visual-effect call record for its effect
    /// (links the shared host tables).
    virtual void InitVideoFxCall(void* block);
    /// When the call record `source` refers to a plug-in data blob, gives the
    /// record `destination` its own copy of it (the blob's size is its first
    /// four bytes, little-endian; the copy comes from the plug-in pool);
    /// nothing otherwise or when memory runs out.
    virtual void CopyVideoFxPlugInData(void* destination, const void* source);
};

/// The registered service, or the default.
VideoService& Video();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterVideoService(VideoService* service);

} // namespace vistrel
