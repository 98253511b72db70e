/*
 * Paints a link label, follows the mouse over it and hands its address to the desktop on a click.
 * Mouse moves reach WindowProc, which switches the hover state on; LeaveHover is the one place
 * that switches it off, so cursor, mouse capture and m_hover change together. A click goes through
 * Open to OpenWebAddress, which checks the address before anything is launched.
 */
#include "controls/StaticUrl.h"

#include "platform/gdi/GdiObjects.h"
#include "platform/ui/Requesters.h"

#include <QDesktopServices>
#include <QUrl>

namespace vistrel {

using namespace ui;

bool OpenWebAddress(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

CStaticUrl::CStaticUrl(QWidget* parent)
    : MessageWindow<QWidget>(parent)
{
    gdi::LogFont font;
    font.height = -11;
    font.underline = true;
    font.faceName = "Arial";
    m_font = gdi::MakeFont(font);
}

CStaticUrl::~CStaticUrl() = default;

void CStaticUrl::SetUrl(const QString& address)
{
    m_url = address;
    setWindowTitle(address);
    Invalidate();
}

void CStaticUrl::SetLabel(const QString& label)
{
    m_label = label;
    Invalidate();
}

void CStaticUrl::LeaveHover()
{
    unsetCursor();
    ReleaseCapture();
    m_hover = false;
    Invalidate();
}

void CStaticUrl::Open()
{
    // Without a stored address the window text serves as the address, cut to 1024 characters.
    const QString address = m_url.isEmpty() ? windowTitle().left(1024) : m_url;
    if (!OpenWebAddress(address))
        ShowMessageBox(kStaticUrlError, "", MB_OK);
}

bool CStaticUrl::event(QEvent* e)
{
    // Covers the pointer leaving without a further mouse move that would end the hover.
    if (e->type() == QEvent::Leave && m_hover)
        LeaveHover();
    return MessageWindow<QWidget>::event(e);
}

LRESULT CStaticUrl::WindowProc(win::UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        // The paint message carries the device context in wParam; with a null one nothing is
        // drawn.
        if (auto* dc = reinterpret_cast<gdi::DeviceContext*>(wParam)) {
            const QString text = m_label.isEmpty() ? windowTitle() : m_label;
            dc->SelectFont(m_font);
            dc->SetTextColor(m_hover ? win::RGB(255, 0, 255) : win::RGB(0, 0, 255));
            dc->SetBkMode(gdi::TRANSPARENT);
            dc->TextOut(0, 0, text.toStdString());
        }
        return 0;
    case WM_MOUSEMOVE: {
        const int x = GET_X_LPARAM(lParam);
        const int y = GET_Y_LPARAM(lParam);
        const win::RECT r = GetClientRect();
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
            // With the capture held, moves outside the rectangle still arrive here, and the else
            // branch can end the hover.
            SetCapture();
            if (!m_hover) {
                m_hover = true;
                setCursor(Qt::PointingHandCursor);
                Invalidate();
            }
        } else if (m_hover) {
            LeaveHover();
        }
        return 0;
    }
    case WM_LBUTTONUP:
        // Capture and hand cursor are given back first, because Open may show a message box.
        if (m_hover)
            LeaveHover();
        Open();
        return 0;
    default:
        return MessageWindow<QWidget>::WindowProc(message, wParam, lParam);
    }
}

}  // namespace vistrel
