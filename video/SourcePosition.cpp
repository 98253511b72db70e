/*
 * Turns a project time into a source position in two stages: first a raw position, forward from
 * the source start or backward from the source end, then the object's modifiers, which both
 * directions share. ObjectSourcePosition is the entry that picks the direction and tolerates a
 * null object; ReverseSourcePosition needs a real one.
 */
#include "video/SourcePosition.h"

#include "editing/Rud4Doc.h"
#include "editing/TimeFormats.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "video/RenderServices.h"
#include "video/VideoFields.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

int32_t EffectiveEnd(const PlayListEntry* object)
{
    return object->displayEnd > 0 ? object->displayEnd : object->end;
}

int32_t ApplySourceModifiers(const PlayListEntry* object, int32_t position)
{
    if (!object)
        return position;
    int64_t p = position;
    bool const s4 = SwitchOn(*object, kParamStrobe4Bar), s2 = SwitchOn(*object, kParamStrobe2Bar);
    bool const s1 = SwitchOn(*object, kParamStrobe1Bar), sh = SwitchOn(*object, kParamStrobeHalfBar);
    const ProjektInfo* project = CurrentProjekt;
    // Without a project, with a tempo that is not positive or a step that
    // truncates to 0 there is no grid to hold the picture on.
    if ((s4 || s2 || s1 || sh) && project && project->tempo > 0) {
        // 240 / tempo is the length of four beats in seconds: at rate 44100 and tempo 120 the step
        // is 88200 samples. The divisions add up when several switches are on, so s2 with s1 gives
        // an eighth of it.
        int64_t step = int64_t(project->rate * 240.0 / project->tempo);
        if (s2)
            step /= 2;
        if (s1)
            step /= 4;
        if (sh)
            step /= 8;
        if (step > 0)
            p -= p % step;
    }
    if (SwitchOn(*object, kParamDoubleSpeed))
        p *= 2;
    if (SwitchOn(*object, kParamHalfSpeed))
        p /= 2;
    // Whole loop lengths are taken off: with a loop from 1000 to 1400, position 2300 loses 3 * 400
    // and becomes 1100. A loop of length 0 is skipped, as it would divide by zero.
    if ((object->flags & kEntryLoop) && p > object->loopStart) {
        int64_t const length = int64_t(object->loopEnd) - object->loopStart;
        if (length != 0)
            p -= ((p - object->loopStart) / length) * length;
    }
    double const speed = GetEntrySpeed(object);
    if (std::fabs(speed - 1.0) > 1e-6)
        p = int64_t(double(p) * speed);
    return int32_t(std::clamp<int64_t>(p, INT32_MIN, INT32_MAX));
}

int32_t ReverseSourcePosition(PlayListEntry* object, int32_t time)
{
    // At the object's start this gives sourceEnd - 1, and one sample less for each sample of time.
    // The max below keeps the clamp's bounds in order when sourceEnd lies before sourceStart.
    int64_t p = int64_t(object->start) + object->sourceEnd - time - 1;
    p = std::clamp<int64_t>(p, object->sourceStart, std::max(object->sourceStart, object->sourceEnd));
    int32_t const position = ApplySourceModifiers(object, int32_t(p));
    int32_t const d = int32_t(std::ceil(ProjektMsToSamples(object->sourceProjekt, 1.0)));
    return time == EffectiveEnd(object) ? position + 2 * d : position - 2 * d;
}

int32_t ObjectSourcePosition(PlayListEntry* object, int32_t time)
{
    if (!object)
        return 0;
    if (SwitchOn(*object, kParamReversePlay))
        return ReverseSourcePosition(object, time);
    int64_t position = int64_t(object->sourceStart) + time - object->start;
    ProjektInfo* project = object->sourceProjekt;
    if (project) {
        // The position is snapped only when the object's start and the time both lie on the frame
        // grid already; otherwise the exact sample offset is kept.
        RenderHost& host = RenderHostService();
        if (host.SnapToFrameGrid(project, object->start) == object->start
            && host.SnapToFrameGrid(project, time) == time)
            position = host.SnapToFrameGrid(project, int32_t(position));
    }
    return ApplySourceModifiers(object, int32_t(position));
}

} // namespace vistrel
