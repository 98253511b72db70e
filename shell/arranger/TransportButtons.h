#pragma once
// The transport buttons of a skinned window: buttons 33310 upward, placed
// at the rectangles "TRANSP_BUTTON_0", "TRANSP_BUTTON_1", ... of a skin
// section.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {
class QV_UniButton;
class SkinPicture;
}
namespace ui {
class MessageTarget;
}

namespace shell {

/// First command id of the transport buttons.
constexpr int kFirstTransportButtonId = 33310;

/// For i = 0 up to `count`: button i of `buttons` becomes control
/// 33310 + i of `parent`, cut from `normal`, `pressed` and `hover` at the
/// rectangle of key "TRANSP_BUTTON_<i>" of `section` (with the section's
/// offset), auto-repeating for 33311 and 33312, and is moved to that
/// rectangle scaled by `scaleX` and `scaleY`. Stops at the first key the
/// skin lacks. Gives the number of buttons made.
int CreateTransportButtons(const vistrel::SkinPicture* normal, const vistrel::SkinPicture* pressed,
    const vistrel::SkinPicture* hover, const char* section, ui::MessageTarget* parent,
    vistrel::QV_UniButton* buttons, int count, double scaleX, double scaleY);

} // namespace shell
