/*
 * Checks packets built in memory against their byte layout: a 16-byte header, then an optional
 * payload that ends in a two-byte CRC. Fields are compared with written-out values, and some
 * packets also go through a file to a Python script, so that CRC and zlib results do not rest on
 * the C++ code alone. Further tests cover sequence numbers, which come from a counter shared
 * between packets, and the sizes at which Compress changes a packet or leaves it plain.
 */
#include "explorer/Communication/Packet.h"

#include "platform/ByteOrder.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace vistrel {
namespace {

using testing::RunProgram;
using testing::TempDir;

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// An independent CRC-16/ARC in python checks both CRCs of a written packet
// and, for a compressed payload, that zlib gives back `original`. Prints
// "ok" or what was wrong.
std::string CheckWithPython(const std::filesystem::path& packet, const std::filesystem::path* original = nullptr)
{
    // Reads little-endian fields at fixed offsets: total length at 2, payload length at 8,
    // compression ratio at 12, header CRC at 14. The header CRC covers the 14 bytes before it; the
    // payload CRC covers the payload without its own last two bytes. Errors are gathered rather
    // than stopping at the first, so one run can name several.
    static const char* script = R"PY(
import sys, zlib, struct
def crc16_arc(data):
    crc = 0
    for b in data:
        for i in range(8):
            bit = (b >> i) & 1
            out = crc & 1
            crc >>= 1
            if out != bit:
                crc ^= 0xA001
    return crc
p = open(sys.argv[1], 'rb').read()
total, = struct.unpack_from('<I', p, 2)
plen, = struct.unpack_from('<I', p, 8)
errors = []
if len(p) != total: errors.append('total %d != %d' % (total, len(p)))
if total != 16 + plen: errors.append('lengths')
if struct.unpack_from('<H', p, 14)[0] != crc16_arc(p[:14]): errors.append('header crc')
if plen:
    payload = p[16:16 + plen]
    if struct.unpack_from('<H', payload, plen - 2)[0] != crc16_arc(payload[:-2]): errors.append('payload crc')
    if len(sys.argv) > 2:
        orig = open(sys.argv[2], 'rb').read()
        if zlib.decompress(payload[:-2]) != orig: errors.append('zlib')
        if p[12] != len(orig) // (plen - 2) + 1: errors.append('ratio %d' % p[12])
print('ok' if not errors else ' '.join(errors))
)PY";
    std::vector<std::string> args = {"python3", "-c", script, packet.string()};
    if (original)
        args.push_back(original->string());
    std::string out;
    // If Python cannot run or the script raises an exception, "ok" is not printed, so the caller's
    // comparison fails.
    RunProgram(args, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

TEST(Packet, Crc16CheckValueIsBB3D)
{
    // 0xBB3D is the published check value of CRC-16/ARC for these nine digits.
    EXPECT_EQ(ComputeCrc16("123456789", 9), 0xBB3D);
    EXPECT_EQ(ComputeCrc16("", 0), 0);
}

TEST(Packet, EveryBuilderMatchesAnIndependentCrcAndItsLayout)
{
    TempDir dir;
    struct Case {
        std::unique_ptr<xPacket> packet;
        uint8_t opcode;
        std::string data; ///< payload data before the CRC
        uint8_t listing;
    };
    using S = std::string;
    std::vector<Case> cases;
    cases.push_back({std::make_unique<xAvailableDrives>(), 36, "", 0});
    // The explicit length keeps the embedded NULs, at which a plain C string would end: 7 + 1 + 5
    // + 1 = 14 bytes here.
    cases.push_back({std::make_unique<xFoldersWithin>("C:\\Pics", "*.jpg"), 38, S("C:\\Pics\0*.jpg\0", 14), 1});
    cases.push_back({std::make_unique<xFilesWithin>("D:\\", "*.*"), 40, S("D:\\\0*.*\0", 8), 1});
    cases.push_back({std::make_unique<xHasSubFolders>("C:\\a"), 48, S("C:\\a\0", 5), 0});
    cases.push_back({std::make_unique<xFreeDiskSpace>("C:\\"), 52, S("C:\\\0", 4), 0});
    // An empty path still sends its NUL, so the payload is 1 + 2 = 3 bytes, not absent.
    cases.push_back({std::make_unique<xFolderSize>(""), 56, S("\0", 1), 0});
    // The target folder comes first, then the number of names as decimal text, then the names. The
    // literal is split because "\0" followed by "2" would be read as the single octal escape \02.
    cases.push_back({std::make_unique<xCopyItems>(std::vector<S>{"a.txt", "b"}, "E:\\x"), 80,
        S("E:\\x\0" "2\0a.txt\0b\0", 15), 0});
    cases.push_back({std::make_unique<xCopyItems>(std::vector<S>{}, "E:\\"), 80, S("E:\\\0" "0\0", 6), 0});
    cases.push_back({std::make_unique<xMoveItems>(std::vector<S>{"z"}, "F:"), 81, S("F:\0" "1\0z\0", 7), 0});
    cases.push_back({std::make_unique<xRenameItem>("old.txt", "new.txt"), 82, S("old.txt\0new.txt\0", 16), 0});
    cases.push_back({std::make_unique<xDeleteItems>(std::vector<S>{"p", "qq"}), 83, S("2\0p\0qq\0", 7), 0});
    cases.push_back({std::make_unique<xCreateNewFile>("C:\\n"), 84, S("C:\\n\0", 5), 0});
    cases.push_back({std::make_unique<xCreateNewFolder>("C:\\m"), 85, S("C:\\m\0", 5), 0});
    cases.push_back({std::make_unique<xXferEndSession>(0x1234), 149, "", 0});
    for (size_t i = 0; i < cases.size(); ++i) {
        const xPacket& packet = *cases[i].packet;
        SCOPED_TRACE(int(cases[i].opcode));
        const auto& bytes = packet.Bytes();
        // Ends the test on a short packet, before the header bytes are indexed.
        ASSERT_GE(bytes.size(), 16u);
        EXPECT_EQ(bytes[0], 2);
        EXPECT_EQ(packet.Opcode(), cases[i].opcode);
        EXPECT_EQ(bytes[6], 0);
        EXPECT_EQ(packet.Compression(), 0);
        EXPECT_EQ(packet.ListingFlag(), cases[i].listing);
        // The CRC adds two bytes only when there is data: 4 data bytes give a payload of 6 and a
        // total of 22.
        const size_t payload = cases[i].data.empty() ? 0 : cases[i].data.size() + 2;
        EXPECT_EQ(packet.PayloadLength(), payload);
        EXPECT_EQ(packet.TotalLength(), 16 + payload);
        EXPECT_EQ(bytes.size(), 16 + payload);
        if (payload) {
            EXPECT_EQ(std::string(bytes.begin() + 16, bytes.end() - 2), cases[i].data);
        }
        const auto file = dir / ("p" + std::to_string(i));
        WriteFile(file, bytes);
        EXPECT_EQ(CheckWithPython(file), "ok");
    }
    // Only the low byte of the session's 0x1234 fits the sequence field.
    EXPECT_EQ(cases.back().packet->Sequence(), 0x34);
}

TEST(Packet, SequenceBytesWrapAndTheEndSessionTakesNone)
{
    // Construction order matters from here: a takes 254, b takes 255 and c wraps to 0, while end
    // carries its own 7 and leaves the counter alone.
    SetSequenceCounter(254);
    xAvailableDrives a;
    xXferEndSession end(7);
    xFolderSize b("x");
    xDeleteItems c({});
    EXPECT_EQ(a.Sequence(), 254);
    EXPECT_EQ(end.Sequence(), 7);
    EXPECT_EQ(b.Sequence(), 255);
    EXPECT_EQ(c.Sequence(), 0);
}

TEST(Packet, AHeaderOnlyPacketGetsNoPayloadCrc)
{
    xAvailableDrives packet;
    packet.SetPayloadCrc();
    EXPECT_EQ(packet.Bytes().size(), 16u);
    EXPECT_FALSE(packet.Compress());
}

TEST(Packet, TextOf4KiBIsCompressedAndPythonGetsItBack)
{
    TempDir dir;
    std::string text;
    // The fixed seed gives the same text on each run.
    std::mt19937 random(5);
    static const char* words[] = {"slide ", "show ", "picture ", "sound ", "track ", "fade ", "title "};
    while (text.size() < 4096)
        text += words[random() % 7];
    text.resize(4095); // one NUL more makes 4096 data bytes
    xCreateNewFile packet(text);
    ASSERT_TRUE(packet.Compress());
    const uint32_t compressed = packet.PayloadLength() - 2;
    EXPECT_LT(compressed, 4096u);
    // The ratio is a whole-number quotient plus one: 1000 compressed bytes would give 4096 / 1000
    // + 1 = 5.
    EXPECT_EQ(packet.Compression(), 4096 / compressed + 1);
    EXPECT_EQ(packet.TotalLength(), compressed + 18);
    WriteFile(dir / "packet", packet.Bytes());
    const std::string withNul = text + '\0';
    WriteFile(dir / "original", std::vector<uint8_t>(withNul.begin(), withNul.end()));
    const auto original = dir / "original";
    EXPECT_EQ(CheckWithPython(dir / "packet", &original), "ok");
    // A second call leaves the packet as it is.
    const auto before = packet.Bytes();
    EXPECT_FALSE(packet.Compress());
    EXPECT_EQ(packet.Bytes(), before);
}

TEST(Packet, SizeRulesOfCompression)
{
    // 1023 data bytes are never compressed, 1024 are.
    xCreateNewFile small(std::string(1022, 'a'));
    EXPECT_FALSE(small.Compress());
    EXPECT_EQ(small.Compression(), 0);
    xCreateNewFile edge(std::string(1023, 'a'));
    EXPECT_TRUE(edge.Compress());
    EXPECT_GT(edge.Compression(), 1);

    // 64 KiB of zeros shrink more than 255 times: zlib succeeded, the packet stays plain.
    xPacket zeros;
    zeros.InitHeader(true);
    // The two extra bytes leave room for the payload CRC, which is part of the payload length.
    std::vector<uint8_t> data(65536 + 2, 0);
    zeros.SetPayload(data.data(), data.size());
    zeros.SetTotalLength(uint32_t(16 + data.size()));
    // Must follow the length setters, since the header CRC covers both length fields.
    zeros.SetHeaderCrc();
    zeros.SetPayloadCrc();
    const auto plain = zeros.Bytes();
    // True although nothing changed, unlike the refusals above. The ratio has one byte: 100
    // compressed bytes would need 65536 / 100 + 1 = 656.
    EXPECT_TRUE(zeros.Compress());
    EXPECT_EQ(zeros.Compression(), 0);
    EXPECT_EQ(zeros.Bytes(), plain);

    // Random bytes grow a little and still go compressed with ratio 1.
    std::mt19937 random(9);
    xPacket raw;
    raw.InitHeader(true);
    std::vector<uint8_t> bytes(4098);
    for (auto& b : bytes)
        b = uint8_t(random());
    raw.SetPayload(bytes.data(), bytes.size());
    raw.SetTotalLength(uint32_t(16 + bytes.size()));
    raw.SetHeaderCrc();
    raw.SetPayloadCrc();
    EXPECT_TRUE(raw.Compress());
    // The output is longer than the 4096 data bytes, so the quotient is 0 and the ratio 1. That
    // keeps it apart from 0, which marks a plain packet.
    EXPECT_EQ(raw.Compression(), 1);
    EXPECT_GT(raw.PayloadLength(), 4098u);
    // Compress changed the lengths and the ratio, so the header CRC must have been computed anew.
    EXPECT_EQ(LoadLe16(&raw.Bytes()[14]), ComputeCrc16(raw.Bytes().data(), 14));
}

} // namespace
} // namespace vistrel
