/* Wipe: image B pushes its edge across image A. WIPE_DIRECTION is 0 from
   the left, 1 from the right, 2 from the top, 3 from the bottom. */
#include "PlugInPixels.h"

#ifndef WIPE_DIRECTION
#error "WIPE_DIRECTION must be given"
#endif

static void Mix(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t x, int32_t y, const VideoFxCall* call)
{
    const VideoFxImage* o = call->output;
    int64_t const p = VfxProgress(call);
    int64_t const w = o->right - o->left;
    int64_t const h = o->bottom - o->top;
    int show;
    switch (WIPE_DIRECTION) {
    case 0: show = (x - o->left) < w * p / 65536; break;
    case 1: show = (o->right - 1 - x) < w * p / 65536; break;
    case 2: show = (y - o->top) < h * p / 65536; break;
    default: show = (o->bottom - 1 - y) < h * p / 65536; break;
    }
    VfxCopyPixel(out, show ? b : a);
}

VFX_EXPORT int32_t xEffect(int32_t command, VideoFxCall** call)
{
    if (command == kVideoFxRender && call && *call)
        VfxMixRegion(*call, Mix);
    return 0;
}
