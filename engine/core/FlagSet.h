#pragma once
// A set of 128 flags passed by value: the effect switches of a track, the
// effect and curve switches of an object (bit n is effect parameter key n),
// and the key sets of the engine state.

#include <cstdint>

namespace vistrel {

/// 20 bytes, laid out as stored: a signed word count (always 4) and four
/// 32-bit words holding bits 0 to 127; bit n lies in word n / 32 at position
/// n % 32. Needs no clean-up. A new set is empty.
/// Thread: any; a set is a plain value.
class CFlagSet {
public:
    static constexpr int32_t kWordCount = 4;

    /// Count 4 and the four words in this order; Init(0, 0, 0, 0) is empty.
    void Init(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);
    /// Count 4, every word 0, then word `wordIndex` set to `wordValue`
    /// (an index outside 0 to 3 leaves the set empty).
    void InitBit(uint32_t wordValue, int wordIndex);
    /// Sets bit `n`; a bit outside 0 to 127 is ignored.
    void SetBit(int n);
    /// ORs `other` into this set, word by word; gives this set.
    CFlagSet& Set(const CFlagSet& other);
    CFlagSet& Or(const CFlagSet& other);
    /// ANDs `other` into this set, word by word; gives this set.
    CFlagSet& And(const CFlagSet& other);
    /// A new set with every word of this one inverted.
    CFlagSet Not() const;
    /// Clears in this set every bit of `other`; gives this set.
    CFlagSet& Clear(const CFlagSet& other);
    /// 1 when the sets share at least one bit, else 0.
    int Intersects(const CFlagSet& other) const;
    /// 1 when all words are equal, else 0.
    int Equals(const CFlagSet& other) const;
    /// Word `n`, or 0 when `n` is not below the count (or negative).
    uint32_t GetWord(int n) const;
    /// The word count as stored (4 for every set built here).
    int32_t GetCount() const { return m_count; }

private:
    // The loops cover the stored count, bounded by the words there are, so
    // that a count read from a damaged file cannot reach past the set.
    int UsedWords() const;

    int32_t m_count = kWordCount;
    uint32_t m_words[kWordCount] = {};
};

static_assert(sizeof(CFlagSet) == 20);

} // namespace vistrel
