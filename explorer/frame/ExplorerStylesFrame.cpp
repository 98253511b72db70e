/*
 * Offers the styles and variants of a content source in a popup menu and passes the choice back to
 * it. The menu, opened by a command or by a click on the static control, is numbered from the
 * source's current counts, and OnChoose works back from those counts, so they must not change in
 * between. A choice and a completed reload both end by rebuilding the bookmark bar. The source
 * holds the connection; the frame keeps its own copies of the location and caption texts.
 */
#include "explorer/frame/ExplorerStylesFrame.h"

#include "controls/TU_Menu.h"
#include "explorer/frame/DirectoryView.h"
#include "explorer/frame/PoolBrowserFrame.h"
#include "explorer/frame/ResourceDisplay.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {

    // Windows menu text takes a single ampersand as the mark of a shortcut letter, so "R&B" is
    // passed on as "R&&B".
    std::string DoubledAmpersands(const std::string& text)
    {
        std::string out;
        for (char c : text) {
            out += c;
            if (c == '&')
                out += '&';
        }
        return out;
    }

} // namespace

CExplorerStylesFrame::CExplorerStylesFrame(StyleContentSource& source, QWidget* parent)
    : CInputFrameWnd(parent)
    , m_source(source)
{
}

void CExplorerStylesFrame::BuildStyleMenu(TU_Menu& menu)
{
    RegisterExplorerStylesMenu();
    menu.LoadMenu(946, "bitmaps\\menu.bmp", 1);
    menu.SetBackColors(0x673938, 0x3EA4FF);
    menu.SetTextColors(0xFFFFFF, 0x000000);
    int const styles = m_source.StyleCount();
    for (int i = 0; i < styles && kFirstChoice + i <= kLastChoice; ++i)
        menu.AppendItem(uint32_t(kFirstChoice + i), DoubledAmpersands(m_source.StyleName(i)), 0);
    int const variants = m_source.VariantCount();
    if (variants > 1) {
        menu.AppendItem(0, "", 0);
        // With 3 styles the styles have ids 34230 to 34232 and the variants start at 34234; 34233
        // goes to no item. OnChoose counts on this gap.
        for (int j = 0; j < variants && kFirstChoice + 1 + styles + j <= kLastChoice; ++j)
            menu.AppendItem(uint32_t(kFirstChoice + 1 + styles + j), DoubledAmpersands(m_source.VariantName(j)), 0);
    }
}

void CExplorerStylesFrame::ShowStyleMenu()
{
    TU_Menu menu;
    BuildStyleMenu(menu);
    gdi::LogFont font;
    font.faceName = "Arial";
    font.weight = 500;
    // A negative height asks for the character height; a scale of 1.5 gives -14, and a scale of
    // 0.8 stays at the minimum, -9.
    font.height = -std::max(9, int(std::lround(m_placement.xScale * 9.0f)));
    menu.SetFont(font);
    QWidget* button = m_styleButton ? m_styleButton : this;
    QPoint const at = button->mapToGlobal(QPoint(0, button->height()));
    uint32_t const command = menu.TrackPopupMenu(TPM_RIGHTBUTTON, at.x(), at.y(), nullptr);
    if (command != 0)
        OnChoose(int(command));
}

void CExplorerStylesFrame::OnChoose(int command)
{
    if (command < kFirstChoice || command > kLastChoice)
        return;
    int const styles = m_source.StyleCount();
    int style = command - kFirstChoice;
    // Negative for a style: with 3 styles, 34232 gives -2 and stays style 2, while 34234 gives
    // variant 0.
    int const variant = command - styles - (kFirstChoice + 1);
    if (variant >= 0) {
        m_source.SelectVariant(variant);
        style = 0;
    }
    m_source.SelectStyle(style);
    m_source.Refresh();
    UpdateStyleCaption();
    RefreshBookmarks();
}

void CExplorerStylesFrame::Reload()
{
    // Without a bookmark pane nothing is reloaded, and a pending reload stays pending.
    if (!m_paneHost || !m_paneHost->GetBookmarkPane())
        return;
    m_source.CloseFtpConnection();
    m_source.EnsureFtpConnection(false, window());
    FtpClient* connection = m_source.Connection();
    m_location = connection ? connection->SiteUrl() : std::string();
    m_source.SetLocation(m_location);
    m_reloadFlag = 0;
    RefreshBookmarks();
}

void CExplorerStylesFrame::RefreshBookmarks()
{
    if (CDirectoryView* bar = m_paneHost ? m_paneHost->GetBookmarkPane() : nullptr) {
        // The bar builds its buttons only once unless asked, so the request must come before the
        // call.
        bar->SetRebuildNeeded();
        bar->RebuildButtons();
    }
}

void CExplorerStylesFrame::UpdateStyleCaption()
{
    std::string const name = m_source.CurrentStyleName();
    m_styleCaption = name.empty() ? "no style" : name;
    update();
}

bool CExplorerStylesFrame::OnCmdMsg(win::UINT id, int code)
{
    if (int(id) == kReloadCommand) {
        Reload();
        return true;
    }
    if (int(id) == kMenuCommand) {
        ShowStyleMenu();
        return true;
    }
    if (int(id) >= kFirstChoice && int(id) <= kLastChoice) {
        OnChoose(int(id));
        return true;
    }
    return CInputFrameWnd::OnCmdMsg(id, code);
}

ui::LRESULT CExplorerStylesFrame::WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    if (message == kStaticClick) {
        ShowStyleMenu();
        return 0;
    }
    return CInputFrameWnd::WindowProc(message, wParam, lParam);
}

} // namespace vistrel
