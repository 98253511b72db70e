#pragma once
// What the engine needs of the picture subsystem.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vistrel {
struct PlayListEntry;
struct ProjektInfo;

/// What a video stream reports of itself: its kind word (0x4000 a still
/// picture) and its frame rate in frames per second.
struct ProjektStreamInfo {
    int32_t kind = 0;
    double rate = 0.0;
};

/// A bit of the importers' picture option: the picture is for an object
/// being placed (a drop), so its project keeps its sizes and thumbnail and
/// the picture need not be decoded whole nor held.
constexpr int32_t kImportPictureForObject = 0x40000000;

/// What the engine needs of the picture subsystem. Until that subsystem
/// registers its own, the default below clears memory with a plain memset
/// and knows no video stream (none is opened without it).
/// Thread: any (counted allocation calls it from every thread).
class PicturesService {
public:
    virtual ~PicturesService() = default;
    /// Clears `bytes` bytes at `address`; used for the cleared memory types
    /// of counted allocation and for new play-list entries.
    virtual void FastMemZero(void* address, size_t bytes);
    /// True when the video stream of the wave project `projekt` reports a
    /// still picture (kind 0x4000 in its stream information).
    /// Thread: the user-interface thread.
    virtual bool IsStillPictureStream(const ProjektInfo& projekt);
    /// The stream information of the video stream of `projekt` into `info`;
    /// false (info untouched) when the project has no stream, which is
    /// always so for the default.
    /// Thread: the user-interface thread.
    virtual bool GetVideoStreamInfo(const ProjektInfo& projekt, ProjektStreamInfo& info);
    /// The importers of video files (type 45) and pictures (type 51): a new
    /// source project for the file at `path`, to be placed into `slideshow`
    /// (may be null); `option` is the caller's picture option, with
    /// kImportPictureForObject for a picture being placed. Null when
    /// nothing was made; the default makes nothing, so that the import
    /// reports the file as unreadable.
    /// Thread: the user-interface thread.
    virtual ProjektInfo* CreateVideoProject(const std::string& path, ProjektInfo* slideshow, int32_t option);
    virtual ProjektInfo* CreatePictureProject(const std::string& path, ProjektInfo* slideshow, int32_t option);
    /// Frees what the picture subsystem keeps for `projekt` (its decoded
    /// picture, alpha plane and thumbnail) before the project is deleted. The
    /// default frees nothing: without the subsystem nothing was made.
    /// Thread: the user-interface thread.
    virtual void ReleaseProjektPictures(ProjektInfo& projekt);
    /// Decodes the picture of the picture object `object` again with its
    /// decode options (after its size curves were switched on or off). The
    /// default cannot decode: it marks the object's state byte
    /// (kEntryStateReloadPicture) so that the picture subsystem does it.
    /// Thread: the user-interface thread.
    virtual void ReloadObjectPicture(PlayListEntry& object);
    /// The small picture of a take: the frame of the video project `video`
    /// at `ms`, scaled into `thumbnail` (a 40-byte bitmap header, then 48 x
    /// 36 pixels at 24 bits, bottom row first: kTakeThumbnailBytes). False
    /// when the video gives no frame; the default has no video to ask.
    /// Thread: the user-interface thread.
    virtual bool TakeThumbnail(ProjektInfo& video, int64_t ms, uint8_t* thumbnail);
    /// The object's colour mask (768 bytes: three 256-byte tables, memory
    /// type 38): the one it has, else a new zero-filled one that the object
    /// then holds; null when memory runs out. The project loader calls it
    /// for a colour mask in the file. The default allocates the same way.
    /// Thread: the user-interface thread.
    virtual uint8_t* AllocObjectColorMask(PlayListEntry& object);
};

/// The take thumbnail: 48 x 36 pixels at 24 bits (5184 bytes of rows)
/// after its 40-byte header.
constexpr int32_t kTakeThumbnailWidth = 48;
constexpr int32_t kTakeThumbnailHeight = 36;
constexpr int32_t kTakeThumbnailPixelBytes = 5184;
constexpr int32_t kTakeThumbnailBytes = 40 + kTakeThumbnailPixelBytes;

/// The registered service, or the default.
PicturesService& Pictures();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterPicturesService(PicturesService* service);

} // namespace vistrel
