#pragma once
// The screen the program starts on and the rules taken from it: the skin
// scale factor, the small-screen test, the minimum screen and colour depth,
// and the main window's start rectangle.
//
// The rules are pure functions of a ScreenInfo, so that they can be checked
// for any screen; the program passes CurrentScreenInfo.
//
// Thread: the user-interface thread.

#include "platform/win/WinTypes.h"

namespace vistrel {

struct ScreenInfo {
    int width = 0;          ///< the whole screen, pixels
    int height = 0;
    win::RECT workArea {};  ///< the desktop work area (without panels)
    int bitsPerPixel = 32;
};

/// The primary screen, or the one a test set with SetScreenInfoForTests.
ScreenInfo CurrentScreenInfo();
/// Makes CurrentScreenInfo give `info` (a null pointer: the real screen again).
void SetScreenInfoForTests(const ScreenInfo* info);

/// The skin scale factor of a screen `width` x `height`: width / 2048 for a
/// screen more than twice as wide as high, else width / 1024, at most 1.0.
double ScreenScaleOf(int width, int height);
/// ScreenScaleOf the current screen, into both outputs.
void GetScreenScale(double& x, double& y);
/// True when the current screen's scale factor is below 1.0.
bool IsSmallScreen();

/// What CheckScreenSize finds wrong: nothing, a screen below 800 x 600 (two
/// screens side by side or stacked count as one), or fewer than 16 bits per
/// pixel.
enum class ScreenCheck { Ok, TooSmall, TooFewColours };
ScreenCheck CheckScreenOf(int width, int height, int bitsPerPixel);
/// Checks the current screen and shows message 2240 or 2241 when it does not
/// do; false then.
bool CheckScreenSize(int bitsPerPixel);

/// The main window's start rectangle and size on `screen`: 800 x 576 at
/// (0, 0) on a small screen, else 1024 x 738 centred on the work area
/// (halved first when it spans two screens), never at a negative position.
void StartWindowRectOf(const ScreenInfo& screen, win::RECT& rect, int& width, int& height);
void GetStartWindowRect(win::RECT& rect, int& width, int& height);

}  // namespace vistrel
