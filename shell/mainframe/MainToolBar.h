#pragma once
// The main window's top bar: the skinned control bar (CToolDialogBar) with
// the nine tool buttons (QV_UniButton), the project-name static (QV_Static)
// and the status area. The main window builds and drives it through the
// ToolBarHost interface; a click on a tool button goes to the command
// handler the main window gives it.
//
// Thread: the user-interface thread.

#include "controls/QV_Static.h"
#include "controls/QV_UniButton.h"
#include "shell/mainframe/StatusBar.h"
#include "shell/mainframe/ToolBarHost.h"

#include <memory>
#include <vector>

namespace vistrel {

/// The id of the project-name static.
constexpr int kProjectNameId = 1211;

class MainToolBar final : public CToolDialogBar, public ToolBarHost {
public:
    MainToolBar(QWidget* frame, float scaleX, float scaleY);
    ~MainToolBar() override;

    QWidget* Window() override { return this; }
    void SetSkin(const SkinPicture* background, int height, int marginX, int marginY) override;
    QRect MapSkinRect(const win::RECT& skinRect, double scaleX, double scaleY) const override;
    bool AddButton(int index, const ToolButtonSetup& setup, const QRect& barRect) override;
    int ButtonCount() const override { return int(m_buttons.size()); }
    void SetButtonCheck(int index, bool checked) override;
    bool ButtonChecked(int index) const override;
    void ShowButton(int index, bool shown) override;
    void PressButton(int index) override;
    void ReleaseButton(int index) override;
    QRect ButtonScreenRect(int index) const override;
    bool AddProjectName(const QRect& barRect, const win::RECT& skinRect, const QFont& font, win::COLORREF color,
                        const SkinPicture* background) override;
    void SetProjectName(const std::string& text) override;
    std::string ProjectName() const override;
    QRect StatusRect() const override;
    void DrawStatusBackground() override;
    void ShowStatusText(const std::string& text) override;
    void InvertColumn(int x, int top, int bottom) override;
    void SetCommandHandler(std::function<void(win::UINT)> handler) override { m_handler = std::move(handler); }

    /// Tool button `index`, or null.
    QV_UniButton* Button(int index) const;
    /// The font height the button's caption was given (0: the button's own).
    int ButtonFontHeight(int index) const;
    QV_Static* ProjectNameStatic() const { return m_projectName.get(); }
    /// The columns the progress mark shows inverted now, left to right.
    std::vector<int> InvertedColumns() const;

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;
    bool OnCmdMsg(win::UINT id, int code) override;

private:
    void EraseBackground(gdi::DeviceContext& dc);

    QWidget* m_frame;
    const SkinPicture* m_background = nullptr;
    std::vector<std::unique_ptr<QV_UniButton>> m_buttons;
    std::vector<int> m_fontHeights;
    std::vector<win::UINT> m_commands;
    std::unique_ptr<QV_Static> m_projectName;
    std::vector<int> m_inverted;
    std::function<void(win::UINT)> m_handler;
};

}  // namespace vistrel
