/*
 * Tests the word in which an effect keeps its state: the low byte holds a state number, the bits
 * above it hold flags. Setting either part must leave the other alone, and failed checks are
 * reported as text to a trace sink. StateProbe writes the word directly, and Collect gathers the
 * trace lines in s_traced.
 */
#include "AudioEffects/AudioEffectState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vistrel;

namespace {

struct StateProbe : CAudioEffectState {
    void SetWord(uint32_t w) { stateWord = w; }
};

std::vector<std::string> s_traced;

void Collect(int32_t level, int32_t, const char* text) { s_traced.push_back(std::to_string(level) + ":" + text); }

} // namespace

TEST(AudioEffectState, StateValuesOutOfRangeStoreZero)
{
    struct Row {
        uint32_t value;
        uint32_t stored;
    };
    // The value is cut to its low byte and then limited: 0x102 becomes 2, while 0x10A becomes 10,
    // which is above 9 and is stored as 0.
    for (Row r : { Row { 0, 0 }, { 2, 2 }, { 8, 8 }, { 9, 9 }, { 10, 0 }, { 0x102, 2 }, { 0x10A, 0 }, { 255, 0 } }) {
        StateProbe s;
        s.SetWord(0x2000 | 5);
        s.SetState(r.value);
        EXPECT_EQ(s.GetState(), r.stored) << r.value;
        EXPECT_EQ(s.GetStateWord() & ~0xFFu, 0x2000u) << "flags stay";
    }
}

TEST(AudioEffectState, FlagMasksIgnoreTheStateByte)
{
    StateProbe s;
    s.SetState(EFFECT_OPENED);
    EXPECT_EQ(s.SetFlags(0x2FF), 0x200u | EFFECT_OPENED);
    // SetFlags only adds bits: 0xA200 is the 0x200 of the call before plus 0x2000 and 0x8000.
    EXPECT_EQ(s.SetFlags(EFFECT_DEFAULT | EFFECT_MODIFIED), 0xA200u | EFFECT_OPENED);
    // Of 0x80FF only 0x8000 counts, so 0xA200 drops to 0x2200 and the state byte stays.
    EXPECT_EQ(s.ClearFlags(0x80FF), 0x2200u | EFFECT_OPENED);
    EXPECT_EQ(s.GetState(), EFFECT_OPENED);
}

TEST(AudioEffectState, NamesOfStatesAndFlags)
{
    struct Row {
        uint32_t value;
        const char* name;
    };
    for (Row r : { Row { 0, "EFFECT_STATE_UNKNOWN" }, { 2, "EFFECT_OPENED" }, { 7, "EFFECT_CALC_ASYNCH" },
             { 8, "EFFECT_SUSPENDED" }, { 9, "??? (this is not a known state)" }, { 0x100, "EFFECT_GLOBAL_PLAYING" },
             { 0x200, "EFFECT_LOCAL_PLAYING" }, { 0x400, "??? (this is not a known state)" },
             { 0x800, "??? (this is not a known state)" }, { 0x1000, "EFFECT_WAS_RESETED" },
             { 0x2000, "EFFECT_DEFAULT" }, { 0x4000, "EFFECT_HAS_ASYNCH_FILL_FUNC" },
             { 0x8000, "??? (this is not a known state)" } })
        EXPECT_STREQ(CAudioEffectState::StateName(r.value), r.name) << r.value;
}

TEST(AudioEffectState, ChecksDescribeOnlyFailuresAtTracedLevels)
{
    SetEffectTraceSink(&Collect);
    StateProbe s;
    s.SetState(EFFECT_OPENED);
    s.SetFlags(EFFECT_DEFAULT);
    s_traced.clear();
    EXPECT_TRUE(s.CheckFlag(EFFECT_DEFAULT, 2, false, 7));
    EXPECT_TRUE(s.CheckFlag(EFFECT_MODIFIED, 2, true, 7));
    EXPECT_TRUE(s_traced.empty());
    // With true as the third argument the check is turned round: a flag that is set makes it fail.
    EXPECT_FALSE(s.CheckFlag(EFFECT_DEFAULT, 4, true, 7));
    EXPECT_FALSE(s.CheckFlag(EFFECT_DEFAULT, 0, true, 7));
    EXPECT_TRUE(s_traced.empty()) << "levels 0 and 4 are silent";
    EXPECT_FALSE(s.CheckFlag(EFFECT_DEFAULT, 2, true, 7));
    EXPECT_FALSE(s.CheckFlag(EFFECT_GLOBAL_PLAYING, 5, false, 7));
    EXPECT_TRUE(s.CheckState(EFFECT_OPENED, 1, false, 1));
    // CheckState traces a failure at level 4 as level 3, whereas CheckFlag is silent at 4.
    EXPECT_FALSE(s.CheckState(EFFECT_CALC, 4, false, 1));
    EXPECT_FALSE(s.CheckState(EFFECT_OPENED, 2, true, 1));
    EXPECT_FALSE(s.CheckState(EFFECT_CALC, 0, false, 1));
    std::vector<std::string> const expected { "2:state flag EFFECT_DEFAULT set ",
        "5:state flag EFFECT_GLOBAL_PLAYING not set ",
        "3:actual state=EFFECT_OPENED -- required state=EFFECT_CALC ", "2:wrong state (EFFECT_OPENED) " };
    EXPECT_EQ(s_traced, expected);
    SetEffectTraceSink(nullptr);
}
