// The scrambled form of saved FTP passwords: it restores to the password
// for every seed, differs with the seed, never shows the password and
// refuses texts that are no hex pairs.

#include "explorer/ScrambledText.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

TEST(ScrambledText, EverySeedRestoresThePasswordWhichNeverShows)
{
    std::string const password = "Tr0ub4dor&3 \xC3\xA9t\xC3\xA9";
    for (int seed = -128; seed < 128; ++seed) {
        std::string const scrambled = CScrambledText::Scramble(password, int8_t(seed));
        ASSERT_EQ(scrambled.size(), 2 * (password.size() + 1)) << seed;
        EXPECT_EQ(scrambled.find_first_not_of("0123456789ABCDEF"), std::string::npos) << seed;
        EXPECT_EQ(scrambled.find("Tr0ub"), std::string::npos);
        EXPECT_EQ(CScrambledText::Restore(scrambled), password) << seed;
    }
    // Past the seed pair too, another seed gives other pairs.
    EXPECT_NE(CScrambledText::Scramble(password, 1).substr(2), CScrambledText::Scramble(password, 2).substr(2));
    EXPECT_EQ(CScrambledText::Restore(CScrambledText::Scramble(password)), password);
}

TEST(ScrambledText, EmptyAndDamagedTexts)
{
    EXPECT_EQ(CScrambledText::Scramble(""), "");
    EXPECT_EQ(CScrambledText::Scramble("", 5), "");
    EXPECT_FALSE(CScrambledText::Restore(""));
    std::string damaged = CScrambledText::Scramble("secret", 7);
    damaged[4] = 'G';
    EXPECT_FALSE(CScrambledText::Restore(damaged));
    int8_t value = 0;
    EXPECT_TRUE(CScrambledText::ReadPair("00FF", 0, value));
    EXPECT_EQ(value, -128);
    EXPECT_TRUE(CScrambledText::ReadPair("00FF", 1, value));
    EXPECT_EQ(value, 127);
    EXPECT_FALSE(CScrambledText::ReadPair("00F", 1, value));
}

} // namespace
} // namespace vistrel
