#pragma once
// The status line of the BPM Finder: one line of text and, over it, a bar
// that grows from the left as the position advances through a range. The
// bar is drawn by inverting the pixels (not-xor with the bar colour), so
// the text stays readable in inverted colours under it. Painting is
// incremental while the position only grows: the columns already filled
// stay, the new ones are inverted.
//
// Thread: the user-interface thread.

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <climits>

namespace vistrel {

/// "None" of the last drawn column: the next paint is a full repaint.
constexpr int32_t kStatusNoColumn = INT32_MIN;

class PJ_Status : public QWidget {
public:
    explicit PJ_Status(QWidget* parent = nullptr);
    ~PJ_Status() override;

    /// Low = min(a, b), high = max(a, b); a full repaint next. 1 when low < high.
    int32_t SetRange(int32_t a, int32_t b);
    /// Takes `p` when it lies in the range (previous position = position);
    /// repaints at once in every case.
    void SetPos(int32_t p);
    void SetText(const QString& text);
    /// Position and previous position = low; empty text.
    void Reset();

    int32_t Low() const { return m_low; }
    int32_t High() const { return m_high; }
    int32_t Pos() const { return m_position; }
    int32_t PreviousPos() const { return m_previous; }
    int32_t LastDrawnColumn() const { return m_lastColumn; }
    QString Text() const { return m_text; }
    /// What the control shows (drawn for its current size).
    QImage Picture();

    void SetColors(QRgb text, QRgb bar, QRgb background);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Render();

    int32_t m_low = 0;
    int32_t m_high = 100;
    int32_t m_position = 0;
    int32_t m_previous = 0;
    int32_t m_lastColumn = kStatusNoColumn;
    QRgb m_textColor = 0xFF0000FF;   // blue (0x00FF0000 as a Windows colour)
    QRgb m_barColor = 0xFF0000FF;
    QRgb m_backColor = 0xFFE0E0E0;
    uint32_t m_flags = 1;            // bit 0: incremental drawing
    QString m_text;
    QImage m_image;
};

} // namespace vistrel
