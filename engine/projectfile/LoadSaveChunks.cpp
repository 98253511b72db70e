/*
 * Wraps the mmio calls for RIFF files so that an error code becomes a message and a false result.
 * A writer opens a form or list, writes its chunks and closes it last, as the ascend is what fixes
 * the stored size. On reading, WalkChunks uses AscendReported to leave each chunk and
 * CutShortReported to tell the true end of a parent from a truncated file.
 */
#include "engine/projectfile/LoadSaveChunks.h"

#include "engine/core/FileIO.h"
#include "engine/core/Messages.h"

#include <algorithm>

namespace vistrel::projectfile {

bool Writer::Chunk(win::FOURCC id, const void* data, int64_t size)
{
    win::MMCKINFO ck;
    ck.ckid = id;
    ck.cksize = win::DWORD(size);
    if (win::UINT error = win::mmioCreateChunk(file, &ck, 0)) {
        ShowMMIOError(error);
        return false;
    }
    // With size 0 only the chunk header is written and `data` may be null. After a failure the
    // chunk stays open, so the caller must give up the file.
    if (size > 0 && MioWrite(file, data, size, path.c_str(), true) != size)
        return false;
    return Close(ck);
}

bool Writer::Chunk(win::FOURCC id, std::span<const uint8_t> data)
{
    return Chunk(id, data.data(), int64_t(data.size()));
}

bool Writer::Open(win::MMCKINFO& ck, win::FOURCC type, win::UINT flags)
{
    ck = win::MMCKINFO {};
    ck.fccType = type;
    if (win::UINT error = win::mmioCreateChunk(file, &ck, flags)) {
        ShowMMIOError(error);
        return false;
    }
    return true;
}

bool Writer::Close(win::MMCKINFO& ck)
{
    if (win::UINT error = win::mmioAscend(file, &ck, 0)) {
        ShowMMIOError(error);
        return false;
    }
    return true;
}

bool Writer::RawList(win::FOURCC type, std::span<const uint8_t> data)
{
    win::MMCKINFO ck;
    if (!Open(ck, type))
        return false;
    if (!data.empty()
        && MioWrite(file, data.data(), int64_t(data.size()), path.c_str(), true) != int64_t(data.size()))
        return false;
    return Close(ck);
}

// Bytes of `record` beyond the chunk keep their old values, so callers preset them: a chunk of 100
// bytes leaves the last 180 of a 280-byte record alone.
bool Reader::Over(const win::MMCKINFO& ck, uint8_t* record, size_t recordSize)
{
    const int64_t bytes = std::min<int64_t>(ck.cksize, int64_t(recordSize));
    return bytes == 0 || MioRead(file, record, bytes, path.c_str(), true) == bytes;
}

bool Reader::All(const win::MMCKINFO& ck, std::vector<uint8_t>& data)
{
    const bool list = ck.ckid == win::FOURCC_LIST || ck.ckid == win::FOURCC_RIFF;
    const int64_t start = ck.dwDataOffset + (list ? 4 : 0);
    const int64_t bytes = int64_t(ck.cksize) - (list ? 4 : 0);
    // A list of size 4 holds just its type word and is validly empty; one of size 2 gives -2 and
    // fails.
    if (bytes <= 0) {
        data.clear();
        return bytes == 0 || !list;
    }
    if (start + bytes > fileSize) {
        // Reading what there is reports the short read.
        std::vector<uint8_t> rest(size_t(std::max<int64_t>(fileSize - start, 0)) + 1);
        MioRead(file, rest.data(), int64_t(rest.size()), path.c_str(), true);
        return false;
    }
    data.resize(size_t(bytes));
    return MioRead(file, data.data(), bytes, path.c_str(), true) == bytes;
}

bool AscendReported(win::HMMIO file, win::MMCKINFO& ck)
{
    if (win::UINT error = win::mmioAscend(file, &ck, 0)) {
        ShowMMIOError(error);
        return false;
    }
    return true;
}

bool CutShortReported(win::HMMIO file, const win::MMCKINFO& parent)
{
    int64_t const here = win::mmioSeek(file, 0, win::MMIO_SEEK_CUR);
    int64_t const end = win::mmioSeek(file, 0, win::MMIO_SEEK_END);
    // The caller still ascends from the old position, so it is restored before the result is
    // worked out.
    win::mmioSeek(file, here, win::MMIO_SEEK_SET);
    // A last chunk of odd size may lack its pad byte.
    if (here < 0 || end < 0 || int64_t(parent.dwDataOffset) + int64_t(parent.cksize) <= end + 1)
        return false;
    ShowMMIOError(win::MMIOERR_CANNOTREAD);
    return true;
}

win::FOURCC TrackGraphKey(int32_t trackNumber) { return win::FOURCC(trackNumber + 1); }

} // namespace vistrel::projectfile
