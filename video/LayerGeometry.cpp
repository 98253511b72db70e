#include "video/LayerGeometry.h"

#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/RubberListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "imaging/ImageProc.h"
#include "imaging/Scaling.h"
#include "imaging/ShrinkCopies.h"
#include "imaging/Warp.h"
#include "video/BlendLayer.h"
#include "video/RenderServices.h"
#include "imaging/SubPixelPlacement.h"
#include "video/VideoFields.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace vistrel {

namespace {

// A curve's value at `time`, unrounded between its points: a pan or zoom
// drawn as a line moves the picture by the same amount every frame.
double CurveAt(PlayListEntry& object, int key, int32_t time) { return RenderHostService().CurveValue(object, key, time); }

// The factor of a width, height or zoom value; 1 when it is off.
double SwitchedFactor(const PlayListEntry& object, int key)
{
    return SwitchOn(object, key) ? SwitchFactor(object.effectParameters[key]) : 1.0;
}

// Whether a picture or video lies where its position or zoom puts it, not
// fitted into the area.
bool OwnPosition(const PlayListEntry& object)
{
    return (SwitchOn(object, kParamXPos) && SwitchOn(object, kParamYPos)) || CurveOn(object, kParamXPos)
        || CurveOn(object, kParamYPos) || CurveOn(object, kParamZoom);
}

// The largest factor a width, height or zoom curve gives over the object's
// span. The curve is a line between its points, so its largest factor lies
// at one of them or at an end of the object.
double LargestCurveFactor(PlayListEntry& object, int key)
{
    double largest = std::max(CurveFactor(CurveAt(object, key, object.start)),
        CurveFactor(CurveAt(object, key, object.end)));
    RubberCurve* curve = FindRubberCurve(&object, key, false);
    for (ListNode* n = curve ? FirstNode(&curve->points) : nullptr; n; n = NextNode(n)) {
        int32_t const position = reinterpret_cast<const RubberListEntry*>(n)->position;
        int64_t const time = int64_t(object.start) + position - object.sourceStart;
        if (time > object.start && time < object.end)
            largest = std::max(largest, CurveFactor(CurveAt(object, key, int32_t(time))));
    }
    return largest;
}

int32_t AreaWidth(const win::RECT& a) { return a.right - a.left; }
int32_t AreaHeight(const win::RECT& a) { return a.bottom - a.top; }

void ComputeTitleGeometry(PlayListEntry& object, int32_t time, double W, double H, const PackedDIB* title,
    LayerGeometry& g)
{
    // A title is drawn for the screen's shape; the pixel-aspect factors
    // bring it into the frame's pixels.
    g.width = DIBWidth(title) * RenderSettings().aspectHorizontal;
    g.height = DIBHeight(title) * RenderSettings().aspectVertical;
    double sx = SwitchOn(object, kParamWidth) ? SwitchFactor(object.effectParameters[kParamWidth]) : 1.0;
    if (CurveOn(object, kParamWidth)) {
        sx *= CurveFactor(CurveAt(object, kParamWidth, time));
        g.animated = true;
    }
    double sy = SwitchOn(object, kParamHeight) ? SwitchFactor(object.effectParameters[kParamHeight]) : 1.0;
    if (CurveOn(object, kParamHeight)) {
        sy *= CurveFactor(CurveAt(object, kParamHeight, time));
        g.animated = true;
    }
    double z = SwitchOn(object, kParamZoom) ? SwitchFactor(object.effectParameters[kParamZoom]) : 1.0;
    if (CurveOn(object, kParamZoom))
        z *= CurveFactor(CurveAt(object, kParamZoom, time));
    g.width = std::max(0.0, g.width * sx * z);
    g.height = std::max(0.0, g.height * sy * z);

    double h = 0.5, v = 0.5, opacity = 65535;
    MediaFrames().TitlePlacement(&object, h, v, opacity);
    double const span = std::max(1, object.end - object.start);
    double const along = double(time - object.start) / span;
    // The title's animation flags of its layout word: horizontal 0x10,
    // vertical 0x20.
    bool const animateH = object.titleWord & 0x10;
    bool const animateV = object.titleWord & 0x20;
    double const Wp = W + g.width;
    double c = h;
    if (animateH) {
        c = c + along * (1 - 2 * c);
        g.animated = true;
    }
    g.left = c * Wp - g.width;
    bool const xOn = SwitchOn(object, kParamXPos), xCurve = CurveOn(object, kParamXPos);
    if (xOn || xCurve) {
        double const value = (xOn ? object.effectParameters[kParamXPos] : 0) + (xCurve ? CurveAt(object, kParamXPos, time) : 0);
        double const k = std::clamp((value + 32768) / 65536, 0.0, 1.0);
        g.left = k * (k * (2 * Wp - 2 * g.width - 4 * g.left) + (4 * g.left + 3 * g.width - Wp)) - g.width;
    }
    double const Hp = H + g.height;
    c = v;
    if (animateV) {
        c = c + along * (1 - 2 * c);
        g.animated = true;
    }
    g.top = H - c * Hp;
    bool const yOn = SwitchOn(object, kParamYPos), yCurve = CurveOn(object, kParamYPos);
    if (yOn || yCurve) {
        double const value = (yOn ? object.effectParameters[kParamYPos] : 0) + (yCurve ? CurveAt(object, kParamYPos, time) : 0);
        double const k = std::clamp((32767 - value) / 65536, 0.0, 1.0);
        g.top = k * (k * (2 * Hp - 2 * g.height - 4 * g.top) + (4 * g.top + 3 * g.height - Hp)) - g.height;
    }
}

// Whether a moving placement scales its width and height alike at `time`:
// neither has a curve, or both curves agree there.
bool ScalesAlike(PlayListEntry& object, int32_t time)
{
    bool const width = CurveOn(object, kParamWidth), height = CurveOn(object, kParamHeight);
    return width == height
        && (!width || CurveAt(object, kParamWidth, time) == CurveAt(object, kParamHeight, time));
}

} // namespace

double CurveFactor(double v)
{
    double const Z = RenderSettings().maxZoom;
    if (v > 0)
        return 1 + v * (1.0 / 32768) + (Z - 2) * v * v * (1.0 / 1073741824.0);
    return 1 + v * (1.0 / 32768);
}

double SwitchFactor(int32_t p) { return RenderSettings().maxZoom * (p + 32768.0) / 65535.0; }

LayerGeometry ComputeGeometry(PlayListEntry& object, SampleInfo*, int32_t time, const win::RECT& area,
    const PackedDIB* titlePicture)
{
    double const W = AreaWidth(area), H = AreaHeight(area);
    LayerGeometry g { 0, 0, W, H, false };
    int32_t const kind = SourceKind(&object);
    const int32_t* param = object.effectParameters;
    if (kind & (kSampleVideo | kSamplePicture)) {
        double sx = SwitchedFactor(object, kParamWidth);
        if (CurveOn(object, kParamWidth)) {
            sx *= CurveFactor(CurveAt(object, kParamWidth, time));
            g.animated = true;
        }
        g.width = std::max(0.0, sx * W);
        g.left = (W + g.width) / 2 - g.width;
        double sy = SwitchedFactor(object, kParamHeight);
        if (CurveOn(object, kParamHeight)) {
            sy *= CurveFactor(CurveAt(object, kParamHeight, time));
            g.animated = true;
        }
        g.height = std::max(0.0, sy * H);
        g.top = (H + g.height) / 2 - g.height;
        bool const zoomCurve = CurveOn(object, kParamZoom);
        double z = SwitchedFactor(object, kParamZoom);
        if (zoomCurve) {
            z = CurveFactor(CurveAt(object, kParamZoom, time));
            g.animated = true;
        }
        g.width = std::max(0.0, g.width * z);
        g.height = std::max(0.0, g.height * z);
        g.left = (W + g.width) / 2 - g.width;
        g.top = (H + g.height) / 2 - g.height;

        bool const xCurve = CurveOn(object, kParamXPos);
        double v = SwitchOn(object, kParamXPos) ? param[kParamXPos] : 0;
        if (xCurve) {
            v = CurveAt(object, kParamXPos, time);
            g.animated = true;
        }
        double k = (v + 32768) / 65536;
        g.left = xCurve ? (W - g.width) * k : (W + g.width) * k - g.width;
        if (zoomCurve)
            g.left = (W - g.width) / 2;

        bool const yCurve = CurveOn(object, kParamYPos);
        v = SwitchOn(object, kParamYPos) ? param[kParamYPos] : 0;
        if (yCurve) {
            v = CurveAt(object, kParamYPos, time);
            g.animated = true;
        }
        k = std::clamp((v + 32768) / 65536, 0.0, 1.0);
        g.top = yCurve ? (H - g.height) * k : H - (H + g.height) * k;
        if (zoomCurve)
            g.top = (H - g.height) / 2;

        // A video is placed as a photo is: whole, with the shape its frames
        // are shown with (a wide video letterboxed in a 4:3 frame, a phone's
        // upright video pillarboxed), filling the area only where the
        // borders would be thinner than the stretch threshold allows.
        if (!OwnPosition(object)) {
            win::RECT const full { 0, 0, win::LONG(W), win::LONG(H) };
            win::RECT const fitted = PictureSources().FitPictureRect(object.sourceProjekt, &object, full);
            int32_t const threshold = RenderSettings().stretchThreshold;
            auto thickEnough = [&](int32_t border, double side) {
                return border == 0 || border >= int32_t(side / threshold);
            };
            if (threshold < 1 || (thickEnough(fitted.left, W) && thickEnough(fitted.top, H))) {
                g.left = fitted.left;
                g.top = fitted.top;
                g.width = fitted.right - fitted.left;
                g.height = fitted.bottom - fitted.top;
            } else {
                g.left = g.top = 0;
                g.width = W;
                g.height = H;
            }
        }
    } else if ((kind & kSampleTitle) && titlePicture) {
        ComputeTitleGeometry(object, time, W, H, titlePicture, g);
    }
    return g;
}

bool LargestPlacement(PlayListEntry& object, const win::RECT& area, double& width, double& height)
{
    if (!(SourceKind(&object) & (kSampleVideo | kSamplePicture)) || !OwnPosition(object)
        || SwitchOn(object, kParamRotation) || CurveOn(object, kParamRotation))
        return false;
    bool const widthCurve = CurveOn(object, kParamWidth), heightCurve = CurveOn(object, kParamHeight);
    bool const zoomCurve = CurveOn(object, kParamZoom);
    bool const panCurve = CurveOn(object, kParamXPos) || CurveOn(object, kParamYPos);
    if (!widthCurve && !heightCurve && !zoomCurve && !panCurve)
        return false;
    // As ComputeGeometry sizes it, each factor at its largest: at least the
    // largest size, and that size itself when one curve sizes it.
    double sx = SwitchedFactor(object, kParamWidth);
    if (widthCurve)
        sx *= LargestCurveFactor(object, kParamWidth);
    double sy = SwitchedFactor(object, kParamHeight);
    if (heightCurve)
        sy *= LargestCurveFactor(object, kParamHeight);
    double const z = zoomCurve ? LargestCurveFactor(object, kParamZoom) : SwitchedFactor(object, kParamZoom);
    width = std::max(0.0, std::max(0.0, sx * AreaWidth(area)) * z);
    height = std::max(0.0, std::max(0.0, sy * AreaHeight(area)) * z);
    return true;
}

double RotationDegrees(PlayListEntry& object, int32_t time)
{
    double v = 0;
    if (CurveOn(object, kParamRotation))
        v += RenderHostService().CurveValue(object, kParamRotation, time);
    if (SwitchOn(object, kParamRotation))
        v += object.effectParameters[kParamRotation];
    return v * 0.0054931640625;
}

bool LayerBackgroundColour(const PlayListEntry& object, bool requested, uint8_t bgr[3])
{
    uint32_t const mode = VideoFlags(object);
    int32_t const a = GlobalAlpha();
    auto scaled = [a](int32_t percent) {
        int32_t t = percent * 510 / 100;
        return a < 255 ? t * a / 256 : t;
    };
    if (requested && (mode & kVideoBlueKey)) {
        bgr[0] = uint8_t(std::clamp(scaled(BlueKeyThresholds(object).upper) / 2 + 1, 0, 255));
        bgr[1] = bgr[2] = 0;
        return true;
    }
    if (requested && (mode & kVideoGreenKey)) {
        bgr[1] = uint8_t(std::clamp(scaled(GreenKeyThresholds(object).upper) / 2 + 1, 0, 255));
        bgr[0] = bgr[2] = 0;
        return true;
    }
    if (requested && (mode & kVideoColourRangeKey)) {
        ColourRange const r = ColourRangeLimits(object);
        auto low = [a](int32_t v) { return uint8_t(std::clamp(a < 255 ? v * a / 256 : v, 0, 255)); };
        bgr[0] = low(r.blueLow), bgr[1] = low(r.greenLow), bgr[2] = low(r.redLow);
        return true;
    }
    if (mode & kVideoWhiteKey) {
        bgr[0] = bgr[1] = bgr[2] = 255;
        return true;
    }
    return false;
}

void FillLayerBackground(const PlayListEntry& object, PackedDIB* layer, bool requested)
{
    if (!layer)
        return;
    uint8_t bgr[3];
    if (LayerBackgroundColour(object, requested, bgr))
        FillDIB24(layer, bgr[0], bgr[1], bgr[2]);
    else
        std::memset(PackedDIBPixels(layer), 0, size_t(DIBRowStride(DIBWidth(layer), 24) * DIBHeight(layer)));
}

bool UsesAlphaPlane(const PlayListEntry& object, bool planeRequired)
{
    int32_t const kind = SourceKind(&object);
    uint32_t const mode = VideoFlags(object);
    ProjektInfo* project = object.sourceProjekt;
    bool uses = false;
    if (kind & kSampleTitle)
        uses = true;
    else if (kind & kSamplePicture)
        uses = (mode & kVideoPictureAlpha) && PictureSources().AlphaPlaneFromFile(project);
    else if (kind & kSampleVideo)
        uses = mode != 0 && SwitchOn(object, kParamRotation);
    if (uses && planeRequired)
        uses = PictureSources().AlphaPlane(project) != nullptr;
    return uses;
}

void ResetLayerMask(const PlayListEntry& object, PackedDIB* mask)
{
    if (!mask)
        return;
    bool const white = (VideoFlags(object) & kVideoWhiteKey) && (SourceKind(&object) & kSampleTitle);
    std::memset(PackedDIBPixels(mask), white ? 0xFF : 0x00,
        size_t(DIBRowStride(DIBWidth(mask), 8) * DIBHeight(mask)));
}

int ScaleIntoLayer(PackedDIB* layer, PackedDIB* mask, const PackedDIB* source, const PackedDIB* sourcePlane,
    win::RECT& clip, double left, double top, double width, double height, bool animated, bool keyed,
    const PlacedRows* placed)
{
    if (!layer || !source)
        return 0;
    bool const withPlane = keyed && mask && sourcePlane;
    const PackedDIB* plane = withPlane ? sourcePlane : nullptr;
    PackedDIB* maskOut = withPlane ? mask : nullptr;
    int32_t const W = DIBWidth(layer), H = DIBHeight(layer);
    if (animated) {
        // The clip first: whoever takes the placed rows reads it.
        if (clip.right - clip.left < W)
            clip.right += 1;
        if (clip.bottom - clip.top < H)
            clip.top -= 1;
        return plane ? WarpDIBToRect(source, plane, layer, maskOut, left, top, width, height)
                     : PlaceSubPixel(source, layer, left, top, width, height, BestPlacementKernel(), placed);
    }
    int32_t const cw = clip.right - clip.left, ch = clip.bottom - clip.top;
    if (cw <= 0 || ch <= 0)
        return 0;
    if (Settings().FlagsZoom & 0x1E) {
        bool const wholeLayer = clip.left == 0 && clip.top == 0 && cw == W && ch == H;
        if (wholeLayer && !(cw == DIBWidth(source) && ch == DIBHeight(source)))
            return ResizeDIBIpl(source, plane, layer, maskOut, cw, ch);
        return StretchDIBPairToRect(source, plane, layer, maskOut, clip.left, clip.top, cw, ch);
    }
    return ScaleDIBWithAlpha(source, plane, layer, maskOut, clip.left, clip.top, cw, ch);
}

int ScaleIntoRect(PackedDIB* layer, PackedDIB* mask, const PackedDIB* source, const PackedDIB* sourcePlane,
    win::RECT& rect, bool keyed)
{
    return ScaleIntoLayer(layer, mask, source, sourcePlane, rect, rect.left, rect.top, rect.right - rect.left,
        rect.bottom - rect.top, false, keyed);
}

namespace {

// Builds the picture-key mask of an object that is not keyed otherwise as
// its source project's alpha plane; true when a mask was built.
bool BuildPictureKey(PlayListEntry& object, const PackedDIB* source, PackedDIB* mask)
{
    if (!mask || !(VideoFlags(object) & kVideoPictureKey))
        return false;
    ResetLayerMask(object, mask);
    if (!RenderEffects().BuildPictureKeyMask(&object, source, mask))
        return false;
    SecondVideoFlags(object) |= kVideoMaskBuilt;
    return true;
}

// The plane that is scaled along with the source picture: the picture-key
// mask just built, else the source's own alpha plane.
const PackedDIB* SourcePlane(ProjektInfo* sourceProject, const PlayListEntry& object, bool keyBuilt)
{
    if (keyBuilt && object.sourceProjekt)
        return static_cast<const PackedDIB*>(object.sourceProjekt->alphaPlane);
    return PictureSources().AlphaPlane(sourceProject);
}

} // namespace

void RenderGeometryPlain(ProjektInfo* sourceProject, SampleInfo* track, PlayListEntry& object, int32_t time,
    const win::RECT& area, PackedDIB* layer, PackedDIB* mask, win::RECT& clip, const PackedDIB* source,
    const PlacedRows* placed)
{
    const PackedDIB* title = (SourceKind(&object) & kSampleTitle) ? source : nullptr;
    LayerGeometry const g = ComputeGeometry(object, track, time, area, title);
    clip.left = area.left + win::LONG(std::lround(g.left));
    clip.top = area.top + win::LONG(std::lround(g.top));
    clip.right = clip.left + win::LONG(std::lround(g.width));
    clip.bottom = clip.top + win::LONG(std::lround(g.height));
    if (!source)
        return;
    bool keyed = UsesAlphaPlane(object, true);
    bool keyBuilt = false;
    // A moving picture placed at a fraction of a pixel covers its edge
    // pixels only in part, over what they held: they must not hold the
    // layer's pixels of another frame.
    double const areaWidth = area.right - area.left, areaHeight = area.bottom - area.top;
    bool const partEdges = g.animated
        && (g.left > 0 || g.top > 0 || g.left + g.width < areaWidth || g.top + g.height < areaHeight);
    if (clip.left > area.left || clip.top > area.top || clip.right < area.right || clip.bottom < area.bottom
        || partEdges) {
        FillLayerBackground(object, layer, true);
        if (!keyed && BuildPictureKey(object, source, mask))
            keyed = keyBuilt = true;
    }
    // A photo that a zoom or pan shrinks is smoothed first, so that detail
    // finer than the frame holds does not fold back and crawl against the
    // movement, and lifted so that the two-tap placement, which softens what
    // it places between two pixels, leaves it as sharp as the frame holds;
    // the smoothed copies are kept for the frames that follow.
    // Where the width and the height follow the same curve (a zoom), the
    // placement scales both alike and the two axes step together.
    std::shared_ptr<const PackedDIB> smoothed;
    if (g.animated && (SourceKind(&object) & kSamplePicture) && RenderHostService().Exporting() && g.width > 0
        && g.height > 0) {
        double const scaleX = DIBWidth(source) / g.width, scaleY = DIBHeight(source) / g.height;
        ShrinkFilter filter
            = ScalesAlike(object, time) ? ShrinkFilterAlike(scaleX, scaleY) : ShrinkFilterFor(scaleX, scaleY);
        filter.forPlacement = true;
        smoothed = ShrinkCopy(source, filter);
    }
    ScaleIntoLayer(layer, mask, smoothed ? smoothed.get() : source, SourcePlane(sourceProject, object, keyBuilt),
        clip, area.left + g.left, area.top + g.top, g.width, g.height, g.animated, keyed, placed);
}

void RenderGeometryRotated(ProjektInfo* sourceProject, SampleInfo* track, PlayListEntry& object, int32_t time,
    const win::RECT& area, PackedDIB* layer, PackedDIB* mask, win::RECT& clip, const PackedDIB* source)
{
    if (!layer)
        return;
    bool keyed = UsesAlphaPlane(object, true);
    bool keyBuilt = false;
    if (source && !keyed && BuildPictureKey(object, source, mask))
        keyed = keyBuilt = true;
    double const theta = RotationDegrees(object, time) / 180.0 * 3.1415926535;
    const PackedDIB* title = (SourceKind(&object) & kSampleTitle) ? source : nullptr;
    LayerGeometry const g = ComputeGeometry(object, track, time, area, title);
    double const Hl = DIBHeight(layer);
    double const left = area.left + g.left;
    // Rows counted from the bottom of the layer.
    double const y0 = Hl - (area.top + g.top);
    double const cx = left + g.width / 2, cy = y0 - g.height / 2;
    cv::Point2d corners[4] = { { left, y0 - g.height }, { left + g.width, y0 - g.height },
        { left + g.width, y0 }, { left, y0 } };
    double const c = std::cos(theta), s = std::sin(theta);
    for (cv::Point2d& p : corners) {
        double const dx = p.x - cx, dy = p.y - cy;
        p = { cx + c * dx + s * dy, cy + c * dy - s * dx };
    }
    FillLayerBackground(object, layer, true);
    if (source && g.width > 0 && g.height > 0) {
        cv::Matx23d const map = AffineForQuad(DIBWidth(source), DIBHeight(source), corners);
        cv::Mat const from = MatOverDIB(const_cast<PackedDIB*>(source));
        cv::Mat to = MatOverDIB(layer);
        if (WarpAffineSmooth(from, to, map) && keyed && mask) {
            const PackedDIB* plane = SourcePlane(sourceProject, object, keyBuilt);
            cv::Mat const planeFrom = MatOverDIB(const_cast<PackedDIB*>(plane));
            cv::Mat planeTo = MatOverDIB(mask);
            if (!planeFrom.empty() && planeFrom.size() == from.size())
                WarpAffineSmooth(planeFrom, planeTo, map);
        }
    }
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const cv::Point2d& p : corners) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    double const W = DIBWidth(layer);
    // The bounding box in bottom-counted rows, turned into the top-down
    // clip that the blend reads.
    int32_t const bottomRow = int32_t(std::max(0.0, minY));
    int32_t const topRowEnd = int32_t(std::min(maxY, Hl)) + 1;
    clip.left = win::LONG(std::max(0.0, minX));
    clip.right = win::LONG(std::min(maxX, W)) + 1;
    clip.top = win::LONG(Hl) - topRowEnd;
    clip.bottom = win::LONG(Hl) - bottomRow;
}

} // namespace vistrel
