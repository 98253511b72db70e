// What killed runs left in the user's folders, removed at a later start,
// and the user's own folders of the same names kept through every start.
// A run is killed holding the work folders of an export (beside a film in
// the HD folder, the project folder, the program folder and a folder of
// the user's choosing) and of a disc image, made by the writers' own
// functions, and its export's scratch folder; two days later the program
// starts five times. Beside them lie the user's folders named as work
// folders are ("vistrel-disc-photos", ".trip.vistrel-export-backup"), made
// private by a umask of 077, two days old, with the user's files in them.

#include "media/export/ExportStaging.h"
#include "platform/OpenWorkFolders.h"
#include "platform/ProgramFolder.h"
#include "platform/TemporaryNames.h"
#include "platform/WorkFolders.h"
#include "platform/testing/TestMain.h"
#include "platform/tests/FileText.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/StartInHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kLeftWorkFoldersVariable = "VISTREL_LEFT_WORK_FOLDERS";

// Run in a fresh process: the program started with the program folder
// given, quit as soon as its main window is up.
class LeftWorkStartRun : public ::testing::Test {
    void TestBody() override
    {
        ::setenv("VISTREL_HOME", std::getenv(vistrel::testing::kStartHomeVariable), 1);
        EXPECT_EQ(vistrel::testing::RunProgramInProcess({}, [](vistrel::CMainFrame&) {}), 0);
    }
};

// Run in a fresh process: makes the work folders in each folder given
// (separated by new lines), writes into them, and is killed.
class LeftWorkKilledRun : public ::testing::Test {
    void TestBody() override
    {
        ::setenv("VISTREL_HOME", std::getenv(vistrel::testing::kStartHomeVariable), 1);
        std::string folders = std::getenv(kLeftWorkFoldersVariable);
        std::vector<fs::path> made;
        for (size_t start = 0, end; (end = folders.find('\n', start)) != std::string::npos; start = end + 1) {
            const fs::path folder = folders.substr(start, end - start);
            vistrel::ExportStaging staging;
            ASSERT_TRUE(vistrel::CreateExportStaging(staging, (folder / "Trip.avi").string()));
            made.push_back(staging.folder);
            // As the disc library makes its work folder.
            const fs::path list = vistrel::OpenWorkFoldersList();
            made.push_back(vistrel::MakeWorkFolder(folder, vistrel::DiscWorkFolderPrefix(),
                [&](const fs::path& f) { return vistrel::ListWorkFolder(list, f); }));
        }
        made.push_back(vistrel::CreatePrivateTempFolder());
        std::ofstream(fs::path(std::getenv(vistrel::testing::kStartHomeVariable)).parent_path() / "scratch.txt")
            << made.back().string();
        for (const fs::path& folder : made) {
            ASSERT_FALSE(folder.empty());
            std::ofstream(folder / "Trip.avi") << "frames";
        }
        ::raise(SIGKILL);
    }
};

const bool kLeftWorkChildrenRegistered = [] {
    if (!std::getenv(vistrel::testing::kStartHomeVariable))
        return false;
    ::testing::RegisterTest("LeftWorkChild", "Starts", nullptr, nullptr, __FILE__, __LINE__,
        []() -> ::testing::Test* { return new LeftWorkStartRun; });
    if (std::getenv(kLeftWorkFoldersVariable))
        ::testing::RegisterTest("LeftWorkChild", "IsKilled", nullptr, nullptr, __FILE__, __LINE__,
            []() -> ::testing::Test* { return new LeftWorkKilledRun; });
    return true;
}();

// The names of the work folders directly in `folder`.
std::set<std::string> WorkFoldersIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(std::string(vistrel::kTemporaryMarker)) != std::string::npos
            && entry.is_directory())
            names.insert(entry.path().filename().string());
    return names;
}

TEST(LeftWork, KilledRunsWorkFoldersGoAndTheUsersStay)
{
    vistrel::testing::TempDir base;
    const fs::path home = base / "home";
    const fs::path hd = base / "HD";
    const fs::path projects = base / "Projects";
    const fs::path elsewhere = base / "Films";
    for (const fs::path& folder : { hd, projects, elsewhere })
        fs::create_directories(folder);
    vistrel::testing::WriteStartIni(home, hd, projects);
    const fs::path errors = base / "errors.txt";

    const std::vector<fs::path> folders { hd, projects, home, elsewhere };
    std::vector<fs::path> users;
    for (const fs::path& folder : folders)
        for (const char* name : { "vistrel-disc-photos", ".trip.vistrel-export-backup" }) {
            users.push_back(folder / name);
            fs::create_directory(users.back());
            fs::permissions(users.back(), fs::perms::owner_all);
            std::ofstream(users.back() / "beach.jpg") << "photo";
            std::ofstream(users.back() / "notes.txt") << "notes";
        }
    std::string given;
    for (const fs::path& folder : folders)
        given += folder.string() + '\n';
    EXPECT_EQ(vistrel::testing::RunChildCase("LeftWorkChild.IsKilled",
                  { { "QT_QPA_PLATFORM", "offscreen" }, { vistrel::testing::kStartHomeVariable, home.string() },
                      { kLeftWorkFoldersVariable, given } },
                  errors, std::chrono::minutes(10)),
        -1)
        << vistrel::testing::ReadText(errors);
    const fs::path scratch = vistrel::testing::ReadText(base / "scratch.txt");
    ASSERT_TRUE(fs::exists(scratch / "Trip.avi")) << scratch;
    for (const fs::path& folder : folders)
        ASSERT_EQ(WorkFoldersIn(folder).size(), 4u) << folder; // two of ours, two of the user's
    vistrel::testing::AgeTwoDaysBelow(base.Path());
    vistrel::testing::AgeTwoDaysBelow(scratch);

    for (int start = 0; start < 5; ++start) {
        SCOPED_TRACE("start " + std::to_string(start + 1));
        ASSERT_EQ(vistrel::testing::StartProgramInHome(home, errors), 0) << vistrel::testing::ReadText(errors);
        // The first start took all the killed run left, and its list.
        for (const fs::path& folder : folders)
            EXPECT_EQ(WorkFoldersIn(folder).size(), 2u) << folder;
        EXPECT_FALSE(fs::exists(scratch));
        EXPECT_TRUE(fs::is_empty(home / "Open work folders"));
        for (const fs::path& user : users) {
            EXPECT_EQ(vistrel::testing::ReadText(user / "beach.jpg"), "photo") << user;
            EXPECT_EQ(vistrel::testing::ReadText(user / "notes.txt"), "notes") << user;
        }
    }
}

} // namespace
