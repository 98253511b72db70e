/*
 * Owns the pictures a frame is composed into and stamps the running time over the result. Resize
 * replaces the pictures and only flags the two glyph sets as stale. DrawTimeCode later rebuilds
 * the set of the style in use, through BuildGlyphs, when it is first needed. BuildGlyphs also sets
 * the cell size by which DrawTimeCode centres and steps the text, so it has to run before any
 * layout.
 */
#include "video/GraphicBuffers.h"

#include "editing/TimeFormats.h"
#include "engine/core/Memory.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <string>

namespace vistrel {

win::CriticalSection& RenderLock()
{
    // Constructed on the first call, so it is ready however early another file's static code asks
    // for it.
    static win::CriticalSection lock;
    return lock;
}

CGraphicBuffers::~CGraphicBuffers()
{
    FreeBuffers();
    FreeGlyphs(m_textGlyphs);
    FreeGlyphs(m_maskGlyphs);
}

void CGraphicBuffers::FreeBuffers()
{
    // Iterates over the addresses of the members, so that each pointer itself is nulled and a
    // second call finds nothing left to free.
    for (PackedDIB** dib : { &m_buffers.frame, &m_buffers.layer, &m_buffers.transition, &m_buffers.mask }) {
        FreePackedDIB(*dib, kMemVideoMonitor);
        *dib = nullptr;
    }
    m_buffers.bufferSize = m_buffers.maskSize = 0;
}

void CGraphicBuffers::FreeGlyphs(std::array<PackedDIB*, kGlyphCount>& glyphs)
{
    for (PackedDIB*& glyph : glyphs) {
        FreePackedDIB(glyph, kMemVideoMonitor);
        glyph = nullptr;
    }
}

void CGraphicBuffers::Resize(int32_t width, int32_t height)
{
    win::CriticalSectionGuard guard(RenderLock());
    // Freeing comes before the size check: a width or height of zero or less leaves the object
    // without buffers.
    FreeBuffers();
    if (width <= 0 || height <= 0)
        return;
    // Type 33 comes cleared: the frame starts black.
    m_buffers.bufferSize = AllocPackedDIB(m_buffers.frame, width, height, 24, kMemVideoMonitor);
    AllocPackedDIB(m_buffers.layer, width, height, 24, kMemVideoMonitor);
    AllocPackedDIB(m_buffers.transition, width, height, 24, kMemVideoMonitor);
    m_buffers.maskSize = AllocPackedDIB(m_buffers.mask, width, height, 8, kMemVideoMonitor);
    m_textGlyphsStale = m_maskGlyphsStale = 1;
    // Both sizes truncate: a 720 x 576 frame gives a height of 172 (172.8) and a width of 46
    // (46.15).
    m_fontHeight = int32_t(height * 1.2 * 0.25);
    m_fontWidth = int32_t(width * 0.0641025641);
}

void CGraphicBuffers::EnsureSize(int32_t width, int32_t height)
{
    if (!m_buffers.frame || DIBWidth(m_buffers.frame) != width || DIBHeight(m_buffers.frame) != height)
        Resize(width, height);
}

void CGraphicBuffers::BuildGlyphs(std::array<PackedDIB*, kGlyphCount>& glyphs, bool maskSet)
{
    QFont font;
    font.setPixelSize(std::max(1, m_fontHeight));
    font.setStyleStrategy(QFont::PreferAntialias);
    // The cell is the font's height and its digit width, as wide as the
    // font width asks for.
    QFontMetrics const natural(font);
    // Measured before stretching, and at least 1 because it is the divisor of the percentage
    // below: a wanted width of 46 against a natural 96 gives a stretch of 47.
    int32_t const naturalWidth = std::max(1, natural.horizontalAdvance(QLatin1Char('0')));
    if (m_fontWidth > 0)
        font.setStretch(std::clamp(100 * m_fontWidth / naturalWidth, 1, 4000));
    QFontMetrics const metrics(font);
    // Measured again with the stretched font, since the whole-number percentage rarely hits the
    // wanted width exactly.
    m_cellWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
    m_cellHeight = std::max(1, m_fontHeight);

    ProgramSettings const& settings = Settings();
    auto colour = [](win::COLORREF c) { return QColor(win::GetRValue(c), win::GetGValue(c), win::GetBValue(c)); };
    // Mask glyphs are plain white on black because their colour is supplied at drawing time; text
    // glyphs keep the colours read here until they are rebuilt.
    QColor const text = maskSet ? QColor(255, 255, 255) : colour(win::COLORREF(settings.TimeWindowFont));
    QColor const back = maskSet ? QColor(0, 0, 0) : colour(win::COLORREF(settings.TimeWindowBack));
    QImage image(m_cellWidth, m_cellHeight, QImage::Format_BGR888);
    static const char kGlyphText[kGlyphCount] = { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', ':' };
    for (int i = 0; i < kGlyphCount; ++i) {
        // The slot is emptied first, so a failed allocation leaves null there and not a stale
        // glyph.
        FreePackedDIB(glyphs[size_t(i)], kMemVideoMonitor);
        glyphs[size_t(i)] = nullptr;
        PackedDIB* glyph = nullptr;
        if (!AllocPackedDIB(glyph, m_cellWidth, m_cellHeight, 24, kMemVideoMonitor))
            continue;
        image.fill(back);
        {
            // The inner scope ends the painter before the image's rows are read.
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(text);
            painter.drawText(QRect(0, 0, m_cellWidth, m_cellHeight), Qt::AlignCenter, QString(QChar(kGlyphText[i])));
        }
        // Image rows are top-down, picture rows bottom-up.
        int64_t const stride = DIBRowStride(m_cellWidth, 24);
        // Copied row by row because the order is reversed and the two strides may differ: in a
        // cell 172 high, image row 0 lands in picture row 171.
        for (int32_t y = 0; y < m_cellHeight; ++y)
            std::memcpy(PackedDIBPixels(glyph) + (m_cellHeight - 1 - y) * stride, image.constScanLine(y),
                size_t(m_cellWidth) * 3);
        glyphs[size_t(i)] = glyph;
    }
}

void CGraphicBuffers::DrawTimeCode(ProjektInfo* project, const win::RECT* targetRect, int32_t time)
{
    int32_t const flags = Settings().TimeWindowFlags;
    if (!(flags & kTimeCodeOn) || !project || !targetRect || !m_buffers.frame)
        return;
    std::string const text = FormatPosition(*project, time, project->timeFormat == 3 ? 4 : 0, true);
    bool const maskStyle = flags & kTimeCodeMaskStyle;
    auto& glyphs = maskStyle ? m_maskGlyphs : m_textGlyphs;
    int32_t& stale = maskStyle ? m_maskGlyphsStale : m_textGlyphsStale;
    if (stale) {
        BuildGlyphs(glyphs, maskStyle);
        stale = 0;
    }
    int32_t const length = int32_t(text.size());
    // For a target 720 wide, 11 characters of 46 take 506, so the text starts at 107.
    int32_t x = (targetRect->right - targetRect->left - length * m_cellWidth) / 2;
    if (x < 0 || text.empty())
        return;
    // Rows count from the bottom, so 0 is the lower edge.
    int32_t const row = (flags & kTimeCodeAtTop) ? DIBHeight(m_buffers.frame) - m_cellHeight : 0;
    for (char ch : text) {
        // Index 10 is the colon, which also stands in for any character that is not a digit.
        int const index = (ch >= '0' && ch <= '9') ? ch - '0' : 10;
        const PackedDIB* glyph = glyphs[size_t(index)];
        if (glyph) {
            if (maskStyle)
                PaintColorThroughMask(m_buffers.frame, row, x, glyph, 0, 0, m_cellHeight, m_cellWidth,
                    win::COLORREF(Settings().TimeWindowFont), false);
            else
                CopyDIBRect(m_buffers.frame, row, x, glyph, 0, 0, m_cellHeight, m_cellWidth);
        }
        // Advances even when the glyph is missing, so the remaining characters keep their places.
        x += m_cellWidth;
    }
}

} // namespace vistrel
