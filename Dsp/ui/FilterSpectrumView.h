#pragma once
// The spectrum display of the real-time FFT filter dialog as a window of its
// own: the engine paints its display into the view's picture, and the left
// button draws the filter curve (the curve editor) while the dialog allows
// it. The graph rectangle is in the view's coordinates.
//
// Thread: the user-interface thread.

#include "platform/ui/MessageWindow.h"

#include <QWidget>

#include <functional>

namespace vistrel {

class CFFTRestorationEngine;

class FilterSpectrumView : public ui::MessageWindow<QWidget> {
public:
    FilterSpectrumView(CFFTRestorationEngine& engine, QWidget* parent);

    /// The graph rectangle inside the view: the margins of the display's
    /// labels around it.
    QRect GraphArea() const;
    /// Repaints the columns fromX .. toX of the graph (all of it by default).
    void Repaint(int fromX = -1, int toX = -1);
    /// Asked before a stroke: true while curves may be drawn (filter mode,
    /// real-time stream, display ready).
    std::function<bool()> mayDraw;
    /// Told after every change of the curve (the preset choice is cleared).
    std::function<void()> curveChanged;

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;
    CFFTRestorationEngine& Engine() { return m_engine; }

private:
    void OnButtonDown(int x, int y);
    void OnMouseMove(int x, int y);
    void OnButtonUp(int x, int y);

    CFFTRestorationEngine& m_engine;
    bool m_stroke = false;
    int m_spanFrom = 200;
    int m_spanTo = 200;
};

} // namespace vistrel
