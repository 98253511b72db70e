/*
 * Checks the string table from three sides: the shipped text files, the copies embedded in the
 * program, and the parser on small made-up inputs. The shipped files are read from the source
 * tree, compared byte for byte with the embedded ones, and decoded a second time by Python to
 * confirm what the look-up returns. The parser tests fill their own local tables, so they do not
 * depend on the shipped texts.
 */
#include "platform/testing/TestPaths.h"
#include "resources/StringTable.h"
#include "platform/testing/TestMain.h"
#include "resources/EmbeddedStrings.h"
#include "resources/StringTableParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// The path is fixed when the test is compiled, so the source tree must still be there when it
// runs.
std::filesystem::path StringsFolder()
{
    return std::filesystem::path(VISTREL_SOURCE_DIR) / "resources" / "strings";
}

// The .txt files in sorted order. directory_iterator promises no order, and the comparison with
// the embedded list depends on one.
std::vector<std::filesystem::path> ShippedFiles()
{
    std::vector<std::filesystem::path> files;
    for (const auto& item : std::filesystem::directory_iterator(StringsFolder())) {
        if (item.path().extension() == ".txt")
            files.push_back(item.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Binary mode keeps line endings as they are, which the byte comparison needs. A file that cannot
// be opened reads as empty.
std::string ReadWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Two lower-case digits per byte, the form Python's hex() prints. The bytes are taken as unsigned
// because a negative char would index outside the digits: 0xC3 gives "c3".
std::string Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

} // namespace

// All files go into one table, so an id used in two different files is reported as well. Errors
// are added as failures without stopping, to show the whole list in one run.
TEST(StringTable, EveryShippedFileParsesAndIsEmbedded)
{
    std::vector<std::filesystem::path> const files = ShippedFiles();
    ASSERT_FALSE(files.empty());
    res::StringTableMap table;
    for (const auto& path : files) {
        for (const res::StringTableError& error : res::ParseStringFile(path.string(), ReadWhole(path), table))
            ADD_FAILURE() << res::DescribeError(error);
    }
    std::vector<std::string> embedded;
    for (const res::EmbeddedFile& file : res::EmbeddedStringFiles()) {
        embedded.push_back(file.name);
        // Embedded names carry a "strings/" prefix, so the bare file name is what is looked up in
        // the folder.
        auto const source = StringsFolder() / std::filesystem::path(file.name).filename();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.bytes), file.size), ReadWhole(source))
            << file.name << " is embedded as it is on disk";
    }
    std::vector<std::string> onDisk;
    for (const auto& path : files)
        onDisk.push_back("strings/" + path.filename().string());
    // Comparing whole lists catches a file that was added or removed on one side only, and also a
    // different order.
    EXPECT_EQ(embedded, onDisk);
}

// Needs python3 at run time. The check goes from Python's output to the table: every id it prints
// must load with the same bytes.
TEST(StringTable, TableAgreesWithPythonsReadingOfEveryFile)
{
    ASSERT_TRUE(vistrel::testing::HaveProgram("python3")) << "python3 is missing: scripts/setup installs it";
    // An independent reader: each entry's text decoded by Python's own
    // escape decoder, printed as "id xHEX" per line.
    const char* script = R"py(
import codecs, re, sys
for path in sys.argv[1:]:
    for line in open(path, 'rb').read().split(b'\n'):
        s = line.strip()
        if not s or s.startswith(b'#'):
            continue
        m = re.fullmatch(rb'(\d+)[ \t]+"(.*)"', s)
        print(int(m.group(1)), 'x' + codecs.escape_decode(m.group(2))[0].hex())
)py";
    // With -c, the arguments after the script become sys.argv[1:], the list of files it walks.
    std::vector<std::string> args = { "python3", "-c", script };
    for (const auto& path : ShippedFiles())
        args.push_back(path.string());
    std::string out;
    // A line the script's pattern does not match makes it raise an exception, so the exit code is
    // not 0 and the test stops here.
    ASSERT_EQ(vistrel::testing::RunProgram(args, &out), 0);
    std::istringstream lines(out);
    uint32_t id = 0;
    std::string hex;
    int count = 0;
    while (lines >> id) {
        // The leading x keeps the field from being blank: an empty text prints as "10 x". Without
        // it, this read would take the next line's id as the text.
        lines >> hex;
        ASSERT_FALSE(hex.empty());
        hex.erase(0, 1);
        std::optional<std::string> text = res::LoadString(id);
        ASSERT_TRUE(text.has_value()) << id;
        EXPECT_EQ(Hex(*text), hex) << "id " << id;
        ++count;
    }
    // Guards against passing with nothing compared.
    EXPECT_GT(count, 0);
}

// Id 4711 stands for a missing one and must stay unused in the shipped files. LoadString reports
// it as nullopt, while StringOrError makes a substitute text and names the id on stderr.
TEST(StringTable, KnownTextsAndMissingIds)
{
    EXPECT_EQ(res::LoadString(1800), "Cannot open file\n %s\n");
    EXPECT_EQ(res::LoadString(1969), "Error while renaming\n%s in %s !\nReason: File  %s \nalready exist !");
    EXPECT_EQ(res::LoadString(1852), "Load slideshow...");
    EXPECT_EQ(res::LoadString(4711), std::nullopt);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(res::StringOrError(4711), "Error #4711");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("4711"), std::string::npos);
    EXPECT_EQ(res::StringOrError(1855), "Import project");
}

// One line of a string file and its expected result. Lines that should parse use id 10, the one
// the test looks up.
struct LineCase {
    const char* name;
    const char* line;
    const char* text; ///< null: the line is an error
};
// Test names show the case's name, not the bytes of the record.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// The names become parts of test names, so they must be unique and made of letters, digits or
// underscores. IdTooLarge is 2^32, one more than 32 bits hold. In the UTF-8 cases, B0 is a
// continuation byte without a lead, and C0 AF is a two-byte spelling of "/", which fits in one.
const LineCase kLineCases[] = {
    { "Plain", "10 \"Hello\"", "Hello" },
    { "LeadingAndTrailingBlanks", " \t10\t \"Hello\"  \t", "Hello" },
    { "Empty", "10 \"\"", "" },
    { "Escapes", R"(10 "a\nb\tc\rd\"e\\f\'g")", "a\nb\tc\rd\"e\\f'g" },
    { "HexEscapeUtf8", R"(10 "\xC2\xB0C")", "\u00B0C" },
    { "RawUtf8", "10 \"Gr\u00FC\u00DFe\"", "Gr\u00FC\u00DFe" },
    { "PercentKept", "10 \"%s: %ld\"", "%s: %ld" },
    { "CarriageReturnEnding", "10 \"Hello\"\r", "Hello" },
    { "NoId", "\"Hello\"", nullptr },
    { "IdTooLarge", "4294967296 \"Hello\"", nullptr },
    { "NoBlankAfterId", "10\"Hello\"", nullptr },
    { "NoQuotes", "10 Hello", nullptr },
    { "MissingClosingQuote", "10 \"Hello", nullptr },
    { "TextAfterQuote", "10 \"Hello\" x", nullptr },
    { "UnknownEscape", R"(10 "a\qb")", nullptr },
    { "HexEscapeOneDigit", R"(10 "\x4")", nullptr },
    { "BackslashAtEnd", "10 \"a\\", nullptr },
    { "InvalidUtf8", R"(10 "\xB0")", nullptr },
    { "OverlongUtf8", R"(10 "\xC0\xAF")", nullptr },
};

class StringLine : public ::testing::TestWithParam<LineCase> { };

TEST_P(StringLine, DecodesOrReportsTheLine)
{
    const LineCase& c = GetParam();
    res::StringTableMap table;
    std::string const fileText = std::string("# comment\n\n") + c.line + "\n";
    std::vector<res::StringTableError> errors = res::ParseStringFile("strings/test.txt", fileText, table);
    if (c.text) {
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : res::DescribeError(errors[0]));
        ASSERT_EQ(table.count(10), 1u);
        EXPECT_EQ(table[10].text, c.text);
        EXPECT_EQ(table[10].line, 3);
    } else {
        // A bad line gives exactly one error and leaves no partial entry behind.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].file, "strings/test.txt");
        EXPECT_EQ(errors[0].line, 3);
        EXPECT_TRUE(table.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(StringTable, StringLine, ::testing::ValuesIn(kLineCases),
    [](const auto& info) { return std::string(info.param.name); });

// Both calls share one table, where the first entry keeps its file and line for the message. Id 3
// is still stored, so a duplicate does not discard the rest of its file.
TEST(StringTable, DuplicateIdIsReportedWithBothPlacesAndTheFirstKept)
{
    res::StringTableMap table;
    EXPECT_TRUE(res::ParseStringFile("strings/a.txt", "1 \"first\"\n2 \"two\"\n", table).empty());
    std::vector<res::StringTableError> errors
        = res::ParseStringFile("strings/b.txt", "3 \"three\"\n# note\n1 \"again\"\n", table);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(res::DescribeError(errors[0]), "strings/b.txt:3: id 1 is already defined at strings/a.txt:1");
    EXPECT_EQ(table[1].text, "first");
    EXPECT_EQ(table[3].text, "three");
}
