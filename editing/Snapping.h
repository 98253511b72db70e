#pragma once
// The one rounding rule of every timeline position, the video frame grid, the
// tempo grid and the magnetic snap of a position in a track view.
//
// Rounding modes are doubles: exactly 0.0 rounds toward zero, exactly 1.0 away
// from zero, any other value (0.5 by convention) to the nearest integer.
//
// Everything here is arithmetic: nothing allocates, loads a page or draws.
// Thread: any for the pure functions over plain values; the functions that
// read a project or the program-wide values run on the user-interface thread.

#include <cstdint>
#include <functional>

namespace vistrel {

struct ProjektInfo;

/// Rounding modes (any other value rounds to nearest).
constexpr double kRoundDown = 0.0; ///< toward zero
constexpr double kRoundUp = 1.0; ///< away from zero
constexpr double kRoundNearest = 0.5;

/// Snap flags.
constexpr int32_t kSnapIncludeSelected = 0x1; ///< selected and dragged objects attract too
constexpr int32_t kSnapSkipRangeStart = 0x2;
constexpr int32_t kSnapSkipObjectEdges = 0x4;
/// Both skips together also skip the tempo grid: only the frame grid remains.
constexpr int32_t kSnapFrameGridOnly = kSnapSkipRangeStart | kSnapSkipObjectEdges;

/// Pixels within which two positions attract each other.
constexpr int32_t kSnapPixels = 10;
/// Sample rate used where no project is given.
constexpr int32_t kDefaultSnapRate = 44100;

/// `x` truncated toward zero into the signed 32-bit range (values beyond it
/// are clamped; not-a-number gives 0).
int32_t TruncToLong(double x);

/// trunc(x + 0.5) into the signed 32-bit range: the "nearest" of the position
/// formats (halves of negative values go toward zero).
int32_t NearestLong(double x);

/// Rounds `x` to an integer by `mode`. First x >= 2147483647 becomes
/// 2147483646 and x <= -2147483648 becomes -2147483647; a value within 1e-6
/// of its nearest integer (halves away from zero) gives that integer whatever
/// the mode. Not-a-number gives 0.
int32_t RoundToLong(double x, double mode);

/// unit x RoundToLong(x / unit, mode).
double RoundToMultiple(double x, double unit, double mode);

/// RoundToLong(RoundToMultiple(x, unit, mode), 1.0).
int32_t RoundToMultipleInt(double x, double unit, double mode);

/// `x` on the frame grid of `rate` samples per second at `frameRate` frames
/// per second: spf x RoundToLong(x / spf, mode) with spf = rate / frameRate.
/// A rate or frame rate of 0 or less has no grid: `x` comes back.
double SnapToFrames(double rate, double x, double frameRate, double mode);

/// The same at the program's frame rate.
double SnapToFrames(double rate, double x, double mode);

/// `SnapToFrames` with the project's rate (44100 without a project).
double SnapToProjektFrames(const ProjektInfo* project, double x, double mode);

/// Integer position on the frame grid of `rate` at `frameRate`:
/// RoundToLong(SnapToFrames(...), 1.0). With mode exactly 1.0 and a position
/// above 0, position - 1 is snapped instead, so that a position one sample
/// past a frame boundary stays on that boundary.
int32_t SnapToFrameAtRate(double rate, int32_t position, double frameRate, double mode);

/// The same at the program's frame rate.
int32_t SnapToFrameAtRate(double rate, int32_t position, double mode);

/// `SnapToFrameAtRate` with the project's rate and the program's frame rate.
int32_t SnapToTimeGrid(const ProjektInfo& project, int32_t position, double mode);

/// Integer position on the half-frame grid (rate / (2 x frame rate)), with
/// the same rule for mode 1.0 as `SnapToFrameAtRate`.
int32_t SnapToFieldGrid(double rate, int32_t position, double frameRate, double mode);

/// The same with the project's rate (44100 without a project) and the
/// program's frame rate.
int32_t SnapToFieldGrid(const ProjektInfo* project, int32_t position, double mode);

/// The pixel span of a track view (words 0, 2, 6 and 7 of its view record).
struct ViewSpan {
    int32_t x = 0; ///< left edge in the view window, pixels
    int32_t width = 0; ///< pixels
    int32_t firstSample = 0; ///< sample at the left edge
    int32_t rightSample = 0; ///< sample at the right edge
};

/// Pixel of sample `s` in `view`: trunc(x + width x (s - first) / (right -
/// first) + 0.5), not clamped to the view. A view without a sample span
/// (right = first) gives no pixel: nothing is close in it.
bool SampleToViewPixel(const ViewSpan& view, double s, int64_t& pixel);

/// Everything the magnetic snap reads, gathered from a project, a view and
/// the program-wide values.
struct SnapSetup {
    int32_t gridSwitch = 0; ///< 0: no snapping at all
    int32_t snapMode = 0; ///< 2, 3 and 4 add the grid
    double gridLength = 0.0; ///< samples per grid step
    int32_t gridOffset = 0; ///< position of grid line 0
    bool smpte = false; ///< time format 3: the frame grid is the grid
    bool alwaysSnapToFrames = true; ///< "AlwaysSnapToFrames" of section "Special"
    int32_t rangeStart = 0; ///< start of the marked range
    double rate = kDefaultSnapRate; ///< samples per second
    double frameRate = 25.0; ///< the program's frame rate
    const ViewSpan* view = nullptr; ///< without a view nothing is close
    /// Signed distance from a position to the nearest object edge; the switch
    /// leaves out selected and dragged objects. Empty: no object attracts.
    std::function<int32_t(int32_t position, bool excludeSelected)> edgeDistance;
};

/// The setup of `project` without a view and without object edges (enough
/// for snapping with `kSnapFrameGridOnly`). Reads the program's frame rate
/// and "AlwaysSnapToFrames".
SnapSetup SnapSetupOf(const ProjektInfo& project);

/// The magnetic snap of `x`: to the range start when close, else to the
/// nearest object edge when close, else to the grid (the frame grid in SMPTE
/// format, else the tempo grid when close); `x` when nothing applies or the
/// grid switch is off. Flags: kSnap*. Close means less than 10 pixels apart
/// in the setup's view.
double SnapPosition(const SnapSetup& setup, double x, double mode, int32_t flags);

/// RoundToLong(SnapPosition(...), 1.0); with mode exactly 1.0 and a position
/// above 0, position - 1 is snapped instead. When nothing pulls the position
/// (the grid switch is off, or no range start, edge or grid line is close)
/// the position comes back as it is.
int32_t SnapToViewGrid(const SnapSetup& setup, int32_t position, double mode, int32_t flags);

/// The setup of `project` seen in the track view record `view` (words
/// kViewLeft, kViewWidth, kViewFirstSample and kViewRightSample of
/// "editing/RangesTrackViews.h"), with the object edges of all its tracks
/// (NearestObjectEdge; excluded objects are the selected ones and those
/// dragged with them). `span` receives the view's pixel span and must
/// outlive the setup; a null view leaves the setup without a view.
SnapSetup SnapSetupOf(const ProjektInfo& project, const int32_t* view, ViewSpan& span);

/// The magnetic snap of `x` in `project` seen in the view record `view`
/// (null: no view, so only the frame grid of the SMPTE format applies). No
/// project: `x`.
double SnapPosition(const ProjektInfo* project, const int32_t* view, double x, double mode, int32_t flags);

/// The integer form of the project snap, with the rules of the setup form.
/// No project: `position`.
int32_t SnapToViewGrid(
    const ProjektInfo* project, const int32_t* view, int32_t position, double mode, int32_t flags);

/// SnapToViewGrid in the first view of the project's first track (without a
/// view when the project has no track).
int32_t SnapToGrid(const ProjektInfo* project, int32_t position, double mode, int32_t flags);

/// The snap of 100 samples with the time format taken as SMPTE, mode 1.0,
/// frame grid only: one frame length when grid snapping is on and a frame
/// spans at least 100 samples, else 100.
double GetFrameUnit(const ProjektInfo& project);

/// The snap of 1 sample in the project's own format, mode 1.0, frame grid
/// only: one frame length in SMPTE format with grid snapping on, else 1.
double GetGridUnit(const ProjektInfo& project);

/// Samples of a 4/4 bar: rate x 240 / tempo; 88200 without a project or
/// without a tempo.
double SamplesPerBar(const ProjektInfo* project);

/// The grid factor: 1.0 with the grid switch off; the frame length in SMPTE
/// format (SnapToProjektFrames(100, 1.0)); in bars and beats format the
/// samples of a bar / grid division (1.0 without a division); else 1.0.
double GetGridFactor(const ProjektInfo& project);

/// Unit types of `GetSnapUnit`.
constexpr int32_t kSnapUnitRaster = 2;
constexpr int32_t kSnapUnitRulerFine = 4;
constexpr int32_t kSnapUnitRulerStep = 5;
constexpr int32_t kSnapUnitRulerLabel = 6;

/// Samples of one step of `type`: 0 without a project; type 2 the frame
/// unit. The ruler types 4 to 6 measure the ruler of a view window; a
/// project without a view window (every project until the arranger view
/// exists) gives the grid unit for them.
double GetSnapUnit(const ProjektInfo* project, int32_t type);

/// Steps the marker `name` by `steps` units of `unit` samples: from the unit
/// nearest the marker to k = that + steps, the target k x unit on the
/// project's grid (SnapToGrid, frame grid only). A target less than the
/// snapping tolerance (the snap of 100 samples rounded up) away from the
/// marker is snapped in the direction of the step, so that a step is not
/// lost to the grid; else to the nearest grid place. A negative target
/// becomes 0. The marker then moves with MoveCursorEntry ("editing/Markers.h")
/// with the margin, keep-range and extend switches, so nothing moves without
/// the project's view window. Nothing for a null project, a missing marker
/// or a unit below 0.001 in magnitude.
void StepCursorOnGrid(ProjektInfo* project, const char* name, int32_t steps, double unit,
    int32_t marginPercent, bool keepRange, bool extend);

/// StepCursorOnGrid by one unit of GetSnapUnit type 2, 4, 5 and 6, without
/// keeping the range and without extending the project.
void StepCursorByRaster(ProjektInfo* project, const char* name, int32_t steps, int32_t marginPercent);
void StepCursorByRulerFine(ProjektInfo* project, const char* name, int32_t steps, int32_t marginPercent);
void StepCursorByRulerStep(ProjektInfo* project, const char* name, int32_t steps, int32_t marginPercent);
void StepCursorByRulerUnit(ProjektInfo* project, const char* name, int32_t steps, int32_t marginPercent);

} // namespace vistrel
