#pragma once
// Shared helpers of the picture tests: running the outside tools, reading
// files, and pictures as top-down pixel bytes for comparing with
// ImageMagick's "bgr:" dumps.

#include "imaging/BmpConvert.h"
#include "imaging/CDIB.h"
#include "imaging/PackedDIB.h"
#include "platform/ByteOrder.h"
#include "platform/testing/TestMain.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace vistrel::testing {

/// A frame picture freed with the owner.
struct DibDeleter {
    void operator()(PackedDIB* dib) const noexcept { FreeFrameDIB(dib); }
};
using DibPtr = std::unique_ptr<PackedDIB, DibDeleter>;

/// Where a source picture lands in the destination, in (fractional) pixels.
struct Placement {
    const char* name;
    int32_t sourceWidth, sourceHeight;
    double left, top, width, height;
};

inline void PrintTo(const Placement& p, std::ostream* os) { *os << p.name; }

inline bool HaveImageMagick()
{
    std::string version;
    return RunProgram({ "convert", "-version" }, &version) == 0
        && version.find("ImageMagick") != std::string::npos;
}

inline bool HaveTools(const std::vector<std::string>& programs)
{
    for (const std::string& p : programs)
        if (!HaveProgram(p))
            return false;
    return true;
}

inline std::vector<uint8_t> ReadAllBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

inline void WriteAllBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

/// Runs a shell-free command and fails the test when it does not succeed.
inline bool RunTool(const std::vector<std::string>& args, std::string* out = nullptr)
{
    return RunProgram(args, out) == 0;
}

/// The 24-bit picture's pixels, top row first, without row padding.
inline std::vector<uint8_t> TopDownBgr(const uint8_t* header, const uint8_t* pixels)
{
    int32_t const width = DIBWidth(header);
    int32_t const height = DIBHeight(header);
    int64_t const stride = DIBRowStride(width, 24);
    std::vector<uint8_t> out;
    for (int32_t y = height - 1; y >= 0; --y)
        out.insert(out.end(), pixels + y * stride, pixels + y * stride + 3 * int64_t(width));
    return out;
}

/// The pixel bytes of a 24-bit frame picture, top row first, without row padding.
inline std::vector<uint8_t> TopDownBgr(const PackedDIB* dib)
{
    int const width = DIBWidth(dib);
    int const height = DIBHeight(dib);
    std::vector<uint8_t> out;
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* row = DIBBits(dib) + y * DIBRowStride(width, 24);
        out.insert(out.end(), row, row + 3 * width);
    }
    return out;
}

/// The object's picture as top-down blue, green, red bytes.
inline std::vector<uint8_t> Bgr(const CDIB& dib)
{
    size_t const headerBytes = 40 + 4 * size_t(LoadLe32(dib.Block() + 32));
    PackedDIB* converted = ConvertDIBTo24(std::span<const uint8_t>(dib.Block(), headerBytes),
        std::span<const uint8_t>(dib.Pixels(), size_t(dib.GetImageSize())));
    if (!converted)
        return {};
    std::vector<uint8_t> out = TopDownBgr(converted, PackedDIBPixels(converted));
    FreeFrameDIB(converted);
    return out;
}

/// ImageMagick's reading of a picture file as blue, green, red bytes.
inline std::vector<uint8_t> MagickBgr(const std::filesystem::path& file, const std::filesystem::path& dump)
{
    if (!RunTool({ "convert", file.string(), "-depth", "8", "bgr:" + dump.string() }))
        return {};
    return ReadAllBytes(dump);
}

} // namespace vistrel::testing
