#include "shell/mainframe/ToolTip.h"

#include "audio/MixerTips.h"
#include "engine/core/ProgramSettings.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace vistrel {

using namespace ui;

namespace {

constexpr int kTipTooltipsEnabled = 0x8;
constexpr int kBorder = 1; // SM_CXBORDER and SM_CYBORDER
constexpr win::COLORREF kHeaderColour = 0xE1FFFF;
constexpr win::COLORREF kBodyColour = 0xFFF0F0;

bool TooltipsEnabled() { return (Settings().Flags2 & kTipTooltipsEnabled) != 0; }

}  // namespace

QPoint PlaceToolTip(QPoint at, QSize size, const QRect& available)
{
    int x = at.x() + 2;
    int y = at.y() + 18;
    if (x + size.width() > available.right() + 1)
        x = available.right() + 1 - size.width();
    if (y + size.height() > available.bottom() + 1)
        y = available.bottom() + 1 - size.height();
    return { std::max(x, available.left()), std::max(y, available.top()) };
}

CToolTip::CToolTip()
    : MessageWindow<QWidget>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { sendMessage(WM_TIMER, WPARAM(kDelayTimerId)); });
}

CToolTip::~CToolTip()
{
    m_timer.stop();
    hide();
}

bool CToolTip::Create(QWidget* owner)
{
    m_owner = owner;
    m_state |= kCreated;
    resize(1, 1);
    gdi::LogFont font;
    font.height = 4 - (11 * 96 + 36) / 72; // 11 points at 96 dots per inch, less 4
    m_font = gdi::MakeFont(font);
    QFontMetrics metrics(m_font);
    m_headerHeight = metrics.height() + metrics.leading() + 6 * kBorder;
    return true;
}

QPoint CToolTip::CursorInOwner() const
{
    return m_owner ? m_owner->mapFromGlobal(QCursor::pos()) : QPoint(-1, -1);
}

QWidget* CToolTip::MixerUnderCursor() const
{
    QWidget* under = QApplication::widgetAt(QCursor::pos());
    return under && GetMixerWindowKind(under) != 0 ? under->window() : nullptr;
}

QPoint CToolTip::CursorInSource(int kind) const
{
    if (kind == 0)
        return CursorInOwner();
    QWidget* mixer = MixerUnderCursor();
    return mixer ? mixer->mapFromGlobal(QCursor::pos()) : QPoint(-1, -1);
}

bool CToolTip::QueryText(int kind, QPoint point, bool setText)
{
    if (!m_source)
        return false;
    return m_source(kind, point, setText ? this : nullptr);
}

bool CToolTip::MouseOverSource() const
{
    // The mixer's tips need a mixer window under the mouse, the owner's the
    // owner.
    if (m_kind != 0)
        return MixerUnderCursor() != nullptr;
    return m_owner && m_owner->isVisible() && m_owner->rect().contains(CursorInOwner());
}

void CToolTip::StartDelay()
{
    if (m_state & kDelayRunning)
        return;
    m_timer.start(kDelayMs);
    m_state |= kDelayRunning;
}

void CToolTip::StopDelay(bool killTimer)
{
    m_state &= ~kDelayRunning;
    if (killTimer)
        m_timer.stop();
}

void CToolTip::Hide()
{
    if (m_state & kShown) {
        hide();
        m_state &= ~kShown;
    }
    m_state &= ~kDelayRunning;
}

void CToolTip::Pop()
{
    StopDelay(false);
    Hide();
    m_suppressed = true;
}

void CToolTip::RelayMouseMove(int x, int y, int kind)
{
    if (!TooltipsEnabled()) {
        Hide();
        return;
    }
    const bool moved = x != m_lastX || y != m_lastY;
    if ((m_state & kDelayRunning) && moved)
        m_state &= ~kDelayRunning;
    if (((m_state & kShown) || m_suppressed) && moved) {
        if (m_tool == -1 && m_owner && !QueryText(kind, CursorInSource(kind), false)) {
            Hide();
            m_suppressed = false;
        }
    }
    if (!(m_state & kDelayRunning)) {
        if (m_owner && QueryText(kind, QPoint(x, y), false)) {
            StartDelay();
            m_tool = -1;
        } else {
            m_suppressed = false;
        }
    }
    m_lastX = x;
    m_lastY = y;
    m_kind = kind;
}

void CToolTip::ShowAtCursor(bool force, int x, int y)
{
    if (!TooltipsEnabled() || !MouseOverSource() || (!force && m_suppressed))
        return;
    QPoint at = x == -1 ? QCursor::pos() : m_owner->mapToGlobal(QPoint(x, y));
    QWidget* source = m_kind != 0 ? MixerUnderCursor() : m_owner.data();
    if (!force && (!source || !QueryText(m_kind, source->mapFromGlobal(at), true)))
        return;
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QRect available = screen ? screen->availableGeometry() : QRect(at, size());
    move(PlaceToolTip(at, size(), available));
    show();
    raise();
    m_state |= kShown;
}

void CToolTip::SetText(const QString& text)
{
    m_text = text;
    const QStringList lines = text.split('\n');
    const int breaks = int(lines.size()) - 1;
    if (breaks > 0)
        m_state |= kMultiLine;
    else
        m_state &= ~kMultiLine;
    QFontMetrics metrics(m_font);
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line.left(511)));
    QSize wanted(widest + 6 * kBorder, m_headerHeight + breaks * metrics.height());
    if (wanted != size())
        resize(wanted);
    Invalidate();
}

LRESULT CToolTip::WindowProc(win::UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT:
        SetText(lParam ? QString::fromUtf8(reinterpret_cast<const char*>(lParam)) : QString());
        return 1;
    case WM_ERASEBKGND: {
        auto* dc = reinterpret_cast<gdi::DeviceContext*>(wParam);
        if (!dc)
            return 1;
        if (m_state & kMultiLine) {
            dc->FillSolidRect(0, 0, width(), m_headerHeight, kHeaderColour);
            dc->FillSolidRect(0, m_headerHeight, width(), 1, 0);
            dc->FillSolidRect(0, m_headerHeight + 1, width(), height() - m_headerHeight - 1, kBodyColour);
        } else {
            dc->FillSolidRect(0, 0, width(), height(), kHeaderColour);
        }
        return 1;
    }
    case WM_PAINT: {
        auto* dc = reinterpret_cast<gdi::DeviceContext*>(wParam);
        if (!dc)
            return 0;
        dc->SelectFont(m_font);
        dc->SetBkMode(gdi::TRANSPARENT);
        dc->SetTextColor(0);
        const QStringList lines = m_text.split('\n');
        const int lineHeight = QFontMetrics(m_font).height();
        const int top = (height() - lineHeight * int(lines.size())) / 2;
        for (int k = 0; k < lines.size(); ++k) {
            std::string line = lines[k].toStdString();
            int w = dc->GetTextExtent(line).cx;
            dc->TextOut(width() / 2 - w / 2, top + k * lineHeight, line);
        }
        return 0;
    }
    case WM_TIMER:
        if (int(wParam) != kDelayTimerId)
            return 0;
        if (m_state & kShown) {
            if (!MouseOverSource() || (m_kind != 0 && m_tool == -1 && !QueryText(m_kind, CursorInSource(m_kind), false))) {
                Hide();
                m_suppressed = false;
            }
        } else if (m_state & kDelayRunning) {
            m_state &= ~kDelayRunning;
            ShowAtCursor(false, -1, -1);
        }
        return 0;
    default:
        return MessageWindow<QWidget>::WindowProc(message, wParam, lParam);
    }
}

}  // namespace vistrel
