// The numbered names under which takes are saved: the first free one of
// base_000 to base_999 in the folder of the base.

#include "editing/TakeCommands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    namespace fs = std::filesystem;

    // The folder is named after the running test and emptied on each call, so files of an earlier
    // run or an earlier table row cannot occupy a number. Without VISTREL_HOME it lies under /tmp.
    fs::path CaseFolder()
    {
        const char* home = std::getenv("VISTREL_HOME");
        fs::path const dir = fs::path(home ? home : "/tmp") / "TakeNames"
            / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        return dir;
    }

    void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

    // Builds the expected names independently of the code under test: "clip", 7 and ".tak" give
    // "clip_007.tak".
    std::string Numbered(const std::string& name, int i, const char* extension)
    {
        char text[16];
        std::snprintf(text, sizeof text, "_%03d", i);
        return name + text + extension;
    }

    TEST(TakeNames, TheFirstFreeNumberWithTheGivenOrOwnExtension)
    {
        struct Row {
            const char* what;
            const char* base;
            const char* extension;
            std::vector<std::string> present;
            bool found;
            const char* want; // file name in the folder
        };
        std::vector<std::string> all;
        for (int i = 0; i < 1000; ++i)
            all.push_back(Numbered("clip", i, ".tak"));
        // Leaves out only clip_999.tak, so 999 names are taken and the last number is still free.
        std::vector<std::string> allButLast(all.begin(), all.end() - 1);
        // Only files with the wanted extension occupy a number. An empty extension means that of
        // the base, so photo.jpg with photo_000.jpg present gives photo_001.jpg.
        const Row rows[] = {
            { "an empty folder", "clip.avi", ".tak", {}, true, "clip_000.tak" },
            { "two taken", "clip.avi", ".tak", { "clip_000.tak", "clip_001.tak" }, true, "clip_002.tak" },
            { "a gap is filled first", "clip.avi", ".tak", { "clip_001.tak" }, true, "clip_000.tak" },
            { "another extension does not count", "clip.avi", ".tak", { "clip_000.avi" }, true, "clip_000.tak" },
            { "without an extension the base's own", "photo.jpg", "", { "photo_000.jpg" }, true, "photo_001.jpg" },
            { "the last number", "clip.avi", ".tak", allButLast, true, "clip_999.tak" },
            { "all 1000 taken", "clip.avi", ".tak", all, false, "" },
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            fs::path const dir = CaseFolder();
            for (const std::string& name : row.present)
                Touch(dir / name);
            // When all numbers are taken, the function must return false and leave the output as
            // it was. The preset text shows whether it was touched.
            std::string out = "unchanged";
            EXPECT_EQ(MakeUniqueNumberedName(out, (dir / row.base).string(), row.extension), row.found);
            EXPECT_EQ(out, row.found ? (dir / row.want).string() : "unchanged");
        }
    }

    TEST(TakeNames, TakeNamesEndInTak)
    {
        fs::path const dir = CaseFolder();
        // The take name drops the base's own .mpg, so this .tak file is the one that occupies
        // number 000.
        Touch(dir / "Holiday_000.tak");
        std::string out;
        ASSERT_TRUE(MakeUniqueTakeName(out, (dir / "Holiday.mpg").string()));
        EXPECT_EQ(out, (dir / "Holiday_001.tak").string());
    }

} // namespace
} // namespace vistrel
