/*
 * Translates an object's content lane into a track view on the timeline and has DrawRubberCurves
 * draw the curves there. The drawing of objects reaches this code through a table of callbacks,
 * which has to be registered first; the same table passes MIDI objects on to DrawMidiObject.
 */
#include "shell/arranger/CurveDrawing.h"

#include "editing/EffectParameters.h"
#include "editing/RubberCurveView.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "shell/arranger/MidiObjectDrawing.h"
#include "shell/arranger/ObjectDrawing.h"
#include "shell/arranger/ViewRegions.h"

#include <cstdint>

namespace vistrel {

namespace {

    // Lives at file scope because its address is handed to the registration and must stay valid.
    ObjectContentDrawers s_curveDrawers;

} // namespace

void RegisterArrangerCurveDrawing()
{
    // The curves entry stands for the whole table: once it is set, the midi entry is set too. The
    // same address is registered again on later calls.
    if (!s_curveDrawers.curves) {
        s_curveDrawers.curves = [](gdi::DeviceContext& dc, const ViewRegion& lane, PlayListEntry* object,
                               const ProjektInfo* project) { DrawObjectCurves(dc, lane, object, project); };
        s_curveDrawers.midi = [](gdi::DeviceContext& dc, const ViewRegion& region, PlayListEntry* object,
                             const ProjektInfo* project, bool) { return DrawMidiObject(dc, region, object, project); };
    }
    RegisterObjectContentDrawers(&s_curveDrawers);
}

void DrawObjectCurves(
    gdi::DeviceContext& dc, const ViewRegion& lane, PlayListEntry* object, const ProjektInfo* project)
{
    if (!object || !project || IsStoryboardDisplay(project))
        return;
    // The curves know timeline times and full-range levels; the content
    // region holds source times and the source's sample range.
    TrackView view {};
    view[kViewLeft] = lane.left;
    view[kViewTop] = lane.top;
    view[kViewWidth] = lane.width;
    view[kViewHeight] = lane.height;
    view[kViewTopValue] = 32767;
    view[kViewBottomValue] = -32768;
    view[kViewFirstSample] = SourceToTimeline(object, lane.first);
    view[kViewRightSample] = SourceToTimeline(object, lane.last);
    // The cast is needed because DrawRubberCurves takes a project that is not const.
    DrawRubberCurves(const_cast<ProjektInfo*>(project), object, view, dc);
}

} // namespace vistrel
