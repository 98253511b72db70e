#pragma once
// The container of the own video format ".ovv": chunks like RIFF but with
// 8-character identifiers and 64-bit sizes, and the records its fixed chunks
// hold. All integers are little-endian; records are stored and loaded field
// by field.
//
// A chunk is a 16-byte header (identifier, u64 size of the data) and its
// data; a list is a 24-byte header (identifier "OVRIFF64" or "OVLIST64",
// u64 size, form type) whose size counts the bytes after those 24. Children
// follow each other without padding.
//
// The primitives work on a file descriptor at its current position, as the
// writer and the readers use it. Thread: the caller's; no lock is taken.

#include <array>
#include <cstdint>
#include <string_view>

namespace vistrel {

constexpr std::string_view kOvvTopList = "OVRIFF64";
constexpr std::string_view kOvvList = "OVLIST64";
constexpr std::string_view kOvvForm = "OVJVID64";
constexpr std::string_view kOvvFrameListForm = "OVJVFL64";
constexpr std::string_view kOvvHeaderChunk = "OVJVHD64";
constexpr std::string_view kOvvCodecChunk = "OVJVCO64";
constexpr std::string_view kOvvProducerChunk = "OVJVPD64";
constexpr std::string_view kOvvMaskingChunk = "OVRVPI64";
constexpr std::string_view kOvvFrameChunk = "OVJVVF64";
constexpr std::string_view kOvvFrameTableChunk = "OVJVFT64";
constexpr std::string_view kOvvMaskedFrameTableChunk = "OVRVFT64";

constexpr uint64_t kOvvChunkHeaderBytes = 16;
constexpr uint64_t kOvvListHeaderBytes = 24;
constexpr uint64_t kOvvHeaderRecordBytes = 72;
constexpr uint64_t kOvvCodecRecordBytes = 24;
constexpr uint64_t kOvvProducerRecordBytes = 20;
constexpr uint64_t kOvvMaskingRecordBytes = 24;
/// The header's table offset before the frame table is written.
constexpr uint64_t kOvvTableNotWritten = 16;

/// Header flags.
constexpr uint32_t kOvvInterlaced = 1;
constexpr uint32_t kOvvMasked = 2;

/// A chunk or list as the primitives know it: where its header starts in
/// the file, its identifier, size and (lists only) form type.
struct OvvChunk {
    std::array<char, 8> id {};
    uint64_t size = 0;
    std::array<char, 8> formType {};
    uint64_t offset = 0;
};

bool IsOvvId(const std::array<char, 8>& id, std::string_view name);
/// True for "OVRIFF64" and "OVLIST64".
bool IsOvvListId(const std::array<char, 8>& id);
/// 24 for a list, 16 for a chunk.
uint64_t OvvHeaderBytes(const OvvChunk& chunk);

/// Records the current offset in `chunk` and writes a 16-byte header with
/// size 0 there, leaving the file after it. False on a failed write.
bool CreateChunk64(int file, OvvChunk& chunk, std::string_view id);
/// Size = current offset - chunk offset - 16: rewrites the header in place
/// and returns to the current offset.
bool AscendChunk64(int file, OvvChunk& chunk);
/// The same for lists, with 24-byte headers.
bool CreateList64(int file, OvvChunk& list, std::string_view id, std::string_view formType);
bool AscendList64(int file, OvvChunk& list);

/// Positions on the next child of `parent` and reads its header into
/// `chunk`. Without a parent: the chunk at offset 0. With a parent and an
/// empty `chunk` (offset 0): its first child; else the child after `chunk`,
/// false when that lies at or beyond the parent's end. False too when the
/// header cannot be read whole. The file is left at the child's data.
bool DescendChunk64(int file, OvvChunk& chunk, const OvvChunk* parent);
/// Seeks to the end of the chunk or list.
bool SkipChunk64(int file, const OvvChunk& chunk);

/// Whole reads and writes at the current position; false when fewer bytes
/// moved.
bool ReadOvvBytes(int file, void* data, uint64_t count);
bool WriteOvvBytes(int file, const void* data, uint64_t count);
bool SeekOvv(int file, uint64_t offset);
/// The current position, or -1.
int64_t TellOvv(int file);

/// The header record (72 bytes), with the readers' defaults.
struct OvvHeader {
    uint32_t recordSize = 72;
    uint32_t version = 1;
    uint64_t tableOffset = kOvvTableNotWritten;
    uint64_t frameCount = 0;
    uint32_t largestFrame = 0;
    uint32_t quality = 75;
    uint32_t reserved32 = 1;
    uint32_t reserved36 = 0;
    double framesPerSecond = 25.0;
    uint32_t width = 320;
    uint32_t height = 240;
    int32_t sourceWidth = -1;
    int32_t sourceHeight = -1;
    uint32_t flags = 0;
    uint32_t reserved68 = 0;
};

void StoreOvvHeader(const OvvHeader& header, uint8_t out[kOvvHeaderRecordBytes]);
/// The record from the first `count` bytes of `in` (at most 72); the fields
/// beyond them keep the defaults.
OvvHeader LoadOvvHeader(const uint8_t* in, uint64_t count);

/// The codec record: the identifier of JPEG frame coding
/// {B596747F-71E3-4D87-9A8F-1C69EAA3E416} and 8 zero bytes.
std::array<uint8_t, kOvvCodecRecordBytes> OvvJpegCodecRecord();
/// The producer record with the writing program's version (two 32-bit
/// halves, most significant first).
std::array<uint8_t, kOvvProducerRecordBytes> OvvProducerRecord(uint32_t versionHigh, uint32_t versionLow);
/// The mask word of a masking record.
uint32_t OvvMaskWord(const std::array<uint8_t, kOvvMaskingRecordBytes>& record);

/// XORs every whole 32-bit word of `data` with `mask` (little-endian); the
/// last count mod 4 bytes stay as they are. The same call undoes it.
void ApplyOvvMask(uint8_t* data, uint64_t count, uint32_t mask);

} // namespace vistrel
