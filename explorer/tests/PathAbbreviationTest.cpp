#include "explorer/PathAbbreviation.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

struct AbbreviationCase {
    const char* name;
    std::string path;
    int maxLength;
    bool cutAtEnd;
    std::string want;
};

const AbbreviationCase kCases[] = {
    // Separators at 2, 6, 10, 14; from 14 head and tail are 3 + 8 = 11 < 12,
    // from 10 they are 3 + 12 = 15: the tail starts at 10.
    { "TailGrowsByWholeComponents", R"(C:\aaa\bbb\ccc\ddd.txt)", 15, false, R"(C:\...\ccc\ddd.txt)" },
    { "ExactlyMaxIsUnchanged", R"(C:\aaa\bbb\ccc\ddd.txt)", 22, false, R"(C:\aaa\bbb\ccc\ddd.txt)" },
    { "ShorterIsUnchanged", "/home/a.wav", 40, false, "/home/a.wav" },
    { "OneSeparatorKeepsTheEnd", std::string(R"(C:\)") + std::string(47, 'x'), 40, false,
      "..." + std::string(37, 'x') },
    { "UncHeadStaysWhole", R"(\\server\share\folder\file.wav)", 20, false, R"(\\server\...\file.wav)" },
    // Two separators (2 and 4): the tail cannot start before the second.
    { "TailNeverStartsAtTheFirstSeparator", R"(C:\a\)" + std::string(40, 'y'), 10, false,
      R"(C:\...\)" + std::string(40, 'y') },
    { "CutAtEnd", "/home/user/Videos/holiday.avi", 10, true, "/home/u..." },
    // Our paths use '/': they are cut the same way.
    { "ForwardSlashes", "/home/user/Videos/2024/holiday.avi", 20, false, "/home/.../holiday.avi" },
    // Lengths count characters: each 'é' is one of them.
    { "TailCountsCharacters", "/home/éééé/ééé/ff.avi", 17, false, "/home/.../ééé/ff.avi" },
    { "ExactlyMaxCountsCharacters", "/home/éé/é.avi", 14, false, "/home/éé/é.avi" },
};

class AbbreviatePathTable : public ::testing::TestWithParam<AbbreviationCase> {};

TEST_P(AbbreviatePathTable, ShortensAtSeparators)
{
    const AbbreviationCase& c = GetParam();
    EXPECT_EQ(AbbreviatePath(c.path, c.maxLength, c.cutAtEnd), c.want);
}

INSTANTIATE_TEST_SUITE_P(Explorer, AbbreviatePathTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vistrel
