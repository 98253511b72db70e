/*
 * Writes and walks the container's chunks over a raw file descriptor, and converts its fixed
 * records to and from little-endian bytes. Writing a chunk takes two steps: creating it puts down
 * a header with size 0, the caller writes the data, and ascending measures how far the file
 * position has moved and rewrites the header. The OvvChunk filled by the create call carries the
 * header's place and identifier to the ascend call, which has to come while the position is at the
 * end of the data. Reading goes from child to child, each found from the offset and size of the
 * one before it.
 */
#include "media/ovv/OvvChunks.h"

#include "platform/ByteOrder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vistrel {

namespace {

    // Identifiers shorter than eight characters are padded with spaces and longer ones are cut, so
    // the field has no terminator. An empty identifier becomes eight spaces.
    void CopyId(std::array<char, 8>& out, std::string_view id)
    {
        out.fill(' ');
        std::memcpy(out.data(), id.data(), std::min<size_t>(id.size(), 8));
    }

    bool WriteHeaderAt(int file, const OvvChunk& chunk, bool list)
    {
        uint8_t bytes[kOvvListHeaderBytes];
        std::memcpy(bytes, chunk.id.data(), 8);
        StoreLe64(bytes + 8, chunk.size);
        std::memcpy(bytes + 16, chunk.formType.data(), 8);
        // All 24 bytes are prepared, but a plain chunk writes only the first 16, so its form type
        // never reaches the file. The position ends right behind the header, where the data
        // begins.
        return SeekOvv(file, chunk.offset)
            && WriteOvvBytes(file, bytes, list ? kOvvListHeaderBytes : kOvvChunkHeaderBytes);
    }

    bool Create(int file, OvvChunk& chunk, std::string_view id, std::string_view formType, bool list)
    {
        int64_t const here = TellOvv(file);
        if (here < 0)
            return false;
        // Clears what an earlier use left behind; otherwise an old size would go into the new
        // header.
        chunk = OvvChunk {};
        CopyId(chunk.id, id);
        if (list)
            CopyId(chunk.formType, formType);
        chunk.offset = uint64_t(here);
        return WriteHeaderAt(file, chunk, list);
    }

    bool Ascend(int file, OvvChunk& chunk, bool list)
    {
        uint64_t const headerBytes = list ? kOvvListHeaderBytes : kOvvChunkHeaderBytes;
        int64_t const here = TellOvv(file);
        // A position before the start of the data would make the subtraction below wrap to a huge
        // size. A position exactly there is valid and gives an empty chunk.
        if (here < 0 || uint64_t(here) < chunk.offset + headerBytes)
            return false;
        // For a chunk at 24 with the file now at 112, this is 112 - 24 - 16 = 72.
        chunk.size = uint64_t(here) - chunk.offset - headerBytes;
        // Rewriting the header leaves the file at the start of the data, so the position goes back
        // to the end; without that the next sibling would overwrite this chunk.
        return WriteHeaderAt(file, chunk, list) && SeekOvv(file, uint64_t(here));
    }

} // namespace

bool IsOvvId(const std::array<char, 8>& id, std::string_view name)
{
    // The length is tested first, so the comparison never reads past a shorter name.
    return name.size() == 8 && std::memcmp(id.data(), name.data(), 8) == 0;
}

bool IsOvvListId(const std::array<char, 8>& id) { return IsOvvId(id, kOvvTopList) || IsOvvId(id, kOvvList); }

uint64_t OvvHeaderBytes(const OvvChunk& chunk)
{
    return IsOvvListId(chunk.id) ? kOvvListHeaderBytes : kOvvChunkHeaderBytes;
}

bool CreateChunk64(int file, OvvChunk& chunk, std::string_view id) { return Create(file, chunk, id, {}, false); }
bool AscendChunk64(int file, OvvChunk& chunk) { return Ascend(file, chunk, false); }
bool CreateList64(int file, OvvChunk& list, std::string_view id, std::string_view formType)
{
    return Create(file, list, id, formType, true);
}
bool AscendList64(int file, OvvChunk& list) { return Ascend(file, list, true); }

// `chunk` is both cursor and result. Offset 0 can mean "no child yet" because a child starts at 24
// at the earliest, behind its parent's header. The cursor is replaced only after the whole header
// was read, so a failed call leaves it on the previous child.
bool DescendChunk64(int file, OvvChunk& chunk, const OvvChunk* parent)
{
    uint64_t at = 0;
    if (parent) {
        uint64_t const parentEnd = parent->offset + kOvvListHeaderBytes + parent->size;
        if (parentEnd < parent->offset)
            return false; // a size that wraps
        if (chunk.offset == 0) {
            at = parent->offset + kOvvListHeaderBytes;
        } else {
            // The previous child may itself be a list, so its header length depends on its
            // identifier. A chunk at 24 with 72 bytes of data is followed by one at 24 + 16 + 72 =
            // 112.
            at = chunk.offset + OvvHeaderBytes(chunk) + chunk.size;
            if (at < chunk.offset)
                return false;
        }
        if (at >= parentEnd)
            return false;
    }
    if (!SeekOvv(file, at))
        return false;
    uint8_t bytes[kOvvListHeaderBytes];
    if (!ReadOvvBytes(file, bytes, kOvvChunkHeaderBytes))
        return false;
    OvvChunk read;
    std::memcpy(read.id.data(), bytes, 8);
    read.size = LoadLe64(bytes + 8);
    read.offset = at;
    // Only a list has eight more header bytes. Reading them for a plain chunk would swallow the
    // beginning of its data.
    if (IsOvvListId(read.id)) {
        if (!ReadOvvBytes(file, bytes + 16, 8))
            return false;
        std::memcpy(read.formType.data(), bytes + 16, 8);
    }
    chunk = read;
    return true;
}

bool SkipChunk64(int file, const OvvChunk& chunk)
{
    uint64_t const end = chunk.offset + OvvHeaderBytes(chunk) + chunk.size;
    return end >= chunk.offset && SeekOvv(file, end);
}

bool ReadOvvBytes(int file, void* data, uint64_t count)
{
    auto* at = static_cast<uint8_t*>(data);
    while (count > 0) {
        // One read may deliver less than was asked, so the loop goes on with the rest. The 1 GiB
        // cap keeps the request and its result in range where size_t has 32 bits.
        ssize_t const got = ::read(file, at, size_t(std::min<uint64_t>(count, 1u << 30)));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the end of the file. Bytes read before that stay in `data`, and the position
        // has moved past them.
        if (got <= 0)
            return false;
        at += got;
        count -= uint64_t(got);
    }
    return true;
}

bool WriteOvvBytes(int file, const void* data, uint64_t count)
{
    const auto* at = static_cast<const uint8_t*>(data);
    while (count > 0) {
        ssize_t const put = ::write(file, at, size_t(std::min<uint64_t>(count, 1u << 30)));
        if (put < 0 && errno == EINTR)
            continue;
        // A disk that fills up can first accept part of the data and then fail on the next pass,
        // so false may leave a partial write behind.
        if (put <= 0)
            return false;
        at += put;
        count -= uint64_t(put);
    }
    return true;
}

bool SeekOvv(int file, uint64_t offset)
{
    // An offset above INT64_MAX would turn negative in the signed off_t. Seeking beyond the end of
    // the file succeeds.
    return offset <= uint64_t(INT64_MAX) && ::lseek(file, off_t(offset), SEEK_SET) == off_t(offset);
}

int64_t TellOvv(int file) { return int64_t(::lseek(file, 0, SEEK_CUR)); }

void StoreOvvHeader(const OvvHeader& h, uint8_t out[kOvvHeaderRecordBytes])
{
    StoreLe32(out + 0, h.recordSize);
    StoreLe32(out + 4, h.version);
    StoreLe64(out + 8, h.tableOffset);
    StoreLe64(out + 16, h.frameCount);
    StoreLe32(out + 24, h.largestFrame);
    StoreLe32(out + 28, h.quality);
    StoreLe32(out + 32, h.reserved32);
    StoreLe32(out + 36, h.reserved36);
    uint64_t rateBits;
    // The double travels as its 64 bits, copied rather than converted, so the rate comes back
    // exactly.
    std::memcpy(&rateBits, &h.framesPerSecond, 8);
    StoreLe64(out + 40, rateBits);
    StoreLe32(out + 48, h.width);
    StoreLe32(out + 52, h.height);
    StoreLe32(out + 56, uint32_t(h.sourceWidth));
    StoreLe32(out + 60, uint32_t(h.sourceHeight));
    StoreLe32(out + 64, h.flags);
    StoreLe32(out + 68, h.reserved68);
}

OvvHeader LoadOvvHeader(const uint8_t* in, uint64_t count)
{
    uint8_t bytes[kOvvHeaderRecordBytes];
    // The defaults are laid down as bytes first and the input is copied over them. A 48-byte
    // record thus supplies everything up to the frame rate, while width and height stay 320 and
    // 240.
    StoreOvvHeader(OvvHeader {}, bytes);
    std::memcpy(bytes, in, size_t(std::min(count, kOvvHeaderRecordBytes)));
    OvvHeader h;
    h.recordSize = LoadLe32(bytes + 0);
    h.version = LoadLe32(bytes + 4);
    h.tableOffset = LoadLe64(bytes + 8);
    h.frameCount = LoadLe64(bytes + 16);
    h.largestFrame = LoadLe32(bytes + 24);
    h.quality = LoadLe32(bytes + 28);
    h.reserved32 = LoadLe32(bytes + 32);
    h.reserved36 = LoadLe32(bytes + 36);
    uint64_t const rateBits = LoadLe64(bytes + 40);
    std::memcpy(&h.framesPerSecond, &rateBits, 8);
    h.width = LoadLe32(bytes + 48);
    h.height = LoadLe32(bytes + 52);
    h.sourceWidth = int32_t(LoadLe32(bytes + 56));
    h.sourceHeight = int32_t(LoadLe32(bytes + 60));
    h.flags = LoadLe32(bytes + 64);
    h.reserved68 = LoadLe32(bytes + 68);
    return h;
}

std::array<uint8_t, kOvvCodecRecordBytes> OvvJpegCodecRecord()
{
    std::array<uint8_t, kOvvCodecRecordBytes> record {};
    // The first three parts of the identifier are stored as little-endian integers and the last
    // eight bytes in written order, which is how Windows lays out a GUID in memory.
    StoreLe32(&record[0], 0xB596747F);
    StoreLe16(&record[4], 0x71E3);
    StoreLe16(&record[6], 0x4D87);
    static constexpr uint8_t kTail[8] = { 0x9A, 0x8F, 0x1C, 0x69, 0xEA, 0xA3, 0xE4, 0x16 };
    std::memcpy(&record[8], kTail, 8);
    return record;
}

std::array<uint8_t, kOvvProducerRecordBytes> OvvProducerRecord(uint32_t versionHigh, uint32_t versionLow)
{
    std::array<uint8_t, kOvvProducerRecordBytes> record {};
    StoreLe32(&record[0], 12);
    StoreLe32(&record[8], versionHigh);
    StoreLe32(&record[12], versionLow);
    return record;
}

uint32_t OvvMaskWord(const std::array<uint8_t, kOvvMaskingRecordBytes>& record) { return LoadLe32(&record[16]); }

void ApplyOvvMask(uint8_t* data, uint64_t count, uint32_t mask)
{
    // With a count of 10, the words at 0 and 4 change and bytes 8 and 9 do not.
    for (uint64_t i = 0; i + 4 <= count; i += 4)
        StoreLe32(data + i, LoadLe32(data + i) ^ mask);
}

} // namespace vistrel
