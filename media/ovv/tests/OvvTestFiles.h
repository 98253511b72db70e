#pragma once
// Shared by the own-format tests: solid-colour frames and a writer
// configured the way a silent export configures it.

#include "imaging/PackedDIB.h"
#include "media/ovv/JpegVideoExport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel::ovvtest {

/// A 24-bit frame filled with one colour; free with FreeFrameDIB.
inline PackedDIB* SolidFrame(int32_t width, int32_t height, uint8_t blue, uint8_t green, uint8_t red)
{
    PackedDIB* frame = nullptr;
    AllocFrameDIB(frame, width, height, 24);
    FillDIB24(frame, blue, green, red);
    return frame;
}

/// A writer configured silently for `width` x `height` at `rate` frames per
/// second and JPEG quality `quality`.
inline CJpegVideoExport* ConfiguredWriter(uint32_t width, uint32_t height, double rate, uint32_t quality = 90)
{
    auto* writer = new CJpegVideoExport(0);
    OvvHeader header;
    header.width = width;
    header.height = height;
    header.framesPerSecond = rate;
    header.quality = quality;
    header.largestFrame = 0;
    uint8_t bytes[kOvvHeaderRecordBytes];
    StoreOvvHeader(header, bytes);
    ExportSettingsBlob blob { bytes, int32_t(kOvvHeaderRecordBytes) };
    if (writer->Configure(nullptr, 0, 1, 0, &blob) != win::S_OK) {
        writer->Release();
        return nullptr;
    }
    return writer;
}

/// The colour of frame `index` in the test files: distinct, far apart.
inline void FrameColour(int32_t index, uint8_t& blue, uint8_t& green, uint8_t& red)
{
    blue = uint8_t((index * 67) % 256);
    green = uint8_t((index * 149 + 40) % 256);
    red = uint8_t((index * 31 + 200) % 256);
}

/// Writes frames with the given frame numbers (time format 4), each in the
/// colour of its number; false when a step fails.
inline bool WriteNumberedFrames(const std::string& path, const std::vector<int64_t>& numbers, uint32_t width = 64,
    uint32_t height = 48, double rate = 25.0)
{
    CJpegVideoExport* writer = ConfiguredWriter(width, height, rate);
    if (!writer)
        return false;
    bool ok = writer->Open(path.c_str(), nullptr, 0, nullptr, 0) == win::S_OK;
    for (int64_t number : numbers) {
        uint8_t b, g, r;
        FrameColour(int32_t(number), b, g, r);
        PackedDIB* frame = SolidFrame(int32_t(width), int32_t(height), b, g, r);
        int32_t written = 0;
        ok = ok && writer->WriteVideoFrame(4, number, frame, &written) == win::S_OK;
        FreeFrameDIB(frame);
    }
    ok = writer->Close() == win::S_OK && ok;
    writer->Release();
    return ok;
}

} // namespace vistrel::ovvtest
