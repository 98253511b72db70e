#pragma once
// A file's whole content, for tests that compare what the code wrote.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vistrel::testing {

/// The file's bytes as they stand; empty when it cannot be read.
inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace vistrel::testing
