#pragma once
// Buffered file I/O with RIFF chunk support, with the semantics of the Windows
// multimedia file functions the engine is written against: open with access
// and create flags, read, write, seek, descend into a chunk (by id, by RIFF
// form type, by LIST type), ascend (fixing the size and pad byte of a chunk
// that was created) and create a chunk.
//
// Offsets are 64-bit. A failed operation returns its MMIOERR code (or -1 for
// read, write and seek) and records which operation failed, on which file and
// why; the text is read with `MmioLastError`.
//
// Thread: a handle has no lock; one thread at a time may use it. Different
// handles may be used on different threads.

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <string>

namespace win {

struct MmioFile;
using HMMIO = MmioFile*;

// Open flags (values as on Windows).
constexpr DWORD MMIO_READ = 0x00000000;
constexpr DWORD MMIO_WRITE = 0x00000001;
constexpr DWORD MMIO_READWRITE = 0x00000002;
constexpr DWORD MMIO_COMPAT = 0x00000000;
constexpr DWORD MMIO_EXCLUSIVE = 0x00000010;
constexpr DWORD MMIO_DENYWRITE = 0x00000020;
constexpr DWORD MMIO_DENYREAD = 0x00000030;
constexpr DWORD MMIO_DENYNONE = 0x00000040;
constexpr DWORD MMIO_CREATE = 0x00001000;
constexpr DWORD MMIO_PARSE = 0x00000100;
constexpr DWORD MMIO_DELETE = 0x00000200;
constexpr DWORD MMIO_EXIST = 0x00004000;
constexpr DWORD MMIO_ALLOCBUF = 0x00010000;
constexpr DWORD MMIO_GETTEMP = 0x00020000;

// Descend and create flags.
constexpr UINT MMIO_FINDCHUNK = 0x0010;
constexpr UINT MMIO_FINDRIFF = 0x0020;
constexpr UINT MMIO_FINDLIST = 0x0040;
constexpr UINT MMIO_CREATERIFF = 0x0020;
constexpr UINT MMIO_CREATELIST = 0x0040;
constexpr DWORD MMIO_DIRTY = 0x10000000; ///< dwFlags of a created chunk whose size must be fixed

// Error codes (values as on Windows).
constexpr UINT MMSYSERR_NOERROR = 0;
constexpr UINT MMSYSERR_INVALHANDLE = 5; ///< null handle, or the marker of an exist or delete open
constexpr UINT MMSYSERR_INVALPARAM = 11; ///< null chunk record
constexpr UINT MMIOERR_BASE = 256;
constexpr UINT MMIOERR_FILENOTFOUND = 257;
constexpr UINT MMIOERR_OUTOFMEMORY = 258;
constexpr UINT MMIOERR_CANNOTOPEN = 259;
constexpr UINT MMIOERR_CANNOTCLOSE = 260;
constexpr UINT MMIOERR_CANNOTREAD = 261;
constexpr UINT MMIOERR_CANNOTWRITE = 262;
constexpr UINT MMIOERR_CANNOTSEEK = 263;
constexpr UINT MMIOERR_CANNOTEXPAND = 264;
constexpr UINT MMIOERR_CHUNKNOTFOUND = 265;
constexpr UINT MMIOERR_UNBUFFERED = 266;

// Seek origins for mmioSeek (those of the C library).
constexpr int MMIO_SEEK_SET = 0;
constexpr int MMIO_SEEK_CUR = 1;
constexpr int MMIO_SEEK_END = 2;

/// One chunk: id, size of its data (without the pad byte), form or list type,
/// and the file offset of its data.
struct MMCKINFO {
    FOURCC ckid = 0;
    DWORD cksize = 0;
    FOURCC fccType = 0;
    int64_t dwDataOffset = 0;
    DWORD dwFlags = 0;
};

constexpr FOURCC FOURCC_RIFF = MakeFourCC('R', 'I', 'F', 'F');
constexpr FOURCC FOURCC_LIST = MakeFourCC('L', 'I', 'S', 'T');

/// Opens the regular file `path` (UTF-8) with the access of MMIO_READ,
/// MMIO_WRITE or MMIO_READWRITE; MMIO_CREATE creates the file or truncates it.
/// Without MMIO_CREATE the file must exist and is not truncated. Share flags
/// and MMIO_ALLOCBUF are accepted and change nothing (the handle always has a
/// 64 KiB buffer of its own; mmioSetBuffer changes its size). MMIO_EXIST only tests that the file exists and
/// can be opened with that access; MMIO_DELETE deletes the file. Both return
/// a non-null marker on success that may only be compared with null or given
/// to `mmioClose` (which then does nothing). MMIO_PARSE and MMIO_GETTEMP are
/// refused. Returns null on failure; `MmioLastError` then says why.
HMMIO mmioOpen(const char* path, DWORD flags);
/// Takes over `fd`, an open descriptor of the regular file `path` (the name
/// is only for messages), with the access of MMIO_READ, MMIO_WRITE or
/// MMIO_READWRITE, which the descriptor must allow; other flags are refused.
/// For a file this program has just made, so that it is never looked up by
/// its name again. Returns null on failure (the descriptor is closed then).
HMMIO mmioOpenDescriptor(int fd, const char* path, DWORD flags);
/// Closes the file, flushing what is buffered, and releases the handle even
/// when that fails. Returns 0, MMIOERR_CANNOTWRITE (the buffer could not be
/// written), MMIOERR_CANNOTCLOSE or MMSYSERR_INVALHANDLE (null handle).
UINT mmioClose(HMMIO h);
/// Reads up to `bytes` at the current position and moves past them. Returns
/// the bytes read (fewer at the end of the file, 0 there) or -1 on an error
/// (negative count, file opened for writing only, I/O error).
int64_t mmioRead(HMMIO h, void* buffer, int64_t bytes);
/// Writes `bytes` at the current position (through the buffer) and moves past
/// them; writing past the end extends the file (a gap reads as zeros).
/// Returns the bytes written, or -1 when none could be written.
int64_t mmioWrite(HMMIO h, const void* buffer, int64_t bytes);
/// Moves the position; `origin` is MMIO_SEEK_SET, MMIO_SEEK_CUR or
/// MMIO_SEEK_END. A position past the end is allowed. Returns the new position,
/// or -1 for another origin or a position before the start (the position then
/// stays).
int64_t mmioSeek(HMMIO h, int64_t offset, int origin);
/// Writes what is buffered. Returns 0, MMIOERR_CANNOTWRITE or MMSYSERR_INVALHANDLE.
UINT mmioFlush(HMMIO h);
/// Gives the handle a buffer of `bytes` bytes of the layer's own (a caller's
/// `buffer` is refused: MMSYSERR_INVALPARAM, as is a size below 1), after
/// writing what is buffered. Writes of at least the buffer's size, and reads
/// of at least 32 KiB or the buffer's size that the buffer does not hold, go
/// straight to the file. The buffer's memory is taken when a transfer first
/// needs it. Returns 0, MMIOERR_CANNOTWRITE, MMSYSERR_INVALPARAM or
/// MMSYSERR_INVALHANDLE; `flags` is not used.
UINT mmioSetBuffer(HMMIO h, char* buffer, LONG bytes, UINT flags);
/// Not a Windows function: after every `bytes` the handle has written to the
/// file, the system is told to start writing the file's changed pages to the
/// disk without waiting for them, so that syncing the file at its end waits
/// only for its last part. 0 (the default) leaves the writing to the system.
/// Returns 0, MMSYSERR_INVALPARAM (a negative count) or MMSYSERR_INVALHANDLE.
UINT mmioSetWriteBehind(HMMIO h, int64_t bytes);

/// Descends into the chunk at the current position (inside `parent` when given).
/// With MMIO_FINDCHUNK, MMIO_FINDRIFF or MMIO_FINDLIST it searches forward in
/// the parent (or to the end of the file) for the chunk whose id (and form or
/// list type, from `ck->ckid` and `ck->fccType`) matches, stepping over odd
/// chunks with their pad byte. On success `ck` holds id, size, type (RIFF and
/// LIST only, else 0), dwDataOffset (just after the 8-byte header, so at the
/// type word for RIFF and LIST) and dwFlags 0, and the position is at the
/// chunk's data (after the type word for RIFF and LIST).
/// A chunk that runs past the parent or the end of the file cannot be stepped
/// over (the search fails), but it can be descended into: reading its data
/// then comes up short. Returns 0, MMIOERR_CHUNKNOTFOUND (position then at the
/// parent's end or the file's end; `ck` unchanged), MMIOERR_CANNOTREAD or
/// MMSYSERR_INVALPARAM.
UINT mmioDescend(HMMIO h, MMCKINFO* ck, const MMCKINFO* parent, UINT flags);
/// Steps out of `ck` to the position after it and its pad byte. For a created
/// chunk (MMIO_DIRTY) the size is the current position minus dwDataOffset: the
/// size word is rewritten when it differs from `ck->cksize` (which then holds
/// it), a zero pad byte is written after odd data, and MMIO_DIRTY is cleared.
/// A size above 0xFFFFFFFF is refused. Returns 0, MMIOERR_CANNOTWRITE,
/// MMIOERR_CANNOTSEEK or MMSYSERR_INVALPARAM. `flags` is unused (0).
UINT mmioAscend(HMMIO h, MMCKINFO* ck, UINT flags);
/// Writes a chunk header at the current position (id, size from `ck->cksize`,
/// and for MMIO_CREATERIFF or MMIO_CREATELIST the id "RIFF" or "LIST" and the
/// type word `ck->fccType`), sets dwDataOffset to the offset after the 8-byte
/// header (the type word counts as data) and dwFlags to MMIO_DIRTY so that
/// ascending fixes the size. The position afterwards is after the header and
/// type word. Returns 0 or MMIOERR_CANNOTWRITE (also for a file opened for
/// reading only).
UINT mmioCreateChunk(HMMIO h, MMCKINFO* ck, UINT flags);

/// The text of the last failure on this thread: the operation, the file and
/// the reason ("mmioDescend: '/home/a/b.wav': chunk 'fmt ' not found in
/// 'RIFF' 'WAVE'"). Empty until the first failure; success does not clear it.
std::string MmioLastError();

} // namespace win
