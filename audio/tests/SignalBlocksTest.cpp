/*
 * Checks the aux reverb, the saturation curve and the fader taper against numbers worked out by
 * hand or against a second, plain calculation written in the test. A reverb test sets room and
 * time in a zeroed state, lets InitReverb derive delays and gains from them, runs ProcessReverb in
 * place over interleaved 16-bit values, and ends with FreeReverbMemory. The saturation ramp also
 * reads the shared mixing state, so its test lends that state a project and puts the old one back.
 * The fader tests compare each conversion with table points and with its inverse.
 */
#include "audio/FaderTaper.h"
#include "audio/MixingState.h"
#include "audio/Reverb.h"
#include "audio/Saturation.h"
#include "engine/projects/ProjektInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace vistrel {
namespace {

    ReverbState FreshReverb(float roomMs, float timeMs)
    {
        ReverbState s;
        // Ring positions, low-pass memories and the dry fraction all start from these zeros. A
        // test that wants dry sound sets dryFraction after this call.
        std::memset(&s, 0, sizeof s);
        s.roomSizeMs = roomMs;
        s.reverbTimeMs = timeMs;
        s.damping = 0.75f;
        return s;
    }

    // Room 20 ms at 44100 Hz: m = 882; comb k = trunc(882 (1 + f / 37)), the
    // all-passes trunc(0.66 m) = 582 and trunc(0.7 m) = 617.
    TEST(Reverb, DelaysRoundDownAndSettingsAreClamped)
    {
        ReverbState s = FreshReverb(20.0f, 1500.0f);
        InitReverb(&s);
        // The first six combs serve the left channel, the next six the right, and each channel
        // then has two all-passes. With f = 13, 882 x 50 / 37 = 1191.9 gives 1191, so rounding to
        // nearest would fail here.
        int32_t const want[16] = { 882, 1001, 1144, 1191, 1430, 1573, 1764, 1907, 2145, 2336, 929, 953, 582, 617, 582, 617 };
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(s.delays[k], want[k]) << k;
        EXPECT_EQ(s.delayTotal, 19653);
        // 10^(-3 x 882 / 66150) = 0.912
        EXPECT_NEAR(s.combGains[0], std::pow(10.0, -3.0 * 882 / 66150.0), 1e-6);
        FreeReverbMemory(s);

        // Both settings lie outside their ranges: 80 ms comes down to 50 and 5 ms goes up to 20.
        // The first delay follows the clamped room, 50 x 44.1 = 2205.
        ReverbState t = FreshReverb(80.0f, 5.0f);
        InitReverb(&t);
        EXPECT_EQ(t.reverbTimeMs, 20.0f);
        EXPECT_EQ(t.roomSizeMs, 50.0f);
        EXPECT_EQ(t.delays[0], 2205);
        FreeReverbMemory(t);
    }

    // The aux reverb against the plain network frame by frame: six damped
    // combs per channel averaged, two all-passes, the cross-mix and the dry
    // fraction, truncated to 16 bits; blocks of any size (here with a step of
    // 3 values per frame) give the same sound.
    TEST(Reverb, BlocksFollowThePlainNetwork)
    {
        ReverbState s = FreshReverb(7.0f, 400.0f);
        s.dryFraction = 0.25f;
        InitReverb(&s);
        // Copied after InitReverb so that both sides share the derived delays and gains. The model
        // keeps its samples in its own vector, and only s is handed to FreeReverbMemory.
        ReverbState model = s;
        std::vector<float> memory(size_t(s.delayTotal), 0.0f);
        std::vector<int16_t> in(3 * 3000);
        // A repeatable scatter from -10000 to 10000: -10000, -2081, 5838, -6244 and so on. The
        // third value of each frame belongs to no channel; want keeps it as it was, so the
        // comparison also shows that ProcessReverb steps over it.
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = int16_t(int32_t((i * 7919) % 20001) - 10000);
        std::vector<int16_t> want(in);
        for (size_t f = 0; f < 3000; ++f) {
            float* line = memory.data();
            float sums[2] = { 0.0f, 0.0f };
            for (int k = 0; k < 12; ++k) {
                float& cell = line[model.ringPos[k]];
                // The old sample has to be taken out before the cell is overwritten below, because
                // it feeds both the low-pass and the channel sum.
                float const o = cell;
                model.lowpass[k] = (1.0f - model.damping) * model.lowpass[k] + model.damping * o;
                cell = float(in[3 * f + (k < 6 ? 0 : 1)]) - model.combGains[k] * model.lowpass[k];
                model.ringPos[k] = (model.ringPos[k] + 1) % model.delays[k];
                sums[k < 6 ? 0 : 1] += o;
                line += model.delays[k];
            }
            float v[2] = { sums[0] / 6.0f, sums[1] / 6.0f };
            for (int k = 12; k < 16; ++k) {
                float& cell = line[model.ringPos[k]];
                float const stored = cell;
                float& x = v[k < 14 ? 0 : 1];
                // The cell needs the incoming x, so it is stored before x becomes the output. As x
                // refers into v, the second all-pass of a channel receives the first one's result.
                cell = (x + stored) * model.allPassGain;
                x = stored - x;
                model.ringPos[k] = (model.ringPos[k] + 1) % model.delays[k];
                line += model.delays[k];
            }
            for (int c = 0; c < 2; ++c) {
                // Each output needs both channels, so the result goes into out and v stays
                // unchanged for the second pass.
                float out = v[c] * model.crossMix + v[1 - c] * (1.0f - model.crossMix);
                out = (1.0f - model.dryFraction) * out + model.dryFraction * float(in[3 * f + size_t(c)]);
                want[3 * f + size_t(c)] = int16_t(std::clamp(std::trunc(out), -32768.0f, 32767.0f));
            }
        }
        std::vector<int16_t> got(in);
        // Four blocks of 700 frames and a last one of 200, so ring positions must carry over
        // between calls. The count passed is two values per frame, 1400 for 700 frames, even
        // though the step is 3.
        for (int32_t done = 0; done < 3000; done += 700) {
            int32_t const frames = std::min(700, 3000 - done);
            ProcessReverb(s, got.data() + 3 * done, 2 * frames, 3);
        }
        EXPECT_EQ(got, want);
        FreeReverbMemory(s);
    }

    // After an impulse the tail decays; once the sampled magnitude of the
    // memory falls below 0.00001 the memory is cleared to exact zeros, and
    // silence in gives exact silence out.
    TEST(Reverb, DecayedMemoryBecomesExactZeros)
    {
        ReverbState s = FreshReverb(5.0f, 20.0f);
        InitReverb(&s);
        ResetClipCounters();
        std::vector<int16_t> block(512, 0);
        block[0] = block[1] = 30000;
        ProcessReverb(s, block.data(), int32_t(block.size()), 2);
        bool heard = false;
        for (int i = 0; i < 400 && !heard; ++i) {
            // ProcessReverb writes its output over its input, so without refilling, the tail would
            // be fed back in as new sound.
            std::fill(block.begin(), block.end(), int16_t(0));
            ProcessReverb(s, block.data(), int32_t(block.size()), 2);
            for (int16_t x : block)
                heard |= x != 0;
        }
        EXPECT_TRUE(heard);
        int blocks = 0;
        auto memoryIsZero = [&] {
            for (int32_t i = 0; i < s.delayTotal; ++i)
                if (s.delayMemory[i] != 0.0f)
                    return false;
            return true;
        };
        // Every cell is inspected here, not a sample of them. The limit of 2000 blocks ends the
        // loop if the memory never clears, and the check after it then fails.
        while (!memoryIsZero() && blocks < 2000) {
            std::fill(block.begin(), block.end(), int16_t(0));
            ProcessReverb(s, block.data(), int32_t(block.size()), 2);
            ++blocks;
        }
        EXPECT_LT(blocks, 2000);
        for (float lp : s.lowpass)
            EXPECT_EQ(lp, 0.0f);
        std::fill(block.begin(), block.end(), int16_t(0));
        ProcessReverb(s, block.data(), int32_t(block.size()), 2);
        EXPECT_EQ(block, std::vector<int16_t>(512, 0));
        FreeReverbMemory(s);
    }

    // A room so small that some lines get no sample at all must not divide by
    // a zero delay; those lines stay silent.
    TEST(Reverb, TinyRoomWithEmptyLinesRuns)
    {
        // 0.01 ms is 0.441 samples, so the first comb rounds down to 0, while the longest, 0.441 x
        // 98 / 37 = 1.17, still gets one sample.
        ReverbState s = FreshReverb(0.01f, 100.0f);
        InitReverb(&s);
        ASSERT_EQ(s.delays[0], 0);
        ASSERT_GT(s.delayTotal, 0);
        std::vector<int16_t> block(64, 1000);
        ProcessReverb(s, block.data(), 64, 2);
        FreeReverbMemory(s);
    }

    TEST(Saturation, CurveIsContinuousAtTheKneeAndCapped)
    {
        // t = -10 dB gives T = 10362; with a = 0.5, D = 10^0.5 and K = T / D.
        double const a = 0.5, T = std::pow(10.0, -0.5) * 32768.0, K = T / std::pow(10.0, a);
        EXPECT_EQ(int(T), 10362);
        // K is 3276.8, so 3276 falls on the straight part and 3277 on the bent part of the curve.
        int16_t const below = int16_t(std::floor(K)), above = int16_t(std::ceil(K));
        std::vector<int16_t> s { below, above, int16_t(-above), 0, 32767, -32768, 100 };
        SaturationCurve(s.data(), int32_t(s.size()), a, -10.0, 1);
        // Below the knee one input step is worth 3.16 output steps: 3276 becomes about 10359.6
        // against T = 10362, hence the tolerance of 4.
        EXPECT_NEAR(s[0], T, 4.0);
        EXPECT_NEAR(s[1], T, 4.0);
        EXPECT_EQ(s[2], -s[1]);
        EXPECT_EQ(s[3], 0);
        EXPECT_LE(s[4], 32767);
        EXPECT_GE(s[5], -32767);
        EXPECT_EQ(s[6], int16_t(100 * std::pow(10.0, a)));
        std::vector<int16_t> off { 1000 };
        SaturationCurve(off.data(), 1, 0.0, -10.0, 1);
        EXPECT_EQ(off[0], 1000);
    }

    // A segment shorter than 100 samples is one chunk with the full step: it
    // gets the end amount.
    TEST(Saturation, ShortRampIsOneChunkAtTheEndAmount)
    {
        auto project = std::make_unique<ProjektInfo>();
        // The mixing state is shared by the whole program. The old pointer must return before
        // project is destroyed, or later tests would find a dangling one.
        ProjektInfo* saved = TheMixingState().playbackProject;
        std::vector<int16_t> ramped(60, 2000), direct(60, 2000);
        SaturationRamp(ramped.data(), 60, 0, 16384, 1);
        EXPECT_EQ(ramped, std::vector<int16_t>(60, 2000)); // no playback project: nothing
        TheMixingState().playbackProject = project.get();
        // The end amount 16384 stands for 1.0, as the comparison with the direct call shows. The
        // knee is then 10362 / 10 = 1036, so 2000 lies above it.
        SaturationRamp(ramped.data(), 60, 0, 16384, 1);
        SaturationCurve(direct.data(), 60, 1.0, -10.0, 1);
        EXPECT_EQ(ramped, direct);
        // Without this, two buffers that were both left untouched would pass as equal.
        EXPECT_NE(direct[0], 2000);
        TheMixingState().playbackProject = saved;
    }

    TEST(FaderTaper, TableAndItsInverse)
    {
        struct Row {
            double position, dB;
        };
        for (Row r : { Row { 0.0, -70.0 }, Row { 1.0, 6.0 }, Row { 0.7826, 0.921 * 76 - 70 }, Row { -0.5, -70.0 },
                 Row { 1.5, 6.0 }, Row { 0.1739, 0.3947 * 76 - 70 } })
            EXPECT_NEAR(FaderPosToDb(r.position), r.dB, 1e-4) << r.position;
        EXPECT_NEAR(FaderPosToDb(0.7826), -0.004, 1e-4);
        EXPECT_EQ(DbToFaderPos(-90), 0.0);
        EXPECT_EQ(DbToFaderPos(10), 1.0);
        // 0 dB is 70 / 76 = 0.92105 of the range, just past the table level 0.921, so the position
        // comes out just past 0.7826.
        EXPECT_NEAR(DbToFaderPos(0), 0.78276, 1e-5);
        EXPECT_EQ(UnmapFaderCurve(-0.1), 0.0);
        // A gain of zero has no finite level in dB and has to end at the bottom of the fader.
        EXPECT_EQ(GainToFaderPos(0), 0.0);
        EXPECT_NEAR(GainToFaderPos(1.0), 0.78276, 1e-5);
        // Every point maps to its partner either way.
        double const positions[] = { 0.1739, 0.3665, 0.4658, 0.5714, 0.6646, 0.7826, 0.9 };
        double const levels[] = { 0.3947, 0.6579, 0.7895, 0.8421, 0.88, 0.921, 0.96 };
        for (int i = 0; i < 7; ++i) {
            EXPECT_NEAR(MapFaderCurve(positions[i]), levels[i], 1e-6) << i;
            EXPECT_NEAR(UnmapFaderCurve(levels[i]), positions[i], 1e-6) << i;
            // A hundredth below a table point the value lies between points, so this tests the
            // interpolation in both directions.
            EXPECT_NEAR(UnmapFaderCurve(MapFaderCurve(positions[i] - 0.01)), positions[i] - 0.01, 1e-6) << i;
        }
        EXPECT_EQ(FaderValueText(1.0), " 6.0");
        EXPECT_EQ(FaderValueText(0.0), " -70.0");
    }

} // namespace
} // namespace vistrel
