/* A test plug-in that leaves the result in image B (result flag 2), keeps
   an instance-data block with a mark from its settings command, and records
   what it saw of that block when it is released. */
#include "video/transitions/plugins/VideoFxAbi.h"

#include <string.h>

#define EXPORT __attribute__((visibility("default")))

enum { kMark = 0x5A17C0DE };

/* Read by the test through the same loaded library. */
EXPORT int32_t g_releaseCount = 0;
EXPORT int32_t g_markSeenOnRelease = 0;
EXPORT int32_t g_renderCount = 0;

EXPORT int32_t xEffect(int32_t command, VideoFxCall** call)
{
    if (!call || !*call)
        return 0;
    VideoFxCall* c = *call;
    switch (command) {
    case kVideoFxRender:
        ++g_renderCount;
        c->resultFlag = 2;
        break;
    case kVideoFxConfigure:
        if (!c->instanceData)
            c->instanceData = c->functions->memory->alloc(12);
        if (c->instanceData) {
            int32_t const mark = kMark;
            memcpy((uint8_t*)c->instanceData + 4, &mark, 4);
        }
        break;
    case kVideoFxRelease:
        ++g_releaseCount;
        if (c->instanceData) {
            int32_t mark = 0;
            memcpy(&mark, (uint8_t*)c->instanceData + 4, 4);
            g_markSeenOnRelease = mark;
        }
        break;
    }
    return 0;
}
