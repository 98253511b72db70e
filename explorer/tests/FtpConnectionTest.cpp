// The FTP client's connection against a real server on loopback
// (pyftpdlib, whose log of received commands the tests read): folders by
// relative path on one control connection, the address it shows, the
// results of downloads and uploads, and a reset connection that the user
// reconnects.

#include "explorer/FtpClient.h"
#include "explorer/FtpDownloadProgress.h"

#include "controls/dialogs/ProgressDlg.h"
#include "explorer/tests/LoggedFtpServer.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace vistrel {
namespace {

    std::string MakeFile(const fs::path& path, int kilobytes)
    {
        fs::create_directories(path.parent_path());
        EXPECT_EQ(testing::RunProgram({ "dd", "if=/dev/urandom", "of=" + path.string(), "bs=1024",
                      "count=" + std::to_string(kilobytes), "status=none" }),
            0);
        return path.string();
    }

    bool SameFiles(const fs::path& a, const fs::path& b)
    {
        return testing::RunProgram({ "cmp", "-s", a.string(), b.string() }) == 0;
    }

    std::string Contents(const fs::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

} // namespace

class FtpConnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* folder : { "pub/music", "pub/a", "pub/b/c", "pub/B2", "up" })
            fs::create_directories(served / folder);
    }
    std::string LastCommand(const testing::LoggedFtpServer& server) const
    {
        std::vector<std::string> const commands = server.Commands();
        return commands.empty() ? std::string() : commands.back();
    }

    testing::TempDir served;
    testing::TempDir local;
    ui::ScriptedRequesters requesters;
};

TEST_F(FtpConnection, FoldersChangeByRelativePathsOnOneControlConnection)
{
    testing::LoggedFtpServer server(served.Path(), local / "server.log");
    ASSERT_TRUE(server.Running()) << "python3 -m pyftpdlib: scripts/setup installs python3-pyftpdlib";

    FtpClient connection;
    std::string error;
    EXPECT_FALSE(connection.OpenUrl("http://127.0.0.1/pub", "", "", &error));
    EXPECT_EQ(error, "Please enter a valid address or URL for an FTP server.");
    EXPECT_FALSE(connection.OpenUrl("ftp://", "", "", &error));
    EXPECT_EQ(error, "Please enter a valid address or URL for an FTP server.");
    EXPECT_TRUE(server.Commands().empty()) << "nothing is sent for an address that is no FTP address";

    ASSERT_TRUE(connection.OpenUrl(server.Url() + "/pub/music", "", "", &error)) << error;
    EXPECT_EQ(server.Commands("CWD"), std::vector<std::string> { "CWD pub/music" });
    EXPECT_EQ(connection.CurrentDirectory(), "/pub/music");
    EXPECT_EQ(connection.GetUrl(), server.Url() + "/pub/music");

    // (current folder, target, what the server receives; "" for nothing).
    struct Row {
        const char* current;
        const char* target;
        const char* sent;
    };
    Row const rows[] = {
        { "/pub/a", "/pub/b/c", "CWD ../b/c/" },
        { "/pub/b/c", "/pub/a", "CWD ../../a/" },
        { "/pub/a", "/pub/a", "" },
        { "/pub/a", "/PUB/A", "" },
        { "/pub/b", "/pub/b/c", "CWD c/" },
        { "/pub/b/c", "/up", "CWD ../../../up/" },
        { "/pub/a", "/", "CWD ../../" },
        { "/pub/a", "../B2", "CWD ../B2" },
        { "/pub/a", ".", "" },
    };
    for (const Row& row : rows) {
        connection.SetCurrentDirectory(row.current);
        ASSERT_EQ(connection.CurrentDirectory(), row.current);
        size_t const before = server.Commands().size();
        EXPECT_EQ(connection.SetCurrentDirectory(row.target), 1);
        std::vector<std::string> const commands = server.Commands();
        std::string const sent = commands.size() > before ? commands[before] : std::string();
        EXPECT_EQ(sent, row.sent) << row.current << " -> " << row.target;
    }
    EXPECT_EQ(FtpClient::MakeRelativePath("", "/pub/music"), "pub/music");
    EXPECT_EQ(FtpClient::MakeRelativePath("/", "/pub"), "pub");

    // The current folder is the server's answer to PWD.
    connection.SetCurrentDirectory("/pub/b/c");
    std::string folder;
    EXPECT_TRUE(connection.GetCurrentDirectory(folder));
    EXPECT_EQ(folder, "/pub/b/c");
    EXPECT_EQ(LastCommand(server), "PWD");
    EXPECT_EQ(connection.GetUrl(), server.Url() + "/pub/b/c");
    // A folder the server refuses throws with its step; the folder stays.
    try {
        connection.SetCurrentDirectory("/pub/none");
        ADD_FAILURE() << "no exception";
    } catch (const CInternetException& e) {
        EXPECT_EQ(e.Context(), kContextChangeFolder);
        EXPECT_EQ(e.Error(), kInternetExtendedError);
        EXPECT_NE(e.ErrorMessage().find("550"), std::string::npos) << e.ErrorMessage();
    }
    EXPECT_EQ(connection.CurrentDirectory(), "/pub/b/c");
    // A line break in a name never reaches the server as a second command.
    EXPECT_THROW(connection.SetCurrentDirectory("/pub/a\r\nDELE x"), CInternetException);
    EXPECT_TRUE(server.Commands("DELE").empty());

    EXPECT_EQ(server.Commands("USER").size(), 1u) << "one control connection for everything";

    // Closed, the client logs in again by itself, into its folder.
    EXPECT_EQ(connection.Close(), 1);
    EXPECT_EQ(connection.Close(), 0);
    EXPECT_TRUE(connection.Reconnect());
    EXPECT_EQ(server.Commands("USER").size(), 2u);
    EXPECT_EQ(server.Commands("CWD").back(), "CWD pub/b/c");
    EXPECT_EQ(connection.CurrentDirectory(), "/pub/b/c");

    // At the login folder the address ends with its "/".
    FtpClient top;
    ASSERT_TRUE(top.OpenUrl(server.Url(), "", "", &error)) << error;
    EXPECT_EQ(top.GetUrl(), server.Url() + "/");
    EXPECT_EQ(top.SetCurrentDirectory("/"), 1);
}

TEST_F(FtpConnection, DownloadsAndUploadsGiveTheirResults)
{
    std::string const song = MakeFile(served / "pub" / "music" / "song.mp3", 70);
    std::string const big = MakeFile(served / "pub" / "music" / "big.wav", 300);
    testing::LoggedFtpServer server(served.Path(), local / "server.log");
    ASSERT_TRUE(server.Running());
    FtpClient connection;
    ASSERT_TRUE(connection.OpenUrl(server.Url() + "/pub", "", ""));

    // Done: the exact bytes, read in blocks of 1024 bytes.
    fs::path const copy = local / "copy.mp3";
    FtpTransferControl control;
    EXPECT_EQ(connection.DownloadFile(server.Url() + "/pub/music/song.mp3", copy.string(), false, -1, &control),
        FtpDownloadDone);
    EXPECT_TRUE(SameFiles(song, copy));
    EXPECT_EQ(control.received, 70 * 1024);
    EXPECT_EQ(server.Commands("RETR"), std::vector<std::string> { "RETR song.mp3" });
    EXPECT_EQ(connection.CurrentDirectory(), "/pub/music");
    EXPECT_EQ(connection.GetRemoteFileSize("song.mp3"), 70 * 1024);
    EXPECT_EQ(connection.GetRemoteFileSize("SONG.MP3"), 70 * 1024);
    EXPECT_EQ(connection.GetRemoteFileSize("none.mp3"), -1);

    // Exists and not empty, no overwrite: kept as it was.
    std::ofstream(local / "mine.mp3") << "my own";
    EXPECT_EQ(connection.DownloadFile("/pub/music/song.mp3", (local / "mine.mp3").string(), false, -1),
        FtpDownloadKept);
    EXPECT_EQ(Contents(local / "mine.mp3"), "my own");
    // Overwrite over a larger file: exactly the downloaded length.
    fs::copy_file(big, local / "larger.mp3");
    EXPECT_EQ(connection.DownloadFile("/pub/music/song.mp3", (local / "larger.mp3").string(), true, -1),
        FtpDownloadDone);
    EXPECT_TRUE(SameFiles(song, local / "larger.mp3"));
    // A file the server does not have: failed, nothing left, the earlier copy
    // as it was.
    std::string error;
    EXPECT_EQ(connection.DownloadFile("/pub/music/none.mp3", (local / "mine.mp3").string(), true, -1, nullptr, &error),
        FtpDownloadFailed);
    EXPECT_NE(error.find("550"), std::string::npos) << error;
    EXPECT_EQ(Contents(local / "mine.mp3"), "my own");
    EXPECT_FALSE(fs::exists(local / "mine.mp3.part"));

    // An upload of 100 kB arrives byte for byte, in blocks of 1024 bytes.
    std::string const upload = MakeFile(local / "stream.wmv", 100);
    FtpTransferControl sent;
    EXPECT_EQ(connection.UploadFile(upload, "/up/stream.wmv", &sent), FtpDownloadDone);
    EXPECT_TRUE(SameFiles(upload, served / "up" / "stream.wmv"));
    EXPECT_EQ(sent.received, 100 * 1024);
    EXPECT_EQ(server.Commands("STOR"), std::vector<std::string> { "STOR stream.wmv" });
    // Into a folder the server does not have: failed.
    EXPECT_EQ(connection.UploadFile(upload, "/nowhere/stream.wmv"), FtpDownloadFailed);
    EXPECT_EQ(connection.UploadFile((local / "missing.wmv").string(), "/up/missing.wmv"), FtpDownloadFailed);
    EXPECT_FALSE(fs::exists(served / "up" / "missing.wmv"));
    EXPECT_EQ(server.Commands("USER").size(), 1u) << "one control connection for everything";
}

TEST_F(FtpConnection, AServerStoppedMidTransferLeavesTheEarlierCopy)
{
    std::string const song = MakeFile(served / "pub" / "song.mp3", 100);
    // 10 kB a second: the transfer would take 10 s.
    testing::LoggedFtpServer server(served.Path(), local / "server.log", 0, 10240);
    ASSERT_TRUE(server.Running());
    FtpClient connection;
    std::string opened;
    ASSERT_TRUE(connection.OpenUrl(server.Url() + "/pub", "", "", &opened)) << opened;
    fs::path const copy = local / "song.mp3";
    std::ofstream(copy) << "earlier copy";

    FtpTransferControl control;
    qint64 const pid = server.ProcessId();
    std::atomic<bool> killed { false };
    std::thread stopper([&] {
        // The server is stopped once some data came (or at the deadline of a state).
        QDeadlineTimer deadline(vistrel::testing::kStateDeadlineMs);
        while (control.received < 4096 && !deadline.hasExpired())
            QThread::msleep(10);
        killed = ::kill(pid_t(pid), SIGKILL) == 0;
    });
    std::string error;
    int const result = connection.DownloadFile("song.mp3", copy.string(), true, -1, &control, &error);
    stopper.join();
    ASSERT_TRUE(killed);
    EXPECT_GE(control.received, 4096);
    EXPECT_TRUE(result == FtpDownloadFailed || result == FtpDownloadReset) << result << " " << error;
    EXPECT_EQ(Contents(copy), "earlier copy");
    EXPECT_FALSE(fs::exists(copy.string() + ".part"));
    EXPECT_FALSE(connection.IsConnected()) << "the next call connects anew";
}

TEST_F(FtpConnection, AResetConnectionIsReconnectedWhenTheUserSaysSo)
{
    std::ofstream(served / "pub" / "a" / "one.wav") << "RIFF";
    // The server drops the control connection at the first two listings.
    testing::LoggedFtpServer server(served.Path(), local / "server.log", 2);
    ASSERT_TRUE(server.Running());
    FtpClient connection;
    ASSERT_TRUE(connection.OpenUrl(server.Url() + "/pub/a", "", ""));

    // "Cancel": nothing listed.
    std::vector<FtpEntry> entries;
    requesters.QueueChoiceAnswer(1);
    EXPECT_FALSE(connection.List(server.Url() + "/pub/a", entries));
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].buttons, (std::vector<std::string> { "Reconnect", "Cancel" }));
    EXPECT_EQ(requesters.Shown()[0].text, "The FTP server reset the connection.");

    // "Reconnect": a new control connection goes back to the folder and lists.
    requesters.QueueChoiceAnswer(0);
    ASSERT_TRUE(connection.List(server.Url() + "/pub/a", entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "one.wav");
    EXPECT_EQ(requesters.Shown().size(), 2u);
    EXPECT_EQ(server.Commands("USER").size(), 3u);
    EXPECT_EQ(server.Commands("CWD").back(), "CWD pub/a");
    EXPECT_EQ(server.Commands("MLSD").size(), 3u);
}

TEST_F(FtpConnection, ADownloadOnAResetConnectionStartsOverWhenTheUserReconnects)
{
    std::string const song = MakeFile(served / "pub" / "song.mp3", 20);
    // The server drops the control connection at the first two downloads.
    testing::LoggedFtpServer server(served.Path(), local / "server.log", 0, 0, 2);
    ASSERT_TRUE(server.Running());
    FtpClient connection;
    std::string opened;
    ASSERT_TRUE(connection.OpenUrl(server.Url() + "/pub", "", "", &opened)) << opened;
    fs::path const copy = local / "song.mp3";

    // "Cancel": 8, nothing left behind.
    requesters.QueueChoiceAnswer(1);
    EXPECT_EQ(DownloadWithProgress(connection, "/pub/song.mp3", copy.string(), false, -1, true, nullptr),
        FtpDownloadReset);
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].buttons, (std::vector<std::string> { "Reconnect", "Cancel" }));
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(copy.string() + ".part"));

    // "Reconnect": the download starts over on a new connection and ends.
    requesters.QueueChoiceAnswer(0);
    EXPECT_EQ(DownloadWithProgress(connection, "/pub/song.mp3", copy.string(), false, -1, true, nullptr),
        FtpDownloadDone);
    EXPECT_EQ(requesters.Shown().size(), 2u);
    EXPECT_TRUE(SameFiles(song, copy));
    EXPECT_EQ(server.Commands("RETR").size(), 3u);
    EXPECT_EQ(server.Commands("USER").size(), 3u) << "each reset connection is replaced by a new one";
    EXPECT_TRUE(connection.IsOpen()) << "the connection came back from the transfer";
    EXPECT_EQ(connection.CurrentDirectory(), "/pub");
}

TEST_F(FtpConnection, CancelInTheProgressWindowStopsTheDownload)
{
    MakeFile(served / "pub" / "slow.wav", 64);
    // 2 kB a second: the transfer would take 32 s.
    testing::LoggedFtpServer server(served.Path(), local / "server.log", 0, 2048);
    ASSERT_TRUE(server.Running());
    FtpClient connection;
    ASSERT_TRUE(connection.OpenUrl(server.Url() + "/pub", "", ""));
    fs::path const copy = local / "slow.wav";

    bool pressed = false;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* progress = dynamic_cast<CProgressDlg1*>(w); progress && progress->isVisible() && !pressed) {
                progress->findChild<QPushButton*>(QStringLiteral("2"))->click();
                pressed = true;
            }
    });
    look.start();
    EXPECT_EQ(DownloadWithProgress(connection, "/pub/slow.wav", copy.string(), false, -1, true, nullptr),
        FtpDownloadCancelled);
    look.stop();
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(copy.string() + ".part"));
    EXPECT_TRUE(requesters.Shown().empty());
}

} // namespace vistrel
