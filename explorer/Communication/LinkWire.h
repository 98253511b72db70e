#pragma once
// How packets travel over the TCP/IP link between this program and
// vistrel-link-peer: each request packet (Packet.h) is answered by one reply
// packet of the same format with marker 3, the request's opcode and its
// sequence byte. A reply's payload data begins with a status byte (0 done,
// 1 refused or failed, followed by the reason as text) and the answer:
//   36 drives: each drive name + NUL (the served folder is the one drive, its
//      root path is the empty text)
//   38/40 folders/files: per entry name, size, last-write time (ns since
//      1970), folder flag, each + NUL
//   48 "1"/"0"    52, 56 byte count in decimal    135 file bytes
// Two requests of the link layer itself complete the transfers:
//   134 file data (write): path, NUL, offset, NUL, last ("1"/"0"), NUL, bytes
//   135 file read: path, NUL, offset, NUL, most bytes wanted, NUL
// Remote paths are relative to the served folder, '/' separated.
//
// Everything read from the other side is checked before use: the marker,
// both CRCs, the lengths against the bytes received and a size cap, and a
// compressed payload's inflated size against its header.
//
// Thread: any.

#include "explorer/Communication/Packet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vistrel {

inline constexpr uint8_t kReplyMarker = 3;
inline constexpr uint8_t kOpReadFile = 135;
/// The largest packet either side accepts (header included).
inline constexpr uint32_t kMaxLinkPacket = 4u << 20;
/// File bytes per data packet.
inline constexpr uint32_t kLinkChunk = 256u << 10;

/// Checks a whole received packet (header and payload as they came) and
/// gives its payload data, inflated when the packet was compressed. False
/// with the reason in `error` when anything does not hold.
bool DecodeLinkPacket(const std::vector<uint8_t>& bytes, uint8_t expectedMarker, std::vector<uint8_t>& data,
    std::string& error);

/// Reads one packet from a connected socket within `timeoutMs` (per read)
/// and, when `wholeMs` is above 0, within `wholeMs` from the call for the
/// whole packet: the header first, checked, then as many bytes as it
/// announces (at most kMaxLinkPacket). False with the reason on a bad
/// header, a closed connection or a timeout.
bool ReadLinkPacket(int fd, int timeoutMs, std::vector<uint8_t>& bytes, std::string& error, int wholeMs = 0);
/// Writes all bytes within `timeoutMs` per write.
bool WriteLinkBytes(int fd, const std::vector<uint8_t>& bytes, int timeoutMs);

/// A reply packet: marker 3, `opcode`, `sequence`, status byte, `data`;
/// compressed by the packets' rule.
std::unique_ptr<xPacket> MakeLinkReply(uint8_t opcode, uint8_t sequence, bool ok, const std::string& data);

/// Any packet of `opcode` with a sequence number and `data` as its payload.
std::unique_ptr<xPacket> MakeLinkRequest(uint8_t opcode, const std::string& data);

/// The NUL-terminated fields at the start of `data`; `rest` is what
/// follows the last field asked for. False when fewer fields are there.
bool SplitLinkFields(const std::vector<uint8_t>& data, size_t count, std::vector<std::string>& fields,
    size_t* rest = nullptr);

/// Opens a TCP connection to `host`:`port` (numeric address) within
/// `timeoutMs`; -1 on failure with the reason.
int ConnectLink(const std::string& host, int port, int timeoutMs, std::string& error);

} // namespace vistrel
