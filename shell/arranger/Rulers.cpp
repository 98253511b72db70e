/*
 * Lays out and paints what surrounds a project's views: the time grid with its ruler strip, stored
 * ranges, start and end markers, overview bars, ruler buttons and position lines. Ticks come from
 * tables of round steps per time format; the view's zoom picks a step, and grid lines, ticks and
 * labels all follow from that choice. The overview functions convert between the visible range and
 * a thumb in a bar, in both directions. Pictures come from one registered skin, and parts that
 * need it are left out while none is set. Geometry is read from the first visible track, since the
 * rulers sit above it.
 */
#include "shell/arranger/Rulers.h"
#include "shell/arranger/VideoThumbnails.h"

#include "controls/BeautyDialog.h"
#include "editing/Markers.h"
#include "editing/TimeFormats.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/VideoService.h"
#include "shell/arranger/ArrangerSkin.h"
#include "shell/arranger/DrawingHelpers.h"
#include "shell/arranger/ArrangementDC.h"
#include "shell/arranger/OverviewScroll.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vistrel {

namespace {
    // Fills table slots that have no step of their own. It is larger than the real steps, so the
    // tables stay in ascending order, as the search in FindTickStep needs.
    constexpr double kNoStep = 1e9;
    // Not owned, and null until a skin is registered; code that draws with it tests for that
    // first.
    const RulerSkin* g_rulerSkin = nullptr;

    bool IsTimeCodeFormat(int32_t format)
    {
        return format == kTimeFormatSmpte || format == kTimeFormatSmpteMs
            || (format >= kTimeFormatSmpte24 && format <= kTimeFormatSmpte30);
    }

    // Falls back to 44100 so that a missing project or rate cannot lead to a division by zero or a
    // step of no length.
    double Rate(const ProjektInfo* project) { return project && project->rate > 0 ? project->rate : 44100.0; }

    // A table step in samples.
    double StepSamples(const ProjektInfo* project, const TickTables& tables, int index)
    {
        // Tables hold milliseconds except for the samples format, which is already in samples: 500
        // ms at 44100 Hz become 22050 samples. A negative step means there is no table entry and
        // is passed on as -1.
        const double step = GetTickStep(tables, project->timeFormat, index);
        if (step < 0)
            return -1;
        return project->timeFormat == kTimeFormatSamples ? step : step * Rate(project) / 1000.0;
    }

    int32_t Nearest(double v) { return int32_t(std::lround(v)); }

} // namespace

// Inverts the pixels along a line, so drawing the same line a second time restores what was there.
// The end point is left out, which lets joined lines meet without inverting the shared corner
// twice.
void DrawInvertedLine(gdi::DeviceContext& dc, int x1, int y1, int x2, int y2)
{
    // The pixels are read and written directly in the image, so pending drawing has to arrive
    // there first.
    dc.Flush();
    QImage& image = dc.Image();
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    // Bresenham's method: `err` holds the deviation from the ideal line, and each round steps in
    // x, in y or in both. From (0,0) to (4,2) it inverts (0,0), (1,1), (2,1) and (3,2), then stops
    // on reaching the end point.
    int err = dx + dy;
    int x = x1;
    int y = y1;
    int minX = x1, maxX = x1, minY = y1, maxY = y1;
    while (x != x2 || y != y2) {
        // Points outside the image are skipped but the walk goes on, so a line that enters the
        // image from outside keeps its slope.
        if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
            image.setPixel(x, y, image.pixel(x, y) ^ 0xFFFFFF);
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    // Writing to the image directly bypasses the context, so the touched rectangle is reported by
    // hand.
    dc.MarkDrawn(QRect(minX, minY, maxX - minX + 1, maxY - minY + 1));
}

namespace {

    void PlainLine(gdi::DeviceContext& dc, int x1, int y1, int x2, int y2, win::COLORREF colour, int style)
    {
        dc.SelectPen(gdi::Pen { style, 1, colour });
        dc.MoveTo(x1, y1);
        dc.LineTo(x2, y2);
    }

    ViewRegion FirstTrackView(const ProjektInfo* project, int32_t viewIndex)
    {
        // Rulers stand above the topmost visible track, so that track's view gives their position
        // and their sample range.
        return TrackViewRegion(TrackAt(project, project->firstVisibleTrack[0]), viewIndex);
    }

    // Masks off the top byte, since a COLORREF keeps its colour in the low 24 bits.
    win::COLORREF GridColour() { return win::COLORREF(Settings().GridColor) & 0xFFFFFF; }

    // Ticks and labels of the ruler strip.
    struct RulerInk {
        win::COLORREF tick;
        win::COLORREF label;
    };
    // Slideshow rulers lie on the dark skin band and need their own colours; the others are drawn
    // in black on the plain fill.
    RulerInk RulerInkOf(const ProjektInfo* project)
    {
        if (project && project->kind == kProjektSlideshow)
            return { kRulerTickColour, kRulerLabelColour };
        return { 0, 0 };
    }
} // namespace

// Returned by reference, so assigning to the result changes the colour for all later drawing.
// PositionLineColor works the same way; its 0x0000FF is red, as a COLORREF has red in the lowest
// byte.
win::COLORREF& WaveContentColor()
{
    static win::COLORREF colour = 0xC0C0C0;
    return colour;
}

win::COLORREF& PositionLineColor()
{
    static win::COLORREF colour = 0x0000FF;
    return colour;
}

// Builds ascending step tables. Entries are milliseconds, apart from the sample table, which uses
// the same round numbers as sample counts.
TickTables BuildTickTables(const ProjektInfo* project, double framesPerSecond)
{
    TickTables t;
    t.samples.fill(kNoStep);
    t.milliseconds.fill(kNoStep);
    t.barsBeats.fill(kNoStep);
    t.timeCode.fill(kNoStep);
    static const double decimal[] = { 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000,
        100000, 200000, 500000 };
    for (size_t i = 0; i < std::size(decimal); ++i)
        t.samples[i] = t.milliseconds[i] = decimal[i];
    const double tempo = project && project->tempo > 0 ? project->tempo : kDefaultTempo;
    // Length of a bar of four beats in milliseconds, 4 times 60000 divided by the tempo: at 120
    // beats a minute this is 2000, and the finest step, a sixteenth of it, is 125.
    const double a = 240000.0 / tempo;
    const double bars[] = { a / 16, a / 8, a / 4, a / 2, a, 2 * a, 4 * a, 8 * a, 16 * a, 32 * a, 64 * a, 256 * a,
        512 * a };
    std::copy(std::begin(bars), std::end(bars), t.barsBeats.begin());
    const double fps = framesPerSecond > 0 ? framesPerSecond : 25.0;
    const double f = 1000.0 / fps;
    // The second step is a group of frames that stays within the one-second step after it: 25
    // frames a second give 40 and 200 ms, 5 give 200 and 400 ms. Below 2 frames a second grouping
    // would pass one second, so the single frame is repeated.
    const double f2 = fps >= 10 ? 5 * f : (fps >= 2 ? 2 * f : f);
    const double code[] = { f, f2, 1000, 2000, 5000, 10000, 30000, 60000, 120000, 300000, 600000, 3600000, 7200000,
        18000000, 36000000, 72000000, 180000000 };
    std::copy(std::begin(code), std::end(code), t.timeCode.begin());
    return t;
}

// Returns -1 for an index outside the table and for a format that has no table. Callers ask for
// index 0 to learn whether a format has ticks at all.
double GetTickStep(const TickTables& tables, int32_t format, int index)
{
    if (index < 0 || index >= kTickStepCount)
        return -1;
    if (format == kTimeFormatSamples)
        return tables.samples[size_t(index)];
    if (format == kTimeFormatMilliseconds)
        return tables.milliseconds[size_t(index)];
    if (format == kTimeFormatBarsBeats)
        return tables.barsBeats[size_t(index)];
    if (IsTimeCodeFormat(format))
        return tables.timeCode[size_t(index)];
    return -1;
}

// Picks the finest step that is strictly wider than `minimum`: in the samples format a minimum of
// 300 gives step 500 at index 8. False means there is no project or no table, and then `step` and
// `index` are left untouched.
bool FindTickStep(const ProjektInfo* project, const TickTables& tables, double minimum, double& step, int& index)
{
    if (!project || GetTickStep(tables, project->timeFormat, 0) < 0)
        return false;
    for (int i = 0; i < kTickStepCount; ++i) {
        const double s = StepSamples(project, tables, i);
        if (s > minimum) {
            step = s;
            index = i;
            return true;
        }
    }
    // No step is wide enough, so the coarsest is used; ticks may then lie closer together than
    // asked for.
    step = StepSamples(project, tables, kTickStepCount - 1);
    index = kTickStepCount - 1;
    return true;
}

// Looks for the roundest position after `first` and no later than `first + step`. It tries the
// steps from coarse to fine and takes the first one with a multiple in that window, so the labels
// start on round values.
double FindFirstTick(const ProjektInfo* project, const TickTables& tables, double first, double step)
{
    for (int i = kTickStepCount - 1; i >= 0; --i) {
        const double s = StepSamples(project, tables, i);
        if (s <= 0)
            continue;
        // Comparing whole multiples at both ends shows whether one lies between them. For samples
        // with `first` 1300 and `step` 500, step 1000 gives 1 and 1 and fails, while step 500
        // gives 3 against 2, so the first tick is 1500.
        const double next = std::trunc((first + step) / s);
        if (next > std::trunc(first / s)) {
            double tick = s * next;
            // Puts the tick on the start of a frame: at 44100 Hz and 25 frames a second a frame is
            // 1764 samples. The small addition keeps a quotient that falls just short of a whole
            // number through rounding from losing a frame.
            if (project->timeFormat == kTimeFormatSmpte) {
                const double frame = Rate(project) / ProgramFramesPerSecond();
                tick = std::floor(tick / frame + 1e-6) * frame;
            }
            return tick;
        }
    }
    return first + step;
}

double ProgramFramesPerSecond()
{
    const double fps = Video().ProgramFrameRate();
    // A frame rate is divided by in several places, so a missing one is replaced by 25.
    return fps > 0 ? fps : 25.0;
}

ViewTicks CalcViewTicks(const ProjektInfo* project, const ViewRegion& view, double framesPerSecond)
{
    ViewTicks ticks;
    if (!project)
        return ticks;
    const TickTables tables = BuildTickTables(project, framesPerSecond);
    // Index 0 serves as a test for the format; without a table the result stays invalid and
    // callers draw no ticks.
    ticks.valid = GetTickStep(tables, project->timeFormat, 0) >= 0;
    if (!ticks.valid || view.width <= 0)
        return ticks;
    // The last position stands in for the longest label, and the extra "0" adds a digit's width as
    // spacing.
    const std::string widest = FormatPositionAs(project->timeFormat, *project, view.last, 0, false) + "0";
    // Ticks far enough apart for the text of the last position, and for
    // the film-strip tiles that sit on them.
    const double minimum = std::max(double(GetAppFontTextWidth(widest)) * double(view.last - view.first) / view.width,
        GetWidestThumbnailSamples(project, view));
    // The minimum is a pixel width turned into samples. A 50 pixel label in a view of 88200
    // samples over 600 pixels needs 7350 samples; in milliseconds at 44100 Hz that is about 167
    // ms, so the 200 ms step is chosen, 8820 samples.
    FindTickStep(project, tables, minimum, ticks.majorStep, ticks.index);
    ticks.firstMajor = FindFirstTick(project, tables, view.first, ticks.majorStep);
    // Takes up to two finer steps from the table, the nearer one first. A major step at index 1
    // has one minor step, and at index 0 it has none.
    for (int k = 0; k < 2 && ticks.index - 1 - k >= 0; ++k) {
        ticks.minorStep[k] = StepSamples(project, tables, ticks.index - 1 - k);
        ticks.firstMinor[k] = FindFirstTick(project, tables, view.first, ticks.minorStep[k]);
        ticks.minorCount = k + 1;
    }
    return ticks;
}

std::string FormatTickLabel(const ProjektInfo* project, const ViewRegion& view, const ViewTicks& ticks,
    double position, double framesPerSecond)
{
    if (!project)
        return {};
    TimeBase base = TimeBaseOf(*project);
    base.frameRate = framesPerSecond;
    // Formats other than bars and beats have a ready text form; the rest of the function deals
    // with field widths for bars.
    if (project->timeFormat != kTimeFormatBarsBeats)
        return FormatPositionAs(project->timeFormat, base, int32_t(position), 0, false);
    const BarsBeats at = SamplesToBarsBeats(base, int32_t(position), false);
    // The bar field is as wide as the bar of the last tick in the view.
    double lastTick = ticks.firstMajor;
    // Steps on to the last major tick still in view. The test for a positive step is needed
    // because a step of 0 would loop for ever.
    if (ticks.majorStep > 0)
        while (lastTick + ticks.majorStep <= view.last)
            lastTick += ticks.majorStep;
    const int32_t lastBar = SamplesToBarsBeats(base, int32_t(lastTick), false).bar;
    // All labels of a view get the same bar width: if the last tick is in bar 12, bar 3 reads
    // "03:1". Above three digits printf widens the field by itself.
    const int digits = lastBar <= 9 ? 1 : (lastBar <= 99 ? 2 : 3);
    // At 44100 Hz and tempo 120 a beat is 22050 samples. A major step of 44100 is 2 whole beats
    // and needs no tick field; a step of 11025 is half a beat, so the field is shown to keep
    // neighbouring labels distinct.
    const double samplesPerBeat = base.rate * 60.0 / base.tempo;
    const double beats = ticks.majorStep / samplesPerBeat;
    // The step went through floating-point milliseconds, so a whole number of beats is recognised
    // with a tolerance.
    const bool wholeBeats = std::fabs(beats - std::round(beats)) < 1e-6;
    char text[64];
    if (wholeBeats) {
        static const char* const formats[] = { "%01ld:%01ld", "%02ld:%01ld", "%03ld:%01ld" };
        std::snprintf(text, sizeof text, formats[digits - 1], long(at.bar), long(at.beat));
    } else {
        static const char* const formats[] = { "%01ld:%01ld:%02ld", "%02ld:%01ld:%02ld", "%03ld:%01ld:%02ld" };
        std::snprintf(text, sizeof text, formats[digits - 1], long(at.bar), long(at.beat), long(at.tick));
    }
    return text;
}

win::RECT GetRulerRect(const ProjektInfo* project, const ViewRegion& view)
{
    const int32_t h = DrawStateOf(project).rulerHeight;
    const bool slideshow = project && project->kind == kProjektSlideshow;
    // With the view's top at 60 and a ruler height of 30, a slideshow's strip runs from 34 to 60
    // and the others' from 26 to 59. The 11 extra pixels at each side leave room for marker
    // pictures at the view's ends, such as "E", which is drawn 10 pixels to the left.
    return win::RECT { view.left - 11, slideshow ? view.top + 4 - h : view.top - 4 - h, view.left + view.width + 11,
        slideshow ? view.top : view.top - 1 };
}

namespace {
    // The skin band behind slideshow rulers, where it meets `target`.
    void DrawSkinBarBackground(gdi::DeviceContext& dc, ProjektInfo* project, const win::RECT& target, int originX,
        int originY)
    {
        const RulerSkin* skin = g_rulerSkin;
        if (!skin || skin->barLeft.isNull() || skin->barMiddle.isNull() || skin->barRight.isNull())
            return;
        ProjektWindows* windows = GetProjektWindows();
        const int client = windows ? windows->ClientWidth(project) : 0;
        // The band is laid out over the whole client width so that its end pieces land at the
        // window's edges. If the width is unknown, the target plus the 15 pixels of the right
        // piece stands in for it.
        const int width = client > 0 ? client : target.right + 15;
        // The end pieces have fixed widths and the middle one stretches between them: for a width
        // of 800 it covers 14 to 785.
        const struct {
            const QImage* picture;
            int left, right;
        } pieces[] = { { &skin->barLeft, -2, 14 }, { &skin->barMiddle, 14, width - 15 },
            { &skin->barRight, width - 15, width } };
        for (const auto& piece : pieces) {
            // Skips pieces that do not reach the target, and a middle piece that has no width left
            // in a very narrow window.
            if (piece.right <= target.left || piece.left >= target.right || piece.right <= piece.left)
                continue;
            dc.SetStretchBltMode(gdi::HALFTONE);
            // Positions are in window pixels; subtracting the origin moves them into the
            // off-screen strip that is being filled.
            dc.DrawImage(QRect(piece.left - originX, target.top - originY, piece.right - piece.left, 51),
                *piece.picture, piece.picture->rect());
        }
    }
} // namespace

// Draws the ruler strip, the grid lines over the view, or both. `drawRuler` with kGridNoStrip
// decides about the strip and kGridNoLines about the lines; labels belong to the strip and appear
// only when it was drawn.
void DrawTimeGrid(gdi::DeviceContext& dc, ProjektInfo* project, const ViewRegion& view, bool drawRuler,
    int32_t flags)
{
    if (!project || view.width <= 0)
        return;
    const double fps = ProgramFramesPerSecond();
    const ViewTicks ticks = CalcViewTicks(project, view, fps);
    const bool storyboard = IsStoryboardDisplay(project);
    const int pen = gdi::PS_SOLID;
    const RulerInk ink = RulerInkOf(project);
    bool stripDrawn = false;
    if (drawRuler && !(flags & kGridNoStrip) && (project->kind != kProjektSlideshow || view.top != 0)) {
        const win::RECT strip = GetRulerRect(project, view);
        // The strip is put together in memory and copied over in one step, so the window does not
        // show it without its ticks.
        gdi::MemoryDC off(strip.right - strip.left, strip.bottom - strip.top);
        if (project->kind == kProjektSlideshow) {
            off.FillSolidRect(0, 0, off.Width(), off.Height(), 0);
            DrawSkinBarBackground(off, project, strip, strip.left, strip.top);
        } else {
            FillColoredRect(off, 0, 0, off.Width(), off.Height(), WaveContentColor());
        }
        if (!storyboard && ticks.valid) {
            // The finest step first, 1 pixel long; then the coarser one (when
            // there are two), 3 pixels long, over it where the two meet.
            for (int k = ticks.minorCount - 1; k >= 0; --k) {
                const int length = k == ticks.minorCount - 1 ? 1 : 3;
                for (double t = ticks.firstMinor[k]; ticks.minorStep[k] > 0 && t <= view.last;
                     t += ticks.minorStep[k]) {
                    // Tick positions come in window pixels and are shifted by the strip's corner
                    // to fit the memory context.
                    const int x = SampleToViewX(int32_t(t), view, project) - strip.left;
                    PlainLine(off, x, view.top - 1 - strip.top, x, view.top - 1 - length - strip.top, ink.tick, pen);
                }
            }
        }
        // Copied before the labels are drawn: they go straight to `dc`, and a later copy would
        // wipe them out.
        dc.BitBlt(strip.left, strip.top, off.Width(), off.Height(), off, 0, 0, gdi::SRCCOPY);
        stripDrawn = true;
    }
    // The storyboard has no even time axis to mark, and a step of 0 would keep the loop below from
    // ending.
    if (storyboard || !ticks.valid || ticks.majorStep <= 0)
        return;
    // Neither lines nor labels are wanted, so the walk over the ticks is skipped.
    if ((flags & kGridNoLines) && !stripDrawn)
        return;
    for (double t = ticks.firstMajor; t <= view.last; t += ticks.majorStep) {
        const int x = SampleToViewX(int32_t(t), view, project);
        if (!(flags & kGridNoLines))
            PlainLine(dc, x, view.top, x, view.top + view.height, GridColour(), pen);
        if (stripDrawn)
            DrawFittedLabel(dc, x, view.top - 18, FormatTickLabel(project, view, ticks, t, fps),
                view.left + view.width - x - 2, false, nullptr, ink.label);
    }
}

// Slideshow views have no frame; the others get the sunken edge.
void DrawViewFrame(gdi::DeviceContext& dc, const ProjektInfo* project, const ViewRegion& view)
{
    if (!project || project->kind == kProjektSlideshow)
        return;
    DrawSunkenViewFrame(dc, view);
}

// Black at the left and top and white at the right and bottom make the view look recessed. The
// frame is one continuous path: changing the pen keeps the current position, so the white part
// starts where the black one ended, and the order of the calls matters.
void DrawSunkenViewFrame(gdi::DeviceContext& dc, const ViewRegion& view)
{
    if (view.width <= 0 || view.height <= 0)
        return;
    const int left = view.left - 1;
    const int top = view.top - 1;
    const int right = view.left + view.width;
    const int bottom = view.top + view.height + 2;
    dc.SelectPen(gdi::Pen { gdi::PS_SOLID, 1, 0 });
    dc.MoveTo(left, bottom);
    dc.LineTo(left, top);
    dc.LineTo(right, top);
    dc.SelectPen(gdi::Pen { gdi::PS_SOLID, 1, 0xFFFFFF });
    dc.LineTo(right, bottom);
    dc.LineTo(left, bottom);
}

// Marks a slideshow's stored ranges with a bar, edge lines and a name. `y` is the top of the ruler
// strip, so the edge lines rise 11 pixels above it.
void DrawRangesOnRuler(gdi::DeviceContext& dc, ProjektInfo* project, const ViewRegion& view, int y)
{
    if (!project || project->kind != kProjektSlideshow || IsStoryboardDisplay(project))
        return;
    for (ListNode* node = FirstNode(&project->ranges); node; node = NextNode(node)) {
        const PlayListEntry* range = AsEntry(node);
        const win::COLORREF colour = range->firstColour & 0xFFFFFF;
        const int xs = SampleToViewX(range->start, view, project);
        const int xe = SampleToViewX(range->end, view, project);
        // Each edge is tested on its own, so a range that runs out of the view shows just the edge
        // that lies inside.
        if (range->start >= view.first && range->start <= view.last)
            PlainLine(dc, xs, y + 1, xs, y - 11, colour, gdi::PS_SOLID);
        if (range->end >= view.first && range->end <= view.last)
            PlainLine(dc, xe - 1, y + 1, xe - 1, y - 11, colour, gdi::PS_SOLID);
        // True for any overlap with the view, also for a range that covers all of it and shows
        // neither edge.
        if (range->start < view.last && range->end > view.first) {
            PlainLine(dc, xs, y + 1, xe - 1, y + 1, colour, gdi::PS_SOLID);
            // The name may run on until the next range starts, or to the view's right edge after
            // the last one. This takes the list to be in ascending order.
            const ListNode* nextNode = NextNode(const_cast<ListNode*>(node));
            const int room = (nextNode ? SampleToViewX(AsEntry(const_cast<ListNode*>(nextNode))->start, view, project)
                                       : view.left + view.width)
                - xs;
            // Allows 8 pixels per character, so 100 pixels of room keep 12 characters. No room at
            // all gives an empty name rather than a negative length.
            const size_t chars = room > 0 ? size_t(room / 8) : 0;
            const std::string name = std::string(range->name).substr(0, chars);
            // Font, text colour and background mode are saved and put back, as the caller goes on
            // drawing with the same context.
            const QFont saved = dc.CurrentFont();
            dc.SelectFont(RulerTextFont());
            const win::COLORREF savedColour = dc.SetTextColor(colour);
            const int mode = dc.SetBkMode(gdi::TRANSPARENT);
            DrawTextFitted(dc, name, win::RECT { xs + 8, y - 11, xs + 8 + room, y - 11 + 14 }, gdi::DT_LEFT);
            dc.SetBkMode(mode);
            dc.SetTextColor(savedColour);
            dc.SelectFont(saved);
        }
    }
}

// Paints in layers: first the strip with ticks and labels, then the ranges, and the marker
// pictures on top. The strip wipes its background, so it has to come first.
void DrawViewRuler(gdi::DeviceContext& dc, ProjektInfo* project, int32_t viewIndex, int y0, int32_t /*mode*/)
{
    if (!project || (project->kind != kProjektWave && project->kind != kProjektSlideshow))
        return;
    const ViewRegion view = FirstTrackView(project, viewIndex);
    if (view.width <= 0)
        return;
    const int y = y0 + int(GetRulerRect(project, view).top);
    // Grid lines are switched off, since this call repaints the ruler and must not draw over the
    // track's content.
    if (DrawStateOf(project).timeScale)
        DrawTimeGrid(dc, project, view, true, kGridNoLines);
    DrawRangesOnRuler(dc, project, view, y);
    const RulerSkin* skin = g_rulerSkin;
    if (!skin)
        return;
    // The shift places the "E" picture to the left of its position while "S" extends to the right,
    // the same sides on which RulerMarkerAt looks for the two handles.
    const struct {
        const char* name;
        const QImage* picture;
        int shift;
    } marks[] = { { "S", &skin->startMarker, 0 }, { "E", &skin->endMarker, -10 } };
    for (const auto& mark : marks) {
        const PlayListEntry* marker = FindCursorEntry(project, mark.name);
        if (!marker || marker->start < view.first || marker->start > view.last)
            continue;
        DrawKeyedPicture(dc, SampleToViewX(marker->start, view, project) + mark.shift, y, *mark.picture, kKeyColour);
    }
}

void RedrawViewRuler(ProjektInfo* project, int32_t viewIndex, int32_t mode)
{
    ProjektWindowDC dc(project);
    if (dc)
        DrawViewRuler(*dc.get(), project, viewIndex, 0, mode);
}

// Keeps the pointer and not a copy, so the skin must live as long as it is registered.
void RegisterRulerSkin(const RulerSkin* skin) { g_rulerSkin = skin; }
const RulerSkin* GetRulerSkin() { return g_rulerSkin; }

// Gives the span that the whole overview bar stands for. A storyboard counts in pixels and starts
// before 0 by its lead-in: a lead-in of 20 and a width of 1000 give -20 to 980.
void OverviewRange(const ProjektInfo* project, int32_t& first, int32_t& last)
{
    if (IsStoryboardDisplay(project)) {
        first = -StoryboardLeadIn();
        last = GetStoryboardWidth(project) + first;
        return;
    }
    first = 0;
    // An empty project gets a span of 16000, so conversions to and from the bar still have a
    // length to divide by.
    last = project && project->length > 0 ? project->length : 16000;
}

namespace {
    int BarX(const ViewRegion& bar, int32_t first, int32_t last, double t)
    {
        // A span of no length would divide by zero; all positions then fall on the bar's left
        // edge. Otherwise the mapping is linear: in a bar at 10 with width 200, position 250 of 0
        // to 1000 lies at 60.
        if (last == first)
            return bar.left;
        return bar.left + Nearest((t - first) * bar.width / double(last - first));
    }
} // namespace

// The wave thumb is at least 10 pixels wide. The pixels added to reach that are taken from the
// distance it can travel, so it still ends inside the bar.
bool CalcWaveOverviewThumb(const ProjektInfo* project, const ViewRegion& bar, const ViewRegion& view,
    win::RECT& thumb)
{
    if (!project || project->length == 0)
        return false;
    int32_t first = 0, last = 0;
    OverviewRange(project, first, last);
    const int raw = BarX(bar, first, last, view.last) - BarX(bar, first, last, view.first);
    const int width = std::max(10, raw);
    // For a bar of 200 pixels at 0 and a length of 100000, a view from 50000 to 52000 is 4 pixels
    // wide, so 6 are added and the thumb covers 97 to 107. With the view starting at 98000 it
    // covers 190 to 200, flush with the bar's end.
    const int spare = std::max(0, 10 - raw);
    int left = 0;
    if (view.first <= first)
        left = bar.left;
    else if (view.first > last)
        left = bar.left + bar.width - spare;
    else
        left = bar.left + Nearest(double(view.first - first) * (bar.width - spare) / double(last - first));
    thumb = win::RECT { left, bar.top, left + width, bar.top + bar.height };
    return true;
}

win::RECT GetOverviewThumbRect(const ProjektInfo* project, const ViewRegion& bar, const ViewRegion& view,
    bool exact)
{
    int32_t first = 0, last = 0;
    OverviewRange(project, first, last);
    int32_t viewFirst = view.first;
    int32_t viewLast = view.last;
    if (IsStoryboardDisplay(project)) {
        // A storyboard narrower than the view: the thumb spans the bar.
        const int32_t inner = view.kind == kRegionView ? view.width - view.headerWidth : view.width;
        if (GetStoryboardWidth(project) < inner)
            return win::RECT { bar.left, bar.top, bar.left + bar.width, bar.top + bar.height };
        // A storyboard scrolls in pixels, so the visible range is converted to the unit that
        // OverviewRange uses for it.
        StoryboardViewPixels(project, view, viewFirst, viewLast);
    }
    // Clamped so that a view reaching past the project's end does not push the thumb out of the
    // bar.
    const int x1 = BarX(bar, first, last, std::clamp(viewFirst, first, last));
    const int x2 = BarX(bar, first, last, std::clamp(viewLast, first, last));
    int left = x1;
    int width = x2 - x1;
    // Below 20 pixels the thumb is widened unless the true width is asked for. Its start then maps
    // the scrollable span to the remaining travel: with a bar of 200 and a length of 100000, a
    // view from 50000 to 52000 gives 50000 * 180 / 98000, about 92.
    if (width < 20 && !exact) {
        width = 20;
        const double span = double(last - first) - double(viewLast - viewFirst);
        // With nothing left to scroll the span is not positive, and the thumb rests at the left
        // edge.
        left = span > 0 ? bar.left + Nearest(double(viewFirst - first) * (bar.width - 20) / span) : bar.left;
    }
    return win::RECT { left, bar.top, left + width, bar.top + bar.height };
}

// Turns a dragged thumb back into the first visible position, the reverse of the widened case in
// GetOverviewThumbRect. In the example there a thumb at 92 gives 98000 * 92 / 180, about 50089: a
// pixel stands for several hundred samples, so the round trip is not exact.
int32_t ThumbRectToViewStart(const ProjektInfo* project, const ViewRegion& bar, const ViewRegion& view,
    const win::RECT& thumb)
{
    const int thumbWidth = thumb.right - thumb.left;
    // A thumb that fills the bar cannot travel; returning early also avoids a division by zero.
    if (thumbWidth >= bar.width)
        return view.first;
    int32_t first = 0, last = 0;
    OverviewRange(project, first, last);
    return first
        + Nearest(double(last - first - (view.last - view.first)) * (thumb.left - bar.left)
            / double(bar.width - thumbWidth));
}

void DrawOverviewBar(gdi::DeviceContext& dc, ProjektInfo* project, const ViewRegion& view, const ViewRegion& bar,
    bool suppress)
{
    if (suppress || !project || bar.width < 3 || bar.height < 3)
        return;
    const int right = bar.left + bar.width;
    const int bottom = bar.top + bar.height;
    if (project->kind == kProjektWave) {
        // Takes the background colour from a pixel near the window's corner, so the bar blends
        // into whatever was painted there. It is read before anything is filled.
        const win::COLORREF back = dc.GetPixel(1, 1);
        dc.FillSolidRect(win::RECT { bar.left - 2, bar.top - 2, right + 4, bottom + 3 }, back);
        dc.SelectPen(gdi::Pen { gdi::PS_SOLID, 1, 0xFFFFFF });
        dc.MoveTo(right + 3, bar.top - 2);
        dc.LineTo(right + 3, bottom + 2);
        dc.LineTo(bar.left - 2, bottom + 2);
        // Goes on from the lower left corner where the white lines ended: white at the right and
        // bottom, black at the left and top, which gives a sunken edge.
        dc.SelectPen(gdi::Pen { gdi::PS_SOLID, 1, 0 });
        dc.LineTo(bar.left - 2, bar.top - 2);
        dc.LineTo(right + 3, bar.top - 2);
        win::RECT thumb;
        if (CalcWaveOverviewThumb(project, bar, view, thumb)) {
            // The wave thumb is drawn as a temporary button without a picture, which gives it the
            // raised look of a released button.
            RulerButton button;
            button.left = thumb.left;
            button.top = thumb.top;
            button.width = thumb.right - thumb.left;
            button.height = thumb.bottom - thumb.top;
            button.releasedColour = back;
            DrawRulerButton(dc, button);
        }
        return;
    }
    const RulerSkin* skin = g_rulerSkin;
    if (!skin || skin->overviewBar.isNull() || skin->overviewThumb.isNull())
        return;
    gdi::MemoryDC off(bar.width, bar.height);
    off.SetStretchBltMode(gdi::HALFTONE);
    // Draws a picture in three slices so that its ends keep their width and only the middle
    // stretches: a 32 pixel picture with caps of 4 drawn 200 wide becomes 4, 192 and 4. If the
    // place or the picture is too narrow for both caps, nothing is drawn.
    auto slices = [&](const QImage& picture, int left, int width, int cap) {
        const int pw = picture.width();
        const int ph = picture.height();
        if (width < 2 * cap || pw <= 2 * cap)
            return;
        off.DrawImage(QRect(left, 0, cap, bar.height), picture, QRect(0, 0, cap, ph));
        off.DrawImage(QRect(left + cap, 0, width - 2 * cap, bar.height), picture, QRect(cap, 0, pw - 2 * cap, ph));
        off.DrawImage(QRect(left + width - cap, 0, cap, bar.height), picture, QRect(pw - cap, 0, cap, ph));
    };
    slices(skin->overviewBar, 0, bar.width, 4);
    // The widened thumb is asked for, so on a timeline it is at least 20 pixels and has room for
    // its two caps of 6.
    const win::RECT thumb = GetOverviewThumbRect(project, bar, view, false);
    slices(skin->overviewThumb, thumb.left - bar.left, thumb.right - thumb.left, 6);
    dc.BitBlt(bar.left, bar.top, bar.width, bar.height, off, 0, 0, gdi::SRCCOPY);
}

void DrawViewRulers(gdi::DeviceContext& dc, ProjektInfo* project)
{
    if (!project)
        return;
    ProjektDrawState& state = DrawStateOf(project);
    for (int k = 0; k < std::clamp(project->viewCount, 1, 3); ++k) {
        const ViewRegion view = FirstTrackView(project, k);
        DrawOverviewBar(dc, project, view, state.overviewBar[k], false);
        DrawOverviewBar(dc, project, view, state.secondBar[k], true);
        // Buttons of other project kinds are drawn by RedrawViewBars.
        if (project->kind != kProjektSlideshow)
            continue;
        // Buttons 4 to 7 are shared: view 0's set serves every view.
        for (int b = 0; b < kRulerButtonCount; ++b)
            DrawRulerButton(dc, b < 4 ? state.buttons[k][b] : state.buttons[0][b]);
    }
}

// Stores the place without painting; the bar shows there at the next ruler paint. A view index
// outside 0 to 2 is ignored, since it would miss the array.
void PlaceOverviewBar(ProjektInfo* project, int32_t viewIndex, const win::RECT& place)
{
    if (!project || viewIndex < 0 || viewIndex >= 3)
        return;
    ViewRegion& bar = DrawStateOf(project).overviewBar[viewIndex];
    bar.left = place.left;
    bar.top = place.top;
    bar.width = place.right - place.left;
    bar.height = place.bottom - place.top;
}

// `group` is the button's index within the view. Position and pictures are replaced, while flags,
// colours and caption keep their values, so a pressed button stays pressed when it is placed
// again.
void PlaceRulerButton(ProjektInfo* project, int32_t viewIndex, int group, const win::RECT& place,
    const QImage& normal, const QImage& pressed)
{
    if (!project || viewIndex < 0 || viewIndex >= 3 || group < 0 || group >= kRulerButtonCount)
        return;
    RulerButton& button = DrawStateOf(project).buttons[viewIndex][group];
    button.left = place.left;
    button.top = place.top;
    button.width = place.right - place.left;
    button.height = place.bottom - place.top;
    button.releasedPicture = normal;
    button.pressedPicture = pressed;
}

void DrawRulerButton(gdi::DeviceContext& dc, const RulerButton& button)
{
    // A button that has no height has not been given a place and is skipped.
    if (button.height <= 0)
        return;
    const bool pressed = button.flags & kRulerButtonPressed;
    const QImage& picture = pressed ? button.pressedPicture : button.releasedPicture;
    const int l = button.left;
    const int t = button.top;
    const int r = button.left + button.width;
    const int b = button.top + button.height;
    if (!picture.isNull()) {
        if (button.flags & kRulerButtonTransparent)
            DrawKeyedPicture(dc, l, t, picture, kKeyColour);
        else
            dc.DrawImage(QRect(l, t, picture.width(), picture.height()), picture, picture.rect());
    } else if (pressed) {
        // Without a picture the button is built from lines. Pressed, it has a grey edge at the top
        // and left, as if sunk in.
        dc.FillSolidRect(win::RECT { l + 1, t + 1, r, b }, button.pressedColour);
        PlainLine(dc, l + 1, b - 1, l + 1, t + 1, 0x808080, gdi::PS_SOLID);
        PlainLine(dc, l + 1, t + 1, r, t + 1, 0x808080, gdi::PS_SOLID);
    } else {
        dc.FillSolidRect(win::RECT { l + 1, t + 1, r, b }, button.releasedColour);
        // Released, it has a two pixel grey shadow at the right and bottom and a white edge at the
        // top and left. The white lines stop short of the shadow so that they do not cut into it.
        for (int i = 1; i <= 2; ++i) {
            PlainLine(dc, r - i, t + 1, r - i, b, 0x808080, gdi::PS_SOLID);
            PlainLine(dc, l + 1, b - i, r, b - i, 0x808080, gdi::PS_SOLID);
        }
        PlainLine(dc, l + 1, b - 3, l + 1, t + 1, 0xFFFFFF, gdi::PS_SOLID);
        PlainLine(dc, l + 1, t + 1, r - 2, t + 1, 0xFFFFFF, gdi::PS_SOLID);
    }
    // A button of 10 pixels or less has no room for text.
    if (button.height > 10 && !button.caption.empty()) {
        const QFont saved = dc.CurrentFont();
        dc.SelectFont(RulerTextFont());
        const int mode = dc.SetBkMode(gdi::TRANSPARENT);
        const win::COLORREF colour = dc.SetTextColor(pressed ? 0xDB9B90 : 0xFFFFFF);
        dc.TextOut(l + 4, t + 1, button.caption);
        dc.SetTextColor(colour);
        dc.SetBkMode(mode);
        dc.SelectFont(saved);
    }
}

void ToggleRulerButton(ProjektInfo* project, RulerButton& button)
{
    // The state flips before the window is asked for, so the press is recorded even when nothing
    // can be drawn.
    button.flags ^= kRulerButtonPressed;
    ProjektWindowDC dc(project);
    if (dc)
        DrawRulerButton(*dc.get(), button);
}

bool IsPointInRulerButton(const RulerButton& button, int x, int y)
{
    // The right and bottom borders count as inside: left 10 and width 20 accept x from 10 to 30.
    return x >= button.left && x <= button.left + button.width && y >= button.top && y <= button.top + button.height;
}

// Draws the line at a playing or cursor position over one view, or removes it by restoring the
// column beneath from the track's off-screen image.
void DrawPositionLine(gdi::DeviceContext& dc, ProjektInfo* project, SampleInfo* track, int32_t viewIndex,
    int32_t position, bool erase, win::COLORREF colour)
{
    if (!project || !track || position < 0)
        return;
    const ViewRegion view = TrackViewRegion(track, viewIndex);
    if (view.width <= 2 || view.height <= 2 || position < view.first || position > view.last)
        return;
    const int x = SampleToViewX(position, view, project);
    // The last sample of the view can map to the column just past its right edge, which belongs to
    // the surroundings.
    if (x < view.left || x >= view.left + view.width)
        return;
    TrackDrawState* state = TrackStateOf(track);
    int bottom = view.top + view.height;
    // A `reservedLeft` of -1 means that no columns are kept free. Inside the reserved columns a
    // timeline shows no line at all, while a storyboard keeps the part above the slides: a top of
    // 100, a height of 200 and slides of 120 end it at 140.
    if (state->reservedLeft != -1 && x >= state->reservedLeft && x <= state->reservedRight) {
        if (!IsStoryboardTrack(track, project))
            return;
        bottom = view.top + (view.height - StoryboardSlideHeight()) / 2;
    }
    if (erase) {
        const QImage& off = state->offscreen;
        // Image columns count from the view's left edge. An image of another size does not fit the
        // view's pixels, so nothing is copied from it.
        if (!off.isNull() && off.width() == view.width && off.height() == view.height)
            dc.DrawImage(QRect(x, view.top, 1, bottom - view.top), off, QRect(x - view.left, 0, 1, bottom - view.top));
        return;
    }
    PlainLine(dc, x, view.top, x, bottom, colour, gdi::PS_SOLID);
    // Noted on drawing and not on erasing, so it holds the column of the line drawn last.
    state->lastLineX = x;
}

void DrawCursorLineInverted(gdi::DeviceContext& dc, ProjektInfo* project, const ViewRegion& view, int32_t a,
    int32_t b)
{
    // Draws a cursor only when both positions are equal, which means the marked range is empty; a
    // range with a length gets no line here.
    if (!project || IsStoryboardDisplay(project) || a < 0 || view.width < 3 || view.height < 3 || a != b)
        return;
    if (a < view.first || a > view.last)
        return;
    const int x = SampleToViewX(a, view, project);
    // Inverting needs no saved background: the same call made again takes the line away.
    DrawInvertedLine(dc, x, view.top, x, view.top + view.height);
}

void DrawRangeArrows(gdi::DeviceContext& dc, ProjektInfo* project, int32_t start, int32_t end)
{
    if (!project)
        return;
    const int32_t h = DrawStateOf(project).rulerHeight;
    for (int k = 0; k < std::clamp(project->viewCount, 1, 3); ++k) {
        const ViewRegion view = FirstTrackView(project, k);
        if (view.width <= 0)
            continue;
        // For a slideshow view with its top at 60 and a ruler height of 30 this gives 45, so the
        // arrow's tip is at 44 and its base at 35.
        const int y = view.top + (project->kind == kProjektSlideshow ? 15 : 7) - h;
        for (int32_t p : { end, start }) {
            if (p < view.first || p > view.last)
                continue;
            const int x = SampleToViewX(p, view, project);
            // Three inverted lines form a triangle pointing down. Each leaves out its end point,
            // which the next one starts with, so the corners are inverted once and stay visible.
            // Calling the function again with the same positions removes the arrows.
            DrawInvertedLine(dc, x, y - 1, x - 3, y - 10);
            DrawInvertedLine(dc, x - 3, y - 10, x + 3, y - 10);
            DrawInvertedLine(dc, x + 3, y - 10, x, y - 1);
        }
    }
}

} // namespace vistrel
