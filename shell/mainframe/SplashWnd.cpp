#include "shell/mainframe/SplashWnd.h"

#include "controls/SkinFiles.h"
#include "shell/mainframe/ScreenMetrics.h"

namespace vistrel {

namespace {
bool s_enabled = false;
bool s_made = false;
CSplashWnd* s_window = nullptr;
QWidget* s_splashMainFrame = nullptr;
}  // namespace

CSplashWnd::CSplashWnd()
    : ui::MessageWindow<QWidget>(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
}

CSplashWnd::~CSplashWnd()
{
    if (s_window == this)
        s_window = nullptr;
}

void CSplashWnd::EnableSplash(bool enable) { s_enabled = enable; }

CSplashWnd* CSplashWnd::SplashWindow() { return s_window; }

void CSplashWnd::ResetForTests()
{
    delete s_window;
    s_window = nullptr;
    s_made = false;
}

void CSplashWnd::ShowSplash(QWidget* mainFrame)
{
    if (!s_enabled || s_made)
        return;
    s_made = true;
    s_splashMainFrame = mainFrame;
    auto splash = std::make_unique<CSplashWnd>();
    s_window = splash.get();
    if (!splash->Create(mainFrame)) {
        s_window = nullptr;
        return;
    }
    splash->repaint();
    splash.release();
}

void CSplashWnd::HideSplash()
{
    delete s_window;
    s_window = nullptr;
    if (s_splashMainFrame)
        s_splashMainFrame->repaint();
}

bool CSplashWnd::Create(QWidget* mainFrame)
{
    if (!LoadBitmapFile("bitmaps\\SplashScreen.bmp", m_picture, true) || !m_picture || m_picture->IsEmpty())
        return false;
    setFixedSize(m_picture->GetWidth(), m_picture->GetHeight());
    // The owner is not shown yet: the splash centres on the screen the
    // program starts on (its work area, as a window without a visible owner
    // is centred).
    win::RECT const work = CurrentScreenInfo().workArea;
    move(work.left + (work.right - work.left - width()) / 2, work.top + (work.bottom - work.top - height()) / 2);
    show();
    return true;
}

ui::LRESULT CSplashWnd::WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    if (message == ui::WM_PAINT && m_picture) {
        // The picture is the whole window: nothing to erase under it.
        if (auto* dc = reinterpret_cast<gdi::DeviceContext*>(wParam))
            m_picture->Draw(*dc, 0, 0);
        return 0;
    }
    return MessageTarget::WindowProc(message, wParam, lParam);
}

}  // namespace vistrel
