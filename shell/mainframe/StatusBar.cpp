#include "shell/mainframe/StatusBar.h"

#include "controls/SkinFiles.h"
#include "controls/StatusSink.h"
#include "engine/core/ProgramSettings.h"
#include "resources/StringTable.h"

#include <QHelpEvent>
#include <QToolTip>

namespace vistrel {

using namespace ui;

int StatusTextLeft = 0;

namespace {
constexpr int kTooltipsEnabled = 0x8;
}

ToolText SplitToolText(const std::string& text)
{
    size_t lineBreak = text.find('\n');
    if (lineBreak == std::string::npos)
        return { text, {} };
    ToolText parts { text.substr(0, lineBreak), text.substr(lineBreak + 1) };
    if (parts.tooltip.size() == 2 && parts.tooltip[0] == '%' && (parts.tooltip[1] == 's' || parts.tooltip[1] == 'S'))
        parts.tooltip.clear();
    return parts;
}

void DrawOutlineRect(gdi::DeviceContext& dc, int left, int top, int right, int bottom, win::COLORREF colour)
{
    if (right <= left || bottom <= top)
        return;
    dc.FillSolidRect(left, top, right - left, 1, colour);
    dc.FillSolidRect(left, bottom - 1, right - left, 1, colour);
    dc.FillSolidRect(left, top, 1, bottom - top, colour);
    dc.FillSolidRect(right - 1, top, 1, bottom - top, colour);
}

CToolDialogBar::CToolDialogBar(QWidget* parent, float scaleX, float scaleY)
    : MessageWindow<QWidget>(parent)
    , m_scaleX(scaleX)
    , m_scaleY(scaleY)
{
}

CToolDialogBar::~CToolDialogBar() = default;

void CToolDialogBar::SetSkin(QWidget* owner, int, int fixedWidth, int fixedHeight, int flags,
                             const SkinPicture* picture, int, int)
{
    m_owner = owner;
    m_fixedWidth = fixedWidth;
    m_fixedHeight = fixedHeight;
    m_picture = picture;
    m_stretch = (flags & 4) != 0;
    m_dragMode = (flags & 8) != 0;
    m_pictureWidth = picture ? picture->GetWidth() : 0;
    m_pictureHeight = picture ? picture->GetHeight() : 0;
    if (m_statusDisplay) {
        GetSkinRect("MAINFRAME", "STATUSBAR", m_statusAreaPicture, 1, 0);
        MapSkinRect(m_statusAreaPicture.left, m_statusAreaPicture.top, m_statusAreaPicture.right,
                    m_statusAreaPicture.bottom, m_statusArea, m_scaleX, m_scaleY, false);
        m_statusRect = m_statusArea;
    }
    Invalidate();
}

void CToolDialogBar::MapSkinRect(int left, int top, int right, int bottom, win::RECT& out, float sx, float sy,
                                 bool keepSize)
{
    out.left = int(float(left) * sx + 0.5f);
    out.top = int(float(top) * sy + 0.5f);
    if (keepSize) {
        out.right = out.left + (right - left);
        out.bottom = out.top + (bottom - top);
    } else {
        out.right = int(float(right) * sx + 0.5f);
        out.bottom = int(float(bottom) * sy + 0.5f);
    }
}

QSize CToolDialogBar::CalcFixedLayout(bool, bool) const
{
    QSize size = QWidget::sizeHint().expandedTo(QSize(0, 0));
    if (m_fixedWidth)
        size.setWidth(m_fixedWidth);
    if (m_fixedHeight)
        size.setHeight(m_fixedHeight);
    return size;
}

std::string CToolDialogBar::StatusFaceName() const { return m_scaleY >= 1.0f ? "Arial" : "Arial Black"; }

void CToolDialogBar::ShowStatusText(const std::string& text, bool outline)
{
    // The same text drawn again would only flicker.
    if (m_statusDrawn && text == m_statusText)
        return;
    m_statusText = text;
    DrawStatusText(outline);
}

void CToolDialogBar::DrawStatusBackground(gdi::DeviceContext& dc, bool outline)
{
    const win::RECT& r = m_statusRect;
    if (m_picture && !m_picture->IsEmpty()) {
        dc.SetStretchBltMode(gdi::HALFTONE);
        const win::RECT& a = m_statusAreaPicture;
        m_picture->StretchDraw(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, a.left, m_pictureHeight - a.bottom,
                               a.right - a.left, a.bottom - a.top);
    }
    if (outline)
        DrawOutlineRect(dc, r.left, r.top, r.right, r.bottom, kStatusOutlineColor);
    // The text is gone with the background: the next show draws it again.
    m_statusDrawn = false;
}

void CToolDialogBar::DrawStatusText(bool outline)
{
    if (!m_statusDisplay)
        return;
    auto dc = GetDC();
    DrawStatusTextOn(*dc, outline);
}

void CToolDialogBar::DrawStatusTextOn(gdi::DeviceContext& dc, bool outline)
{
    if (!m_statusDisplay)
        return;
    win::RECT text = m_statusRect;
    StatusTextLeft = text.left;
    text.left += kStatusInset;
    text.right -= kStatusInset;
    // The text stands on the area's bottom, clear of the outline.
    text.bottom -= kStatusInset;
    DrawStatusBackground(dc, outline);
    gdi::LogFont font;
    font.height = 12;
    font.weight = gdi::FW_MEDIUM;
    font.faceName = StatusFaceName();
    dc.SelectFont(gdi::MakeFont(font));
    dc.SetTextColor(kStatusTextColor);
    dc.SetBkMode(gdi::TRANSPARENT);
    if (text.right > text.left && text.bottom > text.top)
        dc.DrawText(m_statusText, text, gdi::DT_LEFT | gdi::DT_BOTTOM | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX);
    m_statusDrawn = true;
    ++m_statusDraws;
}

void CToolDialogBar::AddTool(QWidget* child, int id)
{
    if (!child)
        return;
    m_tools.insert(child, id);
    child->installEventFilter(this);
}

std::string CToolDialogBar::OnNeedText(int id)
{
    if (id == 0)
        return {};
    std::string text = res::LoadString(uint32_t(id)).value_or(std::string());
    if (text.size() > 256)
        text.resize(256);
    ToolText parts = SplitToolText(text);
    ShowStatusPrompt(parts.status);
    if (parts.tooltip.size() > 79)
        parts.tooltip.resize(79);
    return parts.tooltip;
}

bool CToolDialogBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_tools.contains(watched)) {
        if (!(Settings().Flags2 & kTooltipsEnabled))
            return true;
        std::string tip = OnNeedText(m_tools.value(watched));
        auto* help = static_cast<QHelpEvent*>(event);
        if (tip.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdString(tip), static_cast<QWidget*>(watched));
        return true;
    }
    return MessageWindow<QWidget>::eventFilter(watched, event);
}

LRESULT CToolDialogBar::WindowProc(win::UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: {
        if (!m_picture || m_picture->IsEmpty())
            break;
        auto* dc = reinterpret_cast<gdi::DeviceContext*>(wParam);
        if (!dc)
            return 1;
        dc->SetStretchBltMode(gdi::HALFTONE);
        // Part-drawing and scaled drawing both come down to one stretch of
        // the whole picture here.
        m_picture->StretchDraw(*dc, 0, 0, width(), height(), 0, 0, m_pictureWidth, m_pictureHeight);
        return 1;
    }
    case WM_SIZE:
        if (m_statusDisplay)
            m_statusRect = m_statusArea;
        return 0;
    case WM_PAINT:
        // The paint's own context: a second one could not draw on the
        // backing image the paint holds.
        if (m_statusDisplay) {
            m_statusDrawn = false;
            if (auto* dc = reinterpret_cast<gdi::DeviceContext*>(wParam))
                DrawStatusTextOn(*dc, true);
            else
                DrawStatusText(true);
        }
        return 0;
    case WM_LBUTTONDOWN:
        if (m_dragMode) {
            SetCapture();
            m_grabX = GET_X_LPARAM(lParam);
            m_grabY = GET_Y_LPARAM(lParam);
            m_dragging = true;
        }
        return 0;
    case WM_MOUSEMOVE:
        if (m_dragging) {
            QWidget* frame = m_owner ? m_owner : window();
            frame->move(frame->pos() + QPoint(GET_X_LPARAM(lParam) - m_grabX, GET_Y_LPARAM(lParam) - m_grabY));
        } else {
            ShowStatusPrompt(std::string());
        }
        return 0;
    case WM_LBUTTONUP:
        if (m_dragMode && m_dragging) {
            ReleaseCapture();
            m_dragging = false;
        }
        return 0;
    default:
        break;
    }
    return MessageWindow<QWidget>::WindowProc(message, wParam, lParam);
}

}  // namespace vistrel
