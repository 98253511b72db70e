/*
 * Turns decoded YUY2 or RGB frames into 24-bit RGB in one output frame that the object owns.
 * Convert compares both headers with those of the last call and goes through SetFormats only when
 * one differs, so a steady stream reuses the same memory. The output frame's own header serves as
 * the record of the current output format, so it has to stay intact between calls.
 */
#include "media/readers/VideoConversion.h"

#include "engine/core/Memory.h"
#include "imaging/FastMem.h"
#include "media/readers/FrameHelpers.h"

#include <algorithm>
#include <cstring>

namespace vistrel {

bool SameHeader(const win::BITMAPINFOHEADER& a, const win::BITMAPINFOHEADER& b)
{
    uint8_t x[win::kBitmapInfoHeaderBytes], y[win::kBitmapInfoHeaderBytes];
    win::StoreBitmapInfoHeader(a, x);
    win::StoreBitmapInfoHeader(b, y);
    return std::memcmp(x, y, sizeof x) == 0;
}

win::BITMAPINFOHEADER ZeroHeader()
{
    uint8_t const zeros[win::kBitmapInfoHeaderBytes] = {};
    return win::LoadBitmapInfoHeader(zeros);
}

win::BITMAPINFOHEADER HeaderOf(const PackedDIB* picture) { return win::LoadBitmapInfoHeader(picture); }

CVideoConversion::CVideoConversion() { Reset(); }

CVideoConversion::~CVideoConversion() { Reset(); }

void CVideoConversion::Reset()
{
    // The zeroed input format matches no real picture, so the next Convert sets the formats anew.
    m_passThrough = 1;
    m_inputFormat = ZeroHeader();
    if (m_outputFrame)
        MyGlobalFreeMem(m_outputFrame, m_outputSize, kMemReaderFrame);
    m_outputFrame = nullptr;
    m_outputSize = 0;
}

win::HRESULT CVideoConversion::ResetFormats()
{
    Reset();
    return win::S_OK;
}

win::HRESULT CVideoConversion::SetFormats(const win::BITMAPINFOHEADER* input, const win::BITMAPINFOHEADER* output,
                                          win::DWORD)
{
    if (!input || !output)
        return win::E_POINTER;
    // An image size of 0 is refused, even though uncompressed bitmaps may carry it, because the
    // allocation is sized from this field. The upper limit keeps the 40 header bytes from
    // overflowing int32_t.
    bool const accepted = input->biWidth == output->biWidth && input->biHeight == output->biHeight
        && output->biCompression == win::BI_RGB && output->biBitCount == 24
        && (input->biCompression == win::BI_RGB || input->biCompression == kCompressionYuy2)
        && output->biSizeImage > 0 && output->biSizeImage < uint32_t(INT32_MAX - 40);
    if (!accepted) {
        Reset();
        return win::E_FAIL;
    }
    Reset();
    int32_t const size = int32_t(output->biSizeImage) + 40;
    auto* frame = static_cast<PackedDIB*>(MyGlobalAllocMemPtr(size, kMemReaderFrame));
    if (!frame)
        return win::E_FAIL;
    m_inputFormat = *input;
    m_passThrough = 0;
    m_outputFrame = frame;
    m_outputSize = size;
    win::StoreBitmapInfoHeader(*output, m_outputFrame);
    return win::S_OK;
}

win::HRESULT CVideoConversion::Convert(PackedDIB* input, const win::BITMAPINFOHEADER* output, PackedDIB** frame,
                                       win::DWORD flags)
{
    if (!input || !output || !frame)
        return win::E_POINTER;
    win::BITMAPINFOHEADER const inputHeader = HeaderOf(input);
    win::BITMAPINFOHEADER const current = HeaderOf(m_passThrough ? input : m_outputFrame);
    // A format change frees the output frame, so a pointer handed out by an earlier call is no
    // longer valid after it.
    if (!SameHeader(inputHeader, m_inputFormat) || !SameHeader(*output, current)) {
        Reset();
        if (win::HRESULT hr = SetFormats(&inputHeader, output, flags); hr != win::S_OK)
            return hr;
    }
    PackedDIB* target = m_passThrough ? input : m_outputFrame;
    if (!m_passThrough) {
        if (inputHeader.biCompression == kCompressionYuy2 && output->biCompression == win::BI_RGB) {
            int32_t const width = output->biWidth;
            int32_t const height = output->biHeight;
            int64_t const stride = DIBRowStride(width, 24);
            // The YUY2 rows run top-down, the output bottom-up: fill it from
            // its last row upwards.
            uint8_t* lastRow = m_outputFrame + 40 + stride * (height - 1);
            // Each pair of pixels takes 4 bytes in and gives 6 out. The fifth argument leads from
            // the end of a written row to the start of the row above: at width 320 that is 160 x 6
            // + 960 = 1920. The last is the input left over per row: 0 at width 320, and 642 - 640
            // = 2 at width 321.
            Yuy2ToRgb24(lastRow, input + 40, width / 2, height, int64_t(width / 2) * 6 + stride,
                        int64_t(width) * 2 - int64_t(width / 2) * 4);
        } else {
            // A header that claims more bytes than the output holds copies
            // no further than the output's end.
            size_t const bytes = std::min(size_t(inputHeader.biSizeImage) + 40, size_t(m_outputSize));
            FastMemCopy(m_outputFrame, input, bytes);
            // The copy has overwritten the output header with the input's. Without restoring it,
            // the comparison in the next call could see a changed format and reallocate.
            win::StoreBitmapInfoHeader(*output, m_outputFrame);
        }
    }
    // One shared bit is enough to match, and odd is tested first, so flags of 0x33 keep the odd
    // rows.
    if (flags & kConvertKeepOdd)
        KeepField(target, true);
    else if (flags & kConvertKeepEven)
        KeepField(target, false);
    *frame = target;
    return win::S_OK;
}

} // namespace vistrel
