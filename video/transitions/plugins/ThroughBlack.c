/* Through black: image A fades to black in the first half, image B comes up
   from black in the second. */
#include "PlugInPixels.h"

static void Mix(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t x, int32_t y, const VideoFxCall* call)
{
    (void)x;
    (void)y;
    int32_t const p = VfxProgress(call);
    const uint8_t* from = p < 32768 ? a : b;
    int32_t const level = p < 32768 ? 65536 - 2 * p : 2 * (p - 32768);
    for (int i = 0; i < 3; ++i)
        out[i] = (uint8_t)(((from ? from[i] : 0) * level + 32768) >> 16);
}

VFX_EXPORT int32_t xEffect(int32_t command, VideoFxCall** call)
{
    if (command == kVideoFxRender && call && *call)
        VfxMixRegion(*call, Mix);
    return 0;
}
