/*
 * Answers questions about mounted volumes and thread-local storage by asking the system anew on
 * each call. DriveFreeSpaceLines combines the free-space and optical-disc queries.
 */
#include "controls/dialogs/DriveHelpers.h"

#include "editing/TimeFormats.h"
#include "platform/desktop/Volumes.h"

#include <pthread.h>
#include <sys/statvfs.h>

#include <filesystem>

namespace vistrel {

namespace {
    constexpr int kTlsProbes = 2000;
}

int64_t GetDiskFreeSpace64(const std::string& path)
{
    std::error_code error;
    std::filesystem::path folder = path.empty() ? std::filesystem::path(".") : std::filesystem::path(path);
    // Climbs until a folder exists; a bare relative name that is missing ends empty and gives -1.
    while (!std::filesystem::is_directory(folder, error) && folder.has_relative_path())
        folder = folder.parent_path();
    if (folder.empty())
        return -1;
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0)
        return -1;
    // f_bavail counts blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4096000.
    return int64_t(info.f_bavail) * int64_t(info.f_frsize);
}

bool IsCdRomDriveIndex(int n)
{
    std::vector<desktop::VolumeInfo> const volumes = desktop::MountedVolumes();
    return n >= 0 && n < int(volumes.size()) && volumes[size_t(n)].optical;
}

int32_t CountFreeSlots(const std::function<bool()>& take, const std::function<void()>& giveBack)
{
    int32_t taken = 0;
    // A refusal at the fourth take returns 3, after three calls of giveBack.
    while (taken < kTlsProbes && take())
        ++taken;
    for (int32_t i = 0; i < taken; ++i)
        giveBack();
    return taken == kTlsProbes ? 0 : taken;
}

int32_t CountFreeTlsSlots()
{
    std::vector<pthread_key_t> keys;
    // Reserved up front so that storing keys needs no reallocation during the count.
    keys.reserve(kTlsProbes);
    return CountFreeSlots(
        [&keys] {
            pthread_key_t key;
            if (pthread_key_create(&key, nullptr) != 0)
                return false;
            keys.push_back(key);
            return true;
        },
        [&keys] {
            pthread_key_delete(keys.back());
            keys.pop_back();
        });
}

// The divisor must not be zero; the division drops the remainder.
std::vector<std::string> DriveFreeSpaceLines(int64_t divisor)
{
    std::vector<std::string> lines;
    std::vector<desktop::VolumeInfo> const volumes = desktop::MountedVolumes();
    for (size_t i = 0; i < volumes.size(); ++i) {
        int64_t const free = GetDiskFreeSpace64(volumes[i].rootPath);
        if (free < 0)
            continue;
        std::string line = volumes[i].rootPath + ": " + FormatNumberGrouped64(free / divisor);
        // The index counts volumes, not lines, so skipped volumes don't shift it.
        if (IsCdRomDriveIndex(int(i)))
            line += " (CD-ROM)";
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace vistrel
