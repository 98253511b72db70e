/*
 * Converts the sound's progress into frame timing, counted in samples. The frame length feeds
 * SkipLateFrames, which compares frame times with a play position supplied by the caller.
 * TakePlayPosition drains passed events from the shared position queue under its lock, so a second
 * call does not see them again.
 */
#include "video/fullscreen/FullScreenClock.h"

#include "audio/PeakMetering.h"
#include "audio/PlaybackUnit.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Pools.h"
#include "engine/samples/PeakPositionListEntry.h"

#include <climits>

namespace vistrel {

double FullScreenFrameLength(int32_t sampleRate, double framesPerSecond)
{
    if (sampleRate <= 0 || framesPerSecond <= 0.0)
        return 0.0;
    return double(sampleRate) / framesPerSecond;
}

int32_t SkipLateFrames(double& nextFrameTime, double frameLength, int64_t playPosition, const bool& stopRequested)
{
    int32_t dropped = 0;
    if (frameLength <= 0.0)
        return 0;
    // With frame time 1000, length 1764 and position 5000, the time moves to 2764, then 4528, and
    // 2 is returned.
    while (nextFrameTime + frameLength < double(playPosition) && !stopRequested) {
        nextFrameTime += frameLength;
        ++dropped;
    }
    return dropped;
}

int32_t TakePlayPosition(int64_t* eventTime)
{
    int64_t const now = GetPlayTimeSamples();
    PlayClock const& clock = ThePlayClock();
    if (clock.endPosition != -1 && clock.endPosition < now)
        return 0;
    EngineInfo* engine = Engine();
    if (!engine)
        return 0;
    win::CriticalSectionGuard guard(PlayQueueLock());
    int32_t position = 0;
    int64_t newestTime = INT64_MIN;
    ListNode* node = FirstNode(&engine->positionQueue);
    while (node) {
        // The successor is read first because the node may be freed below.
        ListNode* next = NextNode(node);
        auto* e = reinterpret_cast<PeakPositionListEntry*>(node);
        if (e->time < now) {
            // The whole queue is scanned, so the newest event is found in any queue order.
            if (e->time > newestTime) {
                newestTime = e->time;
                position = e->position;
            }
            RemoveNode(node, &engine->positionQueueCount);
            FreePeakPositionListEntry(e);
        }
        node = next;
    }
    if (eventTime && newestTime != INT64_MIN)
        *eventTime = newestTime;
    return position;
}

} // namespace vistrel
