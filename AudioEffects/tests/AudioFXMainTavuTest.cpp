// The small object effect functions: note names shifted by semitones, held
// peak levels and the labels of an object's active effects.

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioFXMainTavu.h"
#include "AudioEffects/EffectPairs.h"
#include "AudioEffects/EffectFactory.h"
#include "AudioEffects/PeakHold.h"
#include "engine/projects/PlayListEntry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vistrel {
namespace {

    TEST(ObjectEffectFunctions, NoteNamesShiftByWholeSemitones)
    {
        // Names follow the German scale, where H lies a semitone above B, and a sharp is written
        // in front. "#C" moved by -2 passes C and ends on H. A fraction such as 1.5 empties the
        // text, while "Cm", which is not a plain note name, stays as it is.
        struct Case {
            const char* note;
            double semitones;
            const char* expected;
        } const cases[] = {
            { "A", 3, "C" },
            { "C", -1, "H" },
            { "#F", 12, "#F" },
            { "C", 1.5, "" },
            { "Cm", 2, "Cm" },
            { "B", 1, "H" },
            { "#C", -2, "H" },
            { "E", 1.05, "F" }, // a shift below a tenth is whole
            { "D", 13, "D" }, // beyond an octave nothing happens
            { "D", 0, "D" },
            { "", 1, "" },
        };
        for (const Case& c : cases) {
            // The name is changed in place, so each case needs a writable copy.
            char text[8] = {};
            std::strcpy(text, c.note);
            ShiftNoteName(text, c.semitones);
            EXPECT_STREQ(text, c.expected) << c.note << " by " << c.semitones;
        }
        ShiftNoteName(nullptr, 3);
    }

    TEST(ObjectEffectFunctions, APeakIsHeldUpToFullScale)
    {
        uint32_t peak = 100;
        // 40000 beats the held 100 but is cut to 32768, in the result and in the stored peak
        // alike.
        EXPECT_EQ(HoldPeakLevel(&peak, 40000), 32768u);
        EXPECT_EQ(peak, 32768u);
        peak = 100;
        EXPECT_EQ(HoldPeakLevel(&peak, 40), 100u);
        // The comparison is unsigned: read as a signed number this level would be -1 and would
        // lose to 100.
        EXPECT_EQ(HoldPeakLevel(&peak, 0xFFFFFFFFu), 32768u);
        EXPECT_EQ(HoldPeakLevel(nullptr, 5), 0u);
    }

    TEST(ObjectEffectFunctions, EffectsOfObjectsWithoutActiveOnesGiveNoLabel)
    {
        PlayListEntry object {};
        CreateObjectFxPair(&object, nullptr, 0);
        // With a member in the chain, the unchanged text below shows more than an empty chain
        // would: the effect is there but gives no label.
        static_cast<CAudioEffChain*>(ObjectFxPair(object)[0])->Append(CreateAudioEffect(192));
        std::string text = "Voice";
        DescribeObjectEffects(text, object);
        EXPECT_EQ(text, "Voice");
        EXPECT_FALSE(ChainHasActiveTailEffect(ObjectFxPair(object)[0]));
        EXPECT_FALSE(ChainHasActiveTailEffect(nullptr));
        FreeObjectFxPair(&object);
    }

} // namespace
} // namespace vistrel
