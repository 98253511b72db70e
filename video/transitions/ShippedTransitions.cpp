/*
 * Copies the shipped plug-in files into the program folder's own "Plugins" folder when that holds
 * none, unless source and target turn out to be the same folder.
 */
#include "video/transitions/ShippedTransitions.h"

#include "engine/core/ProgramSettings.h"
#include "platform/ProgramFolder.h"
#include "video/ShippedFolders.h"
#include "video/transitions/TransitionFolder.h"

#include <set>
#include <string>

namespace vistrel {

namespace fs = std::filesystem;

namespace {

    bool HoldsPlugIns(const fs::path& folder) { return !ListFolderFiles(folder.string(), ".vfx").empty(); }

} // namespace

fs::path ShippedTransitionsRoot()
{
#ifdef VISTREL_SHIPPED_TRANSITIONS
    const char* const built = VISTREL_SHIPPED_TRANSITIONS;
#else
    const char* const built = nullptr;
#endif
    return FindShippedFolder("Plugins", built, HoldsPlugIns);
}

bool FillTransitionFolder()
{
    static std::set<std::string> filled;
    std::string const& setting = Settings().SlideDirectory;
    if (setting.size() < 2 || setting.size() > 259)
        return false;
    fs::path const folder = CanonicalFolder(setting);
    // The insert runs only for the default folder, as the comparison comes first. It also comes
    // before the copy, so a failed attempt is not repeated in this process.
    if (folder != CanonicalFolder(ProgramFolder() / "Plugins") || !filled.insert(folder.string()).second)
        return false;
    if (HoldsPlugIns(folder))
        return false;
    fs::path const shipped = ShippedTransitionsRoot();
    if (shipped.empty() || CanonicalFolder(shipped) == folder)
        return false;
    // Success needs a plug-in file in the target, not just a finished copy.
    return CopyShippedFolder(shipped, folder) && HoldsPlugIns(folder);
}

} // namespace vistrel
