#pragma once
// The filter graph of the spectral editor: the curves of the current curve
// set over frequency (analysis, gain, target, by the settings' choice) on
// the graph's grey ground, and the freehand drawing with the left button
// that turns each stroke at once into the gain curve ("Filter") or the
// target spectrum ("Direct/  Match"). A double click resets the current
// gain curve.
//
// Thread: the user-interface thread.

#include <QWidget>

#include "Dsp/spectral/SpectralGraphView.h"

namespace vistrel {

class SpectralFilterGraph final : public QWidget {
public:
    explicit SpectralFilterGraph(QWidget* parent);

    /// The view of the last paint (graph rectangle in widget pixels).
    const SpectralGraphView& View() const { return m_view; }
    /// The view the current settings give now.
    SpectralGraphView CurrentView() const;
    /// The sweep drawing: strokes go to the dynamic curves.
    FreehandStroke& Stroke() { return m_stroke; }
    /// Called after each stroke segment and reset (the dialog keeps its
    /// controls in step).
    void SetChangedCallback(std::function<void()> changed) { m_changed = std::move(changed); }
    /// The columns the last stroke segment asked to repaint (x0, x1).
    const std::vector<std::pair<int32_t, int32_t>>& LastRepaintSpans() const { return m_repaintSpans; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void DrawSegment(int x, int y);
    SpectralGraphView m_view;
    FreehandStroke m_stroke;
    std::function<void()> m_changed;
    std::vector<std::pair<int32_t, int32_t>> m_repaintSpans;
};

} // namespace vistrel
