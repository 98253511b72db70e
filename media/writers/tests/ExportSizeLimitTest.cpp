/*
 * Checks how the size limit of an exported file is chosen: a file system's magic number gives a
 * name, the name gives a limit in bytes, and a target path is expected to end at the limit of its
 * folder's file system. Two tables pin the first two steps, and the last test joins them on the
 * machine's own temporary folder.
 */
#include "media/writers/ExportSizeLimit.h"

#include <gtest/gtest.h>

#include <sys/statfs.h>

#include <filesystem>

namespace vistrel {
namespace {

struct NameCase {
    const char* name;
    uint64_t limit;
};
// 0xFF000000 is 4 GiB less 16 MiB, 0x7F800000 is 2 GiB less 8 MiB; a name without a limit of its
// own, such as tmpfs or the empty one, gets the lower value.
const NameCase kNames[] = {
    { "FAT32", 0xFF000000ull }, { "fat32", 0xFF000000ull }, { "FAT", 0x7F800000ull },
    { "FAT16", 0x7F800000ull }, { "NTFS", 1ull << 40 },     { "ntfs", 1ull << 40 },
    { "tmpfs", 0x7F800000ull }, { "", 0x7F800000ull },
};

TEST(ExportSizeLimit, LimitByFileSystemName)
{
    for (const NameCase& c : kNames)
        EXPECT_EQ(MaxFileSizeForFileSystem(c.name), c.limit) << c.name;
}

struct TypeCase {
    int64_t magic;
    const char* name;
};
const TypeCase kTypes[] = {
    { 0x4d44, "FAT32" },      // vfat, msdos
    { 0x2011BAB0, "NTFS" },   // exfat
    { 0x5346544e, "NTFS" },   // ntfs3
    { 0xEF53, "NTFS" },       // ext2, ext3, ext4
    { 0x58465342, "NTFS" },   // xfs
    { 0x9123683E, "NTFS" },   // btrfs
    { 0x01021994, "tmpfs" },
    { 0x9fa0, "" },           // proc: unknown here
};

TEST(ExportSizeLimit, LinuxFileSystemsCountAsTheirWindowsPeers)
{
    for (const TypeCase& c : kTypes)
        EXPECT_EQ(FileSystemNameForType(c.magic), c.name) << std::hex << c.magic;
    EXPECT_EQ(MaxFileSizeForFileSystem(FileSystemNameForType(0xEF53)), 1ull << 40);
    EXPECT_EQ(MaxFileSizeForFileSystem(FileSystemNameForType(0x4d44)), 0xFF000000ull);
}

TEST(ExportSizeLimit, TargetFolderDecides)
{
    EXPECT_EQ(GetMaxExportFileSize(nullptr), 0u);
    std::filesystem::path const folder = std::filesystem::temp_directory_path();
    struct statfs info {};
    ASSERT_EQ(statfs(folder.c_str(), &info), 0);
    // The cast keeps a magic with its top bit set, such as 0x9123683E, positive as in the table
    // where f_type is a signed 32-bit value.
    std::string const name = FileSystemNameForType(static_cast<uint32_t>(info.f_type));
    EXPECT_EQ(GetMaxExportFileSize((folder / "out.avi").c_str()), MaxFileSizeForFileSystem(name));
    // A name whose folder cannot be read falls under the default.
    EXPECT_EQ(GetMaxExportFileSize("/nonexistent-folder/out.avi"), 0x7F800000ull);
}

} // namespace
} // namespace vistrel
