#include "media/export/ExportStaging.h"

#include "platform/TemporaryNames.h"

#include <cstdlib>
#include <system_error>
#include <vector>

namespace vistrel {

namespace fs = std::filesystem;

namespace {

    // mkdtemp makes the folder with mode 0700 under a name of its own.
    fs::path MakeUniqueFolder(const fs::path& parent, const std::string& prefix)
    {
        std::string pattern = (parent / (prefix + "XXXXXX")).string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data()))
            return {};
        return fs::path(buffer.data());
    }

} // namespace

bool CreateExportStaging(ExportStaging& staging, const std::string& target)
{
    DiscardExportStaging(staging);
    fs::path const path(target);
    fs::path parent = path.parent_path();
    if (parent.empty())
        parent = ".";
    fs::path folder = MakeUniqueFolder(parent, TemporaryNameBeside(path.filename().string(), "export-"));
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
        std::error_code moveError;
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
    if (!staging.folder.empty()) {
        std::error_code error;
        fs::remove_all(staging.folder, error);
    }
    staging.folder.clear();
    staging.targetFolder.clear();
}

fs::path CreatePrivateTempFolder()
{
    std::error_code error;
    fs::path const temp = fs::temp_directory_path(error);
    if (error)
        return {};
    return MakeUniqueFolder(temp, std::string(kTemporaryMarker) + "export-");
}

} // namespace vistrel
