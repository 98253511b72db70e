/*
 * Carries packets over a TCP socket and converts between their bytes and their payload data. On
 * the way in, ReadLinkPacket checks the header before it reads the rest, DecodeLinkPacket verifies
 * and inflates the payload, and SplitLinkFields cuts the data into texts. On the way out,
 * MakeLinkRequest and MakeLinkReply build finished packets whose bytes WriteLinkBytes can send.
 * Reads and writes wait in poll first, so the non-blocking sockets from ConnectLink work with
 * them. The functions share no state.
 */
#include "explorer/Communication/LinkWire.h"

#include "platform/ByteOrder.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

namespace vistrel {

namespace {

// Also true when poll reports an error or hang-up; the recv, send or getsockopt that follows then
// finds the cause. An interrupted wait starts again with the full timeout.
bool WaitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0;
    }
}

using LinkClock = std::chrono::steady_clock;

// Reads `count` bytes, waiting at most `timeoutMs` for each part and, with a
// `deadline`, only until then.
bool ReadExactly(int fd, uint8_t* into, size_t count, int timeoutMs, std::optional<LinkClock::time_point> deadline,
    std::string& error)
{
    // Each part received starts a new wait of `timeoutMs`, so a sender that trickles bytes is
    // bounded only by the deadline.
    size_t done = 0;
    while (done < count) {
        int wait = timeoutMs;
        bool untilDeadline = false;
        if (deadline) {
            // Rounded up, so that a remaining 0.4 ms waits 1 ms instead of counting as expired.
            // With a timeout of 5000 and 1200 ms left, the wait is 1200 and a failure is blamed on
            // the deadline; with the deadline past, the wait is 0 and the read fails at once.
            auto const left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - LinkClock::now());
            untilDeadline = left.count() < timeoutMs;
            wait = int(std::clamp<int64_t>(left.count(), 0, timeoutMs));
        }
        if (wait <= 0 || !WaitFor(fd, POLLIN, wait)) {
            error = untilDeadline ? "the request did not arrive whole in time" : "no answer in time";
            return false;
        }
        const ssize_t n = recv(fd, into + done, count - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n == 0 ? "connection closed" : std::string("receive failed: ") + std::strerror(errno);
            return false;
        }
        done += size_t(n);
    }
    return true;
}

/// The header checks that need no payload; `total` is the announced size.
bool CheckHeader(const uint8_t* header, uint32_t& total, std::string& error)
{
    // Either marker passes here, because the reader does not know which one is due;
    // DecodeLinkPacket compares it with the expected one.
    if (header[0] != kPacketMarker && header[0] != kReplyMarker) {
        error = "not a packet (marker " + std::to_string(header[0]) + ")";
        return false;
    }
    // Checked before the lengths are used, so a damaged length field never decides how much is
    // read.
    if (LoadLe16(header + 14) != ComputeCrc16(header, 14)) {
        error = "header CRC does not match";
        return false;
    }
    total = LoadLe32(header + 2);
    const uint32_t payload = LoadLe32(header + 8);
    // Both are capped before they are added below, which keeps the sum in range.
    if (total > kMaxLinkPacket || payload > kMaxLinkPacket) {
        error = "packet larger than " + std::to_string(kMaxLinkPacket) + " bytes";
        return false;
    }
    // A payload ends in a 2-byte CRC, so a length of 1 cannot occur, and a compression ratio
    // without a payload makes no sense. Three data bytes give payload 5 and total 21.
    if (total != kPacketHeaderSize + payload || payload == 1 || (payload == 0 && header[12] != 0)) {
        error = "packet lengths do not agree";
        return false;
    }
    return true;
}

} // namespace

bool DecodeLinkPacket(const std::vector<uint8_t>& bytes, uint8_t expectedMarker, std::vector<uint8_t>& data,
    std::string& error)
{
    // Emptied first, so every failure leaves the caller without data.
    data.clear();
    if (bytes.size() < kPacketHeaderSize) {
        error = "packet shorter than its header";
        return false;
    }
    uint32_t total = 0;
    // Repeated here so that decoding does not depend on the bytes having come through
    // ReadLinkPacket.
    if (!CheckHeader(bytes.data(), total, error))
        return false;
    if (bytes[0] != expectedMarker) {
        error = "unexpected packet marker";
        return false;
    }
    if (bytes.size() != total) {
        error = "packet length " + std::to_string(total) + " does not match the " + std::to_string(bytes.size())
            + " bytes received";
        return false;
    }
    const uint32_t payload = total - uint32_t(kPacketHeaderSize);
    if (payload == 0)
        return true;
    const uint8_t* p = bytes.data() + kPacketHeaderSize;
    // The payload is at least 2 long here, so the subtraction cannot wrap. The CRC covers the
    // bytes as sent, so it is checked before inflating.
    if (LoadLe16(p + payload - 2) != ComputeCrc16(p, payload - 2)) {
        error = "payload CRC does not match";
        return false;
    }
    const uint8_t ratio = bytes[12];
    if (ratio == 0) {
        data.assign(p, p + payload - 2);
        return true;
    }
    // The original length is below ratio x compressed length.
    const uLong compressed = payload - 2;
    // 2000 bytes compressed to 300 are sent with ratio 2000 / 300 + 1 = 7, which gives 2100 bytes
    // of room. The cap below keeps a high ratio from claiming more than kMaxLinkPacket; data that
    // needs more fails to inflate.
    uLongf size = uLongf(ratio) * compressed;
    if (size > kMaxLinkPacket)
        size = kMaxLinkPacket;
    data.resize(size);
    if (uncompress(data.data(), &size, p, compressed) != Z_OK) {
        data.clear();
        error = "compressed payload is damaged";
        return false;
    }
    // uncompress has set `size` to the true length, so the spare room is cut off.
    data.resize(size);
    return true;
}

bool ReadLinkPacket(int fd, int timeoutMs, std::vector<uint8_t>& bytes, std::string& error, int wholeMs)
{
    // One deadline spans header and payload together.
    std::optional<LinkClock::time_point> deadline;
    if (wholeMs > 0)
        deadline = LinkClock::now() + std::chrono::milliseconds(wholeMs);
    bytes.assign(kPacketHeaderSize, 0);
    if (!ReadExactly(fd, bytes.data(), kPacketHeaderSize, timeoutMs, deadline, error))
        return false;
    uint32_t total = 0;
    if (!CheckHeader(bytes.data(), total, error))
        return false;
    // Grows the buffer only after the header has passed, and keeps the header in place. A packet
    // without payload asks for 0 more bytes and succeeds at once. The payload CRC is left to
    // DecodeLinkPacket.
    bytes.resize(total);
    return ReadExactly(fd, bytes.data() + kPacketHeaderSize, total - kPacketHeaderSize, timeoutMs, deadline, error);
}

bool WriteLinkBytes(int fd, const std::vector<uint8_t>& bytes, int timeoutMs)
{
    // False may come after part of the bytes went out; the receiver would then take whatever is
    // sent next as the rest of this packet.
    size_t done = 0;
    while (done < bytes.size()) {
        if (!WaitFor(fd, POLLOUT, timeoutMs))
            return false;
        // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE signal.
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

std::unique_ptr<xPacket> MakeLinkRequest(uint8_t opcode, const std::string& data)
{
    auto packet = std::make_unique<xPacket>();
    packet->InitHeader(true);
    packet->SetOpcode(opcode);
    if (!data.empty()) {
        std::vector<uint8_t> payload(data.begin(), data.end());
        // Room for the CRC that SetPayloadCrc writes. Empty data skips this block and leaves a
        // bare header.
        payload.resize(payload.size() + 2, 0);
        packet->SetPayload(payload.data(), payload.size());
        packet->SetTotalLength(uint32_t(kPacketHeaderSize + payload.size()));
    }
    packet->SetHeaderCrc();
    packet->SetPayloadCrc();
    return packet;
}

std::unique_ptr<xPacket> MakeLinkReply(uint8_t opcode, uint8_t sequence, bool ok, const std::string& data)
{
    auto packet = std::make_unique<xPacket>();
    // Draws no number from the counter, because a reply repeats the request's sequence.
    packet->InitHeader(false);
    packet->MutableBytes()[0] = kReplyMarker;
    packet->SetOpcode(opcode);
    packet->SetSequence(sequence);
    std::vector<uint8_t> payload;
    payload.reserve(data.size() + 3);
    // The status byte keeps the payload from being empty: with no data it is 3 long, with "ab" 5.
    payload.push_back(ok ? 0 : 1);
    payload.insert(payload.end(), data.begin(), data.end());
    payload.resize(payload.size() + 2, 0);
    packet->SetPayload(payload.data(), payload.size());
    packet->SetTotalLength(uint32_t(kPacketHeaderSize + payload.size()));
    packet->SetHeaderCrc();
    packet->SetPayloadCrc();
    // Comes last because it works on a finished payload and rewrites lengths and CRCs itself.
    packet->Compress();
    return packet;
}

// For "a", NUL, "12", NUL, "xyz" and a count of 2, the fields are "a" and "12" and `rest` is 5. On
// failure the fields found so far stay in `fields` and `rest` is not touched.
bool SplitLinkFields(const std::vector<uint8_t>& data, size_t count, std::vector<std::string>& fields, size_t* rest)
{
    fields.clear();
    size_t at = 0;
    while (fields.size() < count) {
        const void* nul = at < data.size() ? std::memchr(data.data() + at, 0, data.size() - at) : nullptr;
        if (!nul)
            return false;
        const size_t end = size_t(static_cast<const uint8_t*>(nul) - data.data());
        fields.emplace_back(reinterpret_cast<const char*>(data.data() + at), end - at);
        at = end + 1;
    }
    if (rest)
        *rest = at;
    return true;
}

int ConnectLink(const std::string& host, int port, int timeoutMs, std::string& error)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    // inet_pton takes numeric IPv4 only; no name is looked up.
    if (port <= 0 || port > 65535 || inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        error = "not an address: " + host + ":" + std::to_string(port);
        return -1;
    }
    // Non-blocking, so that connect returns at once and the wait below is limited by `timeoutMs`.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        error = std::string("cannot connect: ") + std::strerror(errno);
        close(fd);
        return -1;
    }
    // A writable socket only says that the attempt has ended; SO_ERROR tells how. If the wait runs
    // out, status stays 0 and the message says so.
    int status = 0;
    socklen_t length = sizeof status;
    if (!WaitFor(fd, POLLOUT, timeoutMs) || getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &length) != 0
        || status != 0) {
        error = std::string("cannot connect: ") + (status ? std::strerror(status) : "no answer in time");
        close(fd);
        return -1;
    }
    // The caller owns the descriptor and must close it.
    return fd;
}

} // namespace vistrel
