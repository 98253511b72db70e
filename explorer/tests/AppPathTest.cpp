/*
 * Checks how a path string paired with a numeric item kind is classified, walked upwards, compared
 * and taken apart, and how list items derive their own kind, path, image and display name. Path
 * shapes and parents run as parameterized suites, one named test for each table row; kind groups
 * and prettified names loop over tables inside a single test. The tests depend on no order among
 * themselves. Only the file image test prepares anything outside the process's own objects: a
 * registry key for one extension.
 */
#include "explorer/AppPath.h"
#include "explorer/ItemBase.h"
#include "explorer/ItemKinds.h"

#include "platform/win/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace vistrel {
namespace {

// One path with its kind and the six answers expected. Rows are filled by position and the flags
// are all bool, so a swapped pair still compiles and shows up only as a failing test.
struct ShapeCase {
    const char* name;
    std::string path;
    int kind;
    bool special, driveRoot, subFolder, uncServer, uncShare, belowShare;
};

// The groups overlap in places: a server is also a special root, and a folder below a share also
// counts as a subfolder, while the share itself does not. "C:" without its backslash answers no to
// all six tests.
const ShapeCase kShapes[] = {
    { "DriveRoot", R"(C:\)", ThisComputer, false, true, false, false, false, false },
    { "SubFolder", R"(C:\A)", ThisComputer, false, false, true, false, false, false },
    { "TwoCharacters", "C:", ThisComputer, false, false, false, false, false, false },
    { "Server", R"(\\srv)", NetworkServer, true, false, false, true, false, false },
    { "Share", R"(\\srv\share)", UncFolder, false, false, false, false, true, false },
    { "BelowShare", R"(\\srv\share\d)", UncFolder, false, false, true, false, false, true },
    { "NamedRoot", "This Computer", ThisComputer, true, false, false, false, false, false },
    { "Domain", "WORKGROUP", NetworkDomain, true, false, false, false, false, false },
    { "NativeRoot", "/", ThisComputer, false, true, false, false, false, false },
    { "NativeFolder", "/home/anna", ThisComputer, false, false, true, false, false, false },
};

class AppPathShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(AppPathShapes, AnswerTheShapeTests)
{
    const ShapeCase& c = GetParam();
    const xAppPath path(c.path, c.kind);
    EXPECT_EQ(path.IsSpecialRoot(), c.special);
    EXPECT_EQ(path.IsDriveRoot(), c.driveRoot);
    EXPECT_EQ(path.IsSubFolder(), c.subFolder);
    EXPECT_EQ(path.IsUncServer(), c.uncServer);
    EXPECT_EQ(path.IsUncShare(), c.uncShare);
    EXPECT_EQ(path.IsBelowUncShare(), c.belowShare);
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Explorer, AppPathShapes, ::testing::ValuesIn(kShapes),
    [](const auto& info) { return std::string(info.param.name); });

struct ParentCase {
    const char* name;
    std::string path;
    int kind;
    std::string parent;
};

const ParentCase kParents[] = {
    { "DriveRootGoesToThisComputer", R"(C:\)", ThisComputer, "This Computer" },
    { "FolderGoesToItsDrive", R"(C:\Pictures)", ThisComputer, R"(C:\)" },
    { "SubFolderGoesToItsFolder", R"(C:\Pictures\2004)", ThisComputer, R"(C:\Pictures)" },
    { "ShareGoesToItsServer", R"(\\srv\share)", UncFolder, R"(\\srv)" },
    { "BelowShareGoesToTheShare", R"(\\srv\share\d)", UncFolder, R"(\\srv\share)" },
    { "FtpHostIsItsOwnParent", "ftp://host", FtpConnection, "ftp://host" },
    { "FtpFolderLosesItsLastPart", "ftp://host/a/b", FtpConnection, "ftp://host/a" },
    { "FtpClosingSlashGoes", "ftp://host/dir/", FtpConnection, "ftp://host/dir" },
    { "FtpFirstLevelGoesToTheHost", "ftp://host/a", FtpConnection, "ftp://host" },
    { "NativeRootGoesToThisComputer", "/", ThisComputer, "This Computer" },
    { "NativeTopFolderGoesToTheRoot", "/home", ThisComputer, "/" },
    { "NativeFolderGoesToItsFolder", "/home/anna/Pictures", ThisComputer, "/home/anna" },
};

class AppPathParents : public ::testing::TestWithParam<ParentCase> {};

TEST_P(AppPathParents, GoOneLevelUpKeepingTheKind)
{
    const ParentCase& c = GetParam();
    const xAppPath parent = xAppPath(c.path, c.kind).GetParent();
    EXPECT_EQ(parent.Path(), c.parent);
    // The kind is carried over unchanged, even where the parent is another sort of place: the
    // parent of a share still has the kind UncFolder, although the shapes table pairs a server
    // with NetworkServer.
    EXPECT_EQ(parent.Kind(), c.kind);
}

INSTANTIATE_TEST_SUITE_P(Explorer, AppPathParents, ::testing::ValuesIn(kParents),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppPath, EqualityIgnoresCaseButNotKind)
{
    EXPECT_EQ(xAppPath(R"(C:\Pictures)", 0), xAppPath(R"(c:\PICTURES)", 0));
    EXPECT_FALSE(xAppPath(R"(C:\Pictures)", 0) == xAppPath(R"(c:\PICTURES)", 2));
    EXPECT_FALSE(xAppPath(R"(C:\Pictures)", 0) == xAppPath(R"(C:\Pictures2)", 0));
    // A default path has the kind -1, which keeps it apart from 0, a kind in real use.
    EXPECT_EQ(xAppPath().Kind(), -1);
}

// The separator follows the path's own style: "/home" gains a slash, "C:\A" a backslash. A path
// that already ends in one is left alone, and a name without separators is returned whole.
TEST(AppPath, NameServerAndSeparators)
{
    EXPECT_EQ(xAppPath(R"(\\srv\share\dir)", 16).GetServer(), R"(\\srv)");
    EXPECT_EQ(xAppPath(R"(C:\Pictures\a.jpg)", 3).GetName(), "a.jpg");
    EXPECT_EQ(xAppPath("/home/anna/a.jpg", 3).GetName(), "a.jpg");
    EXPECT_EQ(xAppPath("plain", 3).GetName(), "plain");
    xAppPath root(R"(C:\)", 0);
    root.AppendBackslash();
    EXPECT_EQ(root.Path(), R"(C:\)");
    xAppPath folder(R"(C:\A)", 0);
    folder.AppendBackslash();
    EXPECT_EQ(folder.Path(), R"(C:\A\)");
    xAppPath native("/home", 0);
    native.AppendBackslash();
    EXPECT_EQ(native.Path(), "/home/");
}

TEST(AppPath, CurrentDriveRootHoldsTheCurrentFolder)
{
    const xAppPath root = GetCurrentDriveRoot();
    EXPECT_EQ(root.Kind(), ThisComputer);
    const std::string current = std::filesystem::current_path().string();
    // An empty root would pass the prefix comparison below with any folder, so it is ruled out
    // first.
    ASSERT_FALSE(root.Path().empty());
    EXPECT_EQ(current.compare(0, root.Path().size(), root.Path()), 0) << root.Path() << " " << current;
}

struct KindGroupCase {
    int kind;
    bool named, namedExceptPorts, drive, folder, file, network, remote, local;
};

// Remote and local are not opposites: kinds 16, 22 and 23 are neither, so a caller can't get one
// by negating the other. Kinds 6 and 7 are named kinds that the test without port links leaves
// out.
TEST(ItemKinds, GroupTestsFollowTheTable)
{
    const KindGroupCase cases[] = {
        { 0, true, true, false, false, false, false, false, true },
        { 1, false, false, true, false, false, false, false, true },
        { 3, false, false, false, false, true, false, false, true },
        { 6, true, false, false, false, false, false, true, false },
        { 7, true, false, false, false, false, false, true, false },
        { 9, false, false, true, false, false, false, true, false },
        { 16, false, false, false, true, false, true, false, false },
        { 18, true, true, false, false, false, false, true, false },
        { 19, false, false, true, false, false, false, true, false },
        { 22, true, true, false, false, false, false, false, false },
        { 23, false, false, false, false, true, false, false, false },
    };
    for (const KindGroupCase& c : cases) {
        // Every row runs the same expectations, so the kind is added to a failure's message to
        // tell which row broke.
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(IsNamedKind(c.kind), c.named);
        EXPECT_EQ(IsNamedKindExceptPortLinks(c.kind), c.namedExceptPorts);
        EXPECT_EQ(IsDriveKind(c.kind), c.drive);
        EXPECT_EQ(IsFolderKind(c.kind), c.folder);
        EXPECT_EQ(IsFileKind(c.kind), c.file);
        EXPECT_EQ(IsNetworkKind(c.kind), c.network);
        EXPECT_EQ(IsRemoteKind(c.kind), c.remote);
        EXPECT_EQ(IsLocalKind(c.kind), c.local);
    }
}

// Unlike path equality, root names are compared with their case and as a whole.
TEST(ItemKinds, RootNamesAreExact)
{
    EXPECT_TRUE(IsSpecialRootName("This Computer"));
    EXPECT_FALSE(IsSpecialRootName("this computer"));
    EXPECT_FALSE(IsSpecialRootName(""));
    EXPECT_FALSE(IsSpecialRootName("C:This Computer"));
    EXPECT_TRUE(IsSpecialRootName("Tcp/ip Link"));
    EXPECT_TRUE(IsLinkName("Modem Link"));
    EXPECT_FALSE(IsLinkName("FTP Connection"));
    EXPECT_TRUE(IsFtpConnectionName("FTP Connection"));
}

TEST(ItemKinds, FileImagesByExtension)
{
    win::HKEY key = nullptr;
    // The key is made before the image is asked for. ".xyzq" gets none and is expected to show 26,
    // the same image as a name without an extension.
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CLASSES_ROOT, ".wav", &key), win::ERROR_SUCCESS);
    win::RegCloseKey(key);
    EXPECT_EQ(ImageForKind(File, "/music/LOOP.WAV"), 10);
    EXPECT_EQ(ImageForKind(File, "/music/loop.xyzq"), 26);
    EXPECT_EQ(ImageForKind(File, "/bin/SETUP.EXE"), 19);
    EXPECT_EQ(ImageForKind(File, "/music/README"), 26);
    EXPECT_EQ(ImageForKind(File, ""), 26);
    EXPECT_EQ(ImageForKind(FtpConnection, "ftp://host"), 16);
    EXPECT_EQ(ImageForKind(Folder, "/home"), 7);
    EXPECT_EQ(FolderImage(), 7);
    EXPECT_EQ(FolderSelectedImage(), 8);
    EXPECT_EQ(ImageForKind(19, ""), -1);
    EXPECT_EQ(ImageForKind(22, ""), 1);
}

// Drive type and image number agree only for 2 and 3; type 4, for example, shows image 5.
TEST(ItemKinds, DriveImagesByDriveType)
{
    EXPECT_EQ(ImageForDriveType(2), 2);
    EXPECT_EQ(ImageForDriveType(3), 3);
    EXPECT_EQ(ImageForDriveType(4), 5);
    EXPECT_EQ(ImageForDriveType(5), 1);
    EXPECT_EQ(ImageForDriveType(6), 4);
    EXPECT_EQ(ImageForDriveType(1), 0);
}

// Gives the overridden methods neutral results, so that items can be built here and the answers
// under test come from xItemBase.
class TestItem : public xItemBase {
public:
    using xItemBase::xItemBase;
    int ReleaseNode() override { return 0; }
    void SetState(unsigned) override {}
    unsigned GetState() const override { return 0; }
};

TEST(ItemBase, KindFollowsThePathAndTheFindRecord)
{
    auto folder = NewFindData("dir");
    folder->attributes = FILE_ATTRIBUTE_DIRECTORY;
    // The path makes the item a network one, the directory attribute makes it a folder; the FTP
    // and local files below leave that attribute unset.
    EXPECT_EQ(TestItem(R"(\\srv\share)", std::move(folder), 0, 0).Kind(), UncFolder);
    TestItem ftp("ftp://host/a", NewFindData("b.jpg"), 0, 0);
    EXPECT_EQ(ftp.Kind(), FtpFile);
    EXPECT_EQ(ftp.GetPath(), "ftp://host/a/b.jpg");
    TestItem local(R"(C:\Pictures\)", NewFindData("b.jpg"), 0, 0);
    EXPECT_EQ(local.Kind(), File);
    EXPECT_EQ(local.GetPath(), R"(C:\Pictures\b.jpg)");
    TestItem native("/home/anna", NewFindData("b.jpg"), 0, 0);
    EXPECT_EQ(native.GetPath(), "/home/anna/b.jpg");
    // Without a find record the item stands for the path itself: "/" becomes a Drive and nothing
    // is appended.
    TestItem drive("/", nullptr, 0, 0);
    EXPECT_EQ(drive.Kind(), Drive);
    EXPECT_EQ(drive.GetPath(), "/");
    EXPECT_EQ(TestItem("XYZ far drive", LinkDrive, 0).GetPath(), "XYZ");
    EXPECT_EQ(TestItem("XYZ far drive", LinkDrive, 0).GetImage(), -1);
}

TEST(ItemBase, ShortUpperCaseNamesArePrettified)
{
    // Only names wholly in capitals change, and only short ones: the 10 characters of "README.TXT"
    // are folded, 13 capitals stay. The first letter remains a capital, and an empty name stays
    // empty.
    const std::pair<std::string, std::string> cases[] = {
        { "README.TXT", "Readme.txt" },
        { "A1.TXT", "A1.txt" },
        { "ReadMe.txt", "ReadMe.txt" },
        { "ABCDEFGHIJKLM", "ABCDEFGHIJKLM" },
        { "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP" },
        { "ÄPFEL.JPG", "Äpfel.jpg" },
        { "", "" },
    };
    for (const auto& [name, want] : cases)
        EXPECT_EQ(PrettifyShortName(name), want) << name;
    TestItem item("/x", NewFindData("README.TXT"), 0, 0);
    EXPECT_EQ(item.GetDisplayFileName(), "Readme.txt");
}

} // namespace
} // namespace vistrel
