/*
 * Turns window messages into painting by the engine and into strokes on its filter curve.
 * WindowProc routes the left button to press, move and release handlers; a press that mayDraw
 * permits sets m_stroke, and without it the other two do nothing. A move during a stroke applies
 * the curve to the engine first and repaints afterwards, so the display shows the new curve. The
 * stroke's state is split between this view and the engine's spectrumBuffers.
 */
#include "Dsp/ui/FilterSpectrumView.h"

#include "Dsp/display/CurveEditor.h"
#include "Dsp/display/SpectrumPaint.h"
#include "Dsp/restoration/FFTRestorationEngine.h"

#include <algorithm>

namespace vistrel {

namespace {
    // The display's label margins around the graph.
    constexpr int kLeft = 37, kTop = 20, kRight = 32, kBottom = 20;
}

FilterSpectrumView::FilterSpectrumView(CFFTRestorationEngine& engine, QWidget* parent)
    : ui::MessageWindow<QWidget>(parent)
    , m_engine(engine)
{
    setMouseTracking(true);
}

QRect FilterSpectrumView::GraphArea() const
{
    // A view 300 pixels wide gives 300 - 37 - 32 - 1 = 230 columns. The floor of 10 keeps the
    // rectangle from becoming empty in a tiny view.
    return QRect(kLeft, kTop, std::max(width() - kLeft - kRight - 1, 10), std::max(height() - kTop - kBottom - 1, 10));
}

void FilterSpectrumView::Repaint(int fromX, int toX)
{
    GraphRect const& r = *m_engine.graphRect;
    // One negative bound is enough to select the whole graph, so a strip close to the left edge,
    // such as 20 - 30 = -10, repaints everything too.
    if (fromX < 0 || toX < 0) {
        fromX = r.left;
        toX = r.right;
    }
    std::unique_ptr<gdi::DeviceContext> dc = GetDC();
    PaintEngineDisplay(m_engine, fromX, toX, *dc, 1);
}

ui::LRESULT FilterSpectrumView::WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    int const x = ui::GET_X_LPARAM(lParam);
    int const y = ui::GET_Y_LPARAM(lParam);
    switch (message) {
    case ui::WM_ERASEBKGND:
        // A nonzero answer reports the background as erased, so no default erase runs before the
        // paint.
        return 1;
    case ui::WM_PAINT: {
        // The message carries a pointer to the device context in wParam; without one there is
        // nothing to paint on.
        auto* dc = reinterpret_cast<gdi::DeviceContext*>(wParam);
        GraphRect const& r = *m_engine.graphRect;
        if (dc)
            PaintEngineDisplay(m_engine, r.left, r.right, *dc, 1);
        return 0;
    }
    case ui::WM_LBUTTONDOWN:
        OnButtonDown(x, y);
        return 0;
    case ui::WM_MOUSEMOVE:
        OnMouseMove(x, y);
        return 0;
    case ui::WM_LBUTTONUP:
        OnButtonUp(x, y);
        return 0;
    default:
        return ui::MessageWindow<QWidget>::WindowProc(message, wParam, lParam);
    }
}

void FilterSpectrumView::OnButtonDown(int x, int y)
{
    if (mayDraw && !mayDraw())
        return;
    m_spanFrom = m_spanTo = 200;
    m_engine.spectrumBuffers->strokeX = 200;
    m_engine.spectrumBuffers->strokeStartX = 200;
    // The curve editor's stroke functions take y before x, the reverse of the handlers here.
    BeginCurveStroke(m_engine, this, y, x);
    m_engine.spectrumBuffers->drawing = 1;
    m_stroke = true;
}

void FilterSpectrumView::OnMouseMove(int x, int y)
{
    if (!m_stroke || m_engine.spectrumBuffers->drawing != 1)
        return;
    if (curveChanged)
        curveChanged();
    SpectrumBuffers const& b = *m_engine.spectrumBuffers;
    // b refers to live engine state, so the old column is copied before the stroke call below can
    // change it.
    int const previous = b.lastX;
    DrawCurveStroke(m_engine, this, y, x);
    ApplyCurveStroke(m_engine);
    ClearDrawnPoints(m_engine);
    // A strip around the stroke when the view is zoomed in far enough,
    // else the whole graph.
    SpectrumGeometry const& g = *m_engine.spectrumGeometry;
    bool const zoomedIn = m_engine.spectrumSettings->frequencyScale == 2 ? g.pixelsPerBin >= 0.3f : g.pixelsPerBin >= 0.2f;
    if (zoomedIn && previous > 0) {
        m_spanFrom = std::min({ m_spanFrom, x, previous });
        m_spanTo = std::max({ m_spanTo == 200 ? x : m_spanTo, x, previous });
        Repaint(std::min(x, previous) - 30, std::max(x, previous) + 30);
    } else {
        Repaint();
    }
    DrawCurveStroke(m_engine, this, y, x);
}

void FilterSpectrumView::OnButtonUp(int x, int y)
{
    if (!m_stroke)
        return;
    EndCurveStroke(m_engine, this);
    ClearDrawnPoints(m_engine);
    DrawCurveStroke(m_engine, this, y, x);
    m_engine.spectrumBuffers->hasLast = 0;
    m_engine.spectrumBuffers->drawing = 0;
    m_stroke = false;
    ApplyCurveStroke(m_engine);
    if (curveChanged)
        curveChanged();
    Repaint();
}

} // namespace vistrel
