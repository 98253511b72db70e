#pragma once
// A device context over QPainter on a QImage: the drawing calls windows and
// controls make, with the Windows meanings (integer coordinates, lines that
// leave out their end point, rectangles whose right and bottom are
// exclusive, raster operations, colour-keyed copies, DIB stretching).
//
// A context draws into one image; windows give theirs a backing image (see
// platform/ui/MessageWindow.h), memory contexts a bitmap of their own
// (MemoryDC, or the bitmaps the HDC-style functions of platform/gdi/Gdi.h
// select). When the context ends it reports the rectangle it touched to its
// owner, so that a window can schedule the update of that part.
//
// Block transfers follow the Windows rules between colour and monochrome
// images: a colour pixel equal to the source context's background colour
// becomes white (1) in a monochrome image, any other black (0); a white
// pixel of a monochrome source becomes the destination's background colour,
// a black one its text colour. Copies between colour images with the raster
// operations QPainter knows go through QPainter; the others are combined
// pixel by pixel. Parts of a source rectangle outside the source image are
// left out. A context may also draw into bottom-up rows (a DIB section):
// its coordinates stay top-down.
//
// Thread: the thread that owns the image.

#include "platform/gdi/GdiObjects.h"
#include "platform/win/WinTypes.h"

#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>
#include <string>

namespace gdi {

// Raster operations (Windows values).
constexpr win::DWORD SRCCOPY = 0x00CC0020;
constexpr win::DWORD SRCPAINT = 0x00EE0086;
constexpr win::DWORD SRCAND = 0x008800C6;
constexpr win::DWORD SRCINVERT = 0x00660046;
constexpr win::DWORD NOTSRCCOPY = 0x00330008;
constexpr win::DWORD DSTINVERT = 0x00550009;
constexpr win::DWORD BLACKNESS = 0x00000042;
constexpr win::DWORD WHITENESS = 0x00FF0062;

// Background modes and stretch modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr int BLACKONWHITE = 1;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

// Text formats of DrawText.
constexpr win::UINT DT_LEFT = 0x0;
constexpr win::UINT DT_CENTER = 0x1;
constexpr win::UINT DT_RIGHT = 0x2;
constexpr win::UINT DT_VCENTER = 0x4;
constexpr win::UINT DT_BOTTOM = 0x8;
constexpr win::UINT DT_WORDBREAK = 0x10;
constexpr win::UINT DT_SINGLELINE = 0x20;
constexpr win::UINT DT_NOCLIP = 0x100;
constexpr win::UINT DT_NOPREFIX = 0x800;
constexpr win::UINT DT_END_ELLIPSIS = 0x8000;

/// The QPainter composition mode of a raster operation; SRCCOPY for the
/// ones without a counterpart.
QPainter::CompositionMode CompositionModeOf(win::DWORD rop);

class DeviceContext {
public:
    using DrawnCallback = std::function<void(const QRect&)>;

    /// Draws into `target`, which must outlive the context. `drawn` is called
    /// once at the end with the rectangle touched (nothing when untouched).
    explicit DeviceContext(QImage& target, DrawnCallback drawn = {});
    virtual ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    QImage& Image() { return *m_image; }
    const QImage& Image() const { return *m_image; }
    int Width() const { return m_image->width(); }
    int Height() const { return m_image->height(); }
    /// The painter, for drawing the calls below do not cover. Mark what it
    /// touches with MarkDrawn.
    QPainter& Painter();
    void MarkDrawn(const QRect& rect);

    win::COLORREF SetTextColor(win::COLORREF color);
    win::COLORREF SetBkColor(win::COLORREF color);
    int SetBkMode(int mode);
    int SetStretchBltMode(int mode);
    win::COLORREF TextColor() const { return m_textColor; }
    win::COLORREF BkColor() const { return m_bkColor; }
    /// True while the context draws into a monochrome bitmap.
    bool IsMonochrome() const { return m_monochrome; }
    void SelectPen(const Pen& pen);
    void SelectFont(const QFont& font);
    const QFont& CurrentFont() const { return m_font; }

    void MoveTo(int x, int y);
    /// A line from the current position to (x, y), the end point left out.
    void LineTo(int x, int y);
    /// Black or white only in a monochrome bitmap (white for any colour but
    /// black).
    void SetPixel(int x, int y, win::COLORREF color);
    /// -1 (CLR_INVALID) outside the image.
    win::COLORREF GetPixel(int x, int y) const;
    void FillSolidRect(const win::RECT& rect, win::COLORREF color);
    void FillSolidRect(int x, int y, int width, int height, win::COLORREF color);

    /// Copies (w, h) from (sx, sy) of `source` to (x, y) with `rop`
    /// (DSTINVERT does not read the source).
    bool BitBlt(int x, int y, int w, int h, const DeviceContext& source, int sx, int sy, win::DWORD rop);
    /// Stretches the source rectangle into the destination one; smooth in
    /// HALFTONE mode, nearest pixel otherwise.
    bool StretchBlt(int x, int y, int w, int h, const DeviceContext& source, int sx, int sy, int sw, int sh,
                    win::DWORD rop);
    /// Copies the source rectangle, stretched, leaving out every source
    /// pixel of colour `key`: the mask is built from the key colour.
    bool TransparentBlt(int x, int y, int w, int h, const DeviceContext& source, int sx, int sy, int sw, int sh,
                        win::COLORREF key);
    /// StretchDIBits: the source rectangle of a DIB (`info`: header and
    /// colour table; `bits`, `bitsBytes`: pixel data), its y counted from the
    /// picture's bottom row, into the destination rectangle with `rop`.
    /// Returns the number of source rows drawn, 0 when nothing was drawn.
    int StretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const uint8_t* bits,
                      size_t bitsBytes, const uint8_t* info, win::DWORD rop);
    /// Draws an image 1:1 or stretched with `rop`; the source rectangle is
    /// in the image's (top-down) coordinates.
    void DrawImage(const QRect& destination, const QImage& image, const QRect& source, win::DWORD rop = SRCCOPY);

    /// Text in the current font and text colour, with the background colour
    /// behind it in OPAQUE mode. Returns the height of the text drawn.
    int DrawText(const std::string& text, const win::RECT& rect, win::UINT format);
    void TextOut(int x, int y, const std::string& text);
    win::SIZE GetTextExtent(const std::string& text) const;

    /// Ends the painter so the image can be read or handed on; the next
    /// drawing call starts a new one.
    void Flush() const;

protected:
    void Finish();
    /// Draws into `target` from now on (a memory context selecting another
    /// bitmap): `monochrome` for a bitmap of black and white only,
    /// `bottomUp` for rows stored bottom row first.
    void Retarget(QImage& target, bool monochrome, bool bottomUp);

private:
    /// Rectangle `rect` of the image as top-down RGB32 pixels.
    QImage Pixels(const QRect& rect) const;
    int Row(int y) const { return m_bottomUp ? m_image->height() - 1 - y : y; }
    /// Puts `part` (top-down, any size) into `destination` (normalized) with
    /// `rop`, mirrored as asked, with the colour/monochrome rules.
    void Transfer(const QRect& destination, QImage part, bool mirrorX, bool mirrorY, win::DWORD rop,
                  bool sourceMonochrome, win::COLORREF sourceBkColor);

    QImage* m_image;
    bool m_monochrome = false;
    bool m_bottomUp = false;
    DrawnCallback m_drawn;
    mutable std::unique_ptr<QPainter> m_painter;
    QRect m_dirty;
    win::COLORREF m_textColor = 0;
    win::COLORREF m_bkColor = 0xFFFFFF;
    int m_bkMode = OPAQUE;
    int m_stretchMode = BLACKONWHITE;
    Pen m_pen;
    QFont m_font;
    QPoint m_position;
};

/// A memory context with a bitmap of its own (CreateCompatibleDC with a
/// compatible bitmap selected): an RGB32 image of the given size, black.
struct MemoryBitmap {
    QImage bitmap;
};
class MemoryDC : private MemoryBitmap, public DeviceContext {
public:
    MemoryDC(int width, int height);
    explicit MemoryDC(QImage image);
    /// The bitmap as drawn so far.
    const QImage& Bitmap() const;
};

}  // namespace gdi
