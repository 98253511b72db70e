// The audio menu's offline commands on the objects of a slideshow, through
// the document's command table with the real processes: the source of the
// selected objects is processed into a numbered copy (or, for normalize, an
// HD project of the program's own in place), the objects follow, a shared
// source is processed once, the volume steps, the parameter requesters and
// the processing history; checked against sox doing the same work.

#include "audio/tests/BakingFixture.h"
#include "editing/ArrangementQueries.h"
#include "editing/DocumentCommands.h"
#include "editing/DocumentWindowService.h"
#include "editing/DropFiles.h"
#include "editing/ObjectProcessing.h"
#include "editing/Rud4Doc.h"
#include "editing/TrackObjects.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/samples/VPointer.h"
#include "platform/ui/ScriptedRequesters.h"
#include "tempo/StretchMixExtensions.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    using vistrel::testing::ReadBytes;
    using vistrel::testing::RunProgram;
    using testing::kNoLoopAdaptation;

    // The number requesters as a user answers them.
    class NumberAnswers final : public DocumentWindowService {
    public:
        // Logs the question before looking for an answer, so a cancelled requester is recorded
        // too. An empty queue means the user cancels: the result is false and `value` keeps what
        // the caller put in.
        bool AskNumber(float& value, long titleId, const char* prompt, float minimum, float maximum) override
        {
            asked.push_back({ titleId, prompt, minimum, maximum });
            if (answers.empty())
                return false;
            value = answers.front();
            answers.pop_front();
            return true;
        }
        // Takes its pair from the front of the same queue. With fewer than two answers it cancels
        // and leaves a single queued number where it is, so a later AskNumber would still receive
        // it.
        bool AskTwoNumbers(float& from, float& to, long titleId, const char* prompt, float minimum,
            float maximum) override
        {
            asked.push_back({ titleId, prompt, minimum, maximum });
            // The proposed values have to be saved here, because `from` and `to` are overwritten
            // below when an answer is given.
            shownFrom = from;
            shownTo = to;
            if (answers.size() < 2)
                return false;
            from = answers[0];
            to = answers[1];
            answers.erase(answers.begin(), answers.begin() + 2);
            return true;
        }
        // One question as it was asked. The prompt is copied into a string, so tests compare its
        // text and don't depend on the caller's pointer staying valid.
        struct Asked {
            long title;
            std::string prompt;
            float minimum, maximum;
        };
        // Answers are used front first across both requesters. Assigning a braced list replaces
        // whatever an earlier step left over.
        std::deque<float> answers;
        std::vector<Asked> asked;
        float shownFrom = 0, shownTo = 0;
    };

    class ObjectProcessingTest : public testing::BakingTest {
    protected:
        // The global settings and services are changed only after the base fixture is up. The
        // flags are saved before the assertion on the document, so TearDown, which GoogleTest runs
        // even after a failed SetUp, always has a valid value to restore.
        void SetUp() override
        {
            testing::BakingTest::SetUp();
            // The service is a member of this fixture, so the registration must not outlast it;
            // TearDown replaces it with null.
            RegisterDocumentWindowService(&numbers);
            // The stretch engine, as the program registers it at start-up.
            InstallObjectStretching(true);
            // Short sounds stay as they are, not fitted to the tempo as loops.
            savedFlags = Settings().Flags;
            Settings().Flags |= kNoLoopAdaptation;
            document = OpenShow();
            ASSERT_NE(document, nullptr);
            show = nullptr;
        }
        // Undoes the steps of SetUp before the base fixture is taken down, so the registered
        // pointer and the changed flags do not reach the next test.
        void TearDown() override
        {
            InstallObjectStretching(false);
            RegisterDocumentWindowService(nullptr);
            Settings().Flags = savedFlags;
            testing::BakingTest::TearDown();
        }

        ProjektInfo* Show() { return document->Projekt(); }

        // A sound of `channels` channels made by sox from `synth`, dropped on
        // the slideshow's first track and selected.
        PlayListEntry* Drop(const std::string& name, int channels, const std::vector<std::string>& synth)
        {
            std::string const path = PathOf(name);
            // The sound gets the slideshow's own rate, so a length such as "10000s", which sox
            // counts in samples per channel, is also the length in frames the tests use for
            // positions.
            std::vector<std::string> args
                = { "sox", "-r", std::to_string(Show()->rate), "-n", "-b", "16", "-c", std::to_string(channels), path,
                      "synth" };
            args.insert(args.end(), synth.begin(), synth.end());
            // EXPECT is used here instead of ASSERT because the function returns a value; the
            // fatal ASSERT macros only compile in functions returning void.
            EXPECT_EQ(RunProgram(args), 0);
            PlayListEntry* e = InsertFileAtPosition(path, path.c_str(), 1, 0, Show(), kInsertAll, true, 0, 1);
            EXPECT_NE(e, nullptr);
            // After a failed insertion the null pointer goes back to the caller, whose own
            // ASSERT_NE then ends the test; selecting here would dereference it.
            if (e)
                TrackObjectOperation(FindTrackOfEntry(e), e->start, e->end, TrackOperation::SelectOverlapping);
            return e;
        }

        // Reads 16-bit values, not frames: `from` and `count` include both channels of a stereo
        // track, so frame 7000 starts at value 14000. A negative count means everything from
        // `from` to the track's length.
        static std::vector<int16_t> Values(SampleInfo* track, int64_t from = 0, int64_t count = -1)
        {
            if (count < 0)
                count = track->length - from;
            std::vector<int16_t> values(static_cast<size_t>(count));
            VPointer* p = CreateSamplePointer(track, from, kPointerRead, __FILE__, __LINE__);
            // The read happens inside the macro, which evaluates its argument once. A short read
            // is reported as a failure but does not stop the function, so the pointer below is
            // still released.
            EXPECT_EQ(ReadShortSamples(p, values.data(), count), count);
            DeleteVPointer(p, __FILE__, __LINE__);
            return values;
        }

        // A WAVE file as sox reads it: interleaved 16-bit values.
        std::vector<int16_t> SoxValues(const std::string& wave, const std::vector<std::string>& effect)
        {
            // Each call writes the same scratch file and overwrites the last result, which is
            // harmless since the values are returned as a copy.
            std::string const raw = PathOf("sox.raw");
            // The options before `raw` describe the output file, and sox expects effects after it,
            // which is why `effect` is appended last.
            std::vector<std::string> args = { "sox", wave, "-t", "raw", "-e", "signed", "-b", "16", raw };
            args.insert(args.end(), effect.begin(), effect.end());
            EXPECT_EQ(RunProgram(args), 0);
            std::vector<uint8_t> const bytes = ReadBytes(raw);
            std::vector<int16_t> values(bytes.size() / 2);
            // sox writes headerless raw data in the machine's byte order by default, so the bytes
            // can be copied straight into 16-bit values.
            std::memcpy(values.data(), bytes.data(), values.size() * 2);
            return values;
        }

        // Compares only the first characters of each name. "Bass0" therefore finds numbered copies
        // such as Bass000 but not Bass.wav, while "Tone" would match both the source and its
        // copies.
        static int32_t CountWaveProjekts(const char* prefix)
        {
            int32_t n = 0;
            for (ListNode* p = FirstNode(&Engine()->waveProjekts); p; p = NextNode(p))
                n += std::strncmp(AsProjekt(p)->name, prefix, std::strlen(prefix)) == 0;
            return n;
        }

        // The frequency of the strongest partial in [low, high] Hz (1 Hz
        // steps, Goertzel) over the middle of the track.
        static double Frequency(SampleInfo* track, int32_t rate, double low, double high)
        {
            // The values are treated as one continuous signal, so the track must be mono;
            // interleaved channels would distort the measured frequency.
            std::vector<int16_t> const v = Values(track);
            // Leaves out a tenth at each end, where processing may fade or cut the tone. Of 40000
            // values, those from 4000 up to 36000 are used.
            size_t const from = v.size() / 10, to = v.size() - v.size() / 10;
            double best = 0.0, bestPower = -1.0;
            for (double f = low; f <= high; f += 1.0) {
                // The coefficient of the Goertzel recursion for this frequency. It is constant
                // over the inner loop, which then needs only the last two states to measure one
                // partial without a full transform.
                double const w = 2.0 * std::cos(2.0 * M_PI * f / rate);
                double s1 = 0.0, s2 = 0.0;
                for (size_t i = from; i < to; ++i) {
                    double const s0 = v[i] + w * s1 - s2;
                    s2 = s1;
                    s1 = s0;
                }
                // The squared magnitude from the two final states. It is not scaled, which is
                // enough because it is only compared with powers taken over the same window.
                double const power = s1 * s1 + s2 * s2 - w * s1 * s2;
                // Starting from -1 lets the first candidate win even with zero power, and the
                // strict comparison keeps the lowest frequency on a tie. A silent track thus
                // returns `low`, for instance 500, which misses the tests' expected tones.
                if (power > bestPower) {
                    bestPower = power;
                    best = f;
                }
            }
            return best;
        }

        NumberAnswers numbers;
        int32_t savedFlags = 0;
    };

    // The whole source is mirrored, so the object's range has to move with it. With 10000 frames,
    // the range 1000 to 3000 becomes 10000 - 3000 = 7000 to 10000 - 1000 = 9000.
    TEST_F(ObjectProcessingTest, ReverseMirrorsTheObjectsRangeInANumberedCopy)
    {
        // The channels carry different tones, so swapped channels would show up in the comparison
        // as well as wrong positions.
        PlayListEntry* sound = Drop("Drums.wav", 2, { "10000s", "sine", "300", "sine", "1200" });
        ASSERT_NE(sound, nullptr);
        ProjektInfo* const original = sound->sourceProjekt;
        ASSERT_EQ(original->length, 10000);
        // The object is cut at 1000 and 3000; the middle part alone is chosen.
        SampleInfo* track = FindTrackOfEntry(sound);
        TrackObjectOperation(track, 1000, 1000, TrackOperation::SplitAt);
        TrackObjectOperation(track, 3000, 3000, TrackOperation::SplitAt);
        // The range reaches well past the 10000 frames, so all three parts are deselected before
        // the middle one is chosen.
        TrackObjectOperation(track, 0, 20000, TrackOperation::DeselectOverlapping);
        // One frame inside each cut, so the neighbours that end at 1000 and begin at 3000 do not
        // overlap the range and stay unselected.
        TrackObjectOperation(track, 1001, 2999, TrackOperation::SelectOverlapping);
        PlayListEntry* middle = GetSelectedObject(Show(), nullptr);
        ASSERT_NE(middle, nullptr);
        ASSERT_EQ(middle->sourceStart, 1000);
        ASSERT_EQ(middle->sourceEnd, 3000);

        EXPECT_TRUE(QueryDocumentCommand(*document, 33104).enabled);
        EXPECT_TRUE(DispatchDocumentCommand(*document, 33104));
        ASSERT_NE(middle->sourceProjekt, original);
        // Finding the text at position 0 is a test for "starts with"; the extension of the copy is
        // left open.
        EXPECT_EQ(std::string(middle->sourceProjekt->name).rfind("Drums000.", 0), 0u) << middle->sourceProjekt->name;
        EXPECT_EQ(middle->sourceStart, 7000);
        EXPECT_EQ(middle->sourceEnd, 9000);
        EXPECT_EQ(middle->end - middle->start, 2000);
        // What the object plays is what sox's reverse gives over its span.
        std::vector<int16_t> const reversed = SoxValues(PathOf("Drums.wav"), { "reverse" });
        // sox reversed the whole file, so the object's new span is cut out of that result. The
        // factor 2 turns frames into interleaved values: 14000 up to 18000.
        std::vector<int16_t> const want(reversed.begin() + 2 * 7000, reversed.begin() + 2 * 9000);
        EXPECT_TRUE(Values(middle->sourceTrack, 2 * 7000, 2 * 2000) == want);
        // The other parts still play the untouched source.
        for (PlayListEntry* o = FirstTrackEntry(track); o; o = NextEntry(o)) {
            if (o != middle) {
                EXPECT_EQ(o->sourceProjekt, original);
            }
        }
        // The copy remembers how it was made.
        EXPECT_EQ(middle->sourceProjekt->processingHistory[0][0], 33104);
        // A zero command marks a free slot, so this shows that reversing was recorded exactly
        // once.
        EXPECT_EQ(middle->sourceProjekt->processingHistory[1][0], 0);

    }

    TEST_F(ObjectProcessingTest, ObjectsSharingASourceHaveItProcessedOnce)
    {
        // At a quarter of full scale the peak is near 8192, so the peak limits below can only be
        // met if the sound was really raised.
        PlayListEntry* sound = Drop("Bass.wav", 2, { "10000s", "sine", "200", "vol", "0.25" });
        ASSERT_NE(sound, nullptr);
        ProjektInfo* const original = sound->sourceProjekt;
        SampleInfo* track = FindTrackOfEntry(sound);
        TrackObjectOperation(track, 4000, 4000, TrackOperation::SplitAt);
        TrackObjectOperation(track, 0, 20000, TrackOperation::SelectOverlapping);
        // The entries are collected before the command runs, so the checks afterwards look at the
        // same objects and see them moved to a new source.
        std::vector<PlayListEntry*> parts;
        for (PlayListEntry* o = FirstTrackEntry(track); o; o = NextEntry(o))
            parts.push_back(o);
        ASSERT_EQ(parts.size(), 2u);

        EXPECT_TRUE(DispatchDocumentCommand(*document, 33125));
        ASSERT_NE(parts[0]->sourceProjekt, original);
        EXPECT_EQ(parts[1]->sourceProjekt, parts[0]->sourceProjekt);
        // One numbered copy in the list, together with the equal pointers above, shows that the
        // second part reused the first part's result and did not make another.
        EXPECT_EQ(CountWaveProjekts("Bass0"), 1);
        // Both parts are selected again and play the normalized copy.
        EXPECT_TRUE(parts[0]->flags & kEntrySelected);
        EXPECT_TRUE(parts[1]->flags & kEntrySelected);
        std::vector<int16_t> const values = Values(parts[0]->sourceTrack);
        int32_t peak = 0;
        for (int16_t v : values)
            peak = std::max(peak, std::abs(int32_t(v)));
        // The target peak is 0x7F00, which is 32512. The result may fall short by up to 128, down
        // to 32384, but may not exceed it.
        EXPECT_LE(peak, 0x7F00);
        EXPECT_GE(peak, 0x7F00 - 128);
        EXPECT_EQ(parts[0]->sourceProjekt->processingHistory[0][0], 33125);
    }

    // The two commands run one after the other on the same object, so the second works on the copy
    // made by the first, and the lengths and frequencies expected later build on the earlier ones.
    TEST_F(ObjectProcessingTest, ResampleAndPitchShiftTakeTheFactorFromTheRequesters)
    {
        PlayListEntry* tone = Drop("Tone.wav", 1, { "1", "sine", "1000", "vol", "0.5" });
        ASSERT_NE(tone, nullptr);
        int32_t const length = tone->sourceProjekt->length;
        int32_t const span = tone->end - tone->start;

        // Cancelled: nothing changes.
        ProjektInfo* const original = tone->sourceProjekt;
        // No answers are queued, so the requester reports a cancel. The command still counts as
        // handled and returns true, hence the separate check that the source is unchanged.
        EXPECT_TRUE(DispatchDocumentCommand(*document, 33133));
        EXPECT_EQ(tone->sourceProjekt, original);
        ASSERT_EQ(numbers.asked.size(), 1u);
        EXPECT_EQ(numbers.asked[0].title, 103);
        EXPECT_EQ(numbers.asked[0].prompt, "Values above 100 increase tempo and pitch. ");
        EXPECT_EQ(numbers.asked[0].minimum, 50);
        EXPECT_EQ(numbers.asked[0].maximum, 200);

        // Confirms the starting tone and the measurement itself before anything is processed.
        EXPECT_NEAR(Frequency(tone->sourceTrack, Show()->rate, 500, 1500), 1000.0, 1.0);
        // Pitch +12 semitones: the tone an octave up (by 1.0594^12) at the
        // same length; the stretch engine's grains keep the pitch.
        numbers.answers = { 12 };
        EXPECT_TRUE(DispatchDocumentCommand(*document, 33135));
        ASSERT_NE(tone->sourceProjekt, original);
        EXPECT_EQ(numbers.asked.back().title, 104);
        // 1.0594 to the 12th is about 1.9986, not exactly 2, so the expected tone is near 1998.6
        // Hz; 5 Hz of tolerance covers the stretching.
        EXPECT_NEAR(Frequency(tone->sourceTrack, Show()->rate, 1500, 2500), 1000.0 * std::pow(1.0594, 12.0), 5.0);
        EXPECT_EQ(tone->end - tone->start, span);
        EXPECT_NEAR(tone->sourceProjekt->length, length, 3);
        EXPECT_EQ(tone->sourceProjekt->processingHistory[0][0], 33135);
        // The history's second number holds the bits of a float in an integer, so it is cast back
        // bit by bit; a numeric conversion would give a meaningless value.
        EXPECT_FLOAT_EQ(std::bit_cast<float>(tone->sourceProjekt->processingHistory[0][1]),
            float(std::pow(1.0594, 12.0)));
        // The stretched intermediate is not left open.
        EXPECT_EQ(CountWaveProjekts("Tone"), 1);

        // Resample at 50 %: the factor 2 doubles the source and the object.
        ProjektInfo* const shifted = tone->sourceProjekt;
        int32_t const shiftedLength = shifted->length;
        int32_t const sourceEnd = tone->sourceEnd;
        numbers.answers = { 50 };
        EXPECT_TRUE(DispatchDocumentCommand(*document, 33133));
        ASSERT_NE(tone->sourceProjekt, shifted);
        // The new source is one frame longer than double, while the object's end and span below
        // are exactly doubled.
        EXPECT_EQ(tone->sourceProjekt->length, 2 * shiftedLength + 1);
        EXPECT_EQ(tone->sourceEnd, 2 * sourceEnd);
        EXPECT_EQ(tone->end - tone->start, 2 * span);
        // Doubling the length at the same rate halves the pitch: 1998.6 Hz from the step before
        // comes down to about 999.3 Hz.
        EXPECT_NEAR(Frequency(tone->sourceTrack, Show()->rate, 500, 1500), 1000.0, 10.0);
        // The resampling is in the second slot: the new copy carries on the history of the source
        // it was made from.
        EXPECT_EQ(tone->sourceProjekt->processingHistory[1][0], 33133);
        EXPECT_FLOAT_EQ(std::bit_cast<float>(tone->sourceProjekt->processingHistory[1][1]), 2.0f);
    }

    TEST_F(ObjectProcessingTest, NormalizeCopiesAUsersWaveFileAndLeavesItAsItWas)
    {
        // Large enough to be played from the file itself.
        Settings().MaxWaveLen = 1000;
        PlayListEntry* sound = Drop("Voice.wav", 2, { "20000s", "sine", "440", "vol", "0.2" });
        ASSERT_NE(sound, nullptr);
        ProjektInfo* const original = sound->sourceProjekt;
        // Without this the comparison of the file's bytes would prove little, since only a source
        // played from its file could be altered on disk by working in place.
        ASSERT_TRUE(original->sampleFlags & kSampleInFile);
        std::vector<uint8_t> const before = ReadBytes(PathOf("Voice.wav"));

        EXPECT_TRUE(DispatchDocumentCommand(*document, 33125));
        EXPECT_NE(sound->sourceProjekt, original);
        EXPECT_STREQ(sound->sourceProjekt->name, "Voice000.hdp");
        ReleaseMixReadPointers();
        EXPECT_TRUE(ReadBytes(PathOf("Voice.wav")) == before);
        int32_t peak = 0;
        for (int16_t v : Values(sound->sourceTrack))
            peak = std::max(peak, std::abs(int32_t(v)));
        EXPECT_LE(peak, 0x7F00);
        EXPECT_GE(peak, 0x7F00 - 128);

        // The copy is the program's own HD project: normalizing it again
        // works in place.
        ProjektInfo* const copy = sound->sourceProjekt;
        EXPECT_TRUE(DispatchDocumentCommand(*document, 33125));
        EXPECT_EQ(sound->sourceProjekt, copy);
        // Working in place adds to the same history, so the second normalizing stands in slot 1
        // although no new project was made.
        EXPECT_EQ(copy->processingHistory[1][0], 33125);
    }

    TEST_F(ObjectProcessingTest, VolumeStepsSetTheCurrentObjectsVolume)
    {
        PlayListEntry* sound = Drop("Pad.wav", 2, { "1000s", "sine", "440" });
        ASSERT_NE(sound, nullptr);
        // Each command sets a fixed volume and does not build on the last: 655350 is ten times
        // 65535, yet 3028 then gives 6553, a tenth of 65535 cut to an integer. The last, 32845, is
        // 65535 times 10^(-6/20).
        struct Step {
            uint32_t id;
            int32_t volume;
        } const steps[] = { { 3024, 65535 }, { 3020, 655350 }, { 3028, 6553 }, { 3026, 32845 } };
        for (const Step& step : steps) {
            EXPECT_TRUE(DispatchDocumentCommand(*document, step.id));
            EXPECT_EQ(sound->volume, step.volume) << step.id;
        }
        ProjektInfo* const source = sound->sourceProjekt;
        EXPECT_EQ(sound->sourceProjekt, source);
        // Zero has no logarithm, so silence is reported as the floor of -96 dB; a null object
        // counts as unchanged, 0 dB.
        sound->volume = 0;
        EXPECT_EQ(GetObjectVolumeDb(sound), -96.0);
        EXPECT_EQ(GetObjectVolumeDb(nullptr), 0.0);
    }

    TEST(ProcessingHistory, AFullHistoryBecomesUnrepeatable)
    {
        ProjektInfo project {};
        // Fills every slot exactly. The check after the loop shows that a full history is still
        // valid and that only the step beyond it spoils everything.
        for (int i = 0; i < kProcessingHistorySlots; ++i)
            RecordProcessingStep(&project, 33104, 0.0f);
        EXPECT_EQ(project.processingHistory[kProcessingHistorySlots - 1][0], 33104);
        RecordProcessingStep(&project, 33125, 0.0f);
        for (const auto& slot : project.processingHistory) {
            EXPECT_EQ(slot[0], kProcessingUnrepeatable);
            EXPECT_EQ(slot[1], kProcessingUnrepeatable);
        }
        // A command that cannot be repeated spoils a short history too.
        ProjektInfo other {};
        RecordProcessingStep(&other, 33133, 2.0f);
        EXPECT_EQ(other.processingHistory[0][0], 33133);
        // The unrepeatable command overwrites slot 0, where the valid resampling stood, so nobody
        // can replay just the first part of the chain.
        RecordProcessingStep(&other, 3031, 1.0f);
        EXPECT_EQ(other.processingHistory[0][0], kProcessingUnrepeatable);
    }

} // namespace
} // namespace vistrel
