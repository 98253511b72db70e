#include "platform/Digests.h"
#include "platform/sound/SoundDevices.h"

#include "platform/testing/TestMain.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using vistrel::testing::TempDir;

template <size_t N> std::string Hex(const std::array<uint8_t, N>& digest)
{
    std::string text;
    for (uint8_t b : digest) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
    }
    return text;
}

// The digests are md5sum's and sha1sum's, for lengths around the 64-byte
// blocks and the 56 bytes after which the length needs a block of its own.
TEST(Digests, DigestsAreThoseOfMd5sumAndSha1sum)
{
    ASSERT_TRUE(vistrel::testing::HaveProgram("md5sum")) << "md5sum is needed (coreutils)";
    TempDir dir;
    for (size_t length : { 0, 1, 3, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000 }) {
        std::string bytes;
        for (size_t i = 0; i < length; ++i)
            bytes += char((i * 131 + length) & 0xFF);
        const std::string file = (dir / ("bytes" + std::to_string(length))).string();
        std::ofstream(file, std::ios::binary) << bytes;
        std::string theirs;
        ASSERT_EQ(vistrel::testing::RunProgram({ "md5sum", file }, &theirs), 0);
        EXPECT_EQ(Hex(vistrel::Md5(bytes)), theirs.substr(0, 32)) << length << " bytes";
        ASSERT_EQ(vistrel::testing::RunProgram({ "sha1sum", file }, &theirs), 0);
        EXPECT_EQ(Hex(vistrel::Sha1(bytes)), theirs.substr(0, 40)) << length << " bytes";
    }
}

// A device's key is the one it had when Qt made the digest, so that the
// device chosen in a user's settings is found again.
TEST(Digests, DeviceKeysAreUnchanged)
{
    for (const char* name : { "default", "Null Output", "hw:CARD=PCH,DEV=0", "" }) {
        const QByteArray d = QCryptographicHash::hash(QByteArray(name), QCryptographicHash::Md5);
        const auto* b = reinterpret_cast<const uint8_t*>(d.constData());
        const win::GUID guid = vistrel::sound::SoundDeviceGuid(name);
        EXPECT_EQ(guid.Data1, uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24)
            << name;
        EXPECT_EQ(guid.Data2, uint16_t(b[4] | b[5] << 8)) << name;
        EXPECT_EQ(guid.Data3, uint16_t(b[6] | b[7] << 8)) << name;
        EXPECT_TRUE(std::equal(b + 8, b + 16, guid.Data4)) << name;
    }
}

} // namespace
