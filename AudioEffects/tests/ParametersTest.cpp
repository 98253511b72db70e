/*
 * Checks how an effect keeps its parameters, the presets and buffers built on them, and the state
 * block that carries them to another effect. Many cases set values on a ProbeEffect, which has
 * three parameters, and read them back another way: through flags, a preset lookup or a fresh
 * effect. The state-block cases share one word layout: five header words, an index and a value for
 * each parameter, the user-data size, then the user data. Where a table row needs an effect it
 * builds its own, so no row sees values left by an earlier one.
 */
#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/EffectFactory.h"
#include "AudioEffects/Volume.h"
#include "TestEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

using namespace vistrel;
using vistrel::testing::ProbeEffect;
using vistrel::testing::Releaser;

TEST(EffectParameters, IndexPastTheEndSetsNothingButMarksTheEffectChanged)
{
    auto* e = new ProbeEffect;
    Releaser hold { e };
    ASSERT_TRUE(e->HasFlags(EFFECT_DEFAULT));
    // Valid positions are 0 to 2, so 3 is one past the end. The call still swaps EFFECT_DEFAULT
    // for EFFECT_MODIFIED, so an effect marked as modified may hold nothing but default values.
    e->SetParameterValueByIndex(3, 7.0f);
    float const defaults[3] = { 1.0f, 0.5f, 440.0f };
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(e->GetParameterValueByIndex(i), defaults[i]);
    EXPECT_FALSE(e->HasFlags(EFFECT_DEFAULT));
    EXPECT_TRUE(e->HasFlags(EFFECT_MODIFIED));
    // A failed name lookup gives an empty string, not null; a failed id lookup gives -1.
    EXPECT_STREQ(e->GetParameterName(9), "");
    EXPECT_STREQ(e->GetParameterNameByIndex(1), "mix");
    EXPECT_EQ(e->GetParameterId(3), -1);
}

TEST(EffectParameters, ClampingLandsOnTheNearerBound)
{
    struct Row {
        float value;
        bool clamp;
        float stored;
    };
    float const nan = std::numeric_limits<float>::quiet_NaN();
    // NaN fails every ordered comparison, so the bound it reaches depends on how the clamp is
    // written; it has to come out as the minimum, -10. With the clamp off, 11 is stored although
    // it lies above the maximum.
    for (Row r : { Row { 11.0f, true, 10.0f }, { -11.0f, true, -10.0f }, { nan, true, -10.0f }, { 3.5f, true, 3.5f },
             { 11.0f, false, 11.0f } }) {
        ProbeEffect e;
        e.SetParameterValue(0, r.value, false, r.clamp);
        EXPECT_EQ(e.GetParameterValue(0), r.stored) << r.value << " clamp " << r.clamp;
    }
}

TEST(EffectParameters, PresetNamesAreCutToTwentyNineCharactersAndDots)
{
    struct Row {
        std::string name;
        std::string stored;
    };
    std::string const forty = "Forty characters of preset name, exactly";
    ASSERT_EQ(forty.size(), 40u);
    // A name of 32 characters is kept whole. With one more, 29 characters plus three dots bring it
    // back to 32, so the 33-letter name loses its last four letters.
    for (const Row& r : { Row { forty, forty.substr(0, 29) + "..." },
             Row { std::string(32, 'x'), std::string(32, 'x') }, Row { std::string(33, 'y'), std::string(29, 'y') + "..." },
             Row { "", "" } }) {
        AudioEffectPreset* p = CreatePreset(r.name.c_str(), nullptr, 0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::string(p->name), r.stored);
        EXPECT_EQ(p->values, nullptr);
        DeletePreset(p);
    }
}

TEST(EffectParameters, PresetValuesMatchWithinTheTolerance)
{
    struct Row {
        float stored;
        float current;
        bool match;
    };
    // A difference of 0.0000005 matches both near 0 and near 1, while about 0.0000011 near 1 is
    // already too much. The last row would wrongly match if the comparison dropped the sign.
    for (Row r : { Row { 0.0000005f, 0.0f, true }, { 0.000002f, 0.0f, false }, { 1.0000011f, 1.0f, false },
             { 1.0000005f, 1.0f, true }, { -5.0f, -5.0f, true }, { 5.0f, -5.0f, false } }) {
        ProbeEffect e;
        e.SetParameterValue(0, r.current, false);
        float values[1] = { r.stored };
        e.AddPresetValues("one", values, 1);
        // Starts at 7 so that the -1 expected without a match must have been written by the call.
        int32_t index = 7;
        EXPECT_EQ(e.FindMatchingPreset(1, &index) != nullptr, r.match) << r.stored << " vs " << r.current;
        EXPECT_EQ(index, r.match ? 0 : -1);
    }
}

TEST(EffectParameters, DisplayNamesComeFromTheStringTableOrFallBack)
{
    struct Row {
        int32_t type;
        int32_t index;
        const char* stored;
        const char* shown;
    };
    // Index 9 of type 101 and the type 122 row show the stored name as the fallback. Type 200 goes
    // by the stored name, not the index: index 0 gives two texts for two names, and buzz_hiss_1
    // gets spaces and capitals.
    for (Row r : { Row { 101, 1, "eq one", "Voice pitch emphasis strong" }, { 101, 9, "stored", "stored" },
             { 101, 0, "x", "None" }, { 171, 6, "x", "Mono" }, { 85, 3, "x", "Leveler voice hard" },
             { 201, 4, "x", "Very strong" }, { 200, 5, "buzz_hiss_1", "Buzz Hiss 1" },
             { 200, 0, "None", "None" }, { 200, 0, "Unknown print", "Unknown print" }, { 122, 1, "kept", "kept" } }) {
        char out[32] = {};
        GetPresetDisplayName(r.type, r.index, r.stored, out);
        EXPECT_STREQ(out, r.shown) << r.type << "/" << r.index;
    }
    // The stored name of 32 characters still fits the 32-byte output.
    char out[32];
    // This buffer starts uninitialised, so the check below also needs the terminator to be
    // written. It takes the last of the 32 bytes, and the 32nd z is dropped.
    GetPresetDisplayName(3, 0, std::string(32, 'z').c_str(), out);
    EXPECT_EQ(std::string(out), std::string(31, 'z'));
}

TEST(EffectParameters, LocalizedNameIsPresetZeroTextOrTypeName)
{
    ProbeEffect eq(101), plain(3);
    EXPECT_STREQ(eq.GetLocalizedName(), "None");
    EXPECT_STREQ(plain.GetLocalizedName(), "no effect");
}

TEST(EffectParameters, PresetSaveAndApplyRoundTrip)
{
    ProbeEffect e;
    e.SetParameterValue(0, -3.25f);
    e.SetParameterValue(1, 0.125f);
    e.SetParameterValue(2, 8000.0f);
    float current[3] = { e.GetParameterValue(0), e.GetParameterValue(1), e.GetParameterValue(2) };
    float neutral[3] = { 0.0f, 0.0f, 20.0f };
    e.AddPreset("neutral", neutral);
    e.AddPreset("mine", current);
    // The new preset goes in after index 0, not before it: the order becomes neutral, between,
    // mine, and mine moves from index 1 to 2.
    e.InsertPreset(0, "between", neutral);
    EXPECT_EQ(e.GetPresetCount(), 3);
    // The effect itself remembers where the walk stands, so GetFirstPresetName has to come first;
    // an empty string ends the walk.
    EXPECT_STREQ(e.GetFirstPresetName(), "neutral");
    EXPECT_STREQ(e.GetNextPresetName(), "between");
    EXPECT_STREQ(e.GetNextPresetName(), "mine");
    EXPECT_STREQ(e.GetNextPresetName(), "");
    int32_t index = -1;
    // No preset has been applied yet, so the name can only come from comparing the current values
    // with the stored ones.
    EXPECT_STREQ(e.GetCurrentPresetName(&index), "mine");
    EXPECT_EQ(index, 2);

    e.ApplyPreset(0);
    EXPECT_EQ(e.GetParameterValue(2), 20.0f);
    EXPECT_TRUE(e.HasFlags(EFFECT_WAS_RESETED));
    EXPECT_FALSE(e.HasFlags(EFFECT_MODIFIED));
    // The presets neutral and between hold equal values; the one at the lower index is reported.
    EXPECT_STREQ(e.GetCurrentPresetName(&index), "neutral");
    e.ApplyPreset(2);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(e.GetParameterValue(i), current[i]);
    e.ApplyPreset(1);
    // Parameter 2 is now 20, not its initial 440, so EFFECT_DEFAULT does not prove that the values
    // are the initial ones.
    EXPECT_TRUE(e.HasFlags(EFFECT_DEFAULT));
    e.ApplyPreset(5); // no such preset: nothing
    EXPECT_EQ(e.GetParameterValue(2), 20.0f);
}

TEST(EffectParameters, ParameterBuffersKeepDefaultsAndCountUses)
{
    ProbeEffect e;
    float const defaults[4] = { 1, 2, 3, 4 };
    ASSERT_EQ(e.AddParameterBuffer(7, "curve", 4, defaults), 0);
    // The id is taken, so this add fails and the first buffer stays: its size is still four
    // floats, 16 bytes, not 8.
    EXPECT_EQ(e.AddParameterBuffer(7, "again", 2, nullptr), AFX_ERR_FAILED);
    EXPECT_EQ(e.GetParameterBufferSize(7), 16);
    EXPECT_EQ(e.GetParameterBufferSize(8), -1);
    // Being set means holding the defaults here: true right after the add, false once SetData has
    // stored other values.
    EXPECT_TRUE(e.IsParameterBufferSet(7));
    EXPECT_EQ(e.GetParameterBufferData(7, 17), nullptr);
    CAudioParameterBuffer* b = e.FindParameterBuffer(7);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->useCount, 1);
    float const changed[4] = { 0, 0, 0, 0 };
    // The length is cut from 100 to the buffer's 16 bytes; otherwise the copy would run past the
    // end of both arrays.
    EXPECT_EQ(b->SetData(changed, 100), 16);
    EXPECT_FALSE(e.IsParameterBufferSet(7));
    e.Reset();
    EXPECT_EQ(b->GetFloat(3), 4.0f);
    EXPECT_EQ(b->GetFloat(4), 0.0f);
    // The count stops at 0, so one DropUse too many does not make it negative.
    EXPECT_EQ(b->DropUse(), 0);
    EXPECT_EQ(b->DropUse(), 0);
}

TEST(EffectStateBlock, FreshEffectOfTheSameTypeTakesEveryParameter)
{
    std::mt19937 random(26);
    for (int round = 0; round < 20; ++round) {
        ProbeEffect source(150, FXSW_BYPASS);
        float lo, hi, def;
        for (int32_t i = 0; i < 3; ++i) {
            source.GetParameterInfo(i, &lo, &hi, &def);
            source.SetParameterValue(i, std::uniform_real_distribution<float>(lo, hi)(random));
        }
        source.userData = { 'a', 'b', 'c', 'd', 'e' };
        int32_t words = 0;
        const uint32_t* block = source.GetStateBlock(&words);
        // Three pairs take 6 words, and the five bytes of user data round up to 2 words.
        ASSERT_EQ(words, 5 + 6 + 1 + 2);
        std::vector<uint32_t> kept(block, block + words);

        ProbeEffect fresh(150);
        EXPECT_EQ(fresh.SetStateBlock(kept.data(), words), 0);
        for (int32_t i = 0; i < 3; ++i) {
            fresh.GetParameterInfo(i, &lo, &hi, &def);
            // The words carry (max-min)/2^31; the value itself is a float,
            // so one unit in its last place is the other part of the bound.
            float const v = source.GetParameterValue(i);
            double const ulp = std::nextafter(std::fabs(v), INFINITY) - std::fabs(v);
            EXPECT_NEAR(fresh.GetParameterValue(i), v, (hi - lo) / 2147483648.0 + ulp) << "parameter " << i;
        }
        EXPECT_EQ(fresh.GetSwitchWord(), FXSW_BYPASS);
        EXPECT_EQ(fresh.userData, source.userData);
    }
}

TEST(EffectStateBlock, VolumeBlockRestoresDecibelsExactly)
{
    CAudioEffect* a = CreateAudioEffect(192);
    CAudioEffect* b = CreateAudioEffect(192);
    Releaser ha { a }, hb { b };
    a->SetParameterValue(kVolumeLeftDb, -50.0f);
    a->SetParameterValue(kVolumeRightDb, 12.0f);
    int32_t words = 0;
    const uint32_t* block = a->GetStateBlock(&words);
    // Word 6 is the first pair's value and word 8 the second's. The left volume sits on its
    // minimum, -50, and scales to 0; both ends of the range survive scaling without rounding,
    // which is why exact equality is expected below.
    EXPECT_EQ(block[6], 0u);
    EXPECT_EQ(block[8], 0x80000000u) << "the maximum scales to 2^31";
    EXPECT_EQ(b->SetStateBlock(block, words), 0);
    EXPECT_EQ(b->GetParameterValue(kVolumeLeftDb), -50.0f);
    EXPECT_EQ(b->GetParameterValue(kVolumeRightDb), 12.0f);
}

TEST(EffectStateBlock, BlockOfAnotherTypeSetsNothing)
{
    ProbeEffect source(150);
    source.SetParameterValue(0, 9.0f);
    int32_t words = 0;
    const uint32_t* block = source.GetStateBlock(&words);
    std::vector<uint32_t> kept(block, block + words);
    ProbeEffect other(151);
    other.userData = { 'k' };
    // Word 5 (the first pair's index, 0) is then read as a user-data size.
    EXPECT_EQ(other.SetStateBlock(kept.data(), words), 0);
    // A block of another type still returns 0, so the caller cannot tell from the result that the
    // 9.0 was not taken.
    EXPECT_EQ(other.GetParameterValue(0), 1.0f);
    EXPECT_EQ(other.userData, std::vector<char> { 'k' });
    EXPECT_TRUE(other.HasFlags(EFFECT_DEFAULT));
}

TEST(EffectStateBlock, CutOrDisorderedBlocksAreRefused)
{
    ProbeEffect source(150);
    // Nine bytes need three words, so cutting only the last word loses just the ninth byte and
    // must still be refused.
    source.userData = std::vector<char>(9, 'u');
    int32_t words = 0;
    const uint32_t* block = source.GetStateBlock(&words);
    std::vector<uint32_t> kept(block, block + words);
    ProbeEffect fresh(150);
    EXPECT_EQ(fresh.SetStateBlock(nullptr, 0), AFX_ERR_NULL);
    for (int32_t cut = 0; cut < words; ++cut) {
        // Only the words that survived a cut are handed over, on the heap, so
        // that a read past them would be caught.
        std::vector<uint32_t> shortened(kept.begin(), kept.begin() + cut);
        // An empty vector may return a null pointer, which would give AFX_ERR_NULL; kept.data()
        // with a length of 0 tests the length check instead.
        EXPECT_EQ(fresh.SetStateBlock(shortened.empty() ? kept.data() : shortened.data(), cut), AFX_ERR_FAILED)
            << cut;
    }
    std::vector<uint32_t> disordered = kept;
    // Word 7 is the second pair's index and should be 1.
    disordered[7] = 2;
    EXPECT_EQ(fresh.SetStateBlock(disordered.data(), words), AFX_ERR_FAILED);
    std::vector<uint32_t> oversized = kept;
    oversized[11] = 4000; // a user-data size past the block's end
    EXPECT_EQ(fresh.SetStateBlock(oversized.data(), words), AFX_ERR_FAILED);
    EXPECT_TRUE(fresh.userData.empty());
}
