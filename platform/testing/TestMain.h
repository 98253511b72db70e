#pragma once
// Helpers for test programs.

#include <filesystem>
#include <string>
#include <vector>

namespace vistrel::testing {

/// A fresh folder for one test, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

/// Runs a command given as an argument list (no shell) and returns its exit
/// code; its standard output is stored in `out` when given.
int RunProgram(const std::vector<std::string>& args, std::string* out = nullptr);

/// True when `program` is found on the PATH.
bool HaveProgram(const std::string& program);

}  // namespace vistrel::testing
