/*
 * Supplies the arranger's drawing with small tools for colours, text, keyed pictures and
 * off-screen images. The label drawing and the width measuring select the same ruler font, so a
 * measured width holds for a drawn label. The off-screen functions belong together: they keep a
 * running byte total, which stays right as long as images are created and freed through them.
 */
#include "shell/arranger/DrawingHelpers.h"

#include "platform/gdi/GdiObjects.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>

namespace vistrel {

// `percent` is the share of `a`: 200 and 100 at 25 give 125. The clamp keeps a share outside 0-100
// from spilling into the neighbouring channel, and the top byte of the result is 0.
win::COLORREF MixColors(win::COLORREF a, win::COLORREF b, int percent)
{
    auto mix = [&](int shift) {
        const int ca = int((a >> shift) & 0xFF);
        const int cb = int((b >> shift) & 0xFF);
        const int mixed = std::clamp((ca * percent + cb * (100 - percent)) / 100, 0, 255);
        return win::COLORREF(mixed) << shift;
    };
    return mix(0) | mix(8) | mix(16);
}

void DrawTextFitted(gdi::DeviceContext& dc, const std::string& text, const win::RECT& rect, win::UINT format)
{
    const int width = rect.right - rect.left;
    if (width <= 0)
        return;
    std::string shown = text;
    // Measured in the font selected in `dc`, so the caller selects it first. A text exactly as
    // wide as the rectangle is kept whole.
    while (!shown.empty() && dc.GetTextExtent(shown).cx > width) {
        shown.pop_back();
        // Never leave half a UTF-8 character.
        while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80)
            shown.pop_back();
        if (!shown.empty() && static_cast<unsigned char>(shown.back()) >= 0xC0)
            shown.pop_back();
    }
    if (shown.empty())
        return;
    dc.DrawText(shown, rect, format | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX);
}

void DrawKeyedPicture(gdi::DeviceContext& dc, int x, int y, const QImage& picture, win::COLORREF key)
{
    if (picture.isNull())
        return;
    QImage keyed = picture.convertToFormat(QImage::Format_ARGB32);
    // A COLORREF holds red in its low byte and a QRgb holds blue there, so the key is converted
    // before comparing: 0x0000FF becomes 0xFF0000. Alpha is masked out on both sides.
    const QRgb keyRgb = gdi::ToQColor(key).rgb() & 0xFFFFFF;
    for (int row = 0; row < keyed.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(row));
        for (int col = 0; col < keyed.width(); ++col)
            if ((line[col] & 0xFFFFFF) == keyRgb)
                line[col] = 0;
    }
    // Earlier copies may have left the painter replacing pixels; keyed
    // pixels must leave the target as it is.
    QPainter& painter = dc.Painter();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(x, y, keyed);
    // The picture went through the painter directly, so the device context has to be told which
    // area changed.
    dc.MarkDrawn(QRect(x, y, keyed.width(), keyed.height()));
}

const QFont& ObjectLabelFont()
{
    // Made at the first call and kept for the whole run, so the returned reference stays valid. Qt
    // needs its application object before a font is made.
    static const QFont font = [] {
        gdi::LogFont lf;
        lf.height = -10;
        lf.faceName = "Arial";
        return gdi::MakeFont(lf);
    }();
    return font;
}

const QFont& RulerTextFont()
{
    static const QFont font = [] {
        gdi::LogFont lf;
        lf.height = -11;
        lf.faceName = "Arial";
        return gdi::MakeFont(lf);
    }();
    return font;
}

int GetAppFontTextWidth(const std::string& text)
{
    if (text.empty())
        return 0;
    // Exists just to have a context to measure in; nothing is drawn on it.
    QImage scratch(1, 1, QImage::Format_RGB32);
    gdi::DeviceContext dc(scratch);
    dc.SelectFont(RulerTextFont());
    return dc.GetTextExtent(text).cx;
}

int GetProjektTextWidth(const ProjektInfo*, const std::string& text) { return GetAppFontTextWidth(text); }

namespace {
    // The longest head of `text` narrower than `width` in the selected font;
    // never half a UTF-8 character.
    std::string FitText(const gdi::DeviceContext& dc, const std::string& text, int width)
    {
        std::string shown = text;
        // Stricter than DrawTextFitted: a text exactly `width` wide is shortened here. A width of
        // 0 or less leaves an empty string.
        while (!shown.empty() && dc.GetTextExtent(shown).cx >= width) {
            shown.pop_back();
            while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80)
                shown.pop_back();
            if (!shown.empty() && static_cast<unsigned char>(shown.back()) >= 0xC0)
                shown.pop_back();
        }
        return shown;
    }
} // namespace

int DrawFittedLabel(gdi::DeviceContext& dc, int x, int y, const std::string& text, int width, bool rightAligned,
    int* height, win::COLORREF colour)
{
    // Set first, so that the caller reads 0 when no character fits.
    if (height)
        *height = 0;
    const QFont savedFont = dc.CurrentFont();
    dc.SelectFont(RulerTextFont());
    const std::string shown = FitText(dc, text, width);
    int drawn = 0;
    if (!shown.empty()) {
        const win::SIZE size = dc.GetTextExtent(shown);
        drawn = size.cx;
        if (height)
            *height = size.cy;
        const win::COLORREF savedColour = dc.SetTextColor(colour);
        const int savedMode = dc.SetBkMode(gdi::TRANSPARENT);
        // Right-aligned text ends at column x: 30 wide at x = 100, it covers 71-100. Left-aligned
        // text starts at x + 1.
        dc.TextOut(rightAligned ? x + 1 - size.cx : x + 1, y + 1, shown);
        dc.SetBkMode(savedMode);
        dc.SetTextColor(savedColour);
    }
    // Outside the block above, so the caller's font also comes back when nothing was drawn.
    dc.SelectFont(savedFont);
    return drawn;
}

void FillColoredRect(gdi::DeviceContext& dc, int left, int top, int right, int bottom, win::COLORREF colour)
{
    // An empty or reversed rectangle is skipped, not turned round.
    if (right <= left || bottom <= top)
        return;
    dc.FillSolidRect(win::RECT { left, top, right, bottom }, colour);
}

namespace {
    // Atomic, so that images created and freed on different threads are counted without losing an
    // update.
    std::atomic<int64_t> g_bitmapMemory { 0 };
    // Widened before multiplying: 30000 x 30000 pixels take 3.6 billion bytes, more than an int
    // holds.
    int64_t BytesOf(const QImage& image) { return int64_t(image.width()) * image.height() * 4; }
} // namespace

int64_t BitmapMemoryTotal() { return g_bitmapMemory.load(); }

bool CreateOffscreen(QImage& holder, int width, int height)
{
    // The old image goes first, so its bytes leave the total. After a failure the holder is
    // therefore null and does not keep the old picture.
    FreeOffscreen(holder);
    if (width <= 0 || height <= 0)
        return false;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return false;
    // QImage does not clear its memory, so the start colour is set here.
    image.fill(Qt::black);
    holder = std::move(image);
    g_bitmapMemory += BytesOf(holder);
    return true;
}

bool FreeOffscreen(QImage& holder)
{
    if (!holder.isNull())
        g_bitmapMemory -= BytesOf(holder);
    holder = QImage();
    return true;
}

void BlitViewFromOffscreen(gdi::DeviceContext& target, const QImage& source, int left, int top, int width,
    int height)
{
    if (source.isNull() || width <= 0 || height <= 0)
        return;
    // Source and target have the same size, so the pixels are copied unscaled from the image's top
    // left corner.
    target.DrawImage(QRect(left, top, width, height), source, QRect(0, 0, width, height));
}

char* CopyStringN(char* destination, const char* source, size_t n)
{
    if (!destination || n == 0)
        return destination;
    const size_t length = source ? std::strlen(source) : 0;
    // `n` is the size of the destination with its closing zero: "abcdef" with n = 4 gives "abc".
    const size_t copied = length < n ? length : n - 1;
    // A null or empty source skips the copy, so memcpy gets no null pointer, and leaves an empty
    // string.
    if (copied)
        std::memcpy(destination, source, copied);
    destination[copied] = 0;
    return destination;
}

// The comparison is strict: with a tolerance of 0 even equal values fail, and so does NaN.
bool IsNearlyEqual(double a, double b, double tolerance) { return std::fabs(a - b) < tolerance; }

} // namespace vistrel
