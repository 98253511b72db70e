/*
 * Checks how a title's name is picked from its text lines and how a length in whole seconds
 * relates to sample positions, without opening a dialog. The name cases come from one table, so a
 * further case is just another row. The length tests fill a bare PlayListEntry and pass the rate
 * with each call.
 */
#include "video/titleeditor/TitleEditorRules.h"

#include "engine/projects/PlayListEntry.h"

#include <gtest/gtest.h>

#include <climits>

namespace vistrel::testing {
namespace {

struct NameCase {
    const char* name;
    std::vector<std::string> lines;
    std::string want;
};

// The limit is 30 characters, not bytes: CutOnCharacters expects 30 two-byte letters, 60 bytes.
// CutThenTrimmedRight keeps 29, because the 30th is a space. The literal is split after \x7f
// because the C that follows would be read as part of the hex escape.
const NameCase kNameCases[] = {
    { "FirstLine", { "Summer", "Winter" }, "Summer" },
    { "BlankLinesSkipped", { "", "   ", "\t\t", "  Holidays  " }, "Holidays" },
    { "ControlCharactersAreSpaces", { "\x01\x1f", "A\tB\x7f" "C" }, "A B C" },
    { "CharacterTwoFiftyFiveIsASpace", { "\xc3\xbf" "Lake\xc3\xbf" }, "Lake" },
    { "CutAtThirty", { "abcdefghijklmnopqrstuvwxyz0123456789" }, "abcdefghijklmnopqrstuvwxyz0123" },
    { "CutThenTrimmedRight", { "abcdefghijklmnopqrstuvwxyz012     tail" }, "abcdefghijklmnopqrstuvwxyz012" },
    { "CutOnCharacters", { "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4"
                           "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4"
                           "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4xyz" },
        "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4"
        "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4"
        "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4" },
    { "NothingVisible", { "", " \x02 " }, "" },
};

class MakeTitleNameTable : public ::testing::TestWithParam<NameCase> {};

TEST_P(MakeTitleNameTable, TakesTheFirstVisibleLine)
{
    EXPECT_EQ(MakeTitleName(GetParam().lines), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(TitleName, MakeTitleNameTable, ::testing::ValuesIn(kNameCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TitleLength, SecondsRoundUpAndAnEmptyTitleHasNone)
{
    PlayListEntry e {};
    e.start = 1000;
    e.end = 1000 + 44100;
    EXPECT_EQ(TitleLengthSeconds(e, 44100), 1);
    // One sample beyond a full second already counts as a second one.
    e.end += 1;
    EXPECT_EQ(TitleLengthSeconds(e, 44100), 2);
    e.end = e.start;
    EXPECT_EQ(TitleLengthSeconds(e, 44100), 0);
}

TEST(TitleLength, TheLargestLengthKeepsBothEndsWithinRange)
{
    PlayListEntry e {};
    e.start = 441000;
    e.end = e.start + 44100;
    e.sourceStart = 88200;
    e.sourceEnd = e.sourceStart + 44100;
    // The object's start is the tighter bound here: from the smaller sourceStart 48693 seconds
    // would fit, from start only 48685.
    SetTitleLengthSeconds(e, INT32_MAX, 44100);
    // (2147483647 - 441000) / 44100 = 48685 whole seconds fit after the start.
    EXPECT_EQ(MaxTitleSeconds(e, 44100), 48685);
    // Widened first, so that an end that had wrapped round would give a wrong difference instead
    // of overflowing the subtraction.
    EXPECT_EQ(int64_t(e.end) - e.start, int64_t(48685) * 44100);
    EXPECT_EQ(int64_t(e.sourceEnd) - e.sourceStart, int64_t(48685) * 44100);
    EXPECT_GT(e.end, e.start);
    EXPECT_GT(e.sourceEnd, e.sourceStart);
    // Zero is raised to one second, so a set length does not leave the title empty.
    SetTitleLengthSeconds(e, 0, 44100);
    EXPECT_EQ(e.end - e.start, 44100);
}

} // namespace
} // namespace vistrel::testing
