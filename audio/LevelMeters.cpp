/*
 * Feeds the mixer's meters from peak events and lets them fall on a timer. PushMixerPeak only
 * raises the levels in the meter records; DecayMixerMeters then lowers them once per tick and
 * copies the result to the controls, so several peaks between two ticks show as the largest one.
 * Thresholds come from the fader taper, which spaces the segments like fader travel. LayoutMeter
 * and ResetMeter must have set a record's thresholds and decay before levels are fed to it.
 */
#include "audio/LevelMeters.h"

#include "audio/FaderTaper.h"
#include "audio/MixerTree.h"
#include "audio/MixerWindow.h"
#include "audio/PeakMetering.h"
#include "audio/PlaybackUnit.h"
#include "audio/RecordingUnit.h"
#include "controls/kit/SctrlPaint.h"
#include "controls/kit/SctrlTree.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vistrel {

namespace {

    constexpr win::COLORREF Rgb(int r, int g, int b) { return win::COLORREF(r | g << 8 | b << 16); }
    constexpr double kDecay = 0.9;
    constexpr uint32_t kOptionMeterRecordingTracks = 0x8;
    constexpr int32_t kTrackRecordMarks = 0x100 | 0x10000000;

    // True only while a recording is active, the track carries one of the record marks and the
    // option bit is clear. Such a strip takes no peaks and does not decay either, so its meter
    // stands still.
    bool SkippedWhileRecording(const SampleInfo& track)
    {
        return TheRecordingState().recordingActive && (track.trackFlags & kTrackRecordMarks)
            && !(uint32_t(Settings().Flags) & kOptionMeterRecordingTracks);
    }

    void Raise(MeterRecord& record, int32_t value)
    {
        record.value = std::max(record.value, value);
        UpdateMeterHold(record);
    }

    // The type is checked before the cast; a missing control or one of another type gives null,
    // which the callers accept.
    SctrlMeter* MeterControl(SctrlControl* tree, int32_t id, int32_t sub)
    {
        SctrlControl* c = SctrlFind(tree, id, -1, sub);
        return c && c->type == kSctrlMeter ? static_cast<SctrlMeter*>(c) : nullptr;
    }

} // namespace

int32_t MixerMeterThreshold(int index)
{
    if (index <= 0)
        return 0;
    if (index == 18)
        return 65534;
    if (index >= 19)
        return 66000;
    // Spreads segments 1 to 17 evenly over fader travel, with 32768 as 0 dB. Segment 1 sits at -70
    // dB, threshold 10; segment 17 at position 16/17, about +4.2 dB, threshold near 53200.
    const float x = float((index - 1) / 17.0 * DbToFaderPos(6));
    const double dB = FaderPosToDb(x);
    return int32_t(std::trunc(32768 * std::pow(10.0, dB / 20)));
}

void LayoutMeter(MeterRecord& record, int32_t x, int32_t y, int32_t width, int32_t height, int32_t flags)
{
    // An x of -1 keeps the geometry and renews only colours and thresholds.
    if (x != -1) {
        record.x = x;
        record.y = y;
        record.width = width;
        record.height = height;
        record.style = flags;
        const int32_t pitch = height / kMeterSegments + 1;
        // Runs from the top segment down while `n` counts the rows. A height of 100 gives a pitch
        // of 6: segment 19 starts at y - 3, segment 0 at y + 111, each 5 pixels high with a gap of
        // 1.
        for (int i = kMeterSegments - 1, n = 0; i >= 0; --i, ++n) {
            MeterSegment& s = record.segments[i];
            const int32_t top = y - 3 + n * pitch;
            s.rect = win::RECT { x + 1, top, x + width - 1, top + pitch - 1 };
            s.marker = 0;
        }
    }
    for (int i = 0; i < kMeterSegments; ++i) {
        MeterSegment& s = record.segments[i];
        s.threshold = MixerMeterThreshold(i);
        if (i <= 10) {
            s.litColour = Rgb(0, 255, 0);
            s.unlitColour = Rgb(64, 64, 64);
        } else if (i <= 17) {
            s.litColour = Rgb(255, 255, 0);
            s.unlitColour = Rgb(128, 128, 128);
        } else if (i == 18) {
            s.litColour = Rgb(255, 128, 0);
            s.unlitColour = Rgb(64, 64, 64);
        } else {
            s.litColour = (flags & kMeterClipMagenta) ? Rgb(200, 0, 100) : Rgb(255, 0, 0);
            s.unlitColour = Rgb(64, 64, 64);
        }
    }
}

void ResetMeter(MeterRecord& record, bool clearHold)
{
    record.decay = kDecay;
    record.value = 0;
    if (clearHold)
        record.hold = 0;
}

void UpdateMeterHold(MeterRecord& record)
{
    // Searches from the top, so the first match is the highest segment reached. The hold takes
    // that segment's threshold, not the level itself: a level of 50000 holds about 43800, the
    // threshold of segment 16. It falls only through ResetMeter with `clearHold`.
    for (int i = kMeterSegments - 1; i >= 0; --i)
        if (record.value >= record.segments[i].threshold) {
            record.hold = std::max(record.hold, record.segments[i].threshold);
            return;
        }
}

int32_t FeedMeter(MeterRecord& record, int32_t peak)
{
    // Without a new peak a level of 1000 falls to 900, then 810; a peak of 950 would win over the
    // 900. Truncation lets a small level reach 0.
    record.value = std::max(peak, int32_t(std::trunc(record.value * record.decay)));
    UpdateMeterHold(record);
    return record.value;
}

void UpdateMeterControl(SctrlMeter* control, MeterRecord& record)
{
    // Segment 0 has threshold 0, so silence still lights it and gives the value 0/17 = 0. The
    // value stays -1 only for a negative level.
    int highest = -1;
    for (int i = 0; i < kMeterSegments; ++i) {
        MeterSegment& s = record.segments[i];
        const bool lit = record.value >= s.threshold;
        s.state = lit ? 1 : 0;
        if (lit)
            highest = i;
    }
    if (!control)
        return;
    // Segment 17 already gives 1.0, and the two clip segments are held at 1.0 too.
    const double value = highest < 0 ? 0.0 : highest < 18 ? highest / 17.0 : 1.0;
    control->peak = std::max(control->peak, value);
    if (control->value != value) {
        control->value = value;
        SctrlRedraw(control);
    }
}

void PushMixerPeak(ProjektInfo* project, int32_t track, int32_t left, int32_t right)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!tree)
        return;
    if (track == -1) {
        Raise(tree->masterMeters[0], left);
        Raise(tree->masterMeters[1], right);
        return;
    }
    SampleInfo* record = TrackAt(project, track);
    MixerStrip* strip = MixerStripOf(project, record);
    if (!strip || !(strip->group.state & kSctrlStateVisible) || SkippedWhileRecording(*record))
        return;
    if (record->channels == 2) {
        Raise(strip->meters[0], left);
        Raise(strip->meters[1], right);
    } else {
        // A mono track has one level, shown on both meters; flag 0x1000 selects the right value as
        // its source.
        const int32_t value = (record->trackFlags & 0x1000) ? right : left;
        Raise(strip->meters[0], value);
        Raise(strip->meters[1], value);
    }
}

void DecayMixerMeters(ProjektInfo* project)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!tree || !MixerWindowExists() || project->kind != kProjektSlideshow)
        return;
    for (auto& [track, strip] : tree->strips) {
        if (SkippedWhileRecording(*track))
            continue;
        for (MeterRecord& m : strip->meters)
            m.value = int32_t(std::trunc(m.value * m.decay));
        // Hidden strips have decayed by this point, so they do not come back with an old level;
        // only the drawing is skipped.
        if (!(strip->group.state & kSctrlStateVisible))
            continue;
        for (int sub = 0; sub < 2; ++sub)
            UpdateMeterControl(MeterControl(&strip->group, 220, sub), strip->meters[sub]);
    }
    for (int sub = 0; sub < 2; ++sub) {
        MeterRecord& m = tree->masterMeters[sub];
        m.value = int32_t(std::trunc(m.value * kDecay));
        UpdateMeterControl(MeterControl(&tree->master, 221, sub), m);
    }
    const float holds[2] = { MasterPeakHoldLeftDb(), MasterPeakHoldRightDb() };
    for (int sub = 0; sub < 2; ++sub) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", double(holds[sub]));
        SctrlUpdateText(SctrlFind(&tree->master, 223, -1, sub), text, -1);
    }
}

void ResetMixerMeters(ProjektInfo* project, bool clearHold)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!tree)
        return;
    for (auto& [track, strip] : tree->strips)
        for (int sub = 0; sub < 2; ++sub) {
            ResetMeter(strip->meters[sub], clearHold);
            if (SctrlMeter* c = MeterControl(&strip->group, 220, sub)) {
                c->value = 0;
                if (clearHold)
                    c->peak = 0;
                SctrlRedraw(c);
            }
        }
    ResetMasterMeters(project, clearHold);
    // The holds return to -100 dB and the read-outs stay blank until DecayMixerMeters writes them
    // again.
    MasterPeakHoldLeftDb() = MasterPeakHoldRightDb() = -100.0f;
    for (int sub = 0; sub < 2; ++sub)
        SctrlUpdateText(SctrlFind(&tree->master, 223, -1, sub), "", -1);
}

void ResetMasterMeters(ProjektInfo* project, bool clearHold)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!tree)
        return;
    for (int sub = 0; sub < 2; ++sub) {
        // Flags 0x12 contain kMeterClipMagenta, so the master's top segment lights magenta; the -1
        // leaves the position alone.
        LayoutMeter(tree->masterMeters[sub], -1, 0, 0, 0, 0x12);
        ResetMeter(tree->masterMeters[sub], clearHold);
        if (SctrlMeter* c = MeterControl(&tree->master, 221, sub)) {
            c->value = 0;
            if (clearHold)
                c->peak = 0;
            SctrlRedraw(c);
        }
    }
}

}  // namespace vistrel
