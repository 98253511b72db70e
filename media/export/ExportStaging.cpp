/*
 * Keeps an export's output in a work folder beside its target until it is published by renaming or
 * discarded. CreateExportStaging fills the ExportStaging that the path, publish and discard
 * functions then work on; publishing ends in a discard, which leaves it empty and ready for
 * another use. PlacedPathOf needs no staging, as it recognises the folder by its name.
 */
#include "media/export/ExportStaging.h"

#include "platform/OpenWorkFolders.h"
#include "platform/TemporaryNames.h"
#include "platform/WorkFolders.h"

#include <system_error>

namespace vistrel {

namespace fs = std::filesystem;

bool CreateExportStaging(ExportStaging& staging, const std::string& target)
{
    // Drops what an earlier use left, so staging is empty if the folder cannot be made.
    DiscardExportStaging(staging);
    fs::path const path(target);
    fs::path parent = path.parent_path();
    // A bare file name such as "a.avi" has no parent path, so the current folder stands in.
    if (parent.empty())
        parent = ".";
    // Listed before it is made, stamped first thing: a killed export's
    // folder is found and told from the user's at a later start.
    fs::path folder = MakeListedWorkFolder(parent, TemporaryNameBeside(path.filename().string(), "export-"));
    if (folder.empty())
        return false;
    staging.folder = folder;
    staging.targetFolder = parent;
    return true;
}

std::string StagedPathOf(const ExportStaging& staging, const std::string& target)
{
    return (staging.folder / fs::path(target).filename()).string();
}

// A path whose folder does not fit the pattern comes back unchanged.
std::string PlacedPathOf(const std::string& staged)
{
    fs::path const path(staged);
    fs::path const folder = path.parent_path();
    std::string const prefix = TemporaryNameBeside(path.filename().string(), "export-");
    std::string const name = folder.filename().string();
    // The folder's name is the prefix and the six characters mkdtemp chose.
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
        return staged;
    return (folder.parent_path() / path.filename()).string();
}

bool PublishExportStaging(ExportStaging& staging)
{
    if (staging.folder.empty())
        return false;
    bool ok = true;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(staging.folder, error)) {
        // The folder's own stamp goes with it.
        if (entry.path().filename() == kWorkFolderStampName)
            continue;
        std::error_code moveError;
        // A rename within the same parent folder replaces an earlier file of that name without
        // copying data. One failed move makes the result false but does not stop the others.
        fs::rename(entry.path(), staging.targetFolder / entry.path().filename(), moveError);
        if (moveError)
            ok = false;
    }
    if (error)
        ok = false;
    DiscardExportStaging(staging);
    return ok;
}

void DiscardExportStaging(ExportStaging& staging)
{
    if (!staging.folder.empty())
        RemoveListedWorkFolder(staging.folder);
    staging.folder.clear();
    staging.targetFolder.clear();
}

fs::path CreatePrivateTempFolder()
{
    std::error_code error;
    fs::path const temp = fs::temp_directory_path(error);
    if (error)
        return {};
    return MakeListedWorkFolder(temp, ExportScratchFolderPrefix());
}

void RemovePrivateTempFolder(const fs::path& folder)
{
    if (!folder.empty())
        RemoveListedWorkFolder(folder);
}

} // namespace vistrel
