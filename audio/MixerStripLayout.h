#pragma once
// Which strips of the mixer are shown and where: two strips per slot of the
// pair width, a window of consecutive strips scrolled by two buttons and a
// scroll bar; and the geometry helpers that widen, narrow, grow and shrink
// the mixer's sections.
//
// Thread: the user-interface thread.

#include "controls/kit/SctrlControl.h"

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;

/// Clamps the first visible strip and shows, hides and moves the strips.
void MixerLayoutStrips(ProjektInfo* project, int32_t pairWidth);
/// Change callbacks of the scroll buttons 503 and 504: two strips left or right.
void ScrollMixerLeft(SctrlControl* control, ProjektInfo* project, SampleInfo* track, int32_t channel,
                     int32_t subIndex, float value);
void ScrollMixerRight(SctrlControl* control, ProjektInfo* project, SampleInfo* track, int32_t channel,
                      int32_t subIndex, float value);
/// The scroll bar (502) was used: zone 0 thumb dragged to `position` (0..1),
/// 1 left of the thumb, 2 right of it.
void OnMixerScrollBar(ProjektInfo* project, int32_t zone, double position);

void ResizeMixerScrollBar(ProjektInfo* project, int32_t dx, int32_t dy, int32_t state);
void ResizeMixerTrackArea(ProjektInfo* project, int32_t dx, int32_t dy);
void MoveMixerControl(ProjektInfo* project, int32_t id, int32_t dx, int32_t dheight, int32_t state);
void GrowMixerHeight(ProjektInfo* project, int32_t dy);
void WidenMixerMaster(ProjektInfo* project, int32_t dx);
void MixerResizeAuxSection(ProjektInfo* project, int32_t rows);
void MixerResizeFxSection(ProjektInfo* project, int32_t rows);

}  // namespace vistrel
