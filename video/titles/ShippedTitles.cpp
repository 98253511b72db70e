/*
 * Finds the title folder from the settings and, on first use, copies the shipped presets into it.
 * TitleFolder triggers the fill and then returns the path; FillTitleFolder checks that the folder
 * is the program's own, not yet handled in this process and without title files before it looks
 * for a source to copy from. Both take the path from ResolvedTitleFolder.
 */
#include "video/titles/ShippedTitles.h"

#include "engine/core/ProgramSettings.h"
#include "platform/ProgramFolder.h"
#include "video/ShippedFolders.h"

#include <QString>

#include <set>
#include <system_error>

namespace vistrel {

namespace fs = std::filesystem;

namespace {

    // Whether `folder` holds a file with one of the extensions (without
    // regard to case).
    bool HoldsFiles(const fs::path& folder, std::initializer_list<const char*> extensions)
    {
        std::error_code ec;
        // With the error code forms a missing or unreadable folder ends the loop and counts as
        // holding no files, instead of throwing.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            QString const ext = QString::fromStdString(it->path().extension().string());
            for (const char* e : extensions)
                if (ext.compare(QLatin1String(e), Qt::CaseInsensitive) == 0 && !it->is_directory(ec))
                    return true;
        }
        return false;
    }

    fs::path ResolvedTitleFolder()
    {
        // "Titles//" becomes "Titles"; a lone "/" is kept, since the loop stops at one character.
        std::string setting = Settings().TitleDirectory;
        while (setting.size() > 1 && (setting.back() == '/' || setting.back() == '\\'))
            setting.pop_back();
        fs::path folder(setting);
        if (folder.is_relative())
            folder = ProgramFolder() / folder;
        return folder;
    }

} // namespace

fs::path ShippedTitlesRoot()
{
#ifdef VISTREL_SHIPPED_TITLES
    const char* const built = VISTREL_SHIPPED_TITLES;
#else
    const char* const built = nullptr;
#endif
    return FindShippedFolder("Titles", built, [](const fs::path& folder) { return HoldsFiles(folder, { ".tpt" }); });
}

bool FillTitleFolder()
{
    static std::set<std::string> filled;
    if (Settings().TitleDirectory.empty())
        return false;
    // Takes ResolvedTitleFolder and not TitleFolder, which calls this function and would recurse.
    fs::path const folder = CanonicalFolder(ResolvedTitleFolder());
    if (folder != CanonicalFolder(ProgramFolder() / "Titles") || !filled.insert(folder.string()).second)
        return false;
    if (HoldsFiles(folder, { ".tpt", ".rtf" }))
        return false;
    fs::path const shipped = ShippedTitlesRoot();
    // The search may come upon the title folder itself, which must not be copied onto itself.
    if (shipped.empty() || CanonicalFolder(shipped) == folder)
        return false;
    return CopyShippedFolder(shipped, folder) && HoldsFiles(folder, { ".tpt" });
}

std::string TitleFolder()
{
    FillTitleFolder();
    return ResolvedTitleFolder().string();
}

} // namespace vistrel
