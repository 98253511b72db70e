/*
 * Combines flags word by word, reading the other set through GetWord, which gives 0 past that
 * set's count. A set with a short count therefore acts as if its missing flags were clear. Or, And
 * and Clear leave the count as it is.
 */
#include "engine/core/FlagSet.h"

#include <algorithm>

namespace vistrel {

int CFlagSet::UsedWords() const { return std::clamp(m_count, 0, kWordCount); }

void CFlagSet::Init(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
{
    m_count = kWordCount;
    m_words[0] = w0;
    m_words[1] = w1;
    m_words[2] = w2;
    m_words[3] = w3;
}

void CFlagSet::InitBit(uint32_t wordValue, int wordIndex)
{
    Init(0, 0, 0, 0);
    if (wordIndex >= 0 && wordIndex < kWordCount)
        m_words[wordIndex] = wordValue;
}

void CFlagSet::SetBit(int n)
{
    if (n < 0 || n >= 32 * kWordCount)
        return;
    CFlagSet bit;
    // For n = 37 this is word 1 with value 1 << 5 = 0x20.
    bit.InitBit(uint32_t { 1 } << (n % 32), n / 32);
    Or(bit);
}

CFlagSet& CFlagSet::Set(const CFlagSet& other) { return Or(other); }

CFlagSet& CFlagSet::Or(const CFlagSet& other)
{
    for (int i = 0; i < UsedWords(); ++i)
        m_words[i] |= other.GetWord(i);
    return *this;
}

CFlagSet& CFlagSet::And(const CFlagSet& other)
{
    for (int i = 0; i < UsedWords(); ++i)
        m_words[i] &= other.GetWord(i);
    return *this;
}

CFlagSet CFlagSet::Not() const
{
    CFlagSet inverted = *this;
    // Words past a short count still read as 0 in the result, not as all ones.
    for (int i = 0; i < UsedWords(); ++i)
        inverted.m_words[i] = ~m_words[i];
    return inverted;
}

CFlagSet& CFlagSet::Clear(const CFlagSet& other)
{
    // And(other.Not()) word by word, written out so that words missing from
    // a set with a short count clear nothing.
    for (int i = 0; i < UsedWords(); ++i)
        m_words[i] &= ~other.GetWord(i);
    return *this;
}

int CFlagSet::Intersects(const CFlagSet& other) const
{
    for (int i = 0; i < UsedWords(); ++i) {
        if (m_words[i] & other.GetWord(i))
            return 1;
    }
    return 0;
}

int CFlagSet::Equals(const CFlagSet& other) const
{
    // Covers all four words whatever the counts, so a set of count 2 equals one of count 4 whose
    // last two words are 0.
    for (int i = 0; i < kWordCount; ++i) {
        if (GetWord(i) != other.GetWord(i))
            return 0;
    }
    return 1;
}

uint32_t CFlagSet::GetWord(int n) const
{
    if (n < 0 || n >= UsedWords())
        return 0;
    return m_words[n];
}

} // namespace vistrel
