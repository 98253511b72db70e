/*
 * Runs GetTextLine over a table of texts, line numbers and buffer sizes, one test a row.
 */
#include "platform/ui/TextLines.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

struct LineCase {
    const char* name;
    std::string text;
    int line;
    // Counts the closing zero as well: a buffer of 4 leaves room for "abc". The unit is
    // characters, not bytes, so 3 keeps "äö", which is four bytes of UTF-8.
    size_t buffer;
    std::string want;
};

const LineCase kLineCases[] = {
    { "FirstOfTwo", "Volume\n-6 dB", 0, 512, "Volume" },
    { "SecondOfTwo", "Volume\n-6 dB", 1, 512, "-6 dB" },
    { "PastTheLast", "Volume\n-6 dB", 2, 512, "" },
    { "EmptyMiddle", "a\n\nc", 1, 512, "" },
    { "BreakWithReturn", "a\r\nb", 0, 512, "a" },
    { "TrailingBreakGivesEmptyLine", "a\n", 1, 512, "" },
    { "CutToTheBuffer", "abcdef", 0, 4, "abc" },
    { "CutCountsCharacters", "äöüß", 0, 3, "äö" },
    { "NoBuffer", "abc", 0, 0, "" },
    { "NegativeLine", "abc", -1, 512, "" },
};

class GetTextLineTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(GetTextLineTable, GivesTheLineCutToTheBuffer)
{
    const LineCase& c = GetParam();
    EXPECT_EQ(GetTextLine(c.text, c.line, c.buffer), c.want);
}

// The row's name becomes part of the test's name, so it must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(TextLines, GetTextLineTable, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ui
