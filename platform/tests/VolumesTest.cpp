#include "platform/desktop/Volumes.h"

#include "platform/testing/TestMain.h"

#include <QStorageInfo>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace {

using vistrel::testing::TempDir;
namespace fs = std::filesystem;

// A mount table of our own: a disc, a DVD whose mount point has a blank, a
// hard disk mounted inside the disc's mount point, and a folder whose name
// only begins like the disc's.
class VolumesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* folder : { "cdrom/sub", "dvd disc", "cdrom/inner", "cdromx", "plain" })
            fs::create_directories(dir / folder);
        const std::string root = dir.Path().string();
        std::ofstream(dir / "mounts") << "/dev/sda1 / ext4 rw,relatime 0 0\n"
                                      << "/dev/sr0 " << root << "/cdrom iso9660 ro,nosuid 0 0\n"
                                      << "/dev/sr1 " << root << "/dvd\\040disc UDF ro 0 0\n"
                                      << "/dev/sdb1 " << root << "/cdrom/inner ext4 rw 0 0\n"
                                      << "a line the reader passes over\n";
        desktop::SetMountTableFile((dir / "mounts").string());
    }
    void TearDown() override { desktop::SetMountTableFile(""); }

    TempDir dir;
};

TEST_F(VolumesTest, OpticalPathsFollowTheMountTable)
{
    struct Row {
        const char* path; // below the test folder
        bool optical;
        const char* root; // mount point below the test folder; "/" for the root
        const char* type;
    };
    const Row rows[] = {
        { "cdrom", true, "cdrom", "iso9660" },
        { "cdrom/sub", true, "cdrom", "iso9660" },
        { "cdrom/sub/../sub", true, "cdrom", "iso9660" },
        { "dvd disc", true, "dvd disc", "UDF" },
        { "cdrom/inner", false, "cdrom/inner", "ext4" },
        { "cdromx", false, "/", "ext4" },
        { "plain", false, "/", "ext4" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const std::string path = (dir / row.path).string();
        EXPECT_EQ(desktop::IsOpticalPath(path), row.optical);
        const auto volume = desktop::FindVolume(path);
        ASSERT_TRUE(volume.has_value());
        EXPECT_EQ(volume->rootPath, std::string(row.root) == "/" ? "/" : (dir / row.root).string());
        EXPECT_EQ(volume->fileSystemType, row.type);
        EXPECT_EQ(volume->optical, row.optical);
        const auto mount = desktop::FindVolumeWithoutLabel(path);
        ASSERT_TRUE(mount.has_value());
        EXPECT_EQ(mount->rootPath, volume->rootPath);
        EXPECT_EQ(mount->optical, row.optical);
        EXPECT_TRUE(mount->label.empty());
    }
}

TEST(Volumes, OpticalFileSystemNamesWithCaseIgnored)
{
    const std::pair<const char*, bool> names[] = {
        { "iso9660", true }, { "ISO9660", true }, { "Udf", true },
        { "i\xC5\xBFo9660", true }, // a long s is an s with its case ignored
        { "iso9660 ", false }, { "udf2", false }, { "ext4", false }, { "", false },
    };
    for (const auto& [name, optical] : names)
        EXPECT_EQ(desktop::IsOpticalFileSystem(name), optical) << name;
}

TEST_F(VolumesTest, FilesNotWrittenYetLieOnTheirFolder)
{
    EXPECT_TRUE(desktop::IsOpticalPath((dir / "cdrom/sub/New.dsq").string()));
    EXPECT_TRUE(desktop::IsOpticalPath((dir / "cdrom/new folder/deeper/Take.wav").string()));
    EXPECT_FALSE(desktop::IsOpticalPath((dir / "plain/New.dsq").string()));
    EXPECT_FALSE(desktop::IsOpticalPath(""));
    EXPECT_FALSE(desktop::FindVolume((dir / "cdrom/missing").string()).has_value());
}

TEST_F(VolumesTest, LinksAreFollowedToTheirVolume)
{
    fs::create_directory_symlink(dir / "cdrom/sub", dir / "plain/link");
    EXPECT_TRUE(desktop::IsOpticalPath((dir / "plain/link").string()));
    EXPECT_TRUE(desktop::IsOpticalPath((dir / "plain/link/Show.dsq").string()));
}

TEST(Volumes, TheSystemTableByDefault)
{
    TempDir dir;
    const auto volume = desktop::FindVolume(dir.Path().string());
    ASSERT_TRUE(volume.has_value());
    EXPECT_FALSE(volume->rootPath.empty());
    EXPECT_FALSE(volume->fileSystemType.empty());
}

// The drives are those of Qt's storage information on this machine's real
// mounts: the same mount points in the same order, with their labels and
// file system types, and FindVolume gives the label Qt gives the same
// mount point.
TEST(Volumes, TheDrivesAreThoseOfQtsStorageInformation)
{
    std::vector<desktop::VolumeInfo> expected;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        if (!storage.isValid() || !storage.isReady())
            continue;
        desktop::VolumeInfo info;
        info.rootPath = storage.rootPath().toStdString();
        info.label = storage.name().toStdString();
        info.fileSystemType = storage.fileSystemType().toStdString();
        expected.push_back(info);
    }
    const std::vector<desktop::VolumeInfo> volumes = desktop::MountedVolumes();
    ASSERT_FALSE(volumes.empty());
    ASSERT_EQ(volumes.size(), expected.size());
    for (size_t i = 0; i < volumes.size(); ++i) {
        SCOPED_TRACE(expected[i].rootPath);
        EXPECT_EQ(volumes[i].rootPath, expected[i].rootPath);
        EXPECT_EQ(volumes[i].label, expected[i].label);
        EXPECT_EQ(volumes[i].fileSystemType, expected[i].fileSystemType);
        EXPECT_EQ(volumes[i].optical, desktop::IsOpticalFileSystem(expected[i].fileSystemType));
    }
    TempDir dir;
    for (const std::string& path : { dir.Path().string(), std::string("/"), expected.back().rootPath }) {
        SCOPED_TRACE(path);
        const auto volume = desktop::FindVolume(path);
        ASSERT_TRUE(volume.has_value());
        const QStorageInfo storage(QString::fromStdString(volume->rootPath));
        ASSERT_EQ(storage.rootPath().toStdString(), volume->rootPath);
        EXPECT_EQ(volume->label, storage.name().toStdString());
    }
}

// A label is the name of the link that leads to the volume's device, its
// unsafe bytes written as "\xAB" by udev: the printable ASCII ones but the
// backslash are decoded, as Qt decodes them.
TEST(Volumes, LabelsAreTheNamesOfTheLinksToTheDevice)
{
    // The root mounted from a device of the test's own, a file standing for
    // it, so that the labels are read the same on any machine.
    TempDir dir;
    std::ofstream(dir / "disk") << "";
    const fs::path device = fs::canonical(dir / "disk");
    std::ofstream(dir / "mountinfo") << "21 1 8:1 / / rw,relatime shared:1 - ext4 " << device.string() << " rw\n";
    desktop::SetMountInfoFile((dir / "mountinfo").string());
    const fs::path labels = dir / "by-label";
    fs::create_directories(labels);
    fs::create_symlink(fs::relative(device, fs::canonical(labels)), labels / "Holiday\\x20Photos\\x5c\\xc3\\xa9");
    fs::create_symlink("/dev/null", labels / "Elsewhere");
    desktop::SetVolumeLabelFolder(labels.string());
    const auto volume = desktop::FindVolume("/");
    std::string rootLabel;
    for (const desktop::VolumeInfo& info : desktop::MountedVolumes())
        if (info.rootPath == "/")
            rootLabel = info.label;
    desktop::SetVolumeLabelFolder("");
    desktop::SetMountInfoFile("");
    ASSERT_TRUE(volume.has_value());
    EXPECT_EQ(volume->label, "Holiday Photos\\x5c\\xc3\\xa9");
    EXPECT_EQ(rootLabel, volume->label);
}

} // namespace
