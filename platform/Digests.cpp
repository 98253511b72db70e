/*
 * Computes MD5 and SHA-1 digests of bytes already in memory. Md5 and Sha1 each hand Digest their
 * starting words, block function and byte order. Digest runs the whole 64-byte blocks straight
 * from the input, then the one or two blocks that PaddedTail builds, and writes the final state
 * out as bytes. All working state is local to a call, so concurrent calls do not affect each
 * other.
 */
#include "platform/Digests.h"

#include <cstring>

namespace vistrel {

namespace {

    constexpr uint32_t kMd5Sines[64] = { 0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a,
        0xa8304613, 0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e,
        0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942,
        0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
        0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244, 0x432aff97, 0xab9423a7,
        0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1, 0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
        0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391 };
    // Four amounts repeated four times in each 16-step round; all lie within the 1 to 31 that
    // Md5Rotate needs.
    constexpr int kMd5Shifts[64] = { 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9, 14, 20, 5, 9, 14,
        20, 5, 9, 14, 20, 5, 9, 14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 6, 10, 15, 21, 6,
        10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21 };

    // n must be 1 to 31: with 0 the right shift would be by the full 32 bits, which is undefined.
    uint32_t Md5Rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

    // One 64-byte block into the running state.
    void Md5Block(uint32_t state[4], const uint8_t* block)
    {
        uint32_t words[16];
        // Assembled byte by byte, lowest first, so neither the machine's byte order nor the
        // block's alignment matters: 01 02 03 04 gives 0x04030201.
        for (int i = 0; i < 16; ++i)
            words[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16
                | uint32_t(block[i * 4 + 3]) << 24;
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        // Each round of 16 steps reads every word once, in its own order: step 16 takes word 81 %
        // 16 = 1, step 17 word 86 % 16 = 6, step 32 word 101 % 16 = 5.
        for (int i = 0; i < 64; ++i) {
            uint32_t f;
            int g;
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            // The old d is kept because c overwrites it, and it may enter a only after the old a
            // has gone into the sum for b.
            uint32_t const next = d;
            d = c;
            c = b;
            b = b + Md5Rotate(a + f + kMd5Sines[i] + words[g], kMd5Shifts[i]);
            a = next;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
    }

    uint32_t Sha1Rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

    // One 64-byte block into the running state.
    void Sha1Block(uint32_t state[5], const uint8_t* block)
    {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i)
            w[i] = uint32_t(block[i * 4]) << 24 | uint32_t(block[i * 4 + 1]) << 16 | uint32_t(block[i * 4 + 2]) << 8
                | uint32_t(block[i * 4 + 3]);
        // Each word builds on four earlier ones, so the loop must run upward: w[16] comes from
        // w[13], w[8], w[2] and w[0].
        for (int i = 16; i < 80; ++i)
            w[i] = Sha1Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5a827999;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ed9eba1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8f1bbcdc;
            } else {
                f = b ^ c ^ d;
                k = 0xca62c1d6;
            }
            // Computed before the shift below, as it needs the old a and e.
            uint32_t const next = Sha1Rotate(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = Sha1Rotate(b, 30);
            b = a;
            a = next;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }

    // The tail of a message of `size` bytes whose whole blocks are done: the
    // rest, a 1 bit, zeros up to 56 bytes of a block and the length in bits
    // (64 bits, little-endian for MD5, big-endian for SHA-1). Its size (64
    // or 128) is returned.
    size_t PaddedTail(uint8_t tail[128], const uint8_t* rest, size_t restSize, size_t size, bool bigEndian)
    {
        std::memset(tail, 0, 128);
        // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
        if (restSize > 0)
            std::memcpy(tail, rest, restSize);
        tail[restSize] = 0x80;
        // The 0x80 byte and the 8 length bytes need 9 bytes: a rest of 55 just fills one block, a
        // rest of 56 needs a second.
        size_t const tailSize = restSize < 56 ? 64 : 128;
        uint64_t const bits = uint64_t(size) * 8;
        // A 3-byte message has 24 bits: the 24 lands in tail[56] for MD5 and in tail[63] for
        // SHA-1.
        for (int i = 0; i < 8; ++i)
            tail[tailSize - 8 + size_t(i)] = uint8_t(bits >> (8 * (bigEndian ? 7 - i : i)));
        return tailSize;
    }

    // Runs the blocks of `bytes` and its padded tail through `block` from
    // the starting `state`; the digest is the state's words in the hash's
    // byte order.
    template <size_t Words>
    std::array<uint8_t, Words * 4> Digest(std::string_view bytes, std::array<uint32_t, Words> state,
        void (*block)(uint32_t*, const uint8_t*), bool bigEndian)
    {
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        size_t const size = bytes.size();
        size_t done = 0;
        // The sum avoids size - 64, which would wrap for short input. A 64-byte message leaves an
        // empty rest here but still gets a padded block.
        for (; done + 64 <= size; done += 64)
            block(state.data(), data + done);
        uint8_t tail[128];
        size_t const tailSize = PaddedTail(tail, data + done, size - done, size, bigEndian);
        for (size_t at = 0; at < tailSize; at += 64)
            block(state.data(), tail + at);
        std::array<uint8_t, Words * 4> digest;
        // The word 0x67452301 comes out as 01 23 45 67 for MD5 and as 67 45 23 01 for SHA-1.
        for (size_t i = 0; i < Words; ++i)
            for (size_t j = 0; j < 4; ++j)
                digest[i * 4 + j] = uint8_t(state[i] >> (bigEndian ? 24 - 8 * j : 8 * j));
        return digest;
    }

} // namespace

std::array<uint8_t, 16> Md5(std::string_view bytes)
{
    return Digest<4>(bytes, { 0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476 }, Md5Block, false);
}

std::array<uint8_t, 20> Sha1(std::string_view bytes)
{
    return Digest<5>(bytes, { 0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0 }, Sha1Block, true);
}

} // namespace vistrel
