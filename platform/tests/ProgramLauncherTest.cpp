#include "platform/desktop/ProgramLauncher.h"

#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using vistrel::testing::TempDir;

// The text a started program wrote into `file` once it has renamed it into
// place; empty when it never came.
std::string WrittenBy(const std::filesystem::path& file)
{
    for (auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(vistrel::testing::kStateDeadlineMs);
         std::chrono::steady_clock::now() < until;) {
        if (std::filesystem::exists(file)) {
            std::ifstream in(file);
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

// The arguments reach the program one by one, untouched by any shell; the
// program runs detached (not a child of the test) and a bare name is found
// in PATH.
TEST(ProgramLauncher, StartsTheRealProgramDetachedWithItsArguments)
{
    TempDir dir;
    const std::string out = (dir.Path() / "out").string();
    const char* script = "printf '%s|' \"$@\" > \"$0.part\"; echo \"$PPID\" >> \"$0.part\"; mv \"$0.part\" \"$0\"";
    for (const char* shell : { "/bin/sh", "sh" }) {
        SCOPED_TRACE(shell);
        std::filesystem::remove(out);
        ASSERT_TRUE(vistrel::StartProgram(shell, { "-c", script, out, "two words", "$HOME", "'quoted'" }));
        const std::string text = WrittenBy(out);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.substr(0, text.find('\n') + 1).substr(0, text.rfind('|') + 1), "two words|$HOME|'quoted'|");
        EXPECT_NE(std::stol(text.substr(text.rfind('|') + 1)), long(::getpid()));
    }
}

TEST(ProgramLauncher, ProgramsThatCannotRunAreFalse)
{
    TempDir dir;
    std::ofstream(dir.Path() / "plain.txt") << "no program\n";
    EXPECT_FALSE(vistrel::StartProgram("", {}));
    EXPECT_FALSE(vistrel::StartProgram("/no/such/program", {}));
    EXPECT_FALSE(vistrel::StartProgram("vistrel-no-such-program", {}));
    EXPECT_FALSE(vistrel::StartProgram((dir.Path() / "plain.txt").string(), {}));
    EXPECT_FALSE(vistrel::StartProgram(dir.Path().string(), {}));
}

} // namespace
