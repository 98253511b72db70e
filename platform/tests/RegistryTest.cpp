/*
 * Exercises the registry calls against a text store, registry.dat in the program folder: create,
 * write, read, enumerate and delete, then hand-written, damaged and unwritable stores. The fixture
 * points VISTREL_HOME at a fresh temporary folder, so tests share no keys, and small helpers hide
 * the casts, buffers and sizes the calls need. Handles come from RegCreateKeyEx or RegOpenKeyEx
 * and are closed by the test that opened them. A final table runs the reading calls with buffers
 * of various sizes and checks both the status and the size reported back.
 */
#include "platform/win/Registry.h"

#include "platform/ProgramFolder.h"
#include "platform/testing/TestMain.h"
#include "platform/tests/FileText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace win;
using vistrel::testing::ReadText;
using vistrel::testing::TempDir;

namespace {

// Every test gets a program folder, and so a registry store, of its own.
class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("VISTREL_HOME");
        // A variable that was unset comes back from TearDown as an empty one, which the choice of
        // the program folder treats as unset.
        m_oldHome = old ? old : "";
        setenv("VISTREL_HOME", m_home.Path().c_str(), 1);
    }
    void TearDown() override { setenv("VISTREL_HOME", m_oldHome.c_str(), 1); }

    std::filesystem::path StorePath() const { return m_home / "registry.dat"; }

    TempDir m_home;
    std::string m_oldHome;
};

// Counts the terminating zero in the size, so "abcdef" is sent as 7 bytes. A null or an empty name
// addresses the key's default value.
LSTATUS SetString(HKEY key, const char* name, const std::string& text)
{
    return RegSetValueEx(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
}

// Hands over the number's own four bytes in memory order, so reading them back into a DWORD gives
// the same number.
LSTATUS SetDword(HKEY key, const char* name, DWORD value)
{
    return RegSetValueEx(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
}

// The string value `name` of the key at `path` below `root`, or the status
// that prevented reading it.
std::string QueryString(HKEY root, const char* path, const char* name)
{
    HKEY key = nullptr;
    // Failures come back as text, so a test can expect one by comparing strings, such as a key
    // missing under another root.
    if (LSTATUS s = RegOpenKeyEx(root, path, &key); s != ERROR_SUCCESS)
        return "open failed " + std::to_string(s);
    char buffer[260] = {};
    DWORD size = sizeof buffer;
    DWORD type = REG_NONE;
    LSTATUS s = RegQueryValueEx(key, name, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (s != ERROR_SUCCESS)
        return "query failed " + std::to_string(s);
    // The size of string data includes the terminating zero: "31" has to report 3.
    if (type != REG_SZ || size != strlen(buffer) + 1)
        return "bad type or size";
    return buffer;
}

// Collects the names of the direct subkeys by counting the index up from 0 until a call does not
// succeed. A failure of another kind shows up as a shorter list, which the comparison in the test
// then catches.
std::vector<std::string> SubKeys(HKEY key)
{
    std::vector<std::string> names;
    char name[256];
    for (DWORD i = 0;; ++i) {
        // The call overwrites size with the length of the name, so it has to be set to the whole
        // buffer again in each round.
        DWORD size = sizeof name;
        if (RegEnumKeyEx(key, i, name, &size) != ERROR_SUCCESS)
            break;
        // A name's length comes back without the zero, unlike the size of string data.
        EXPECT_EQ(size, strlen(name));
        names.emplace_back(name);
    }
    return names;
}

// Gives each value as name:type, so one comparison covers names, types and order. "AutoLoad:4" is
// a REG_DWORD, and ":1" is the default value, whose name is empty, as REG_SZ.
std::vector<std::string> ValueNamesAndTypes(HKEY key)
{
    std::vector<std::string> names;
    char name[256];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        DWORD type = REG_NONE;
        if (RegEnumValue(key, i, name, &size, &type) != ERROR_SUCCESS)
            break;
        names.push_back(std::string(name) + ":" + std::to_string(type));
    }
    return names;
}

// The steps build on each other: the lists expected after each deletion rest on what is written at
// the top, so a key or value added there changes them too.
TEST_F(Registry, CreateWriteReadEnumerateDeleteRoundTrip)
{
    const char* const encoderPath = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Mpeg2enc.exe";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Orvel\\Vistrel", &key), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, "PhotoEditorPath", "/usr/bin/gimp"), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, "AutoLoad", 0x12345678), ERROR_SUCCESS);
    // Written with a null name and read back below with an empty one; the encoder key does it the
    // other way round. Both must reach the same value.
    ASSERT_EQ(SetString(key, nullptr, "default text"), ERROR_SUCCESS);
    // Replaces the text and adds no second value. The first spelling and place are kept, so the
    // list below starts with "PhotoEditorPath".
    ASSERT_EQ(SetString(key, "photoeditorpath", "/usr/bin/krita"), ERROR_SUCCESS);  // same value, other case
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    HKEY encoder = nullptr;
    // Creates the keys in between as well, which is why "Software" later lists "Microsoft" next to
    // "Orvel".
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, encoderPath, &encoder),
              ERROR_SUCCESS);
    ASSERT_EQ(SetString(encoder, "", "/opt/enc/mpeg2enc"), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(encoder), ERROR_SUCCESS);
    ASSERT_TRUE(std::filesystem::exists(StorePath()));

    // Every call reads the store anew, so these all come back from the file.
    EXPECT_EQ(QueryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\orvel\\VISTREL", "PhotoEditorPath"), "/usr/bin/krita");
    EXPECT_EQ(QueryString(HKEY_LOCAL_MACHINE, "Software\\Orvel\\Vistrel", ""), "default text");
    EXPECT_EQ(QueryString(HKEY_LOCAL_MACHINE, encoderPath, nullptr), "/opt/enc/mpeg2enc");
    // The roots are separate trees, so the same path below another root is not found.
    EXPECT_EQ(QueryString(HKEY_CURRENT_USER, "Software\\Orvel\\Vistrel", "PhotoEditorPath"),
              "open failed " + std::to_string(ERROR_FILE_NOT_FOUND));

    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Orvel\\Vistrel", &key), ERROR_SUCCESS);
    DWORD value = 0;
    DWORD size = 4;
    DWORD type = REG_NONE;
    EXPECT_EQ(RegQueryValueEx(key, "autoload", &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 0x12345678u);
    EXPECT_EQ(ValueNamesAndTypes(key), (std::vector<std::string> { "PhotoEditorPath:1", "AutoLoad:4", ":1" }));

    EXPECT_EQ(RegDeleteValue(key, "AutoLoad"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, "AutoLoad"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueEx(key, "AutoLoad", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ValueNamesAndTypes(key), (std::vector<std::string> { "PhotoEditorPath:1", ":1" }));
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software", &software), ERROR_SUCCESS);
    // Subkeys come in the order they were created, not sorted by name.
    EXPECT_EQ(SubKeys(software), (std::vector<std::string> { "Orvel", "Microsoft" }));
    // Takes the subkey "Vistrel" along, so opening that path fails afterwards, while the encoder
    // key below "Microsoft" stays.
    EXPECT_EQ(RegDeleteKey(software, "orvel"), ERROR_SUCCESS);
    EXPECT_EQ(SubKeys(software), (std::vector<std::string> { "Microsoft" }));
    EXPECT_EQ(RegDeleteKey(software, "Orvel"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(software), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Orvel\\Vistrel", &key), ERROR_FILE_NOT_FOUND);
    // The variable still held the handle closed above; a failed open has to reset it to null.
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(QueryString(HKEY_LOCAL_MACHINE, encoderPath, ""), "/opt/enc/mpeg2enc");
}

// Fixes the format for people who edit the store. A key line names a key by its full path, root
// included, and the sz and dword lines after it belong to that key. A line starting with a
// semicolon is a comment, and CR LF and LF line ends may be mixed.
TEST_F(Registry, HandWrittenStoreIsRead)
{
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the first query. In the file itself a backslash is doubled and a quote has a backslash
    // before it; the C++ literal escapes both once more.
    std::ofstream(StorePath(), std::ios::binary)
        << "; written by hand\r\n"
           "key \"HKEY_CURRENT_USER\\\\Control Panel\\\\Keyboard\"\r\n"
           "sz \"KeyboardSpeed\" \"31\"\r\n"
           "key \"HKEY_CLASSES_ROOT\\\\avifile\\\\Shell\\\\Play\\\\Command\"\n"
           "sz \"\" \"player \\\"%1\\\" /close\"\n"
           "dword \"Count\" 4294967295\n";
    EXPECT_EQ(QueryString(HKEY_CURRENT_USER, "Control Panel\\Keyboard", "KeyboardSpeed"), "31");
    EXPECT_EQ(QueryString(HKEY_CLASSES_ROOT, "avifile\\Shell\\Play\\Command", ""), "player \"%1\" /close");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "avifile\\Shell\\Play\\Command", &key), ERROR_SUCCESS);
    DWORD value = 0;
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueEx(key, "Count", nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    // 4294967295 is the largest DWORD; parsing it as a signed 32-bit number would overflow.
    EXPECT_EQ(value, 0xFFFFFFFFu);
    RegCloseKey(key);
}

TEST_F(Registry, AnyTextSurvivesTheStore)
{
    // Quotes, backslashes and line breaks have a meaning in the store's quoted, line-based format,
    // so they survive only if writing escapes them and reading undoes exactly that.
    const std::string name = "Na\"me\\with \x01 and ünïcode";
    const std::string text = "C:\\Program Files\\\"quoted\"\r\nsecond\tline \x7F end";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Key \"quoted\" [x]\\Sub\nline", &key), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, name.c_str(), text), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(QueryString(HKEY_CURRENT_USER, "key \"QUOTED\" [x]\\sub\nLINE", name.c_str()), text);
    // A further change proves the store was read back whole: a damaged store
    // is never written over.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Other", &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

// One unknown line makes the store read-only. The lines around it still count, so "y" after it is
// found, but each change is refused. Writing the store back would lose the line that was not
// understood, so the file must keep its exact text.
TEST_F(Registry, DamagedStoreIsReadButNeverOverwritten)
{
    const std::string store = "key \"HKEY_CURRENT_USER\\\\A\"\n"
                              "sz \"x\" \"1\"\n"
                              "something we do not know\n"
                              "sz \"y\" \"2\"\n";
    std::ofstream(StorePath(), std::ios::binary) << store;
    EXPECT_EQ(QueryString(HKEY_CURRENT_USER, "A", "y"), "2");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "A", &key), ERROR_SUCCESS);
    EXPECT_EQ(SetString(key, "z", "3"), ERROR_CANTWRITE);
    RegCloseKey(key);
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "B", &key), ERROR_CANTWRITE);
    // The failed create must clear the handle left over from the key closed above.
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(ReadText(StorePath()), store);
}

TEST_F(Registry, UnwritableStoreFailsWithCantWrite)
{
    // A program folder that is a file cannot hold the store.
    std::ofstream(m_home / "plain-file") << "x";
    // Replaces the folder SetUp chose; TearDown restores the value from before the test all the
    // same.
    setenv("VISTREL_HOME", (m_home / "plain-file").c_str(), 1);
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Orvel", &key), ERROR_CANTWRITE);
    EXPECT_EQ(key, nullptr);
}

TEST_F(Registry, HandlesAndParametersAreChecked)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "A\\B", &key), ERROR_SUCCESS);
    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "A", &parent), ERROR_SUCCESS);
    BYTE bytes[4] = { 1, 2, 3, 4 };
    // REG_BINARY is refused for its type, and the REG_DWORD after it for its size of 2 bytes
    // instead of 4.
    EXPECT_EQ(RegSetValueEx(key, "bin", REG_BINARY, bytes, 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueEx(key, "short", REG_DWORD, bytes, 2), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "A", nullptr), ERROR_INVALID_PARAMETER);
    // An empty name would mean the opened key itself, which cannot be deleted through its own
    // handle.
    EXPECT_EQ(RegDeleteKey(parent, ""), ERROR_ACCESS_DENIED);

    // Deletes A and, with it, A\B while handles to both are open. A handle to a deleted key can no
    // longer write but still has to be closed, and it succeeds at that once; the second close
    // finds it invalid.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "A"), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(key, "x", 1), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(parent), ERROR_SUCCESS);
    // A predefined root may be passed to RegCloseKey and succeeds, unlike null.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyEx(nullptr, "A", &key), ERROR_INVALID_HANDLE);
}

// --- Buffers too small -----------------------------------------------------

enum class Ask { QueryString, QueryDword, EnumKey, EnumValue };

// One call that is told its buffer has `size` bytes. Without a buffer it gets null, which asks for
// the size alone. For data, wantSize is 7 for "abcdef" whether it fits or not. For names it
// differs: "Editor" reports 6, without the zero, when it fits, and 7, the room needed, when it
// does not.
struct SizeCase {
    const char* name;
    Ask ask;
    DWORD size;
    bool withBuffer;
    LSTATUS want;
    DWORD wantSize;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

// The store holds key "Editor" with the string "abcdef" (7 bytes with its
// zero) as value "Path" and the DWORD "Flag".
const SizeCase kSizeCases[] = {
    { "StringFits", Ask::QueryString, 7, true, ERROR_SUCCESS, 7 },
    { "StringWithoutRoomForZero", Ask::QueryString, 6, true, ERROR_MORE_DATA, 7 },
    { "StringIntoEmptyBuffer", Ask::QueryString, 0, true, ERROR_MORE_DATA, 7 },
    { "StringSizeOnly", Ask::QueryString, 0, false, ERROR_SUCCESS, 7 },
    { "DwordFits", Ask::QueryDword, 4, true, ERROR_SUCCESS, 4 },
    { "DwordTooSmall", Ask::QueryDword, 3, true, ERROR_MORE_DATA, 4 },
    { "KeyNameFits", Ask::EnumKey, 7, true, ERROR_SUCCESS, 6 },
    { "KeyNameWithoutRoomForZero", Ask::EnumKey, 6, true, ERROR_MORE_DATA, 7 },
    { "ValueNameFits", Ask::EnumValue, 5, true, ERROR_SUCCESS, 4 },
    { "ValueNameTooLong", Ask::EnumValue, 2, true, ERROR_MORE_DATA, 5 },
};

class RegistrySize : public Registry, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(RegistrySize, SaysWhatSizeIsNeeded)
{
    const SizeCase& c = GetParam();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Editor", &key), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, "Path", "abcdef"), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, "Flag", 7), ERROR_SUCCESS);
    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", &software), ERROR_SUCCESS);

    // One byte more than the call is told about, so data() points at real memory even for size 0;
    // a null there would turn the case into a size query. The 0xEE filling shows whether anything
    // was written.
    std::vector<BYTE> buffer(c.size + 1, 0xEE);
    BYTE* data = c.withBuffer ? buffer.data() : nullptr;
    DWORD size = c.size;
    LSTATUS status = ERROR_SUCCESS;
    switch (c.ask) {
    case Ask::QueryString: status = RegQueryValueEx(key, "Path", nullptr, data, &size); break;
    case Ask::QueryDword: status = RegQueryValueEx(key, "Flag", nullptr, data, &size); break;
    // Index 0 is "Editor", the only subkey here; for the values below it is "Path", because that
    // was written before "Flag".
    case Ask::EnumKey: status = RegEnumKeyEx(software, 0, reinterpret_cast<char*>(data), &size); break;
    case Ask::EnumValue: status = RegEnumValue(key, 0, reinterpret_cast<char*>(data), &size, nullptr); break;
    }
    EXPECT_EQ(status, c.want);
    EXPECT_EQ(size, c.wantSize);
    if (status == ERROR_MORE_DATA) {
        EXPECT_EQ(buffer[0], 0xEE) << "nothing is written into too small a buffer";
    }
    if (status == ERROR_SUCCESS && c.ask == Ask::QueryString && data) {
        EXPECT_STREQ(reinterpret_cast<char*>(data), "abcdef");
    }
    RegCloseKey(software);
    RegCloseKey(key);
}
INSTANTIATE_TEST_SUITE_P(Registry, RegistrySize, ::testing::ValuesIn(kSizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
