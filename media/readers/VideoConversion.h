#pragma once
// The colour conversion part of the AVI and DV readers: takes a decoded frame
// (packed YUY2 or 24-bit RGB) and hands out the frame in the format the
// caller asked for, optionally reduced to one field. It owns the output frame
// and reuses it while the formats stay the same. Thread: the reader's.

#include "imaging/PackedDIB.h"
#include "platform/win/WinTypes.h"

#include <cstdint>

namespace vistrel {

/// Memory type of the readers' frames.
constexpr int32_t kMemReaderFrame = 10;

/// The FOURCC of packed YUY2 frames ("YUY2").
constexpr win::DWORD kCompressionYuy2 = win::MakeFourCC('Y', 'U', 'Y', '2');

/// Convert flags: 0x11 keeps the odd rows, 0x22 the even rows.
constexpr win::DWORD kConvertKeepOdd = 0x11;
constexpr win::DWORD kConvertKeepEven = 0x22;

/// A header with every field 0.
win::BITMAPINFOHEADER ZeroHeader();

class CVideoConversion {
public:
    CVideoConversion();
    ~CVideoConversion();
    CVideoConversion(const CVideoConversion&) = delete;
    CVideoConversion& operator=(const CVideoConversion&) = delete;

    /// Back to pass-through: the input format cleared, the output frame freed.
    void Reset();
    /// Reset, answering 0.
    win::HRESULT ResetFormats();

    /// Accepts input and output of the same width and height, the output
    /// uncompressed 24-bit RGB, the input uncompressed or "YUY2"; allocates
    /// the output frame (output image size + 40 bytes) with the output
    /// header. E_POINTER for a missing format; E_FAIL (after Reset) for a
    /// refused pair or no memory.
    win::HRESULT SetFormats(const win::BITMAPINFOHEADER* input, const win::BITMAPINFOHEADER* output, win::DWORD flags);

    /// Converts `input` into `output`'s format (setting the formats anew when
    /// either changed) and stores the result in `*frame`: the object's frame,
    /// or `input` itself while passing through. Flags 0x11 or 0x22 keep one
    /// field. E_POINTER for a missing pointer, else the SetFormats error.
    win::HRESULT Convert(PackedDIB* input, const win::BITMAPINFOHEADER* output, PackedDIB** frame, win::DWORD flags);

    bool PassThrough() const { return m_passThrough != 0; }
    const PackedDIB* OutputFrame() const { return m_outputFrame; }

private:
    win::BITMAPINFOHEADER m_inputFormat = ZeroHeader();
    PackedDIB* m_outputFrame = nullptr;
    int32_t m_outputSize = 0;
    int32_t m_passThrough = 1;
};

/// True when two headers are equal in all 40 bytes.
bool SameHeader(const win::BITMAPINFOHEADER& a, const win::BITMAPINFOHEADER& b);
/// The header at the start of a packed picture.
win::BITMAPINFOHEADER HeaderOf(const PackedDIB* picture);

} // namespace vistrel
