/*
 * Checks the two routines that move blocks between sample storage and float work buffers,
 * ReadSampleBlockAsFloat and WriteFloatBlockToSample. A typical test imports a WAVE made by sox,
 * reads it into floats, writes them to a memory project or a plain array, and compares the outcome
 * with the source or with values computed here. Both routines take a BlockIoArgs, whose positions
 * and lengths count frames while the work buffer holds one or two floats a frame. Both also obey
 * the global KeepProcessing flag, which the fixture sets back to 1 after a test.
 */
#include "Dsp/SampleBlockIO.h"

#include "engine/core/KeepProcessing.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/wave/SoundImport.h"
#include "engine/wave/WaveFile.h"
#include "engine/testing/WaveFileFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace vistrel {
namespace {

    // Counted in frames: a stereo block takes 8192 floats.
    constexpr int32_t kBlock = 4096;

    class SampleBlockIOTest : public testing::WaveFileTest {
    protected:
        void SetUp() override
        {
            WaveFileTest::SetUp();
            // Copied before the change below, so TearDown can put the settings back. HDDirectory
            // is then pointed into the test's own folder, with a closing slash.
            saved = Settings();
            std::filesystem::create_directory(PathOf("hd"));
            Settings().HDDirectory = PathOf("hd") + "/";
        }
        void TearDown() override
        {
            // A test that clears the flag can leave early through a failed ASSERT, so the flag is
            // set here and not just at the end of that test.
            KeepProcessing = 1;
            Settings() = saved;
            WaveFileTest::TearDown();
        }

        /// A 16-bit stereo WAVE made by sox (a tone on the left, noise on the
        /// right, loud enough for doubling to clip), imported as the user
        /// imports it.
        ProjektInfo* ImportSoxStereo(const std::string& name, int32_t frames)
        {
            source = PathOf(name);
            // -R makes the noise repeatable and -D turns dithering off. At 0.8 of full scale the
            // peaks come to about 26200, so doubling them passes 32767.
            EXPECT_TRUE(Sox({ "-R", "-D", "-r", "44100", "-n", "-c", "2", "-b", "16", "-e", "signed-integer",
                source, "synth", std::to_string(frames) + "s", "sine", "440", "whitenoise", "vol", "0.8" }));
            ProjektInfo* project = ImportFileAsProjekt(source, 0, nullptr, 120.0, 0);
            if (project)
                projects.push_back(project);
            return project;
        }

        /// Every frame of `track` (an interleaved stereo track) read through
        /// the block reader, block by block.
        static std::vector<float> ReadAll(SampleInfo* track, int64_t frames)
        {
            std::vector<float> all(size_t(frames) * 2);
            for (int64_t at = 0; at < frames; at += kBlock) {
                BlockIoArgs args;
                // Two floats a frame, so the buffer offset is twice the frame position.
                args.workBuffer = all.data() + 2 * at;
                args.trackA = track;
                args.sourceLength = frames;
                // The last block is cut to what is left: 30011 frames make seven blocks of 4096
                // and one of 1339.
                args.end = int32_t(std::min<int64_t>(kBlock, frames - at));
                args.trackPosition = at;
                EXPECT_EQ(ReadSampleBlockAsFloat(args), 1);
            }
            return all;
        }

        ProgramSettings saved;
        std::string source;
    };

    struct LayoutCase {
        const char* name;
        int32_t tracks; ///< 1: one stereo track, 2: two mono tracks
    };

    // Read as floats and written back at 0 dB: the saved WAVE is the sox
    // file, byte for byte, whether the channels land in one stereo track or
    // in two mono tracks (after the form's size: the writer adds its
    // metadata chunks behind the data).
    TEST_F(SampleBlockIOTest, ReadAndWrittenBackAtUnityIsBitExact)
    {
        constexpr int32_t kFrames = 30011; // not a multiple of the block
        ProjektInfo* in = ImportSoxStereo("in.wav", kFrames);
        ASSERT_NE(in, nullptr);
        SampleInfo* const from = FirstTrack(in);
        ASSERT_EQ(from->channels, 2);
        // The track's length counts the samples of both channels, here 60022, unlike the frame
        // counts in BlockIoArgs.
        ASSERT_EQ(from->length, 2 * kFrames);
        std::vector<float> const all = ReadAll(from, kFrames);

        for (LayoutCase c : { LayoutCase { "stereo", 1 }, LayoutCase { "two mono", 2 } }) {
            SCOPED_TRACE(c.name);
            ProjektInfo* out = MemoryProjekt(kFrames, 16, c.tracks == 1, c.tracks);
            ASSERT_NE(out, nullptr);
            for (int64_t at = 0; at < kFrames; at += kBlock) {
                BlockIoArgs args;
                // The pointer is non-const because the same field receives the data on a read,
                // hence the cast for a write.
                args.workBuffer = const_cast<float*>(all.data()) + 2 * at;
                args.trackA = Track(out, 0);
                // With a second track set, the left floats go to trackA and the right ones to
                // trackB; without it both land interleaved in trackA.
                args.trackB = c.tracks == 2 ? Track(out, 1) : nullptr;
                args.writeStart = 0;
                args.writeEnd = kFrames;
                args.end = int32_t(std::min<int64_t>(kBlock, kFrames - at));
                args.trackPosition = at;
                // Writes in this file pass -1 here. On a read the same field set to 1 asks for one
                // float a frame, whereas a write asks for that through floatScaleOrSingleChannel,
                // so check the direction before copying a setup.
                args.singleChannelOrSkipFloor = -1;
                args.divisor = 1.0f;
                EXPECT_EQ(WriteFloatBlockToSample(args), args.end);
            }
            std::string const saved = PathOf(std::string("out") + std::to_string(c.tracks) + ".wav");
            ASSERT_EQ(SaveProjektAsWave(saved, out), 1);
            auto const sourceBytes = std::filesystem::file_size(source);
            ASSERT_EQ(sourceBytes, 44u + 4u * kFrames) << "sox's canonical header";
            std::string differences;
            // Skips the first 8 bytes, the RIFF tag and its size, and stops at the source's
            // length. Of 44 + 4 * 30011 = 120088 bytes, 120080 are compared, and chunks behind the
            // data are left out.
            EXPECT_EQ(testing::RunProgram({ "cmp", "-l", "-i", "8", "-n", std::to_string(sourceBytes - 8), source,
                          saved },
                          &differences),
                0)
                << differences.substr(0, 400);
        }
    }

    // Float samples come in on the 16-bit scale (x 32768) and go back out
    // unscaled: a float track survives the round trip exactly, as does a
    // float memory buffer; sox reads both files to the same raw floats.
    TEST_F(SampleBlockIOTest, FloatTracksAndMemoryRoundTripOnThe16BitScale)
    {
        constexpr int32_t kFrames = 7000;
        source = PathOf("float.wav");
        ASSERT_TRUE(Sox({ "-R", "-D", "-r", "44100", "-n", "-c", "2", "-b", "32", "-e", "floating-point", source,
            "synth", std::to_string(kFrames) + "s", "sine", "300", "pinknoise", "vol", "0.5" }));
        ProjektInfo* in = ImportFileAsProjekt(source, 0, nullptr, 120.0, 0);
        ASSERT_NE(in, nullptr);
        projects.push_back(in);
        // Four bytes a sample show that the import kept floats; with 16-bit storage the exact
        // comparisons below would test something else.
        ASSERT_EQ(FirstTrack(in)->memBytesPerSample, 4);

        std::vector<float> block(size_t(kFrames) * 2);
        BlockIoArgs read;
        read.workBuffer = block.data();
        read.trackA = FirstTrack(in);
        read.sourceLength = kFrames;
        read.end = kFrames;
        // On this read of a float track the field selects the 16-bit scale; the write below uses
        // the separate floatScale for the way back.
        read.floatScaleOrSingleChannel = 1;
        ASSERT_EQ(ReadSampleBlockAsFloat(read), 1);
        float peak = 0.0f;
        for (float v : block)
            peak = std::max(peak, std::fabs(v));
        // At half volume the peak lies near 16384, while unscaled floats would stay around 1 or
        // below.
        EXPECT_GT(peak, 8000.0f) << "on the 16-bit scale";
        EXPECT_LE(peak, 32768.0f);

        ProjektInfo* out = MemoryProjekt(kFrames, 32, true);
        BlockIoArgs write;
        write.workBuffer = block.data();
        write.trackA = Track(out, 0);
        write.writeEnd = kFrames;
        write.end = kFrames;
        write.singleChannelOrSkipFloor = -1;
        write.floatScale = 1;
        ASSERT_EQ(WriteFloatBlockToSample(write), kFrames);
        std::string const saved = PathOf("float-out.wav");
        ASSERT_EQ(SaveProjektAsWave(saved, out), 1);
        // Both files are decoded to bare floats, so differences between their headers do not
        // count. Scaling by 32768, a power of two, changes the exponent and not the digits, which
        // is why an exact match can be asked for.
        ASSERT_TRUE(Sox({ source, "-t", "f32", PathOf("a.raw") }));
        ASSERT_TRUE(Sox({ saved, "-t", "f32", PathOf("b.raw") }));
        EXPECT_EQ(testing::RunProgram({ "cmp", PathOf("a.raw"), PathOf("b.raw") }), 0);

        std::vector<float> memory(block.size());
        // The track arguments are reused: with memoryMode 1 the samples go to this array instead,
        // and memoryIsFloat says that its elements are floats.
        write.memory = memory.data();
        write.memoryMode = 1;
        write.memoryIsFloat = 1;
        ASSERT_EQ(WriteFloatBlockToSample(write), kFrames);
        std::vector<float> back(block.size());
        read.workBuffer = back.data();
        read.memory = memory.data();
        read.memoryMode = 1;
        read.memoryIsFloat = 1;
        ASSERT_EQ(ReadSampleBlockAsFloat(read), 1);
        EXPECT_EQ(back, block);
    }

    // Two mono tracks, one channel moved: one float a frame.
    TEST_F(SampleBlockIOTest, ASingleChannelOfMonoTracksMovesOneFloatAFrame)
    {
        constexpr int32_t kFrames = 3000;
        ProjektInfo* in = ImportSoxStereo("pair.wav", kFrames);
        ASSERT_NE(in, nullptr);
        std::vector<float> const all = ReadAll(FirstTrack(in), kFrames);
        ProjektInfo* pair = MemoryProjekt(kFrames, 16, false, 2);
        BlockIoArgs write;
        write.workBuffer = const_cast<float*>(all.data());
        write.trackA = Track(pair, 0);
        write.trackB = Track(pair, 1);
        write.writeEnd = kFrames;
        write.end = kFrames;
        write.singleChannelOrSkipFloor = -1;
        ASSERT_EQ(WriteFloatBlockToSample(write), kFrames);

        // One float longer than the block; the -5 at the end reveals a write past it.
        std::vector<float> right(kFrames + 1, -5.0f);
        BlockIoArgs read;
        read.workBuffer = right.data();
        // The second mono track is passed as trackA, so its samples arrive as the single channel,
        // to be matched with the odd floats of the interleaved source.
        read.trackA = Track(pair, 1);
        read.sourceLength = kFrames;
        read.end = kFrames;
        read.singleChannelOrSkipFloor = 1;
        ASSERT_EQ(ReadSampleBlockAsFloat(read), 1);
        for (int j = 0; j < kFrames; ++j)
            ASSERT_EQ(right[size_t(j)], all[size_t(2 * j + 1)]) << j;
        EXPECT_EQ(right[kFrames], -5.0f) << "nothing past the block";

        // Writing a single channel leaves the second track alone.
        std::vector<float> const zeros(kFrames, 0.0f);
        // trackB stays set, yet with floatScaleOrSingleChannel at 1 the buffer holds one float a
        // frame for trackA alone. The second track must keep its noise, and the first must turn to
        // zeros.
        write.workBuffer = const_cast<float*>(zeros.data());
        write.floatScaleOrSingleChannel = 1;
        ASSERT_EQ(WriteFloatBlockToSample(write), kFrames);
        ASSERT_EQ(ReadSampleBlockAsFloat(read), 1);
        for (int j = 0; j < kFrames; ++j)
            ASSERT_EQ(right[size_t(j)], all[size_t(2 * j + 1)]) << j;
        read.trackA = Track(pair, 0);
        ASSERT_EQ(ReadSampleBlockAsFloat(read), 1);
        EXPECT_EQ(std::count(right.begin(), right.begin() + kFrames, 0.0f), kFrames);
    }

    // 16-bit tracks round each written value to the nearest integer, halves
    // away from zero, and clip to the track's range (NaN stores 0): on one
    // mono track and on a pair of mono tracks (the right channel negated),
    // the table repeated past a block of the track and written from an odd
    // position.
    TEST_F(SampleBlockIOTest, WrittenValuesRoundHalvesAwayFromZero)
    {
        struct Rounding {
            float value;
            float stored;
        };
        // 0.49999997 is the largest float below 0.5. Adding 0.5 and cutting off would store 1,
        // because the float sum itself rounds up to 1.0; the table asks for 0. 32766.5 still fits
        // after rounding, while 40000 has to clip.
        std::vector<Rounding> const table = { { 0.5f, 1.0f }, { -0.5f, -1.0f }, { 1.5f, 2.0f },
            { -1.5f, -2.0f }, { 2.5f, 3.0f }, { -2.5f, -3.0f }, { 0.49999997f, 0.0f }, { -0.49999997f, 0.0f },
            { 2.4999998f, 2.0f }, { 100.50001f, 101.0f }, { 32766.5f, 32767.0f }, { -32767.5f, -32768.0f },
            { 40000.0f, 32767.0f }, { -40000.0f, -32768.0f }, { std::nanf(""), 0.0f }, { -0.2f, 0.0f } };
        constexpr int32_t kFrames = 70000;
        constexpr int32_t kFrom = 333;
        for (int32_t tracks : { 1, 2 }) {
            SCOPED_TRACE(tracks);
            ProjektInfo* out = MemoryProjekt(kFrames, 16, false, tracks);
            ASSERT_NE(out, nullptr);
            std::vector<float> values;
            // Fills the 69667 frames from kFrom to the end of the track. For two tracks each value
            // is followed by its negation, which makes the right channel.
            for (int32_t j = 0; j < kFrames - kFrom; ++j) {
                float const v = table[size_t(j) % table.size()].value;
                values.push_back(v);
                if (tracks == 2)
                    values.push_back(-v);
            }
            BlockIoArgs write;
            write.trackA = Track(out, 0);
            write.trackB = tracks == 2 ? Track(out, 1) : nullptr;
            write.singleChannelOrSkipFloor = -1;
            write.floatScaleOrSingleChannel = tracks == 1 ? 1 : 0;
            write.divisor = 1.0f;
            // The whole track at 5 first.
            std::vector<float> const fives(size_t(kFrames) * size_t(tracks), 5.0f);
            write.workBuffer = const_cast<float*>(fives.data());
            write.writeEnd = kFrames;
            write.end = kFrames;
            ASSERT_EQ(WriteFloatBlockToSample(write), kFrames);
            write.workBuffer = values.data();
            // writeStart and writeEnd bound the frames written, and trackPosition says where the
            // buffer's first frame lands. Both starts are 333 here, so the 333 fives before them
            // must stay.
            write.writeStart = kFrom;
            write.writeEnd = kFrames;
            write.end = kFrames - kFrom;
            write.trackPosition = kFrom;
            ASSERT_EQ(WriteFloatBlockToSample(write), kFrames - kFrom);
            for (int32_t t = 0; t < tracks; ++t) {
                // The filling of -7 is neither a stored table value nor one of the fives, so a
                // frame the reader leaves out shows up.
                std::vector<float> back(kFrames, -7.0f);
                BlockIoArgs read;
                read.workBuffer = back.data();
                read.trackA = Track(out, t);
                read.sourceLength = kFrames;
                read.end = kFrames;
                read.singleChannelOrSkipFloor = 1;
                ASSERT_EQ(ReadSampleBlockAsFloat(read), 1);
                EXPECT_EQ(std::count(back.begin(), back.begin() + kFrom, 5.0f), kFrom) << "before the start";
                for (int32_t j = kFrom; j < kFrames; ++j) {
                    // The table began at kFrom, so the index is relative to it: frame 349 is entry
                    // 0 again.
                    Rounding const c = table[size_t(j - kFrom) % table.size()];
                    // The negated value by the library's rounding.
                    float const negated
                        = std::isnan(c.value) ? 0.0f : std::clamp(std::round(-c.value), -32768.0f, 32767.0f);
                    // The right channel is expected to round after the sign change: -32767.5 turns
                    // into 32767.5, rounds to 32768 and clamps to 32767. NaN is set apart above
                    // because clamp would pass it through.
                    ASSERT_EQ(back[size_t(j)], t == 0 ? c.stored : negated) << j << " of track " << t;
                }
            }
        }
    }

    TEST_F(SampleBlockIOTest, GainDoublesAndClipsAtTheTrackAndMemoryBounds)
    {
        constexpr int32_t kFrames = 5000;
        ProjektInfo* in = ImportSoxStereo("loud.wav", kFrames);
        ASSERT_NE(in, nullptr);
        std::vector<float> const all = ReadAll(FirstTrack(in), kFrames);
        // 6.02 dB is a factor of about 1.99986 and not quite 2, so the exact expectations are
        // computed with g.
        float const g = float(std::pow(10.0, 6.02 * 0.05));

        ProjektInfo* out = MemoryProjekt(kFrames, 16, true);
        BlockIoArgs args;
        args.workBuffer = const_cast<float*>(all.data());
        args.trackA = Track(out, 0);
        args.writeEnd = kFrames;
        args.end = kFrames;
        args.singleChannelOrSkipFloor = -1;
        args.divisor = 1.0f;
        args.gainDb = 6.02f;
        ASSERT_EQ(WriteFloatBlockToSample(args), kFrames);
        std::vector<float> const doubled = ReadAll(Track(out, 0), kFrames);

        std::vector<int16_t> memory(size_t(kFrames) * 2);
        // memoryIsFloat is not set, so the array is treated as 16-bit samples; gain and the other
        // arguments are those of the track write.
        args.memory = memory.data();
        args.memoryMode = 1;
        ASSERT_EQ(WriteFloatBlockToSample(args), kFrames);

        int clippedHigh = 0, clippedLow = 0, memoryLow = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            // The track rounds and reaches down to -32768, while memory cuts towards zero and
            // stops at -32767. A sample of 101 becomes 201.986: 202 in the track, 201 in memory. A
            // sample of -20000 ends at -32768 and at -32767.
            float const want = std::clamp(std::round(all[i] * g), -32768.0f, 32767.0f);
            ASSERT_EQ(doubled[i], want) << i;
            // Against plain doubling the gap grows with the sample. At 16383 the product is about
            // 32763.74, stored as 32764, which is 2 below 32766; beyond that clipping closes the
            // gap again.
            EXPECT_NEAR(doubled[i], std::clamp(2.0f * all[i], -32768.0f, 32767.0f), 2.0f) << i;
            clippedHigh += doubled[i] == 32767.0f;
            clippedLow += doubled[i] == -32768.0f;
            ASSERT_EQ(memory[i], int16_t(std::clamp(all[i] * g, -32767.0f, 32767.0f))) << i;
            ASSERT_GE(memory[i], -32767) << i;
            memoryLow += memory[i] == -32767;
        }
        // Without these counts the test would also pass on material too quiet to clip.
        EXPECT_GT(clippedHigh, 0);
        EXPECT_GT(clippedLow, 0);
        EXPECT_GT(memoryLow, 0);

        // Memory back into floats: the values as they were stored.
        std::vector<float> back(memory.size());
        BlockIoArgs read;
        read.workBuffer = back.data();
        read.memory = memory.data();
        read.memoryMode = 1;
        read.end = kFrames;
        ASSERT_EQ(ReadSampleBlockAsFloat(read), 1);
        for (size_t i = 0; i < back.size(); ++i)
            ASSERT_EQ(back[i], float(memory[i]));
    }

    TEST_F(SampleBlockIOTest, PositionsOutsideTheSourceReadAsZeros)
    {
        constexpr int32_t kFrames = 3000;
        ProjektInfo* in = ImportSoxStereo("edges.wav", kFrames);
        ASSERT_NE(in, nullptr);
        std::vector<float> const all = ReadAll(FirstTrack(in), kFrames);

        // trackPosition is the first frame of a 1000-frame read and may be negative; sourceLength
        // ends the readable part even where the track goes on.
        struct EdgeCase {
            int64_t trackPosition;
            int64_t sourceLength;
        };
        // -100 gives 100 zero frames before the data, and 2500 gives 500 frames of data and then
        // 500 of zeros. -50 with a length of 700 gives 50 zeros, 700 frames and 250 zeros,
        // although the track has 3000. The last two miss the source entirely, before its start and
        // behind its end, and still return 1.
        for (EdgeCase c : { EdgeCase { -100, kFrames }, EdgeCase { 2500, kFrames }, EdgeCase { -50, 700 },
                 EdgeCase { -2000, kFrames }, EdgeCase { 4000, kFrames } }) {
            SCOPED_TRACE(c.trackPosition);
            // Filled with -1, so the zeros have to be written by the reader and cannot be left
            // over.
            std::vector<float> block(2000, -1.0f);
            BlockIoArgs args;
            args.workBuffer = block.data();
            args.trackA = FirstTrack(in);
            args.sourceLength = c.sourceLength;
            args.end = 1000;
            args.trackPosition = c.trackPosition;
            EXPECT_EQ(ReadSampleBlockAsFloat(args), 1);
            for (int64_t j = 0; j < 1000; ++j) {
                int64_t const p = c.trackPosition + j;
                bool const inside = p >= 0 && p < c.sourceLength;
                ASSERT_EQ(block[size_t(2 * j)], inside ? all[size_t(2 * p)] : 0.0f) << j;
                ASSERT_EQ(block[size_t(2 * j + 1)], inside ? all[size_t(2 * p + 1)] : 0.0f) << j;
            }
        }
    }

    TEST_F(SampleBlockIOTest, AClearedRunFlagMovesNothing)
    {
        constexpr int32_t kFrames = 2000;
        ProjektInfo* in = ImportSoxStereo("stop.wav", kFrames);
        ASSERT_NE(in, nullptr);
        // Read while the flag is still 1, since a read with it cleared gives zeros.
        std::vector<float> const all = ReadAll(FirstTrack(in), kFrames);
        ProjektInfo* out = MemoryProjekt(kFrames, 16, true);
        std::vector<uint8_t> const before = TrackBytes(Track(out, 0));

        KeepProcessing = 0;
        std::vector<float> block(size_t(kFrames) * 2, -1.0f);
        BlockIoArgs read;
        read.workBuffer = block.data();
        read.trackA = FirstTrack(in);
        read.sourceLength = kFrames;
        read.end = kFrames;
        ReadSampleBlockAsFloat(read);
        EXPECT_EQ(std::count(block.begin(), block.end(), 0.0f), 2 * kFrames) << "reading: zeros";

        BlockIoArgs write;
        write.workBuffer = const_cast<float*>(all.data());
        write.trackA = Track(out, 0);
        write.writeEnd = kFrames;
        write.end = kFrames;
        write.singleChannelOrSkipFloor = -1;
        write.divisor = 1.0f;
        // A stopped write reports 0 frames and leaves the track's bytes as they were.
        EXPECT_EQ(WriteFloatBlockToSample(write), 0);
        EXPECT_EQ(TrackBytes(Track(out, 0)), before);

        // The same arguments go through once the flag is back, which shows that the flag alone
        // held the write up.
        KeepProcessing = 1;
        EXPECT_EQ(WriteFloatBlockToSample(write), kFrames);
        EXPECT_NE(TrackBytes(Track(out, 0)), before);
    }

} // namespace
} // namespace vistrel
