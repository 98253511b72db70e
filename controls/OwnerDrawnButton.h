#pragma once
// A push button in the system button colours that shows a centred 16 x 16
// icon and, optionally, a thin three-dimensional border (raised, or pressed
// while held). The restoration dialog's transport buttons are made of it.
//
// Thread: the user-interface thread.

#include "platform/win/WinTypes.h"

#include <QIcon>
#include <QPoint>
#include <QPushButton>

#include <cstdint>

namespace gdi {
class DeviceContext;
}

namespace vistrel {

constexpr uint32_t kOwnerDrawnBorder = 0x1;
constexpr uint32_t kOwnerDrawnIcon = 0x2;

class COwnerDrawnButton : public QPushButton {
public:
    explicit COwnerDrawnButton(QWidget* parent = nullptr);

    void SetStyle(uint32_t bits) { m_style = bits; update(); }
    /// Only with the icon bit set: the icon replaces the previous one;
    /// otherwise nothing changes.
    void SetIcon(const QIcon& icon);
    bool HasIcon() const { return !m_icon.isNull(); }
    /// Where the icon goes in a button of `size`.
    static QPoint IconOrigin(QSize size);

    void DrawItem(gdi::DeviceContext& dc, int w, int h) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    win::COLORREF m_face;
    win::COLORREF m_shadow;
    win::COLORREF m_highlight;
    uint32_t m_style = 0;
    QIcon m_icon;
};

}  // namespace vistrel
