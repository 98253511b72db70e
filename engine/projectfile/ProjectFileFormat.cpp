/*
 * Converts the project file's fixed-size records to structs and back through explicit byte
 * offsets, so struct padding and host byte order never reach the file. The Store functions zero
 * the whole record first and then put their fields, which leaves every uncovered byte zero. Their
 * Load counterparts read the same offsets into a new struct. None of them takes a length, so the
 * caller must supply a buffer of the full record size. Beside them stand the rules that depend on
 * the file version and the checks on size words read from a file.
 */
#include "engine/projectfile/ProjectFileFormat.h"

#include "platform/Text.h"

#include "platform/ByteOrder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vistrel {

// The word is loaded unsigned and its bits are kept by the cast: bytes FF FF FF FF give -1.
int32_t GetI32(const uint8_t* record, size_t offset) { return int32_t(LoadLe32(record + offset)); }
int64_t GetI64(const uint8_t* record, size_t offset) { return int64_t(LoadLe64(record + offset)); }
uint16_t GetU16(const uint8_t* record, size_t offset) { return LoadLe16(record + offset); }
// Reinterprets the loaded bits instead of converting their number: the word 0x3F800000 gives 1.0f,
// not 1065353216.0f.
float GetF32(const uint8_t* record, size_t offset) { return std::bit_cast<float>(LoadLe32(record + offset)); }
double GetF64(const uint8_t* record, size_t offset)
{
    return std::bit_cast<double>(LoadLe64(record + offset));
}
void PutI32(uint8_t* record, size_t offset, int32_t value) { StoreLe32(record + offset, uint32_t(value)); }
void PutI64(uint8_t* record, size_t offset, int64_t value) { StoreLe64(record + offset, uint64_t(value)); }
void PutU16(uint8_t* record, size_t offset, uint16_t value) { StoreLe16(record + offset, value); }
void PutF32(uint8_t* record, size_t offset, float value)
{
    StoreLe32(record + offset, std::bit_cast<uint32_t>(value));
}
void PutF64(uint8_t* record, size_t offset, double value)
{
    StoreLe64(record + offset, std::bit_cast<uint64_t>(value));
}

void PutText(uint8_t* record, size_t offset, size_t size, const char* text)
{
    // Clearing comes before the null test, so a null text leaves an empty field rather than old
    // bytes. The test for size 0 then keeps size - 1 from wrapping round to a huge length.
    std::memset(record + offset, 0, size);
    if (!text || size == 0)
        return;
    // The last byte is never copied over and stays the terminator: 40 ASCII characters in a
    // 30-byte field leave 29 characters and one zero.
    std::memcpy(record + offset, text, Utf8CutLength(text, size - 1));
}

std::string GetText(const uint8_t* record, size_t offset, size_t size)
{
    const auto* begin = reinterpret_cast<const char*>(record + offset);
    // The search is bounded by the field, because the next field may follow without a gap. A null
    // result means that all `size` bytes are text.
    const auto* zero = static_cast<const char*>(std::memchr(begin, 0, size));
    // Files of older versions hold their texts in the Windows code page.
    return DecodeFileText(std::string_view(begin, zero ? size_t(zero - begin) : size));
}

void CopyFieldText(char* target, size_t targetSize, const uint8_t* record, size_t offset, size_t size)
{
    // An empty target has no room even for the terminator, and targetSize - 1 would wrap.
    if (!target || targetSize == 0)
        return;
    // The cut is measured on the decoded text, not on the field: a Windows-1252 letter such as é
    // takes one byte in the file but two in UTF-8, so the text can be longer than `size`.
    const std::string text = GetText(record, offset, size);
    const size_t length = Utf8CutLength(text, targetSize - 1);
    std::memcpy(target, text.data(), length);
    target[length] = 0;
}

void StoreSlideshowHeader(const SlideshowHeader& header, uint8_t* record)
{
    std::memset(record, 0, kSlideshowHeaderBytes);
    PutI64(record, 0, header.length);
    PutI32(record, 8, header.trackCount);
    PutI32(record, 12, header.presetIndex);
    PutI32(record, 16, header.rate);
    PutI32(record, 20, header.version);
    PutF64(record, 24, header.frameRate);
    PutF32(record, 32, header.tempo);
    PutI32(record, 36, header.arrangerMode);
}

SlideshowHeader LoadSlideshowHeader(const uint8_t* record)
{
    SlideshowHeader header;
    header.length = GetI64(record, 0);
    header.trackCount = GetI32(record, 8);
    header.presetIndex = GetI32(record, 12);
    header.rate = GetI32(record, 16);
    header.version = GetI32(record, 20);
    header.frameRate = GetF64(record, 24);
    header.tempo = GetF32(record, 32);
    header.arrangerMode = GetI32(record, 36);
    return header;
}

bool IsKnownVersion(int32_t version)
{
    return version == 1 || version == 3 || version == 9 || version == 10 || version == 11 || version == 12;
}

bool IsScaledVersion(int32_t version)
{
    // Lists the exceptions, so a version not named here counts as scaled. The numbers do not
    // follow an order: 3 is scaled while 4, 8 and 9 are not.
    return !(version == 0 || version == 1 || version == 2 || version == 4 || version == 8 || version == 9);
}

int32_t ConvertOldCurveKey(int32_t key)
{
    // Convert a key only once: 2 becomes 69, but 69 passed in again falls to the default and gives
    // -1.
    switch (key) {
    case 2:
        return 69;
    case 3:
        return 70;
    case 4:
        return 71;
    default:
        return -1;
    }
}

// Not a range either: 11 has the older keys while 9, 10 and 12 do not, so a comparison such as
// version < 12 would pick the wrong files.
bool HasOldCurveKeys(int32_t version) { return version == 2 || version == 3 || version == 11; }

void StoreWaveProjektHeader(const WaveProjektHeader& header, uint8_t* record)
{
    // Bytes 36 to 39 and the last four, 820 to 823, belong to no field and stay zero.
    std::memset(record, 0, kWaveHeaderBytes);
    PutI64(record, 0, header.length);
    PutI32(record, 8, header.trackCount);
    PutI32(record, 12, header.bits);
    PutI32(record, 16, header.memBytesPerSample);
    PutI32(record, 20, header.word20);
    PutI32(record, 24, header.rate);
    PutI32(record, 28, header.sampleFlags);
    PutI32(record, 32, header.bitsAgain);
    PutText(record, 40, 260, header.firstFile.c_str());
    PutText(record, 300, 260, header.mediaFile.c_str());
    PutText(record, 560, 260, header.cdFile.c_str());
}

WaveProjektHeader LoadWaveProjektHeader(const uint8_t* record)
{
    WaveProjektHeader header;
    header.length = GetI64(record, 0);
    header.trackCount = GetI32(record, 8);
    header.bits = GetI32(record, 12);
    header.memBytesPerSample = GetI32(record, 16);
    header.word20 = GetI32(record, 20);
    header.rate = GetI32(record, 24);
    header.sampleFlags = GetI32(record, 28);
    header.bitsAgain = GetI32(record, 32);
    header.firstFile = GetText(record, 40, 260);
    header.mediaFile = GetText(record, 300, 260);
    header.cdFile = GetText(record, 560, 260);
    return header;
}

int32_t WaveHeaderBits(const WaveProjektHeader& header, bool ramProjekt)
{
    // With bits 16 and bitsAgain 24 a project that is not a RAM project gets 16, and a RAM project
    // gets 24. With bits 24 and bitsAgain 32 both get 32.
    if (!ramProjekt && header.bitsAgain != 16 && header.bits == 16)
        return 16;
    return header.bitsAgain;
}

void StoreSourceEntry(const SourceEntry& entry, uint8_t* record)
{
    // The texts are packed without gaps up to `kind` (130 + 98 + 30 = 258). Bytes 780 to 783,
    // between the media name and the history, stay zero.
    std::memset(record, 0, kSourceEntryBytes);
    PutText(record, 0, 130, entry.folder.c_str());
    PutText(record, 130, 98, entry.name.c_str());
    PutText(record, 228, 30, entry.cdName.c_str());
    PutU16(record, 258, entry.kind);
    PutText(record, 260, 260, entry.mediaFolder.c_str());
    PutText(record, 520, 260, entry.mediaName.c_str());
    // Each step takes eight bytes, so the last one (i = 19) starts at 936 and ends at 943,
    // directly before the history text. A larger kHistorySteps would run into that text.
    for (int i = 0; i < kHistorySteps; ++i) {
        PutI32(record, 784 + size_t(i) * 8, entry.history[i][0]);
        PutI32(record, 788 + size_t(i) * 8, entry.history[i][1]);
    }
    PutText(record, 944, 264, entry.historyText.c_str());
    PutF64(record, 1208, entry.frameRate);
}

SourceEntry LoadSourceEntry(const uint8_t* record)
{
    SourceEntry entry;
    entry.folder = GetText(record, 0, 130);
    entry.name = GetText(record, 130, 98);
    entry.cdName = GetText(record, 228, 30);
    entry.kind = GetU16(record, 258);
    entry.mediaFolder = GetText(record, 260, 260);
    entry.mediaName = GetText(record, 520, 260);
    // This member has no offset in the record, so a value set before a save does not come back.
    entry.resolved = 0;
    for (int i = 0; i < kHistorySteps; ++i) {
        entry.history[i][0] = GetI32(record, 784 + size_t(i) * 8);
        entry.history[i][1] = GetI32(record, 788 + size_t(i) * 8);
    }
    entry.historyText = GetText(record, 944, 264);
    entry.frameRate = GetF64(record, 1208);
    return entry;
}

uint16_t SourceKindOfFlags(int32_t sampleFlags)
{
    // The first matching bit wins, so the order of the tests is part of the rule: 0x12000 has both
    // 0x10000 and 0x2000 set and gives 5, while 0x2000 alone gives 4. Flags with none of the
    // tested bits give 1.
    if (sampleFlags & 0x2)
        return 0;
    if (sampleFlags & 0x8)
        return 2;
    if (sampleFlags & 0x10)
        return 3;
    if (sampleFlags & 0x10000)
        return 5;
    if (sampleFlags & 0x2000)
        return 4;
    return 1;
}

void StoreObjectRecord(const ObjectRecord& o, uint8_t* record)
{
    // Bytes 32 to 35, 68 to 71, 104 to 107 and 150 to 163 are not covered by a field below and
    // stay zero.
    std::memset(record, 0, kObjectRecordBytes);
    PutI32(record, 0, o.fileIndex);
    PutI32(record, 4, o.sourceTrackNumber);
    PutI32(record, 8, o.sourceStart);
    PutI32(record, 12, o.sourceEnd);
    PutI64(record, 16, o.start);
    PutI64(record, 24, o.end);
    PutI32(record, 36, o.fileBacked);
    PutI64(record, 40, o.spareWord);
    PutI32(record, 48, int32_t(o.flags));
    PutI32(record, 52, int32_t(o.firstColour));
    PutI32(record, 56, int32_t(o.secondColour));
    PutI32(record, 60, o.groupId);
    PutI32(record, 64, o.previousGroupId);
    PutI64(record, 72, o.fadeIn);
    PutI64(record, 80, o.fadeOut);
    PutI32(record, 88, o.volume);
    PutI32(record, 92, o.volumeSpare);
    PutI32(record, 96, o.loopStart);
    PutI32(record, 100, o.loopEnd);
    PutI32(record, 108, o.fadeWord);
    PutI32(record, 112, o.fadeInCurve);
    PutI32(record, 116, o.fadeOutCurve);
    PutText(record, 120, 30, o.name.c_str()); // 29 characters and the terminator of the 32-byte field
    PutI32(record, 164, o.tempoWord);
    PutI32(record, 168, o.rangeWords[0]);
    PutI32(record, 172, o.rangeWords[1]);
    // A constant without a member in ObjectRecord. The loader skips it, so another value found in
    // a file is replaced at the next save.
    PutI32(record, 176, -1);
    PutI32(record, 180, o.titleWord);
    PutI32(record, 184, o.stretchWord);
    PutF32(record, 188, o.speed);
    PutI32(record, 192, o.unstretchedLoopStart);
    PutI32(record, 196, o.unstretchedLoopEnd);
    PutI32(record, 200, o.pitch);
    PutI32(record, 204, o.stretchKind);
    PutI32(record, 208, int32_t(o.flags2));
    // The four words fill 212 to 227, up to the active curve at 228.
    for (int i = 0; i < 4; ++i)
        PutI32(record, 212 + size_t(i) * 4, int32_t(o.curveSwitches[i]));
    PutI32(record, 228, o.activeCurve);
    PutI32(record, 232, o.trackNumber);
    PutI32(record, 236, o.lastWords[0]);
    PutI32(record, 240, o.lastWords[1]);
    PutI32(record, 244, o.pictureFlags);
}

// Every member is overwritten from the bytes, so the struct's own defaults do not survive a load.
// For a chunk that may be shorter than the record, fill the buffer with the stored defaults first:
// from a zeroed buffer, `speed` would come out as 0 instead of 1 and `trackNumber` as 0 instead of
// -1.
ObjectRecord LoadObjectRecord(const uint8_t* record)
{
    ObjectRecord o;
    o.fileIndex = GetI32(record, 0);
    o.sourceTrackNumber = GetI32(record, 4);
    o.sourceStart = GetI32(record, 8);
    o.sourceEnd = GetI32(record, 12);
    o.start = GetI64(record, 16);
    o.end = GetI64(record, 24);
    o.fileBacked = GetI32(record, 36);
    o.spareWord = GetI64(record, 40);
    o.flags = uint32_t(GetI32(record, 48));
    o.firstColour = uint32_t(GetI32(record, 52));
    o.secondColour = uint32_t(GetI32(record, 56));
    o.groupId = GetI32(record, 60);
    o.previousGroupId = GetI32(record, 64);
    o.fadeIn = GetI64(record, 72);
    o.fadeOut = GetI64(record, 80);
    o.volume = GetI32(record, 88);
    o.volumeSpare = GetI32(record, 92);
    o.loopStart = GetI32(record, 96);
    o.loopEnd = GetI32(record, 100);
    o.fadeWord = GetI32(record, 108);
    o.fadeInCurve = GetI32(record, 112);
    o.fadeOutCurve = GetI32(record, 116);
    // Takes all 32 bytes although the store writes at most 29 and a terminator. A 31-character
    // name in a file is therefore read whole, and shortened to 29 when it is stored again.
    o.name = GetText(record, 120, 32);
    o.tempoWord = GetI32(record, 164);
    o.rangeWords[0] = GetI32(record, 168);
    o.rangeWords[1] = GetI32(record, 172);
    o.titleWord = GetI32(record, 180);
    o.stretchWord = GetI32(record, 184);
    o.speed = GetF32(record, 188);
    o.unstretchedLoopStart = GetI32(record, 192);
    o.unstretchedLoopEnd = GetI32(record, 196);
    o.pitch = GetI32(record, 200);
    o.stretchKind = GetI32(record, 204);
    o.flags2 = uint32_t(GetI32(record, 208));
    for (int i = 0; i < 4; ++i)
        o.curveSwitches[i] = uint32_t(GetI32(record, 212 + size_t(i) * 4));
    o.activeCurve = GetI32(record, 228);
    o.trackNumber = GetI32(record, 232);
    o.lastWords[0] = GetI32(record, 236);
    o.lastWords[1] = GetI32(record, 240);
    o.pictureFlags = GetI32(record, 244);
    return o;
}

void StoreRangeRecord(const RangeRecord& r, uint8_t* record)
{
    // Bytes 28 to 39, before the name, stay zero.
    std::memset(record, 0, kRangeRecordBytes);
    PutI64(record, 0, r.start);
    PutI64(record, 8, r.end);
    PutI32(record, 16, r.lowerBound);
    PutI32(record, 20, r.upperBound);
    PutI32(record, 24, int32_t(r.firstColour));
    // Limited to 30 bytes of the 32-byte field, as in the object record; the loader reads the full
    // 32.
    PutText(record, 40, 30, r.name.c_str());
    PutI32(record, 72, r.volumeSpare);
    PutI32(record, 76, r.tempoWord);
    PutI32(record, 80, r.rangeWords[0]);
    PutI32(record, 84, r.rangeWords[1]);
    PutI32(record, 88, r.rangeFlags);
    PutI32(record, 92, r.loopStart);
}

RangeRecord LoadRangeRecord(const uint8_t* record)
{
    RangeRecord r;
    r.start = GetI64(record, 0);
    r.end = GetI64(record, 8);
    r.lowerBound = GetI32(record, 16);
    r.upperBound = GetI32(record, 20);
    r.firstColour = uint32_t(GetI32(record, 24));
    r.name = GetText(record, 40, 32);
    r.volumeSpare = GetI32(record, 72);
    r.tempoWord = GetI32(record, 76);
    r.rangeWords[0] = GetI32(record, 80);
    r.rangeWords[1] = GetI32(record, 84);
    r.rangeFlags = GetI32(record, 88);
    r.loopStart = GetI32(record, 92);
    return r;
}

void StoreMarkerRecord(const MarkerRecord& m, uint8_t* record)
{
    // The fields end at byte 68, so the remaining 52 bytes of the record are written as zero and
    // the loader ignores them.
    std::memset(record, 0, kMarkerRecordBytes);
    PutI64(record, 0, m.position);
    PutI32(record, 8, m.flags);
    PutText(record, 12, 30, m.name.c_str());
    PutText(record, 42, 22, m.text.c_str());
    PutI32(record, 64, m.kind);
}

MarkerRecord LoadMarkerRecord(const uint8_t* record)
{
    MarkerRecord m;
    m.position = GetI64(record, 0);
    m.flags = GetI32(record, 8);
    // The name's field ends at 42, exactly where the text begins. The size passed here is what
    // stops a name without a terminator from running on into it.
    m.name = GetText(record, 12, 30);
    m.text = GetText(record, 42, 22);
    m.kind = GetI32(record, 64);
    return m;
}

void StoreCurveRecord(const CurveRecord& curve, uint8_t* record)
{
    std::memset(record, 0, kCurveRecordBytes);
    PutI32(record, 0, curve.key);
    // Written as a constant and not read back, like the word at 176 of the object record.
    PutI32(record, 4, -1);
    PutI32(record, 8, curve.furtherWord);
}

CurveRecord LoadCurveRecord(const uint8_t* record)
{
    // Filled by position, so the order of the members in CurveRecord matters: key first, then
    // furtherWord.
    return CurveRecord { GetI32(record, 0), GetI32(record, 8) };
}

void StoreCurvePointRecord(const CurvePointRecord& point, uint8_t* record)
{
    // Bytes 20 to 23 stay zero; they put the double at offset 24, a multiple of eight.
    std::memset(record, 0, kCurvePointBytes);
    PutI64(record, 0, point.position);
    PutI32(record, 8, point.value);
    PutI32(record, 12, point.state);
    PutI32(record, 16, point.key);
    PutF64(record, 24, point.relativePosition);
}

CurvePointRecord LoadCurvePointRecord(const uint8_t* record)
{
    CurvePointRecord point;
    point.position = GetI64(record, 0);
    point.value = GetI32(record, 8);
    point.state = GetI32(record, 12);
    point.key = GetI32(record, 16);
    point.relativePosition = GetF64(record, 24);
    return point;
}

int32_t TitleRecordWriteSize(std::span<const uint8_t> titleRecord)
{
    // Too short to hold its own size word, so there is nothing to write.
    if (titleRecord.size() < 4)
        return 0;
    const int32_t size = GetI32(titleRecord.data(), 0);
    // The upper limit is the smaller of the bytes present and 136. A size word of 500 in a
    // 200-byte span gives 136, a word of 136 in a 50-byte span gives 50, and a negative word gives
    // 0.
    return std::clamp(size, 0, int32_t(std::min<size_t>(titleRecord.size(), kTitleRecordBytes)));
}

bool IsValidVideoFxBlock(std::span<const uint8_t> chunk)
{
    if (chunk.size() < 4)
        return false;
    // Loaded unsigned, so a word such as 0xFFFFFFFF is a huge length that fails the upper test,
    // not a negative one. In a 20-byte chunk the lengths 4 to 20 pass, and 3 and 21 fail.
    const uint32_t length = LoadLe32(chunk.data());
    return length >= 4 && length <= chunk.size();
}

} // namespace vistrel
