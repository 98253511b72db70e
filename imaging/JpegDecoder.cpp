#include "imaging/JpegDecoder.h"

#include "imaging/BmpConvert.h"

#include <turbojpeg.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <memory>

namespace vistrel {

namespace {

    struct DecoderDeleter {
        void operator()(void* handle) const noexcept { tjDestroy(handle); }
    };
    using Decoder = std::unique_ptr<void, DecoderDeleter>;

    Decoder NewDecoder() { return Decoder(tjInitDecompress()); }

    // The library takes sizes as unsigned long.
    unsigned long LibrarySize(std::span<const uint8_t> file) { return static_cast<unsigned long>(file.size()); }

    // Frame markers coded with Huffman tables: baseline, extended, progressive.
    bool IsHuffmanFrame(uint8_t marker) { return marker == 0xC0 || marker == 0xC1 || marker == 0xC2; }

    // The marker of the first frame header (SOFn), walking the segments after
    // the start of picture; 0 when none comes before the data or the end.
    uint8_t FrameMarker(std::span<const uint8_t> file)
    {
        size_t pos = 2;
        while (pos + 4 <= file.size()) {
            if (file[pos] != 0xFF)
                return 0;
            uint8_t const marker = file[pos + 1];
            if (marker == 0xFF) {
                ++pos; // fill byte
                continue;
            }
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
                return marker;
            if (marker == 0xDA || marker == 0xD9)
                return 0;
            pos += 2 + ((size_t(file[pos + 2]) << 8) | file[pos + 3]);
        }
        return 0;
    }

    // The picture's size from the stream's headers, read by `decoder`.
    bool ReadHeader(void* decoder, std::span<const uint8_t> file, JpegSize& out)
    {
        if (file.size() < 4 || file.size() > ULONG_MAX)
            return false;
        int width = 0;
        int height = 0;
        int subsampling = 0;
        int colorspace = 0;
        if (tjDecompressHeader3(decoder, file.data(), LibrarySize(file), &width, &height, &subsampling,
                &colorspace)
            != 0)
            return false;
        if (width <= 0 || height <= 0)
            return false;
        out = { width, height };
        return true;
    }

    // Decodes with `decoder`, whose header read gave `full`, into rows of
    // the scaled size.
    bool DecodeScaled(void* decoder, std::span<const uint8_t> file, JpegSize full, JpegScale scale, uint8_t* pixels,
        int32_t width, int32_t height, int32_t stride)
    {
        JpegSize const scaled = ScaledJpegSize(full, scale);
        if (scaled.width != width || scaled.height != height)
            return false;
        // A warning (data cut short or damaged) ends the decode as an error.
        int const flags = TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING;
        return tjDecompress2(decoder, file.data(), LibrarySize(file), pixels, width, stride, height, TJPF_BGR, flags)
            == 0;
    }

} // namespace

bool ReadJpegSize(std::span<const uint8_t> file, JpegSize& out)
{
    Decoder decoder = NewDecoder();
    return decoder && ReadHeader(decoder.get(), file, out);
}

JpegSize ScaledJpegSize(JpegSize full, JpegScale scale)
{
    auto scaled = [&](int32_t side) {
        return int32_t((int64_t(side) * scale.numerator + scale.denominator - 1) / scale.denominator);
    };
    return { scaled(full.width), scaled(full.height) };
}

JpegScale JpegScaleForTarget(JpegSize full, int32_t targetWidth, int32_t targetHeight)
{
    JpegScale best;
    if (targetWidth <= 0 || targetHeight <= 0)
        return best;
    for (int32_t denominator : { 2, 4, 8 }) {
        JpegSize const s = ScaledJpegSize(full, { 1, denominator });
        if (s.width < targetWidth || s.height < targetHeight)
            break;
        best = { 1, denominator };
    }
    return best;
}

bool JpegSizeFitsFile(std::span<const uint8_t> file, JpegSize size)
{
    if (size.width < 1 || size.width > kMaxDIBSide || size.height < 1 || size.height > kMaxDIBSide)
        return false;
    if (!IsHuffmanFrame(FrameMarker(file)))
        return true;
    return uint64_t(size.width) * uint64_t(size.height) <= uint64_t(file.size()) * 512;
}

bool DecodeJpegInto(std::span<const uint8_t> file, JpegScale scale, uint8_t* pixels, int32_t width,
    int32_t height, int32_t stride)
{
    if (!pixels || width <= 0 || height <= 0 || stride < 3 * int64_t(width) || file.size() > ULONG_MAX)
        return false;
    Decoder decoder = NewDecoder();
    JpegSize full;
    return decoder && ReadHeader(decoder.get(), file, full)
        && DecodeScaled(decoder.get(), file, full, scale, pixels, width, height, stride);
}

int32_t DecodeJpegToFrameDIB(std::span<const uint8_t> file, JpegScale scale, PackedDIB*& out)
{
    out = nullptr;
    // One decoder reads the headers once and decodes.
    Decoder decoder = NewDecoder();
    JpegSize full;
    if (!decoder || !ReadHeader(decoder.get(), file, full) || !JpegSizeFitsFile(file, full))
        return 0;
    JpegSize const size = ScaledJpegSize(full, scale);
    PackedDIB* dib = nullptr;
    int32_t const bytes = AllocFrameDIB(dib, size.width, size.height, 24);
    if (!bytes)
        return 0;
    int32_t const stride = int32_t(DIBRowStride(size.width, 24));
    uint8_t* pixels = PackedDIBPixels(dib);
    if (!DecodeScaled(decoder.get(), file, full, scale, pixels, size.width, size.height, stride)) {
        FreeFrameDIB(dib);
        return 0;
    }
    // The decoder leaves the row padding as it was.
    size_t const rowBytes = 3 * size_t(size.width);
    if (size_t(stride) > rowBytes)
        for (int32_t row = 0; row < size.height; ++row)
            std::memset(pixels + int64_t(row) * stride + rowBytes, 0, size_t(stride) - rowBytes);
    out = dib;
    return bytes;
}

bool FindEmbeddedJpeg(std::span<const uint8_t> file, size_t& offset, size_t& length)
{
    size_t const n = file.size();
    size_t pos = 0;
    auto isMarker = [&](size_t at, uint8_t second) { return at + 1 < n && file[at] == 0xFF && file[at + 1] == second; };
    // The picture's own start.
    while (pos + 1 < n && !isMarker(pos, 0xD8))
        ++pos;
    if (pos + 1 >= n)
        return false;
    pos += 2;
    // A second start before any end.
    size_t start = 0;
    for (;;) {
        if (pos + 1 >= n)
            return false;
        if (file[pos] == 0xFF) {
            if (file[pos + 1] == 0xD9)
                return false;
            if (file[pos + 1] == 0xD8) {
                start = pos;
                break;
            }
            pos += 2;
        } else {
            ++pos;
        }
    }
    pos = start + 2;
    for (;;) {
        if (pos + 1 >= n)
            return false;
        if (file[pos] == 0xFF) {
            if (file[pos + 1] == 0xD9) {
                offset = start;
                length = pos + 2 - start;
                return true;
            }
            pos += 2;
        } else {
            ++pos;
        }
    }
}

bool ReadJpegFileSize(const std::filesystem::path& path, JpegSize& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<uint8_t> head(65536);
    in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
    head.resize(size_t(in.gcount()));
    if (ReadJpegSize(head, out))
        return true;
    if (head.size() < 65536 || head[0] != 0xFF || head[1] != 0xD8)
        return false;
    std::vector<uint8_t> whole;
    return ReadWholeFile(path, whole) && ReadJpegSize(whole, out);
}

bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out)
{
    std::error_code error;
    uint64_t const bytes = std::filesystem::file_size(path, error);
    if (error || bytes > uint64_t(INT32_MAX))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<uint8_t> data(static_cast<size_t>(bytes));
    if (bytes && !in.read(reinterpret_cast<char*>(data.data()), std::streamsize(bytes)))
        return false;
    out = std::move(data);
    return true;
}

} // namespace vistrel
