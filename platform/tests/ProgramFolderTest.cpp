/*
 * Checks how the program folder is chosen from VISTREL_HOME, XDG_DATA_HOME and HOME, in that
 * order, and that asking for the folder creates it. Each table row gives the variables and the
 * folder expected from them. The test turns the row's names into paths below a temporary folder,
 * overrides the three variables for its own scope and compares the result. The environment belongs
 * to the whole process, so the overrides have to be undone before another test reads it.
 */
#include "platform/ProgramFolder.h"

#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using vistrel::testing::TempDir;

namespace {

// Sets or clears an environment variable for one scope.
class EnvOverride {
public:
    EnvOverride(const char* name, const std::optional<std::string>& value)
        : m_name(name)
    {
        // Copied into a string at once, since the setenv or unsetenv below may invalidate the
        // pointer.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~EnvOverride()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* m_name;
    std::optional<std::string> m_old;
};

struct FolderCase {
    const char* name;
    const char* vistrelHome;  // below the test's folder; null: unset
    const char* xdgDataHome;  // likewise, except a "rel" row that stays relative
    const char* want;         // below the test's folder
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

const FolderCase kFolderCases[] = {
    { "VistrelHomeComesFirst", "mine", "data", "mine" },
    { "XdgDataHomeNext", nullptr, "data", "data/vistrel" },
    { "EmptyVistrelHomeIsUnset", "", "data", "data/vistrel" },
    { "HomeFolderLast", nullptr, nullptr, "home/.local/share/vistrel" },
    { "RelativeXdgDataHomeIgnored", nullptr, "rel", "home/.local/share/vistrel" },
};

class ProgramFolderChoice : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ProgramFolderChoice, FollowsTheEnvironmentAndIsCreated)
{
    const FolderCase& c = GetParam();
    TempDir dir;
    auto under = [&](const char* p) -> std::optional<std::string> {
        if (!p)
            return std::nullopt;
        // Passed on unchanged: joined to the folder, either would become an absolute path and its
        // row would test nothing.
        if (!*p || std::string(p) == "rel")
            return std::string(p);
        return (dir / p).string();
    };
    // Declared after dir, so the variables are restored before dir is destroyed.
    EnvOverride vistrel("VISTREL_HOME", under(c.vistrelHome));
    EnvOverride xdg("XDG_DATA_HOME", under(c.xdgDataHome));
    EnvOverride home("HOME", (dir / "home").string());

    std::filesystem::path folder = vistrel::ProgramFolder();
    EXPECT_EQ(folder, dir / c.want);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(vistrel::ProgramIniPath(), dir / c.want / "vistrel.ini");
    EXPECT_FALSE(std::filesystem::exists("rel")) << "a relative folder must not be created";
}
INSTANTIATE_TEST_SUITE_P(ProgramFolder, ProgramFolderChoice, ::testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
