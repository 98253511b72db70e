/*
 * Computes where an explorer frame goes and how its skin is scaled, and takes path texts apart.
 * ComputeFramePlacement yields the two scale factors that the rectangle helpers take as arguments.
 * The functions share no state and work on their arguments alone.
 */
#include "explorer/frame/FramePlacement.h"

namespace vistrel {

std::optional<FramePlacement> ComputeFramePlacement(const win::RECT& main, const win::RECT& monitor, int windowLayout,
    int dialogFrame, int captionHeight, const FrameSkinSizes& skin)
{
    int const skinHeight = skin.rightHeight + skin.bottomHeight + skin.topHeight;
    if (skinHeight <= 0 || skin.bottomWidth <= 0)
        return std::nullopt;
    int leftShift = 0, topShift = 0, extraWidth = 0, extraHeight = 0;
    if (windowLayout != kStandardWindowLayout) {
        leftShift = 110;
        topShift = 94;
        extraWidth = 2 * dialogFrame;
        extraHeight = captionHeight + 2 * dialogFrame;
    }
    int const monitorHeight = monitor.bottom - monitor.top;
    // For a main window 1024 wide and a monitor of 400 by 300 at its top left, the width is 624
    // and the standard frame spans x 400 to 1024. In the free layout, with a border of 3 and a
    // caption of 24, it becomes (290, 94) to (920, 424).
    int const width = (main.right - main.left) - (monitor.right - monitor.left);
    FramePlacement placement;
    // Both scales leave out the caption and borders, so they are the same in either layout.
    placement.yScale = float(monitorHeight) / float(skinHeight);
    placement.xScale = float(width) / float(skin.bottomWidth);
    placement.rect.left = monitor.right - leftShift;
    placement.rect.top = monitor.top + topShift;
    placement.rect.right = monitor.right - leftShift + width + extraWidth;
    placement.rect.bottom = monitor.top + topShift + monitorHeight + extraHeight;
    return placement;
}

void ScaleSkinRectCentred(int left, int top, int right, int bottom, win::RECT* out, float xScale, float yScale,
    bool centred)
{
    if (!out)
        return;
    // Rounds halves up for coordinates from 0: 5 times 1.5 gives 8.
    auto scale = [](int value, float factor) { return int(float(value) * factor + 0.5f); };
    if (!centred) {
        *out = { scale(left, xScale), scale(top, yScale), scale(right, xScale), scale(bottom, yScale) };
        return;
    }
    int const halfWidth = (right - left) / 2;
    int const halfHeight = (bottom - top) / 2;
    // Left 10 and right 30 at scale 2 move the centre from 20 to 40, giving 30 to 50; uncentred
    // they would give 20 to 60.
    int const x = scale(left + halfWidth, xScale) - halfWidth;
    int const y = scale(top + halfHeight, yScale) - halfHeight;
    *out = { x, y, x + (right - left), y + (bottom - top) };
}

void ScaleSkinRect(int left, int top, int right, int bottom, win::RECT* out, float xScale, float yScale)
{
    ScaleSkinRectCentred(left, top, right, bottom, out, xScale, yScale, false);
}

win::RECT ScaleSkinRect(const win::RECT& rect, float xScale, float yScale)
{
    win::RECT out {};
    ScaleSkinRect(rect.left, rect.top, rect.right, rect.bottom, &out, xScale, yScale);
    return out;
}

std::string StripTrailingBackslash(const std::string& path)
{
    // A final '/' is removed only from a path that also starts with one, so "C:/Pics/" stays
    // whole.
    if (path.size() > 3 && (path.back() == '\\' || (path.front() == '/' && path.back() == '/')))
        return path.substr(0, path.size() - 1);
    return path;
}

std::string GetLastPathComponent(const std::string& path)
{
    std::string const stripped = StripTrailingBackslash(path);
    // The first character decides the separator, and the test for an empty text must come before
    // front().
    size_t const slash = stripped.find_last_of(stripped.empty() || stripped.front() != '/' ? "\\" : "/");
    if (slash == std::string::npos)
        return {};
    return stripped.substr(slash + 1);
}

} // namespace vistrel
