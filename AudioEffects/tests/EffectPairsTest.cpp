// Master pairs read from a file are kept at the project defaults: members
// that are no default go, missing defaults are inserted.

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/EffectFactory.h"
#include "AudioEffects/EffectPairs.h"
#include "AudioEffects/EffectPersistence.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vistrel {
namespace {

    // Checks that a master pair restored from stored bytes ends up with just the project defaults,
    // and that a new object pair starts with the object defaults. The master tests build two
    // chains, serialise them, read the bytes into a project that already has an empty pair, then
    // compare type ids in chain order. Expected lists come from the default tables filtered by
    // what the factory can make, so they follow changes to either.
    CAudioEffChain* Chain(CAudioEffect** pair, int i) { return static_cast<CAudioEffChain*>(pair[i]); }

    std::vector<int32_t> Types(CAudioEffChain* chain)
    {
        std::vector<int32_t> types;
        // A null from MemberAt ends the walk, so no member count is needed.
        for (int32_t i = 0; CAudioEffect* m = chain->MemberAt(i); ++i)
            types.push_back(m->GetTypeId());
        return types;
    }

    // The stored pair of chain 0 = `first` (type ids) and an empty chain 1.
    std::vector<uint8_t> StoredPair(const std::vector<int32_t>& first)
    {
        CAudioEffect* pair[2] = { CreateAudioEffect(1), CreateAudioEffect(1) };
        for (int32_t id : first)
            if (CAudioEffect* e = CreateAudioEffect(id))
                static_cast<CAudioEffChain*>(pair[0])->Append(e);
        EffectRiffWriter file;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // a result.
        EXPECT_TRUE(WriteEffectArray(file, pair, 2));
        for (CAudioEffect* e : pair)
            e->Release();
        // The reader is given the list without the writer's first 12 bytes.
        return std::vector<uint8_t>(file.bytes.begin() + 12, file.bytes.end());
    }

    struct Project {
        std::unique_ptr<ProjektInfo> info = std::make_unique<ProjektInfo>();
        // Runs before `info` is destroyed, and also when a failed ASSERT leaves the test early.
        ~Project() { FreeProjectFxPair(info.get()); }
    };

    TEST(EffectPairs, AMasterPairReadKeepsOnlyItsDefaults)
    {
        std::vector<uint8_t> const stored = StoredPair({ 192 });
        Project project;
        CreateEmptyProjectFxPair(project.info.get());
        ASSERT_TRUE(ReadProjectAudioFx(stored, WholeList(stored), project.info.get()));
        CAudioEffect** pair = ProjectFxPair(*project.info);
        ASSERT_NE(pair, nullptr);
        // The volume is no master default: the chain holds the defaults
        // that can be made, and nothing else; missing defaults inserted into
        // an empty chain go to the front, the last inserted first.
        std::vector<int32_t> expected;
        for (int32_t id : kProjectDefaultEffects[0])
            if (id != 0 && IsCreatableEffectId(id))
                expected.insert(expected.begin(), id);
        EXPECT_EQ(Types(Chain(pair, 0)), expected);
    }

    TEST(EffectPairs, ADistortionGivesWayToTheEnhancer)
    {
        // Without this check StoredPair could drop 101 or 62, and the test would pass over the
        // case it is for.
        ASSERT_TRUE(IsCreatableEffectId(62) && IsCreatableEffectId(171) && IsCreatableEffectId(101));
        std::vector<uint8_t> const stored = StoredPair({ 101, 62 });
        Project project;
        CreateEmptyProjectFxPair(project.info.get());
        ASSERT_TRUE(ReadProjectAudioFx(stored, WholeList(stored), project.info.get()));
        CAudioEffect** pair = ProjectFxPair(*project.info);
        std::vector<int32_t> expected;
        for (int32_t id : kProjectDefaultEffects[0])
            if (id == 101 || id == 171 || (id != 0 && IsCreatableEffectId(id)))
                expected.push_back(id);
        EXPECT_EQ(Types(Chain(pair, 0)), expected);
    }

    TEST(EffectPairs, DefaultPairsHoldTheDefaultsThatExist)
    {
        PlayListEntry object {};
        CreateObjectFxPair(&object, nullptr, -1);
        CAudioEffect** pair = ObjectFxPair(object);
        ASSERT_NE(pair, nullptr);
        for (int i = 0; i < 2; ++i) {
            std::vector<int32_t> expected;
            for (int32_t id : kObjectDefaultEffects[i])
                if (id != 0 && IsCreatableEffectId(id))
                    expected.push_back(id);
            EXPECT_EQ(Types(Chain(pair, i)), expected);
        }
        EXPECT_EQ(RemoveNonDefaultObjectEffects(&object), 0);
        // `pair` dangles from here on; the call must also clear `fxPair`, which the last check
        // relies on to get -1 instead of 0.
        FreeObjectFxPair(&object);
        EXPECT_EQ(object.fxPair, nullptr);
        EXPECT_EQ(RemoveNonDefaultObjectEffects(&object), -1);
    }

} // namespace
} // namespace vistrel
