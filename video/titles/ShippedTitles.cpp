#include "video/titles/ShippedTitles.h"

#include "engine/core/ProgramSettings.h"
#include "platform/ProgramFolder.h"

#include <QString>

#include <set>
#include <system_error>
#include <vector>

namespace vistrel {

namespace fs = std::filesystem;

namespace {

    fs::path ProgramFileFolder()
    {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        return ec ? fs::path() : exe.parent_path();
    }

    // Whether `folder` holds a file with one of the extensions (without
    // regard to case).
    bool HoldsFiles(const fs::path& folder, std::initializer_list<const char*> extensions)
    {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            QString const ext = QString::fromStdString(it->path().extension().string());
            for (const char* e : extensions)
                if (ext.compare(QLatin1String(e), Qt::CaseInsensitive) == 0 && !it->is_directory(ec))
                    return true;
        }
        return false;
    }

    fs::path Canonical(const fs::path& path)
    {
        std::error_code ec;
        fs::path p = fs::weakly_canonical(path, ec);
        return ec ? path.lexically_normal() : p;
    }

    fs::path ResolvedTitleFolder()
    {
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
    std::vector<fs::path> candidates;
    if (fs::path folder = ProgramFileFolder(); !folder.empty()) {
        candidates.push_back(folder / "Titles");
        candidates.push_back(folder.parent_path() / "share" / "vistrel" / "Titles");
    }
#ifdef VISTREL_SHIPPED_TITLES
    candidates.emplace_back(VISTREL_SHIPPED_TITLES);
#endif
    for (const fs::path& candidate : candidates)
        if (HoldsFiles(candidate, { ".tpt" }))
            return candidate;
    return {};
}

bool FillTitleFolder()
{
    static std::set<std::string> filled;
    if (Settings().TitleDirectory.empty())
        return false;
    fs::path const folder = Canonical(ResolvedTitleFolder());
    if (folder != Canonical(ProgramFolder() / "Titles") || !filled.insert(folder.string()).second)
        return false;
    if (HoldsFiles(folder, { ".tpt", ".rtf" }))
        return false;
    fs::path const shipped = ShippedTitlesRoot();
    if (shipped.empty() || Canonical(shipped) == folder)
        return false;
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::copy(shipped, folder, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
    return !ec && HoldsFiles(folder, { ".tpt" });
}

std::string TitleFolder()
{
    FillTitleFolder();
    return ResolvedTitleFolder().string();
}

} // namespace vistrel
