/*
 * Moves timeline positions onto a frame, half-frame or tempo grid, or pulls them to a nearby range
 * start or object edge. The grid functions divide by the step, round the quotient with RoundToLong
 * and multiply back. The project forms of the magnetic snap gather a SnapSetup and pass it to
 * Snap, which tries range start, object edge and grid in that order. Closeness is judged in
 * pixels, so it needs a view; the frame grid needs none. The cursor steps work out a target, put
 * it on the frame grid and leave the move to MoveCursorEntry.
 */
#include "editing/Snapping.h"

#include "editing/ArrangementQueries.h"
#include "editing/Markers.h"
#include "editing/RangesTrackViews.h"
#include "editing/TimeFormats.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/VideoService.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vistrel {

namespace {

    // A double holds both limits exactly, so the comparisons below are exact.
    constexpr double kLongMax = 2147483647.0;
    constexpr double kLongMin = -2147483648.0;

    double RateOf(const ProjektInfo* project)
    {
        return project ? static_cast<double>(project->rate) : static_cast<double>(kDefaultSnapRate);
    }

    // The position a mode-1.0 snap starts from: one sample back, so that a
    // position just past a boundary is not pushed to the next one.
    double SnapOrigin(int32_t position, double mode)
    {
        // With 1764 samples per frame, position 1765 starts from 1764 and stays on that boundary;
        // unshifted, it would round up to 3528.
        return (mode == kRoundUp && position > 0) ? static_cast<double>(position) - 1.0
                                                  : static_cast<double>(position);
    }

    // The reach in samples grows as the view zooms out: at 441 samples per pixel, ten pixels are
    // 4410 samples.
    bool IsClose(const ViewSpan* view, double a, double b)
    {
        int64_t pa = 0;
        int64_t pb = 0;
        if (!view || !SampleToViewPixel(*view, a, pa) || !SampleToViewPixel(*view, b, pb))
            return false;
        // The limit itself is outside: 9 pixels apart is close, 10 is not.
        return std::llabs(pa - pb) < kSnapPixels;
    }

    // The magnetic snap; `pulled` tells whether the range start, an object
    // edge or a grid took the position (it stays false when `x` comes back
    // because nothing was close or the grid switch is off).
    double Snap(const SnapSetup& setup, double x, double mode, int32_t flags, bool& pulled)
    {
        pulled = false;
        if (setup.gridSwitch == 0)
            return x;
        // When set, a range start or an edge off the frame grid is not returned at once; it
        // replaces x, and the grid part below finishes the snap.
        bool const framesFirst = setup.smpte && setup.alwaysSnapToFrames;
        auto const timeGrid = [&](double position, double m) {
            return SnapToFrameAtRate(setup.rate, TruncToLong(position), setup.frameRate, m);
        };

        bool toGrid = false;
        // The range start wins over object edges: when it is close the edges
        // are not consulted at all.
        if (!(flags & kSnapSkipRangeStart) && IsClose(setup.view, x, setup.rangeStart)) {
            pulled = true;
            if (!framesFirst)
                return setup.rangeStart;
            // With a snapMode outside 2 to 4 this start comes back unrounded; otherwise the SMPTE
            // branch rounds it by the caller's mode.
            x = setup.rangeStart;
            toGrid = true;
        }
        if (!toGrid && !(flags & kSnapSkipObjectEdges) && setup.edgeDistance) {
            bool const exclude = !(flags & kSnapIncludeSelected);
            double const edge = x + setup.edgeDistance(TruncToLong(x), exclude);
            if (IsClose(setup.view, x, edge)) {
                pulled = true;
                // An edge already on a frame is final. With 1764 samples per frame, an edge at
                // 2000 is not, so x becomes 3528, which the SMPTE branch then keeps in every mode.
                if (!framesFirst || timeGrid(edge, kRoundNearest) == edge)
                    return edge;
                x = timeGrid(edge, kRoundUp);
            }
        }

        // Without a grid mode, x may still hold a range start or an edge taken above.
        if (setup.snapMode < 2 || setup.snapMode > 4)
            return x;
        // The frame grid applies at any distance, so this counts as a pull even without a view.
        if (setup.smpte) {
            pulled = true;
            return SnapToFrames(setup.rate, x, setup.frameRate, mode);
        }
        // Only both skip bits together turn the tempo grid off. The negated comparison also
        // rejects a not-a-number length before the division.
        if ((flags & kSnapFrameGridOnly) == kSnapFrameGridOnly || !(setup.gridLength > 0.0))
            return x;
        double const line = RoundToLong((x - setup.gridOffset) / setup.gridLength, mode) * setup.gridLength
            + setup.gridOffset;
        if (!IsClose(setup.view, x, line))
            return x;
        pulled = true;
        return line;
    }

} // namespace

int32_t TruncToLong(double x)
{
    // Not-a-number fails both range tests below and would reach the cast, whose result is then
    // undefined.
    if (std::isnan(x))
        return 0;
    if (x >= kLongMax)
        return INT32_MAX;
    if (x <= kLongMin)
        return INT32_MIN;
    return static_cast<int32_t>(x);
}

int32_t NearestLong(double x) { return TruncToLong(x + 0.5); }

int32_t RoundToLong(double x, double mode)
{
    if (std::isnan(x))
        return 0;
    // Clamped one short of the ends so that rounding away from zero still fits.
    if (x >= kLongMax)
        x = 2147483646.0;
    else if (x <= kLongMin)
        x = -2147483647.0;
    // This test has to precede the modes: 2.9999999 rounded toward zero would otherwise lose a
    // whole step and give 2, not 3.
    double const nearest = x >= 0.0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
    // Values that are integers but for the error of a division (1764 / 1764
    // after a frame-rate round trip) keep their integer in every mode.
    if (std::fabs(x - nearest) < 1e-6)
        return static_cast<int32_t>(nearest);
    if (mode == kRoundDown)
        return static_cast<int32_t>(std::trunc(x));
    // Adding a whole 1 suits only fractions, 2.3 to 3 and -2.3 to -3; integers have already
    // returned above.
    if (mode == kRoundUp)
        return static_cast<int32_t>(x >= 0.0 ? std::trunc(x + 1.0) : std::trunc(x - 1.0));
    return static_cast<int32_t>(nearest);
}

double RoundToMultiple(double x, double unit, double mode) { return unit * RoundToLong(x / unit, mode); }

int32_t RoundToMultipleInt(double x, double unit, double mode)
{
    // A fractional unit leaves a fractional product: x 3000 with unit 1001.5 gives 3 units,
    // 3004.5, and so 3005.
    return RoundToLong(RoundToMultiple(x, unit, mode), kRoundUp);
}

double SnapToFrames(double rate, double x, double frameRate, double mode)
{
    if (!(rate > 0.0) || !(frameRate > 0.0))
        return x;
    // At 44100 and 25 frames per second a frame is 1764 samples; x 4000 goes to 3528 by nearest
    // and to 5292 by kRoundUp.
    double const samplesPerFrame = rate / frameRate;
    return samplesPerFrame * RoundToLong(x / samplesPerFrame, mode);
}

double SnapToFrames(double rate, double x, double mode)
{
    return SnapToFrames(rate, x, Video().ProgramFrameRate(), mode);
}

double SnapToProjektFrames(const ProjektInfo* project, double x, double mode)
{
    return SnapToFrames(RateOf(project), x, mode);
}

int32_t SnapToFrameAtRate(double rate, int32_t position, double frameRate, double mode)
{
    // Snapping twice changes nothing even when frames are fractional. At 44100 and 29.97, frame 1
    // starts at 1471.47 and gives 1472; snapping 1472 upward starts from 1471, still short of that
    // boundary, and gives 1472 again.
    return RoundToLong(SnapToFrames(rate, SnapOrigin(position, mode), frameRate, mode), kRoundUp);
}

int32_t SnapToFrameAtRate(double rate, int32_t position, double mode)
{
    return SnapToFrameAtRate(rate, position, Video().ProgramFrameRate(), mode);
}

int32_t SnapToTimeGrid(const ProjektInfo& project, int32_t position, double mode)
{
    return SnapToFrameAtRate(RateOf(&project), position, mode);
}

int32_t SnapToFieldGrid(double rate, int32_t position, double frameRate, double mode)
{
    if (!(rate > 0.0) || !(frameRate > 0.0))
        return position;
    double const half = rate / (2.0 * frameRate);
    int32_t const k = RoundToLong(SnapOrigin(position, mode) / half, mode);
    return RoundToLong(half * k, kRoundUp);
}

int32_t SnapToFieldGrid(const ProjektInfo* project, int32_t position, double mode)
{
    return SnapToFieldGrid(RateOf(project), position, Video().ProgramFrameRate(), mode);
}

bool SampleToViewPixel(const ViewSpan& view, double s, int64_t& pixel)
{
    // The difference is taken in double because two distant 32-bit samples can overflow an integer
    // subtraction.
    double const span = static_cast<double>(view.rightSample) - view.firstSample;
    if (span == 0.0)
        return false;
    double const px = view.x + view.width * (s - view.firstSample) / span + 0.5;
    // The bound keeps the cast inside 64 bits; on failure `pixel` is left untouched.
    if (std::isnan(px) || std::fabs(px) > 9.0e18)
        return false;
    pixel = static_cast<int64_t>(px);
    return true;
}

SnapSetup SnapSetupOf(const ProjektInfo& project)
{
    SnapSetup setup;
    // The values are copied, so later changes to the project or the settings do not reach a setup
    // already made.
    setup.gridSwitch = project.gridSwitch;
    setup.snapMode = project.snapMode;
    setup.gridLength = project.gridLength;
    setup.gridOffset = project.gridOffset;
    setup.smpte = project.timeFormat == kTimeFormatSmpte;
    setup.alwaysSnapToFrames = Settings().AlwaysSnapToFrames != 0;
    setup.rangeStart = project.markedRange.start;
    setup.rate = project.rate;
    setup.frameRate = Video().ProgramFrameRate();
    return setup;
}

double SnapPosition(const SnapSetup& setup, double x, double mode, int32_t flags)
{
    bool pulled = false;
    return Snap(setup, x, mode, flags, pulled);
}

int32_t SnapToViewGrid(const SnapSetup& setup, int32_t position, double mode, int32_t flags)
{
    bool pulled = false;
    // For kRoundUp at 5000 the snap sees 4999; if nothing pulls, the caller still gets 5000.
    double const snapped = Snap(setup, SnapOrigin(position, mode), mode, flags, pulled);
    // The step back of mode 1.0 only serves a snap: a position that nothing
    // pulls stays where it is.
    return pulled ? RoundToLong(snapped, kRoundUp) : position;
}

SnapSetup SnapSetupOf(const ProjektInfo& project, const int32_t* view, ViewSpan& span)
{
    SnapSetup setup = SnapSetupOf(project);
    if (view) {
        span = ViewSpan { view[kViewLeft], view[kViewWidth], view[kViewFirstSample], view[kViewRightSample] };
        setup.view = &span;
    }
    const ProjektInfo* const p = &project;
    // The project is captured by address and searched whenever the snap asks, so it must live as
    // long as the setup.
    setup.edgeDistance = [p](int32_t position, bool excludeSelected) {
        return NearestObjectEdge(p, position, excludeSelected ? kEntrySelected : 0u);
    };
    return setup;
}

double SnapPosition(const ProjektInfo* project, const int32_t* view, double x, double mode, int32_t flags)
{
    if (!project)
        return x;
    // The setup points into this local, which lasts until the snap has returned.
    ViewSpan span;
    return SnapPosition(SnapSetupOf(*project, view, span), x, mode, flags);
}

int32_t SnapToViewGrid(
    const ProjektInfo* project, const int32_t* view, int32_t position, double mode, int32_t flags)
{
    if (!project)
        return position;
    ViewSpan span;
    return SnapToViewGrid(SnapSetupOf(*project, view, span), position, mode, flags);
}

int32_t SnapToGrid(const ProjektInfo* project, int32_t position, double mode, int32_t flags)
{
    if (!project)
        return position;
    // The cast relies on the list node's address being that of its SampleInfo. The view matters
    // only for closeness, so callers passing kSnapFrameGridOnly do not depend on it.
    const auto* first = reinterpret_cast<const SampleInfo*>(FirstNode(&project->tracks));
    return SnapToViewGrid(project, first ? first->views[0] : nullptr, position, mode, flags);
}

double GetFrameUnit(const ProjektInfo& project)
{
    SnapSetup setup = SnapSetupOf(project);
    // Only the local copy is switched to SMPTE; the project keeps its time format.
    setup.smpte = true;
    return SnapPosition(setup, 100.0, kRoundUp, kSnapFrameGridOnly);
}

double GetGridUnit(const ProjektInfo& project)
{
    // This uses the double form on purpose of its result: it takes no step back, so 1.0 rounds up
    // to a full frame, while the integer form would start from 0 and stay there.
    return SnapPosition(SnapSetupOf(project), 1.0, kRoundUp, kSnapFrameGridOnly);
}

double SamplesPerBar(const ProjektInfo* project)
{
    if (!project || !(project->tempo > 0.0))
        return 88200.0;
    // Four beats of 60 seconds make the 240; 44100 at tempo 120 gives 88200, the same as the
    // fallback.
    return project->rate * 240.0 / project->tempo;
}

double GetGridFactor(const ProjektInfo& project)
{
    if (project.gridSwitch == 0)
        return 1.0;
    // Unlike GetFrameUnit, this path does not look at snapMode; the grid switch alone decides.
    if (project.timeFormat == kTimeFormatSmpte)
        return SnapToProjektFrames(&project, 100.0, kRoundUp);
    if (project.timeFormat == kTimeFormatBarsBeats && project.gridDivision != 0)
        return SamplesPerBar(&project) / project.gridDivision;
    return 1.0;
}

double GetSnapUnit(const ProjektInfo* project, int32_t type)
{
    if (!project)
        return 0.0;
    if (type == kSnapUnitRaster)
        return GetFrameUnit(*project);
    // FIXME: the ruler types measure the ruler of the project's view window,
    // which the arranger view provides; until it does no project has one.
    return GetGridUnit(*project);
}

void StepCursorOnGrid(ProjektInfo* project, const char* name, int32_t steps, double unit,
    int32_t marginPercent, bool keepRange, bool extend)
{
    // The negated test also stops a not-a-number unit, and a tiny one before it becomes a divisor.
    if (!project || !(std::fabs(unit) >= 0.001))
        return;
    const PlayListEntry* marker = FindCursorEntry(project, name);
    if (!marker)
        return;
    int32_t const position = marker->start;
    // The sum is formed in double, so a large step count cannot overflow. Marker 5000, unit 1764
    // and one step give 3 + 1 = 4 and the target 7056.
    double const k = double(RoundToLong(position / unit, kRoundNearest)) + steps;
    int32_t target = RoundToMultipleInt(k * unit, unit, kRoundNearest);
    // This is one frame, such as 1764, on an active frame grid, and 100 when no grid applies.
    int32_t const tolerance = SnapToGrid(project, 100, kRoundUp, kSnapFrameGridOnly);
    // A step shorter than the grid would snap back onto the marker: it goes
    // to the grid place in its own direction.
    double mode = kRoundNearest;
    // Marker 3528 with unit 100 and one step targets 3600. Nearest would return to 3528; rounding
    // up reaches 5292. With zero steps the marker just settles on the nearest grid place.
    if (steps != 0 && std::llabs(int64_t(target) - position) < tolerance)
        mode = target > position ? kRoundUp : kRoundDown;
    target = std::max(SnapToGrid(project, target, mode, kSnapFrameGridOnly), 0);
    MoveCursorEntry(project, name, target, marginPercent, keepRange, extend);
}

void StepCursorByRaster(ProjektInfo* project, const char* name, int32_t steps, int32_t marginPercent)
{
    // A null project yields unit 0 here, and StepCursorOnGrid returns on it. The three ruler steps
    // below rely on the same guard.
    StepCursorOnGrid(
        project, name, steps, GetSnapUnit(project, kSnapUnitRaster), marginPercent, false, false);
}

void StepCursorByRulerFine(ProjektInfo* project, const char* name, int32_t steps, int32_t marginPercent)
{
    StepCursorOnGrid(
        project, name, steps, GetSnapUnit(project, kSnapUnitRulerFine), marginPercent, false, false);
}

void StepCursorByRulerStep(ProjektInfo* project, const char* name, int32_t steps, int32_t marginPercent)
{
    StepCursorOnGrid(
        project, name, steps, GetSnapUnit(project, kSnapUnitRulerStep), marginPercent, false, false);
}

void StepCursorByRulerUnit(ProjektInfo* project, const char* name, int32_t steps, int32_t marginPercent)
{
    StepCursorOnGrid(
        project, name, steps, GetSnapUnit(project, kSnapUnitRulerLabel), marginPercent, false, false);
}

} // namespace vistrel
