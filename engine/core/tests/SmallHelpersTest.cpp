/*
 * Tests the mapping from command numbers to mode bits, the decimal parser and the two exception
 * classes. One parameterised test runs the parser's table; the digit limit and the null text are
 * tested apart from it. The exception tests cover the throw by pointer, which makes the catcher
 * the owner, and creation through the runtime class.
 */
#include "engine/core/SmallHelpers.h"

#include "engine/core/Exceptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vistrel {
namespace {

    TEST(SmallHelpers, MouseModeCommandsGiveTheirModeBits)
    {
        struct Case {
            int command;
            uint32_t bits;
        };
        // 488 shares 0x40000 with 0 and 481, so the last three rows also fix the result for two
        // numbers below the run 482 to 489.
        const Case cases[] = {
            { 482, 0x402 },
            { 483, 0x2 },
            { 484, 0x4 },
            { 485, 0x4002 },
            { 486, 0x2002 },
            { 487, 0x8002 },
            { 489, 0x80002 },
            { 488, 0x40000 },
            { 0, 0x40000 },
            { 481, 0x40000 },
        };
        for (const Case& c : cases)
            EXPECT_EQ(MouseModeFromCommand(c.command), c.bits) << c.command;
    }

    struct DecimalCase {
        // Becomes part of the test's name, so it must be unique in the table and hold only
        // letters, digits and underscores.
        const char* name;
        const char* text;
        bool valid;
        double value;
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const DecimalCase& c, std::ostream* os) { *os << c.name; }
    // A comma is dropped, not taken for a point, so "+1,5 dB" gives 15. A tab is dropped too, but
    // a line feed or character 31 makes the text invalid even after good digits.
    const DecimalCase kDecimalCases[] = {
        { "MinusZeroPointFive", "-0.5", true, -0.5 },
        { "LeadingZeros", "007", true, 7.0 },
        { "PointTwoFive", ".25", true, 0.25 },
        { "BlankBetweenDigits", "1 2.5", true, 12.5 },
        { "Zero", "0", true, 0.0 },
        { "LettersAndSignsIgnored", "+1,5 dB", true, 15.0 },
        { "TabIgnored", "\t3", true, 3.0 },
        { "MinusAfterDigitsIgnored", "5-", true, 5.0 },
        { "SecondPointIgnored", "1.2.5", true, 1.25 },
        { "NoDigits", "abc", false, 0.0 },
        { "Empty", "", false, 0.0 },
        { "OnlyPoint", "-.", false, 0.0 },
        { "LineFeed", "12\n", false, 0.0 },
        { "ControlCharacter31", "1\x1f", false, 0.0 },
    };

    class ParseDecimalTable : public ::testing::TestWithParam<DecimalCase> { };

    TEST_P(ParseDecimalTable, ReadsTheValueOrLeavesTheResult)
    {
        const DecimalCase& c = GetParam();
        // No row expects 99, so a parser that wrote the result before rejecting a text would be
        // caught.
        double result = 99.0;
        EXPECT_EQ(ParseDecimal(c.text, result), c.valid);
        EXPECT_DOUBLE_EQ(result, c.valid ? c.value : 99.0);
    }

    INSTANTIATE_TEST_SUITE_P(SmallHelpers, ParseDecimalTable, ::testing::ValuesIn(kDecimalCases),
        [](const auto& info) { return std::string(info.param.name); });

    TEST(SmallHelpers, ParseDecimalIgnoresDigitsBeyondThirtyTwo)
    {
        std::string const digits32 = "12345678901234567890123456789012";
        double kept = 0.0;
        double longer = 0.0;
        ASSERT_TRUE(ParseDecimal(digits32.c_str(), kept));
        ASSERT_TRUE(ParseDecimal((digits32 + "9999").c_str(), longer));
        // The surplus digits must not raise the magnitude either: counting all 36 would give about
        // 1.2e35 instead of 1.2e31.
        EXPECT_EQ(longer, kept);
        ASSERT_TRUE(ParseDecimal(("0." + digits32).c_str(), kept));
        ASSERT_TRUE(ParseDecimal(("0." + digits32 + "9999").c_str(), longer));
        EXPECT_EQ(longer, kept);
        // The equality above would also hold for two equally wrong results, so the value itself is
        // checked here.
        EXPECT_NEAR(kept, 0.123456789012345678, 1e-15);
    }

    TEST(SmallHelpers, ParseDecimalOfNoTextIsInvalid)
    {
        double result = 1.0;
        EXPECT_FALSE(ParseDecimal(nullptr, result));
        EXPECT_EQ(result, 1.0);
    }

    TEST(Exceptions, IndexErrorIsThrownAsAPointerTheCatcherDeletes)
    {
        try {
            ThrowIndexOutOfRange();
            FAIL() << "nothing thrown";
        } catch (CException* thrown) {
            // Owned before the checks, so that the object is freed however this block is left.
            std::unique_ptr<CException> owned(thrown);
            EXPECT_NE(dynamic_cast<CIndexOutOfRangeException*>(thrown), nullptr);
            EXPECT_STREQ(thrown->GetRuntimeClass()->m_lpszClassName, "CIndexOutOfRangeException");
        }
    }

    TEST(Exceptions, BothClassesCanBeCreatedFromTheirRuntimeClass)
    {
        std::unique_ptr<CException> index(
            CIndexOutOfRangeException::classCIndexOutOfRangeException.CreateObject());
        std::unique_ptr<CException> unknown(CUnknownException::classCUnknownException.CreateObject());
        EXPECT_EQ(index->GetRuntimeClass(), &CIndexOutOfRangeException::classCIndexOutOfRangeException);
        EXPECT_EQ(unknown->GetRuntimeClass(), &CUnknownException::classCUnknownException);
        EXPECT_NE(dynamic_cast<CUnknownException*>(unknown.get()), nullptr);
    }

} // namespace
} // namespace vistrel
