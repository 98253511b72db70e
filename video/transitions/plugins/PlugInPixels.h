/* Small helpers shared by our own transition plug-ins. */
#ifndef VISTREL_PLUGIN_PIXELS_H
#define VISTREL_PLUGIN_PIXELS_H

#include "VideoFxAbi.h"

#define VFX_EXPORT __attribute__((visibility("default")))

/* The pixel at column x and top-down row y of `image`, or null outside it. */
static inline uint8_t* VfxPixel(const VideoFxImage* image, int32_t x, int32_t y)
{
    if (!image || !image->pixels || x < 0 || y < 0 || x >= image->width || y >= image->height)
        return 0;
    return image->pixels + (int64_t)(image->height - 1 - y) * image->rowBytes + (int64_t)x * 3;
}

/* The progress of the transition, 0 at its start to 65536 at its end. */
static inline int32_t VfxProgress(const VideoFxCall* call)
{
    if (call->length <= 0)
        return 65536;
    int64_t p = (int64_t)call->position * 65536 / call->length;
    return (int32_t)(p < 0 ? 0 : p > 65536 ? 65536 : p);
}

/* Walks the output region; `mix` gives each output pixel from the pixels of
   image A and image B at the same place (either may be null outside its
   picture) and the column and row. */
typedef void (*VfxPixelMix)(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t x, int32_t y,
    const VideoFxCall* call);

static inline void VfxMixRegion(const VideoFxCall* call, VfxPixelMix mix)
{
    const VideoFxImage* out = call->output;
    if (!out || !call->imageA || !call->imageB)
        return;
    for (int32_t y = out->top; y < out->bottom; ++y)
        for (int32_t x = out->left; x < out->right; ++x) {
            uint8_t* o = VfxPixel(out, x, y);
            if (o)
                mix(o, VfxPixel(call->imageA, x, y), VfxPixel(call->imageB, x, y), x, y, call);
        }
}

static inline void VfxCopyPixel(uint8_t* out, const uint8_t* from)
{
    if (from) {
        out[0] = from[0];
        out[1] = from[1];
        out[2] = from[2];
    } else {
        out[0] = out[1] = out[2] = 0;
    }
}

#endif
