#pragma once
// Shared helpers of the picture tests: running the outside tools, reading
// files, and pictures as top-down pixel bytes for comparing with
// ImageMagick's "bgr:" dumps.

#include "imaging/PackedDIB.h"
#include "platform/testing/TestMain.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vistrel::testing {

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

/// ImageMagick's reading of a picture file as blue, green, red bytes.
inline std::vector<uint8_t> MagickBgr(const std::filesystem::path& file, const std::filesystem::path& dump)
{
    if (!RunTool({ "convert", file.string(), "-depth", "8", "bgr:" + dump.string() }))
        return {};
    return ReadAllBytes(dump);
}

} // namespace vistrel::testing
