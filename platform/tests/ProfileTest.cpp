/*
 * Checks the INI functions that read strings, integers and lists, and the one that writes,
 * replaces and deletes entries. Most checks are tables: a row holds the file's text, the arguments
 * and the expected result, and one parameterised body writes the file into its own temporary
 * folder, makes the call and compares bytes. Single tests cover what a row cannot express, such as
 * a write that fails halfway, permissions and bare file names. The last two exchange files with
 * crudini and Python's configparser, so that the format is not judged by our own reader alone.
 */
#include "platform/win/Profile.h"

#include "platform/ProgramFolder.h"
#include "platform/testing/TestMain.h"
#include "platform/tests/FileText.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

using namespace win;
using vistrel::testing::HaveProgram;
using vistrel::testing::RunProgram;
using vistrel::testing::ReadText;
using vistrel::testing::TempDir;

namespace {

// Binary mode keeps the bytes as given, which the rows on CRLF, byte order marks and Windows-1252
// depend on.
void WriteText(const std::filesystem::path& path, std::string_view text)
{
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the function under test opens it.
    std::ofstream(path, std::ios::binary) << text;
}

// The result ends at the first zero byte, so this helper suits single values and not lists. The
// length the function reports goes out through `returned`, to be checked apart from the text.
std::string GetString(const char* section, const char* key, const char* def, const std::string& file,
                      DWORD size = 512, DWORD* returned = nullptr)
{
    std::vector<char> buffer(size + 1, 'X');
    DWORD n = GetPrivateProfileString(section, key, def, buffer.data(), size, file.c_str());
    if (returned)
        *returned = n;
    return std::string(buffer.data());
}

// GoogleTest wants each name to be unique within its table and made of letters, digits and
// underscores, so a new row must keep to that.
template<typename Case>
std::string RowName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// --- Reading a value -------------------------------------------------------

struct ReadCase {
    const char* name;
    const char* content;  // null: no file at all
    const char* section;
    const char* key;
    // May be null, which must act as an empty default.
    const char* def;
    std::string want;
};

// GoogleTest finds this by argument-dependent lookup when it describes a parameter. Without it,
// the struct would be shown as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// Expected values are UTF-8 whatever the file holds. In the Windows-1252 row, E9 becomes two
// bytes, 80 three and 9F two, so the seven characters of "Café €Ÿ" must be reported as 11 bytes.
// Where sections repeat, names that differ only in case count as the same section, and only the
// first one is searched.
const ReadCase kReadCases[] = {
    { "KeyIsFound", "[Main]\nWidth=640\n", "Main", "Width", "d", "640" },
    { "SectionAndKeyIgnoreCase", "[MAIN]\nwIdTh=640\n", "main", "WIDTH", "d", "640" },
    { "NonAsciiNamesIgnoreCase", "[Über]\nÄnderung=ja\n", "über", "äNDERUNG", "d", "ja" },
    { "BlanksAroundEverythingTrimmed", "  [ Main ]  \n  Width  =   640  \n", "Main", "Width", "d", "640" },
    { "BlanksAroundArgumentsTrimmed", "[Main]\nWidth=640\n", " Main ", " Width\t", "d", "640" },
    { "DoubleQuotesRemoved", "[A]\nt=\"  Hello  \"\n", "A", "t", "d", "  Hello  " },
    { "SingleQuotesRemoved", "[A]\nt='x'\n", "A", "t", "d", "x" },
    { "OnlyOnePairOfQuotesRemoved", "[A]\nt=\"\"x\"\"\n", "A", "t", "d", "\"x\"" },
    { "UnmatchedQuoteKept", "[A]\nt=\"x\n", "A", "t", "d", "\"x" },
    { "ValueMayHoldEqualsSigns", "[A]\nt=a=b\n", "A", "t", "d", "a=b" },
    { "EmptyValueIsNotMissing", "[A]\nt=\n", "A", "t", "d", "" },
    { "MissingKeyGivesDefault", "[A]\nt=1\n", "A", "u", "dflt", "dflt" },
    { "MissingSectionGivesDefault", "[A]\nt=1\n", "B", "t", "dflt", "dflt" },
    { "MissingFileGivesDefault", nullptr, "A", "t", "dflt", "dflt" },
    { "DefaultLosesTrailingBlanks", "", "A", "t", "  abc  ", "  abc" },
    { "NullDefaultIsEmpty", "", "A", "t", nullptr, "" },
    { "KeyOfAnotherSectionNotSeen", "[A]\nx=1\n[B]\ny=2\n", "B", "x", "d", "d" },
    { "FirstOfRepeatedKeysWins", "[A]\nx=1\nx=2\n", "A", "x", "d", "1" },
    { "FirstOfRepeatedSectionsWins", "[A]\nx=1\n[B]\n[a]\nx=2\n", "A", "x", "d", "1" },
    { "CommentedKeyIsNoKey", "[A]\n;x=1\n# x=2\n", "A", "x", "d", "d" },
    { "KeyBeforeAnySectionNotSeen", "x=1\n[A]\n", "A", "x", "d", "d" },
    { "CrLfLineEnds", "[A]\r\nx=1\r\n", "A", "x", "d", "1" },
    { "Utf8Kept", "[A]\nName=Café ✓\n", "A", "Name", "d", "Café ✓" },
    { "Windows1252Converted", "[A]\nName=Caf\xE9 \x80\x9F\n", "A", "Name", "d", "Café €Ÿ" },
    { "ByteOrderMarkSkipped", "\xEF\xBB\xBF[A]\nx=1\n", "A", "x", "d", "1" },
};

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

// The buffer of 512 bytes is larger than any row needs, so nothing is cut here. The returned
// length leaves out the terminating zero and is checked for defaults too: "  abc  " must give 5.
TEST_P(ProfileRead, GivesTheValueOrTheDefault)
{
    const ReadCase& c = GetParam();
    TempDir dir;
    auto file = dir / "t.ini";
    if (c.content)
        WriteText(file, c.content);
    DWORD n = 0;
    EXPECT_EQ(GetString(c.section, c.key, c.def, file.string(), 512, &n), c.want);
    EXPECT_EQ(n, c.want.size());
}
INSTANTIATE_TEST_SUITE_P(Profile, ProfileRead, ::testing::ValuesIn(kReadCases), RowName<ReadCase>);

// --- Reading an integer ----------------------------------------------------

struct IntCase {
    const char* name;
    const char* line;  // null: no key
    int def;
    // Unsigned, so negative numbers and negative defaults are expected in wrapped form.
    UINT want;
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << c.name; }

// An empty value counts as missing and gives the default 5, while text without a leading number
// gives 0. Overflow wraps instead of stopping at the maximum: 4294967297 is 2^32 + 1 and gives 1.
const IntCase kIntCases[] = {
    { "Decimal", "n=42", 5, 42 },
    { "LeadingDigitsOnly", "n=42abc", 5, 42 },
    { "Negative", "n=-7", 5, UINT(-7) },
    { "PlusSign", "n=+7", 5, 7 },
    { "Hex", "n=0x1F", 5, 31 },
    { "HexPrefixWithoutDigits", "n=0xg", 5, 0 },
    { "NotANumber", "n=abc", 5, 0 },
    { "SignAlone", "n=-", 5, 0 },
    { "EmptyGivesDefault", "n=", 5, 5 },
    { "MissingGivesDefault", nullptr, -3, UINT(-3) },
    { "QuotedNumber", "n=\"12\"", 5, 12 },
    { "BlanksTrimmed", "n =   12  ", 5, 12 },
    { "WrapsAt32Bits", "n=4294967297", 5, 1 },
};

class ProfileInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(ProfileInt, TakesTheLeadingNumber)
{
    const IntCase& c = GetParam();
    TempDir dir;
    auto file = dir / "t.ini";
    // A row without a line still gets the section with another key in it, so it tests a missing
    // key and not a missing section. The call below asks for "s" and "N", so each row also relies
    // on names ignoring case.
    WriteText(file, std::string("[S]\n") + (c.line ? c.line : "other=1") + "\n");
    EXPECT_EQ(GetPrivateProfileInt("s", "N", c.def, file.c_str()), c.want);
}
INSTANTIATE_TEST_SUITE_P(Profile, ProfileInt, ::testing::ValuesIn(kIntCases), RowName<IntCase>);

// --- Lists and truncation --------------------------------------------------

enum class ListKind { Sections, Keys, Entries };

struct ListCase {
    const char* name;
    ListKind kind;
    const char* section;
    DWORD size;
    std::string want;  // the whole buffer of `size` bytes, or its start up to the double zero
    // A list that fits counts each name with its own zero but not the final extra zero: "One" and
    // "Two" give 4 + 4 = 8. A list that is cut gives size - 2.
    DWORD wantReturn;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

using namespace std::string_literals;

// The second [one] matches the first but for case, so it must be neither listed again nor have its
// z=9 merged in. The comment and the line without an equals sign must not appear in lists either.
const char kListFile[] = "[One]\na = 1\nbee=\"2\"\n; c=3\nno equals sign\n[Two]\n[one]\nz=9\n";

// The s suffix keeps the zeros inside the literals; a plain C string would end at the first.
// Entries lose the blanks around the equals sign but keep their quotes. Cut to 8 bytes, they are
// "a=1" and its zero (4), "be" (2) and two closing zeros, so 6 is returned. "One" and "Two" need
// exactly 9 bytes, so size 9 is not a cut.
const ListCase kListCases[] = {
    { "SectionNamesOnceEach", ListKind::Sections, nullptr, 64, "One\0Two\0\0"s, 8 },
    { "KeysOfFirstSection", ListKind::Keys, "ONE", 64, "a\0bee\0\0"s, 6 },
    { "KeysOfMissingSection", ListKind::Keys, "Nine", 64, "\0"s, 0 },
    { "SectionEntries", ListKind::Entries, "one", 64, "a=1\0bee=\"2\"\0\0"s, 12 },
    { "SectionNamesCut", ListKind::Sections, nullptr, 6, "One\0\0\0"s, 4 },
    { "KeysCutInsideAName", ListKind::Keys, "One", 5, "a\0b\0\0"s, 3 },
    { "SectionEntriesCut", ListKind::Entries, "One", 8, "a=1\0be\0\0"s, 6 },
    { "ListFitsExactly", ListKind::Sections, nullptr, 9, "One\0Two\0\0"s, 8 },
};

class ProfileList : public ::testing::TestWithParam<ListCase> {};

// A null section asks for section names, whatever the key is, and a null key asks for the keys of
// a section. The default "d" must not turn up when the section is missing: that list is empty.
TEST_P(ProfileList, ListsNamesEachZeroTerminated)
{
    const ListCase& c = GetParam();
    TempDir dir;
    auto file = dir / "t.ini";
    WriteText(file, kListFile);
    // Filled with X so that the zeros compared below must have been written by the call. Bytes
    // after the expected text are not compared.
    std::string buffer(c.size, 'X');
    char* out = buffer.data();
    DWORD n = c.kind == ListKind::Sections ? GetPrivateProfileString(nullptr, "ignored", "d", out, c.size, file.c_str())
        : c.kind == ListKind::Keys         ? GetPrivateProfileString(c.section, nullptr, "d", out, c.size, file.c_str())
                                           : GetPrivateProfileSection(c.section, out, c.size, file.c_str());
    EXPECT_EQ(n, c.wantReturn);
    EXPECT_EQ(buffer.substr(0, c.want.size()), c.want);
}
INSTANTIATE_TEST_SUITE_P(Profile, ProfileList, ::testing::ValuesIn(kListCases), RowName<ListCase>);

struct ProfileCutCase {
    const char* name;
    const char* value;
    DWORD size;
    std::string want;
};

void PrintTo(const ProfileCutCase& c, std::ostream* os) { *os << c.name; }

// A cut must not split a UTF-8 character. "aé" takes 3 bytes and its zero a fourth; size 3 leaves
// room for "a" and half of "é", so only "a" is kept and 1 is returned.
const ProfileCutCase kProfileCutCases[] = {
    { "Fits", "abcdef", 7, "abcdef" },
    { "CutToSizeLessOne", "abcdef", 4, "abc" },
    { "SizeOneGivesEmpty", "abcdef", 1, "" },
    { "CutBeforeASplitCharacter", "aé", 3, "a" },
    { "DefaultCutToo", nullptr, 3, "de" },
};

class ProfileCut : public ::testing::TestWithParam<ProfileCutCase> {};

TEST_P(ProfileCut, ValueIsCutToTheBuffer)
{
    const ProfileCutCase& c = GetParam();
    TempDir dir;
    auto file = dir / "t.ini";
    // Without a value the file is empty, so the text that gets cut is the default, "default".
    WriteText(file, c.value ? "[A]\nv="s + c.value + "\n" : "");
    DWORD n = 0;
    EXPECT_EQ(GetString("A", "v", "default", file.string(), c.size, &n), c.want);
    EXPECT_EQ(n, c.want.size());
}
INSTANTIATE_TEST_SUITE_P(Profile, ProfileCut, ::testing::ValuesIn(kProfileCutCases), RowName<ProfileCutCase>);

// With size 0 there is no room even for a terminating zero, so nothing may be written. The check
// of `c` at the end covers both the single value and the list of sections.
TEST(Profile, ZeroSizedBufferIsLeftAlone)
{
    TempDir dir;
    auto file = dir / "t.ini";
    WriteText(file, "[A]\nv=1\n");
    char c = 'X';
    EXPECT_EQ(GetPrivateProfileString("A", "v", "", &c, 0, file.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "", &c, 0, file.c_str()), 0u);
    EXPECT_EQ(c, 'X');
}

// --- Writing ---------------------------------------------------------------

struct WriteCase {
    const char* name;
    const char* before;  // null: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;  // null: still no file
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

// A replacement changes only the value's text, so "  x = 1" becomes "  x = 5" with its blanks
// kept. A new key goes before the blank lines that end its section. Deleting is wider than
// reading: it removes every copy of a key in the section, or every section of that name, though a
// read sees just the first. A missing final line end shows that a call with nothing to change
// leaves the bytes alone.
const WriteCase kWriteCases[] = {
    { "NewFile", nullptr, "A", "x", "1", "[A]\nx=1\n" },
    { "ReplaceKeepsOtherLinesAndComments", "; top\n[A]\n  x = 1\n; about y\ny=2\nstray line\n\n[B]\nx=3\n", "a", "X",
      "5", "; top\n[A]\n  x = 5\n; about y\ny=2\nstray line\n\n[B]\nx=3\n" },
    { "ReplaceKeepsSpellingOfKey", "[Main]\nWidth=1\n", "MAIN", "width", "2", "[Main]\nWidth=2\n" },
    { "NewKeyAtEndOfItsSection", "[A]\nx=1\n\n[B]\nz=3\n", "A", "y", "2", "[A]\nx=1\ny=2\n\n[B]\nz=3\n" },
    { "NewKeyInEmptySection", "[A]\n[B]\n", "a", "k", "v", "[A]\nk=v\n[B]\n" },
    { "NewSectionAtEndOfFile", "; c\n[A]\nx=1\n", "B", "y", "2", "; c\n[A]\nx=1\n\n[B]\ny=2\n" },
    { "NewSectionAfterMissingFinalLineEnd", "[A]\nx=1", "B", "y", "2", "[A]\nx=1\n\n[B]\ny=2\n" },
    { "SameValueLeavesFileUntouched", "[A]\nx=1", "A", "x", "1", "[A]\nx=1" },
    { "NullValueDeletesEveryCopyOfKey", "[A]\nx=1\ny=2\nX=3\n[B]\nx=4\n", "A", "x", nullptr, "[A]\ny=2\n[B]\nx=4\n" },
    { "NullValueForMissingKeyChangesNothing", "[A]\nx=1", "A", "q", nullptr, "[A]\nx=1" },
    { "NullValueInMissingFileCreatesNone", nullptr, "A", "x", nullptr, nullptr },
    { "NullKeyDeletesSectionAndItsComments", "; top\n[A]\nx=1\n; about A\n[B]\ny=2\n[a]\nz=1\n", "A", nullptr, nullptr,
      "; top\n[B]\ny=2\n" },
    { "CrLfLineEndsKept", "[A]\r\nx=1\r\n", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n" },
    { "Windows1252RewrittenAsUtf8", "[A]\nName=Caf\xE9\n", "A", "x", "1", "[A]\nName=Café\nx=1\n" },
    { "ByteOrderMarkKept", "\xEF\xBB\xBF[A]\nx=1\n", "A", "x", "2", "\xEF\xBB\xBF[A]\nx=2\n" },
    { "ValueWrittenAsGiven", "", "A", "t", "\"a b\" ", "[A]\nt=\"a b\" \n" },
};

class ProfileWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, RewritesOnlyWhatChanges)
{
    const WriteCase& c = GetParam();
    TempDir dir;
    auto file = dir / "t.ini";
    if (c.before)
        WriteText(file, c.before);
    // Success is expected in every row, also where there is nothing to change or delete.
    EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, file.c_str()), TRUE);
    if (c.after) {
        EXPECT_EQ(ReadText(file), c.after);
    } else {
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    // The empty braces are the end iterator, so this counts the folder's entries.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), c.after ? 1 : 0)
        << "no temporary file may stay behind";
}
INSTANTIATE_TEST_SUITE_P(Profile, ProfileWrite, ::testing::ValuesIn(kWriteCases), RowName<WriteCase>);

struct RefusedCase {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// Several of these would read back as something else: "A\n[B" would open a section B, "x=y" with
// value 1 would be key x with value "y=1", and ";x" would be a comment.
const RefusedCase kRefusedCases[] = {
    { "LineBreakInValue", "A", "x", "one\ntwo" },
    { "CarriageReturnInValue", "A", "x", "one\rtwo" },
    { "LineBreakInSection", "A\n[B", "x", "1" },
    { "EqualsSignInKey", "A", "x=y", "1" },
    { "EmptyKey", "A", "  ", "1" },
    { "KeyLikeAComment", "A", ";x", "1" },
    { "NullSection", nullptr, "x", "1" },
};

class ProfileRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ProfileRefused, FailsAndLeavesTheFile)
{
    const RefusedCase& c = GetParam();
    TempDir dir;
    auto file = dir / "t.ini";
    // The file already holds section A and key x, so a write that went through in part would show
    // in the comparison.
    WriteText(file, "[A]\nx=1\n");
    EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, file.c_str()), FALSE);
    EXPECT_EQ(ReadText(file), "[A]\nx=1\n");
}
INSTANTIATE_TEST_SUITE_P(Profile, ProfileRefused, ::testing::ValuesIn(kRefusedCases), RowName<RefusedCase>);

// The missing folder must not be created on the way.
TEST(Profile, WriteIntoMissingFolderFails)
{
    TempDir dir;
    auto file = dir / "missing" / "t.ini";
    EXPECT_EQ(WritePrivateProfileString("A", "x", "1", file.c_str()), FALSE);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(Profile, FailedWriteLeavesOldFileAndNoTemporary)
{
    TempDir dir;
    auto file = dir / "t.ini";
    WriteText(file, "[A]\nx=1\n");
    // A file size limit makes the write fail halfway through, the way a full
    // disk would.
    rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write return an error that the
    // function can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, because an ordinary process could not raise the hard limit
    // again. The new text would take 507 bytes: 6 for "[A]\nx=", 500 for the value and 1 for the
    // line end.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    BOOL written = WritePrivateProfileString("A", "x", std::string(500, 'v').c_str(), file.c_str());
    // The limit holds for the whole process, so it is lifted before the checks, which may
    // themselves have to write output.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(written, FALSE);
    EXPECT_EQ(ReadText(file), "[A]\nx=1\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(Profile, RewriteKeepsPermissions)
{
    TempDir dir;
    auto file = dir / "t.ini";
    WriteText(file, "[A]\n");
    // Mode 0640 is set explicitly so that the result does not depend on the umask. A rewrite
    // through a new file would lose it unless the mode is carried over.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
                                           | std::filesystem::perms::group_read);
    ASSERT_EQ(WritePrivateProfileString("A", "x", "1", file.c_str()), TRUE);
    EXPECT_EQ(std::filesystem::status(file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
                  | std::filesystem::perms::group_read);
}

// A name without a folder is looked up in the program's folder, for writing and reading alike.
// That folder is not temporary, so the test removes its file itself.
TEST(Profile, BareFileNameLivesInProgramFolder)
{
    ASSERT_EQ(WritePrivateProfileString("Jukebox", "path", "/usr/bin/x", "bare-name.ini"), TRUE);
    EXPECT_EQ(ReadText(vistrel::ProgramFolder() / "bare-name.ini"), "[Jukebox]\npath=/usr/bin/x\n");
    EXPECT_EQ(GetString("jukebox", "PATH", "", "bare-name.ini"), "/usr/bin/x");
    std::filesystem::remove(vistrel::ProgramFolder() / "bare-name.ini");
}

// --- Against other tools ---------------------------------------------------

TEST(Profile, ReadsWhatCrudiniWrites)
{
    ASSERT_TRUE(HaveProgram("crudini")) << "crudini is needed: scripts/setup installs it";
    TempDir dir;
    std::string file = (dir / "t.ini").string();
    WriteText(file, "; settings\n[Paths]\nTemp=/tmp\n");
    // The three calls add a key to an existing section, add a new section and replace a value, in
    // that order.
    ASSERT_EQ(RunProgram({ "crudini", "--set", file, "Paths", "Projects", "/home/u/My Projects" }), 0);
    ASSERT_EQ(RunProgram({ "crudini", "--set", file, "Video", "Width", "720" }), 0);
    ASSERT_EQ(RunProgram({ "crudini", "--set", file, "Paths", "Temp", "/var/tmp" }), 0);

    EXPECT_EQ(GetString("paths", "projects", "", file), "/home/u/My Projects");
    EXPECT_EQ(GetString("Paths", "Temp", "", file), "/var/tmp");
    EXPECT_EQ(GetPrivateProfileInt("VIDEO", "width", 0, file.c_str()), 720u);

    // And crudini reads our change to its file.
    ASSERT_EQ(WritePrivateProfileString("Video", "Height", "576", file.c_str()), TRUE);
    std::string out;
    ASSERT_EQ(RunProgram({ "crudini", "--get", file, "Video", "Height" }, &out), 0);
    EXPECT_EQ(out, "576\n");
    // The comment has to survive crudini's rewrites as well as ours.
    EXPECT_NE(ReadText(file).find("; settings\n"), std::string::npos);
}

TEST(Profile, WritesWhatConfigParserReads)
{
    ASSERT_TRUE(HaveProgram("python3")) << "python3 is needed: scripts/setup installs it";
    TempDir dir;
    std::string file = (dir / "t.ini").string();
    // The steps below replace a value, delete a key, delete a section, add a key with non-ASCII
    // text and add a section.
    WriteText(file, "; made by hand\n[Main]\nWidth=640\nOld=1\n\n[Gone]\nx=1\n");
    ASSERT_EQ(WritePrivateProfileString("MAIN", "width", "800", file.c_str()), TRUE);
    ASSERT_EQ(WritePrivateProfileString("Main", "old", nullptr, file.c_str()), TRUE);
    ASSERT_EQ(WritePrivateProfileString("gone", nullptr, nullptr, file.c_str()), TRUE);
    ASSERT_EQ(WritePrivateProfileString("Main", "Title", "Sommer 2024 – Café", file.c_str()), TRUE);
    ASSERT_EQ(WritePrivateProfileString("Audio", "Rate", "44100", file.c_str()), TRUE);

    std::string out;
    // Setting optionxform to str keeps the case of keys, which configparser would otherwise lower.
    // Without interpolation, percent signs are plain text. Its default strict mode raises an error
    // on repeated sections or keys, so a duplicate left by our writes would fail the exit code
    // check.
    ASSERT_EQ(RunProgram({ "python3", "-c",
                           "import configparser, sys\n"
                           "c = configparser.ConfigParser(interpolation=None)\n"
                           "c.optionxform = str\n"
                           "c.read(sys.argv[1], encoding='utf-8')\n"
                           "for s in c.sections():\n"
                           "    for k, v in c.items(s):\n"
                           "        print(f'{s}.{k}={v}')\n",
                           file },
                         &out),
              0);
    // "Main" and "Width" keep the spelling of the file, although the call that changed the value
    // used "MAIN" and "width".
    EXPECT_EQ(out, "Main.Width=800\nMain.Title=Sommer 2024 – Café\nAudio.Rate=44100\n");
}

}  // namespace
