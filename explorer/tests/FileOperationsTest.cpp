/*
 * Runs real copies, moves, deletes, renames and size counts inside a fresh temporary folder and
 * checks what is left on disk, partly against cp and diff. The transfer tests build a tree with
 * MakeTree, turn paths into a TransferRequest through the fixture, and judge RunTransferRequest by
 * both its return value and the files. Questions and messages go to a scripted requester that
 * lives for one test, so an answer has to be queued before the request runs and what was shown is
 * read afterwards.
 */
#include "explorer/FileOperations.h"
#include "explorer/ItemKinds.h"

#include "platform/ui/ScriptedRequesters.h"
#include "explorer/tests/ShellCommandSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vistrel {
namespace {

using testing::Sh;

// The quotes keep a path with blanks as one shell word; the path itself must hold no single quote.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// A tree of folders and files of several sizes, made by the system's tools.
void MakeTree(const fs::path& root)
{
    // mkdir -p also makes the root, so callers need not create it. A failed ASSERT here leaves
    // only this helper: the calling test is marked failed but runs on.
    ASSERT_EQ(Sh("mkdir -p " + Quoted(root / "album/2004/summer") + " " + Quoted(root / "album/empty")), 0);
    // Random bytes, 300 * 1024 = 307200 of them, so that a block lost or swapped in copying shows
    // up in diff.
    ASSERT_EQ(Sh("dd if=/dev/urandom of=" + Quoted(root / "album/2004/summer/a.jpg")
                  + " bs=1k count=300 status=none"),
        0);
    ASSERT_EQ(Sh("dd if=/dev/urandom of=" + Quoted(root / "album/2004/b.wav") + " bs=1 count=777 status=none"), 0);
    // With count=0 nothing is written, which leaves an empty file.
    ASSERT_EQ(Sh("dd if=/dev/zero of=" + Quoted(root / "album/notes.txt") + " bs=1 count=0 status=none"), 0);
    // The target is relative to the link's own folder, so the link still resolves after the whole
    // tree is copied or moved.
    ASSERT_EQ(Sh("ln -s summer/a.jpg " + Quoted(root / "album/2004/link.jpg")), 0);
}

// Returns a set so that two snapshots compare equal whatever order the folder is read in. A trash
// folder that does not exist gives an empty set.
std::set<std::string> TrashContents()
{
    // A variable that is set but empty counts as unset and falls back to the home folder.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const fs::path trash = dataHome && *dataHome ? fs::path(dataHome) / "Trash"
                                                 : fs::path(std::getenv("HOME") ? std::getenv("HOME") : "/")
            / ".local/share/Trash";
    std::set<std::string> names;
    std::error_code error;
    // The error_code forms keep a missing or unreadable folder from throwing; the walk ends at the
    // first error with the names found so far.
    for (fs::recursive_directory_iterator it(trash, error), end; !error && it != end; it.increment(error))
        names.insert(it->path().string());
    return names;
}

class FileOperations : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test body be skipped, so no test works on an empty
        // root.
        ASSERT_TRUE(m_dir.isValid());
        root = m_dir.path().toStdString();
    }

    // Marks every item as File, folders too, and leaves confirm for the test to set. Deletes pass
    // an empty target.
    TransferRequest Request(TransferOperation operation, const std::vector<fs::path>& items, const fs::path& from,
        const fs::path& to)
    {
        TransferRequest request;
        for (const fs::path& item : items)
            request.items.emplace_back(item.string(), File);
        request.source = xAppPath(from.string(), ThisComputer);
        request.target = xAppPath(to.string(), ThisComputer);
        request.operation = operation;
        return request;
    }

    // Deletes the folder and its contents when the fixture is destroyed, so each test starts from
    // nothing.
    QTemporaryDir m_dir;
    fs::path root;
    ::ui::ScriptedRequesters requesters;
};

TEST_F(FileOperations, CopyEqualsTheSystemsArchiveCopy)
{
    MakeTree(root / "src");
    fs::create_directories(root / "mine");
    fs::create_directories(root / "theirs");
    // The target is the folder that receives the item, not the item's new name: album ends up as
    // mine/album.
    ASSERT_TRUE(RunTransferRequest(Request(TransferOperation::Copy, { root / "src/album" }, root / "src", root / "mine")));
    ASSERT_EQ(Sh("cp -a " + Quoted(root / "src/album") + " " + Quoted(root / "theirs")), 0);
    // Without --no-dereference a link replaced by a copy of its file would pass as equal. diff
    // compares names and contents, not times or permissions.
    EXPECT_EQ(Sh("diff -r --no-dereference " + Quoted(root / "mine/album") + " " + Quoted(root / "theirs/album")), 0);
    EXPECT_TRUE(fs::is_symlink(root / "mine/album/2004/link.jpg"));
    EXPECT_TRUE(fs::exists(root / "src/album/2004/b.wav"));
}

TEST_F(FileOperations, MoveRemovesTheSource)
{
    MakeTree(root / "src");
    // Copied before the move, since the source is gone afterwards. As "reference" does not exist
    // yet, cp makes it the tree itself and not a folder holding album.
    ASSERT_EQ(Sh("cp -a " + Quoted(root / "src/album") + " " + Quoted(root / "reference")), 0);
    fs::create_directories(root / "dst");
    ASSERT_TRUE(RunTransferRequest(Request(TransferOperation::Move, { root / "src/album" }, root / "src", root / "dst")));
    EXPECT_FALSE(fs::exists(root / "src/album"));
    EXPECT_EQ(Sh("diff -r --no-dereference " + Quoted(root / "dst/album") + " " + Quoted(root / "reference")), 0);
}

TEST_F(FileOperations, DeleteRemovesForGoodWithoutTheTrash)
{
    MakeTree(root / "src");
    // The trash is the user's own and may already hold files, so the test compares before and
    // after instead of expecting it empty.
    const std::set<std::string> trashBefore = TrashContents();
    ASSERT_TRUE(RunTransferRequest(
        Request(TransferOperation::Delete, { root / "src/album/2004", root / "src/album/notes.txt" }, root / "src/album", {})));
    EXPECT_FALSE(fs::exists(root / "src/album/2004"));
    EXPECT_FALSE(fs::exists(root / "src/album/notes.txt"));
    // A neighbour that was not in the request has to survive.
    EXPECT_TRUE(fs::exists(root / "src/album/empty"));
    EXPECT_EQ(TrashContents(), trashBefore);
    EXPECT_TRUE(requesters.Shown().empty());
}

TEST_F(FileOperations, DeleteWithConfirmAsksAndNoKeepsTheItems)
{
    MakeTree(root / "src");
    requesters.QueueBoxAnswer(::ui::IDNO);
    TransferRequest request = Request(TransferOperation::Delete, { root / "src/album" }, root / "src", {});
    request.confirm = true;
    // A declined delete makes the whole request return false, unlike a declined overwrite, which
    // still returns true.
    EXPECT_FALSE(RunTransferRequest(request));
    EXPECT_TRUE(fs::exists(root / "src/album/2004/b.wav"));
    EXPECT_EQ(requesters.Shown().size(), 1u);
}

TEST_F(FileOperations, CopyIntoTheItemsOwnFolderMakesRenamedCopies)
{
    MakeTree(root / "src");
    const fs::path folder = root / "src/album";
    // Source and target are the same folder, and the same request runs twice: the first run makes
    // "Copy of notes.txt", the second finds that name taken and makes "Copy (2) of notes.txt".
    const auto request = Request(TransferOperation::Copy, { folder / "notes.txt", folder / "2004" }, folder, folder);
    ASSERT_TRUE(RunTransferRequest(request));
    ASSERT_TRUE(RunTransferRequest(request));
    EXPECT_TRUE(fs::is_regular_file(folder / "Copy of notes.txt"));
    EXPECT_TRUE(fs::is_regular_file(folder / "Copy (2) of notes.txt"));
    EXPECT_EQ(Sh("diff -r --no-dereference " + Quoted(folder / "2004") + " " + Quoted(folder / "Copy of 2004")), 0);
    EXPECT_TRUE(fs::is_directory(folder / "Copy (2) of 2004"));
    EXPECT_EQ(fs::file_size(folder / "2004/b.wav"), 777u);
    EXPECT_TRUE(requesters.Shown().empty());
}

TEST_F(FileOperations, CopyOverAnExistingItemAsksWithConfirm)
{
    MakeTree(root / "src");
    fs::create_directories(root / "dst");
    // The temporary stream is closed at the end of the statement, so the 7 bytes are on disk
    // before the copy starts.
    std::ofstream(root / "dst/notes.txt") << "keep me";
    requesters.QueueBoxAnswer(::ui::IDNO);
    auto request = Request(TransferOperation::Copy, { root / "src/album/notes.txt" }, root / "src/album", root / "dst");
    request.confirm = true;
    EXPECT_TRUE(RunTransferRequest(request));
    // The size tells which file is there: 7 bytes is the kept one, 0 the empty notes.txt from the
    // tree.
    EXPECT_EQ(fs::file_size(root / "dst/notes.txt"), 7u);
    request.confirm = false;
    EXPECT_TRUE(RunTransferRequest(request));
    EXPECT_EQ(fs::file_size(root / "dst/notes.txt"), 0u);
}

TEST_F(FileOperations, CopyOfAFolderIntoItselfIsRefused)
{
    MakeTree(root / "src");
    // The target lies inside the item being copied, where a recursive copy could keep meeting its
    // own output.
    EXPECT_FALSE(RunTransferRequest(
        Request(TransferOperation::Copy, { root / "src/album" }, root / "src", root / "src/album/2004")));
    EXPECT_FALSE(fs::exists(root / "src/album/2004/album"));
}

TEST_F(FileOperations, LinkLocationsHaveNoClient)
{
    MakeTree(root / "src");
    auto request = Request(TransferOperation::Delete, { root / "src/album" }, root / "src", {});
    // Only the kind of the source changes; the path still names a real local folder, so its
    // survival shows that the kind decided.
    request.source.SetKind(TcpIpLink);
    EXPECT_FALSE(RunTransferRequest(request));
    EXPECT_TRUE(fs::exists(root / "src/album"));
}

TEST_F(FileOperations, FolderSizeCountsAFiveGigabyteSparseFile)
{
    fs::create_directories(root / "big/inner");
    // Seeking to 5G and writing nothing sets the length to 5 * 1024^3 = 5368709120 bytes while
    // using next to no disk space. That is more than 32 bits can hold.
    ASSERT_EQ(Sh("dd if=/dev/zero of=" + Quoted(root / "big/inner/huge.bin") + " bs=1 count=0 seek=5G status=none"),
        0);
    ASSERT_EQ(Sh("dd if=/dev/zero of=" + Quoted(root / "big/small.bin") + " bs=1 count=10 status=none"), 0);
    EXPECT_EQ(GetFolderSize((root / "big/inner").string()), 5368709120u);
    // The 10 bytes of small.bin are added to those of the subfolder; the folders themselves count
    // nothing.
    EXPECT_EQ(GetFolderSize((root / "big").string()), 5368709130u);
}

TEST_F(FileOperations, NewFileTakesTheNextFreeNumber)
{
    std::ofstream(root / "NewFile");
    for (int i = 1; i <= 5; ++i)
        std::ofstream(root / ("NewFile0" + std::to_string(i)));
    // The plain name and 01 to 05 are taken, so 06 is the first free one.
    EXPECT_EQ(CreateNewFile(root.string()), "NewFile06");
    EXPECT_TRUE(fs::is_regular_file(root / "NewFile06"));
    EXPECT_EQ(CreateNewFolder(root.string()), "NewFolder");
    EXPECT_EQ(CreateNewFolder(root.string()), "NewFolder01");
    EXPECT_TRUE(fs::is_directory(root / "NewFolder01"));
}

TEST_F(FileOperations, NewFileGivesUpAfterAHundredTries)
{
    std::ofstream(root / "NewFile");
    // With the plain name, 01 to 99 fill all hundred names that are tried.
    for (int i = 1; i <= 99; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "NewFile%02d", i);
        std::ofstream(root / name);
    }
    // A name comes back although no file was made, so the return value alone does not prove
    // success; the message reports the failure.
    EXPECT_EQ(CreateNewFile(root.string()), "NewFile100");
    EXPECT_FALSE(fs::exists(root / "NewFile100"));
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].text, "Unable to create new file.");
}

TEST_F(FileOperations, RenameNeedsAFreeNewName)
{
    std::ofstream(root / "a.txt");
    std::ofstream(root / "b.txt");
    EXPECT_FALSE(RenameExplorerItem((root / "a.txt").string(), (root / "b.txt").string(), File));
    EXPECT_TRUE(fs::exists(root / "a.txt"));
    EXPECT_TRUE(RenameExplorerItem((root / "a.txt").string(), (root / "c.txt").string(), File));
    EXPECT_TRUE(fs::exists(root / "c.txt"));
    EXPECT_FALSE(fs::exists(root / "a.txt"));
}

TEST_F(FileOperations, AccessibilityLeavesTheCurrentFolderAlone)
{
    fs::create_directories(root / "open");
    fs::create_directories(root / "closed");
    // Takes away all rights, so that the folder exists but cannot be entered.
    fs::permissions(root / "closed", fs::perms::none);
    const fs::path before = fs::current_path();
    EXPECT_TRUE(IsFolderAccessible((root / "open").string()));
    EXPECT_FALSE(IsFolderAccessible((root / "missing").string()));
    // Root passes permission checks, so the closed folder would be accessible to it.
    if (::geteuid() != 0) {
        EXPECT_FALSE(IsFolderAccessible((root / "closed").string()));
    }
    EXPECT_FALSE(IsFolderAccessible(""));
    // Accepted although no such server is running: a remote path is not probed here.
    EXPECT_TRUE(IsFolderAccessible("ftp://host/dir"));
    EXPECT_TRUE(IsFolderAccessible(kEmptyListMarkerPath));
    EXPECT_EQ(fs::current_path(), before);
    // Gives the rights back so that the temporary folder can be cleared away.
    fs::permissions(root / "closed", fs::perms::owner_all);
}

TEST(FileOperationHelpers, ItemNamesAndSeparators)
{
    EXPECT_FALSE(IsValidItemName("a=b"));
    for (const char* bad : { "a\\b", "a/b", "a:b", "a?b", "a<b", "a>b", "a|b" })
        EXPECT_FALSE(IsValidItemName(bad)) << bad;
    EXPECT_TRUE(IsValidItemName("a*b"));
    EXPECT_TRUE(IsValidItemName("a\"b"));
    // An empty name passes, so a caller that needs a name has to test for that itself.
    EXPECT_TRUE(IsValidItemName(""));
    // The separator follows the kind of path: a slash for URLs and native paths, a backslash for
    // drive paths. A path that already ends in one stays as it is.
    EXPECT_EQ(AppendPathSeparator("ftp://server/dir"), "ftp://server/dir/");
    EXPECT_EQ(AppendPathSeparator("FTP://server/dir/"), "FTP://server/dir/");
    EXPECT_EQ(AppendPathSeparator(R"(C:\)"), R"(C:\)");
    EXPECT_EQ(AppendPathSeparator(R"(C:\A)"), R"(C:\A\)");
    EXPECT_EQ(AppendPathSeparator("/home"), "/home/");
}

} // namespace
} // namespace vistrel
