#pragma once
// The level meters of the mixer: two per strip and two for the master, each
// a 20-segment meter record (the record displays' record) that quantises
// the level, keeps a peak hold and decays by 10 % per timer tick. The play
// display hands them the due peak events while a slideshow plays.
//
// Thread: the user-interface thread.

#include "audio/RecordDisplays.h"

namespace vistrel {

struct ProjektInfo;
struct SctrlMeter;

/// One 20-segment meter (segment 0 at the bottom), its level, hold and decay.
using MeterRecord = RecordLevelMeter;

/// Layout flag: the top segment lights in 200,0,100 instead of red.
constexpr int32_t kMeterClipMagenta = 0x10;

/// The peak value from which segment `index` of a mixer meter lights.
int32_t MixerMeterThreshold(int index);

/// Colours and thresholds; with x != -1 also the geometry (segment 19 from
/// y - 3 downwards, height / 20 + 1 pixels each).
void LayoutMeter(MeterRecord& record, int32_t x, int32_t y, int32_t width, int32_t height, int32_t flags);
/// Decay 0.9, level 0, and hold 0 with `clearHold`.
void ResetMeter(MeterRecord& record, bool clearHold);
/// level = max(peak, trunc(level x decay)); the hold follows; the level.
int32_t FeedMeter(MeterRecord& record, int32_t peak);
/// Raises the hold to the highest threshold not above the level.
void UpdateMeterHold(MeterRecord& record);
/// Lights and darkens the segments by the level; the meter control's value
/// (highest lit segment / 17, or 1.0 for a clip) and its hold follow and it
/// is redrawn when the value changed.
void UpdateMeterControl(SctrlMeter* control, MeterRecord& record);

/// A due peak event: track -1 is the master.
void PushMixerPeak(ProjektInfo* project, int32_t track, int32_t left, int32_t right);
/// Once per timer tick after the events: levels decay and the controls follow.
void DecayMixerMeters(ProjektInfo* project);
/// At the end of playback: every meter and its control to 0 (and the holds
/// with `clearHold`), the peak displays emptied.
void ResetMixerMeters(ProjektInfo* project, bool clearHold);
void ResetMasterMeters(ProjektInfo* project, bool clearHold);

}  // namespace vistrel
