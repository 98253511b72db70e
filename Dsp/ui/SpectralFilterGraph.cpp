/*
 * Paints the spectral editor's curves and turns mouse drags into curve edits. A press clears the
 * stroke buffer and draws the first segment; moves and the release add more through DrawSegment,
 * which transfers the drawn columns to the curve, keeps the last point for the next segment and
 * requests a repaint of the touched spans. paintEvent then walks only the bins near the clipped
 * area. While the shared editor state has no curves allocated, only ground and frame are painted
 * and no segment is drawn.
 */
#include "Dsp/ui/SpectralFilterGraph.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "Dsp/spectral/SpectralEditSettings.h"

namespace vistrel {

namespace {

    constexpr int kMargin = 2;

    enum class Curve { Analysis, Gain, Target };

    struct CurveStyle {
        QColor colour;
        int width;
    };

    // The pen of a curve kind of set `mode` (1 static, 2 start, 3 end);
    // the gain curve being edited is drawn 2 pixels wide.
    CurveStyle StyleOf(Curve curve, int mode, int editedMode)
    {
        if (mode == 1) {
            switch (curve) {
            case Curve::Analysis:
                return { QColor(255, 0, 0), 1 };
            case Curve::Gain:
                return { QColor(255, 0, 0), 2 };
            default:
                return { QColor(0, 198, 0), 1 };
            }
        }
        bool const start = mode == 2;
        switch (curve) {
        case Curve::Analysis:
            return { QColor(0, 0, 0), 1 };
        case Curve::Target:
            return { start ? QColor(92, 198, 0) : QColor(0, 198, 92), 1 };
        default:
            return { start ? QColor(202, 0, 0) : QColor(0, 0, 202), editedMode == mode ? 2 : 1 };
        }
    }

} // namespace

SpectralFilterGraph::SpectralFilterGraph(QWidget* parent)
    : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is held.
    setMouseTracking(false);
    setMinimumSize(300, 160);
    setMaximumWidth(990);
    // Qt does not erase the background of an opaque widget, so paintEvent has to fill the whole
    // dirty area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

SpectralGraphView SpectralFilterGraph::CurrentView() const
{
    // The right and bottom bounds are the last pixels inside the margin: a width of 300 gives
    // columns 2 to 297.
    return ComputeSpectralGraphView(kMargin, kMargin, width() - 1 - kMargin, height() - 1 - kMargin);
}

void SpectralFilterGraph::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    QColor const ground(120, 125, 135);
    // A stroke repaints only the columns it touched (the painter is clipped
    // to them); the curves are walked only over the bins there.
    QRect const area = event->rect();
    painter.fillRect(area, ground);
    painter.setPen(QColor(192, 192, 192));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    m_view = CurrentView();
    SpectralEditorState& editor = SpectralEditor();
    if (!editor.curvesAllocated) {
        SnapshotSpectralSettings();
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    const SpectralEditSettings& s = editor.settings;
    // The 0 dB line of the gain axis.
    painter.setPen(QPen(QColor(192, 192, 192), 1, Qt::DotLine));
    painter.drawLine(m_view.L, int(m_view.y0), m_view.R, int(m_view.y0));

    // The order of the kinds is the paint order. Later curves cover earlier ones, so the gain
    // curve comes last wherever it is shown.
    std::vector<Curve> kinds;
    switch (s.Edit_Mode) {
    case 1:
        kinds = { Curve::Analysis };
        break;
    case 3:
        kinds = s.Number_Figures == 1 ? std::vector<Curve> { Curve::Target, Curve::Gain }
                                      : std::vector<Curve> { Curve::Analysis, Curve::Target, Curve::Gain };
        break;
    default:
        kinds = s.Number_Figures == 1   ? std::vector<Curve> { Curve::Gain }
            : s.Number_Figures == 2     ? std::vector<Curve> { Curve::Target }
                                        : std::vector<Curve> { Curve::Analysis, Curve::Target };
        break;
    }
    // Mode 1 shows the static set alone; any other mode shows the start and end sets together,
    // whichever is being edited.
    std::vector<int> modes = s.Mode == 1 ? std::vector<int> { 1 } : std::vector<int> { 2, 3 };
    int32_t const half = editor.curveSize / 2;
    // A few bins beyond the view are included so that the line runs on past both edges. The clamps
    // keep the index between 0 and half - 1.
    int32_t firstBin = std::max<int32_t>(int32_t(m_view.first) - 1, 0);
    int32_t lastBin = std::min<int32_t>(int32_t(m_view.last) + 3, half - 1);
    // The walk starts 25 columns left of the dirty area and one bin earlier, so the line enters
    // the clip from outside. With area.left() at 100 it begins one bin before the bin at column
    // 75.
    if (area.left() > m_view.L)
        firstBin = std::max(firstBin, int32_t(XToBin(m_view, std::max(area.left() - 25, m_view.L))) - 1);
    if (area.right() < m_view.R)
        lastBin = std::min(lastBin, int32_t(XToBin(m_view, area.right())) + 2);
    for (int mode : modes) {
        const SpectralCurveSet& set = CurveSet(mode);
        for (Curve curve : kinds) {
            CurveStyle const style = StyleOf(curve, mode, s.Mode);
            painter.setPen(QPen(style.colour, style.width));
            const std::vector<float>& values
                = curve == Curve::Analysis ? set.analysis : curve == Curve::Gain ? set.gain : set.target;
            QPainterPath path;
            bool started = false;
            for (int32_t b = std::max(firstBin, 1); b <= lastBin; ++b) {
                double const x = BinToX(m_view, b);
                double const y = curve == Curve::Gain ? GainToY(m_view, values[size_t(b)])
                                                      : LevelToY(m_view, values[size_t(b)]);
                // Draw mode 2 paints a separate bar per bin from the bottom edge; the other modes
                // collect one connected path and draw it after the loop.
                if (s.Drawmode == 2) {
                    painter.drawLine(QPointF(x, m_view.B), QPointF(x, y));
                } else if (!started) {
                    path.moveTo(x, y);
                    started = true;
                } else {
                    path.lineTo(x, y);
                }
            }
            if (s.Drawmode != 2)
                painter.drawPath(path);
        }
    }
    SnapshotSpectralSettings();
}

void SpectralFilterGraph::DrawSegment(int x, int y)
{
    SpectralGraphView const view = CurrentView();
    // Read before FreehandDrawMove, which moves the previous point on to the current one. The
    // first segment of a stroke has no previous point and starts at x itself.
    int32_t const previousX = m_stroke.havePrevious ? m_stroke.previousX : x;
    auto const [first, last] = FreehandDrawMove(m_stroke, view, x, y);
    // A negative first column means that nothing was drawn, so neither a repaint nor the callback
    // follows.
    if (first < 0)
        return;
    TransferDrawnCurve(m_stroke, view);
    // The point is copied out before the buffer is cleared, because its column is written back
    // just after.
    int32_t const keepX = m_stroke.previousX;
    float const keepY = m_stroke.previousY;
    ClearDrawBuffer(m_stroke);
    // The current point starts the next segment.
    m_stroke.columns[size_t(keepX)] = keepY;
    m_repaintSpans = StrokeRepaintSpans(view, previousX, x);
    // Both ends of a span are inclusive, so 10 to 14 needs a width of 5.
    for (auto const& [x0, x1] : m_repaintSpans)
        update(QRect(x0, 0, x1 - x0 + 1, height()));
    if (m_changed)
        m_changed();
}

void SpectralFilterGraph::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Without this reset the first segment would join the new stroke to the end of the last one.
    m_stroke.havePrevious = false;
    ClearDrawBuffer(m_stroke);
    m_stroke.drawing = true;
    if (SpectralEditor().curvesAllocated)
        DrawSegment(int(event->position().x()), int(event->position().y()));
}

void SpectralFilterGraph::mouseMoveEvent(QMouseEvent* event)
{
    if (m_stroke.drawing && SpectralEditor().curvesAllocated)
        DrawSegment(int(event->position().x()), int(event->position().y()));
}

void SpectralFilterGraph::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_stroke.drawing)
        return;
    // The release point still belongs to the stroke, so its segment is drawn before the stroke
    // state is reset.
    if (SpectralEditor().curvesAllocated)
        DrawSegment(int(event->position().x()), int(event->position().y()));
    m_stroke.drawing = false;
    m_stroke.havePrevious = false;
    ClearDrawBuffer(m_stroke);
    update();
}

void SpectralFilterGraph::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !SpectralEditor().curvesAllocated)
        return;
    // Qt delivers a press and a release before the double click, so a first segment has already
    // been drawn when the reset runs. The drawing flag is off by then, and the second release does
    // nothing.
    ResetGainCurve();
    ClearDrawBuffer(m_stroke);
    update();
    if (m_changed)
        m_changed();
}

} // namespace vistrel
