#pragma once
// A plain tool bar for the main window: it draws its background, buttons,
// project name and status text straight from the skin pictures it is given.
// It stands where the skinned control bar goes (see ToolBarHost.h).
//
// Thread: the user-interface thread.

#include "shell/ToolBarHost.h"

#include <QWidget>

#include <vector>

namespace vistrel {

class PlainToolButton;

class PlainToolBar final : public QWidget, public ToolBarHost {
public:
    explicit PlainToolBar(QWidget* parent);
    ~PlainToolBar() override;

    QWidget* Window() override { return this; }
    void SetSkin(const SkinPicture* background, int height, int marginX, int marginY) override;
    QRect MapSkinRect(const win::RECT& skinRect, double scaleX, double scaleY) const override;
    bool AddButton(int index, const ToolButtonSetup& setup, const QRect& barRect) override;
    int ButtonCount() const override;
    void SetButtonCheck(int index, bool checked) override;
    bool ButtonChecked(int index) const override;
    void PressButton(int index) override;
    void ReleaseButton(int index) override;
    QRect ButtonScreenRect(int index) const override;
    bool AddProjectName(const QRect& barRect, const QFont& font, win::COLORREF color,
                        const SkinPicture* background) override;
    void SetProjectName(const std::string& text) override;
    std::string ProjectName() const override { return m_projectName; }
    void SetStatusRect(const QRect& barRect) override { m_statusRect = barRect; }
    QRect StatusRect() const override { return m_statusRect; }
    void DrawStatusBackground() override;
    void ShowStatusText(const std::string& text) override;
    void InvertColumn(int x, int top, int bottom) override;
    void SetCommandHandler(std::function<void(win::UINT)> handler) override { m_handler = std::move(handler); }

    const std::string& StatusText() const { return m_statusText; }
    /// The columns the progress mark shows inverted now.
    std::vector<int> InvertedColumns() const;
    PlainToolButton* Button(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Clicked(win::UINT command);

    QImage m_background;
    std::vector<PlainToolButton*> m_buttons;
    QRect m_projectRect;
    QFont m_projectFont;
    QColor m_projectColor;
    bool m_hasProjectName = false;
    std::string m_projectName;
    QRect m_statusRect;
    std::string m_statusText;
    std::vector<std::pair<int, std::pair<int, int>>> m_inverted;  ///< column, top and bottom
    std::function<void(win::UINT)> m_handler;
    double m_scale = 1.0;
};

/// One button of the plain tool bar: its face is the rectangle of the skin
/// pictures (up, pressed, hover), its caption centred on it.
class PlainToolButton final : public QWidget {
public:
    PlainToolButton(QWidget* parent, const ToolButtonSetup& setup, std::function<void(win::UINT)> clicked);
    void SetCheck(bool checked);
    bool IsChecked() const { return m_checked; }
    void SetPressed(bool pressed);
    const ToolButtonSetup& Setup() const { return m_setup; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ToolButtonSetup m_setup;
    std::function<void(win::UINT)> m_clicked;
    QImage m_faces[3];  ///< up, pressed, hover
    bool m_checked = false;
    bool m_pressed = false;
    bool m_hover = false;
};

}  // namespace vistrel
