#pragma once
// The header of the file list's Details view, painted from the explorer
// skin: the main window's list header picture stretched over the whole
// header (its tone variant while the list shows harmony columns), a 1-pixel
// divider at the right edge of every column, and the column captions in
// bold Arial, all in the skin's divider colour ("LV_CLR_DIVIDER"). Without
// a header picture the skin's header rectangle is filled white and framed
// in that colour.
//
// In the harmony columns the dividers go and the captions are centred, the
// first one right-aligned.
//
// Thread: the user-interface thread.

#include <QColor>
#include <QHeaderView>
#include <QPoint>
#include <QRect>

namespace vistrel {

class CHeaderCtrlEx : public QHeaderView {
    Q_OBJECT
public:
    explicit CHeaderCtrlEx(QWidget* parent = nullptr);

    /// Reads the header's rectangle ("LV_HEADER"), caption offsets
    /// ("LV_HOFFSETS") and colour ("LV_CLR_DIVIDER": red, green, blue in
    /// left, top, right) from the skin section "INPUT_SECTION", the
    /// rectangles scaled by the frame's factors; the caption size is 9
    /// times the y factor, at least 9.
    void LoadHeaderSkin(float xScale, float yScale);
    /// On while the list shows harmony columns.
    void SetToneHeader(bool on);
    bool ToneHeader() const { return m_toneHeader; }

    QColor Colour() const { return m_colour; }
    int FontHeight() const { return m_fontHeight; }
    QRect HeaderRect() const { return m_headerRect; }
    QPoint TextOffset() const { return m_textOffset; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    /// One column: its divider and its caption in `rect`.
    void DrawItem(QPainter& painter, int logicalIndex, const QRect& rect) const;

    QRect m_headerRect;
    bool m_toneHeader = false;
    QColor m_colour { 255, 255, 255 };
    QPoint m_textOffset;
    int m_fontHeight = 9;
};

} // namespace vistrel
