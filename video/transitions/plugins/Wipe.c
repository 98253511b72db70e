/* Wipe: image B pushes its edge across image A. WIPE_DIRECTION is 0 from
   the left, 1 from the right, 2 from the top, 3 from the bottom. */
#include "PlugInPixels.h"

#ifndef WIPE_DIRECTION
#error "WIPE_DIRECTION must be given"
#endif

static void Mix(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t count, int32_t x, int32_t y,
    const VideoFxCall* call)
{
    const VideoFxImage* o = call->output;
    int64_t const p = VfxProgress(call);
    int64_t const w = o->right - o->left;
    int64_t const h = o->bottom - o->top;
    if (WIPE_DIRECTION >= 2) {
        int const show = WIPE_DIRECTION == 2 ? (y - o->top) < h * p / 65536 : (o->bottom - 1 - y) < h * p / 65536;
        VfxCopyRun(out, show ? b : a, count);
        return;
    }
    /* Columns before `edge` show one picture, the rest the other. */
    int64_t const shown = w * p / 65536;
    int64_t edge = WIPE_DIRECTION == 0 ? o->left + shown : o->right - shown;
    edge = edge < x ? x : edge > x + count ? x + count : edge;
    int32_t const first = (int32_t)(edge - x);
    const uint8_t* before = WIPE_DIRECTION == 0 ? b : a;
    const uint8_t* after = WIPE_DIRECTION == 0 ? a : b;
    VfxCopyRun(out, before, first);
    VfxCopyRun(out + (int64_t)first * 3, after ? after + (int64_t)first * 3 : 0, count - first);
}

VFX_EXPORT int32_t xEffect(int32_t command, VideoFxCall** call)
{
    if (command == kVideoFxRender && call && *call)
        VfxMixRuns(*call, Mix);
    return 0;
}
