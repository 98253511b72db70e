#pragma once
// The explorer styles frame: an explorer frame that browses a content
// source of named styles and their variants reached over an FTP
// connection. It shows the current style in its caption window, offers
// the styles (34230 + i) and, when there are two or more, the variants
// (34231 + styles + j) in a popup menu (command 1451, or a click on its
// static control), and reloads its location on command 1453 (the FTP
// connection is closed and opened again, the site dialog asking when
// needed).
//
// Thread: the user-interface thread.

#include "explorer/FtpConnectionHolder.h"
#include "explorer/frame/InputFrameWnd.h"

#include <string>

namespace vistrel {

class TU_Menu;

/// The styles and variants an explorer styles frame offers; it holds the
/// FTP connection they come over.
class StyleContentSource : public FtpConnectionHolder {
public:
    virtual int StyleCount() = 0;
    virtual std::string StyleName(int index) = 0;
    virtual int VariantCount() = 0;
    virtual std::string VariantName(int index) = 0;
    virtual void SelectStyle(int index) = 0;
    virtual void SelectVariant(int index) = 0;
    virtual void Refresh() = 0;
    virtual std::string CurrentStyleName() = 0;
};

class CExplorerStylesFrame : public CInputFrameWnd {
public:
    static constexpr int kReloadCommand = 1453;
    static constexpr int kMenuCommand = 1451;
    static constexpr int kStaticClick = 1254;
    static constexpr int kFirstChoice = 34230;
    static constexpr int kLastChoice = 34400;

    CExplorerStylesFrame(StyleContentSource& source, QWidget* parent = nullptr);

    void SetStyleButton(QWidget* button) { m_styleButton = button; }
    /// Fills `menu` with the styles and variants.
    void BuildStyleMenu(TU_Menu& menu);
    void ShowStyleMenu();
    /// A choice of the menu: a style, or a variant (with style 0).
    void OnChoose(int command);
    /// Closes the FTP connection and opens it again; the location follows.
    void Reload();
    /// The caption window's text: the current style, or "no style".
    void UpdateStyleCaption();
    const std::string& StyleCaption() const { return m_styleCaption; }
    const std::string& LocationText() const { return m_location; }
    bool ReloadPending() const { return m_reloadFlag != 0; }
    void SetReloadPending() { m_reloadFlag = 1; }

    bool OnCmdMsg(win::UINT id, int code) override;
    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

protected:
    bool LoadFrameBitmaps() override { return true; }

private:
    void RefreshBookmarks();

    StyleContentSource& m_source;
    QWidget* m_styleButton = nullptr;
    std::string m_location;
    int m_reloadFlag = 0;
    std::string m_styleCaption;
};

} // namespace vistrel
