/*
 * Checks the text helpers: telling UTF-8 from Windows-1252 and decoding it, copying text into
 * fixed-size fields, and reading hex digits. Decoding is tried on a table of whole texts and then
 * on the single bytes from 0x80 up, with python's codec as the reference. Both decoding tests
 * compare through Hex, so a failure shows the bytes instead of unprintable text.
 */
#include "platform/Text.h"

#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include <cstdio>
#include <sstream>
#include <string>

namespace vistrel {
namespace {

    std::string Hex(std::string_view bytes)
    {
        std::string out;
        // Two digits and the closing zero that snprintf writes.
        char digits[3];
        // The unsigned type matters: where char is signed, 0xE9 would widen to ffffffe9 and be cut
        // to "ff" by the small buffer.
        for (unsigned char c : bytes) {
            std::snprintf(digits, sizeof digits, "%02x", c);
            out += digits;
        }
        return out;
    }

    struct TextCase {
        const char* name;
        std::string bytes;
        // Whether the bytes are valid UTF-8 as they stand; if so, `decoded` equals `bytes`.
        bool valid;
        std::string decoded;
    };

    // GoogleTest finds this by argument-dependent lookup and prints the name of the row in place
    // of its raw contents.
    void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

    // In the rows marked false each byte is decoded on its own. The cut "\xE2\x82" becomes U+00E2
    // and U+201A, written as C3 A2 and E2 80 9A.
    const TextCase kCases[] = {
        { "Empty", "", true, "" },
        { "Ascii", "Track 1", true, "Track 1" },
        { "Utf8Kept", "Caf\xC3\xA9 \xE2\x82\xAC", true, "Caf\xC3\xA9 \xE2\x82\xAC" },
        { "FourByteFormKept", "\xF0\x9F\x8E\xB5", true, "\xF0\x9F\x8E\xB5" },
        { "LastCodePointKept", "\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF" },
        { "ZeroByteKept", std::string("a\0b", 3), true, std::string("a\0b", 3) },
        { "Latin1Letter", "Caf\xE9", false, "Caf\xC3\xA9" },
        { "EuroAndQuotes", "\x80 \x93x\x94", false, "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D" },
        // One bad byte makes the whole text Windows-1252, the good UTF-8 too.
        { "MixedTakenWhole", "\xC3\xA9\xE9", false, "\xC3\x83\xC2\xA9\xC3\xA9" },
        { "CutSequence", "\xE2\x82", false, "\xC3\xA2\xE2\x80\x9A" },
        { "OverlongSlash", "\xC0\xAF", false, "\xC3\x80\xC2\xAF" },
        { "Surrogate", "\xED\xA0\x80", false, "\xC3\xAD\xC2\xA0\xE2\x82\xAC" },
        { "PastLastCodePoint", "\xF4\x90\x80\x80", false, "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC" },
        { "StrayContinuation", "\xBF", false, "\xC2\xBF" },
        { "UndefinedByteKeptAsControl", "\x81", false, "\xC2\x81" },
    };

    class FileText : public ::testing::TestWithParam<TextCase> { };

    TEST_P(FileText, KeepsUtf8ElseDecodesWindows1252)
    {
        const TextCase& c = GetParam();
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
        EXPECT_EQ(Hex(DecodeFileText(c.bytes)), Hex(c.decoded));
    }

    INSTANTIATE_TEST_SUITE_P(Text, FileText, ::testing::ValuesIn(kCases),
        [](const auto& info) { return std::string(info.param.name); });

    // Every byte from 0x80 on, alone (never valid UTF-8), against python's
    // cp1252 codec; the five bytes it leaves undefined become C1 controls.
    TEST(Text, HighBytesMatchPythonsCodePage1252)
    {
        ASSERT_TRUE(testing::HaveProgram("python3")) << "python3 is needed: scripts/setup installs it";
        std::string table;
        ASSERT_EQ(
            testing::RunProgram({ "python3", "-c",
                                    "for b in range(0x80, 0x100):\n"
                                    "    try:\n"
                                    "        s = bytes([b]).decode('cp1252')\n"
                                    "    except UnicodeDecodeError:\n"
                                    "        s = None\n"
                                    "    print('%02x %s' % (b, s.encode('utf-8').hex() if s else '-'))\n" },
                &table),
            0);
        std::istringstream lines(table);
        int byte = 0;
        std::string want;
        int count = 0;
        int undefined = 0;
        // A line reads like "80 e282ac". std::hex makes the first column a hex number, while the
        // second stays text to be compared with Hex's output.
        while (lines >> std::hex >> byte >> want) {
            std::string const got = Hex(DecodeFileText(std::string(1, char(byte))));
            if (want == "-") {
                ++undefined;
                // Code points U+0080 to U+00BF are encoded as C2 followed by the byte of the same
                // value, so 0x81 gives C2 81.
                EXPECT_EQ(got, Hex(std::string { char(0xC2), char(byte) })) << "byte " << byte;
            } else {
                EXPECT_EQ(got, want) << "byte " << byte;
            }
            ++count;
        }
        // Without this count, empty or shortened output from python would end the loop early and
        // pass.
        EXPECT_EQ(count, 128);
        EXPECT_EQ(undefined, 5);
    }

    TEST(TextField, CutsOnACharacterBoundaryAndZeroFillsTheRest)
    {
        // "aé€" is 61 C3A9 E282AC: 6 bytes, sequences of 1, 2 and 3.
        struct Case {
            size_t fieldBytes;
            const char* want;
        };
        const Case cases[] = {
            { 7, "a\xC3\xA9\xE2\x82\xAC" }, // everything fits with its zero
            { 6, "a\xC3\xA9" }, // the euro sign would lose its last byte
            { 3, "a" }, // the e-acute would lose its last byte
            { 1, "" }, // room for the zero only
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.fieldBytes);
            char field[8];
            // The filler makes both faults visible: a byte of the field left unzeroed, and a write
            // beyond it. The largest field is 7 bytes, which leaves the eighth as a guard.
            std::memset(field, 'x', sizeof field);
            CopyTextField(field, c.fieldBytes, "a\xC3\xA9\xE2\x82\xAC");
            EXPECT_STREQ(field, c.want);
            // Starts at the text's own closing zero: with 3 bytes and "a", bytes 1 and 2 must be
            // zero.
            for (size_t k = std::strlen(c.want); k < c.fieldBytes; ++k)
                EXPECT_EQ(field[k], '\0') << "byte " << k;
            EXPECT_EQ(field[c.fieldBytes], 'x') << "nothing is written past the field";
        }
    }

TEST(HexDigitValue, DigitsOfEitherCaseHaveTheirValuesAndAllElseIsMinusOne)
{
    // The rejected characters include the direct neighbours of the digit ranges in ASCII, such as
    // '/' before '0' and ':' after '9', where a range check off by one would show.
    const std::pair<char, int> cases[] = { { '0', 0 }, { '9', 9 }, { 'A', 10 }, { 'F', 15 }, { 'a', 10 }, { 'f', 15 },
        { 'G', -1 }, { 'g', -1 }, { '/', -1 }, { ':', -1 }, { '@', -1 }, { '`', -1 }, { ' ', -1 }, { '\0', -1 } };
    // The failure message gives the character's code, since a zero or a blank would not be
    // readable.
    for (const auto& [c, value] : cases)
        EXPECT_EQ(HexDigitValue(c), value) << int(c);
}

} // namespace
} // namespace vistrel
