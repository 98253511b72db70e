#pragma once
// The colour chart picker: a picture shown 1:1 with a small black
// crosshair whose place stands for a pair of values, one per axis, each
// with its own range and default (larger y values toward the top).
// Dragging with the left button moves the crosshair; every change of the
// pair is posted to the parent as UM_COLORCHART_CHANGED (2624) with wParam
// the control; a double click returns both values to their defaults.
//
// The message is posted as the ui layer's message event to the parent
// widget: a message window gets it in its WindowProc, any other widget in
// its event() (ui::MessageEvent).
//
// Thread: the user-interface thread.

#include "controls/SkinPicture.h"
#include "platform/ui/MessageWindow.h"

#include <QImage>

namespace vistrel {

constexpr win::UINT UM_COLORCHART_CHANGED = ui::WM_USER + 1600; ///< 2624

class CFarbTafelCtrl : public ui::MessageWindow<QWidget> {
public:
    explicit CFarbTafelCtrl(QWidget* parent = nullptr);
    ~CFarbTafelCtrl() override;

    /// Copies a 24-bit picture (its rows unchanged); another depth is
    /// converted to 24 bits. An empty picture leaves none.
    void SetPicture(const SkinPicture& picture);
    /// The ranges; no repaint.
    void SetRangeX(int minimum, int maximum, int defaultValue);
    void SetRangeY(int minimum, int maximum, int defaultValue);
    /// Stores the pair and places the crosshair; nothing is posted.
    void SetValues(int x, int y);
    void GetValues(int& x, int& y) const;
    QPoint Crosshair() const { return m_cross; }
    QSize PictureSize() const { return m_image.size(); }

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

private:
    void ValuesFromCross();
    void CrossFromValues();
    void PostChanged();
    void Paint(gdi::DeviceContext& dc);

    SkinPicture m_picture;
    QImage m_image;
    int m_xMin = 0, m_xMax = 0, m_xDefault = 0;
    int m_yMin = 0, m_yMax = 0, m_yDefault = 0;
    int m_x = 0, m_y = 0;
    bool m_dragging = false;
    QPoint m_cross;
};

}  // namespace vistrel
