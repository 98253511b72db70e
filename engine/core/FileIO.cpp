#include "engine/core/FileIO.h"

#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "platform/TextCase.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vistrel {

namespace {

    int32_t s_openFiles = 0;
    // Set while a short-read or short-write message is on screen, so that a
    // failure inside the message's own processing does not stack a second one.
    bool s_reportingShortTransfer = false;

    constexpr std::string_view kDegreeUtf8 = "\xC2\xB0";
    constexpr char kDegreeByte = '\xB0';
    constexpr long kCannotOpenText = 1800;

    bool EndsWith(std::string_view text, std::string_view tail)
    {
        return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
    }

    // Gives the owner write permission on a regular file of the user's own,
    // never through a symbolic link: a link could point the change at a file
    // the user never meant to unprotect. True when the file is writable after.
    bool ClearReadOnly(const std::string& path)
    {
        struct stat info { };
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            return false;
        if (info.st_mode & S_IWUSR)
            return true;
        mode_t const mode = (info.st_mode & 07777) | S_IWUSR;
        return ::fchmodat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0;
    }

    win::HMMIO OpenOnce(const std::string& path, win::DWORD flags)
    {
        flags |= win::MMIO_DENYNONE;
        if (win::HMMIO handle = win::mmioOpen(path.c_str(), flags))
            return handle;
        struct stat info { };
        if (::lstat(path.c_str(), &info) != 0)
            return nullptr; // Nothing there whose protection could be in the way.
        if (ClearReadOnly(path))
            return win::mmioOpen(path.c_str(), flags);
        // A delete or an existence test answered with a read handle would report
        // a success that did not happen.
        if (flags & (win::MMIO_DELETE | win::MMIO_EXIST))
            return nullptr;
        return win::mmioOpen(path.c_str(), win::MMIO_READ | win::MMIO_DENYNONE);
    }

    // Tries `path`; when it ends with the degree sign, also the name with the
    // single-byte sign of Windows and the name without a sign. `path` receives
    // the name that opened, or the name without the sign when none did.
    template <typename Try> bool TryWithDegreeVariants(std::string& path, Try attempt)
    {
        if (attempt(path))
            return true;
        if (EndsWith(path, kDegreeUtf8)) {
            std::string windowsName = path.substr(0, path.size() - kDegreeUtf8.size()) + kDegreeByte;
            if (attempt(windowsName)) {
                path = windowsName;
                return true;
            }
            path.resize(path.size() - kDegreeUtf8.size());
            return attempt(path);
        }
        if (!path.empty() && path.back() == kDegreeByte) {
            path.pop_back();
            return attempt(path);
        }
        return false;
    }

    void ShowCannotOpen(const std::string& path)
    {
        MessageBoxTextHelp(FormatTableText(kCannotOpenText, path.c_str()).c_str(), kCannotOpenText);
    }

    bool PathExists(const std::string& path)
    {
        struct stat info { };
        return ::lstat(path.c_str(), &info) == 0;
    }

    bool SameNameIgnoringCase(const std::string& a, const std::string& b)
    {
        return EqualIgnoringCase(a, b);
    }

    // A rename between mount points is a copy and a delete. The copy never
    // replaces a file, and a copy that fails is removed again.
    bool MoveAcrossFileSystems(const std::string& oldPath, const std::string& newPath)
    {
        std::error_code error;
        if (!std::filesystem::copy_file(oldPath, newPath, std::filesystem::copy_options::none, error)) {
            if (error != std::errc::file_exists)
                std::filesystem::remove(newPath, error);
            return false;
        }
        if (!std::filesystem::remove(oldPath, error)) {
            std::filesystem::remove(newPath, error);
            return false;
        }
        return true;
    }

} // namespace

int32_t OpenFileCount() { return s_openFiles; }

win::HMMIO MioOpen(std::string& path, win::DWORD flags, bool report)
{
    win::HMMIO handle = nullptr;
    TryWithDegreeVariants(path, [&](const std::string& name) {
        handle = OpenOnce(name, flags);
        return handle != nullptr;
    });
    if (!handle) {
        if (report)
            ShowCannotOpen(path);
        return nullptr;
    }
    // An existence test or a delete leaves no file open to close.
    if (!(flags & (win::MMIO_EXIST | win::MMIO_DELETE)))
        ++s_openFiles;
    return handle;
}

win::HMMIO MioOpenDescriptor(int fd, const std::string& path, win::DWORD flags, bool report)
{
    win::HMMIO handle = win::mmioOpenDescriptor(fd, path.c_str(), flags);
    if (!handle) {
        if (report)
            ShowCannotOpen(path);
        return nullptr;
    }
    ++s_openFiles;
    return handle;
}

win::HMMIO MioOpenCopy(const std::string& path, win::DWORD flags, bool report)
{
    std::string copy = path;
    return MioOpen(copy, flags, report);
}

win::UINT MioClose(win::HMMIO handle)
{
    if (!handle) {
        InternalError("No FileHandle in Close", __FILE__, __LINE__);
        return win::MMIOERR_CANNOTCLOSE;
    }
    --s_openFiles;
    return win::mmioClose(handle);
}

int64_t MioSeek(win::HMMIO handle, int64_t offset, int origin)
{
    switch (origin) {
    case 1:
        return win::mmioSeek(handle, offset, win::MMIO_SEEK_SET);
    case 2:
        return win::mmioSeek(handle, offset, win::MMIO_SEEK_CUR);
    case 3:
        return win::mmioSeek(handle, offset, win::MMIO_SEEK_END);
    default:
        return offset;
    }
}

int64_t MioRead(win::HMMIO handle, void* buffer, int64_t bytes, const char* fileName, bool report)
{
    if (!handle || bytes < 0 || (!buffer && bytes > 0))
        return -1;
    int64_t const actual = win::mmioRead(handle, buffer, bytes);
    if (actual == bytes)
        return bytes;
    if (s_reportingShortTransfer)
        return -1;
    if (report) {
        s_reportingShortTransfer = true;
        MessageBoxText(FormatTableText(
            1802, fileName ? fileName : "", static_cast<long>(bytes), static_cast<long>(actual))
                           .c_str());
        s_reportingShortTransfer = false;
    }
    return actual;
}

int64_t MioWrite(win::HMMIO handle, const void* buffer, int64_t bytes, const char* fileName, bool report)
{
    if (!handle || bytes < 0 || (!buffer && bytes > 0))
        return -1;
    int64_t const actual = win::mmioWrite(handle, buffer, bytes);
    if (actual == bytes)
        return bytes;
    if (s_reportingShortTransfer || !report)
        return -1;
    s_reportingShortTransfer = true;
    MessageBoxText(
        FormatTableText(1801, fileName ? fileName : "", static_cast<long>(bytes), static_cast<long>(actual))
            .c_str());
    s_reportingShortTransfer = false;
    return actual;
}

int64_t SetFileSizeReopen(win::HMMIO& handle, int64_t size, const char* fileName, bool report)
{
    std::string const path = fileName ? fileName : "";
    // The count keeps standing for this file across the resize.
    if (handle) {
        win::mmioClose(handle);
        handle = nullptr;
    }
    int const fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        if (report)
            ShowCannotOpen(path);
        return 0;
    }
    bool const sized = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    if (!sized) {
        if (report)
            MessageBoxText("SetFileSize");
        return -1;
    }
    handle = win::mmioOpen(path.c_str(), win::MMIO_READWRITE | win::MMIO_DENYNONE);
    if (!handle) {
        if (report)
            MessageBoxText("Reopen fails");
        return -1;
    }
    win::mmioSeek(handle, 0, win::MMIO_SEEK_SET);
    int64_t const end = win::mmioSeek(handle, 0, win::MMIO_SEEK_END);
    if (end != size) {
        if (report)
            MessageBoxText(
                FormatTableText(1989, path.c_str(), static_cast<long>(size), static_cast<long>(end)).c_str());
        return end;
    }
    return size;
}

int RenameFileChecked(const std::string& oldPath, const std::string& newPath)
{
    if (SameNameIgnoringCase(oldPath, newPath))
        return -1;
    auto const exists = [&] {
        MessageBoxText(FormatTableText(1969, oldPath.c_str(), newPath.c_str(), newPath.c_str()).c_str());
        return 0;
    };
    if (PathExists(newPath))
        return exists();
    // Refusing to replace closes the gap between the test above and the move.
    if (::renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0)
        return -1;
    int const error = errno;
    bool moved = false;
    if (error == EEXIST)
        return exists();
    if (error == EXDEV)
        moved = MoveAcrossFileSystems(oldPath, newPath);
    else if (error == EINVAL || error == ENOSYS) // A file system that cannot refuse to replace.
        moved = !PathExists(newPath) && std::rename(oldPath.c_str(), newPath.c_str()) == 0;
    if (moved)
        return -1;
    MessageBoxText(FormatTableText(1798, oldPath.c_str(), newPath.c_str()).c_str());
    return 0;
}

int DeleteFileChecked(std::string& path, bool report)
{
    bool const deleted
        = TryWithDegreeVariants(path, [](const std::string& name) { return ::unlink(name.c_str()) == 0; });
    if (deleted || !report)
        return 1;
    MessageBoxText(FormatTableText(1840, path.c_str()).c_str());
    return 0;
}

int GetFileAttribs(const std::string& path, uint32_t& attributes)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return 1;
    // System and archive have no meaning here and are never set.
    uint32_t bits = 0;
    if (!(info.st_mode & S_IWUSR))
        bits |= kFileAttributeReadOnly;
    std::string name = path;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    if (GetFileNameOfPath(name).starts_with('.'))
        bits |= kFileAttributeHidden;
    if (S_ISDIR(info.st_mode))
        bits |= kFileAttributeDirectory;
    attributes = bits;
    return 0;
}

int SetFileAttribs(const std::string& path, uint32_t attributes)
{
    struct stat info { };
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 1;
    mode_t mode = info.st_mode & 07777;
    if (attributes & kFileAttributeReadOnly)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    return ::fchmodat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : 1;
}

const char* MmioErrorText(win::UINT errorCode)
{
    switch (errorCode) {
    case win::MMIOERR_FILENOTFOUND:
        return "MIOERROR:\tFILENOTFOUND";
    case win::MMIOERR_OUTOFMEMORY:
        return "MIOERROR:\tOUTOFMEMORY";
    case win::MMIOERR_CANNOTOPEN:
        return "MIOERROR:\tCANNOTOPEN";
    case win::MMIOERR_CANNOTCLOSE:
        return "MIOERROR:\tCANNOTCLOSE";
    case win::MMIOERR_CANNOTREAD:
        return "MIOERROR:\tCANNOTREAD";
    case win::MMIOERR_CANNOTWRITE:
        return "MIOERROR: CANNOTWRITE";
    case win::MMIOERR_CANNOTSEEK:
        return "MIOERROR:\tCANNOTSEEK";
    case win::MMIOERR_CANNOTEXPAND:
        return "MIOERROR:\tCANNOTEXPAND";
    case win::MMIOERR_CHUNKNOTFOUND:
        return "MIOERROR:\tCHUNKNOTFOUND";
    case win::MMIOERR_UNBUFFERED:
        return "MIOERROR:\tUNBUFFERED";
    default:
        return "MIOERROR:\tUNKNOWN";
    }
}

int ShowMMIOError(win::UINT errorCode)
{
    MessageBoxText(MmioErrorText(errorCode));
    return 0;
}

} // namespace vistrel
