/*
 * Checks the choice of the default television norm: the table from language id to norm, the
 * reading of ids from locale names, and the keeping of the answer in the norm bits of
 * Settings().Flags3. The tests of GetDefaultTVNorm share that settings word, so they set it before
 * they ask, and a SystemLanguageScope fixes the system language they see.
 */
#include "media/helpers/TVNorm.h"

#include "engine/core/ProgramSettings.h"
#include "engine/testing/SystemLanguageScope.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace vistrel {
namespace {

using vistrel::testing::SystemLanguageScope;

struct NormCase {
    uint16_t languageId;
    int32_t norm;
};
// The table of the default norm, in its search order.
const NormCase kTable[] = {
    { 1031, kTVNormPAL }, { 1033, kTVNormNTSC }, { 2057, kTVNormPAL }, { 1036, kTVNormPAL },
    { 1043, kTVNormPAL }, { 1040, kTVNormPAL },  { 1041, kTVNormNTSC }, { 1045, kTVNormPAL },
    { 3082, kTVNormPAL }, { 1053, kTVNormPAL },
};

TEST(TVNorm, TableOfLanguages)
{
    for (const NormCase& c : kTable)
        EXPECT_EQ(TVNormForLanguage(c.languageId), c.norm) << c.languageId;
    // 1049 is the id that ru_RU gives below, a language the table leaves out, and 0 is what a
    // locale without a language yields. The fallback to PAL belongs to GetDefaultTVNorm, not to
    // this lookup.
    EXPECT_FALSE(TVNormForLanguage(1049).has_value());
    EXPECT_FALSE(TVNormForLanguage(0).has_value());
}

TEST(TVNorm, LocaleNamesGiveLanguageIds)
{
    EXPECT_EQ(LanguageIdForLocale("de_DE.UTF-8"), 1031);
    EXPECT_EQ(LanguageIdForLocale("en_US.UTF-8"), 1033);
    EXPECT_EQ(LanguageIdForLocale("en_GB"), 2057);
    EXPECT_EQ(LanguageIdForLocale("ja_JP.eucJP"), 1041);
    EXPECT_EQ(LanguageIdForLocale("es_ES@euro"), 3082);
    EXPECT_EQ(LanguageIdForLocale("ru_RU.UTF-8"), 1049);
    EXPECT_EQ(LanguageIdForLocale("C.UTF-8"), 0);
    EXPECT_EQ(LanguageIdForLocale(""), 0);
    EXPECT_EQ(LanguageIdForLocale(nullptr), 0);
}

TEST(TVNorm, JapaneseSystemGivesNtscAndCachesIt)
{
    SystemLanguageScope scope("ja_JP.UTF-8");
    Settings().Flags3 = 0;
    EXPECT_EQ(GetDefaultTVNorm(), kTVNormNTSC);
    EXPECT_EQ(Settings().Flags3 & (kFlags3PAL | kFlags3NTSC), kFlags3NTSC);
    // Answered from the cache now, whatever the system says.
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(GetDefaultTVNorm(), kTVNormNTSC);
}

TEST(TVNorm, UnknownLanguageGivesPalWithoutCaching)
{
    SystemLanguageScope scope("ru_RU.UTF-8");
    // The word starts non-zero so that the check below proves it was left as it was, not merely
    // empty.
    Settings().Flags3 = 0x4;
    EXPECT_EQ(GetDefaultTVNorm(), kTVNormPAL);
    EXPECT_EQ(Settings().Flags3, 0x4);
}

TEST(TVNorm, CachedPalWins)
{
    SystemLanguageScope scope("en_US.UTF-8");
    Settings().Flags3 = kFlags3PAL;
    EXPECT_EQ(GetDefaultTVNorm(), kTVNormPAL);
    // Clearing the word drops the cached answer: the same en_US scope now gives NTSC.
    Settings().Flags3 = 0;
    EXPECT_EQ(GetDefaultTVNorm(), kTVNormNTSC);
    EXPECT_EQ(Settings().Flags3, kFlags3NTSC);
}

} // namespace
} // namespace vistrel
