#pragma once
// Frame composition for a caller that holds its own drawing target (the
// restoration preview player on its own thread): the same composition as
// ComposeFrame and DrawObjectPicture, doing nothing while the caller has no
// target yet.
//
// Thread: the caller's; one renderer thread at a time.

#include "imaging/PackedDIB.h"
#include "platform/win/WinTypes.h"

#include <cstdint>

namespace vistrel {

class CGraphicBuffers;
class FramePresenter;
struct FrameBuffers;
struct PlayListEntry;
struct ProjektInfo;

/// ComposeFrame into `buffers.frame`, presented by `target`; null, with
/// nothing composed, when `target` is null.
PackedDIB* ComposeFrameOnDC(ProjektInfo* project, int32_t time, FramePresenter* target, const win::RECT& rect,
    const FrameBuffers& buffers, CGraphicBuffers* overlay);

/// DrawObjectPicture presented by `target`; nothing when `target` is null.
void DrawObjectPictureToDC(PlayListEntry* object, int32_t position, FramePresenter* target, const win::RECT& rect,
    const FrameBuffers& buffers, int32_t flags);

} // namespace vistrel
