/*
 * Turns a text into hex pairs and back by XOR with a byte stream that the seed alone determines.
 * Scramble writes the masked seed first and then one pair per byte; Restore unmasks the seed,
 * starts an equal generator and applies the same XOR, which undoes it. Both sides must draw
 * exactly one generator byte per text byte, in order, or everything after the slip comes out
 * wrong.
 */
#include "explorer/ScrambledText.h"

#include "platform/Text.h"

#include <cstdio>
#include <random>

namespace vistrel {

namespace {

    // The one-byte mask of the seed pair. Saved texts depend on it and on
    // the generator below: neither may change.
    constexpr uint8_t kSeedMask = 0xA5;

    // A small linear congruential generator; its own, so that a text
    // scrambled by one build restores in every other.
    class PairGenerator {
    public:
        explicit PairGenerator(uint32_t seed)
            : m_state(seed)
        {
        }
        uint8_t NextByte()
        {
            // Unsigned arithmetic, so the product wraps modulo 2^32 as the sequence requires.
            m_state = m_state * 1103515245u + 12345u;
            return uint8_t((m_state >> 16) & 0xFF);
        }

    private:
        uint32_t m_state;
    };

    void AppendPair(std::string& out, int8_t value)
    {
        // Two digits and the terminator. The shift by 128 maps -128..127 to 0..255, so the value
        // never needs a third digit: -128 gives "00", 0 gives "80".
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", unsigned(int(value) + 128));
        out += pair;
    }

} // namespace

std::string CScrambledText::Scramble(const std::string& plain)
{
    if (plain.empty())
        return {};
    std::random_device device;
    return Scramble(plain, int8_t(uint8_t(device() & 0xFF)));
}

std::string CScrambledText::Scramble(const std::string& plain, int8_t seed)
{
    if (plain.empty())
        return {};
    std::string out;
    out.reserve(2 * (plain.size() + 1));
    // Seed 0 becomes 0xA5, which is -91 as a signed byte, and is written as 37, "25".
    AppendPair(out, int8_t(uint8_t(seed) ^ kSeedMask));
    PairGenerator generator(uint32_t(int(seed) + 128));
    for (char c : plain)
        AppendPair(out, int8_t(uint8_t(c) ^ generator.NextByte()));
    return out;
}

bool CScrambledText::ReadPair(const std::string& text, size_t n, int8_t& value)
{
    // Both characters must exist; on failure `value` keeps what it held.
    if (2 * n + 1 >= text.size())
        return false;
    int const high = HexDigitValue(text[2 * n]);
    int const low = HexDigitValue(text[2 * n + 1]);
    if (high < 0 || low < 0)
        return false;
    value = int8_t(uint8_t(high * 16 + low - 128));
    return true;
}

std::optional<std::string> CScrambledText::Restore(const std::string& scrambled)
{
    int8_t seedPair = 0;
    if (scrambled.empty() || !ReadPair(scrambled, 0, seedPair))
        return std::nullopt;
    int8_t const seed = int8_t(uint8_t(seedPair) ^ kSeedMask);
    PairGenerator generator(uint32_t(int(seed) + 128));
    std::string plain;
    // Pair 0 was the seed. The division drops a lone last digit, and a text of the seed pair alone
    // restores to an empty text, not to nothing.
    for (size_t n = 1; n < scrambled.size() / 2; ++n) {
        int8_t pair = 0;
        if (!ReadPair(scrambled, n, pair))
            return std::nullopt;
        plain += char(uint8_t(pair) ^ generator.NextByte());
    }
    return plain;
}

} // namespace vistrel
