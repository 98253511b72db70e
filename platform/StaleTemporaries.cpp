#include "platform/StaleTemporaries.h"

#include "platform/TemporaryNames.h"
#include "platform/WorkFolders.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <map>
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

    enum class TemporaryKind { None, Unique, Counted, ExportWork, ScratchWork, DiscWork };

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
        std::string const scratchWork = ExportScratchFolderPrefix();
        if (name.rfind(scratchWork, 0) == 0)
            return IsUniqueTail(name, scratchWork.size()) ? TemporaryKind::ScratchWork : TemporaryKind::None;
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

    // Up to `limit` bytes of the file at `path` (a link not followed);
    // false when it cannot be read, with `missing` telling whether it is not
    // there at all.
    bool ReadSmallFile(const std::filesystem::path& path, size_t limit, std::string& text, bool& missing)
    {
        text.clear();
        int const fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        missing = fd < 0 && errno == ENOENT;
        if (fd < 0)
            return false;
        struct stat facts { };
        bool ok = ::fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode);
        char buffer[16 * 1024];
        while (ok && text.size() < limit) {
            ssize_t const n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n >= 0;
            if (n <= 0)
                break;
            text.append(buffer, size_t(n));
        }
        ::close(fd);
        return ok;
    }

    // True unless the file at `naming` surely does not name the file
    // `name` beside it (as a quoted name or the quoted end of a path): it
    // is not there, or it is read and has no such name. One that cannot be
    // read keeps what it may name.
    bool MayName(const std::filesystem::path& naming, const std::string& name)
    {
        std::string text;
        bool missing = false;
        if (!ReadSmallFile(naming, 1 << 20, text, missing))
            return !missing;
        return text.find('"' + name + '"') != std::string::npos || text.find('/' + name + '"') != std::string::npos;
    }

    // The files that the work folder `folder` notes beside it, made by a
    // writer that was then killed: each goes when it is this user's plain
    // file, written before `before`, and its naming file does not name it.
    void RemoveNotedBeside(const std::filesystem::path& folder, std::time_t before)
    {
        std::string text;
        bool missing = false;
        if (!ReadSmallFile(folder / kWorkFolderNotesName, 1 << 20, text, missing))
            return;
        std::map<std::string, std::string> noted;
        // Whole lines only: one cut short by a kill was being written as
        // the writer died, before its file was made.
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string const line = text.substr(start, end - start);
            size_t const tab = line.find('\t');
            if (tab == std::string::npos)
                continue;
            std::string const name = line.substr(0, tab);
            std::string const namedIn = line.substr(tab + 1);
            if (namedIn.empty())
                noted.erase(name);
            else
                noted[name] = namedIn;
        }
        std::filesystem::path const parent = folder.parent_path();
        for (const auto& [name, namedIn] : noted) {
            if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos
                || namedIn.find('/') != std::string::npos || name == folder.filename().string())
                continue;
            std::filesystem::path const file = parent / name;
            struct stat facts { };
            if (::lstat(file.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_uid != ::geteuid()
                || facts.st_mtime >= before || MayName(parent / namedIn, name))
                continue;
            ::unlink(file.c_str());
        }
    }

} // namespace

bool IsProgramTemporaryName(const std::string& name) { return KindOfName(name) != TemporaryKind::None; }

LeftWorkFolder RemoveLeftWorkFolder(const std::filesystem::path& folder, std::chrono::seconds age, bool listed)
{
    TemporaryKind const kind = KindOfName(folder.filename().string());
    if (kind != TemporaryKind::ExportWork && kind != TemporaryKind::ScratchWork && kind != TemporaryKind::DiscWork)
        return LeftWorkFolder::NotOurs;
    struct stat facts { };
    // lstat: a link is never followed, whatever its name.
    if (::lstat(folder.c_str(), &facts) != 0)
        return errno == ENOENT ? LeftWorkFolder::Gone : LeftWorkFolder::NotOurs;
    if (!S_ISDIR(facts.st_mode) || facts.st_uid != ::geteuid() || (facts.st_mode & 07777) != 0700)
        return LeftWorkFolder::NotOurs;
    std::time_t const before = std::time(nullptr) - std::time_t(age.count());
    // A long export or disc may still be writing inside.
    if (LatestWriteBelow(folder, facts.st_mtime) >= before)
        return LeftWorkFolder::Young;
    if (!IsStampedWorkFolder(folder)) {
        // Listed, made, and killed before its stamp: empty, so rmdir loses
        // nothing; with anything in it, it is not the folder listed.
        return listed && ::rmdir(folder.c_str()) == 0 ? LeftWorkFolder::Removed : LeftWorkFolder::NotOurs;
    }
    RemoveNotedBeside(folder, before);
    return RemoveWorkFolder(folder) ? LeftWorkFolder::Removed : LeftWorkFolder::NotOurs;
}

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
        if (kind == TemporaryKind::ExportWork || kind == TemporaryKind::ScratchWork || kind == TemporaryKind::DiscWork) {
            removed += RemoveLeftWorkFolder(entry.path(), age, false) == LeftWorkFolder::Removed ? 1 : 0;
            continue;
        }
        struct stat facts { };
        // lstat: a link is never followed, whatever its name.
        if (::lstat(entry.path().c_str(), &facts) != 0 || facts.st_uid != ::geteuid()
            || facts.st_mtime >= before || !S_ISREG(facts.st_mode))
            continue;
        // A counted one takes the target's mode; a unique one stays
        // owner-only until it is renamed into place.
        if (kind == TemporaryKind::Unique && (facts.st_mode & 07777) != 0600)
            continue;
        std::error_code gone;
        std::filesystem::remove(entry.path(), gone);
        removed += gone ? 0 : 1;
    }
    return removed;
}

} // namespace vistrel
