#pragma once
// The scrambled form in which the FTP site list keeps a saved password in
// the program's ini file: hex pairs, the first one a seed byte (masked),
// each further one a byte of the password mixed with the next value of a
// small generator started from that seed. Scrambling keeps the password
// from being read at a glance in the file; it is no encryption: whoever
// has this code can restore it.
//
// Thread: any; allocates the texts it returns, nothing else.

#include <cstdint>
#include <optional>
#include <string>

namespace vistrel {

class CScrambledText {
public:
    /// The scrambled form of `plain` with a fresh random seed byte:
    /// 2 × (bytes + 1) upper-case hex digits; empty for an empty text.
    static std::string Scramble(const std::string& plain);
    /// The same with the seed byte given (tests).
    static std::string Scramble(const std::string& plain, int8_t seed);
    /// The password a scrambled text holds; nothing for an empty text or
    /// one with a pair that is no hex number.
    static std::optional<std::string> Restore(const std::string& scrambled);
    /// Pair `n` of `text` (characters 2n and 2n+1, hex) as the signed byte
    /// it stands for (its value - 128); false when it cannot be read.
    static bool ReadPair(const std::string& text, size_t n, int8_t& value);
};

} // namespace vistrel
