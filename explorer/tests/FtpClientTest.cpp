// The FTP client against a real server on loopback (pyftpdlib): a folder's
// entries, a download byte for byte, a kept local copy of the same size and
// a new download when the sizes differ. Symbolic links are listed (a link
// to a folder opens as one, a link to a file downloads as that file) by a
// server that lists with MLSD, by one that offers LIST only, and by one
// whose LIST answers in DOS style.

#include "explorer/FtpClient.h"

#include "explorer/tests/FtpServer.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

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

// A listing kept among the fuzzer's seeds.
std::string ListingSeed(const std::string& name)
{
    std::ifstream in(std::string(VISTREL_SOURCE_DIR) + "/fuzz/seeds/ftplisting/" + name, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    return text.empty() ? "missing seed " + name + "\r\n" : text;
}

TEST(FtpClient, ListingLinesGiveNamesKindsAndSizes)
{
    struct Listed {
        std::string name;
        bool folder;
        int64_t size;
        bool link;
    };
    const struct {
        std::string style;
        std::vector<FtpEntry> (*parse)(const std::string&);
        std::string listing;
        std::vector<Listed> entries;
    } cases[] = {
        { "unix", ParseFtpListing,
            "drwxr-xr-x   2 user group     4096 Dec 14 20:00 Holiday 2026\r\n"
            "-rw-r--r--   1 user group  1234567 Dec 14  2025 beach.jpg\r\n"
            "lrwxrwxrwx   1 user group        4 Dec 14 20:00 link dir -> real\r\n"
            "drwxr-xr-x   2 user group     4096 Dec 14 20:00 .\r\n"
            "total 12\r\n",
            { { "Holiday 2026", true, 4096, false }, { "beach.jpg", false, 1234567, false },
                { "link dir", false, -1, true } } },
        { "dos", ParseFtpListing,
            "12-17-26  07:30AM       <DIR>          Holiday 2026\r\n"
            "12-17-26  11:05PM              1234567 beach photo.jpg\r\n"
            "01-02-2026  19:30                   12 notes.txt\r\n"
            "12-17-26  07:30AM       <DIR>          ..\r\n"
            " Volume in drive C has no label\r\n",
            { { "Holiday 2026", true, -1, false }, { "beach photo.jpg", false, 1234567, false },
                { "notes.txt", false, 12, false } } },
        { "dos, as Windows servers vary it", ParseFtpListing,
            "12-17-26 07:30 AM <dir> lower\r\n"
            "1-2-26 7:30pm 5 tiny\r\n"
            "12-17-26\t07:30\t12\ttabbed\r\n"
            "12-17-26  07:30AM  12   trailing blanks  \r\n"
            "12-17-26  07:30AM  99999999999999999999 huge\r\n"
            "12-17-26  07:30AM       <DIR>\r\n"
            "12-17-26  07:305  12 minutes\r\n"
            "123-17-26  07:30AM  12 month\r\n"
            "12-17-26  07:30AMX 12 meridiem\r\n"
            "12-17-26  07:30AM  12x glued\r\n"
            "12-17-26  07:30AM  12 return\rinside\r\n",
            { { "lower", true, -1, false }, { "tiny", false, 5, false }, { "tabbed", false, 12, false },
                { "trailing blanks  ", false, 12, false }, { "huge", false, -1, false } } },
        // A name longer than a local file system takes (255 bytes) leaves
        // its line out, and only that line.
        { "dos, long names", ParseFtpListing,
            "12-17-26  11:05PM  1234 " + std::string(255, 'x') + "\r\n"
            "12-17-26  11:05PM  1234 " + std::string(256, 'y') + "\r\n"
            + ListingSeed("regress-dos-name-50000.txt") + "01-02-2026  19:30  12 notes.txt\r\n",
            { { std::string(255, 'x'), false, 1234, false }, { "notes.txt", false, 12, false } } },
        { "unix, long names", ParseFtpListing,
            "-rw-r--r--   1 user group  1234 Dec 14  2025 " + std::string(256, 'y') + "\r\n"
            "lrwxrwxrwx   1 user group     4 Dec 14 20:00 " + std::string(255, 'x') + " -> " + std::string(300, 'z') + "\r\n"
            "-rw-r--r--   1 user group    12 Dec 14  2025 notes.txt\r\n",
            { { std::string(255, 'x'), false, -1, true }, { "notes.txt", false, 12, false } } },
        { "mlsd, long names", ParseMlsdListing,
            "type=file;size=1234; " + std::string(256, 'y') + "\r\n"
            "type=file;size=12; notes.txt\r\n",
            { { "notes.txt", false, 12, false } } },
        { "mlsd", ParseMlsdListing,
            "type=cdir;modify=20261217073000; .\r\n"
            "type=pdir;modify=20261217073000; ..\r\n"
            "Type=Dir;Modify=20261217073000; Holiday 2026\r\n"
            "modify=20261217073000;size=1234567;type=file; beach photo.jpg\r\n"
            "type=OS.unix=slink:/srv/real;modify=20261217073000; linkdir\r\n"
            "type=file;size=1; a/b\r\n",
            { { "Holiday 2026", true, -1, false }, { "beach photo.jpg", false, 1234567, false },
                { "linkdir", false, -1, true } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        std::vector<FtpEntry> const entries = c.parse(c.listing);
        ASSERT_EQ(entries.size(), c.entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].name, c.entries[i].name);
            EXPECT_EQ(entries[i].folder, c.entries[i].folder) << entries[i].name;
            EXPECT_EQ(entries[i].size, c.entries[i].size) << entries[i].name;
            EXPECT_EQ(entries[i].link, c.entries[i].link) << entries[i].name;
        }
    }
}

// A listing read as it arrives gives what it gives read whole, however its
// bytes come split (a line across pieces, "\r" and "\n" apart, a last line
// without a line break); a line longer than any usable one is left out,
// and only that line. It is cut after its most entries or bytes, and a
// line the most bytes end inside is left out.
TEST(FtpClient, AListingReadAsItArrivesIsTheSameInAnyPiecesAndCutAtItsBounds)
{
    std::string const first = "drwxr-xr-x   2 user group  4096 Dec 14 20:00 Holiday 2026\r\n";
    std::string const second = "-rw-r--r--   1 user group    12 Dec 14  2025 beach.jpg\r\n";
    std::string const tooLong = "-rw-r--r--   1 user" + std::string(5000, ' ') + "group    12 Dec 14  2025 long.jpg\r\n";
    std::string const last = "-rw-r--r--   1 user group    13 Dec 14  2025 last.jpg";
    std::string const listing = first + second + tooLong + last;
    using Names = std::vector<std::string>;
    auto read = [&](size_t piece, size_t maxEntries, size_t maxBytes, FtpListingCut& cut) {
        FtpListingReader reader(FtpListingStyle::List, maxEntries, maxBytes);
        bool going = true;
        for (size_t at = 0; at < listing.size() && going; at += piece)
            going = reader.Add(listing.data() + at, std::min(piece, listing.size() - at));
        if (going)
            reader.Finish();
        cut = reader.Cut();
        Names names;
        for (const FtpEntry& entry : reader.Entries())
            names.push_back(entry.name + " " + std::to_string(entry.size));
        return names;
    };
    Names const all { "Holiday 2026 4096", "beach.jpg 12", "last.jpg 13" };
    for (size_t piece : { size_t(1), size_t(2), size_t(7), size_t(4096), listing.size() }) {
        SCOPED_TRACE(piece);
        FtpListingCut cut = FtpListingCut::Entries;
        EXPECT_EQ(read(piece, kMaxFtpListingEntries, kMaxFtpListingBytes, cut), all);
        EXPECT_EQ(cut, FtpListingCut::None);
    }
    const struct {
        size_t maxEntries;
        size_t maxBytes;
        FtpListingCut cut;
        Names names;
    } bounds[] = {
        { 3, listing.size(), FtpListingCut::None, all },
        { 2, listing.size(), FtpListingCut::Entries, { all[0], all[1] } },
        { 3, first.size() + second.size(), FtpListingCut::Bytes, { all[0], all[1] } },
        { 3, first.size() + second.size() - 1, FtpListingCut::Bytes, { all[0] } },
        { 3, listing.size() - 1, FtpListingCut::Bytes, { all[0], all[1] } },
    };
    for (const auto& bound : bounds) {
        SCOPED_TRACE(std::to_string(bound.maxEntries) + " entries, " + std::to_string(bound.maxBytes) + " bytes");
        for (size_t piece : { size_t(3), listing.size() }) {
            FtpListingCut cut = FtpListingCut::None;
            EXPECT_EQ(read(piece, bound.maxEntries, bound.maxBytes, cut), bound.names) << piece;
            EXPECT_EQ(cut, bound.cut) << piece;
        }
    }
}

// pyftpdlib as a server that lists in one style: "mlsd" as it comes, "unix"
// with LIST only (no MLST among its features), "dos" with LIST only and
// DOS-style lines, which show what a link names.
class ListingStyleServer : public testing::FtpServer {
public:
    ListingStyleServer(const fs::path& folder, const std::string& style, const fs::path& log)
        : FtpServer(OwnScript {})
    {
        LogTo(log.string());
        static const char* const kScript = R"PY(
import logging, os, stat, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.log import config_logging
from pyftpdlib.servers import FTPServer

port, folder, style = int(sys.argv[1]), sys.argv[2], sys.argv[3]
# Each command is logged as it comes ("<- RETR name"), before its answer.
config_logging(level=logging.DEBUG)

class DosLines(AbstractedFS):
    def format_list(self, basedir, listing, ignore_err=True):
        for name in listing:
            facts = os.stat(os.path.join(basedir, name))
            if stat.S_ISDIR(facts.st_mode):
                line = "12-17-26  07:30AM       <DIR>          %s\r\n" % name
            else:
                line = "12-17-26  07:30AM %20d %s\r\n" % (facts.st_size, name)
            yield line.encode('utf8', self.cmd_channel.unicode_errors)

authorizer = DummyAuthorizer()
authorizer.add_anonymous(folder)
handler = FTPHandler
handler.authorizer = authorizer
if style != "mlsd":
    handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k not in ("MLSD", "MLST")}
if style == "dos":
    handler.abstracted_fs = DosLines
FTPServer(("127.0.0.1", port), handler).serve_forever()
)PY";
        Start({ QStringLiteral("-c"), QString::fromUtf8(kScript), QString::number(Port()),
            QString::fromStdString(folder.string()), QString::fromStdString(style) });
    }
};

TEST(FtpClient, LinksAreListedAndOpenAsWhatTheyNameInEveryListingStyle)
{
    testing::TempDir served;
    fs::create_directories(served / "real");
    std::ofstream(served / "real" / "inside.wav") << "RIFF....";
    fs::create_directory_symlink("real", served / "linkdir");
    fs::create_symlink("real/inside.wav", served / "linkfile.txt");
    testing::TempDir local;
    for (const char* style : { "mlsd", "unix", "dos" }) {
        SCOPED_TRACE(style);
        fs::path const log = local / (std::string(style) + ".log");
        ListingStyleServer server(served.Path(), style, log);
        ASSERT_TRUE(server.Running()) << "python3 -m pyftpdlib: scripts/setup installs python3-pyftpdlib";
        FtpClient connection;
        std::string error;
        ASSERT_TRUE(connection.OpenUrl(server.Url() + "/", "", "", &error)) << error;
        std::vector<FtpEntry> entries;
        ASSERT_TRUE(connection.List(server.Url() + "/", entries));
        std::map<std::string, bool> folders;
        for (const FtpEntry& entry : entries)
            folders[entry.name] = entry.folder;
        EXPECT_EQ(folders, (std::map<std::string, bool> { { "linkdir", true }, { "linkfile.txt", false }, { "real", true } }));
        // The link to a folder opens as that folder; the listing goes on in
        // the folder the user is in.
        ASSERT_TRUE(connection.List(server.Url() + "/linkdir", entries));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].name, "inside.wav");
        EXPECT_FALSE(entries[0].folder);
        ASSERT_TRUE(connection.List(server.Url() + "/", entries));
        EXPECT_EQ(entries.size(), 3u);
        // The link to a file downloads as the file it names, fetched once:
        // where the listing's look at the link (a refused CWD) cost the
        // control connection, a new one is made before the download.
        std::string why;
        fs::path const copy = local / (std::string(style) + ".wav");
        EXPECT_EQ(connection.DownloadFile(server.Url() + "/linkfile.txt", copy.string(), true, -1, nullptr, &why),
            FtpDownloadDone)
            << why;
        std::ifstream linked(copy, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(linked), {}), "RIFF....");
        std::ifstream logged(log);
        int fetches = 0;
        for (std::string line; std::getline(logged, line);)
            fetches += line.find("] <- RETR ") != std::string::npos ? 1 : 0;
        EXPECT_EQ(fetches, 1);
    }
}

} // namespace
} // namespace vistrel
