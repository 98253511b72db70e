#pragma once
// One request for a linked computer as it goes over the link: a 16-byte
// header and an optional payload, each guarded by its own CRC-16/ARC, the
// payload optionally compressed with zlib.
//
// Header (all numbers low byte first):
//   0 marker (2)          1 opcode             2..5 total length (16 + payload)
//   6 reserved (0)        7 sequence           8..11 payload length (data + 2-byte CRC)
//   12 compression (0 plain, else data length / compressed length + 1)
//   13 listing flag       14..15 header CRC over bytes 0..13
// The payload is its data followed by the CRC over that data.
//
// Thread: any; the sequence counter is process-wide and atomic.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vistrel {

inline constexpr size_t kPacketHeaderSize = 16;
inline constexpr uint8_t kPacketMarker = 2;

/// Opcodes of the request packets.
enum PacketOpcode : uint8_t {
    kOpAvailableDrives = 36,
    kOpFoldersWithin = 38,
    kOpFilesWithin = 40,
    kOpHasSubFolders = 48,
    kOpFreeDiskSpace = 52,
    kOpFolderSize = 56,
    kOpCopyItems = 80,
    kOpMoveItems = 81,
    kOpRenameItem = 82,
    kOpDeleteItems = 83,
    kOpCreateNewFile = 84,
    kOpCreateNewFolder = 85,
    kOpFileData = 134,
    kOpXferEndSession = 149,
};

/// The CRC-16/ARC of `count` bytes (reflected polynomial 0xA001, initial 0).
uint16_t ComputeCrc16(const void* bytes, size_t count);

/// The next value of the process-wide 8-bit sequence counter (it then
/// advances, 255 wrapping to 0).
uint8_t TakeSequenceNumber();
/// Sets the counter (tests start from a known value).
void SetSequenceCounter(uint8_t value);

class xPacket {
public:
    xPacket() = default;
    virtual ~xPacket() = default;
    xPacket(const xPacket&) = delete;
    xPacket& operator=(const xPacket&) = delete;

    /// A fresh 16-byte header: marker 2, total length 16, the sequence from
    /// the counter when `withSequence`, everything else 0.
    void InitHeader(bool withSequence);
    void SetHeaderCrc();
    /// The CRC over the payload data into the two bytes after it; nothing
    /// without a payload.
    void SetPayloadCrc();
    /// A new buffer of the header and `length` bytes of `data`; sets the
    /// payload length field (the caller sets the total length).
    void SetPayload(const uint8_t* data, size_t length);
    /// A new buffer of the size in the total length field holding the header
    /// and payload-length bytes of `data`; both CRCs when `recomputeCrcs`.
    void ReplacePayload(const uint8_t* data, bool recomputeCrcs);
    /// Compresses a payload of 1024 data bytes or more (see Packet.cpp).
    /// True when zlib succeeded.
    bool Compress();
    /// Frees the buffer.
    void Release() { m_buffer.clear(); }

    const uint8_t* GetPayload() const { return m_buffer.size() > kPacketHeaderSize ? m_buffer.data() + kPacketHeaderSize : nullptr; }
    /// The payload read as text up to its first NUL.
    std::string GetPayloadText() const;

    const std::vector<uint8_t>& Bytes() const { return m_buffer; }
    std::vector<uint8_t>& MutableBytes() { return m_buffer; }

    uint8_t Opcode() const { return m_buffer.empty() ? 0 : m_buffer[1]; }
    uint32_t TotalLength() const;
    uint8_t Sequence() const { return m_buffer.empty() ? 0 : m_buffer[7]; }
    uint32_t PayloadLength() const;
    uint8_t Compression() const { return m_buffer.empty() ? 0 : m_buffer[12]; }
    uint8_t ListingFlag() const { return m_buffer.empty() ? 0 : m_buffer[13]; }

    void SetOpcode(uint8_t opcode) { m_buffer[1] = opcode; }
    void SetTotalLength(uint32_t length);
    void SetSequence(uint8_t sequence) { m_buffer[7] = sequence; }
    void SetPayloadLength(uint32_t length);
    void SetCompression(uint8_t ratio) { m_buffer[12] = ratio; }
    void SetListingFlag(uint8_t flag) { m_buffer[13] = flag; }

private:
    std::vector<uint8_t> m_buffer; ///< header and payload together
};

/// Puts text + NUL (+ 2 CRC bytes) into the packet's payload; returns the
/// payload length (len + 3).
size_t BuildStringPayload(xPacket& packet, const std::string& text);
/// count, NUL, each name + NUL (+ CRC); returns the payload length.
size_t BuildNameListPayload(xPacket& packet, const std::vector<std::string>& names);
/// destination, NUL, count, NUL, each name + NUL (+ CRC).
size_t BuildTransferListPayload(xPacket& packet, const std::vector<std::string>& names, const std::string& destination);

// The request packets. Each is complete on construction (lengths and CRCs
// set); they add no data to xPacket.
class xPacketBase : public xPacket {
public:
    explicit xPacketBase(uint8_t opcode);
};
class xAvailableDrives : public xPacketBase {
public:
    xAvailableDrives() : xPacketBase(kOpAvailableDrives) {}
};
class xFoldersWithin : public xPacket {
public:
    xFoldersWithin(const std::string& path, const std::string& filter);
};
class xFilesWithin : public xPacket {
public:
    xFilesWithin(const std::string& path, const std::string& filter);
};
class xHasSubFolders : public xPacket {
public:
    explicit xHasSubFolders(const std::string& path);
};
class xFreeDiskSpace : public xPacket {
public:
    explicit xFreeDiskSpace(const std::string& path);
};
class xFolderSize : public xPacket {
public:
    explicit xFolderSize(const std::string& path);
};
class xCreateNewFile : public xPacket {
public:
    explicit xCreateNewFile(const std::string& path);
};
class xCreateNewFolder : public xPacket {
public:
    explicit xCreateNewFolder(const std::string& path);
};
class xDeleteItems : public xPacket {
public:
    explicit xDeleteItems(const std::vector<std::string>& names);
};
class xCopyItems : public xPacket {
public:
    xCopyItems(const std::vector<std::string>& names, const std::string& destination);
};
class xMoveItems : public xPacket {
public:
    xMoveItems(const std::vector<std::string>& names, const std::string& destination);
};
class xRenameItem : public xPacket {
public:
    xRenameItem(const std::string& oldName, const std::string& newName);
};
class xXferEndSession : public xPacket {
public:
    explicit xXferEndSession(int transferId);
};

} // namespace vistrel
