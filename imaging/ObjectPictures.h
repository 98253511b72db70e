#pragma once
// The pictures of the objects on slideshow tracks: the decode options an
// object asks for (its rotation and de-interlacing), the picture rendered
// for it (reduced to the size it is shown at, or the file's whole picture
// when its effects need it), decoding it again after its settings changed,
// and drawing its thumbnail.
//
// Thread: the user-interface thread.

#include "imaging/PackedDIB.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/WinTypes.h"

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// The object's decode options: rotation 0, 1, 2, 3 (bits 0-1 of its
/// picture flags) give 0x00, 0x10, 0x20, 0x30; its de-interlace bit adds
/// kPictureDeinterlace. 0 for a null object.
uint32_t DecodeOptionsFromObject(const PlayListEntry* object);

/// Steps the object's rotation a quarter turn clockwise: 0, 1, 2, 3, 0.
void RotateObjectClockwise(PlayListEntry* object);

/// True when the object's effects work on the file's whole picture:
/// effect parameters 6, 7, 9 and 10 all switched on, or the curve of
/// parameter 8, 9 or 10 switched on.
bool ObjectNeedsFullPicture(const PlayListEntry* object);

/// The object's picture fitted into `rect` (the frame when null) as a
/// display copy, scaled nearest-neighbour with the object's fast-scaling
/// flag, else bilinear; a toolkit-made alpha plane is scaled along. Gives
/// the picture, or null.
PackedDIB* FitObjectPictureToRect(PlayListEntry* object, const win::RECT* rect);

/// Opens the object's picture file again as a new source project with the
/// object's decode options and makes it the object's source: the lock moves
/// from the old source track to the new one, and the old project's picture
/// and alpha plane are freed. False (nothing changed) when the new project
/// could not be made.
bool ReopenObjectPicture(PlayListEntry* object);

/// The picture to render for `object` (may be null) from `project` in
/// `rect` (the frame when null): a picture decoded already as it is;
/// otherwise, with the object's decode options added to `options`, the
/// whole picture in a new source project when the object needs it, the
/// decoded picture with kPictureUnfitted, else a copy fitted to the
/// rectangle. Null when nothing could be decoded.
PackedDIB* GetObjectPicture(ProjektInfo* project, PlayListEntry* object, const win::RECT* rect, uint32_t options);

/// Decodes the object's picture again with its decode options (after its
/// rotation, crop or keying changed): a display copy fitted to the frame,
/// or the whole picture when the object needs it.
void ReloadObjectPicture(PlayListEntry* object);

/// ReloadObjectPicture for every object of every open slideshow whose
/// state byte asks for it (kEntryStateReloadPicture) and whose source track
/// is a picture track.
void UpdateAllPictureObjects();

/// Draws the project's thumbnail stretched into `rect` of `dc` (the
/// object's picture rectangle in its view), with the object's picture
/// effects applied to a copy when an object is given. Nothing without a
/// thumbnail.
void DrawPictureObjectThumbnail(win::HDC dc, ProjektInfo* project, const win::RECT& rect, PlayListEntry* object);

} // namespace vistrel
