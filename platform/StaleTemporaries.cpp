#include "platform/StaleTemporaries.h"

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

    enum class TemporaryKind { None, Unique, Counted, DiscWork };

    TemporaryKind KindOfName(const std::string& name)
    {
        constexpr const char* kDiscWork = "vistrel-disc-";
        if (name.rfind(kDiscWork, 0) == 0)
            return name.size() == std::char_traits<char>::length(kDiscWork) + 6
                    && AllAlphanumeric(name.substr(std::char_traits<char>::length(kDiscWork)))
                ? TemporaryKind::DiscWork
                : TemporaryKind::None;
        if (name.size() < 2 || name[0] != '.')
            return TemporaryKind::None;
        size_t const lastDot = name.rfind('.');
        if (lastDot == 0)
            return TemporaryKind::None;
        // The target's own name: something with an extension of its own.
        std::string const target = name.substr(1, lastDot - 1);
        size_t const targetDot = target.rfind('.');
        if (target.empty() || targetDot == std::string::npos || targetDot == 0
            || targetDot + 1 == target.size())
            return TemporaryKind::None;
        std::string const suffix = name.substr(lastDot + 1);
        if (suffix.size() == 6 && AllAlphanumeric(suffix))
            return TemporaryKind::Unique;
        if (suffix.rfind("tmp", 0) == 0) {
            std::string const counted = suffix.substr(3);
            size_t const dash = counted.find('-');
            if (dash != std::string::npos && AllDigits(counted.substr(0, dash))
                && AllDigits(counted.substr(dash + 1)))
                return TemporaryKind::Counted;
        }
        return TemporaryKind::None;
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
        case TemporaryKind::DiscWork:
            ours = S_ISDIR(facts.st_mode) && (facts.st_mode & 07777) == 0700;
            break;
        case TemporaryKind::None:
            break;
        }
        if (!ours)
            continue;
        std::error_code gone;
        if (kind == TemporaryKind::DiscWork)
            std::filesystem::remove_all(entry.path(), gone);
        else
            std::filesystem::remove(entry.path(), gone);
        removed += gone ? 0 : 1;
    }
    return removed;
}

} // namespace vistrel
