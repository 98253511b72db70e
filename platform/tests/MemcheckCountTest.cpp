// The memcheck entry's check that every case of its table ran
// (`scripts/memcheck count`), on the logs of real GoogleTest runs: this
// program's own cases, listed and run in two shards as the entry lists and
// runs its table.

#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Quick cases of this program that stand in for the table.
constexpr const char* kCountedCases = "--gtest_filter=CriticalSection.*:Event.*";

// This program's output for its counted cases with `arguments`.
std::string CountedRun(const std::vector<std::string>& arguments)
{
    std::vector<std::string> args { "env", "-u", "GTEST_FILTER", "GTEST_TOTAL_SHARDS=2" };
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::string out;
    EXPECT_EQ(vistrel::testing::RunProgram(args, &out), 0) << out;
    return out;
}

std::string WriteCountLog(const fs::path& file, const std::string& text)
{
    std::ofstream(file) << text;
    return file.string();
}

TEST(MemcheckCount, FailsUnlessTheShardsRanEveryCaseOfTheTable)
{
    vistrel::testing::TempDir dir;
    std::string const self = fs::read_symlink("/proc/self/exe").string();
    // The table's cases as the entry counts them: the listed names.
    std::string listed;
    ASSERT_EQ(vistrel::testing::RunProgram({ "env", "-u", "GTEST_FILTER", "-u", "GTEST_TOTAL_SHARDS", "-u",
                  "GTEST_SHARD_INDEX", self, kCountedCases, "--gtest_list_tests" },
                  &listed), 0);
    int cases = 0;
    std::istringstream lines(listed);
    for (std::string line; std::getline(lines, line);)
        cases += line.rfind("  ", 0) == 0 ? 1 : 0;
    ASSERT_GE(cases, 4);
    std::string const first = WriteCountLog(dir / "0",
        CountedRun({ "GTEST_SHARD_INDEX=0", self, kCountedCases, "--gtest_brief=1" }));
    std::string const secondText = CountedRun({ "GTEST_SHARD_INDEX=1", self, kCountedCases, "--gtest_brief=1" });
    std::string const second = WriteCountLog(dir / "1", secondText);
    // A process stopped before GoogleTest's summary: its log ends early.
    size_t const summary = secondText.find("[==========] ");
    ASSERT_NE(summary, std::string::npos) << secondText;
    std::string const stopped = WriteCountLog(dir / "stopped", secondText.substr(0, summary));

    std::string const all = std::to_string(cases);
    struct Case {
        const char* what;
        std::vector<std::string> logs;
        int status;
        std::string says;
    } const table[] = {
        { "both shards ran", { first, second }, 0, "memcheck: " + all + " of the table's " + all + " cases ran" },
        { "one shard of two", { first }, 1, "memcheck: the table holds " + all + " cases but " },
        { "a shard stopped", { first, stopped }, 1, "memcheck: the table holds " + all + " cases but " },
        { "a shard counted twice", { first, second, second }, 1, "memcheck: the table holds " + all + " cases but " },
    };
    std::string const script = (fs::path(VISTREL_SOURCE_DIR) / "scripts" / "memcheck").string();
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args { "sh", "-c", "\"$0\" count \"$@\" 2>&1", script, all };
        args.insert(args.end(), c.logs.begin(), c.logs.end());
        std::string out;
        EXPECT_EQ(vistrel::testing::RunProgram(args, &out), c.status) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
}

} // namespace
