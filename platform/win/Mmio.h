#pragma once
// Buffered file I/O with RIFF chunk support, with the semantics of the Windows
// multimedia file functions the engine is written against: open with access
// and create flags, read, write, seek, descend into a chunk (by id, by RIFF
// form type, by LIST type), ascend (fixing the size and pad byte of a chunk
// that was created) and create a chunk.
//
// Offsets are 64-bit. A failed operation returns its MMIOERR code (or -1 for
// read, write and seek) and records which operation failed and why; the text
// is read with `MmioLastError`.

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
constexpr DWORD MMIO_DIRTY = 0x10000000;  ///< dwFlags of a created chunk whose size must be fixed

// Error codes (values as on Windows).
constexpr UINT MMSYSERR_NOERROR = 0;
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

/// Opens `path`. With MMIO_EXIST only tests that the file exists (the result
/// is a non-null marker that must not be used, only compared with null); with
/// MMIO_DELETE deletes the file and returns a non-null marker on success.
/// Returns null on failure; `MmioLastError` then says why. Paths are UTF-8.
HMMIO mmioOpen(const char* path, DWORD flags);
/// Closes the file, flushing what is buffered. Returns 0 or an MMIOERR code.
UINT mmioClose(HMMIO h);
/// Returns the bytes read (0 at the end of the file) or -1 on an error.
int64_t mmioRead(HMMIO h, void* buffer, int64_t bytes);
/// Returns the bytes written or -1 on an error.
int64_t mmioWrite(HMMIO h, const void* buffer, int64_t bytes);
/// Returns the new position or -1 on an error.
int64_t mmioSeek(HMMIO h, int64_t offset, int origin);
/// Writes what is buffered. Returns 0 or MMIOERR_CANNOTWRITE.
UINT mmioFlush(HMMIO h);

/// Descends into the chunk at the current position (inside `parent` when given).
/// With MMIO_FINDCHUNK, MMIO_FINDRIFF or MMIO_FINDLIST it searches forward in
/// the parent for the chunk whose id (and form or list type, from `ck->ckid`
/// and `ck->fccType`) matches. On success the position is at the chunk's data
/// (after the type word for RIFF and LIST). Returns 0, MMIOERR_CHUNKNOTFOUND
/// (position then at the parent's end or the file's end) or MMIOERR_CANNOTREAD.
UINT mmioDescend(HMMIO h, MMCKINFO* ck, const MMCKINFO* parent, UINT flags);
/// Steps out of `ck` to the position after it and its pad byte. When the chunk
/// was created (MMIO_DIRTY) and its written size differs, the size word is
/// fixed and a pad byte is written after odd data. Returns 0 or an MMIOERR code.
UINT mmioAscend(HMMIO h, MMCKINFO* ck, UINT flags);
/// Writes a chunk header at the current position (id, size from `ck->cksize`,
/// and for MMIO_CREATERIFF or MMIO_CREATELIST the type word `ck->fccType`) and
/// marks the chunk MMIO_DIRTY so that ascending fixes its size.
UINT mmioCreateChunk(HMMIO h, MMCKINFO* ck, UINT flags);

/// The text of the last failure on this thread: the operation, the file and
/// the reason ("mmioDescend: chunk 'fmt ' not found in 'WAVE'").
std::string MmioLastError();

}  // namespace win
