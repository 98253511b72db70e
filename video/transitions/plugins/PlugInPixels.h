/* Small helpers shared by our own transition plug-ins. */
#ifndef VISTREL_PLUGIN_PIXELS_H
#define VISTREL_PLUGIN_PIXELS_H

#include "VideoFxAbi.h"

#define VFX_EXPORT __attribute__((visibility("default")))

/* The progress of the transition, 0 at its start to 65536 at its end. */
static inline int32_t VfxProgress(const VideoFxCall* call)
{
    if (call->length <= 0)
        return 65536;
    int64_t p = (int64_t)call->position * 65536 / call->length;
    return (int32_t)(p < 0 ? 0 : p > 65536 ? 65536 : p);
}

/* Row y (top-down) of `image`, or null outside it. */
static inline uint8_t* VfxRow(const VideoFxImage* image, int32_t y)
{
    if (!image || !image->pixels || y < 0 || y >= image->height)
        return 0;
    return image->pixels + (int64_t)(image->height - 1 - y) * image->rowBytes;
}

/* A run of `count` pixels of one row: the output and, at the same columns,
   image A and image B (either null where its picture does not reach),
   starting at column x of top-down row y. */
typedef void (*VfxRunMix)(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t count, int32_t x, int32_t y,
    const VideoFxCall* call);

/* Walks the output region row by row in runs over which image A and image
   B each either reach or do not; `mix` gives the run's output pixels. */
static inline void VfxMixRuns(const VideoFxCall* call, VfxRunMix mix)
{
    const VideoFxImage* out = call->output;
    const VideoFxImage* A = call->imageA;
    const VideoFxImage* B = call->imageB;
    if (!out || !A || !B)
        return;
    int32_t const x0 = out->left > 0 ? out->left : 0;
    int32_t const x1 = out->right < out->width ? out->right : out->width;
    int32_t const y0 = out->top > 0 ? out->top : 0;
    int32_t const y1 = out->bottom < out->height ? out->bottom : out->height;
    for (int32_t y = y0; y < y1; ++y) {
        uint8_t* o = VfxRow(out, y);
        const uint8_t* ra = VfxRow(A, y);
        const uint8_t* rb = VfxRow(B, y);
        int32_t const aw = ra ? A->width : 0;
        int32_t const bw = rb ? B->width : 0;
        for (int32_t x = x0; x < x1;) {
            int32_t end = x1;
            if (x < aw && aw < end)
                end = aw;
            if (x < bw && bw < end)
                end = bw;
            mix(o + (int64_t)x * 3, x < aw ? ra + (int64_t)x * 3 : 0, x < bw ? rb + (int64_t)x * 3 : 0, end - x, x,
                y, call);
            x = end;
        }
    }
}

/* Copies `count` pixels from `from`, or black without it. */
static inline void VfxCopyRun(uint8_t* out, const uint8_t* from, int32_t count)
{
    int32_t const n = count * 3;
    if (out == from)
        return;
    for (int32_t i = 0; i < n; ++i)
        out[i] = from ? from[i] : 0;
}

#endif
