#pragma once
// Picture projects: projects of the engine's wave-project list whose one
// track has sample flag 0x2000 and which hold a decoded picture (a 24-bit
// packed picture of memory type 17), its optional alpha plane, a thumbnail
// and the options it was decoded with. Decoded pictures are cached; under
// the picture memory limit the least recently used ones are dropped again.
//
// Every accessor accepts a null project and then does nothing or gives null
// or 0. Times of use come from the program's clock (platform/Clock.h).
// Thread: the user-interface thread; nothing here takes a lock.

#include "imaging/PackedDIB.h"

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// Decode options of a picture project.
constexpr uint32_t kPicturePinned = 0x1; ///< never dropped by FreeDecodedPictures or the memory limit
constexpr uint32_t kPictureQuick = 0x2; ///< decode the small picture a JPEG file embeds, when there is one
constexpr uint32_t kPictureUnfitted = 0x4; ///< an object's picture is used as decoded, not fitted
constexpr uint32_t kPictureRotationMask = 0x30; ///< 0x10 90 degrees clockwise, 0x20 180, 0x30 counter-clockwise
constexpr uint32_t kPictureDeinterlace = 0x800; ///< interpolate the odd rows after decoding

/// Picture flags of a project: the decoded picture is a copy reduced to a
/// display size, not the file's full picture.
constexpr uint32_t kPictureDisplayCopy = 0x40;

/// The picture memory limit at start-up: 40 MiB.
constexpr int32_t kDefaultPictureMemoryLimit = 0x2800000;

/// Sample flag of a picture project's track.
constexpr int32_t kPictureSampleFlag = 0x2000;

/// True for a project whose first track is a picture placeholder.
bool IsPictureProjekt(const ProjektInfo* project);

/// Stamps the current clock time in milliseconds as the last use and gives
/// the decoded picture, or null.
PackedDIB* GetProjectPicture(ProjektInfo* project);

/// Stores picture and byte size; a previous picture is not freed.
void SetProjectPicture(ProjektInfo* project, PackedDIB* picture, int32_t size);

/// Stores the byte size only.
void SetProjectPictureSize(ProjektInfo* project, int32_t size);

/// The stored byte size.
int32_t GetProjectPictureSize(const ProjektInfo* project);

/// Allocates `size` bytes of memory type 17 as the decoded picture (the old
/// one is not freed) and stores the size. 1 on success, else 0 (nothing
/// stored).
int32_t AllocProjectPicture(ProjektInfo* project, int32_t size);

/// Frees the decoded picture (stored size, memory type 17) and clears
/// picture, size and last use.
void FreeProjectPicture(ProjektInfo* project);

/// Frees the alpha plane and clears it and its size.
void FreeProjectAlphaPlane(ProjektInfo* project);

/// Stores the decode options.
void SetPictureOptions(ProjektInfo* project, uint32_t options);

/// Frees the decoded picture of every unpinned picture project in the
/// engine's wave-project list.
void FreeDecodedPictures();

/// Sets the picture memory limit in bytes; GetPictureMemoryLimit reads it.
void SetPictureMemoryLimit(int32_t bytes);
int32_t GetPictureMemoryLimit();

/// While the counter of memory type 17 is above the limit and at least three
/// unpinned picture projects hold a decoded picture, frees the decoded
/// picture of the least recently used unpinned one other than `justDecoded`
/// whose last use is earlier than now (of equal ones the later in the list).
void EnforcePictureMemoryLimit(ProjektInfo* justDecoded);

/// Frees the decoded picture, the alpha plane and the thumbnail; for the
/// deletion of a project.
void ReleaseProjektPictures(ProjektInfo* project);

} // namespace vistrel
