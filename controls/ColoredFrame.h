#pragma once
// A static that draws an etched group box, a raised group box or an etched
// separator line (horizontal when wider than high) in its client area.
//
// An owner attaches it to a dialog's item (Attach).
// Thread: the user-interface thread.

#include "platform/ui/MessageWindow.h"

#include <cstdint>

namespace vistrel {

/// Styles of the frame.
constexpr uint32_t kColoredFrameEtched = 0x1;
constexpr uint32_t kColoredFrameLine = 0x2;
constexpr uint32_t kColoredFrameRaised = 0x4;

class CColoredFrame : public ui::MessageWindow<QWidget> {
public:
    explicit CColoredFrame(QWidget* parent = nullptr);
    ~CColoredFrame() override;

    /// Takes the place of item `id` of `parent`; false when there is none.
    bool Attach(int id, QWidget* parent, uint32_t style);
    void SetStyle(uint32_t style);

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

private:
    void Paint(gdi::DeviceContext& dc);

    QWidget* m_owner = nullptr;
    uint32_t m_style = 0;
};

}  // namespace vistrel
