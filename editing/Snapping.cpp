#include "editing/Snapping.h"

#include "editing/TimeFormats.h"
#include "engine/ProgramSettings.h"
#include "engine/ProjektInfo.h"

#include <cmath>
#include <cstdlib>

namespace vistrel {

namespace {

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
        return (mode == kRoundUp && position > 0) ? static_cast<double>(position) - 1.0
                                                  : static_cast<double>(position);
    }

    bool IsClose(const ViewSpan* view, double a, double b)
    {
        int64_t pa = 0;
        int64_t pb = 0;
        if (!view || !SampleToViewPixel(*view, a, pa) || !SampleToViewPixel(*view, b, pb))
            return false;
        return std::llabs(pa - pb) < kSnapPixels;
    }

} // namespace

int32_t TruncToLong(double x)
{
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
    double const nearest = x >= 0.0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
    // Values that are integers but for the error of a division (1764 / 1764
    // after a frame-rate round trip) keep their integer in every mode.
    if (std::fabs(x - nearest) < 1e-6)
        return static_cast<int32_t>(nearest);
    if (mode == kRoundDown)
        return static_cast<int32_t>(std::trunc(x));
    if (mode == kRoundUp)
        return static_cast<int32_t>(x >= 0.0 ? std::trunc(x + 1.0) : std::trunc(x - 1.0));
    return static_cast<int32_t>(nearest);
}

double RoundToMultiple(double x, double unit, double mode) { return unit * RoundToLong(x / unit, mode); }

int32_t RoundToMultipleInt(double x, double unit, double mode)
{
    return RoundToLong(RoundToMultiple(x, unit, mode), kRoundUp);
}

double SnapToFrames(double rate, double x, double frameRate, double mode)
{
    if (!(rate > 0.0) || !(frameRate > 0.0))
        return x;
    double const samplesPerFrame = rate / frameRate;
    return samplesPerFrame * RoundToLong(x / samplesPerFrame, mode);
}

double SnapToFrames(double rate, double x, double mode)
{
    return SnapToFrames(rate, x, ProgramClockValues().frameRate, mode);
}

double SnapToProjektFrames(const ProjektInfo* project, double x, double mode)
{
    return SnapToFrames(RateOf(project), x, mode);
}

int32_t SnapToFrameAtRate(double rate, int32_t position, double frameRate, double mode)
{
    return RoundToLong(SnapToFrames(rate, SnapOrigin(position, mode), frameRate, mode), kRoundUp);
}

int32_t SnapToFrameAtRate(double rate, int32_t position, double mode)
{
    return SnapToFrameAtRate(rate, position, ProgramClockValues().frameRate, mode);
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
    return SnapToFieldGrid(RateOf(project), position, ProgramClockValues().frameRate, mode);
}

bool SampleToViewPixel(const ViewSpan& view, double s, int64_t& pixel)
{
    double const span = static_cast<double>(view.rightSample) - view.firstSample;
    if (span == 0.0)
        return false;
    double const px = view.x + view.width * (s - view.firstSample) / span + 0.5;
    if (std::isnan(px) || std::fabs(px) > 9.0e18)
        return false;
    pixel = static_cast<int64_t>(px);
    return true;
}

SnapSetup SnapSetupOf(const ProjektInfo& project)
{
    SnapSetup setup;
    setup.gridSwitch = project.gridSwitch;
    setup.snapMode = project.snapMode;
    setup.gridLength = project.gridLength;
    setup.gridOffset = project.gridOffset;
    setup.smpte = project.timeFormat == kTimeFormatSmpte;
    setup.alwaysSnapToFrames = Settings().AlwaysSnapToFrames != 0;
    setup.rangeStart = project.markedRange.start;
    setup.rate = project.rate;
    setup.frameRate = ProgramClockValues().frameRate;
    return setup;
}

double SnapPosition(const SnapSetup& setup, double x, double mode, int32_t flags)
{
    if (setup.gridSwitch == 0)
        return x;
    bool const framesFirst = setup.smpte && setup.alwaysSnapToFrames;
    auto const timeGrid = [&](double position, double m) {
        return SnapToFrameAtRate(setup.rate, TruncToLong(position), setup.frameRate, m);
    };

    bool toGrid = false;
    // The range start wins over object edges: when it is close the edges are
    // not consulted at all.
    if (!(flags & kSnapSkipRangeStart) && IsClose(setup.view, x, setup.rangeStart)) {
        if (!framesFirst)
            return setup.rangeStart;
        x = setup.rangeStart;
        toGrid = true;
    }
    if (!toGrid && !(flags & kSnapSkipObjectEdges) && setup.edgeDistance) {
        bool const exclude = !(flags & kSnapIncludeSelected);
        double const edge = x + setup.edgeDistance(TruncToLong(x), exclude);
        if (IsClose(setup.view, x, edge)) {
            if (!framesFirst || timeGrid(edge, kRoundNearest) == edge)
                return edge;
            x = timeGrid(edge, kRoundUp);
        }
    }

    if (setup.snapMode < 2 || setup.snapMode > 4)
        return x;
    if (setup.smpte)
        return SnapToFrames(setup.rate, x, setup.frameRate, mode);
    if ((flags & kSnapFrameGridOnly) == kSnapFrameGridOnly)
        return x;
    if (!(setup.gridLength > 0.0))
        return x;
    double const line
        = RoundToLong((x - setup.gridOffset) / setup.gridLength, mode) * setup.gridLength + setup.gridOffset;
    return IsClose(setup.view, x, line) ? line : x;
}

int32_t SnapToViewGrid(const SnapSetup& setup, int32_t position, double mode, int32_t flags)
{
    return RoundToLong(SnapPosition(setup, SnapOrigin(position, mode), mode, flags), kRoundUp);
}

double GetFrameUnit(const ProjektInfo& project)
{
    SnapSetup setup = SnapSetupOf(project);
    setup.smpte = true;
    return SnapPosition(setup, 100.0, kRoundUp, kSnapFrameGridOnly);
}

double GetGridUnit(const ProjektInfo& project)
{
    return SnapPosition(SnapSetupOf(project), 1.0, kRoundUp, kSnapFrameGridOnly);
}

double SamplesPerBar(const ProjektInfo* project)
{
    if (!project || !(project->tempo > 0.0))
        return 88200.0;
    return project->rate * 240.0 / project->tempo;
}

double GetGridFactor(const ProjektInfo& project)
{
    if (project.gridSwitch == 0)
        return 1.0;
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

} // namespace vistrel
