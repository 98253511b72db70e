// The FTP client against a real server on loopback (pyftpdlib): a folder's
// entries, a download byte for byte, a kept local copy of the same size and
// a new download when the sizes differ.

#include "explorer/FtpClient.h"

#include "explorer/tests/FtpServer.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace vistrel {
namespace {

TEST(FtpClient, ListsAFolderAndDownloadsAFileByteForByte)
{
    testing::TempDir served;
    testing::TempDir local;
    fs::create_directories(served / "dir" / "sub folder");
    ASSERT_EQ(testing::RunProgram({ "dd", "if=/dev/urandom", "of=" + (served / "dir" / "a.b.mp3").string(), "bs=1000",
                  "count=70", "status=none" }),
        0);
    std::ofstream(served / "dir" / "my song.wav") << "RIFF";
    testing::FtpServer server(served.Path());
    ASSERT_TRUE(server.Running()) << "python3 -m pyftpdlib: scripts/setup installs python3-pyftpdlib";

    FtpClient connection;
    std::string error;
    EXPECT_FALSE(connection.OpenUrl("http://127.0.0.1/", "", "", &error));
    EXPECT_EQ(error, "Please enter a valid address or URL for an FTP server.");
    ASSERT_TRUE(connection.OpenUrl(server.Url() + "/dir/", "", "", &error)) << error;
    EXPECT_EQ(connection.GetUrl(), server.Url() + "/dir");

    std::vector<FtpEntry> entries;
    ASSERT_TRUE(connection.List(connection.GetUrl(), entries));
    std::sort(entries.begin(), entries.end(), [](const FtpEntry& a, const FtpEntry& b) { return a.name < b.name; });
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "a.b.mp3");
    EXPECT_FALSE(entries[0].folder);
    EXPECT_EQ(entries[0].size, 70000);
    EXPECT_EQ(entries[1].name, "my song.wav");
    EXPECT_EQ(entries[2].name, "sub folder");
    EXPECT_TRUE(entries[2].folder);
    EXPECT_FALSE(connection.List(server.Url() + "/nowhere", entries));

    std::string const copy = (local / "copy.mp3").string();
    EXPECT_EQ(connection.DownloadFile(server.Url() + "/dir/a.b.mp3", copy, false, 70000), FtpDownloadDone);
    EXPECT_EQ(testing::RunProgram({ "cmp", (served / "dir" / "a.b.mp3").string(), copy }), 0);
    // A copy of the right size is kept; one of another size is fetched again.
    EXPECT_EQ(connection.DownloadFile(server.Url() + "/dir/a.b.mp3", copy, false, 70000), FtpDownloadKept);
    std::ofstream(copy, std::ios::trunc) << "stale";
    EXPECT_EQ(connection.DownloadFile(server.Url() + "/dir/a.b.mp3", copy, false, 70000), FtpDownloadDone);
    EXPECT_EQ(testing::RunProgram({ "cmp", (served / "dir" / "a.b.mp3").string(), copy }), 0);
    // Names are sent as they stand, also with blanks and the characters
    // addresses reserve.
    std::ofstream(served / "dir" / "sub folder" / "50% #1?.wav") << "RIFF data";
    std::string const odd = (local / "odd.wav").string();
    EXPECT_EQ(connection.DownloadFile(server.Url() + "/dir/sub folder/50% #1?.wav", odd, false, -1), FtpDownloadDone);
    EXPECT_EQ(testing::RunProgram({ "cmp", (served / "dir" / "sub folder" / "50% #1?.wav").string(), odd }), 0);
    ASSERT_TRUE(connection.List(server.Url() + "/dir/sub folder", entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "50% #1?.wav");
    // A file that is not there leaves nothing behind.
    std::string const missing = (local / "missing.mp3").string();
    EXPECT_EQ(connection.DownloadFile(server.Url() + "/dir/none.mp3", missing, false, -1), FtpDownloadFailed);
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_FALSE(fs::exists(missing + ".part"));
}

TEST(FtpClient, UnixListingLinesGiveNamesKindsAndSizes)
{
    std::string const listing = "drwxr-xr-x   2 user group     4096 Dec 14 20:00 Holiday 2026\r\n"
                                "-rw-r--r--   1 user group  1234567 Dec 14  2025 beach.jpg\r\n"
                                "lrwxrwxrwx   1 user group        4 Dec 14 20:00 link -> x\r\n"
                                "drwxr-xr-x   2 user group     4096 Dec 14 20:00 .\r\n"
                                "total 12\r\n";
    std::vector<FtpEntry> const entries = ParseFtpListing(listing);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "Holiday 2026");
    EXPECT_TRUE(entries[0].folder);
    EXPECT_EQ(entries[1].name, "beach.jpg");
    EXPECT_EQ(entries[1].size, 1234567);
}

} // namespace
} // namespace vistrel
