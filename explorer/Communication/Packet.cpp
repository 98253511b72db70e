/*
 * Builds request packets, header and payload in one buffer, and computes the CRCs that guard both.
 * InitHeader has to come first, since the field setters write straight into the buffer. Payload
 * builders leave two zero bytes at the end for the CRC, and the constructors compute CRCs last
 * because these cover the finished fields. Compress may follow on a complete packet and brings
 * lengths and CRCs up to date. The sequence counter is the only state packets share.
 */
#include "explorer/Communication/Packet.h"

#include "platform/ByteOrder.h"

#include <atomic>
#include <cstring>
#include <zlib.h>

namespace vistrel {

namespace {

std::atomic<uint8_t> g_sequenceCounter{0};

/// Header with sequence, payload of one text, opcode, lengths and CRCs.
void BuildOneTextPacket(xPacket& packet, uint8_t opcode, const std::string& text, uint8_t listingFlag = 0)
{
    packet.InitHeader(true);
    // Needs the header in place, because SetPayload copies it into the new buffer. "abc" gives
    // length 3 + 1 + 2 = 6 and a total of 22.
    const size_t length = BuildStringPayload(packet, text);
    packet.SetOpcode(opcode);
    packet.SetTotalLength(uint32_t(kPacketHeaderSize + length));
    packet.SetPayloadLength(uint32_t(length));
    packet.SetListingFlag(listingFlag);
    packet.SetHeaderCrc();
    packet.SetPayloadCrc();
}

// Expects the header and payload to be in the packet already; `length` counts the two CRC bytes.
void FinishListPacket(xPacket& packet, uint8_t opcode, size_t length)
{
    packet.SetOpcode(opcode);
    packet.SetTotalLength(uint32_t(kPacketHeaderSize + length));
    packet.SetPayloadLength(uint32_t(length));
    packet.SetHeaderCrc();
    packet.SetPayloadCrc();
}

/// Hands `text` (with room for the CRC) to the packet as its payload.
size_t SetTextPayload(xPacket& packet, const std::string& text)
{
    std::vector<uint8_t> data(text.size() + 2, 0);
    std::memcpy(data.data(), text.data(), text.size());
    packet.SetPayload(data.data(), data.size());
    return data.size();
}

// {"a", "bc"} becomes "2", NUL, "a", NUL, "bc", NUL: 7 bytes.
std::string NameList(const std::vector<std::string>& names)
{
    std::string text = std::to_string(names.size());
    text.push_back('\0');
    for (const auto& name : names) {
        text += name;
        text.push_back('\0');
    }
    return text;
}

} // namespace

// Works bit by bit, lowest bit first. No bytes give 0, so a payload with empty data carries CRC 0.
uint16_t ComputeCrc16(const void* bytes, size_t count)
{
    auto p = static_cast<const uint8_t*>(bytes);
    uint16_t crc = 0;
    for (size_t i = 0; i < count; ++i) {
        crc ^= p[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

uint8_t TakeSequenceNumber() { return g_sequenceCounter.fetch_add(1); }

void SetSequenceCounter(uint8_t value) { g_sequenceCounter.store(value); }

void xPacket::InitHeader(bool withSequence)
{
    // Replaces the whole buffer, so an earlier payload is dropped.
    m_buffer.assign(kPacketHeaderSize, 0);
    m_buffer[0] = kPacketMarker;
    StoreLe32(&m_buffer[2], uint32_t(kPacketHeaderSize));
    m_buffer[7] = withSequence ? TakeSequenceNumber() : 0;
}

// A buffer shorter than a header, as after Release, reads as length 0.
uint32_t xPacket::TotalLength() const { return m_buffer.size() < kPacketHeaderSize ? 0 : LoadLe32(&m_buffer[2]); }

uint32_t xPacket::PayloadLength() const { return m_buffer.size() < kPacketHeaderSize ? 0 : LoadLe32(&m_buffer[8]); }

void xPacket::SetTotalLength(uint32_t length) { StoreLe32(&m_buffer[2], length); }

void xPacket::SetPayloadLength(uint32_t length) { StoreLe32(&m_buffer[8], length); }

// Must run after the last change to bytes 0 to 13, or the receiver rejects the header.
void xPacket::SetHeaderCrc() { StoreLe16(&m_buffer[14], ComputeCrc16(m_buffer.data(), 14)); }

void xPacket::SetPayloadCrc()
{
    // The length comes from the header field, not the buffer, so that field must be set first. A
    // buffer too short for it is left unchanged.
    const uint32_t length = PayloadLength();
    if (length < 2 || m_buffer.size() < kPacketHeaderSize + length)
        return;
    uint8_t* data = m_buffer.data() + kPacketHeaderSize;
    StoreLe16(data + length - 2, ComputeCrc16(data, length - 2));
}

// The old buffer must hold at least a header, which is carried over.
void xPacket::SetPayload(const uint8_t* data, size_t length)
{
    std::vector<uint8_t> buffer(kPacketHeaderSize + length);
    std::memcpy(buffer.data(), m_buffer.data(), kPacketHeaderSize);
    if (length)
        std::memcpy(buffer.data() + kPacketHeaderSize, data, length);
    m_buffer = std::move(buffer);
    SetPayloadLength(uint32_t(length));
}

void xPacket::ReplacePayload(const uint8_t* data, bool recomputeCrcs)
{
    // Unlike SetPayload, this sizes everything from the header fields, so both lengths must be set
    // beforehand and the total must cover header plus payload. `data` must supply as many bytes as
    // the payload length says.
    std::vector<uint8_t> buffer(TotalLength(), 0);
    std::memcpy(buffer.data(), m_buffer.data(), kPacketHeaderSize);
    const size_t length = PayloadLength();
    if (length)
        std::memcpy(buffer.data() + kPacketHeaderSize, data, length);
    m_buffer = std::move(buffer);
    if (recomputeCrcs) {
        SetHeaderCrc();
        SetPayloadCrc();
    }
}

// Only payloads of 1024 data bytes or more are compressed, and only once.
// The compression byte records data length / compressed length + 1, so
// that a receiver can size its output from the header; a ratio above 255
// does not fit and the packet stays plain (zlib still succeeded: true).
bool xPacket::Compress()
{
    const uint32_t payload = PayloadLength();
    if (payload < 2)
        return false;
    const uLong data = payload - 2;
    if (data < 1024 || Compression() != 0)
        return false;
    // Twice the data is more than zlib needs at this size; the two extra bytes leave room for the
    // CRC.
    std::vector<uint8_t> destination(2 * size_t(data) + 2);
    uLongf compressed = 2 * data;
    if (compress(destination.data(), &compressed, GetPayload(), data) != Z_OK)
        return false;
    // 2000 bytes compressed to 300 give ratio 7, payload length 302 and total 318. Data that does
    // not shrink gets ratio 1, which still marks it as compressed.
    const uLong ratio = data / compressed + 1;
    if (ratio <= 255) {
        SetCompression(uint8_t(ratio));
        // Both lengths go in before ReplacePayload, which reads them.
        SetPayloadLength(uint32_t(compressed + 2));
        SetTotalLength(uint32_t(compressed + 18));
        ReplacePayload(destination.data(), true);
    }
    return true;
}

std::string xPacket::GetPayloadText() const
{
    const uint32_t length = PayloadLength();
    if (length == 0 || m_buffer.size() <= kPacketHeaderSize)
        return {};
    const char* text = reinterpret_cast<const char*>(m_buffer.data() + kPacketHeaderSize);
    const size_t available = m_buffer.size() - kPacketHeaderSize;
    // The search for the NUL stops at the end of the buffer.
    return std::string(text, strnlen(text, available));
}

// The string may hold NULs of its own; its full size is copied, so a path and filter joined by NUL
// arrive as two fields.
size_t BuildStringPayload(xPacket& packet, const std::string& text) { return SetTextPayload(packet, text + '\0'); }

size_t BuildNameListPayload(xPacket& packet, const std::vector<std::string>& names)
{
    return SetTextPayload(packet, NameList(names));
}

size_t BuildTransferListPayload(xPacket& packet, const std::vector<std::string>& names, const std::string& destination)
{
    // The destination goes ahead of the count, so a reader takes it as the first field.
    return SetTextPayload(packet, destination + '\0' + NameList(names));
}

xPacketBase::xPacketBase(uint8_t opcode)
{
    // InitHeader already set the total length of 16 and there is no payload, so only the opcode
    // and header CRC are missing.
    InitHeader(true);
    SetOpcode(opcode);
    SetHeaderCrc();
}

xFoldersWithin::xFoldersWithin(const std::string& path, const std::string& filter)
{
    // Path, NUL, filter, and the NUL that BuildStringPayload adds; the 1 is the listing flag.
    BuildOneTextPacket(*this, kOpFoldersWithin, path + '\0' + filter, 1);
}

xFilesWithin::xFilesWithin(const std::string& path, const std::string& filter)
{
    BuildOneTextPacket(*this, kOpFilesWithin, path + '\0' + filter, 1);
}

xHasSubFolders::xHasSubFolders(const std::string& path) { BuildOneTextPacket(*this, kOpHasSubFolders, path); }

xFreeDiskSpace::xFreeDiskSpace(const std::string& path) { BuildOneTextPacket(*this, kOpFreeDiskSpace, path); }

xFolderSize::xFolderSize(const std::string& path) { BuildOneTextPacket(*this, kOpFolderSize, path); }

xCreateNewFile::xCreateNewFile(const std::string& path) { BuildOneTextPacket(*this, kOpCreateNewFile, path); }

xCreateNewFolder::xCreateNewFolder(const std::string& path) { BuildOneTextPacket(*this, kOpCreateNewFolder, path); }

xDeleteItems::xDeleteItems(const std::vector<std::string>& names)
{
    InitHeader(true);
    // The payload is built while the arguments are evaluated, so it is in place when
    // FinishListPacket sets lengths and CRCs.
    FinishListPacket(*this, kOpDeleteItems, BuildNameListPayload(*this, names));
}

xCopyItems::xCopyItems(const std::vector<std::string>& names, const std::string& destination)
{
    InitHeader(true);
    FinishListPacket(*this, kOpCopyItems, BuildTransferListPayload(*this, names, destination));
}

xMoveItems::xMoveItems(const std::vector<std::string>& names, const std::string& destination)
{
    InitHeader(true);
    FinishListPacket(*this, kOpMoveItems, BuildTransferListPayload(*this, names, destination));
}

xRenameItem::xRenameItem(const std::string& oldName, const std::string& newName)
{
    InitHeader(true);
    // The 4 covers a NUL after each name and the CRC. "old" and "new1" give 11, with the second
    // name at offset 4 and a total of 27. The zero-filled vector supplies both NULs.
    const size_t length = oldName.size() + newName.size() + 4;
    std::vector<uint8_t> data(length, 0);
    std::memcpy(data.data(), oldName.data(), oldName.size());
    std::memcpy(data.data() + oldName.size() + 1, newName.data(), newName.size());
    SetOpcode(kOpRenameItem);
    SetTotalLength(uint32_t(kPacketHeaderSize + length));
    SetPayloadLength(uint32_t(length));
    // Called after the lengths are set, since it sizes the buffer from them; it also writes both
    // CRCs.
    ReplacePayload(data.data(), true);
}

xXferEndSession::xXferEndSession(int transferId)
{
    InitHeader(false);
    SetOpcode(kOpXferEndSession);
    // Takes no number from the counter: the sequence byte carries the low 8 bits of the transfer
    // id, so 300 is sent as 44.
    SetSequence(uint8_t(transferId & 0xFF));
    SetHeaderCrc();
}

} // namespace vistrel
