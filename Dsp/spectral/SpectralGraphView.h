#pragma once
// The geometry of the spectral editor's filter graph: where a bin, a gain
// and an analysis level lie in the graph rectangle (and back), from the
// settings' zoom, scroll and axes, and the freehand stroke that the user
// draws into it and that becomes the gain curve ("Filter") or the target
// spectrum ("Direct/  Match") of the current curve set.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <utility>
#include <vector>

namespace vistrel {

/// The view values a paint derives from the settings.
struct SpectralGraphView {
    int32_t L = 0, T = 0, R = 0, B = 0;
    int32_t curveSize = 0; ///< Nb
    bool logFrequency = true;
    double first = 0.0, last = 0.0, visible = 0.0; ///< bins
    bool logLevel = true;
    double levelA = 0.0, levelC = 0.0, levelD = 0.0, levelZoom = 1.0;
    double y0 = 0.0; ///< y of 0 dB on the gain axis
    double pixelsPerDb = 1.0;
};

/// The view of the graph rectangle for the current settings, curve size
/// and analysis range.
SpectralGraphView ComputeSpectralGraphView(int32_t left, int32_t top, int32_t right, int32_t bottom);

double BinToX(const SpectralGraphView& v, double bin);
double XToBin(const SpectralGraphView& v, double x);
double GainToY(const SpectralGraphView& v, double gain);
double YToGain(const SpectralGraphView& v, double y);
double LevelToY(const SpectralGraphView& v, double level);
double YToLevel(const SpectralGraphView& v, double y);

/// One freehand stroke: y per client column (0 = no point).
struct FreehandStroke {
    std::vector<float> columns = std::vector<float>(1000, 0.0f);
    bool drawing = false;
    bool havePrevious = false;
    int32_t previousX = 0;
    float previousY = 0.0f;
};

/// Clears the columns.
void ClearDrawBuffer(FreehandStroke& stroke);
/// Stores the point (strictly inside the graph) and fills the columns
/// from the previous point with a straight line; gives the columns touched
/// (first, last), or (-1, -1) when nothing was stored.
std::pair<int32_t, int32_t> FreehandDrawMove(FreehandStroke& stroke, const SpectralGraphView& v, int32_t x, int32_t y);
/// The column spans (x0, x1, inclusive) to repaint after a stroke segment
/// from column `previousX` to `x`: on the logarithmic axis with at least 300
/// visible bins, a segment right of 62.5 % of R only around itself (20
/// columns either side), otherwise from L to 0.625 R + 30, a segment that
/// crosses that line both; on the linear axis with at least 200 visible bins
/// 10 columns behind and ahead when drawing to the right, 30 when drawing to
/// the left; with fewer visible bins the whole graph. Spans stay within
/// L .. R.
std::vector<std::pair<int32_t, int32_t>> StrokeRepaintSpans(const SpectralGraphView& v, int32_t previousX, int32_t x);

/// Writes the stored columns into the current set's gain and target (or
/// target and gain in Edit_Mode 3).
void TransferDrawnCurve(const FreehandStroke& stroke, const SpectralGraphView& v);

} // namespace vistrel
