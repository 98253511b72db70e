/*
 * Converts between an object's stored volume and a height on its volume line, with 65535 standing
 * for unity. Both directions take top, middle and bottom from GetVolumeLineBounds and then ask
 * UsesLogVolumeLine which scale applies. Their formulas have to change together, or a stored
 * volume would be drawn at another height than the one it came from. Only LineYToVolume writes to
 * the object.
 */
#include "shell/arranger/VolumeLine.h"

#include "editing/Snapping.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "shell/arranger/ArrangerFlags.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {
    int32_t NearestVolume(double x) { return RoundToLong(x, 0.5); }
}

bool GetVolumeLineBounds(VolumeLineBounds& out, const PlayListEntry* object, const SampleInfo* track,
    const ViewRegion& view, const ProjektInfo* project)
{
    ViewRegion r;
    if (!object
        || !CalcViewRegion(r, view, object, track, project, kRegionContent, kRegionRelativeToView, kRegionNoVolume))
        return false;
    out.top = r.top;
    out.bottom = r.top + r.height;
    // Half the range is added to the bottom value, so a range that is not centred on zero gets its
    // own middle: 300 down to 100 gives 100 + 100 = 200.
    const int32_t mid = NearestVolume((double(r.topValue) - r.bottomValue) / 2) + r.bottomValue;
    out.mid = RegionValueToY(r, mid);
    return true;
}

bool UsesLogVolumeLine(const PlayListEntry* object)
{
    const int32_t flags = SourceFlags(object);
    if (!(Settings().Flags2 & kFlags2LogVolumeLine) || !(flags & kLogLineSourceFlags))
        return false;
    if ((Settings().ArrangerModeFlags & kArrangerPanLine) && ObjectModeField(object) != 1)
        return (flags & kSampleMidi) != 0;
    return true;
}

int32_t VolumeToLineY(const PlayListEntry* object, const SampleInfo* track, const ViewRegion& view,
    const ProjektInfo* project)
{
    VolumeLineBounds b;
    if (!GetVolumeLineBounds(b, object, track, view, project))
        return 0;
    const double v = object->volume / 65535.0;
    if (UsesLogVolumeLine(object)) {
        // With top 0, middle 50 and bottom 100, v = 2 is about 6.02 dB and lands at 50 - 30 = 20,
        // while v = 0.5 takes the linear part below and lands at 75.
        if (v > 1.0)
            return b.mid + NearestVolume(20.0 * std::log10(v) / 10.0 * (b.top - b.mid));
        return b.bottom + NearestVolume(v * (b.mid - b.bottom));
    }
    return b.bottom + NearestVolume(v * (b.top - b.bottom));
}

int32_t VolumeLineOffset(const PlayListEntry* object, const SampleInfo* track, const ViewRegion& view,
    const ProjektInfo* project)
{
    const int32_t y = VolumeToLineY(object, track, view, project);
    if (!(SourceFlags(object) & kAudioSourceFlags))
        return y;
    // Above unity the factor would turn negative, hence the 0 there.
    if (object->volume < 0xFFFF)
        return NearestVolume((1.0 - object->volume / 65535.0) * y);
    return 0;
}

int32_t LineYToVolume(PlayListEntry* object, const SampleInfo* track, const ViewRegion& view,
    const ProjektInfo* project, int32_t y)
{
    VolumeLineBounds b;
    if (!object || !GetVolumeLineBounds(b, object, track, view, project))
        return object ? object->volume : 0;
    double v = 0.0;
    if (UsesLogVolumeLine(object)) {
        // Inverse of the decibel branch: y = 20 with middle 50 and top 0 gives d = 6 and v near
        // 1.995.
        if (y < b.mid && b.top != b.mid) {
            const double d = 10.0 * (double(y) - b.mid) / (double(b.top) - b.mid);
            v = std::pow(10.0, d / 20.0);
        } else if (b.mid != b.bottom) {
            v = (double(std::min(y, b.bottom)) - b.bottom) / (double(b.mid) - b.bottom);
        }
    } else if (b.top != b.bottom) {
        v = (double(std::min(y, b.bottom)) - b.bottom) / (double(b.top) - b.bottom);
    }
    object->volume = NearestVolume(v * 0xFFFF);
    return object->volume;
}

} // namespace vistrel
