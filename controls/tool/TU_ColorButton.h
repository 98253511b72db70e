#pragma once
// The colour swatch button: a push button showing a colour; with the
// chooser on, a click opens the colour chooser on that colour. Choosing a
// colour takes it and lets the click through to the parent; cancelling
// withholds the click (BN_CLICKED / BN_DOUBLECLICKED) from the parent.
// The parent learns of a click as WM_COMMAND (low word the button's id,
// high word the code) when it is a message window of ours, and through the
// Clicked signal, and reads the new colour from the button.
//
// Thread: the user-interface thread.

#include "platform/win/WinTypes.h"

#include <QPushButton>

#include <string>

namespace gdi {
class DeviceContext;
}

namespace vistrel {

/// Button notification codes (Windows values).
constexpr int BN_CLICKED = 0;
constexpr int BN_DOUBLECLICKED = 5;

class TU_ColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit TU_ColorButton(bool chooserOnClick = true, win::COLORREF colour = 0, QWidget* parent = nullptr);

    /// The swatch and the chooser's start colour; the owner may set it.
    win::COLORREF colour = 0;
    bool chooserOnClick = true;
    /// The chooser's title when not empty.
    std::string chooserCaption;

    void SetColor(win::COLORREF value);
    /// Runs the chooser on the colour: the chosen colour (also taken and
    /// shown), or -1 when cancelled.
    int64_t ChooseColor(QWidget* parent = nullptr);
    /// The control id reported to the parent (the object name's number when
    /// not set).
    void SetId(int id) { m_id = id; }
    int Id() const;

    /// Draws the button's face as it stands into `dc` over (0, 0, w, h).
    void DrawItem(gdi::DeviceContext& dc, int w, int h) const;

signals:
    /// The click reached the parent (code BN_CLICKED or BN_DOUBLECLICKED).
    void Clicked(int code);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void OnClicked(int code);
    int m_id = -1;
};

}  // namespace vistrel
