/*
 * Finds how many bytes a file at a given path may hold. The folder is looked up with statfs, its
 * type number becomes a name through a fixed table, and the name is searched for known substrings.
 * A failed lookup gives an empty name, which ends in the default limit like any other unmatched
 * one.
 */
#include "media/writers/ExportSizeLimit.h"

#include <sys/statfs.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace vistrel {

namespace {

constexpr uint64_t kFat32Limit = 0xFF000000ull;
constexpr uint64_t kFatLimit = 0x7F800000ull;
constexpr uint64_t kNtfsLimit = 1ull << 40;

// statfs magic numbers (linux/magic.h), spelled out so that the table does
// not depend on which kernel headers are installed.
struct FileSystemMagic {
    int64_t magic;
    const char* name;
};
const FileSystemMagic kMagics[] = {
    { 0x4d44, "FAT32" }, // msdos and vfat
    { 0x2011BAB0, "NTFS" }, // exfat
    { 0x5346544e, "NTFS" }, // ntfs, ntfs3
    { 0xEF53, "NTFS" }, // ext2, ext3, ext4
    { 0x58465342, "NTFS" }, // xfs
    { 0x9123683E, "NTFS" }, // btrfs
    { 0x01021994, "tmpfs" },
    { 0x6969, "nfs" },
    { 0xFF534D42, "cifs" },
};

} // namespace

uint64_t MaxFileSizeForFileSystem(const std::string& fileSystemName)
{
    std::string upper = fileSystemName;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // FAT32 is tested ahead of FAT because the name contains both; the other way round it would
    // get 0x7F800000.
    if (upper.find("FAT32") != std::string::npos)
        return kFat32Limit;
    if (upper.find("FAT") != std::string::npos)
        return kFatLimit;
    if (upper.find("NTFS") != std::string::npos)
        return kNtfsLimit;
    return kFatLimit;
}

std::string FileSystemNameForType(int64_t magic)
{
    for (const FileSystemMagic& m : kMagics)
        if (m.magic == magic)
            return m.name;
    return {};
}

std::string MountedFileSystemName(const std::string& fileName)
{
    std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    // A bare name such as film.avi has no parent path, and statfs fails on an empty one, so the
    // current folder is asked.
    if (folder.empty())
        folder = ".";
    struct statfs info {};
    if (statfs(folder.c_str(), &info) != 0)
        return {};
    // Goes through 32 unsigned bits because 0xFF534D42 has its top bit set: sign-extended from a
    // 32-bit field it would be negative and miss its table entry.
    return FileSystemNameForType(static_cast<int64_t>(static_cast<uint32_t>(info.f_type)));
}

uint64_t GetMaxExportFileSize(const char* fileName)
{
    if (!fileName)
        return 0;
    return MaxFileSizeForFileSystem(MountedFileSystemName(fileName));
}

} // namespace vistrel
