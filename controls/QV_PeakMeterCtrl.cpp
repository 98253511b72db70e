/*
 * Turns a level into a lit length in pixels and paints the bar as two complementary strips, one
 * from the lit picture and one from the dark one. SetLevel converts the level with LevelToPixels
 * and stores it in m_lit, which DrawBar reads at the next paint. In falling mode SetLevel only
 * raises m_lit, while the member timer lowers it by sending WM_TIMER to this window's own
 * WindowProc. m_lit is measured against m_length, so WM_SIZE rescales both together.
 */
#include "controls/QV_PeakMeterCtrl.h"

#include "controls/SkinFiles.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace vistrel {

using namespace ui;

QV_PeakMeterCtrl::QV_PeakMeterCtrl(QWidget* parent)
    : MessageWindow<QWidget>(parent)
{
    m_timer.setInterval(kPeakMeterFallMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { sendMessage(WM_TIMER, 1); });
}

QV_PeakMeterCtrl::~QV_PeakMeterCtrl() = default;

int QV_PeakMeterCtrl::ClientLength() const
{
    const win::RECT r = GetClientRect();
    return m_horizontal ? r.right - r.left : r.bottom - r.top;
}

void QV_PeakMeterCtrl::Create(int, int maximum, const SkinPicture* offSkin, const SkinPicture* onSkin, uint32_t flags,
                              int left, int top, int right, int bottom, int, int, int, int)
{
    if (!offSkin || offSkin->IsEmpty())
        return;
    if (left < 0 || top < 0 || right > offSkin->GetWidth() || bottom > offSkin->GetHeight() || left > right
        || top > bottom) {
        qWarning("Wrong Peakmeter: %d,%d,%d,%d", left, top, right, bottom);
        left = 0;
        top = 0;
        right = 10;
        bottom = 10;
    }
    SkinPicture off;
    // A failed cut stores a null image; DrawBar then skips that strip and its black fill stays
    // visible.
    m_off = ExtractDibRect(&off, offSkin, left, top, right, bottom) ? off.ToImage() : QImage();
    m_maximum = maximum;
    m_horizontal = flags & kPeakMeterHorizontal;
    m_falling = flags & kPeakMeterFalling;
    m_decibel = flags & kPeakMeterDecibel;
    // Must follow the assignment of m_horizontal, by which ClientLength picks width or height.
    m_length = ClientLength();
    m_lit = 0;
    m_on = QImage();
    if (onSkin) {
        SkinPicture on;
        if (ExtractDibRect(&on, onSkin, left, top, right, bottom))
            m_on = on.ToImage();
    }
    m_timer.stop();
    Invalidate();
}

int QV_PeakMeterCtrl::LevelToPixels(int level) const
{
    if (m_maximum == 0)
        return 0;
    if (!m_decibel)
        return int(double(m_length) * level / m_maximum);
    // The logarithm needs a positive ratio, so silence is answered before it.
    if (level <= 0)
        return 0;
    // A level equal to m_maximum gives 0 dB and the full length. Level 1 of 1000 gives -60 dB,
    // which is clamped to the -50 floor and becomes 0 pixels.
    double d = 20.0 * std::log10(double(level) / m_maximum);
    d = std::clamp(d, double(m_floor), double(m_ceiling));
    return int((d - m_floor) * m_length / (m_ceiling - m_floor));
}

win::RECT QV_PeakMeterCtrl::ChangedBand(int oldLit) const
{
    win::RECT r = GetClientRect();
    if (m_horizontal) {
        // The right edge is computed first because it starts from the unchanged left edge. Going
        // from 30 to 50 lit pixels gives the band 30..50.
        r.right = r.left + std::max(oldLit, m_lit);
        r.left = r.left + std::min(oldLit, m_lit);
    } else {
        const int bottom = r.bottom;
        r.top = bottom - std::max(oldLit, m_lit);
        r.bottom = bottom - std::min(oldLit, m_lit);
    }
    return r;
}

void QV_PeakMeterCtrl::SetLevel(int level)
{
    const int lit = LevelToPixels(level);
    if (m_falling && lit <= m_lit)
        return;
    if (lit == m_lit)
        return;
    const int old = m_lit;
    m_lit = lit;
    // A falling bar sinks by the timer until it is dark: the timer runs
    // while there is something lit to fall.
    if (m_falling && m_lit > 0 && !m_on.isNull() && !m_timer.isActive())
        m_timer.start();
    const win::RECT band = ChangedBand(old);
    Invalidate();
    update(QRect(band.left, band.top, band.right - band.left, band.bottom - band.top));
}

void QV_PeakMeterCtrl::DrawBar(gdi::DeviceContext& dc)
{
    const win::RECT r = GetClientRect();
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    QRect lit(r.left, r.top, r.right - r.left, r.bottom - r.top);
    QRect dark = lit;
    // QRect edges are inclusive, hence the -1. In a vertical meter 100 pixels high with 30 lit,
    // rows 70..99 are lit and 0..69 dark; with nothing lit the lit rectangle is empty and is
    // skipped.
    if (m_horizontal) {
        lit.setRight(r.left + m_lit - 1);
        dark.setLeft(r.left + m_lit);
    } else {
        lit.setTop(r.bottom - m_lit);
        dark.setBottom(r.bottom - m_lit - 1);
    }
    dc.FillSolidRect(r, 0);
    if (!lit.isEmpty() && !m_on.isNull())
        dc.DrawImage(lit, m_on, lit);
    if (!dark.isEmpty() && !m_off.isNull())
        dc.DrawImage(dark, m_off, dark);
}

LRESULT QV_PeakMeterCtrl::WindowProc(win::UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        if (auto* dc = reinterpret_cast<gdi::DeviceContext*>(wParam))
            DrawBar(*dc);
        return 0;
    case WM_TIMER:
        if (m_lit > 0) {
            const int old = m_lit;
            // The conversion truncates, so even a short bar loses at least one pixel per tick:
            // with length 10, 5 becomes 4.5 and then 4.
            m_lit = int(std::max(0.0, m_lit - m_length * 0.05));
            (void)old;
            Invalidate();
        }
        if (m_lit <= 0)
            m_timer.stop();
        return 0;
    case WM_DESTROY:
        m_timer.stop();
        return MessageWindow<QWidget>::WindowProc(message, wParam, lParam);
    case WM_SIZE: {
        const int length = ClientLength();
        // Keeps the lit share of the meter: 40 of 200 pixels become 20 of 100. The divisor is at
        // least 1 because the previous length may have been 0.
        m_lit = m_lit * length / std::max(1, m_length);
        m_length = length;
        return 0;
    }
    default:
        return MessageWindow<QWidget>::WindowProc(message, wParam, lParam);
    }
}

}  // namespace vistrel
