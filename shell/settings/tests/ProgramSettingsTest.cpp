/*
 * Runs the program settings through whole start and exit cycles against a real ini file, and
 * checks the folder helpers on their own. In the fixture tests, values reach the file through
 * crudini or through the global Settings(), Start() reads them, and Exit() writes back what
 * differs from the snapshot taken while reading. Results are then checked in Settings(), or in the
 * file as configparser, crudini or a plain byte read sees it. Start() has to come before Exit(),
 * because the snapshot and the starting font are what Exit() compares with.
 */
#include "platform/tests/FileText.h"
#include "shell/settings/ProgramSettingsIo.h"

#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/TestMain.h"
#include "platform/win/Registry.h"
#include "shell/settings/ProgramSettingsIoFolders.h"
#include "shell/app/Rud4App.h"
#include "shell/tests/Crudini.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using vistrel::Settings;
using vistrel::testing::RunProgram;
using vistrel::testing::TempDir;

namespace {

// Every "section|key=value" entry of an ini file as Python's configparser
// reads it (strict: a repeated section or key fails), sorted.
constexpr const char* kDumpIni = R"(import configparser, sys
c = configparser.RawConfigParser(strict=True)
c.optionxform = str
with open(sys.argv[1], encoding="utf-8") as f:
    c.read_file(f)
for s in c.sections():
    for k, v in c.items(s):
        print(f"{s}|{k}={v}")
)";

// Returns the entries sorted, so tests can compare whole lists whatever order the sections and
// keys have in the file. A file that configparser rejects, such as one with a repeated key, makes
// the script exit with an error and fails the expectation. That check is an EXPECT because ASSERT
// needs a function returning void.
std::vector<std::string> DumpIni(const std::filesystem::path& ini)
{
    std::string out;
    EXPECT_EQ(RunProgram({ "python3", "-c", kDumpIni, ini.string() }, &out), 0) << "configparser failed";
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

using vistrel::testing::CrudiniGet;

// A failed ASSERT here leaves only this helper. The calling test is marked as failed but still
// runs on with the key unset, so later mismatches in it may only be follow-ups.
void CrudiniSet(const std::filesystem::path& ini, const char* section, const char* key, const std::string& value)
{
    ASSERT_EQ(RunProgram({ "crudini", "--set", ini.string(), section, key, value }), 0);
}

using vistrel::testing::ReadText;

// Adds the closing '/' that stored folders carry, so that a name such as "HDP/" can be appended
// directly to form the expected value.
std::string ProgramFolderText()
{
    return vistrel::ProgramFolder().string() + "/";
}

// One start and exit of the program as far as its settings go: the engine
// gives the built-in values, start-up reads the file, exit writes it.
class ProgramSettingsRun : public ::testing::Test {
protected:
    // The ini path is the same for every test of the fixture, so what an earlier test left is
    // removed first. The engine has to be up before Start(), since reading takes the device count,
    // the page limit and the stretch threshold from its state.
    void SetUp() override
    {
        std::filesystem::remove(m_ini);
        ASSERT_TRUE(vistrel::InitEngine());
    }
    // The peers registration is global and does not own its object, so it is put back to the
    // default here. Otherwise a peer registered by one test would still be asked in the next.
    void TearDown() override
    {
        vistrel::ExitEngine();
        shell::RegisterProgramSettingsPeers(nullptr);
    }
    // The defaults must be set before reading, because reading goes over the values Settings()
    // already holds. Without that step, a second Start() in the same test would keep the first
    // run's value for a key missing from the file. The font is copied afterwards, so Exit() sees
    // only changes made in between.
    void Start()
    {
        vistrel::SetProgramSettingsDefaults(Settings(), vistrel::ProgramFolder());
        shell::ReadProgramSettings(m_app, "Font", m_font);
        m_fontAtStart = m_font;
    }
    // Writing also updates m_fontAtStart, so a font change is written once and not again by a
    // further Exit().
    void Exit() { shell::WriteProgramSettings(m_app, "Font", m_font, m_fontAtStart); }

    std::filesystem::path m_ini = vistrel::ProgramIniPath();
    shell::CRud4App m_app;
    shell::FontDescription m_font;
    shell::FontDescription m_fontAtStart;
};

// What the first run on an empty file leaves in it: the keys written back
// at once during start-up and those written at every exit.
const std::vector<std::string> kFirstRunKeys = {
    "DS-Treiber GUID|Data1=0",   "DS-Treiber GUID|Data2=0",   "DS-Treiber GUID|Data3=0",
    "DS-Treiber GUID|Data4_1=0", "DS-Treiber GUID|Data4_2=0", "DS-Treiber GUID|Data4_3=0",
    "DS-Treiber GUID|Data4_4=0", "DS-Treiber GUID|Data4_5=0", "DS-Treiber GUID|Data4_6=0",
    "DS-Treiber GUID|Data4_7=0", "DS-Treiber GUID|Data4_8=0", "JpgPerformance|Logging=0",
    "Special|AlwaysSnapToFrames=1", "Special|NormalAbort=1", "Special|PlayWhileRecord=1",
    "Special|ShowAllFilesInExplorer=0", "Video Settings|Bouncing Precision=1",
    "Video Settings|Realtime Precision=2", "Video Settings|VideoRenderStretchThreshold=11",
};

// Overrides the mixer question alone; the other answers stay those of the default peers. Exit()
// asks it when it brings the window flag bits up to date.
struct MixerOpenPeers : shell::ProgramSettingsPeers {
    bool IsMixerWindowOpen() override { return true; }
};

}  // namespace

// Checks the built-in values and the created working folder, then the exact set of keys after one
// run. The second cycle reads that file and must reproduce it byte for byte, so neither the order
// nor the number format may drift when the same keys are written again.
TEST_F(ProgramSettingsRun, EmptyFileGivesDefaultsAndTheSecondRunChangesNoByte)
{
    Start();
    EXPECT_EQ(Settings().Flags, 0x2000B83);
    EXPECT_EQ(Settings().Flags2, 0x1E80168);
    EXPECT_EQ(Settings().StudioBuffer, 8192);
    EXPECT_EQ(Settings().PlayBufferNumber, 6);
    EXPECT_EQ(Settings().TransportWindow, (win::RECT { -1, -1, 100, 200 }));
    EXPECT_EQ(Settings().HDDirectory, ProgramFolderText() + "HDP/");
    EXPECT_TRUE(std::filesystem::is_directory(Settings().HDDirectory));
    EXPECT_EQ(Settings().CaptureDirectory, ProgramFolderText() + "My Record/");
    EXPECT_EQ(m_font.lfHeight, 13);
    EXPECT_STREQ(m_font.lfFaceName, "Arial");
    Exit();
    // kFirstRunKeys is listed in sorted order because DumpIni sorts and the vectors are compared
    // element by element. A key added to those written at every exit has to be inserted there at
    // its sorted place.
    EXPECT_EQ(DumpIni(m_ini), kFirstRunKeys);
    std::string const firstRun = ReadText(m_ini);

    Start();
    Exit();
    EXPECT_EQ(ReadText(m_ini), firstRun);
}

// The folder gains its closing '/' in memory only. The snapshot is taken after reading has
// adjusted the value, so the field equals it at exit and the file keeps the text without the
// slash.
TEST_F(ProgramSettingsRun, ReadsWhatAnotherToolWroteAndLeavesItReadable)
{
    TempDir folder;
    std::string const hd = folder.Path().string();  // no closing '/'
    CrudiniSet(m_ini, "Factors", "StudioBuffer", "16384");
    CrudiniSet(m_ini, "Sync", "SyncFX", "1.5");
    CrudiniSet(m_ini, "Paths", "HDDirectory", hd);

    Start();
    EXPECT_EQ(Settings().StudioBuffer, 16384);
    EXPECT_EQ(Settings().StudioBufferAtStart, 16384);
    EXPECT_DOUBLE_EQ(Settings().SyncFX, 1.5);
    EXPECT_EQ(Settings().HDDirectory, hd + "/");
    Exit();

    std::vector<std::string> const entries = DumpIni(m_ini);
    // "1.5" shows that the key was left alone: a rewritten SyncFX would have six decimals, as in
    // the "2.000000" expected by the next test.
    for (const std::string& want : { std::string("Factors|StudioBuffer=16384"), std::string("Sync|SyncFX=1.5"),
                                     "Paths|HDDirectory=" + hd })
        EXPECT_NE(std::find(entries.begin(), entries.end(), want), entries.end()) << want;
    EXPECT_EQ(CrudiniGet(m_ini, "Factors", "StudioBuffer"), "16384");
    EXPECT_EQ(CrudiniGet(m_ini, "Sync", "SyncFX"), "1.5");
    EXPECT_EQ(CrudiniGet(m_ini, "Paths", "HDDirectory"), hd);
}

TEST_F(ProgramSettingsRun, ExitWritesOnlyWhatChangedSinceStart)
{
    Start();
    Exit();
    // The file after an unchanged run is the baseline. The lines expected from the second run are
    // added to it, so any other key that gets written makes the final comparison fail.
    std::vector<std::string> want = DumpIni(m_ini);

    MixerOpenPeers mixerOpen;
    shell::RegisterProgramSettingsPeers(&mixerOpen);
    Start();
    Settings().StudioBuffer = 4096;
    Settings().SyncFX = 2.0;
    Settings().ProjectName = "Other";
    Settings().ProjectName = "New";  // changed back: not written
    // The list was empty in the first run and left no key. With two folders it gives RecentDir0
    // and RecentDir1, numbered from 0.
    Settings().RecentFormatFolders = { "/a/", "/b/" };
    m_font.lfWeight = 700;
    Exit();

    // The open mixer window clears 0x2000000 of 0x2000B83.
    for (const char* line : { "Factors|Flags=2947", "Factors|StudioBuffer=4096", "Sync|SyncFX=2.000000",
                              "Paths|FormatFileDialog_RecentDir0=/a/", "Paths|FormatFileDialog_RecentDir1=/b/",
                              "Font|Weight=700" })
        want.push_back(line);
    // The added lines stand at the end, while DumpIni returns sorted entries, so the list is
    // sorted again before comparing.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(DumpIni(m_ini), want);
}

// The empty string in the list stands for a key that is not in the file at all, since nothing is
// set for it. The file is removed in each round so that the value stored by the round before
// cannot be read again.
TEST_F(ProgramSettingsRun, CaptureFolderNotYetInitializedInAnyCaseIsMissing)
{
    for (const char* stored : { "", "NotYetInitialized", "notyetINITIALIZED" }) {
        SCOPED_TRACE(stored);
        std::filesystem::remove(m_ini);
        if (*stored)
            CrudiniSet(m_ini, "VideoCapture", "CaptureDirectory", stored);
        Start();
        EXPECT_EQ(Settings().CaptureDirectory, ProgramFolderText() + "My Record/");
    }
}

// Each stored text holds a backslash followed by 'n', which must survive both reading and writing.
// On POSIX the backslash is an ordinary character in a file name, so "me\new" is one folder,
// created beforehand so that the HDDirectory check finds it.
TEST_F(ProgramSettingsRun, SingleLineTextsKeepABackslashN)
{
    TempDir folder;
    std::filesystem::create_directory(folder / "me\\new");
    using vistrel::ProgramSettings;
    struct Case {
        const char* section;
        const char* key;
        std::string stored;
        // A pointer to member lets one table name both the ini key and the field it is read into;
        // the loops below fetch the value with Settings().*c.field.
        std::string ProgramSettings::*field;
    };
    const Case cases[] = {
        { "Paths", "HDDirectory", (folder / "me\\new").string() + "/", &ProgramSettings::HDDirectory },
        { "Paths", "ImportDirectory1", "C:\\new\\", &ProgramSettings::ImportDirectory1 },
        { "Paths", "ExternalProgramName1", "/opt\\new\\editor", &ProgramSettings::ExternalProgramName1 },
        { "VideoCapture", "CaptureDirectory", "C:\\new\\", &ProgramSettings::CaptureDirectory },
        { "Project", "Name", "a\\nb", &ProgramSettings::ProjectName },
    };
    for (const Case& c : cases)
        CrudiniSet(m_ini, c.section, c.key, c.stored);

    Start();
    for (const Case& c : cases)
        EXPECT_EQ(Settings().*c.field, c.stored) << c.key;
    Exit();
    for (const Case& c : cases)
        EXPECT_EQ(CrudiniGet(m_ini, c.section, c.key), c.stored) << c.key;
    // Comparing values would not reveal a folder created from a decoded text, so the program
    // folder is searched too. A decoded "C:\new\" would show up as a name with a line feed after
    // "C:".
    for (const auto& entry : std::filesystem::recursive_directory_iterator(vistrel::ProgramFolder())) {
        std::string const name = entry.path().filename().string();
        EXPECT_EQ(name.find_first_of("\r\n"), std::string::npos) << "folder made with a line break: " << name;
    }
}

// Follows the file's permission bits over three exits: without a password, with one, and once more
// with the password already stored. The umask is set before the first Start() because that call
// creates the file; with 022, a new file normally gets 0644, the mode expected first.
TEST_F(ProgramSettingsRun, TheFileIsTheUsersAloneWhileItKeepsASavedFtpPassword)
{
    auto mode = [&] { return std::filesystem::status(m_ini).permissions() & std::filesystem::perms::all; };
    using std::filesystem::perms;
    ::umask(022);
    Start();
    // A site without a password (as the site dialog stores it without
    // "Save password"): the file stays as it was made.
    Settings().FtpSite[0] = "ftp://127.0.0.1:2121/photos me ";
    Exit();
    EXPECT_EQ(mode(), perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);

    // With "Save password": the entry carries the scrambled password.
    Start();
    Settings().SavePasswd = 1;
    Settings().FtpSite[0] = "ftp://127.0.0.1:2121/photos me 7F1A2B3C";
    Exit();
    EXPECT_EQ(mode(), perms::owner_read | perms::owner_write);
    // The array counts from 0 and the keys from 1, so FtpSite[0] is stored as "FtpSite1".
    EXPECT_EQ(CrudiniGet(m_ini, "FtpSites", "FtpSite1"), "ftp://127.0.0.1:2121/photos me 7F1A2B3C");
    // Written again at the next exit, it stays the user's alone.
    Start();
    // Only StudioBuffer differs from the snapshot here, so the site entry itself is unchanged. The
    // narrow mode must therefore hold on any write while the entry is in the file, not just on the
    // exit that adds the password.
    Settings().StudioBuffer = 4096;
    Exit();
    EXPECT_EQ(mode(), perms::owner_read | perms::owner_write);
}

// The empty RecentDir2 ends the list, so "/d/" under RecentDir3 is not picked up. For the
// rectangle, only Left is stored: 5 replaces the default -1, while the other three sides keep -1,
// 100 and 200.
TEST_F(ProgramSettingsRun, RecentFoldersEndAtTheFirstEmptyKeyAndRectanglesTakeDefaultsPerKey)
{
    CrudiniSet(m_ini, "Paths", "FormatFileDialog_RecentDir0", "/a/");
    CrudiniSet(m_ini, "Paths", "FormatFileDialog_RecentDir1", "/b/");
    CrudiniSet(m_ini, "Paths", "FormatFileDialog_RecentDir2", "");
    CrudiniSet(m_ini, "Paths", "FormatFileDialog_RecentDir3", "/d/");
    CrudiniSet(m_ini, "Factors", "TransportWindowLeft", "5");

    Start();
    EXPECT_EQ(Settings().RecentFormatFolders, (std::vector<std::string> { "/a/", "/b/" }));
    EXPECT_EQ(Settings().TransportWindow, (win::RECT { 5, -1, 100, 200 }));
}

// The first key gives the editor path as it stands, whereas the encoder entry holds the bare name
// "sh", which has to come back as the full path found through PATH. The shell's own "command -v"
// supplies the expected path, as it differs between systems.
TEST_F(ProgramSettingsRun, RegistryNamesTheEditorAndTheEncoderFoundOnThePath)
{
    struct Entry {
        const char* key;
        const char* name;
        const char* value;
    };
    const Entry entries[] = {
        { "Software\\Orvel\\Vistrel", "PhotoEditorPath", "/usr/bin/photo-editor" },
        { "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Mpeg2enc.exe", "", "sh" },
    };
    for (const Entry& e : entries) {
        win::HKEY key = nullptr;
        ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, e.key, &key), win::ERROR_SUCCESS);
        // The length includes the terminating null, which belongs to the data of a REG_SZ value.
        ASSERT_EQ(win::RegSetValueEx(key, e.name, win::REG_SZ, reinterpret_cast<const win::BYTE*>(e.value),
                                     win::DWORD(std::strlen(e.value) + 1)),
                  win::ERROR_SUCCESS);
        win::RegCloseKey(key);
    }
    std::string shPath;
    ASSERT_EQ(RunProgram({ "sh", "-c", "command -v sh" }, &shPath), 0);
    // Cuts the line feed that the command prints after the path. If the output held nothing else,
    // npos + 1 wraps to 0 and the text becomes empty.
    shPath.erase(shPath.find_last_not_of('\n') + 1);

    Start();
    EXPECT_EQ(Settings().ExternalProgramName1, "/usr/bin/photo-editor");
    EXPECT_EQ(Settings().ExternAVIEncoderPath, shPath);

    CrudiniSet(m_ini, "Paths", "ExternalProgramName1", "/opt/editor");
    Start();
    EXPECT_EQ(Settings().ExternalProgramName1, "/opt/editor") << "the ini file wins over the registry";

    win::RegDeleteKey(win::HKEY_LOCAL_MACHINE, "Software\\Orvel");
    win::RegDeleteKey(win::HKEY_LOCAL_MACHINE, entries[1].key);
}

// A value counts as present when its folder part exists: "there" without a slash has the folder
// root, so it is kept unchanged. For "x/y/" the parent "x" is missing, so nothing is created and
// even a value naming a missing folder stays.
TEST(SettingsFolders, CheckCreatesTheDefaultOneLevelDeepOrKeepsTheValue)
{
    TempDir dir;
    std::string const root = dir.Path().string();
    std::filesystem::create_directory(dir / "there");
    struct Case {
        const char* name;
        std::string defaultPath;
        std::string value;
        std::string want;
        bool defaultCreated;
    };
    const Case cases[] = {
        { "value's folder exists", root + "/d1/", root + "/there/", root + "/there/", false },
        { "value names a file in an existing folder", root + "/d2/", root + "/there", root + "/there", false },
        { "missing value takes the created default", root + "/d3/", root + "/gone/", root + "/d3/", true },
        { "empty value takes the created default", root + "/d4/", "", root + "/d4/", true },
        { "default two levels deep is not created", root + "/x/y/", root + "/gone/", root + "/gone/", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string value = c.value;
        shell::EnsureTempFolder(c.defaultPath, value);
        EXPECT_EQ(value, c.want);
        EXPECT_EQ(std::filesystem::is_directory(c.defaultPath), c.defaultCreated);
    }

    // Without a closing '/', "made" counts as a file name: the folder part is root, which exists,
    // so the path shrinks to root + "/" and nothing is created. With the slash, "made" is itself
    // the folder and is created.
    std::string path = root + "/made";
    shell::CreateFolderWithBackslash(path);
    EXPECT_EQ(path, root + "/");
    path = root + "/made/";
    shell::CreateFolderWithBackslash(path);
    EXPECT_EQ(path, root + "/made/");
    EXPECT_TRUE(std::filesystem::is_directory(root + "/made"));
}

// None of "not", "yet" and "made" exists, so the lookup climbs to the temporary folder and asks
// its file system. Python's statvfs on that folder gives the same product of available blocks and
// fragment size to compare with, within 64 MiB.
TEST(SettingsFolders, FreeSpaceOfAMissingFolderIsThatOfItsNearestParent)
{
    TempDir dir;
    std::string out;
    ASSERT_EQ(RunProgram({ "python3", "-c", "import os,sys; s=os.statvfs(sys.argv[1]); print(s.f_bavail*s.f_frsize)",
                           dir.Path().string() },
                         &out),
              0);
    double const python = std::stod(out);
    std::optional<uint64_t> const missing = shell::GetFreeDiskBytes((dir / "not/yet/made/").string());
    ASSERT_TRUE(missing.has_value());
    // Other programs may write meanwhile; the two answers come from the same
    // file system a moment apart.
    EXPECT_NEAR(double(*missing), python, 64.0 * 1024 * 1024);
}
