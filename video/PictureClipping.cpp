/*
 * Stores a clipping rectangle in an object's link words and translates it into percentages and
 * into size and position parameters, which take effect through per-parameter switches. The
 * rectangle is set against the picture as fitted into the monitor's frame. Menu commands first
 * switch the movement off and then clip the selected objects, which switches size and position on
 * again; the order matters. The query functions work backwards from the stored rectangle to tell a
 * centred zoom, a proportional and a free clipping apart.
 */
#include "video/PictureClipping.h"

#include "editing/Rud4Doc.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberCurves.h"
#include "engine/samples/SampleInfo.h"
#include "imaging/PictureFitting.h"
#include "video/VideoFields.h"
#include "video/monitor/MonitorGeometry.h"

#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {

constexpr int kMovementKeys[] = { kParamWidth, kParamHeight, kParamXPos, kParamYPos, kParamZoom };

// The flag set is read and written as four whole words, so one bit is changed by rewriting all of
// them. Key 37, for example, is bit 5 of word 1. The key must lie in 0 to 127.
void SetSwitch(CFlagSet& set, int key, bool on)
{
    uint32_t words[4];
    for (int i = 0; i < 4; ++i)
        words[i] = set.GetWord(i);
    if (on)
        words[key / 32] |= 1u << (key % 32);
    else
        words[key / 32] &= ~(1u << (key % 32));
    set.Init(words[0], words[1], words[2], words[3]);
}

// Cuts off the fraction towards zero and limits the result to 16 signed bits. The clamp works on
// the double, since converting one that is too large for an int32_t is undefined.
int32_t ClampParameter(double value)
{
    return int32_t(std::clamp(std::trunc(value), -32768.0, 32767.0));
}

float Percent(double value) { return float(std::clamp(value, 0.0, 100.0)); }

bool IsClippable(const PlayListEntry* object)
{
    int32_t const kind = SourceKind(object);
    return kind == kSampleVideo || kind == kSamplePicture;
}

// Clears the switches alone; the parameter values stay as they are.
void SwitchMovementOff(PlayListEntry& object)
{
    for (int key : kMovementKeys)
        SetSwitch(object.effectSwitches, key, false);
}

void StoreClipping(PlayListEntry& object, int32_t x, int32_t y, int32_t width, int32_t height)
{
    object.linkWords[0] = x;
    object.linkWords[1] = y;
    object.linkWords[2] = width;
    object.linkWords[3] = height;
}

// The position is a share of the room the clipping leaves free: x 90 and width 360 in a fitted
// width of 720 give 90 / 360 = 25 percent, and the size is 50 percent. A clipping as large as the
// picture leaves no room and gets 0, which also avoids a division by zero. The callers make sure
// that fw and fh are above zero.
void StorePercentages(PlayListEntry& object, double x, double y, double w, double h, double fw, double fh)
{
    object.floats[0] = Percent(w < fw ? x / (fw - w) * 100.0 : 0.0);
    object.floats[1] = Percent(h < fh ? y / (fh - h) * 100.0 : 0.0);
    object.floats[2] = Percent(w / fw * 100.0);
    object.floats[3] = Percent(h / fh * 100.0);
}

// The cast relies on the list node standing at the start of each entry. The next node is read
// after f returns, so f must not remove or delete the object.
template <class F> void ForEachSelectedObject(ProjektInfo* project, F f)
{
    if (!project)
        return;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n)) {
            auto* object = reinterpret_cast<PlayListEntry*>(n);
            if (object->flags & kEntrySelected)
                f(*object);
        }
}

} // namespace

ClippingRect GetObjectClipping(const PlayListEntry& object)
{
    return { object.linkWords[0], object.linkWords[1], object.linkWords[2], object.linkWords[3] };
}

void SetObjectClipping(ProjektInfo* project, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // A side below 4 pixels would zoom past what a parameter holds.
    if (width < kMinClippingSide || height < kMinClippingSide)
        return;
    ForEachSelectedObject(project, [&](PlayListEntry& object) { ClipObject(object, x, y, width, height); });
}

// Does nothing for objects other than videos and pictures, for sides under the minimum and for an
// empty fitted rectangle. The whole object is left untouched in these cases, as the checks come
// before the first store.
void ClipObject(PlayListEntry& object, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (width < kMinClippingSide || height < kMinClippingSide || !IsClippable(&object))
        return;
    win::RECT const frame { 0, 0, MonitorFrameWidth(), MonitorFrameHeight() };
    win::RECT const fit = FitPictureRect(object.sourceProjekt, &frame);
    double const fw = fit.right - fit.left;
    double const fh = fit.bottom - fit.top;
    if (fw <= 0 || fh <= 0)
        return;
    StoreClipping(object, x, y, width, height);
    StorePercentages(object, x, y, width, height, fw, fh);
    int32_t* p = object.effectParameters;
    // The size parameters spread a zoom of 0 to 10 over -32768 to 32767. Half the fitted width is
    // zoom 2, so 2 * 65535 / 10 - 32768 = -19661; a zoom above 10 is held at 32767.
    p[kParamWidth] = ClampParameter(fw * 65535.0 / width / 10.0 - 32768.0);
    p[kParamHeight] = ClampParameter(fh * 65535.0 / height / 10.0 - 32768.0);
    // The position parameters are 0 when the clipping is the whole fitted picture. With a fitted
    // width of 720 starting at 0, the left half (x 0, width 360) gives 32768 - 360 * 65535 / 1080
    // = 10923. A larger x lowers its parameter, while a larger y raises the vertical one.
    p[kParamXPos] = ClampParameter(32768.0 - (x - fit.left + width) * 65535.0 / (fw + width));
    p[kParamYPos] = ClampParameter(32768.0 - (fit.top - y + fh) * 65535.0 / (fh + height));
    for (int key : { kParamWidth, kParamHeight, kParamXPos, kParamYPos })
        SetSwitch(object.effectSwitches, key, true);
    // Width and height carry the whole zoom, so the separate zoom parameter is switched off.
    SetSwitch(object.effectSwitches, kParamZoom, false);
}

// Takes the fitted size from the caller instead of working it out, and has no minimum side. The
// stored rectangle loses its fractions, so 100.7 becomes 100, but the percentages and parameters
// are computed from the exact values.
void SetObjectClippingExact(PlayListEntry* object, float x, float y, float width, float height, float fittedWidth,
    float fittedHeight)
{
    // The comparisons are written as negations so that a NaN is refused as well.
    if (!object || !IsClippable(object) || !(fittedWidth > 0) || !(fittedHeight > 0) || !(width > 0)
        || !(height > 0))
        return;
    StoreClipping(*object, int32_t(x), int32_t(y), int32_t(width), int32_t(height));
    StorePercentages(*object, x, y, width, height, fittedWidth, fittedHeight);
    auto clampExact = [](double v) {
        int32_t const value = ClampParameter(v);
        return value > 32766 ? 32767 : value;
    };
    int32_t* p = object->effectParameters;
    p[kParamWidth] = clampExact(width * 65535.0 / (fittedWidth * 10.0) - 32768.0);
    p[kParamHeight] = clampExact(height * 65535.0 / (fittedHeight * 10.0) - 32768.0);
    p[kParamXPos] = clampExact((width + x) * 65535.0 / (fittedWidth + width) - 32768.0);
    p[kParamYPos] = clampExact((fittedHeight - y) * 65535.0 / (fittedHeight + height) - 32768.0);
    // A parameter is switched on only where the clipping departs from the full fitted picture;
    // with x and y 0 and the full size all four stay off.
    SetSwitch(object->effectSwitches, kParamWidth, std::fabs(width - fittedWidth) > 0.0001);
    SetSwitch(object->effectSwitches, kParamHeight, std::fabs(height - fittedHeight) > 0.0001);
    SetSwitch(object->effectSwitches, kParamXPos, std::fabs(x) > 0.0001);
    SetSwitch(object->effectSwitches, kParamYPos, std::fabs(y) > 0.0001);
    SetSwitch(object->effectSwitches, kParamZoom, false);
    p[kParamZoom] = 32767;
}

namespace {

// The centred rectangle of 1 / `factor` of the monitor's frame.
ClippingRect CenteredClipping(double factor)
{
    double const w = MonitorFrameWidth();
    double const h = MonitorFrameHeight();
    double const k = 0.5 - 1.0 / (2.0 * factor);
    auto const x = int32_t(k * w);
    auto const y = int32_t(k * h);
    auto const right = int32_t(std::floor(x + w / factor));
    auto const bottom = int32_t(std::floor(y + h / factor));
    return { x, y, right - x, bottom - y };
}

} // namespace

void CenterClipping(ProjektInfo* project, double factor)
{
    if (!(factor >= 1.0))
        return;
    ClippingRect const c = CenteredClipping(factor);
    SetObjectClipping(project, c.x, c.y, c.width, c.height);
}

// Works on the given object whether or not it is selected, unlike CenterClipping. The switches are
// cleared first, because ClipObject sets those it needs again.
void CenterObjectClipping(PlayListEntry* object, double factor)
{
    if (!object || !(factor >= 1.0))
        return;
    SwitchMovementOff(*object);
    PictureClippingMode = kClippingModeNone;
    ClippingRect const c = CenteredClipping(factor);
    ClipObject(*object, c.x, c.y, c.width, c.height);
}

// Two tests, each to within 1 percent: both sides must give the same zoom, and the left and top
// offsets must imply the same factor. The clipping 180, 144, 360, 288 in a frame of 720 by 576
// gives 2 in each case, so 2 is returned. Offsets at exactly half the frame are refused first, as
// they would divide by zero.
double GetClippingZoom(const PlayListEntry* object)
{
    if (!object)
        return -1.0;
    ClippingRect const c = GetObjectClipping(*object);
    double const w = MonitorFrameWidth();
    double const h = MonitorFrameHeight();
    if (c.width <= 0 || c.height <= 0 || h - 2.0 * c.y == 0.0 || w - 2.0 * c.x == 0.0)
        return -1.0;
    double const r = w / c.width;
    if (std::fabs(r - h / c.height) >= 0.01 * r)
        return -1.0;
    double const e = h / (h - 2.0 * c.y);
    double const d = std::fabs(w / (w - 2.0 * c.x) - e);
    return d < 0.01 * e && d < 0.01 * (h / c.height) ? r : -1.0;
}

namespace {

// 1 free, 0 proportional, -1 no clipping to judge.
int ClippingShape(const PlayListEntry* object)
{
    if (!object)
        return -1;
    ClippingRect const c = GetObjectClipping(*object);
    double const w = MonitorFrameWidth();
    double const h = MonitorFrameHeight();
    if (c.height == -1 || c.width == -1 || c.height == 0 || h == 0)
        return -1;
    if (!SwitchOn(*object, kParamWidth) && !SwitchOn(*object, kParamHeight))
        return -1;
    double const frameAspect = w / h;
    return std::fabs(double(c.width) / c.height - frameAspect) >= 0.05 * frameAspect ? 1 : 0;
}

} // namespace

bool IsClippingFree(const PlayListEntry* object) { return ClippingShape(object) == 1; }
bool IsClippingProportional(const PlayListEntry* object) { return ClippingShape(object) == 0; }

// The stored rectangle and percentages are kept, so GetObjectClipping still returns the last
// clipping after a reset.
void ResetObjectClipping(PlayListEntry* object)
{
    if (!object)
        return;
    SwitchMovementOff(*object);
    for (int key : kMovementKeys)
        object->effectParameters[key] = 0;
}

// The movement is switched off on the given object, but the new rectangle goes to the selected
// objects of the project. An object that is not selected therefore ends up with its movement off.
void OnClippingCommand(PlayListEntry* object, ProjektInfo* project, int32_t index)
{
    if (!object || index < 0 || index >= kClippingCommandCount)
        return;
    SwitchMovementOff(*object);
    switch (index) {
    case 0:
    case 1:
        PictureClippingMode = kClippingModeNone;
        CenterClipping(project, index == 0 ? 2.0 : 3.0);
        break;
    case 2:
    case 3:
        PictureClippingMode = index == 2 ? kClippingModeFree : kClippingModeProportional;
        CenterClipping(project, 1.0);
        break;
    // Also takes away the animation: the curve switches of position and zoom are cleared and all
    // the object's curves deleted, so that no curve is left active when the whole frame is set.
    case 4:
        for (int key : { kParamXPos, kParamYPos, kParamZoom })
            SetSwitch(object->curveSwitches, key, false);
        DeleteAllRubberCurves(object);
        object->activeCurve = -1;
        PictureClippingMode = kClippingModeNone;
        CenterClipping(project, 1.0);
        break;
    }
}

// The free and proportional entries are considered only when no centred zoom is found. A clipping
// of the whole frame has zoom 1 and so marks none of the entries.
bool OnUpdateClippingCommand(const PlayListEntry* object, int32_t index)
{
    double const zoom = GetClippingZoom(object);
    switch (index) {
    case 0:
        return zoom == 2.0;
    case 1:
        return zoom == 3.0;
    case 2:
        return zoom == -1.0 && IsClippingFree(object);
    case 3:
        return zoom == -1.0 && IsClippingProportional(object);
    default:
        return false;
    }
}

// Goes through all the tracks, selected or not, and skips objects whose width is -1. Results are
// cut towards zero: from 720 to 1080 the factor is 1.5, and an x of 181 becomes 271. Only the
// pixel rectangle changes; percentages and parameters are left alone.
void RescaleObjectClippings(ProjektInfo* project, int32_t oldWidth, int32_t oldHeight, int32_t newWidth,
    int32_t newHeight)
{
    if (!project || oldWidth <= 0 || oldHeight <= 0)
        return;
    float const sx = float(newWidth) / float(oldWidth);
    float const sy = float(newHeight) / float(oldHeight);
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n)) {
            auto* object = reinterpret_cast<PlayListEntry*>(n);
            if (!IsClippable(object) || object->linkWords[2] == -1)
                continue;
            object->linkWords[0] = int32_t(object->linkWords[0] * sx);
            object->linkWords[2] = int32_t(object->linkWords[2] * sx);
            object->linkWords[1] = int32_t(object->linkWords[1] * sy);
            object->linkWords[3] = int32_t(object->linkWords[3] * sy);
        }
}

} // namespace vistrel
