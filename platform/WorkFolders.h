#pragma once
// The program's work folders: a folder a writer makes for its files until
// they are put in place (an export's folder beside its film, an export's
// scratch folder, a disc image's work folder). Each is made with mode 0700
// under a name of the forms TemporaryNames.h gives, and the first thing
// written into it is a stamp file that only the program writes. The
// start-up sweep (StaleTemporaries.h) removes a folder of such a name only
// when it carries the stamp: a name proves nothing, a user may name a
// folder so.
//
// A work folder also notes the files a writer is about to put beside it
// under names of their own (a disc image and its second name), each before
// it is made. Killed, the writer leaves them; the sweep removes them with
// the folder, except one that the file noted with it names (the cue sheet
// in place names the image it pairs with).
//
// Header only: the disc-authoring library, which does not link the platform
// library, makes its work folders with it too.

#include "platform/TemporaryNames.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace vistrel {

/// The stamp file in every work folder, and what it holds.
inline constexpr std::string_view kWorkFolderStampName = ".vistrel-work";
inline constexpr std::string_view kWorkFolderStamp
    = "Vistrel work folder. The program removes it, with all it holds, when a run that was killed left it.\n";
/// The notes of files beside the folder: a line "<name>\t<naming file's name>\n" each.
inline constexpr std::string_view kWorkFolderNotesName = ".vistrel-beside";

/// Six letters or digits, as mkstemp would choose.
inline std::string RandomWorkLetters()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<int> pick(0, int(sizeof kLetters) - 2);
    std::string letters;
    for (int i = 0; i < 6; ++i)
        letters += kLetters[pick(random)];
    return letters;
}

/// Writes `bytes` whole into `fd`, flushes it to disk and closes it; false
/// on any failure.
inline bool WriteWorkFile(int fd, std::string_view bytes)
{
    bool ok = fd >= 0;
    while (ok && !bytes.empty()) {
        ssize_t const n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            bytes.remove_prefix(size_t(n));
    }
    ok = ok && ::fsync(fd) == 0;
    if (fd >= 0)
        ok = ::close(fd) == 0 && ok;
    return ok;
}

/// Called with the path a work folder is about to be made at, before it
/// is made: true to make it there, false to choose another name.
using BeforeWorkFolder = std::function<bool(const std::filesystem::path& folder)>;

/// Makes "<parent>/<prefix>XXXXXX" (six letters or digits, a name no file
/// had) with mode 0700 and stamps it. The folder, or empty on failure
/// (nothing is left then).
inline std::filesystem::path MakeWorkFolder(
    const std::filesystem::path& parent, const std::string& prefix, const BeforeWorkFolder& before = {})
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path const folder = parent / (prefix + RandomWorkLetters());
        if (before && !before(folder))
            continue;
        if (::mkdir(folder.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        std::filesystem::path const stamp = folder / kWorkFolderStampName;
        if (!WriteWorkFile(
                ::open(stamp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600), kWorkFolderStamp)) {
            ::unlink(stamp.c_str());
            ::rmdir(folder.c_str());
            return {};
        }
        return folder;
    }
    return {};
}

/// Removes the work folder `folder` with all it holds, its stamp last: a
/// removal that is killed halfway leaves the folder stamped, for the
/// start-up sweep to finish. False when something could not be removed.
inline bool RemoveWorkFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    bool ok = true;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return error == std::errc::no_such_file_or_directory;
    for (const std::filesystem::directory_entry& entry : entries) {
        if (entry.path().filename() == kWorkFolderStampName)
            continue;
        std::error_code gone;
        std::filesystem::remove_all(entry.path(), gone);
        ok = ok && !gone;
    }
    std::error_code gone;
    std::filesystem::remove_all(folder, gone);
    return ok && !gone;
}

/// True when `folder` holds the stamp (a file, not a link, of exactly the
/// stamp's text).
inline bool IsStampedWorkFolder(const std::filesystem::path& folder)
{
    int const fd = ::open((folder / kWorkFolderStampName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat facts { };
    std::string text(kWorkFolderStamp.size() + 1, '\0');
    ssize_t n = 0;
    if (::fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode))
        n = ::read(fd, text.data(), text.size());
    ::close(fd);
    return n == ssize_t(kWorkFolderStamp.size()) && std::string_view(text).substr(0, size_t(n)) == kWorkFolderStamp;
}

/// The six letters that end a work folder's name; they name its entry in
/// the list of open work folders (OpenWorkFolders.h).
inline std::string WorkFolderLetters(const std::filesystem::path& folder)
{
    std::string const name = folder.filename().string();
    return name.size() > 6 ? name.substr(name.size() - 6) : std::string();
}

/// Writes the entry of `folder`, about to be made, into the list of open
/// work folders `list` (a file named by its letters, holding its absolute
/// path and an end of line): false when an entry of its letters is there
/// already (another folder's: the name is not to be used), true when it is
/// written or cannot be (the folder is then made unlisted).
inline bool ListWorkFolder(const std::filesystem::path& list, const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(list, error);
    std::filesystem::path const entry = list / WorkFolderLetters(folder);
    int const fd = ::open(entry.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno != EEXIST;
    std::filesystem::path const absolute = std::filesystem::absolute(folder, error);
    if (!WriteWorkFile(fd, (error ? folder : absolute).string() + '\n'))
        ::unlink(entry.c_str());
    return true;
}

/// Clears the entry of `folder` from the list `list`.
inline void UnlistWorkFolder(const std::filesystem::path& list, const std::filesystem::path& folder)
{
    std::string const letters = WorkFolderLetters(folder);
    if (!letters.empty() && !list.empty())
        ::unlink((list / letters).c_str());
}

/// Notes in the work folder `folder` that the file `name` beside it (a
/// name in the folder's parent) is about to be made, to be removed if the
/// making is killed unless the file `namedIn` beside it then names it.
/// False when the note could not be written (the file is then not made).
/// An empty `namedIn` takes back the notes of `name` (a name that turned
/// out to be taken after all).
inline bool NoteBesideWorkFolder(const std::filesystem::path& folder, const std::string& name, const std::string& namedIn)
{
    if (name.empty() || name.find_first_of("/\t\n") != std::string::npos
        || namedIn.find_first_of("/\t\n") != std::string::npos)
        return false;
    std::string const line = name + '\t' + namedIn + '\n';
    int const fd = ::open((folder / kWorkFolderNotesName).c_str(),
        O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    // One write: a kill leaves the line whole or not at all (or cut short,
    // without its end of line, which the sweep ignores).
    return WriteWorkFile(fd, line);
}

} // namespace vistrel
