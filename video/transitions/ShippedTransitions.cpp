#include "video/transitions/ShippedTransitions.h"

#include "engine/core/ProgramSettings.h"
#include "platform/ProgramFolder.h"
#include "video/transitions/TransitionFolder.h"

#include <set>
#include <string>
#include <system_error>

namespace vistrel {

namespace fs = std::filesystem;

namespace {

    fs::path ProgramFileFolder()
    {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        return ec ? fs::path() : exe.parent_path();
    }

    bool HoldsPlugIns(const fs::path& folder) { return !ListFolderFiles(folder.string(), ".vfx").empty(); }

    fs::path Canonical(const fs::path& path)
    {
        std::error_code ec;
        fs::path p = fs::weakly_canonical(path, ec);
        return ec ? path.lexically_normal() : p;
    }

} // namespace

fs::path ShippedTransitionsRoot()
{
    std::vector<fs::path> candidates;
    if (fs::path folder = ProgramFileFolder(); !folder.empty()) {
        candidates.push_back(folder / "Plugins");
        candidates.push_back(folder.parent_path() / "share" / "vistrel" / "Plugins");
    }
#ifdef VISTREL_SHIPPED_TRANSITIONS
    candidates.emplace_back(VISTREL_SHIPPED_TRANSITIONS);
#endif
    for (const fs::path& candidate : candidates)
        if (HoldsPlugIns(candidate))
            return candidate;
    return {};
}

bool FillTransitionFolder()
{
    static std::set<std::string> filled;
    std::string const& setting = Settings().SlideDirectory;
    if (setting.size() < 2 || setting.size() > 259)
        return false;
    fs::path const folder = Canonical(setting);
    if (folder != Canonical(ProgramFolder() / "Plugins") || !filled.insert(folder.string()).second)
        return false;
    if (HoldsPlugIns(folder))
        return false;
    fs::path const shipped = ShippedTransitionsRoot();
    if (shipped.empty() || Canonical(shipped) == folder)
        return false;
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::copy(shipped, folder, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
    return !ec && HoldsPlugIns(folder);
}

} // namespace vistrel
