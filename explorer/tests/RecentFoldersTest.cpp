/*
 * Checks the most-recent-first folder list built from clicked file paths, and the queries that
 * tell whether a path's folder exists, which label its volume has and what type its drive is. The
 * list cases use made-up paths, since only the text matters there. The query cases use a temporary
 * folder and compare with what the desktop layer reports for it.
 */
#include "explorer/PathQueries.h"
#include "explorer/RecentFolders.h"

#include "platform/desktop/DriveType.h"
#include "platform/desktop/Volumes.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace vistrel {
namespace {

TEST(RecentFolders, TheClickedFilesFolderComesFirstOnceIgnoringCase)
{
    RecentFolders list;
    AddRecentFolder(list, "/pics/a.jpg");
    AddRecentFolder(list, "/music/b.wav");
    // `/PICS` matches the `/pics` entry, so it replaces it at the front, with the newer spelling.
    AddRecentFolder(list, "/PICS/c.jpg");
    EXPECT_EQ(list.folders, (std::vector<std::string> { "/PICS", "/music" }));
    AddRecentFolder(list, "C:\\Loops\\x.wav");
    // A file directly under the root gives `/`, not an empty folder name.
    AddRecentFolder(list, "/y.wav");
    EXPECT_EQ(list.folders, (std::vector<std::string> { "/", "C:\\Loops", "/PICS", "/music" }));
    // Without a separator there is no folder to add, so the four entries stay.
    AddRecentFolder(list, "name-only.wav");
    EXPECT_EQ(list.folders.size(), 4u);
}

TEST(RecentFolders, KeepsSixteenEntries)
{
    RecentFolders list;
    for (int i = 0; i < 20; ++i)
        AddRecentFolder(list, "/f" + std::to_string(i) + "/x.wav");
    // Twenty folders go in, so `/f0` to `/f3` drop off the old end.
    ASSERT_EQ(list.folders.size(), 16u);
    EXPECT_EQ(list.folders.front(), "/f19");
    EXPECT_EQ(list.folders.back(), "/f4");
}

TEST(PathQueries, FolderExistenceAndLabels)
{
    testing::TempDir dir;
    const std::string file = (dir / "x.wav").string();
    // `x.wav` is never created; only its folder has to exist.
    EXPECT_TRUE(PathFolderExists(file));
    EXPECT_FALSE(PathFolderExists((dir / "gone" / "x.wav").string()));
    EXPECT_FALSE(PathFolderExists(""));
    const auto volume = desktop::FindVolume(dir.Path().string());
    ASSERT_TRUE(volume);
    EXPECT_EQ(GetVolumeLabel(dir.Path().string()), volume->label);
    EXPECT_EQ(GetVolumeLabelIfPresent((dir / "gone" / "x.wav").string()), "");
    EXPECT_EQ(GetVolumeLabel("ab"), "");
    EXPECT_EQ(GetVolumeLabel("ftp://host/x"), "");
}

TEST(PathQueries, DriveTypes)
{
    testing::TempDir dir;
    EXPECT_EQ(GetPathDriveType("C:"), desktop::DRIVE_UNKNOWN);
    EXPECT_EQ(GetPathDriveType("\\\\server\\share\\x.wav"), desktop::DRIVE_REMOTE);
    EXPECT_EQ(GetPathDriveType(dir.Path().string()), desktop::GetDriveType(dir.Path().string()));
}

} // namespace
} // namespace vistrel
