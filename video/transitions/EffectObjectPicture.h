#pragma once
// The arranger's picture of a plug-in effect object: the plug-in mixes the
// two dummy pictures of the skin ("Dummy_A.bmp", "Dummy_B.bmp" in the
// program's "Bitmaps" folder) at the middle of the effect (position 50 of
// 100), and the result is kept as the plug-in project's picture, computed
// once per plug-in project and then reused.
// Thread: the user-interface thread.

#include "imaging/PackedDIB.h"
#include "platform/gdi/DeviceContext.h"

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// The open picture project of the dummy picture `name` ("Dummy_A.bmp",
/// "Dummy_B.bmp" or "Black.bmp"), else the file opened as a picture project
/// whose track's user count is raised so that it stays; null when the file
/// is missing or cannot be decoded.
ProjektInfo* DummyPictureProjekt(const char* name);

/// The arranger picture of the plug-in project `plugIn` for its object
/// `object`: the cached one, else computed through the object's call record
/// (none without a call record, a plug-in or the dummy pictures). `refresh`
/// drops the cached picture first, so that changed settings show.
PackedDIB* EffectObjectPicture(ProjektInfo* plugIn, PlayListEntry* object, bool refresh);

/// Draws that picture stretched into (x, y, x + width, y + height) of `dc`;
/// false when there is none.
bool DrawEffectObjectPicture(gdi::DeviceContext& dc, ProjektInfo* plugIn, int32_t x, int32_t y, int32_t width,
    int32_t height, PlayListEntry* object, bool refresh);

} // namespace vistrel
