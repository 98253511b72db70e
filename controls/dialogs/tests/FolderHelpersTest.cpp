/*
 * Checks the folder helpers and the rules of the folder dialog without opening a window. Two sets
 * of pure text rules, number grouping and the case of completed names, run from tables in which
 * every row becomes a test of its own name. The tests that touch the disc first build a small tree
 * in a temporary folder and then hand its paths to the functions, because the answers depend on
 * what exists there. Each of them builds its own tree, so the tests need no order among
 * themselves.
 */
#include "controls/dialogs/DirDialogRules.h"
#include "controls/dialogs/FolderHelpers.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace vistrel {
namespace {

namespace fs = std::filesystem;

struct GroupCase {
    const char* name;
    const char* format;
    uint64_t number;
    const char* want;
};
// In TextAround only the first %d is replaced: 65536 becomes 65.536 and the second %d stays as
// plain text. Largest has 20 digits, so its leading group holds two digits and six dots follow.
const GroupCase kGroupCases[] = {
    { "Millions", "%d", 1234567, "1.234.567" },
    { "BelowAThousand", "%d", 999, "999" },
    { "OneThousand", "%d", 1000, "1.000" },
    { "InnerZerosKept", "%d", 1000001, "1.000.001" },
    { "Zero", "%d", 0, "0" },
    { "TextAround", "Free: %d KB (%d)", 65536, "Free: 65.536 KB (%d)" },
    { "NoPlaceholder", "Free space", 1234567, "Free space" },
    { "Largest", "%d", UINT64_MAX, "18.446.744.073.709.551.615" },
};
class GroupedNumberTable : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupedNumberTable, PutsADotBeforeEveryGroupOfThree)
{
    const GroupCase& c = GetParam();
    EXPECT_EQ(FormatGroupedNumber(c.format, c.number), c.want);
}
// The name field becomes part of the test's name, so it must be unique within the table and free
// of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Folders, GroupedNumberTable, ::testing::ValuesIn(kGroupCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CreateFolderPath, CreatesEveryMissingLevel)
{
    testing::TempDir dir;
    std::string const path = (dir / "one/two/three").string();
    EXPECT_TRUE(CreateFolderPath(path));
    EXPECT_TRUE(fs::is_directory(dir / "one"));
    EXPECT_TRUE(fs::is_directory(dir / "one/two"));
    EXPECT_TRUE(fs::is_directory(dir / "one/two/three"));
    // Success means that the folder is there afterwards, not that this call made it. That is why a
    // repeated call and the root both give true.
    EXPECT_TRUE(CreateFolderPath(path + "/")) << "an existing folder, with a closing separator";
    EXPECT_TRUE(CreateFolderPath("/"));
    EXPECT_FALSE(CreateFolderPath(""));
}

TEST(CreateFolderPath, AFileInTheWayIsNoFolder)
{
    testing::TempDir dir;
    std::ofstream(dir / "taken") << "x";
    // The first path ends at the file, the second would need it as a parent. Both must fail.
    EXPECT_FALSE(CreateFolderPath((dir / "taken").string()));
    EXPECT_FALSE(CreateFolderPath((dir / "taken/below").string()));
}

TEST(FolderExists, RootsFoldersAndShortRelativeNames)
{
    testing::TempDir dir;
    fs::create_directories(dir / "abc");
    fs::create_directories(dir / "abcd");
    std::ofstream(dir / "file.txt") << "x";
    // The short names only mean something relative to the current folder, so the whole process
    // moves into the temporary one. The old folder is kept so that relative paths in later tests
    // still resolve as before.
    char old[4096];
    ASSERT_TRUE(::getcwd(old, sizeof old));
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    // The folder abc does exist. A fourth letter or a closing separator is enough to be accepted,
    // and so is the absolute path to the same abc further down, so the limit concerns the whole
    // text and not its last name.
    EXPECT_FALSE(FolderExists("abc")) << "three letters are never taken for a folder";
    EXPECT_TRUE(FolderExists("abcd"));
    EXPECT_TRUE(FolderExists("abc/"));
    ASSERT_EQ(::chdir(old), 0);

    EXPECT_TRUE(FolderExists("/"));
    EXPECT_TRUE(FolderExists((dir / "abc").string() + "/"));
    EXPECT_TRUE(FolderExists((dir / "abc").string()));
    EXPECT_FALSE(FolderExists((dir / "file.txt").string()));
    EXPECT_FALSE(FolderExists((dir / "missing").string()));
    EXPECT_FALSE(FolderExists(""));
}

TEST(DirDialogRules, OptionWordImpliesAndMasks)
{
    // Options pull in lower ones as a chain: 0x80 brings 0x40, that brings 0x20, and that brings
    // 0x08, which adds up to 0xE8. 0x10 stands beside the chain and brings 0x08 alone.
    EXPECT_EQ(NormalizeDirOptions(0x80), 0xE8u);
    EXPECT_EQ(NormalizeDirOptions(0x40), 0x68u);
    EXPECT_EQ(NormalizeDirOptions(0x20), 0x28u);
    EXPECT_EQ(NormalizeDirOptions(0x10), 0x18u);
    // The bits from 0x0100 to 0x2000 are masked out, so 0x3F01 shrinks to 0x1, while 0x4000 and
    // 0x8000 pass through unchanged.
    EXPECT_EQ(NormalizeDirOptions(0x3F01), 0x1u);
    EXPECT_EQ(NormalizeDirOptions(0xC001), 0xC001u);
    EXPECT_EQ(DirExtraRowCount(0x1F), 5);
    EXPECT_EQ(DirExtraRowCount(0x1), 1);
    // The folders-only entry comes first in both cases. A null filter adds the entry for all
    // files, a given one is appended as it stands with its closing bars.
    EXPECT_EQ(DirDialogFilter(nullptr), "Show Folders Only|.|All Files (*.*)|*.*||");
    EXPECT_EQ(DirDialogFilter("Text (*.txt)|*.txt||"), "Show Folders Only|.|Text (*.txt)|*.txt||");
}

TEST(DirDialogRules, StartFolderIsTheNearestExistingParent)
{
    testing::TempDir dir;
    fs::create_directories(dir / "here");
    // Neither here/not nor here/not/there exists, so the search climbs two levels before it finds
    // a folder.
    EXPECT_EQ(DirStartFolder((dir / "here/not/there").string()), (dir / "here").string());
    EXPECT_EQ(DirStartFolder("nowhere/at/all"), "") << "no existing parent: the picker's default";
}

struct NameCase {
    const char* name;
    const char* typed;
    const char* found;
    const char* want;
};
// A small last letter has several outcomes: Pho leaves Photos as found, p turns PHOTOS 2 into
// photos 2, and Pr keeps the first capital of PROGRA~1.
const NameCase kNameCases[] = {
    { "AsFound", "Pho", "Photos", "Photos" },
    { "CapitalTypedGivesCapitals", "phO", "Photos", "PHOTOS" },
    { "SmallTypedGivesSmall", "p", "PHOTOS 2", "photos 2" },
    { "ShortCapitalNameFirstLetterOnly", "Pr", "PROGRA~1", "Progra~1" },
};
class CompletedNameTable : public ::testing::TestWithParam<NameCase> {};

TEST_P(CompletedNameTable, FollowsTheCaseOfTheLastTypedLetter)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(CompletedFolderName(c.typed, c.found), c.want);
}
INSTANTIATE_TEST_SUITE_P(Folders, CompletedNameTable, ::testing::ValuesIn(kNameCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DirDialogRules, CompletionTakesTheFirstFolderInOrder)
{
    testing::TempDir dir;
    fs::create_directories(dir / "Summer");
    fs::create_directories(dir / "Spring");
    std::ofstream(dir / "Sa.txt") << "x";
    std::string const base = dir.Path().string() + "/";
    // Spring wins although Summer was created first, so the order is by name. Sa.txt would sort
    // before both but is a file.
    auto completion = CompleteFolderText(base + "S", "/");
    ASSERT_TRUE(completion);
    EXPECT_EQ(completion->text, base + "Spring");
    // The completed part begins right after the one typed letter, here at "pring".
    EXPECT_EQ(completion->selectFrom, int(base.size()) + 1);
    EXPECT_FALSE(CompleteFolderText(base + "Sa", "/")) << "files do not complete";
    EXPECT_FALSE(CompleteFolderText(base, "/")) << "nothing typed after the separator";
    // Relative text is looked up in the folder given as second argument, but the result stays
    // relative and does not gain that folder in front.
    auto relative = CompleteFolderText("Su", base);
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->text, "Summer");
}

TEST(DirDialogRules, VerdictsOnTypedText)
{
    testing::TempDir dir;
    fs::create_directories(dir / "there");
    std::ofstream(dir / "file.txt") << "x";
    std::string const base = dir.Path().string() + "/";
    EXPECT_EQ(JudgeFolderText("", base, false), FolderVerdict::Accept);
    EXPECT_EQ(JudgeFolderText("/", base, false), FolderVerdict::Accept);
    EXPECT_EQ(JudgeFolderText("//", base, false), FolderVerdict::NotAFolder);
    EXPECT_EQ(JudgeFolderText("//server", base, false), FolderVerdict::NotAFolder);
    // A letter with a colon is judged as a drive before anything else, so Q:/photos is not offered
    // for creation the way a missing folder is.
    EXPECT_EQ(JudgeFolderText("Q:", base, false), FolderVerdict::InvalidDrive);
    EXPECT_EQ(JudgeFolderText("Q:/photos", base, false), FolderVerdict::InvalidDrive);
    EXPECT_EQ(JudgeFolderText(base + "there/", base, false), FolderVerdict::Accept);
    EXPECT_EQ(JudgeFolderText("there", base, false), FolderVerdict::Accept);
    EXPECT_EQ(JudgeFolderText(base + "file.txt", base, false), FolderVerdict::IsFile);
    EXPECT_EQ(JudgeFolderText(base + "new", base, false), FolderVerdict::AskCreate);

    // With the last argument true, texts that got Accept, IsFile, NotAFolder or InvalidDrive above
    // all turn into Navigate. The missing folder still gives AskCreate.
    EXPECT_EQ(JudgeFolderText(base + "there", base, true), FolderVerdict::Navigate);
    EXPECT_EQ(JudgeFolderText(base + "file.txt", base, true), FolderVerdict::Navigate);
    EXPECT_EQ(JudgeFolderText("//server", base, true), FolderVerdict::Navigate);
    EXPECT_EQ(JudgeFolderText("Q:/photos", base, true), FolderVerdict::Navigate);
    EXPECT_EQ(JudgeFolderText(base + "new", base, true), FolderVerdict::AskCreate);

    EXPECT_EQ(FolderVerdictMessage(FolderVerdict::AskCreate, "/x/new"),
        "/x/new\nThis folder does not exist.\n\nDo you want to create it?");
    EXPECT_EQ(FolderVerdictMessage(FolderVerdict::IsFile, "/x/a.txt"), "/x/a.txt\nThis is a file not a directory.");
}

} // namespace
} // namespace vistrel
