/*
 * Checks how a flag set spreads 128 bits over four 32-bit words and how its operations act on
 * them. Words and Bit build sets within one expression, and ExpectWords compares all four words,
 * so a change that spills into a neighbouring word also fails.
 */
#include "engine/core/FlagSet.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

    CFlagSet Words(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
    {
        CFlagSet set;
        set.Init(w0, w1, w2, w3);
        return set;
    }

    CFlagSet Bit(int n)
    {
        CFlagSet set;
        set.SetBit(n);
        return set;
    }

    // Checks the word count too, so each operation tested through here must leave it at 4.
    void ExpectWords(const CFlagSet& set, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
    {
        EXPECT_EQ(set.GetCount(), 4);
        EXPECT_EQ(set.GetWord(0), w0);
        EXPECT_EQ(set.GetWord(1), w1);
        EXPECT_EQ(set.GetWord(2), w2);
        EXPECT_EQ(set.GetWord(3), w3);
    }

    TEST(FlagSet, NewSetIsEmptyWithCountFour) { ExpectWords(CFlagSet {}, 0, 0, 0, 0); }

    TEST(FlagSet, SetBitPlacesBitNInWordNOver32)
    {
        struct Case {
            int bit;
            uint32_t w0, w1, w2, w3;
        };
        // Bit 37 is bit 5 of word 1, as 37 = 32 + 5, so that word reads 1 << 5 = 32. Bits 128 and
        // -1 lie just outside 0 to 127 and must leave the set empty.
        const Case cases[] = {
            { 0, 1, 0, 0, 0 },
            { 31, 0x80000000u, 0, 0, 0 },
            { 32, 0, 1, 0, 0 },
            { 37, 0, 32, 0, 0 },
            { 127, 0, 0, 0, 0x80000000u },
            { 128, 0, 0, 0, 0 },
            { -1, 0, 0, 0, 0 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.bit);
            ExpectWords(Bit(c.bit), c.w0, c.w1, c.w2, c.w3);
        }
        EXPECT_EQ(Bit(37).GetWord(4), 0u);
        EXPECT_EQ(Bit(37).GetWord(-1), 0u);
    }

    TEST(FlagSet, InitBitSetsOneWordOnly)
    {
        CFlagSet set = Words(1, 2, 3, 4);
        // InitBit drops the old contents before it sets its word. With word index 4, which is out
        // of range, the clearing still happens and nothing is set.
        set.InitBit(0xF0, 2);
        ExpectWords(set, 0, 0, 0xF0, 0);
        set.InitBit(0xF0, 4);
        ExpectWords(set, 0, 0, 0, 0);
    }

    TEST(FlagSet, SetAndAndCombineWordByWord)
    {
        CFlagSet set = Words(0x1, 0x2, 0x4, 0x8);
        EXPECT_EQ(&set.Set(Words(0x10, 0x2, 0, 0x80000000u)), &set);
        ExpectWords(set, 0x11, 0x2, 0x4, 0x80000008u);
        EXPECT_EQ(&set.And(Words(0x10, 0, 0x4, 0xFFFFFFFFu)), &set);
        ExpectWords(set, 0x10, 0, 0x4, 0x80000008u);
    }

    TEST(FlagSet, SetsSharingOnlyBit127IntersectAndClearRemovesOnlyIt)
    {
        CFlagSet set = Words(0xFFFFFFFFu, 0x5, 0, 0xFFFFFFFFu);
        CFlagSet const top = Bit(127);
        // Word 0 holds 1 and 2, which share no bit, so the hit comes from word 3 alone. The result
        // is 1, not the masked word 0x80000000.
        EXPECT_EQ(Words(0x1, 0, 0, 0x80000000u).Intersects(Words(0x2, 0, 0, 0x80000000u)), 1);
        EXPECT_EQ(set.Intersects(top), 1);
        EXPECT_EQ(Bit(3).Intersects(Bit(4)), 0);
        set.Clear(top);
        ExpectWords(set, 0xFFFFFFFFu, 0x5, 0, 0x7FFFFFFFu);
        EXPECT_EQ(set.Intersects(top), 0);
    }

    TEST(FlagSet, NotInvertsEveryWordAndDiffersFromTheSet)
    {
        CFlagSet const empty;
        ExpectWords(empty.Not(), 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
        CFlagSet const set = Words(0x1, 0, 0xF0F0F0F0u, 0);
        ExpectWords(set.Not(), 0xFFFFFFFEu, 0xFFFFFFFFu, 0x0F0F0F0Fu, 0xFFFFFFFFu);
        EXPECT_EQ(set.Equals(set.Not()), 0);
        EXPECT_EQ(set.Equals(set.Not().Not()), 1);
        // Bit 100 is bit 4 of word 3, as 100 = 3 * 32 + 4.
        EXPECT_EQ(Bit(100).Equals(Words(0, 0, 0, 1u << 4)), 1);
    }

} // namespace
} // namespace vistrel
