/*
 * Paints a whole project as stacked track rows and hands the picture to the video monitor. For
 * each track, view record 0 is copied into record 1, which then gets the row's place and the full
 * project length; DrawRow renders the track through record 1 on a strip of its own and copies the
 * strip into the picture. The red frame comes last because it needs both records: record 0 has the
 * span shown in the arranger, record 1 the scale of the row.
 */
#include "shell/arranger/SlideshowOverview.h"

#include "controls/BeautyDialog.h"
#include "editing/RangesTrackViews.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "shell/arranger/ObjectDrawing.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/ViewRegions.h"
#include "video/monitor/VideoMonitor.h"

#include <algorithm>
#include <cstring>

namespace vistrel {

namespace {

    // A COLORREF keeps red in its lowest byte, the reverse of the 0xRRGGBB order Qt uses.
    constexpr win::COLORREF kFrameRed = 0x0000FF;

    // The x of `sample` in the row of `row`.
    int XOfSample(const TrackView& row, int64_t sample)
    {
        // The differences are 64-bit so that the product with the width does not overflow. With
        // left 10, width 400 and a row covering samples 0 to 1000, sample 250 lands at 10 + 250 *
        // 400 / 1000 = 110. The span counts as at least 1, so a project of length 0 causes no
        // division by zero.
        int64_t const first = row[kViewFirstSample];
        int64_t const span = std::max<int64_t>(1, int64_t(row[kViewRightSample]) - first);
        return row[kViewLeft] + int((sample - first) * row[kViewWidth] / span);
    }

    // Draws `track` with its second view into `image` (video area
    // coordinates: the row's place less `origin`).
    void DrawRow(QImage& image, const QPoint& origin, ProjektInfo* project, SampleInfo* track)
    {
        // Record 1 must already hold the row's place and range. A row without height, as with more
        // tracks than pixel lines, is left out.
        ViewRegion const row = TrackViewRegion(track, 1);
        if (row.width <= 0 || row.height <= 0)
            return;
        QImage strip(row.width, row.height, QImage::Format_RGB32);
        strip.fill(Qt::black);
        {
            // This block ends the context on the strip before the strip is read as a source below.
            gdi::DeviceContext off(strip);
            ViewRegion relative = row;
            // The strip has its own origin, so the track is drawn at 0, 0 and gets its real place
            // when the strip is copied.
            relative.left = 0;
            relative.top = 0;
            ViewRegion whole;
            if (CalcViewRegion(whole, relative, nullptr, track, project, kRegionView, kRegionAbsolute, 0)) {
                DrawTrackBackground(off, project, track, whole, ViewBackgroundColor());
                ViewRegion inner;
                if (CalcViewRegion(inner, relative, nullptr, track, project, kRegionInner, kRegionAbsolute, 0)) {
                    const win::RECT clip { inner.left, inner.top, inner.left + inner.width, inner.top + inner.height };
                    DrawTrackObjects(nullptr, inner, off, clip, project, track, 0, 1);
                }
            }
            off.Flush();
        }
        gdi::DeviceContext target(image);
        target.DrawImage(QRect(row.left - origin.x(), row.top - origin.y(), row.width, row.height), strip,
            QRect(0, 0, row.width, row.height));
        target.Flush();
    }

} // namespace

QImage DrawSlideshowOverview(ProjektInfo* project, const CGraphics& monitor)
{
    win::RECT const area = monitor.VideoArea();
    int const width = area.right - area.left;
    int const height = area.bottom - area.top;
    if (!project || width <= 0 || height <= 0)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    int const count = project->trackCount;
    // Integer division: 480 lines for 7 tracks give rows of 68, and the last 4 lines stay black.
    int const rowHeight = count > 0 ? height / count : 0;
    QPoint const origin(area.left, area.top);
    int i = 0;
    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node), ++i) {
        auto* track = reinterpret_cast<SampleInfo*>(node);
        std::memcpy(track->views[1], track->views[0], sizeof(TrackView));
        TrackView& row = track->views[1];
        row[kViewLeft] = area.left;
        row[kViewTop] = area.top + i * rowHeight;
        row[kViewWidth] = width;
        row[kViewHeight] = rowHeight;
        row[kViewFirstSample] = 0;
        row[kViewRightSample] = project->length;
        DrawRow(image, origin, project, track);
    }
    // The frame: the first visible track's shown span, from the top of its
    // row to the bottom of the last visible track's row.
    SampleInfo* first = TrackAt(project, project->firstVisibleTrack[0]);
    SampleInfo* last = TrackAt(project, project->trackSpan[0] - 1);
    if (!first || !last)
        return image;
    int const left = XOfSample(first->views[1], first->views[0][kViewFirstSample]) - origin.x();
    int const right = XOfSample(first->views[1], first->views[0][kViewRightSample]) - origin.x();
    int const top = first->views[1][kViewTop] - origin.y();
    int const bottom = last->views[1][kViewTop] + last->views[1][kViewHeight] - origin.y();
    gdi::DeviceContext dc(image);
    dc.SelectPen(gdi::Pen { gdi::PS_SOLID, 1, kFrameRed });
    dc.MoveTo(left, top);
    dc.LineTo(left, bottom);
    dc.LineTo(right - 1, bottom);
    dc.LineTo(right - 1, top);
    dc.LineTo(left, top);
    dc.Flush();
    return image;
}

bool ShowSlideshowOverviewInMonitor(ProjektInfo* project)
{
    // The flag is set before the monitor is looked up, so it stays set even when the result is
    // false.
    if (project)
        DrawStateOf(project).displayState |= kDisplayOverview;
    CGraphics* monitor = VideoMonitor();
    if (!monitor)
        return false;
    QImage const overview = DrawSlideshowOverview(project, *monitor);
    // A null picture, as without a project, is not passed on, yet the result is still true.
    if (!overview.isNull())
        monitor->ShowMediaPicture(overview, false);
    return true;
}

} // namespace vistrel
