#include "platform/win/Mmio.h"

#include "platform/ByteOrder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

// The buffer is a window on the file: buf[0, bufValid) always holds the
// current contents of the file from bufStart on, whether they were read or
// written, and buf[dirtyBegin, dirtyEnd) is what still has to be written.
// Keeping the window a faithful copy is what makes reads, writes and seeks
// interleave freely: a position inside the window is served from it, any
// other position first writes the dirty part back and moves the window.
// The window's memory (bufBytes) is taken when a transfer first goes through
// it and is never cleared: only buf[0, bufValid) is ever read, so a handle
// whose reads all go straight to the file never touches it.
struct MmioFile {
    int fd = -1;
    std::string path;
    bool canRead = false;
    bool canWrite = false;
    std::unique_ptr<uint8_t[]> buf;
    size_t bufBytes = 0;
    int64_t bufStart = 0;
    size_t bufValid = 0;
    size_t dirtyBegin = 0;
    size_t dirtyEnd = 0;
    int64_t pos = 0;
    int64_t diskSize = 0; ///< size of the file on disk, without what is still buffered
    int64_t writeBehindBytes = 0; ///< 0, or how much is written before its write-back is started
    int64_t notStartedBytes = 0; ///< written since the write-back was last started
};

namespace {

    constexpr size_t kBufferBytes = 64 * 1024;
    // A read the window does not hold goes straight into the caller's memory
    // from this size on (or from the window's size, when that is smaller):
    // the system reads ahead on its own, and a pass through the window would
    // only copy the bytes once more. The window then serves small reads
    // (headers, chunk walks), and a read fills at most kBufferBytes of it; a
    // wider window is for gathering writes.
    constexpr int64_t kStraightReadBytes = 32 * 1024;
    constexpr int64_t kMaxChunkBytes = 0xFFFFFFFF;

    thread_local std::string t_lastError;

    MmioFile& Marker()
    {
        static MmioFile marker;
        return marker;
    }

    void SetError(const char* operation, const std::string& path, const std::string& reason)
    {
        t_lastError = std::string(operation) + ": '" + path + "': " + reason;
    }

    std::string ErrnoText(int err) { return std::strerror(err); }

    std::string FourCCText(FOURCC fcc)
    {
        std::string text = "'";
        for (int i = 0; i < 4; ++i) {
            auto c = static_cast<unsigned char>(fcc >> (8 * i));
            if (c >= 32 && c < 127) {
                text += char(c);
            } else {
                static const char kHex[] = "0123456789abcdef";
                text += "\\x";
                text += kHex[c >> 4];
                text += kHex[c & 15];
            }
        }
        return text + "'";
    }

    bool IsOpenFile(HMMIO h) { return h && h->fd >= 0; }

    int64_t LogicalSize(const MmioFile& f) { return std::max(f.diskSize, f.bufStart + int64_t(f.bufValid)); }

    // Writes all of [data, data + bytes) at `offset`; false with errno set on failure.
    bool WriteAllAt(MmioFile& f, const uint8_t* data, size_t bytes, int64_t offset, size_t* written)
    {
        size_t done = 0;
        while (done < bytes) {
            ssize_t n = pwrite(f.fd, data + done, bytes - done, off_t(offset + int64_t(done)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n == 0)
                    errno = ENOSPC;
                *written = done;
                return false;
            }
            done += size_t(n);
            f.diskSize = std::max(f.diskSize, offset + int64_t(done));
        }
        *written = done;
        if (f.writeBehindBytes > 0) {
            f.notStartedBytes += int64_t(done);
            if (f.notStartedBytes >= f.writeBehindBytes) {
                // Only starts the writing (pages already on their way are
                // passed over); a failure here shows again at the sync.
                sync_file_range(f.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
                f.notStartedBytes = 0;
            }
        }
        return true;
    }

    // Reads up to `bytes` at `offset`; the count read (short only at the end of
    // the file), or -1 with errno set.
    int64_t ReadAt(MmioFile& f, uint8_t* data, size_t bytes, int64_t offset)
    {
        size_t done = 0;
        while (done < bytes) {
            ssize_t n = pread(f.fd, data + done, bytes - done, off_t(offset + int64_t(done)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            done += size_t(n);
        }
        return int64_t(done);
    }

    // Writes the dirty part of the window. On failure what could not be written
    // stays dirty, so that a later flush or the close reports it again.
    bool FlushWindow(MmioFile& f, std::string* reason)
    {
        if (f.dirtyEnd <= f.dirtyBegin)
            return true;
        size_t written = 0;
        bool ok = WriteAllAt(f, f.buf.get() + f.dirtyBegin, f.dirtyEnd - f.dirtyBegin,
            f.bufStart + int64_t(f.dirtyBegin), &written);
        f.dirtyBegin += written;
        if (!ok) {
            *reason = "cannot write buffered data: " + ErrnoText(errno);
            return false;
        }
        f.dirtyBegin = f.dirtyEnd = 0;
        return true;
    }

    // Leaves an empty window at `offset` after writing back the old one.
    bool MoveWindow(MmioFile& f, int64_t offset, std::string* reason)
    {
        if (!FlushWindow(f, reason))
            return false;
        f.bufStart = offset;
        f.bufValid = 0;
        return true;
    }

    // Another program may cut the file while it is open. What the window
    // holds from beyond the new end is then no longer in the file: the size
    // is taken afresh and the clean part of the window past it dropped, so
    // that a read there ends short as a read of the file itself does. Bytes
    // still to be written are ours and stay; a clean gap before them reads
    // as the hole that writing them leaves.
    void FitWindowToFile(MmioFile& f)
    {
        struct stat st { };
        if (fstat(f.fd, &st) != 0)
            return;
        f.diskSize = int64_t(st.st_size);
        int64_t const onDisk = std::max<int64_t>(f.diskSize - f.bufStart, 0);
        if (onDisk >= int64_t(f.bufValid))
            return;
        if (f.dirtyEnd > f.dirtyBegin) {
            if (onDisk < int64_t(f.dirtyBegin))
                std::memset(f.buf.get() + onDisk, 0, f.dirtyBegin - size_t(onDisk));
            f.bufValid = std::max(size_t(onDisk), f.dirtyEnd);
        } else {
            f.bufValid = size_t(onDisk);
        }
    }

    uint8_t* Window(MmioFile& f)
    {
        if (!f.buf)
            f.buf.reset(new uint8_t[f.bufBytes]);
        return f.buf.get();
    }

    // `sized`: the file's size was taken at the start of this transfer (an
    // empty window needs no size: reading the file itself finds its end).
    int64_t ReadBuffered(MmioFile& f, uint8_t* out, int64_t bytes, bool sized, std::string* reason)
    {
        int64_t done = 0;
        while (done < bytes) {
            int64_t const inWindow = f.pos - f.bufStart;
            if (inWindow >= 0 && inWindow < int64_t(f.bufValid)) {
                auto n = std::min<int64_t>(bytes - done, int64_t(f.bufValid) - inWindow);
                std::memcpy(out + done, f.buf.get() + inWindow, size_t(n));
                done += n;
                f.pos += n;
                continue;
            }
            if (sized && f.pos >= LogicalSize(f))
                break;
            if (!MoveWindow(f, f.pos, reason))
                return done > 0 ? done : -1;
            // A large read goes on straight also when the window held its
            // start and only a small rest is left: a run of pages that does
            // not start on the window's edge (behind a header) then leaves
            // the window empty instead of filling it again for every page.
            int64_t const rest = bytes - done;
            if (bytes >= std::min(kStraightReadBytes, int64_t(f.bufBytes))) {
                // The empty window stays valid.
                int64_t n = ReadAt(f, out + done, size_t(rest), f.pos);
                if (n < 0) {
                    *reason = ErrnoText(errno);
                    return done > 0 ? done : -1;
                }
                done += n;
                f.pos += n;
                f.bufStart = f.pos;
                f.diskSize = std::max(f.diskSize, f.pos);
                break;
            }
            int64_t n = ReadAt(f, Window(f), std::min(f.bufBytes, kBufferBytes), f.pos);
            if (n < 0) {
                *reason = ErrnoText(errno);
                return done > 0 ? done : -1;
            }
            if (n == 0)
                break;
            f.bufValid = size_t(n);
            f.diskSize = std::max(f.diskSize, f.bufStart + n);
        }
        return done;
    }

    int64_t WriteBuffered(MmioFile& f, const uint8_t* in, int64_t bytes, std::string* reason)
    {
        int64_t done = 0;
        while (done < bytes) {
            int64_t const inWindow = f.pos - f.bufStart;
            if (inWindow >= 0 && inWindow <= int64_t(f.bufValid) && inWindow < int64_t(f.bufBytes)) {
                auto const offset = size_t(inWindow);
                auto const n = size_t(std::min<int64_t>(bytes - done, int64_t(f.bufBytes - offset)));
                std::memcpy(Window(f) + offset, in + done, n);
                if (f.dirtyEnd <= f.dirtyBegin) {
                    f.dirtyBegin = offset;
                    f.dirtyEnd = offset + n;
                } else {
                    f.dirtyBegin = std::min(f.dirtyBegin, offset);
                    f.dirtyEnd = std::max(f.dirtyEnd, offset + n);
                }
                f.bufValid = std::max(f.bufValid, offset + n);
                done += int64_t(n);
                f.pos += int64_t(n);
                continue;
            }
            if (!MoveWindow(f, f.pos, reason))
                return done > 0 ? done : -1;
            int64_t const rest = bytes - done;
            if (rest >= int64_t(f.bufBytes)) {
                size_t written = 0;
                bool ok = WriteAllAt(f, in + done, size_t(rest), f.pos, &written);
                done += int64_t(written);
                f.pos += int64_t(written);
                f.bufStart = f.pos;
                if (!ok) {
                    *reason = ErrnoText(errno);
                    return done > 0 ? done : -1;
                }
            }
        }
        return done;
    }

    bool SeekTo(MmioFile& f, int64_t offset)
    {
        if (offset < 0)
            return false;
        f.pos = offset;
        return true;
    }

    // Reads one little-endian word at the current position; false when fewer
    // than four bytes are there or reading fails (`failed` tells which).
    bool ReadWord(MmioFile& f, uint32_t* value, bool* failed, std::string* reason)
    {
        uint8_t bytes[4];
        int64_t n = ReadBuffered(f, bytes, 4, true, reason);
        *failed = n < 0;
        if (n != 4)
            return false;
        *value = vistrel::LoadLe32(bytes);
        return true;
    }

    bool WriteWord(MmioFile& f, uint32_t value, std::string* reason)
    {
        uint8_t bytes[4];
        vistrel::StoreLe32(bytes, value);
        return WriteBuffered(f, bytes, 4, reason) == 4;
    }

    std::string SoughtText(FOURCC ckid, FOURCC fccType, UINT flags)
    {
        if (flags & MMIO_FINDRIFF)
            return "RIFF form " + FourCCText(fccType);
        if (flags & MMIO_FINDLIST)
            return "LIST " + FourCCText(fccType);
        if (flags & MMIO_FINDCHUNK)
            return "chunk " + FourCCText(ckid);
        return "a chunk header";
    }

    HMMIO AdoptFile(int fd, const std::string& name, DWORD access, const struct stat& st)
    {
        auto* f = new MmioFile;
        f->fd = fd;
        f->path = name;
        f->canRead = access != MMIO_WRITE;
        f->canWrite = access != MMIO_READ;
        f->bufBytes = kBufferBytes;
        f->diskSize = int64_t(st.st_size);
        return f;
    }

} // namespace

HMMIO mmioOpen(const char* path, DWORD flags)
{
    static const char kOp[] = "mmioOpen";
    std::string const name = path ? path : "";
    if (!path || !*path) {
        SetError(kOp, name, "no file name");
        return nullptr;
    }
    if (flags & (MMIO_PARSE | MMIO_GETTEMP)) {
        SetError(kOp, name, "path parsing and temporary names are not supported");
        return nullptr;
    }
    if (flags & MMIO_DELETE) {
        if (unlink(path) != 0) {
            SetError(kOp, name, "cannot delete: " + ErrnoText(errno));
            return nullptr;
        }
        return &Marker();
    }

    DWORD const access = flags & 0x3;
    int mode = O_RDONLY;
    if (access == MMIO_WRITE)
        mode = O_WRONLY;
    else if (access == MMIO_READWRITE)
        mode = O_RDWR;
    else if (access != MMIO_READ) {
        SetError(kOp, name, "invalid access flags");
        return nullptr;
    }
    // O_NONBLOCK keeps a named pipe from stalling the open; it has no effect
    // on regular files, and anything else is refused below.
    int openFlags = mode | O_CLOEXEC | O_NONBLOCK;
    bool const existOnly = flags & MMIO_EXIST;
    if ((flags & MMIO_CREATE) && !existOnly)
        openFlags |= O_CREAT | O_TRUNC;

    int fd;
    do
        fd = open(path, openFlags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        SetError(kOp, name, (errno == ENOENT ? "file not found: " : "cannot open: ") + ErrnoText(errno));
        return nullptr;
    }
    struct stat st { };
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        SetError(kOp, name, S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file");
        close(fd);
        return nullptr;
    }
    if (existOnly) {
        close(fd);
        return &Marker();
    }

    return AdoptFile(fd, name, access, st);
}

HMMIO mmioOpenDescriptor(int fd, const char* path, DWORD flags)
{
    static const char kOp[] = "mmioOpenDescriptor";
    std::string const name = path ? path : "";
    DWORD const access = flags & 0x3;
    struct stat st { };
    std::string refusal;
    if (fd < 0)
        refusal = "no open file";
    else if (flags & ~DWORD(0x3) || (access != MMIO_READ && access != MMIO_WRITE && access != MMIO_READWRITE))
        refusal = "only the access flags are accepted";
    else if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        refusal = "not a regular file";
    if (!refusal.empty()) {
        SetError(kOp, name, refusal);
        if (fd >= 0)
            close(fd);
        return nullptr;
    }
    return AdoptFile(fd, name, access, st);
}

UINT mmioClose(HMMIO h)
{
    if (h == &Marker())
        return MMSYSERR_NOERROR;
    if (!h) {
        SetError("mmioClose", "", "no file handle");
        return MMSYSERR_INVALHANDLE;
    }
    UINT result = MMSYSERR_NOERROR;
    std::string reason;
    if (!FlushWindow(*h, &reason)) {
        SetError("mmioClose", h->path, reason);
        result = MMIOERR_CANNOTWRITE;
    }
    // Linux closes the descriptor even when close reports an error, so it is
    // never retried.
    if (close(h->fd) != 0 && result == MMSYSERR_NOERROR) {
        SetError("mmioClose", h->path, "cannot close: " + ErrnoText(errno));
        result = MMIOERR_CANNOTCLOSE;
    }
    delete h;
    return result;
}

// The checks a read and a write share: an open file, a buffer valid for
// `bytes`, and the access the transfer needs (`refusal` says which is missing).
static bool CanTransfer(HMMIO h, const char* op, const void* buffer, int64_t bytes, bool access,
    const char* refusal)
{
    if (!IsOpenFile(h)) {
        SetError(op, "", "no open file");
        return false;
    }
    if (bytes < 0 || (bytes > 0 && !buffer)) {
        SetError(op, h->path, "invalid buffer or byte count " + std::to_string(bytes));
        return false;
    }
    if (!access) {
        SetError(op, h->path, refusal);
        return false;
    }
    return true;
}

int64_t mmioRead(HMMIO h, void* buffer, int64_t bytes)
{
    static const char kOp[] = "mmioRead";
    if (!CanTransfer(h, kOp, buffer, bytes, h && h->canRead, "file is open for writing only"))
        return -1;
    std::string reason;
    // Only what the window holds can have been cut from the file by another
    // program since it was read: the size is asked for only when the read
    // starts in the window. A read elsewhere moves the window and finds the
    // end of the file by reading it.
    int64_t const inWindow = h->pos - h->bufStart;
    bool const sized = inWindow >= 0 && inWindow < int64_t(h->bufValid);
    if (sized)
        FitWindowToFile(*h);
    int64_t n = ReadBuffered(*h, static_cast<uint8_t*>(buffer), bytes, sized, &reason);
    if (!reason.empty())
        SetError(kOp, h->path, reason);
    return n;
}

int64_t mmioWrite(HMMIO h, const void* buffer, int64_t bytes)
{
    static const char kOp[] = "mmioWrite";
    if (!CanTransfer(h, kOp, buffer, bytes, h && h->canWrite, "file is open for reading only"))
        return -1;
    std::string reason;
    int64_t n = WriteBuffered(*h, static_cast<const uint8_t*>(buffer), bytes, &reason);
    if (!reason.empty())
        SetError(kOp, h->path, reason);
    return n;
}

int64_t mmioSeek(HMMIO h, int64_t offset, int origin)
{
    static const char kOp[] = "mmioSeek";
    if (!IsOpenFile(h)) {
        SetError(kOp, "", "no open file");
        return -1;
    }
    int64_t base;
    switch (origin) {
    case MMIO_SEEK_SET:
        base = 0;
        break;
    case MMIO_SEEK_CUR:
        base = h->pos;
        break;
    case MMIO_SEEK_END:
        FitWindowToFile(*h);
        base = LogicalSize(*h);
        break;
    default:
        SetError(kOp, h->path, "invalid origin " + std::to_string(origin));
        return -1;
    }
    int64_t target;
    if (__builtin_add_overflow(base, offset, &target) || !SeekTo(*h, target)) {
        SetError(kOp, h->path,
            "position " + std::to_string(offset) + " from origin " + std::to_string(origin)
                + " lies before the start of the file");
        return -1;
    }
    return h->pos;
}

UINT mmioSetWriteBehind(HMMIO h, int64_t bytes)
{
    if (!IsOpenFile(h)) {
        SetError("mmioSetWriteBehind", "", "no open file");
        return MMSYSERR_INVALHANDLE;
    }
    if (bytes < 0) {
        SetError("mmioSetWriteBehind", h->path, "invalid byte count " + std::to_string(bytes));
        return MMSYSERR_INVALPARAM;
    }
    h->writeBehindBytes = bytes;
    h->notStartedBytes = 0;
    return MMSYSERR_NOERROR;
}

UINT mmioFlush(HMMIO h)
{
    if (!IsOpenFile(h)) {
        SetError("mmioFlush", "", "no open file");
        return MMSYSERR_INVALHANDLE;
    }
    std::string reason;
    if (!FlushWindow(*h, &reason)) {
        SetError("mmioFlush", h->path, reason);
        return MMIOERR_CANNOTWRITE;
    }
    return MMSYSERR_NOERROR;
}

UINT mmioSetBuffer(HMMIO h, char* buffer, LONG bytes, UINT flags)
{
    (void)flags;
    if (!IsOpenFile(h)) {
        SetError("mmioSetBuffer", "", "no open file");
        return MMSYSERR_INVALHANDLE;
    }
    if (buffer || bytes < 1) {
        SetError("mmioSetBuffer", h->path, "only a buffer of the layer's own, of at least one byte");
        return MMSYSERR_INVALPARAM;
    }
    std::string reason;
    if (!FlushWindow(*h, &reason)) {
        SetError("mmioSetBuffer", h->path, reason);
        return MMIOERR_CANNOTWRITE;
    }
    h->bufStart = h->pos;
    h->bufValid = 0;
    h->buf.reset();
    h->bufBytes = size_t(bytes);
    return MMSYSERR_NOERROR;
}

UINT mmioDescend(HMMIO h, MMCKINFO* ck, const MMCKINFO* parent, UINT flags)
{
    static const char kOp[] = "mmioDescend";
    if (!IsOpenFile(h)) {
        SetError(kOp, "", "no open file");
        return MMSYSERR_INVALHANDLE;
    }
    if (!ck) {
        SetError(kOp, h->path, "no chunk record");
        return MMSYSERR_INVALPARAM;
    }
    if (!h->canRead) {
        SetError(kOp, h->path, "file is open for writing only");
        return MMIOERR_CANNOTREAD;
    }
    MmioFile& f = *h;
    FitWindowToFile(f);
    FOURCC const wantId = (flags & MMIO_FINDRIFF) ? FOURCC_RIFF
        : (flags & MMIO_FINDLIST)                 ? FOURCC_LIST
                                                  : ck->ckid;
    FOURCC const wantType = ck->fccType;
    bool const search = flags & (MMIO_FINDCHUNK | MMIO_FINDRIFF | MMIO_FINDLIST);

    // The search ends at the parent's end or the end of the file, whichever
    // comes first, so that a parent whose size overstates a truncated file
    // still ends the search.
    int64_t limit = LogicalSize(f);
    std::string where;
    if (parent) {
        limit = std::min(limit, parent->dwDataOffset + int64_t(parent->cksize));
        where = " in " + FourCCText(parent->ckid);
        if (parent->ckid == FOURCC_RIFF || parent->ckid == FOURCC_LIST)
            where += " " + FourCCText(parent->fccType);
    }
    auto notFound = [&](const std::string& reason) {
        SetError(kOp, f.path, reason);
        f.pos = std::max(limit, int64_t(0));
        return MMIOERR_CHUNKNOTFOUND;
    };
    auto cannotRead = [&](const std::string& reason) {
        SetError(kOp, f.path, "cannot read a chunk header: " + reason);
        return MMIOERR_CANNOTREAD;
    };

    for (;;) {
        int64_t const headerAt = f.pos;
        MMCKINFO found;
        std::string reason;
        bool failed = false;
        if (headerAt + 8 > limit)
            return notFound(SoughtText(wantId, wantType, flags) + " not found" + where);
        if (!ReadWord(f, &found.ckid, &failed, &reason) || !ReadWord(f, &found.cksize, &failed, &reason)) {
            if (failed)
                return cannotRead(reason);
            return notFound(SoughtText(wantId, wantType, flags) + " not found" + where);
        }
        found.dwDataOffset = headerAt + 8;
        bool const hasType = found.ckid == FOURCC_RIFF || found.ckid == FOURCC_LIST;
        if (hasType) {
            if (headerAt + 12 > limit || !ReadWord(f, &found.fccType, &failed, &reason)) {
                if (failed)
                    return cannotRead(reason);
                return notFound("the type of " + FourCCText(found.ckid) + " at offset "
                    + std::to_string(headerAt) + " is cut off" + where);
            }
        }
        bool match = found.ckid == wantId;
        if (flags & (MMIO_FINDRIFF | MMIO_FINDLIST))
            match = match && found.fccType == wantType;
        if (!search || match) {
            // A chunk that runs past the limit is still entered; its reader
            // gets a short read and so learns that the file is cut off.
            *ck = found;
            f.pos = found.dwDataOffset + (hasType ? 4 : 0);
            return MMSYSERR_NOERROR;
        }
        int64_t const dataEnd = found.dwDataOffset + int64_t(found.cksize);
        if (dataEnd > limit)
            return notFound(SoughtText(wantId, wantType, flags) + " not found: chunk "
                + FourCCText(found.ckid) + " at offset " + std::to_string(headerAt) + " with "
                + std::to_string(found.cksize) + " bytes runs past the end" + where);
        f.pos = dataEnd + int64_t(found.cksize & 1);
    }
}

UINT mmioAscend(HMMIO h, MMCKINFO* ck, UINT /*flags*/)
{
    static const char kOp[] = "mmioAscend";
    if (!IsOpenFile(h)) {
        SetError(kOp, "", "no open file");
        return MMSYSERR_INVALHANDLE;
    }
    if (!ck) {
        SetError(kOp, h->path, "no chunk record");
        return MMSYSERR_INVALPARAM;
    }
    MmioFile& f = *h;
    DWORD size = ck->cksize;
    if (ck->dwFlags & MMIO_DIRTY) {
        int64_t const written = f.pos - ck->dwDataOffset;
        if (written < 0 || ck->dwDataOffset < 8) {
            SetError(kOp, f.path,
                "position " + std::to_string(f.pos) + " lies before the data of chunk "
                    + FourCCText(ck->ckid));
            return MMIOERR_CANNOTSEEK;
        }
        if (written > kMaxChunkBytes) {
            SetError(kOp, f.path,
                "chunk " + FourCCText(ck->ckid) + " holds " + std::to_string(written)
                    + " bytes, more than a chunk size can hold");
            return MMIOERR_CANNOTWRITE;
        }
        size = DWORD(written);
        std::string reason;
        if (size & 1) {
            uint8_t const pad = 0;
            if (WriteBuffered(f, &pad, 1, &reason) != 1) {
                SetError(kOp, f.path,
                    "cannot write the pad byte of chunk " + FourCCText(ck->ckid) + ": " + reason);
                return MMIOERR_CANNOTWRITE;
            }
        }
        if (size != ck->cksize) {
            f.pos = ck->dwDataOffset - 4;
            if (!WriteWord(f, size, &reason)) {
                SetError(
                    kOp, f.path, "cannot write the size of chunk " + FourCCText(ck->ckid) + ": " + reason);
                return MMIOERR_CANNOTWRITE;
            }
            ck->cksize = size;
        }
        ck->dwFlags &= ~MMIO_DIRTY;
    }
    f.pos = ck->dwDataOffset + int64_t(size) + int64_t(size & 1);
    return MMSYSERR_NOERROR;
}

UINT mmioCreateChunk(HMMIO h, MMCKINFO* ck, UINT flags)
{
    static const char kOp[] = "mmioCreateChunk";
    if (!IsOpenFile(h)) {
        SetError(kOp, "", "no open file");
        return MMSYSERR_INVALHANDLE;
    }
    if (!ck) {
        SetError(kOp, h->path, "no chunk record");
        return MMSYSERR_INVALPARAM;
    }
    MmioFile& f = *h;
    if (!f.canWrite) {
        SetError(kOp, f.path, "file is open for reading only");
        return MMIOERR_CANNOTWRITE;
    }
    bool const hasType = flags & (MMIO_CREATERIFF | MMIO_CREATELIST);
    if (flags & MMIO_CREATERIFF)
        ck->ckid = FOURCC_RIFF;
    else if (flags & MMIO_CREATELIST)
        ck->ckid = FOURCC_LIST;

    uint8_t header[12];
    vistrel::StoreLe32(header, ck->ckid);
    vistrel::StoreLe32(header + 4, ck->cksize);
    vistrel::StoreLe32(header + 8, ck->fccType);
    int64_t const headerBytes = hasType ? 12 : 8;
    int64_t const headerAt = f.pos;
    std::string reason;
    if (WriteBuffered(f, header, headerBytes, &reason) != headerBytes) {
        SetError(kOp, f.path, "cannot write the header of chunk " + FourCCText(ck->ckid) + ": " + reason);
        return MMIOERR_CANNOTWRITE;
    }
    ck->dwDataOffset = headerAt + 8;
    ck->dwFlags = MMIO_DIRTY;
    return MMSYSERR_NOERROR;
}

std::string MmioLastError() { return t_lastError; }

} // namespace win
