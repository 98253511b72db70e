/*
 * Presents the drives of the drive list as folders and the audio tracks of a disc as file names
 * made up on the spot. Nothing is cached: each listing asks for the drives again and opens the
 * disc anew.
 */
#include "media/cd/CdTrackFiles.h"

#include "media/cd/CdDialogs.h"
#include "platform/cd/CdDrive.h"

#include <cstdio>
#include <filesystem>

namespace vistrel {

namespace {

    std::string Normal(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }

} // namespace

std::vector<std::string> CdDriveFolders()
{
    std::vector<std::string> folders;
    for (const CdDriveConfig& d : SystemCdDrives())
        folders.push_back(d.source);
    return folders;
}

bool ListCdTrackFiles(const std::string& drive, std::vector<CdTrackFile>* files)
{
    files->clear();
    bool known = false;
    for (const std::string& folder : CdDriveFolders())
        known = known || Normal(folder) == Normal(drive);
    if (!known)
        return false;
    std::string error;
    std::unique_ptr<cd::Disc> disc = cd::Disc::Open(drive, &error);
    // A listed drive without a readable disc succeeds with an empty list; false is kept for
    // unknown drives.
    if (!disc || !disc->Present())
        return true;
    int32_t const count = disc->TrackCount();
    for (int32_t n = 1; n <= count; ++n) {
        cd::TrackInfo track;
        // Skipped data tracks keep their numbers, so a disc whose track 1 is data starts at
        // "Track02.cda".
        if (!disc->Track(n, &track) || track.data)
            continue;
        char name[32];
        std::snprintf(name, sizeof name, "Track%02d.cda", int(n));
        files->push_back({ name, int64_t(track.length) * 1000 / cd::kFramesPerSecond });
    }
    return true;
}

} // namespace vistrel
