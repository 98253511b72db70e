#pragma once
// The offscreen buffers of a place that shows rendered frames: the frame,
// layer and transition pictures (24-bit) and the keying mask (8-bit) that
// the frame renderer composes into, all of the target's frame size, and the
// time-code overlay drawn into the finished frame from eleven pre-rendered
// glyphs ("0" to "9" and ":"), so that no text is laid out per frame.
//
// Buffers and glyphs are engine memory of type 33. Resize holds the render
// lock while it replaces them; DrawTimeCode runs inside the renderer, which
// holds it already. A failed allocation leaves its pointer null; the
// renderer and the overlay skip null buffers.

#include "imaging/PackedDIB.h"
#include "platform/win/Sync.h"
#include "platform/win/WinTypes.h"

#include <array>
#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// The pictures the renderer composes into.
struct FrameBuffers {
    int32_t bufferSize = 0; ///< bytes of each 24-bit buffer
    PackedDIB* frame = nullptr;
    PackedDIB* layer = nullptr;
    PackedDIB* transition = nullptr;
    int32_t maskSize = 0;
    PackedDIB* mask = nullptr;
};

/// Bits of the "TimeWindowFlags" setting.
constexpr int32_t kTimeCodeOn = 0x1;
constexpr int32_t kTimeCodeMaskStyle = 0x2;
constexpr int32_t kTimeCodeAtTop = 0x10;

class CGraphicBuffers {
public:
    static constexpr int kGlyphCount = 11;

    CGraphicBuffers() = default;
    virtual ~CGraphicBuffers();
    CGraphicBuffers(const CGraphicBuffers&) = delete;
    CGraphicBuffers& operator=(const CGraphicBuffers&) = delete;

    /// Reallocates every buffer for a frame of `width` x `height` (black),
    /// marks the glyphs stale and sizes the overlay font: 0.3 x height high,
    /// width / 15.6 wide.
    void Resize(int32_t width, int32_t height);
    /// Resize only when there is no frame buffer or its size differs.
    void EnsureSize(int32_t width, int32_t height);
    /// Draws the time code of `time` (project samples) into the frame
    /// buffer, centred in the width of `targetRect`, at the bottom edge (the
    /// top edge with kTimeCodeAtTop). Nothing unless the overlay setting is
    /// on and project and rectangle are given, or when the text is wider
    /// than the target.
    void DrawTimeCode(ProjektInfo* project, const win::RECT* targetRect, int32_t time);

    const FrameBuffers& Buffers() const { return m_buffers; }
    int32_t GlyphWidth() const { return m_cellWidth; }
    int32_t GlyphHeight() const { return m_cellHeight; }

private:
    void FreeBuffers();
    void FreeGlyphs(std::array<PackedDIB*, kGlyphCount>& glyphs);
    void BuildGlyphs(std::array<PackedDIB*, kGlyphCount>& glyphs, bool maskSet);

    FrameBuffers m_buffers;
    int32_t m_fontHeight = 0;
    int32_t m_fontWidth = 0;
    int32_t m_cellWidth = 0;
    int32_t m_cellHeight = 0;
    int32_t m_textGlyphsStale = 1;
    std::array<PackedDIB*, kGlyphCount> m_textGlyphs {};
    int32_t m_maskGlyphsStale = 1;
    std::array<PackedDIB*, kGlyphCount> m_maskGlyphs {};
};

/// The process-wide re-entrant lock held while a frame is composed into a
/// display target and while a target's buffers are replaced.
win::CriticalSection& RenderLock();

} // namespace vistrel
