#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/EffectFactory.h"
#include "SlotEffectHelpers.h"
#include "TestEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace vistrel;
using vistrel::testing::ProbeEffect;

namespace {

// The creation ids of the factory table; those whose classes are built
// here create an effect now, the others answer null as any id without a
// class does until their effects arrive.
std::set<int32_t> const kBuilt { 1, 3, 22, 23, 24, 25, 26, 27, 28, 29, 30, 43, 44, 45, 46, 47, 48, 49, 50, 51, 53, 55, 61,
    62, 63, 64, 65, 66, 67, 81, 84, 85, 86, 87, 88, 101, 121, 122, 123, 124, 125, 126, 127, 171, 172, 190, 191, 192,
    203 };
// The type a creation id's effect reports: 25-30 make the reverb of 24,
// 85-88 the compressor of 84, each on another start preset.
int32_t ReportedType(int32_t id)
{
    if (id >= 25 && id <= 30)
        return 24;
    if (id >= 85 && id <= 88)
        return 84;
    return id;
}

std::map<int32_t, std::string> const kNames { { 0, "Audio Effect" }, { 1, "Audio Effect Chain" }, { 3, "no effect" },
    { 23, "dark reverb" }, { 30, "Metallic" }, { 41, "Echo/Delay Effect" }, { 42, "Echo with Feedback" },
    { 47, "1/8 delay" }, { 54, "MultiTap" }, { 83, "Synchrones Gate" }, { 88, "leveler" }, { 92, "limiter max" },
    { 95, "gate" }, { 101, "graph EQ" }, { 127, "high boost" }, { 172, "karaoke" }, { 191, "Object Volume" },
    { 200, "Denoiser" }, { 202, "FFT Filter" }, { 203, "Denoiser/Dehisser/FFT Filter" } };

std::set<int32_t> const kNamed { 0, 1, 3, 22, 23, 24, 25, 26, 27, 28, 29, 30, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50,
    51, 52, 53, 54, 55, 61, 62, 63, 64, 65, 66, 67, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 101,
    121, 122, 123, 124, 125, 126, 127, 171, 172, 190, 191, 200, 201, 202, 203 };

} // namespace

TEST(EffectFactory, TableOverEveryIdOfAByte)
{
    for (int32_t id = 0; id < 256; ++id) {
        CAudioEffect* e = CreateAudioEffect(id);
        EXPECT_EQ(IsCreatableEffectId(id), e != nullptr) << id;
        if (kBuilt.count(id)) {
            ASSERT_NE(e, nullptr) << id;
            EXPECT_EQ(e->GetTypeId(), ReportedType(id));
            EXPECT_STREQ(e->GetName(), GetEffectTypeName(ReportedType(id)));
            EXPECT_EQ(e->GetRefCount(), 1);
            EXPECT_FALSE(e->IsModified(false, true)) << id;
            e->Release();
        } else {
            EXPECT_EQ(e, nullptr) << id;
        }
        if (!kNamed.count(id)) {
            EXPECT_STREQ(GetEffectTypeName(id), "unknown Effect ID") << id;
        } else {
            EXPECT_STRNE(GetEffectTypeName(id), "unknown Effect ID") << id;
        }
    }
    for (const auto& [id, name] : kNames)
        EXPECT_EQ(GetEffectTypeName(id), name);
    EXPECT_STREQ(GetEffectTypeName(2), "unknown Effect ID");
    EXPECT_STREQ(GetEffectTypeName(-1), "unknown Effect ID");
}

TEST(EffectFactory, ChainsFromIdListsSkipWhatCreatesNothing)
{
    int32_t const ids[] = { 192, 3, 0, 200, 1 };
    CAudioEffChain* chain = CreateEffectChainFromIds(ids, 5);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->GetMemberCount(), 3);
    chain->Release();
    EXPECT_EQ(CreateEffectChainFromIds(nullptr, 3), nullptr);
    EXPECT_EQ(CreateEffectChainFromIds(ids, 0), nullptr);
}

TEST(EffectFactory, GroupsMatchTheirRanges)
{
    struct Row {
        int32_t type;
        int32_t asked;
        bool match;
    };
    for (Row r : { Row { 58, 20, true }, { 58, 40, true }, { 58, 21, false }, { 22, 21, true }, { 38, 21, true },
             { 39, 21, false }, { 140, 140, true }, { 169, 140, true }, { 61, 60, true }, { 98, 80, true },
             { 101, 100, true }, { 138, 120, true }, { 139, 120, false }, { 188, 170, true }, { 212, 211, true },
             { 211, 211, false }, { 229, 221, true }, { 5, 0, true }, { 5, 4, true }, { 192, 192, true },
             { 192, 190, false }, { 20, 20, false } }) {
        ProbeEffect e(r.type);
        EXPECT_EQ(MatchesTypeOrGroup(&e, r.asked, 0) == &e, r.match) << r.type << " in " << r.asked;
        EXPECT_EQ(e.FindFirst(r.asked, 0) == &e, r.match);
    }
    ProbeEffect hidden(58, 0, FXF_HIDDEN);
    EXPECT_EQ(MatchesTypeOrGroup(&hidden, 40, 0), &hidden);
    EXPECT_EQ(MatchesTypeOrGroup(&hidden, 40, kFindSkipHidden), nullptr);
}

TEST(EffectFactory, ProcessingWeightsAndSemitones)
{
    struct Row {
        int32_t type;
        int32_t weight;
    };
    for (Row r : { Row { 22, 5 }, { 58, 5 }, { 40, 0 }, { 61, 3 }, { 88, 3 }, { 101, 3 }, { 127, 3 }, { 172, 3 },
             { 215, 3 }, { 225, 3 }, { 203, 10 }, { 192, 0 }, { 1, 0 } })
        EXPECT_EQ(ProcessingWeightOf(r.type), r.weight) << r.type;
    EXPECT_NEAR(RatioToSemitones(2.0), 12.0, 1e-5);
    EXPECT_NEAR(RatioToSemitones(0.5), -12.0, 1e-5);
}

// Every effect the factory makes for a slot, at its start and at each of its
// presets, on an impulse (a click on the left, a softer one of the other
// sign on the right, half a second in): an effect whose preset is not
// "None" changes the sound; without presets the class's own settings say
// whether it does. Bypassed, each gives the input back.
TEST(EffectFactory, EveryTypeAndPresetOnAnImpulse)
{
    using vistrel::testing::RunInPlace;
    std::vector<const char*> const reverb { "None", "Medium", "Long", "Short", "Huge", "Dark", "Metallic" };
    std::vector<const char*> const compressor { "None", "Normal", "Hard", "Soft", "Leveler", "Leveler Hard",
        "Limiter" };
    std::vector<const char*> const graphEq { "None", "Loudness", "Hifi", "Air", "Max Bass", "Super Woofer",
        "Phone", "Heavy", "Voice Only", "Bass Only", "Bass Res", "Bass Smooth", "Treble", "Mid Suppress",
        "Mid Boost" };
    // The last two presets have no names; they play the stereo image mono.
    std::vector<const char*> const enhancer { "None", "Wide", "Narrow", "Left loud", "Right loud",
        "Left quiet", "Right quiet", "Mono", "Karaoke", "Side signal left", "Side signal right", "", "" };
    struct Row {
        int32_t id;
        bool startChanges; ///< at the factory's start preset
        std::vector<const char*> presets;
    };
    // At their start, the classes without presets that leave the sound as
    // it is: 24 and 84 (their "None"), 46 "no echo", 61 (distortion 0), 62
    // "no distortion", 121 (a band of 0 dB), 122 "filter none", 190 (the
    // analyser only looks), 191 and 192 (unit gains), 203 (its three faces
    // start switched off).
    std::vector<Row> const rows {
        { 22, true, reverb },
        { 23, true, reverb },
        { 24, false, reverb },
        { 25, true, reverb },
        { 26, true, reverb },
        { 27, true, reverb },
        { 28, true, reverb },
        { 29, true, reverb },
        { 30, true, reverb },
        { 43, true, {} },
        { 44, true, {} },
        { 45, true, {} },
        { 46, false, {} },
        { 47, true, {} },
        { 48, true, {} },
        { 49, true, {} },
        { 50, true, {} },
        { 51, true, {} },
        { 53, true, {} },
        { 55, true, {} },
        { 61, false, {} },
        { 62, false, {} },
        { 63, true, {} },
        { 64, true, {} },
        { 65, true, {} },
        { 66, true, {} },
        { 67, true, {} },
        { 81, true, compressor },
        { 84, false, compressor },
        { 85, true, compressor },
        { 86, true, compressor },
        { 87, true, compressor },
        { 88, true, compressor },
        { 101, true, graphEq },
        { 121, false, {} },
        { 122, false, {} },
        { 123, true, {} },
        { 124, true, {} },
        { 125, true, {} },
        { 126, true, {} },
        { 127, true, {} },
        { 171, true, enhancer },
        { 172, true, enhancer },
        { 190, false, {} },
        { 191, false, {} },
        { 192, false, {} },
        { 203, false, {} },
    };
    // Every effect the factory makes has its row (the chain and the empty
    // slot's placeholder aside).
    std::set<int32_t> listed { 1, 3 };
    for (const Row& r : rows)
        listed.insert(r.id);
    for (int32_t id = 0; id < 256; ++id)
        EXPECT_EQ(IsCreatableEffectId(id), listed.count(id) == 1) << id;

    int32_t const frames = 3 * 44100;
    std::vector<int16_t> in(size_t(2 * frames), 0);
    in[2 * 22050] = 16000;
    in[2 * 23000 + 1] = -8000;
    for (const Row& r : rows) {
        for (int32_t p = -1; p < int32_t(r.presets.size()); ++p) {
            SCOPED_TRACE(
                std::to_string(r.id) + (p < 0 ? " at its start" : " at preset " + std::to_string(p)));
            bool const changes = p < 0 ? r.startChanges : std::string(r.presets[size_t(p)]) != "None";
            for (bool bypassed : { false, true }) {
                // In a pair's in-place chain, as an object's slot runs it.
                auto* chain = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
                ASSERT_NE(chain, nullptr);
                CAudioEffect* e = CreateAudioEffect(r.id);
                ASSERT_NE(e, nullptr);
                chain->Append(e);
                ASSERT_EQ(e->GetPresetCount(), int32_t(r.presets.size()));
                e->SetOn(true, true, false);
                if (p >= 0) {
                    EXPECT_STREQ(e->GetPresetName(p), r.presets[size_t(p)]);
                    e->ApplyPreset(p);
                }
                if (bypassed)
                    e->SetBypass(true, false, false);
                chain->SetFormat(4, 6);
                chain->SetFormat(5, 6);
                ASSERT_EQ(chain->LocalPlayStart(), 0);
                bool const changed = RunInPlace(chain, in) != in;
                EXPECT_EQ(changed, changes && !bypassed) << (bypassed ? "bypassed" : "switched on");
                if (changes) {
                    EXPECT_EQ(e->IsActive(), !bypassed);
                }
                chain->Release();
            }
        }
    }
}
