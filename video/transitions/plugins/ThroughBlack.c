/* Through black: image A fades to black in the first half, image B comes up
   from black in the second. */
#include "PlugInPixels.h"

static void Mix(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t count, int32_t x, int32_t y,
    const VideoFxCall* call)
{
    (void)x;
    (void)y;
    int32_t const p = VfxProgress(call);
    const uint8_t* from = p < 32768 ? a : b;
    int32_t const level = p < 32768 ? 65536 - 2 * p : 2 * (p - 32768);
    int32_t const n = count * 3;
    if (!from) {
        VfxCopyRun(out, 0, count);
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        out[i] = (uint8_t)((from[i] * level + 32768) >> 16);
}

VFX_EXPORT int32_t xEffect(int32_t command, VideoFxCall** call)
{
    if (command == kVideoFxRender && call && *call)
        VfxMixRuns(*call, Mix);
    return 0;
}
