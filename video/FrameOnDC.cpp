/*
 * Passes frame composition and the drawing of a single object on to the renderer, but only once
 * the caller has a presenter; until then nothing is rendered and the buffers keep their contents.
 */
#include "video/FrameOnDC.h"

#include "video/FrameRenderer.h"

namespace vistrel {

PackedDIB* ComposeFrameOnDC(ProjektInfo* project, int32_t time, FramePresenter* target, const win::RECT& rect,
    const FrameBuffers& buffers, CGraphicBuffers* overlay)
{
    if (!target)
        return nullptr;
    return ComposeFrame(project, time, target, rect, buffers, overlay);
}

void DrawObjectPictureToDC(PlayListEntry* object, int32_t position, FramePresenter* target, const win::RECT& rect,
    const FrameBuffers& buffers, int32_t flags)
{
    if (target)
        DrawObjectPicture(object, position, target, rect, buffers, flags);
}

} // namespace vistrel
