#pragma once
// The engine's file layer above the RIFF file functions (platform/win/Mmio.h):
// opening with its retries, closing with the count of open files, seeking,
// reading and writing with one report per failure, resizing, renaming and
// deleting, file attributes and the texts of the file error codes.
//
// Paths are native UTF-8 with '/'. Raw track files carry a degree sign at the
// end of their name: written as UTF-8 ("\xC2\xB0"); opening and deleting also
// try the single byte 0xB0 (names made on Windows) and then no sign.
//
// Thread: the user-interface thread; the recorder and the audio refill also
// call MioRead and MioWrite. The open-file count and the report flag are plain
// words without a lock, as everything here is called from one thread at a time.

#include "platform/win/Mmio.h"

#include <cstdint>
#include <string>

namespace vistrel {

/// Files opened through MioOpen and not yet closed through MioClose.
int32_t OpenFileCount();

/// Opens `path` with the RIFF file `flags` (MMIO_READ, MMIO_WRITE,
/// MMIO_READWRITE, MMIO_CREATE, MMIO_DELETE, MMIO_EXIST); sharing with others
/// is always allowed. When the open fails on a regular file of the user's own
/// (never across a symbolic link), its read-only attribute is cleared and the
/// open retried; when it cannot be cleared, the file is opened for reading
/// only. When it still fails and the path ends with a degree sign, the sign
/// is cut off `path` itself and the shorter name tried the same way.
/// With `report` a final failure shows text 1800 (help context 1800). Gives
/// the handle or null; every open but the exist test raises the open-file
/// count. With MMIO_EXIST the handle only says that the file exists.
win::HMMIO MioOpen(std::string& path, win::DWORD flags, bool report);

/// MioOpen on a copy of `path`, so that the caller's text stays as it was.
win::HMMIO MioOpenCopy(const std::string& path, win::DWORD flags, bool report);

/// Opens the file this program has just made and holds open as `fd` (taken
/// over, closed on failure) with the RIFF access flags `flags`, without
/// looking up its name `path` again. With `report` a failure shows text
/// 1800. Gives the handle or null; the open raises the open-file count.
win::HMMIO MioOpenDescriptor(int fd, const std::string& path, win::DWORD flags, bool report);

/// Closes `handle` and lowers the open-file count. A null handle reports the
/// internal error "No FileHandle in Close". Gives 0 or the MMIOERR code of a
/// failed close (what was buffered may then be lost).
win::UINT MioClose(win::HMMIO handle);

/// Seeks with origin 1 from the start, 2 from the current position, 3 from
/// the end; gives the new position or -1. Any other origin does nothing and
/// gives `offset` back.
int64_t MioSeek(win::HMMIO handle, int64_t offset, int origin);

/// Reads `bytes` into `buffer`. A null handle, a null buffer or a negative
/// count gives -1 without a transfer; a complete read gives `bytes`. A short
/// read with `report` shows text 1802 (file name, requested, actual) and gives
/// the actual count; without `report` it gives the actual count silently.
/// While another short-read or short-write message is on screen a short read
/// gives -1 and shows nothing.
int64_t MioRead(win::HMMIO handle, void* buffer, int64_t bytes, const char* fileName, bool report);

/// Writes `bytes` from `buffer`, as MioRead: a short write with `report`
/// shows text 1801 and gives the actual count; without `report` it gives -1.
int64_t MioWrite(win::HMMIO handle, const void* buffer, int64_t bytes, const char* fileName, bool report);

/// Gives the file `fileName` the length `size`: closes `handle` (when any,
/// without changing the open-file count), sets the length, and opens the file
/// again for reading and writing into `handle`. Gives `size`; 0 when the file
/// cannot be opened (text 1800); -1 when the length cannot be set
/// ("SetFileSize") or the file not opened again ("Reopen fails", `handle`
/// then null); the end found when it differs from `size` (text 1989).
/// Messages are shown only with `report`.
int64_t SetFileSizeReopen(win::HMMIO& handle, int64_t size, const char* fileName, bool report);

/// Renames `oldPath` to `newPath`, moving it across mount points when it has
/// to. Gives -1 when the file got its new name or when both names are the same
/// without regard to case (nothing is touched then); 0 when a file named
/// `newPath` exists (text 1969; it is never replaced) or the system refuses
/// (text 1798).
int RenameFileChecked(const std::string& oldPath, const std::string& newPath);

/// Deletes the file `path`. When that fails and the path ends with a degree
/// sign, the sign is cut off `path` itself and the shorter name deleted. Gives
/// 1 on success, and also on failure without `report`; with `report` a failure
/// shows text 1840 and gives 0.
int DeleteFileChecked(std::string& path, bool report);

/// File attribute bits (values as on Windows).
constexpr uint32_t kFileAttributeReadOnly = 0x1; ///< the owner may not write
constexpr uint32_t kFileAttributeHidden = 0x2; ///< the name starts with '.'
constexpr uint32_t kFileAttributeSystem = 0x4; ///< never set on this system
constexpr uint32_t kFileAttributeDirectory = 0x10;
constexpr uint32_t kFileAttributeArchive = 0x20; ///< never set on this system

/// Reads the attributes of `path` into `attributes`, reduced to the bits
/// above. Gives 0, or 1 when they cannot be read.
int GetFileAttribs(const std::string& path, uint32_t& attributes);

/// Sets the read-only attribute of the regular file `path` from
/// `attributes` (removing every write permission, or giving the owner write
/// permission back). Hidden, system, directory and archive are properties of
/// the name and the kind of file here, not switches, and are left alone.
/// Gives 0, or 1 when the file is missing, a symbolic link or cannot be changed.
int SetFileAttribs(const std::string& path, uint32_t attributes);

/// The text of a RIFF file error code ("MIOERROR:\tFILENOTFOUND", ...).
const char* MmioErrorText(win::UINT errorCode);

/// Shows MmioErrorText of `errorCode` in a message box. Gives 0.
int ShowMMIOError(win::UINT errorCode);

} // namespace vistrel
