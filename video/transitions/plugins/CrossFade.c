/* Cross-fade: image B shows through image A in proportion to the position. */
#include "PlugInPixels.h"

static void Mix(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t x, int32_t y, const VideoFxCall* call)
{
    (void)x;
    (void)y;
    int32_t const p = VfxProgress(call);
    for (int i = 0; i < 3; ++i) {
        int32_t const va = a ? a[i] : 0;
        int32_t const vb = b ? b[i] : 0;
        out[i] = (uint8_t)((va * (65536 - p) + vb * p + 32768) >> 16);
    }
}

VFX_EXPORT int32_t xEffect(int32_t command, VideoFxCall** call)
{
    if (command == kVideoFxRender && call && *call)
        VfxMixRegion(*call, Mix);
    return 0;
}
