/*
 * Prepares the picture that follows the mouse during a drag and works out where it may lie. A
 * caller gets the pixels from BuildDragImage, the limits from the project's track views through
 * StoryboardArea, and a corrected position from MoveIntoArea. The functions share no state and
 * change none of their arguments, so they can be called in whatever order the drag needs.
 */
#include "shell/arranger/BigCursor.h"

#include "editing/RangesTrackViews.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/ProjektInfo.h"

#include <QPainter>

namespace vistrel {

namespace {

    // Columns at either side of the picture that are never stretched.
    constexpr int kEdge = 4;

} // namespace

QImage BuildDragImage(const QImage& picture, int width, int height, int64_t key)
{
    if (picture.isNull() || width <= 0 || height <= 0)
        return {};
    // The key goes before the stretch, so that a smooth stretch blends the
    // picture's edges with nothing rather than with the key colour.
    QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    // Key 0 means black; a negative key turns the keying off. The comparison includes alpha, so a
    // partly transparent pixel of the key colour stays.
    if (key >= 0) {
        const QRgb keyed = QRgb(0xFF000000u | uint32_t(key & 0xFFFFFF));
        for (int y = 0; y < source.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(source.scanLine(y));
            for (int x = 0; x < source.width(); ++x)
                if (row[x] == keyed)
                    row[x] = 0;
        }
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before the parts are blended onto
    // it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const int w = source.width(), h = source.height();
    // With a 20-column picture drawn 100 wide, columns 0-3 and 96-99 come from the picture's edges
    // and its middle 12 columns fill the 92 between.
    painter.drawImage(QRect(0, 0, kEdge, height), source, QRect(0, 0, kEdge, h));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRect(kEdge, 0, width - 2 * kEdge, height), source, QRect(kEdge, 0, w - 2 * kEdge, h));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(width - kEdge, 0, kEdge, height), source, QRect(w - kEdge, 0, kEdge, h));
    painter.end();
    return image;
}

win::RECT StoryboardArea(const ProjektInfo* project)
{
    const win::RECT whole { 0, 0, 1024, 768 };
    if (!project || project->kind != kProjektSlideshow || project->trackCount < 1)
        return whole;
    const int32_t* first = GetTrackViewOf(project, FirstTrack(project));
    const int32_t* last = GetTrackViewOf(project, TrackAt(project, project->trackCount - 1));
    if (!first || !last)
        return whole;
    // Views at (10, 50), 800 wide, and a last one at top 300, 100 high, give (10, 50, 810, 400).
    return { first[kViewLeft], first[kViewTop], first[kViewLeft] + first[kViewWidth],
        last[kViewTop] + last[kViewHeight] };
}

win::RECT MoveIntoArea(win::RECT rect, const win::RECT& area)
{
    const auto shift = [&rect](win::LONG dx, win::LONG dy) {
        rect.left += dx;
        rect.right += dx;
        rect.top += dy;
        rect.bottom += dy;
    };
    if (rect.left < area.left)
        shift(area.left - rect.left, 0);
    if (rect.top < area.top)
        shift(0, area.top - rect.top);
    // The right and bottom steps run last and so win when the rectangle is larger than the area:
    // 0-50 in 10-40 first becomes 10-60, then -10-40.
    if (rect.right > area.right)
        shift(area.right - rect.right, 0);
    if (rect.bottom > area.bottom)
        shift(0, area.bottom - rect.bottom);
    return rect;
}

} // namespace vistrel
