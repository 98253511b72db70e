/* Cross-fade: image B shows through image A in proportion to the position. */
#include "PlugInPixels.h"

/* Each run that VfxMixRuns hands over is blended by progress straight into the output, a picture
   that does not reach counting as black. */
static void Mix(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t count, int32_t x, int32_t y,
    const VideoFxCall* call)
{
    (void)x;
    (void)y;
    int32_t const p = VfxProgress(call);
    /* The weights add up to 65536, so equal bytes stay unchanged; at p = 16384, 200 and 100 give
       175. */
    int32_t const q = 65536 - p;
    int32_t const n = count * 3;
    if (a && b) {
        for (int32_t i = 0; i < n; ++i)
            out[i] = (uint8_t)((a[i] * q + b[i] * p + 32768) >> 16);
    } else if (a || b) {
        const uint8_t* from = a ? a : b;
        int32_t const level = a ? q : p;
        for (int32_t i = 0; i < n; ++i)
            out[i] = (uint8_t)((from[i] * level + 32768) >> 16);
    } else {
        VfxCopyRun(out, 0, count);
    }
}

VFX_EXPORT int32_t xEffect(int32_t command, VideoFxCall** call)
{
    /* Configure and release fall through, as no instance data is created here. */
    if (command == kVideoFxRender && call && *call)
        VfxMixRuns(*call, Mix);
    return 0;
}
