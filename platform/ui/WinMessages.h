#pragma once
// Window message numbers, hit-test codes and the packing of message words,
// with their Windows values: messages between our own windows keep these
// numbers, and the numbered control notifications and commands of the
// program are built on them.

#include "platform/win/WinTypes.h"

#include <cstdint>

namespace ui {

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

constexpr win::UINT WM_NULL = 0x0000;
constexpr win::UINT WM_CREATE = 0x0001;
constexpr win::UINT WM_DESTROY = 0x0002;
constexpr win::UINT WM_MOVE = 0x0003;
constexpr win::UINT WM_SIZE = 0x0005;
constexpr win::UINT WM_ACTIVATE = 0x0006;
constexpr win::UINT WM_SETFOCUS = 0x0007;
constexpr win::UINT WM_KILLFOCUS = 0x0008;
constexpr win::UINT WM_ENABLE = 0x000A;
constexpr win::UINT WM_SETTEXT = 0x000C;
constexpr win::UINT WM_GETTEXT = 0x000D;
constexpr win::UINT WM_PAINT = 0x000F;
constexpr win::UINT WM_CLOSE = 0x0010;
constexpr win::UINT WM_ERASEBKGND = 0x0014;
constexpr win::UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr win::UINT WM_SHOWWINDOW = 0x0018;
constexpr win::UINT WM_WININICHANGE = 0x001A;
constexpr win::UINT WM_SETFONT = 0x0030;
constexpr win::UINT WM_NCDESTROY = 0x0082;
constexpr win::UINT WM_NCHITTEST = 0x0084;
constexpr win::UINT WM_NCPAINT = 0x0085;
constexpr win::UINT WM_NCACTIVATE = 0x0086;
constexpr win::UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr win::UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr win::UINT WM_NCLBUTTONUP = 0x00A2;
constexpr win::UINT WM_KEYDOWN = 0x0100;
constexpr win::UINT WM_KEYUP = 0x0101;
constexpr win::UINT WM_CHAR = 0x0102;
constexpr win::UINT WM_COMMAND = 0x0111;
constexpr win::UINT WM_TIMER = 0x0113;
constexpr win::UINT WM_HSCROLL = 0x0114;
constexpr win::UINT WM_VSCROLL = 0x0115;
constexpr win::UINT WM_CTLCOLOREDIT = 0x0133;
constexpr win::UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr win::UINT WM_CTLCOLORDLG = 0x0136;
constexpr win::UINT WM_CTLCOLORSTATIC = 0x0138;
constexpr win::UINT WM_MOUSEMOVE = 0x0200;
constexpr win::UINT WM_LBUTTONDOWN = 0x0201;
constexpr win::UINT WM_LBUTTONUP = 0x0202;
constexpr win::UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr win::UINT WM_RBUTTONDOWN = 0x0204;
constexpr win::UINT WM_RBUTTONUP = 0x0205;
constexpr win::UINT WM_MOUSEWHEEL = 0x020A;
constexpr win::UINT WM_CAPTURECHANGED = 0x0215;
constexpr win::UINT WM_USER = 0x0400;

// Scroll codes of WM_HSCROLL and WM_VSCROLL.
constexpr int SB_LINEUP = 0;
constexpr int SB_LINEDOWN = 1;
constexpr int SB_PAGEUP = 2;
constexpr int SB_PAGEDOWN = 3;
constexpr int SB_THUMBPOSITION = 4;
constexpr int SB_THUMBTRACK = 5;
constexpr int SB_TOP = 6;
constexpr int SB_BOTTOM = 7;
constexpr int SB_ENDSCROLL = 8;

// Hit-test codes of WM_NCHITTEST and the non-client mouse messages.
constexpr int HTNOWHERE = 0;
constexpr int HTCLIENT = 1;
constexpr int HTCAPTION = 2;
constexpr int HTBORDER = 18;
constexpr int HTCLOSE = 20;

// Key and button state bits of the mouse messages.
constexpr WPARAM MK_LBUTTON = 0x1;
constexpr WPARAM MK_RBUTTON = 0x2;
constexpr WPARAM MK_SHIFT = 0x4;
constexpr WPARAM MK_CONTROL = 0x8;

constexpr LPARAM MAKELPARAM(int low, int high)
{
    return LPARAM(uint32_t(uint16_t(low)) | uint32_t(uint16_t(high)) << 16);
}
constexpr WPARAM MAKEWPARAM(int low, int high) { return WPARAM(uint32_t(uint16_t(low)) | uint32_t(uint16_t(high)) << 16); }
constexpr uint16_t LOWORD(uintptr_t v) { return uint16_t(v & 0xFFFF); }
constexpr uint16_t HIWORD(uintptr_t v) { return uint16_t((v >> 16) & 0xFFFF); }
/// The signed coordinates packed into a mouse message's lParam.
constexpr int GET_X_LPARAM(LPARAM l) { return int16_t(LOWORD(uintptr_t(l))); }
constexpr int GET_Y_LPARAM(LPARAM l) { return int16_t(HIWORD(uintptr_t(l))); }

}  // namespace ui
