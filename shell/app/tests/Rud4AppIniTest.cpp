/*
 * Checks how the application object stores texts and numbers in its ini file and reads them back.
 * Most tests use a fixture with an ini file in a temporary folder, and pass values through crudini
 * on one side and the application's own methods on the other, so that a mistake made alike in
 * writing and reading still shows.
 */
#include "shell/app/Rud4App.h"

#include "platform/ProgramFolder.h"
#include "platform/testing/TestMain.h"
#include "shell/tests/Crudini.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using vistrel::testing::RunProgram;
using vistrel::testing::TempDir;

namespace {

using vistrel::testing::CrudiniGet;

// The order of the members matters: the path is built from the folder and the application from the
// path, and the folder is destroyed last.
class Rud4AppIni : public ::testing::Test {
protected:
    TempDir m_dir;
    std::string m_ini = (m_dir / "vistrel.ini").string();
    shell::CRud4App m_app { m_ini };
};

}  // namespace

TEST(Rud4App, WorksOnTheProgramFoldersIniFile)
{
    shell::CRud4App app;
    EXPECT_EQ(app.IniFilePath(), vistrel::ProgramIniPath().string());
}

TEST_F(Rud4AppIni, TextWithALineBreakIsStoredOnOneLineAndReadsBackWithTheBreak)
{
    const char* twoLines = "first line\r\nsecond line";
    m_app.WriteIniString("Notes", "Text", twoLines);

    // The file holds a backslash and an n in place of the break. GetIniString turns them back into
    // a carriage return and line feed, while GetIniText below hands out the stored form.
    EXPECT_EQ(CrudiniGet(m_ini, "Notes", "Text"), "first line\\nsecond line");
    EXPECT_EQ(m_app.GetIniString("Notes", "Text", ""), twoLines);
    char raw[64];
    uint32_t const length = m_app.GetIniText("Notes", "Text", "", raw, sizeof raw);
    // Built from the returned length, which must therefore leave out the terminator: 10 + 2 + 11 =
    // 23 characters.
    EXPECT_EQ(std::string(raw, length), "first line\\nsecond line");
    EXPECT_STREQ(twoLines, "first line\r\nsecond line") << "the caller's text keeps its line break";
}

TEST_F(Rud4AppIni, NumbersReadAsTheirDefaultsWhenMissing)
{
    // The default goes through "%lf" text: six decimals.
    EXPECT_DOUBLE_EQ(m_app.GetIniDouble("Sync", "Missing", 0.1234567), 0.123457);
    EXPECT_EQ(m_app.GetIniLong("Factors", "Missing", -42), -42);
    EXPECT_EQ(m_app.GetIniInt("Factors", "Missing", 7), 7);
}

TEST_F(Rud4AppIni, NumbersAreStoredAsDecimalTextOtherToolsRead)
{
    m_app.WriteIniDouble("Sync", "SyncFX", 1.5);
    // The top bit makes this a negative number, -2147483648 + 1, and it is stored with its sign.
    m_app.WriteIniLong("Factors", "Flags", int32_t(0x80000001u));
    m_app.WriteIniInt("Factors", "Small", -3);

    EXPECT_EQ(CrudiniGet(m_ini, "Sync", "SyncFX"), "1.500000");
    EXPECT_EQ(CrudiniGet(m_ini, "Factors", "Flags"), "-2147483647");
    EXPECT_EQ(CrudiniGet(m_ini, "Factors", "Small"), "-3");
    EXPECT_DOUBLE_EQ(m_app.GetIniDouble("Sync", "SyncFX", 0.0), 1.5);
    EXPECT_EQ(m_app.GetIniLong("Factors", "Flags", 0), int32_t(0x80000001u));
    EXPECT_EQ(m_app.GetIniInt("Factors", "Small", 0), -3);
}

TEST_F(Rud4AppIni, StoredTextsReadAsTheHelpersScanThem)
{
    struct Case {
        const char* name;
        const char* stored;
        int32_t wantLong;
        double wantDouble;
    };
    // Reading takes the number at the front and ignores what follows. 4294967297 is 2^32 + 1, so
    // the 32-bit read keeps 1 while the double holds it whole.
    const Case cases[] = {
        { "plain", "16384", 16384, 16384.0 },
        { "signed with blanks", "  -12 apples", -12, -12.0 },
        { "fraction", "2.75", 2, 2.75 },
        { "not a number", "abc", 99, 9.5 },  // the scan assigns nothing: the default
        { "wraps at 32 bits", "4294967297", 1, 4294967297.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored by crudini so that texts the Write methods would not produce can be read too.
        ASSERT_EQ(RunProgram({ "crudini", "--set", m_ini, "Values", "Key", c.stored }), 0);
        EXPECT_EQ(m_app.GetIniLong("Values", "Key", 99), c.wantLong);
        EXPECT_DOUBLE_EQ(m_app.GetIniDouble("Values", "Key", 9.5), c.wantDouble);
    }
}

TEST_F(Rud4AppIni, LongValueReadsBackCutTo259Characters)
{
    std::string const longValue(300, 'x');
    ASSERT_EQ(RunProgram({ "crudini", "--set", m_ini, "Paths", "Long", longValue }), 0);
    // The 300 characters were written from outside, so the cut to 259 happens in reading.
    EXPECT_EQ(m_app.GetIniString("Paths", "Long", ""), std::string(259, 'x'));
}

TEST_F(Rud4AppIni, NullTextDeletesTheKey)
{
    m_app.WriteIniString("Special", "Gone", "1");
    m_app.WriteIniString("Special", "Kept", "2");
    ASSERT_EQ(CrudiniGet(m_ini, "Special", "Gone"), "1");

    m_app.WriteIniString("Special", "Gone", nullptr);
    // nullopt means the key itself is gone, not that its text is empty; the later read therefore
    // falls back to its default of 5.
    EXPECT_EQ(CrudiniGet(m_ini, "Special", "Gone"), std::nullopt);
    EXPECT_EQ(CrudiniGet(m_ini, "Special", "Kept"), "2");
    EXPECT_EQ(m_app.GetIniLong("Special", "Gone", 5), 5);
}
