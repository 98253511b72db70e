#pragma once
// A start of the whole program in a fresh process whose program folder is
// the one given (its ini file, its list of open work folders), as the user
// starts it again after an earlier run: the child case (in
// LeftWorkProgramTest.cpp) runs the program until its main window is up
// and quits.

#include "shell/tests/ChildCase.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace vistrel::testing {

/// The environment variable that gives the child its program folder.
inline constexpr const char* kStartHomeVariable = "VISTREL_START_HOME";

/// Writes the ini file of the program folder `home` with the HD folder
/// `hd` (and the project folder `projects`, when given).
inline void WriteStartIni(const std::filesystem::path& home, const std::filesystem::path& hd,
    const std::filesystem::path& projects = {})
{
    std::filesystem::create_directories(home);
    std::ofstream ini(home / "vistrel.ini");
    ini << "[Paths]\nHDDirectory=" << hd.string() << "/\n";
    if (!projects.empty())
        ini << "[Project]\nPath=" << projects.string() << "/\n";
}

/// Starts the program once with the program folder `home`; its exit
/// status, its standard error in `errors`.
inline int StartProgramInHome(const std::filesystem::path& home, const std::filesystem::path& errors)
{
    return RunChildCase("LeftWorkChild.Starts",
        { { "QT_QPA_PLATFORM", "offscreen" }, { kStartHomeVariable, home.string() } }, errors,
        std::chrono::minutes(10));
}

/// Sets everything below `folder` (links themselves, not followed) two
/// days back, as if a run long ago had left it.
inline void AgeTwoDaysBelow(const std::filesystem::path& folder)
{
    ASSERT_EQ(RunProgram({ "find", folder.string(), "-exec", "touch", "-h", "-d", "2 days ago", "{}", "+" }), 0);
}

} // namespace vistrel::testing
