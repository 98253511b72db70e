#include "platform/StaleTemporaries.h"

#include "platform/TemporaryNames.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vistrel {

namespace {

    bool AllAlphanumeric(const std::string& text)
    {
        for (char c : text)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                return false;
        return !text.empty();
    }

    bool AllDigits(const std::string& text)
    {
        for (char c : text)
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return false;
        return !text.empty();
    }

    enum class TemporaryKind { None, Unique, Counted, ExportWork, DiscWork };

    // Six letters or digits at `at` to the end, as mkstemp and mkdtemp
    // fill in "XXXXXX".
    bool IsUniqueTail(const std::string& name, size_t at)
    {
        return name.size() == at + 6 && AllAlphanumeric(name.substr(at));
    }

    TemporaryKind KindOfName(const std::string& name)
    {
        std::string const discWork = DiscWorkFolderPrefix();
        if (name.rfind(discWork, 0) == 0)
            return IsUniqueTail(name, discWork.size()) ? TemporaryKind::DiscWork : TemporaryKind::None;
        // ".<target>.vistrel-<tail>", with a target of at least one character.
        std::string const marker = "." + std::string(kTemporaryMarker);
        size_t const at = name.rfind(marker);
        if (name.empty() || name[0] != '.' || at == std::string::npos || at < 2)
            return TemporaryKind::None;
        size_t const tail = at + marker.size();
        if (IsUniqueTail(name, tail))
            return TemporaryKind::Unique;
        constexpr std::string_view kExport = "export-";
        if (name.compare(tail, kExport.size(), kExport) == 0 && IsUniqueTail(name, tail + kExport.size()))
            return TemporaryKind::ExportWork;
        std::string const counted = name.substr(tail);
        size_t const dash = counted.find('-');
        if (dash != std::string::npos && AllDigits(counted.substr(0, dash)) && AllDigits(counted.substr(dash + 1)))
            return TemporaryKind::Counted;
        return TemporaryKind::None;
    }

    // The latest write time of anything in `folder` (links not followed);
    // `latest` when nothing is later or the folder cannot be read.
    std::time_t LatestWriteBelow(const std::filesystem::path& folder, std::time_t latest)
    {
        std::error_code error;
        std::filesystem::recursive_directory_iterator entries(folder, error);
        for (; !error && entries != std::filesystem::recursive_directory_iterator(); entries.increment(error)) {
            struct stat facts { };
            if (::lstat(entries->path().c_str(), &facts) == 0)
                latest = std::max(latest, facts.st_mtime);
        }
        return latest;
    }

} // namespace

bool IsProgramTemporaryName(const std::string& name) { return KindOfName(name) != TemporaryKind::None; }

int RemoveStaleTemporaries(const std::filesystem::path& folder, std::chrono::seconds age)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return 0;
    std::time_t const before = std::time(nullptr) - std::time_t(age.count());
    int removed = 0;
    for (const std::filesystem::directory_entry& entry : entries) {
        TemporaryKind const kind = KindOfName(entry.path().filename().string());
        if (kind == TemporaryKind::None)
            continue;
        struct stat facts { };
        // lstat: a link is never followed, whatever its name.
        if (::lstat(entry.path().c_str(), &facts) != 0 || facts.st_uid != ::geteuid()
            || facts.st_mtime >= before)
            continue;
        bool ours = false;
        switch (kind) {
        case TemporaryKind::Unique:
            ours = S_ISREG(facts.st_mode) && (facts.st_mode & 07777) == 0600;
            break;
        case TemporaryKind::Counted:
            ours = S_ISREG(facts.st_mode);
            break;
        case TemporaryKind::ExportWork:
        case TemporaryKind::DiscWork:
            // A long export or disc may still be writing inside.
            ours = S_ISDIR(facts.st_mode) && (facts.st_mode & 07777) == 0700
                && LatestWriteBelow(entry.path(), facts.st_mtime) < before;
            break;
        case TemporaryKind::None:
            break;
        }
        if (!ours)
            continue;
        std::error_code gone;
        if (kind == TemporaryKind::ExportWork || kind == TemporaryKind::DiscWork)
            std::filesystem::remove_all(entry.path(), gone);
        else
            std::filesystem::remove(entry.path(), gone);
        removed += gone ? 0 : 1;
    }
    return removed;
}

} // namespace vistrel
