#pragma once
// Helpers of the skin tests: a program folder of one's own, BMP files written
// from a picture's block, and ImageMagick.

#include "controls/SkinPicture.h"
#include "platform/testing/TestMain.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vistrel::testing {

/// Points the program folder at a fresh temporary folder while it lives.
class ProgramHome {
public:
    ProgramHome()
    {
        const char* old = std::getenv("VISTREL_HOME");
        m_old = old ? old : "";
        setenv("VISTREL_HOME", m_dir.Path().c_str(), 1);
    }
    ~ProgramHome() { setenv("VISTREL_HOME", m_old.c_str(), 1); }
    const std::filesystem::path& Path() const { return m_dir.Path(); }

private:
    TempDir m_dir;
    std::string m_old;
};

/// Writes a picture's block as a BMP file (a 14-byte file header before it).
inline void WriteBlockAsBmp(const SkinPicture& picture, const std::filesystem::path& path)
{
    const auto& block = picture.Block();
    uint32_t offset = uint32_t(14 + (picture.Bits() - picture.Header()));
    uint32_t size = uint32_t(14 + block.size());
    uint8_t header[14] = { 'B', 'M', uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24),
                           0, 0, 0, 0, uint8_t(offset), uint8_t(offset >> 8), 0, 0 };
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), 14);
    out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
}

inline int Magick(const std::vector<std::string>& args)
{
    std::vector<std::string> all = { "convert" };
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(all);
}

}  // namespace vistrel::testing
