#pragma once
// Where an explorer frame goes and how its skin is scaled: the rectangle
// beside the docked video monitor, the skin scale factors that follow from
// it, and the small path-text helpers of the frame.
//
// Thread: any; nothing here touches a window.

#include "platform/win/WinTypes.h"

#include <optional>
#include <string>

namespace vistrel {

/// The main window's layout word in the standard layout (the frame sits in
/// the main window beside the monitor); any other value is the free layout.
constexpr int kStandardWindowLayout = 7;

/// The sizes of the frame's edge pictures that decide its scale.
struct FrameSkinSizes {
    int topHeight = 0;
    int bottomWidth = 0;
    int bottomHeight = 0;
    int rightHeight = 0;
};

/// The placement of a frame and the scale that maps its skin to pixels.
struct FramePlacement {
    win::RECT rect {};
    float xScale = 1.0f;
    float yScale = 1.0f;
};

/// The frame beside the docked monitor `monitor` in the main window `main`
/// (both in one coordinate system). In the standard layout the frame takes
/// the width of `main` less the monitor's, right of the monitor and as high
/// as it; in the free layout it is a captioned window of the same client
/// size, 110 pixels further left and 94 lower, grown by the caption and
/// the dialog frame (`dialogFrame`, `captionHeight` in pixels). The y scale
/// is the monitor's height over the skin's frame height (top, right and
/// bottom pictures), the x scale the width over the bottom picture's.
/// Nothing when a picture size is 0 (the scale would be undefined).
std::optional<FramePlacement> ComputeFramePlacement(const win::RECT& main, const win::RECT& monitor, int windowLayout,
    int dialogFrame, int captionHeight, const FrameSkinSizes& skin);

/// Each coordinate times its factor, plus 0.5, truncated. With `centred`
/// the half width and height (integer halves) stay and only the centre is
/// scaled, so the size is kept exactly. A null `out` does nothing.
void ScaleSkinRectCentred(int left, int top, int right, int bottom, win::RECT* out, float xScale, float yScale,
    bool centred);
/// ScaleSkinRectCentred without centring.
void ScaleSkinRect(int left, int top, int right, int bottom, win::RECT* out, float xScale, float yScale);
/// `ScaleSkinRect` of a whole rectangle.
win::RECT ScaleSkinRect(const win::RECT& rect, float xScale, float yScale);

/// `path` without a final separator ('\' or, for a native path, '/') when
/// it is longer than 3 characters: "C:\" keeps its backslash, "C:\Pics\"
/// becomes "C:\Pics".
std::string StripTrailingBackslash(const std::string& path);
/// After StripTrailingBackslash, the text behind the last separator; empty
/// when there is none or nothing behind it.
std::string GetLastPathComponent(const std::string& path);

} // namespace vistrel
