/*
 * Keeps the finished picture in an off-screen image, which paint events copy to the widget.
 * Setters that change the picture as a whole drop the last drawn column, so the next Render starts
 * from the background instead of adding columns. SetRange and SetColors only store their values;
 * the change shows once something renders again, such as SetPos or SetText.
 */
#include "tempo/PJ_Status.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace vistrel {

PJ_Status::PJ_Status(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

PJ_Status::~PJ_Status() = default;

// The position is left as it is, so it can lie outside the new range until Reset or a fitting
// SetPos.
int32_t PJ_Status::SetRange(int32_t a, int32_t b)
{
    m_low = std::min(a, b);
    m_high = std::max(a, b);
    m_lastColumn = kStatusNoColumn;
    return m_low < m_high ? 1 : 0;
}

void PJ_Status::SetPos(int32_t p)
{
    if (p >= m_low && p <= m_high) {
        m_previous = m_position;
        m_position = p;
    }
    Render();
    repaint();
}

void PJ_Status::SetText(const QString& text)
{
    m_text = text;
    m_lastColumn = kStatusNoColumn;
    Render();
    repaint();
}

void PJ_Status::Reset()
{
    m_previous = m_position = m_low;
    SetText(QString());
}

void PJ_Status::SetColors(QRgb text, QRgb bar, QRgb background)
{
    m_textColor = text;
    m_barColor = bar;
    m_backColor = background;
    m_lastColumn = kStatusNoColumn;
}

QImage PJ_Status::Picture()
{
    Render();
    return m_image;
}

void PJ_Status::resizeEvent(QResizeEvent* event)
{
    m_lastColumn = kStatusNoColumn;
    QWidget::resizeEvent(event);
}

void PJ_Status::Render()
{
    int const w = std::max(width(), 1);
    int const h = std::max(height(), 1);
    if (m_image.size() != QSize(w, h)) {
        m_image = QImage(w, h, QImage::Format_RGB32);
        m_lastColumn = kStatusNoColumn;
    }
    QPainter p(&m_image);
    // A position that repeats or falls back fails the last test and gets a full redraw, since
    // drawn columns are not taken back singly.
    bool const incremental = (m_flags & 1) && m_lastColumn != kStatusNoColumn && m_previous < m_position;
    int start = 0;
    if (!incremental) {
        p.fillRect(m_image.rect(), QColor::fromRgb(m_backColor));
        if (!m_text.isEmpty()) {
            p.setFont(font());
            QFontMetrics const metrics(font());
            int const textHeight = metrics.boundingRect(QStringLiteral("8")).height();
            int const blank = metrics.horizontalAdvance(QLatin1Char(' '));
            QRect r(blank, (h - textHeight) / 2, w - 2 * blank, textHeight);
            p.setPen(QColor::fromRgb(m_textColor));
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, m_text);
        }
        m_lastColumn = -1;
    } else {
        start = m_lastColumn + 1;
    }
    // An empty range would divide by zero below; without a bar the last column keeps its value.
    if (m_low < m_high && m_low <= m_position && m_position <= m_high) {
        // With range 0 to 100 and width 200, position 25 gives 50 and fills columns 0 to 49;
        // position 26 then adds only 50 and 51.
        auto const end = int(std::trunc(double(m_position - m_low) / double(m_high - m_low) * double(w)));
        // Drawing a column twice would restore its old pixels, so each pass must start after the
        // last drawn column.
        p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        p.setPen(QPen(QColor::fromRgb(m_barColor), 1));
        int x = start;
        for (; x < end; ++x)
            p.drawLine(x, 0, x, h - 1);
        m_lastColumn = x - 1;
    }
}

void PJ_Status::paintEvent(QPaintEvent*)
{
    if (m_image.size() != size())
        Render();
    QPainter p(this);
    p.drawImage(0, 0, m_image);
}

} // namespace vistrel
