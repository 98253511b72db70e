/*
 * Draws a tree of controls into the root's paint DC and turns state changes into repaint requests.
 * SctrlPaint walks the tree: it draws a control's pictures, recurses into children for roots and
 * groups, then adds frames, caption and value readout. The Show and Redraw entry points store new
 * state, set a full or partial request on the root and invalidate window rectangles; the next root
 * paint reads those requests to decide whether the background is drawn again. Painters share the
 * root's DCs, update region, paint flags and zoom, plus the kit's pens, fonts and skin, so the
 * root must have its DCs set before painting starts.
 */
#include "controls/kit/SctrlPaint.h"

#include "controls/kit/SctrlHost.h"
#include "controls/kit/SctrlKit.h"
#include "controls/kit/SctrlTree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace vistrel {

namespace {

// Scale factors for device coordinates; the defaults of 1 leave coordinates unchanged.
struct Zoom {
    double x = 1.0, y = 1.0;
};

// Only zoom mode 3 scales here. A null root or another mode yields 1:1, so callers can multiply by
// the result without testing the mode.
Zoom RootZoom(const SctrlRoot* root)
{
    if (root && root->zoomMode == 3)
        return { root->zoomX, root->zoomY };
    return {};
}

// Position and size are truncated separately, so the right edge can fall short of the scaled right
// edge. At zoom 0.5, left 3 and width 5 give x 1 and width 2, ending at 3, while (3 + 5) * 0.5 is
// 4.
QRect Scaled(const SctrlRoot* root, int left, int top, int width, int height)
{
    Zoom z = RootZoom(root);
    int x = int(left * z.x), y = int(top * z.y);
    return QRect(x, y, int(width * z.x), int(height * z.y));
}

QRect ScaledRect(const SctrlControl* c) { return Scaled(c->root, c->left, c->top, c->width, c->height); }

// The box offsets are relative to the control and unscaled, so they are added to its position
// before scaling. The box may lie outside the control's own rectangle, which is why visibility and
// invalidation treat it separately.
QRect ScaledBox(const SctrlFader* f)
{
    return Scaled(f->root, f->left + f->boxX, f->top + f->boxY, f->boxWidth, f->boxHeight);
}

// An empty update region means "no restriction", not "nothing to draw": the test then falls back
// to the bounds of the paint DC. SctrlPaint relies on this when it clears the region for a full
// repaint.
bool RectVisible(const SctrlRoot* root, const QRect& rect)
{
    if (root->updateRegion.isEmpty())
        return rect.intersects(QRect(0, 0, root->paintDC->Width(), root->paintDC->Height()));
    return root->updateRegion.intersects(rect);
}

// Selects one of the 16 kit pens. A slot out of range or a pen that has not been made leaves the
// DC's current pen in place, so drawing goes on with that one.
void SelectPen(SctrlRoot* root, gdi::DeviceContext& dc, int slot)
{
    SctrlKitState& kit = SctrlKit();
    if (slot < 0 || slot >= 16 || !kit.penMade[size_t(slot)])
        return;
    dc.SelectPen(kit.pens[size_t(slot)]);
    // The recorded slot describes the paint DC alone; a pen selected into the memory DC must not
    // change it.
    if (&dc == root->paintDC)
        root->selectedPen = slot;
}

void Line(gdi::DeviceContext& dc, int x0, int y0, int x1, int y1)
{
    dc.MoveTo(x0, y0);
    dc.LineTo(x1, y1);
}

// Per-paint state of one control.
struct PaintState {
    // When false, PaintFrames uses the ordinary pens even if the control's link is inverted.
    bool invertedAllowed = true;
    bool composed = false; ///< a vertical fader composed in the memory DC
    // Skips frames, caption and value readout for this control. The final copy from the memory DC
    // still runs.
    bool skipToEnd = false;
};

// The comparison is strict, so a tolerance of 0 makes this false even when the value equals the
// default.
bool AtDefault(const SctrlFader* f) { return std::fabs(f->value - f->defaultValue) < f->tolerance; }

// The skin gives the threshold in percent: a scale of 60 picks the small picture while the
// vertical draw zoom is below 0.6, provided the fader has one.
bool SmallZoomBackground(const SctrlFader* f)
{
    return SctrlKit().skin.zoomedFaderScale * 0.01 > SctrlZoom().y && f->smallBitmap;
}

// The part of `from`'s bitmap slot under the rectangle `rel` (relative to
// `from`), drawn at (x, y) of `dc`.
void DrawPartOf(SctrlControl* from, int slot, const QRect& rel, gdi::DeviceContext& dc, int x, int y)
{
    // A missing ancestor or an empty slot draws nothing, so callers need not check first.
    if (!from || !from->bitmaps[slot])
        return;
    // The slot's picture may be a region of a larger bitmap, so its origin is added to the
    // relative rectangle. With origin left 100, a part at 10 that is 20 wide reads columns 110 to
    // 130.
    const win::RECT& origin = from->source[slot];
    win::RECT src { origin.left + rel.left(), origin.top + rel.top(), origin.left + rel.left() + rel.width(),
                    origin.top + rel.top() + rel.height() };
    SctrlDrawBitmapPart(from->bitmaps[slot], dc, x, y, src, 0);
}

// The part of the parent's slot under the control, at the control's place.
void SctrlDrawParentBackground(SctrlControl* c, int slot)
{
    DrawPartOf(c->parent, slot, QRect(c->relX, c->relY, c->width, c->height), *c->root->paintDC, c->left, c->top);
}

void SctrlDrawPressedUnderlay(SctrlControl* c) { SctrlDrawParentBackground(c, 1); }

// Copies the ancestor's picture under the control, or under its value box when `box` is set, so
// that old thumb or text pixels are covered before new ones are drawn.
void SctrlMakeBackground(SctrlFader* f, bool box)
{
    // The parent supplies the picture if it has one in slot 0, otherwise the grandparent is tried.
    // The search stops there, and without a picture nothing is drawn.
    SctrlControl* from = f->parent;
    if (from && !from->bitmaps[0])
        from = from->parent;
    if (!from || !from->bitmaps[0])
        return;
    QRect rel = box ? QRect(f->relX + f->boxX, f->relY + f->boxY, f->boxWidth, f->boxHeight)
                    : QRect(f->relX, f->relY, f->width, f->height);
    SctrlRoot* root = f->root;
    // A vertical fader's body is assembled at the origin of the memory DC and copied to the window
    // at the end of SctrlPaint. Its value box is not part of that copy, so the box goes directly
    // to the paint DC, as do both cases for the other faders.
    if (f->type == kSctrlVFader && !box)
        DrawPartOf(from, 0, rel, *root->memoryDC, 0, 0);
    else
        DrawPartOf(from, 0, rel, *root->paintDC, box ? f->left + f->boxX : f->left, box ? f->top + f->boxY : f->top);
}

// Background mode 0 draws the fader's own picture and mode 4 cuts the background out of an
// ancestor; other modes draw nothing here. A value box has no picture of its own, so for a box
// only mode 4 has an effect.
void SctrlDrawControlBackground(SctrlFader* f, bool box)
{
    // Vertical faders keep their background in slot 0, or in the small bitmap at low zoom. The
    // other kinds use slot 1.
    SctrlBitmap* image = f->type == kSctrlVFader ? (SmallZoomBackground(f) ? f->smallBitmap : f->bitmaps[0])
                                                 : f->bitmaps[1];
    if (!box && f->backgroundMode == 0) {
        SctrlDrawBitmap(image, *f->root->paintDC, f->left, f->top, nullptr, 0);
        return;
    }
    // During a full pass the root has just painted its background, so cutting the same area out
    // again is not needed.
    if (f->backgroundMode == 4 && !f->root->fullInProgress)
        SctrlMakeBackground(f, box);
}

// Outlines the control or its value box with a kit pen. In corner mode it marks the top left
// corner instead, except for pen 5, which still gets a whole outline.
void SctrlDrawFrame(SctrlControl* c, int pen, bool ofBox, const PaintState& ps)
{
    SctrlRoot* root = c->root;
    gdi::DeviceContext* dc = root->paintDC;
    QRect r = ofBox ? ScaledBox(static_cast<SctrlFader*>(c)) : ScaledRect(c);
    // The memory DC holds only this fader, with its top left at 0,0. The frame has to go there
    // too, because the later copy to the window would overwrite a frame drawn directly on the
    // paint DC.
    if (ps.composed && !ofBox) {
        dc = root->memoryDC;
        r.moveTo(0, 0);
    }
    if ((root->paintFlags & kSctrlPaintCorner) && pen != 5) {
        // A value box gets no corner mark, so in corner mode its outline is left out altogether.
        if (ofBox)
            return;
        SelectPen(root, *dc, 9);
        // Nested triangles of growing size fill the corner. The size is limited to the scaled
        // rectangle so that the mark stays inside small controls.
        int n = std::min({ SctrlKit().skin.cornerSize, r.width(), r.height() });
        for (int k = 1; k <= n; ++k) {
            dc->MoveTo(r.x(), r.y());
            dc->LineTo(r.x() + k, r.y());
            dc->LineTo(r.x(), r.y() + k);
            dc->LineTo(r.x(), r.y());
        }
        return;
    }
    SelectPen(root, *dc, pen);
    const int x = r.x(), y = r.y(), w = r.width(), h = r.height();
    // A control of height 1 or less serves as a separator and is drawn as one horizontal line. The
    // unscaled height decides, so zooming does not turn a normal control into a line.
    if (c->height <= 1) {
        Line(*dc, x, y, x + w - 1, y);
        return;
    }
    dc->MoveTo(x, y);
    dc->LineTo(x + w - 1, y);
    dc->LineTo(x + w - 1, y + h - 1);
    dc->LineTo(x, y + h - 1);
    dc->LineTo(x, y);
}

// Draws two L-shaped strokes, one along the left and top and one along the bottom and right. Pens
// 1 and 3 swap places between the raised and the sunken look, so both forms share the same
// geometry.
void SctrlDraw3DFrame(SctrlControl* c, bool sunken)
{
    SctrlRoot* root = c->root;
    gdi::DeviceContext& dc = *root->paintDC;
    QRect r = ScaledRect(c);
    const int left = r.x() + 1, top = r.y() + 1, right = r.x() + r.width() - 1, bottom = r.y() + r.height() - 1;
    SelectPen(root, dc, sunken ? 1 : 3);
    dc.MoveTo(left, bottom);
    dc.LineTo(left, top);
    dc.LineTo(right, top);
    SelectPen(root, dc, sunken ? 3 : 1);
    dc.MoveTo(left, bottom);
    dc.LineTo(right, bottom);
    // Stops one pixel below the top stroke, leaving the corner in the first pen's colour.
    dc.LineTo(right, r.y() + 2);
}

// The second-font style wins if both font styles are set. An index outside 0 to 9, or a font not
// yet made by SctrlSetZoom, leaves the DC's current font selected.
void SelectFont(SctrlControl* c, gdi::DeviceContext& dc)
{
    SctrlRoot* root = c->root;
    int index = (c->style & kSctrlStyleSecondFont) ? root->fontIndex[1]
        : (c->style & kSctrlStyleThirdFont)        ? root->fontIndex[2]
                                                   : root->fontIndex[0];
    if (index < 0 || index >= 10)
        return;
    const SctrlFontEntry& entry = SctrlKit().fonts[size_t(index)];
    if (entry.made)
        dc.SelectFont(entry.font);
}

void SctrlSetCaptionColor(SctrlControl* c, gdi::DeviceContext& dc)
{
    SctrlRoot* root = c->root;
    // Read-only takes precedence over the control's own colour. The default-colour marker is
    // replaced by the root's caption colour and is not passed to the DC as a real colour.
    win::COLORREF color = (c->style & kSctrlStyleReadOnly) ? root->inactiveColor
        : c->captionColor == kSctrlDefaultColor           ? root->rootCaptionColor
                                                           : c->captionColor;
    dc.SetTextColor(color);
}

// Draws digits, minus and colon from lines in the manner of a seven-segment display. Space and
// plus leave the cell blank, and other characters are written as ordinary text in the current
// font.
void SctrlDrawSegmentChar(gdi::DeviceContext& dc, const win::RECT& cell, char ch)
{
    // The cell's right and bottom are exclusive, hence the -1 to reach the last column and row
    // inside it.
    const int x0 = cell.left, x1 = cell.right - 1, y0 = cell.top, y1 = cell.bottom - 1;
    const int ym = (cell.top + cell.bottom) / 2;
    // Segments: a top, b upper right, c lower right, d bottom, e lower left,
    // f upper left, g middle.
    static const char* const kDigits[10] = { "abcdef", "bc", "abdeg", "abcdg", "bcfg",
                                             "acdfg", "acdefg", "abcf", "abcdefg", "abcdfg" };
    auto segment = [&](char s) {
        switch (s) {
        case 'a': Line(dc, x0, y0, x1, y0); break;
        case 'b': Line(dc, x1, y0, x1, ym); break;
        case 'c': Line(dc, x1, ym, x1, y1); break;
        case 'd': Line(dc, x0, y1, x1, y1); break;
        case 'e': Line(dc, x0, ym, x0, y1); break;
        case 'f': Line(dc, x0, y0, x0, ym); break;
        case 'g': Line(dc, x0, ym, x1, ym); break;
        default: break;
        }
    };
    if (ch >= '0' && ch <= '9') {
        // The string names the segments to draw, so '1' walks "bc" and draws only the two
        // right-hand strokes.
        for (const char* s = kDigits[ch - '0']; *s; ++s)
            segment(*s);
    } else if (ch == '-') {
        segment('g');
    } else if (ch == ':') {
        const int xm = (x0 + x1) / 2;
        const int h = y1 - y0;
        // Two short vertical strokes stand for the dots, at one third and two thirds of the
        // height. With h = 12 they start 4 and 8 pixels below the top.
        Line(dc, xm, y0 + h / 3, xm, y0 + h / 3 + 2);
        Line(dc, xm, y0 + 2 * h / 3, xm, y0 + 2 * h / 3 + 2);
    } else if (ch != ' ' && ch != '+') {
        dc.TextOut(x0, y0, std::string(1, ch));
    }
}

// The caption must not be empty, since the segment branch divides by its length; SctrlPaint checks
// the first character before calling.
void DrawCaption(SctrlControl* c)
{
    SctrlRoot* root = c->root;
    gdi::DeviceContext& dc = *root->paintDC;
    SelectFont(c, dc);
    SctrlSetCaptionColor(c, dc);
    const Zoom z = RootZoom(root);
    QRect r = ScaledRect(c);
    const win::RECT rect { r.x(), r.y(), r.x() + r.width(), r.y() + r.height() };
    const std::string text = c->caption;
    // Segment cells are computed from unscaled coordinates, so in zoom mode 3 the caption falls
    // through to the ordinary text branches.
    if ((c->style & kSctrlStyleSegments) && root->zoomMode != 3) {
        const int n = int(text.size());
        // Integer division gives equal cells and leaves the remainder unused on the right. A width
        // of 60 with "12:34" gives 12 per cell; cell 1 then covers left + 13 to left + 22, which
        // keeps neighbouring characters apart.
        const int cell = c->width / n;
        SelectPen(root, dc, 15);
        for (int i = 0; i < n; ++i) {
            win::RECT cellRect { c->left + i * cell + 1, c->top, c->left + i * cell + cell - 2, c->bottom };
            SctrlDrawSegmentChar(dc, cellRect, text[size_t(i)]);
        }
    } else if (c->style & kSctrlStyleRight) {
        dc.DrawText(text, rect, gdi::DT_RIGHT | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
    } else {
        // Under zoom mode 3 the shadow is dropped at a vertical zoom of 0.8 or less, where a
        // one-pixel offset would be large compared with the letters.
        const bool shadow = (c->style & kSctrlStyleShadow) && (root->zoomMode != 3 || z.y > 0.8);
        win::RECT place = rect;
        win::UINT format = gdi::DT_SINGLELINE;
        if (c->style & kSctrlStyleCentred) {
            format |= gdi::DT_CENTER | gdi::DT_VCENTER;
        } else {
            // Only the left and top move to the caption offset; right and bottom stay at the
            // control's edge. The offset is added before scaling so that it shrinks with the
            // control.
            place.left = int((c->left + c->captionX) * z.x);
            place.top = int((c->top + c->captionY) * z.y);
        }
        if (shadow) {
            // The white copy goes first, one pixel down and to the right, so the real text covers
            // it. SetTextColor returns the previous colour, which is put back for the second pass.
            win::COLORREF color = dc.SetTextColor(0xFFFFFF);
            win::RECT moved { place.left + 1, place.top + 1, place.right + 1, place.bottom + 1 };
            dc.DrawText(text, moved, format);
            dc.SetTextColor(color);
        }
        dc.DrawText(text, place, format);
    }
    // Clears the recorded slot, so later code does not take an earlier pen for the current one.
    root->selectedPen = -1;
}

// Draws the value box in order: background, focus frame, then text, so that the text ends up on
// top.
void DrawValueReadout(SctrlFader* f)
{
    SctrlRoot* root = f->root;
    gdi::DeviceContext& dc = *root->paintDC;
    // Formatting comes before the zoom test, so valueText is brought up to date even when the box
    // is too small to show it.
    SctrlFormatValueText(f);
    if (!(SctrlZoom().y > 0.6))
        return;
    const QRect box = ScaledBox(f);
    if (!(f->boxFlags & kSctrlBoxNoBackground)) {
        // Root mode 5 paints gradients and flat colours in place of pictures, so the box is filled
        // with a skin colour instead of being cut from an ancestor's bitmap.
        if (root->rootBackgroundMode == 5)
            dc.FillSolidRect(box.x(), box.y(), box.width(), box.height(), SctrlKit().skin.value);
        else
            SctrlDrawControlBackground(f, true);
    }
    if (root->focus == f) {
        PaintState plain;
        if (root->paintFlags & kSctrlPaintLayout)
            SctrlDrawFrame(f, 5, true, plain);
        else if (root->paintFlags & kSctrlPaintBoxSelection)
            SctrlDrawFrame(f, (f->linkFlags & kSctrlLinkInverted) && !(f->boxFlags & kSctrlBoxNoInvertedColour) ? 9 : 10,
                           true, plain);
    }
    SelectFont(f, dc);
    // Read-only wins, then the choice depends on whether the value is at its default. Either fader
    // colour may be the default-colour marker, which the next statement resolves to the root's
    // caption colour.
    win::COLORREF color = (f->style & kSctrlStyleReadOnly) ? root->inactiveColor
        : !AtDefault(f)                                    ? f->valueColor
                                                           : f->valueColorAtDefault;
    dc.SetTextColor(color == kSctrlDefaultColor ? root->rootCaptionColor : color);
    // Zoom mode 3 writes at the box's top left without clipping or centring; the other modes
    // centre the text within the box.
    if (root->zoomMode == 3)
        dc.TextOut(box.x(), box.y(), f->valueText);
    else
        dc.DrawText(f->valueText, win::RECT { box.x(), box.y(), box.x() + box.width(), box.y() + box.height() },
                    gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
}

// Slot 1 is the resting picture, and states 1 to 3 use slots 2 to 4. If a state has no picture, or
// is above 3, the parent's slot 1 is shown when the button asks for it, otherwise the resting
// picture.
void PaintButton(SctrlButton* b)
{
    gdi::DeviceContext& dc = *b->root->paintDC;
    const int s = b->buttonState;
    auto drawSlot = [&](int slot) { SctrlDrawBitmap(b->bitmaps[slot], dc, b->left, b->top, &b->source[slot], 0); };
    if (s > 0) {
        if (s < 4 && b->bitmaps[s + 1])
            drawSlot(s + 1);
        else if (b->underlayFromParent == 1)
            SctrlDrawPressedUnderlay(b);
        else
            drawSlot(1);
    } else {
        // The parent's picture is needed only when the button has no resting picture to cover the
        // area, and only outside a full pass, where the background is already in place.
        if ((b->style & kSctrlStyleParentUnder) && !b->root->fullInProgress && !b->bitmaps[1])
            SctrlDrawParentBackground(b, 0);
        drawSlot(1);
    }
}

// Paints background, thumb and marker in the memory DC so that the finished fader reaches the
// window in one copy, without flicker. SctrlPaint makes that copy when `composed` is set.
void PaintVFader(SctrlFader* f, PaintState& ps)
{
    SctrlRoot* root = f->root;
    // In a full pass a mode 4 fader already has its background on the paint DC, so it draws
    // straight onto it. Going through the memory DC would then copy a picture without a background
    // over it.
    const bool direct = f->backgroundMode == 4 && root->fullInProgress;
    gdi::DeviceContext& dc = direct ? *root->paintDC : *root->memoryDC;
    const int ox = direct ? f->left : 0, oy = direct ? f->top : 0;
    ps.composed = !direct;
    if (f->backgroundMode != 4) {
        SctrlDrawBitmap(SmallZoomBackground(f) ? f->smallBitmap : f->bitmaps[0], dc, ox, oy, nullptr, 0);
    } else if (!root->fullInProgress) {
        if (SmallZoomBackground(f))
            SctrlDrawBitmap(f->smallBitmap, dc, ox, oy, nullptr, 0);
        else
            SctrlDrawControlBackground(f, false);
    }
    // Slot 2 holds an optional thumb for the default position; without it the normal thumb is
    // used.
    const int slot = AtDefault(f) && f->bitmaps[2] ? 2 : 1;
    const int travel = f->height - f->thumbHeight;
    // Value 1 is at the top, so the offset uses 1 - value. With height 100, thumb height 20 and
    // value 0.25, the thumb sits 60 down out of a travel of 80.
    SctrlDrawBitmap(f->bitmaps[slot], dc, ox + f->thumbX, oy + int(std::trunc(travel * (1 - f->value))),
                    &f->source[slot], 0);
    // A negative marker value means there is no marker.
    if (f->markerValue >= 0)
        SctrlDrawBitmap(f->markerBitmap, dc, ox + f->thumbX, oy + int(std::trunc(travel * (1 - f->markerValue))),
                        nullptr, 0);
}

// Away from the default it draws the fader's own background and the slot 1 thumb. At the default
// it shows the parent's slot 1 picture with the slot 2 thumb, or slot 1 if that is absent. Without
// a thumb picture a vertical line marks the value.
void PaintHFader(SctrlFader* f, PaintState& ps)
{
    SctrlRoot* root = f->root;
    gdi::DeviceContext& dc = *root->paintDC;
    SctrlBitmap* thumb = nullptr;
    int slot = 1;
    if (!AtDefault(f)) {
        SctrlDrawControlBackground(f, false);
        thumb = f->bitmaps[1];
    } else {
        SctrlDrawParentBackground(f, 1);
        slot = f->bitmaps[2] ? 2 : 1;
        thumb = f->bitmaps[slot];
    }
    if (thumb) {
        SctrlDrawBitmap(thumb, dc, f->left + int(std::trunc((f->width - f->thumbWidth) * f->value)),
                        f->top + f->thumbY, &f->source[slot], 0);
        return;
    }
    // The line counts as frame drawing, so it is left out when the root paints pictures only.
    if (!root->paintFrames) {
        ps.skipToEnd = true;
        return;
    }
    const Zoom z = RootZoom(root);
    // One unit is kept free at each side. With left 10, width 102 and value 0.5 the line is at 10
    // + 1 + 50 = 61, before scaling.
    const int x = f->left + 1 + int(std::trunc((f->width - 2) * f->value));
    SelectPen(root, dc, AtDefault(f) ? 12 : 11);
    Line(dc, int(x * z.x), int((f->top + 1) * z.y), int(x * z.x), int((f->bottom - 1) * z.y));
}

// Draws the knob's background, then a pointer line, and a second line for the marker if there is
// one. The lines belong to frame drawing and are left out when that is off.
void PaintKnob(SctrlFader* f, PaintState& ps)
{
    SctrlRoot* root = f->root;
    gdi::DeviceContext& dc = *root->paintDC;
    SctrlDrawControlBackground(f, false);
    if (!root->paintFrames) {
        ps.skipToEnd = true;
        return;
    }
    const Zoom z = RootZoom(root);
    // A pen index from 1 to 15 overrides the choice. Anything else, including 0, falls back to pen
    // 12 at the default value and pen 11 elsewhere.
    const int pen = f->penIndex >= 1 && f->penIndex <= 15 ? f->penIndex : AtDefault(f) ? 12 : 11;
    const int cx = f->left + f->centreX, cy = f->top + f->centreY;
    auto pointAt = [&](double value, int radius) {
        // The pointer sweeps 300 degrees clockwise: value 0 gives 240 degrees (lower left), 0.5
        // gives 90 (straight up) and 1 gives -60 (lower right). The sine is subtracted because y
        // grows downwards on the screen.
        const double a = (4 - 5 * value) * std::numbers::pi / 3;
        return QPoint(cx + int(std::trunc(radius * std::cos(a))), cy - int(std::trunc(radius * std::sin(a))));
    };
    const QPoint outer = pointAt(f->value, f->radius - 1);
    // With an inner radius of 0 the pointer starts at the knob's centre; otherwise only the outer
    // part is drawn.
    const QPoint inner = f->innerRadius ? pointAt(f->value, f->innerRadius) : QPoint(cx, cy);
    SelectPen(root, dc, pen);
    Line(dc, int(inner.x() * z.x), int(inner.y() * z.y), int(outer.x() * z.x), int(outer.y() * z.y));
    if (f->markerValue >= 0) {
        const QPoint mark = pointAt(f->markerValue, f->radius - 1);
        SelectPen(root, dc, 13);
        Line(dc, int(cx * z.x), int(cy * z.y), int(mark.x() * z.x), int(mark.y() * z.y));
    }
}

// Computes the thumb from the root's track counts and stores its range in the bar. It then draws
// the background left of the thumb, the thumb and the background right of it as separate slices,
// so no column is painted twice.
void PaintScrollBar(SctrlScrollBar* bar)
{
    SctrlRoot* root = bar->root;
    gdi::DeviceContext& dc = *root->paintDC;
    SctrlBitmap* back = bar->bitmaps[0];
    SctrlBitmap* thumbImage = bar->bitmaps[1];
    // The background picture sets the source width, with the thumb picture as a substitute. This
    // width decides between stretching and copying column for column.
    const int w = back ? back->width : thumbImage ? thumbImage->width : 0;
    const int W = bar->width;
    bar->thumbStart = 0;
    if (root->visibleTracks < root->totalTracks) {
        bar->thumbEnd = 0;
        SctrlScrollThumb(W, root->visibleTracks, root->totalTracks, root->firstVisible, bar->thumbStart, bar->thumbEnd);
        const int ts = bar->thumbStart, te = bar->thumbEnd;
        if (thumbImage) {
            if (w < W - 1) {
                // Three stretched slices; the bar's columns map onto w / W of the picture.
                auto source = [&](int column) { return W > 0 ? column * w / W : 0; };
                SctrlDrawBitmapSlice(back, dc, bar->left, bar->top, 0, ts, 0, source(ts));
                SctrlDrawBitmapSlice(thumbImage, dc, bar->left + ts, bar->top, ts, te, 0, thumbImage->width);
                SctrlDrawBitmapSlice(back, dc, bar->left + te, bar->top, te, W, source(te), w);
            } else {
                SctrlDrawBitmapSlice(back, dc, bar->left, bar->top, 0, ts, 0, ts);
                const int tw = te - ts;
                if (tw > 3 && SctrlZoom().x > 0.9) {
                    // The thumb's last three columns come from near the picture's right end, so
                    // its edge survives at any thumb length. The body takes source columns 6 to tw
                    // + 3, which is tw - 3 columns, exactly the space left before that edge.
                    SctrlDrawBitmapSlice(thumbImage, dc, bar->left + ts, bar->top, ts, te - 3, 6, tw + 3);
                    SctrlDrawBitmapSlice(thumbImage, dc, bar->left + te - 3, bar->top, te - 3, te, w - 8, w - 5);
                } else {
                    SctrlDrawBitmapSlice(thumbImage, dc, bar->left + ts, bar->top, ts, te, 0, tw);
                }
                SctrlDrawBitmapSlice(back, dc, bar->left + te, bar->top, te, W, te, W);
            }
        } else {
            // Without a thumb picture the thumb is a filled rectangle with a raised edge. Lines
            // and fills take device coordinates, so the draw zoom is applied by hand here.
            const double zx = SctrlZoom().x, zy = SctrlZoom().y;
            const int x0 = int((bar->left + ts) * zx) + 1, x1 = int((bar->left + te) * zx) - 1;
            const int y0 = int(bar->top * zy) + 2, y1 = int(bar->bottom * zy) - 2;
            const SctrlSkinColours& skin = SctrlKit().skin;
            // At a vertical zoom of 0.4 or less there is no room for an edge, so a flat fill in
            // its own skin colour is used.
            if (zy > 0.4) {
                dc.FillSolidRect(x0, y0, x1 - x0, y1 - y0, skin.scroll);
                SelectPen(root, dc, 3);
                dc.MoveTo(x0, y1 - 1);
                dc.LineTo(x0, y0);
                dc.LineTo(x1 - 1, y0);
                SelectPen(root, dc, 1);
                dc.MoveTo(x0, y1 - 1);
                dc.LineTo(x1 - 1, y1 - 1);
                dc.LineTo(x1 - 1, y0);
            } else {
                dc.FillSolidRect(x0, y0, x1 - x0, y1 - y0, skin.scrollSmall);
            }
        }
    } else {
        // All tracks fit, so the thumb covers the whole bar.
        bar->thumbEnd = W;
        SctrlDrawBitmapSlice(thumbImage, dc, bar->left + 1, bar->top, 1, W, 1, W);
    }
}

// Shows a level by splitting the area between a lit and an unlit picture at the value, then adds a
// 4-pixel peak mark taken from the lit one. Both parts are read from the same offsets they are
// drawn at, so the two pictures must line up.
void SctrlDrawMeterBitmaps(SctrlMeter* m)
{
    gdi::DeviceContext& dc = *m->root->paintDC;
    SctrlBitmap* lit = m->bitmaps[1];
    SctrlBitmap* unlit = m->bitmaps[0];
    int sx = 0, sy = 0;
    if (!unlit) {
        SctrlControl* p = m->parent;
        SctrlControl* gp = p ? p->parent : nullptr;
        // Without an unlit picture of its own, the meter borrows both from its ancestors. Each
        // slot is looked up separately, first in the parent and then in the grandparent.
        auto pick = [&](int slot) {
            SctrlBitmap* b = p ? p->bitmaps[slot] : nullptr;
            return b ? b : gp ? gp->bitmaps[slot] : nullptr;
        };
        lit = pick(1);
        unlit = pick(0);
        // Borrowed pictures cover the ancestor's area, so reading starts at the meter's relative
        // position in them.
        sx = m->relX;
        sy = m->relY;
    }
    const int W = m->width, H = m->height;
    auto part = [&](SctrlBitmap* b, int x, int y, int w, int h) {
        // At level 0 or full level one of the two parts is empty and is skipped.
        if (w > 0 && h > 0)
            SctrlDrawBitmapPart(b, dc, m->left + x, m->top + y, win::RECT { sx + x, sy + y, sx + x + w, sy + y + h }, 0);
    };
    if (m->meterFlags & kSctrlMeterHorizontal) {
        // With W = 100 and value 0.4, columns 0 to 39 are lit and 40 to 99 unlit. The clamp keeps
        // out-of-range levels from producing negative widths.
        const int n = std::clamp(int(std::trunc(W * m->value)), 0, W);
        part(lit, 0, 0, n, H);
        part(unlit, n, 0, W - n, H);
        const int p = int(std::trunc(W * m->peak));
        // A peak at or below the level would lie inside the lit part, so it is not drawn. The mark
        // is held 4 columns from the right edge so that it fits.
        if (p > n) {
            const int at = std::min(p, W - 4);
            part(lit, at, 0, 4, H);
        }
    } else {
        // Vertical meters fill from the bottom. With H = 100, value 0.4 lights rows 60 to 99, and
        // a peak of 0.9 puts its mark at row 10.
        const int n = std::clamp(int(std::trunc(H * m->value)), 0, H);
        part(lit, 0, H - n, W, n);
        part(unlit, 0, 0, W, H - n);
        const int p = int(std::trunc(H * m->peak));
        if (p > n)
            part(lit, 0, H - std::min(p, H), W, 4);
    }
}

// Finds the owner's meter for the master or for the track on this channel, and lets the owner lay
// it out and paint it. Picture meters are drawn here from the control's stored value and peak,
// also when they are unbound or no owner meter is found.
void PaintMeter(SctrlMeter* m, PaintState& ps)
{
    SctrlRoot* root = m->root;
    SctrlOwnerService& owner = SctrlOwner();
    ProjektInfo* project = owner.GetRootProjekt(root);
    if (!(m->meterFlags & kSctrlMeterUnbound) && project) {
        void* meter = (m->meterFlags & kSctrlMeterMaster)
            ? owner.GetMasterMeter(project, m->subIndex)
            : owner.GetTrackMeter(owner.GetArrangementTrack(project, m->channel), m->subIndex);
        if (meter) {
            const bool images = m->meterFlags & kSctrlMeterImages;
            // Layout comes before painting. Picture meters pass -1 instead of a left position, as
            // their drawing is done by SctrlDrawMeterBitmaps.
            if (!(m->meterFlags & kSctrlMeterNoLayout))
                owner.LayoutLevelMeter(meter, images ? -1 : m->left, m->top, m->width, m->height, 18);
            if (images) {
                SctrlDrawMeterBitmaps(m);
                return;
            }
            owner.PaintLevelMeter(root, meter, *root->paintDC);
        }
    }
    (void)ps;
    if (m->meterFlags & kSctrlMeterImages)
        SctrlDrawMeterBitmaps(m);
}

// The control's own picture wins. Otherwise, if the style asks for it, the parent's picture is
// restored under the control, except in a full pass where it is already there.
void PaintStatic(SctrlControl* c)
{
    if (c->bitmaps[0])
        SctrlDrawBitmap(c->bitmaps[0], *c->root->paintDC, c->left, c->top, nullptr, 0);
    else if ((c->style & kSctrlStyleParentUnder) && !c->root->fullInProgress)
        SctrlDrawParentBackground(c, 0);
}

// Fills the rectangle row by row, mixing the red, green and blue bytes separately.
void SctrlGradientFill(gdi::DeviceContext& dc, const QRect& r, win::COLORREF topColor, win::COLORREF bottomColor)
{
    // Besides skipping empty bands, this keeps the division by height below valid. Callers may
    // pass a band whose end lies above its start.
    const int height = r.height();
    if (height <= 0)
        return;
    auto channel = [&](int shift, double t) {
        int a = int((topColor >> shift) & 0xFF), b = int((bottomColor >> shift) & 0xFF);
        return win::COLORREF(int(std::trunc(a + t * (b - a)))) << shift;
    };
    for (int y = r.top(); y < r.top() + height; ++y) {
        // t starts at 0 and stays below 1, so the last row stops just short of the bottom colour.
        // Over 4 rows a channel going from 0 to 200 takes 0, 50, 100 and 150.
        const double t = double(y - r.top()) / height;
        dc.FillSolidRect(r.left(), y, r.width(), 1, channel(0, t) | channel(8, t) | channel(16, t));
    }
}

// Draws a section's picture if the section exists, is shown and has one. `dy` is 0 or negative:
// -40 drops the top 40 rows of the picture and draws the rest from the section's usual top, so its
// contents move up.
void SctrlDrawRootSection(SctrlRoot* root, SctrlControl* section, int x, int dy)
{
    if (!section || !(section->state & kSctrlStateShown) || !section->bitmaps[0])
        return;
    SctrlBitmap* b = section->bitmaps[0];
    if (dy == 0) {
        SctrlDrawBitmap(b, *root->paintDC, x, section->top, nullptr, 0);
        return;
    }
    win::RECT src { 0, -dy, b->width, b->height };
    SctrlDrawBitmapPart(b, *root->paintDC, x, section->top, src, 0);
}

// Fills the root's window according to its background mode: one picture (0), tiles (1), section
// pictures (2 to 4) or gradients (5). Afterwards, on a mixer root in mode 0 or 2, strip places
// without tracks are covered.
void PaintRootBackground(SctrlRoot* root)
{
    gdi::DeviceContext& dc = *root->paintDC;
    SctrlOwnerService& owner = SctrlOwner();
    auto section = [&](int id) { return owner.GetMixerSectionRecord(root, id); };
    const SctrlSkinColours& skin = SctrlKit().skin;
    switch (root->rootBackgroundMode) {
    case 0:
        SctrlDrawBitmap(root->bitmaps[0], dc, root->left, root->top, nullptr, 0);
        break;
    case 1: {
        SctrlBitmap* tile = root->bitmaps[0];
        if (!tile)
            break;
        const Zoom z = RootZoom(root);
        const SctrlDrawZoom saved = SctrlZoom();
        // The tile positions below are already in device pixels, so the draw zoom is reset while
        // tiling and restored afterwards for the controls that follow.
        SctrlZoom() = {};
        const int lastX = int(root->right * z.x) - 85, lastY = int(root->bottom * z.y) - 85;
        // Tiles advance by 95, but the last one in each direction is pulled back to end flush with
        // the edge, overlapping its neighbour. With left 0 and right 300 at 1:1, the columns are
        // 0, 95, 190 and then 215 instead of 285. Both loops test after drawing, so even a tiny
        // window gets one tile.
        for (int y = root->top;; y += 95) {
            const int ty = std::min(y, lastY);
            for (int x = root->left;; x += 95) {
                const int tx = std::min(x, lastX);
                SctrlDrawBitmap(tile, dc, tx, ty, nullptr, 0);
                if (tx >= lastX)
                    break;
            }
            if (ty >= lastY)
                break;
        }
        SctrlZoom() = saved;
        break;
    }
    case 2:
    case 3:
    case 4: {
        if (root->rootBackgroundMode == 2) {
            SctrlControl* strips = section(701);
            if (strips && (strips->state & kSctrlStateShown))
                SctrlDrawBitmap(strips->bitmaps[0], dc, root->left, root->top, nullptr, 0);
        }
        // Only mode 4 can shift the sections, and only when the paint flag asks for it.
        const int dy = root->rootBackgroundMode == 4 && (root->paintFlags & kSctrlPaintShiftSections) ? -skin.fxHeight : 0;
        SctrlControl* s700 = section(700);
        SctrlDrawRootSection(root, s700, s700 ? s700->left : 0, dy);
        SctrlControl* s701 = section(701);
        if (s701 && (s701->state & kSctrlStateShown) && s701->bitmaps[0]) {
            // One strip picture covers a pair of tracks, hence half the visible count.
            for (int i = 0; i < root->visibleTracks / 2; ++i)
                SctrlDrawRootSection(root, s701, root->stripAreaX + i * root->stripWidth + root->left, dy);
            SctrlScrollBar* bar = root->scrollBar;
            // A hidden scroll bar does not paint itself, so its picture is drawn here to fill the
            // place.
            if (bar && !(bar->state & kSctrlStateShown) && bar->bitmaps[0]) {
                SctrlBitmap* b = bar->bitmaps[0];
                if (root->visibleTracks / 2 == 4) {
                    SctrlDrawBitmap(b, dc, root->stripAreaX, bar->top, nullptr, 0);
                } else {
                    // The picture is cut to the width of the strips, and its last 3 columns are
                    // added as the right edge. With 6 pairs of width 100, 597 columns are followed
                    // by the 3 edge columns.
                    const int cols = (root->visibleTracks / 2) * root->stripWidth - 3;
                    SctrlDrawBitmapPart(b, dc, root->stripAreaX, bar->top, win::RECT { 0, 0, cols, b->height }, 0);
                    SctrlDrawBitmapPart(b, dc, root->stripAreaX + cols, bar->top,
                                        win::RECT { b->width - 3, 0, b->width, b->height }, 0);
                }
            }
        }
        SctrlControl* s702 = section(702);
        SctrlControl* s703 = section(703);
        SctrlDrawRootSection(root, s702, s702 ? s702->left : 0, dy);
        SctrlDrawRootSection(root, s703, s703 ? s703->left : 0, dy);
        // Drawn last, over the sections. Slot 1 holds the picture for the shifted layout; without
        // it slot 0 serves both.
        if (root->rootBackgroundMode == 4)
            SctrlDrawBitmap(dy != 0 && root->bitmaps[1] ? root->bitmaps[1] : root->bitmaps[0], dc, 0, 0, nullptr, 0);
        break;
    }
    case 5: {
        if (!owner.GetRootProjekt(root))
            break;
        const Zoom z = RootZoom(root);
        for (int id = 700; id <= 703; ++id) {
            SctrlControl* s = section(id);
            if (!s || !(s->state & kSctrlStateShown))
                continue;
            // Section 702 starts 3 units further left when tracks are visible.
            int left = s->left - (id == 702 && root->visibleTracks != 0 ? 3 : 0);
            const int x0 = int(left * z.x), x1 = int(s->right * z.x), bottom = int(root->bottom * z.y);
            auto band = [&](int from, int to, win::COLORREF a, win::COLORREF b) {
                SctrlGradientFill(dc, QRect(x0, from, x1 - x0, to - from), a, b);
            };
            // Section 703 gets a single gradient over the full height; the others are stacked from
            // up to three bands.
            if (id == 703) {
                band(0, bottom, skin.rightbg1, skin.rightbg2);
                continue;
            }
            const int h1 = int((id == 702 ? 34 : 1) * z.y);
            // Band heights are in unscaled units. In section 702 the second band grows from 303 to
            // 334 when the first one is switched off.
            const int h2 = int((id == 702 ? ((root->paintFlags & kSctrlPaintNoBand1) ? 334 : 303) : 287) * z.y);
            int y = 0;
            // `y` carries the end of the last band drawn, so a band that is switched off lets the
            // next one move up. The last band takes whatever height is left.
            if (!(root->paintFlags & kSctrlPaintNoBand1)) {
                band(0, h1, skin.auxbg1, skin.auxbg2);
                y = h1;
            }
            if (!(root->paintFlags & kSctrlPaintNoBand2)) {
                band(y, y + h2, skin.equbg1, skin.equbg2);
                y += h2;
            }
            band(y, bottom, skin.volbg1, skin.volbg2);
        }
        break;
    }
    default:
        break;
    }
    SctrlControl* s701 = section(701);
    if (root->type == kSctrlMixerRoot && (root->rootBackgroundMode == 0 || root->rootBackgroundMode == 2) && s701
        && s701->bitmaps[1] && root->totalTracks < root->visibleTracks) {
        // Pairs are counted from the left. With 5 tracks and 12 visible places, pair 2 is half
        // used and gets slot 2, then pairs 3 to 5 are empty and get slot 1.
        int i = root->totalTracks / 2;
        if (root->totalTracks % 2) {
            SctrlDrawBitmap(s701->bitmaps[2], dc, root->stripAreaX + i * root->stripWidth + root->left - 1,
                            root->top + 5, nullptr, 0);
            ++i;
        }
        for (; i < root->visibleTracks / 2; ++i)
            SctrlDrawBitmap(s701->bitmaps[1], dc, root->stripAreaX + i * root->stripWidth + root->left - 1,
                            root->top + 5, nullptr, 0);
    }
}

// Layout mode replaces the other frames with a single one. Otherwise the frames are drawn on the
// same rectangle in a fixed order, so a later one covers an earlier one: focus, selected, link
// assignment, then the control's own style frame.
void PaintFrames(SctrlControl* c, const PaintState& ps)
{
    SctrlRoot* root = c->root;
    if (root->paintFlags & kSctrlPaintLayout) {
        SctrlDrawFrame(c, root->focus == c ? 5 : 0, false, ps);
        return;
    }
    const bool inverted = (c->linkFlags & kSctrlLinkInverted) && ps.invertedAllowed;
    if (root->paintFlags & kSctrlPaintSelection) {
        if (root->focus == c)
            SctrlDrawFrame(c, inverted ? 9 : 10, false, ps);
        if (c->style & kSctrlStyleSelected)
            SctrlDrawFrame(c, inverted ? 8 : 7, false, ps);
    }
    if (root->linkAssign != 0 && c->linkNumber == root->linkAssign)
        SctrlDrawFrame(c, 5, false, ps);
    if (c->style & kSctrlStyle3DFrame)
        SctrlDraw3DFrame(c, false);
    else if (c->style & kSctrlStyleFrame)
        SctrlDrawFrame(c, 0, false, ps);
}

// Only buttons can hide their caption, and a non-zero `aux` brings it back.
bool CaptionHidden(SctrlControl* c)
{
    SctrlButton* b = SctrlAsButton(c);
    return b && (b->buttonFlags & kSctrlButtonHideCaption) && b->aux == 0;
}

} // namespace

// Computes the thumb's range in bar columns. Tracks are counted in pairs, rounded up, so the thumb
// moves in steps of whole strips. `start` and `end` are both 0 if there are no tracks.
void SctrlScrollThumb(int32_t width, int32_t page, int32_t total, int32_t first, int32_t& start, int32_t& end)
{
    start = 0;
    end = 0;
    if (total <= 0)
        return;
    const int32_t pairs = (total + 1) / 2;
    // The 11 reserved columns leave 6 before the thumb and 5 after it at the far end. With width
    // 411, page 8, total 32 and first 8 there are 16 pairs of 25 columns, giving start 106 and end
    // 206. Multiplying before dividing keeps the precision.
    start = ((first + 1) / 2) * (width - 11) / pairs + 6;
    end = (width - 11) * ((page + 1) / 2) / pairs + start;
}

// Paints one control and whatever lies below it. Controls that are invisible, have no root or have
// no paint DC are left out together with their children.
void SctrlPaint(SctrlControl* c)
{
    if (!c || !(c->state & kSctrlStateVisible) || !c->root || !c->root->paintDC)
        return;
    SctrlRoot* root = c->root;
    if (!RectVisible(root, ScaledRect(c))) {
        SctrlFader* fader = SctrlAsFader(c);
        // Three cases go on although their own rectangle is outside the region: a framed
        // separator, whose height of 1 can scale to 0 and then intersects nothing; a fader whose
        // value box needs painting; and a group, whose children are tested one by one.
        const bool goOn = c->type == kSctrlStatic ? (c->height <= 1 && (c->style & kSctrlStyleFrame))
            : fader                              ? ((fader->boxFlags & kSctrlBoxShown) && RectVisible(root, ScaledBox(fader)))
                                                 : SctrlIsGroup(c->type);
        if (!goOn)
            return;
    }
    PaintState ps;
    const bool images = root->paintBitmaps != 0;
    switch (c->type) {
    case kSctrlButton: {
        auto* b = static_cast<SctrlButton*>(c);
        if (images)
            PaintButton(b);
        if (b->buttonFlags & kSctrlButtonSunken) {
            if (!root->paintFrames)
                ps.skipToEnd = true;
            else if (b->buttonState != 0)
                SctrlDraw3DFrame(b, true);
        }
        break;
    }
    case kSctrlVFader:
    case kSctrlHFader:
    case kSctrlKnob: {
        auto* f = static_cast<SctrlFader*>(c);
        if (f->boxFlags & kSctrlBoxNoInvertedColour)
            ps.invertedAllowed = false;
        if (images)
            c->type == kSctrlVFader ? PaintVFader(f, ps) : c->type == kSctrlHFader ? PaintHFader(f, ps) : PaintKnob(f, ps);
        else if (c->type == kSctrlVFader)
            ps.composed = !(f->backgroundMode == 4 && root->fullInProgress);
        break;
    }
    case kSctrlScrollBar:
        if (images)
            PaintScrollBar(static_cast<SctrlScrollBar*>(c));
        break;
    case kSctrlMeter:
        if (images)
            PaintMeter(static_cast<SctrlMeter*>(c), ps);
        break;
    case kSctrlStatic:
    case kSctrlDragArea:
        if (images)
            PaintStatic(c);
        break;
    case kSctrlMixerRoot:
    case kSctrlDialogRoot:
        // Reset first, because the painters of all controls below read this flag to decide whether
        // they must restore their own background.
        root->fullInProgress = 0;
        // A paint with no request at all, such as one caused by the window being uncovered, counts
        // as full. Only a partial request without a full one keeps the existing background.
        if (root->paintBitmaps && (root->fullRequest || !root->partialRequest)) {
            root->fullInProgress = 1;
            // The background covers the whole window (the window's picture is
            // not clipped to the invalid rectangles), so every control is
            // drawn again over it, not only those in the update region.
            root->updateRegion = QRegion();
            PaintRootBackground(root);
        }
        // The requests are cleared once the decision is made, so the next paint starts afresh.
        // fullInProgress stays set while the children are painted.
        root->partialRequest = root->fullRequest = 0;
        root->selectedPen = -1;
        [[fallthrough]];
    default:
        for (SctrlControl* child : SctrlChildren(c))
            SctrlPaint(child);
        break;
    }
    if (root->paintFrames && !ps.skipToEnd) {
        PaintFrames(c, ps);
        if (c->caption[0] && !CaptionHidden(c))
            DrawCaption(c);
        SctrlFader* fader = SctrlAsFader(c);
        if (fader && (fader->boxFlags & kSctrlBoxShown))
            DrawValueReadout(fader);
    }
    // This copy comes last because PaintFrames drew the fader's frame into the memory DC as well.
    if (ps.composed) {
        const Zoom z = RootZoom(root);
        root->paintDC->BitBlt(int(c->left * z.x), int(c->top * z.y), int(c->width * z.x), int(c->height * z.y),
                              *root->memoryDC, 0, 0, gdi::SRCCOPY);
    }
}

// Marks a control's area for repainting. It sets no partial request, so on its own it leads to a
// full pass; SctrlRedraw is the way to ask for a lighter one.
void SctrlInvalidate(SctrlControl* c)
{
    if (!c || !c->root || !c->root->window || !(c->state & kSctrlStateVisible))
        return;
    SctrlRoot* root = c->root;
    if (SctrlIsRootType(c->type)) {
        // A root needs its background again, so an earlier partial request is dropped in favour of
        // a full one.
        root->partialRequest = 0;
        root->fullRequest = 1;
        root->window->InvalidateAll();
        return;
    }
    root->window->InvalidateRect(ScaledRect(c));
    SctrlFader* fader = SctrlAsFader(c);
    // The value box can lie outside the control and needs its own rectangle.
    if (fader && (fader->boxFlags & kSctrlBoxShown))
        root->window->InvalidateRect(ScaledBox(fader));
    if (c->style & kSctrlStyleFullRepaint)
        root->fullRequest = 1;
}

// Asks for a repaint that keeps the background, unless the control's style demands a full one. If
// both requests are pending when the root paints, the full one wins.
void SctrlRedraw(SctrlControl* c)
{
    if (!c || !c->root || !c->root->window || !(c->state & kSctrlStateVisible))
        return;
    if (c->style & kSctrlStyleFullRepaint)
        c->root->fullRequest = 1;
    else
        c->root->partialRequest = 1;
    // Called after setting the request, so that for a root SctrlInvalidate can replace the partial
    // request with a full one.
    SctrlInvalidate(c);
}

// Makes the kit's fonts for a zoom factor. It only updates the kit; repainting is left to the
// caller.
void SctrlSetZoom(double zoom)
{
    SctrlKitState& kit = SctrlKit();
    for (SctrlFontEntry& entry : kit.fonts) {
        // A height of 0 marks an unused entry. Positive heights are fixed, so those fonts are made
        // once, while negative heights follow the zoom and are made again on each call.
        if (entry.height == 0 || (entry.height > 0 && entry.made))
            continue;
        // A height of -20 gives a cell of 20 at zoom 1 and 10 at zoom 0.5. Below 12 the face
        // changes to one meant for small sizes.
        const int cell = entry.height < 0 ? int(std::trunc(-entry.height * zoom)) : entry.height;
        gdi::LogFont font;
        font.height = cell;
        font.weight = 0;
        font.faceName = cell < 12 ? "SMALL FONTS" : "ARIAL";
        entry.font = gdi::MakeFont(font);
        entry.made = true;
    }
    // Stored in thousandths, rounded: 0.75 becomes 750.
    kit.fontZoom = int(std::trunc(zoom * 1000 + 0.5));
}

// Writes the fader's value into its text buffer, through the fader's own callback if it has one
// and otherwise with two decimals, so 0.5 becomes "0.50". Values outside 0 to 1 leave the old text
// unchanged.
void SctrlFormatValueText(SctrlControl* control)
{
    SctrlFader* f = SctrlAsFader(control);
    if (!f || f->value < 0 || f->value > 1)
        return;
    if (f->valueToText) {
        f->valueToText(f, f->value, f->valueText);
        // Ends the text even if the callback filled the buffer to its last byte.
        f->valueText[sizeof f->valueText - 1] = 0;
    } else {
        std::snprintf(f->valueText, sizeof f->valueText, "%4.2f", f->value);
    }
}

// Does nothing for controls that are not buttons or when the state is unchanged, so it can be
// called repeatedly without causing repaints.
void SctrlShowButtonState(SctrlControl* control, int32_t state)
{
    SctrlButton* b = SctrlAsButton(control);
    if (!b || b->buttonState == state)
        return;
    b->buttonState = state;
    SctrlRedraw(b);
}

// Clamping comes before the comparison, so pushing past an end that is already reached causes no
// repaint. The new value is stored before the text is formatted and the redraw requested, since
// both read it from the fader.
void SctrlShowValue(SctrlControl* control, double value)
{
    SctrlFader* f = SctrlAsFader(control);
    if (!f)
        return;
    value = std::clamp(value, 0.0, 1.0);
    if (f->value == value)
        return;
    f->value = value;
    SctrlFormatValueText(f);
    SctrlRedraw(f);
}

}  // namespace vistrel
