#pragma once
// Helpers for test programs.

#include <filesystem>
#include <string>
#include <utility>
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
/// code (127 when it cannot be started); its standard output is stored in
/// `out` when given.
int RunProgram(const std::vector<std::string>& args, std::string* out = nullptr);

/// The argument and environment arrays for an exec in a forked child: this
/// process's environment with `set` put in and `unset` taken out. Make them
/// before the fork: the child of a process with threads may call only what
/// is safe after a fork (no allocation: another thread may have held the
/// allocator's lock at the moment of the fork, and the child then waits for
/// it for ever).
class ExecArguments {
public:
    explicit ExecArguments(std::vector<std::string> argv,
        const std::vector<std::pair<std::string, std::string>>& set = {}, const std::vector<std::string>& unset = {});
    ExecArguments(const ExecArguments&) = delete;
    ExecArguments& operator=(const ExecArguments&) = delete;
    const char* File() const { return m_argv.front().c_str(); }
    char* const* Argv() const { return m_argvPointers.data(); }
    char* const* Envp() const { return m_envPointers.data(); }

private:
    std::vector<std::string> m_argv;
    std::vector<std::string> m_env;
    std::vector<char*> m_argvPointers;
    std::vector<char*> m_envPointers;
};

/// True when `program` is found on the PATH.
bool HaveProgram(const std::string& program);

}  // namespace vistrel::testing
