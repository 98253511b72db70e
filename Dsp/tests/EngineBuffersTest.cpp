/*
 * Follows the arrays of a restoration engine through their life by counting the bytes held in the
 * kMemDsp category. Starting an engine makes the arrays, a change of FFT size remakes them, and a
 * stop or the engine's destruction gives them back. The expected byte counts are worked out from
 * the array lengths, so a leaked or doubled array shows up as a wrong total. Frames are then run
 * through the denoiser and dehisser to show that the arrays fit the size in use, or that a frame
 * they do not cover is left alone.
 */
#include "Dsp/restoration/EngineBuffers.h"

#include "Dsp/restoration/SpectralFrames.h"
#include "RestorationFixture.h"
#include "engine/core/Memory.h"

#include <algorithm>

namespace vistrel {
namespace {

    class EngineBuffersTest : public testing::RestorationTest {
    protected:
        // Bytes held beyond the baseline, so 0 means that everything made since SetUp has been
        // given back.
        int32_t DspBytes() const { return MemTypeCounter(kMemDsp) - baseline; }
        void SetUp() override
        {
            // The base class sets up first, so that whatever it takes from the category falls into
            // the baseline and not into the test's counts.
            RestorationTest::SetUp();
            baseline = MemTypeCounter(kMemDsp);
        }
        int32_t baseline = 0;
    };

    // Counts the pointers that are not null. The tests compare the result with
    // kSmoothingArrayCount, so a new smoothing array has to be added to this list as well as to
    // the constant.
    int SmoothingArraysPresent(const SmoothingBuffers& b)
    {
        const float* const arrays[] = { b.gains, b.gainCopy, b.residual, b.spectrumCopy, b.magnitudeCopy,
            b.timeStateLeft, b.timeStateRight, b.magnitudes, b.power, b.printWork, b.scratch };
        return int(std::count_if(std::begin(arrays), std::end(arrays), [](const float* a) { return a; }));
    }

    // What one kind of engine should hold after its start at FFT size 2048; entries and array
    // elements are floats of 4 bytes.
    struct KindCase {
        int32_t kind;
        int32_t smoothingEntries;
        int32_t spectrumArrays; ///< curve1, spectrum1, curve2 (+ scratchA, scratchB for kind 2)
        int16_t readyAfterStart;
    };

    TEST_F(EngineBuffersTest, EachKindAllocatesItsArraysOnceAndGivesThemBack)
    {
        for (KindCase c : { KindCase { kEngineRealtime, 2050, 5, 1 }, KindCase { kEngineOffline, 9192, 3, 0 } }) {
            SCOPED_TRACE(c.kind);
            MakeEngine(c.kind);
            EXPECT_EQ(engine->meterGeometry != nullptr, c.kind == kEngineRealtime);
            EXPECT_EQ(engine->spectrumSettings->fftSize, 2048);
            EXPECT_EQ(engine->spectrumSettings->windowMode, 3);
            EXPECT_EQ(engine->controlState->resetRequest, 1);
            EXPECT_EQ(DspBytes(), 0) << "construction makes no arrays";

            StartEngineBuffers(*engine);
            // With eleven smoothing arrays the real-time engine holds 5 x 2048 x 4 + 11 x 2050 x 4
            // = 131160 bytes, and the offline one 3 x 2048 x 4 + 11 x 9192 x 4 = 429024.
            int32_t const expected = c.spectrumArrays * 2048 * 4 + kSmoothingArrayCount * c.smoothingEntries * 4;
            EXPECT_EQ(DspBytes(), expected);
            EXPECT_EQ(engine->smoothingBuffers->entryCount, c.smoothingEntries);
            EXPECT_EQ(SmoothingArraysPresent(*engine->smoothingBuffers), kSmoothingArrayCount);
            EXPECT_EQ(engine->spectrumBuffers->ready, c.readyAfterStart);
            EXPECT_EQ(engine->spectrumBuffers->curve1[1023], 1.0f) << "curves start flat";

            // A second start, and a release while the first allocation is
            // still pending, change nothing.
            StartEngineBuffers(*engine);
            AllocateEngineBuffers(*engine);
            ReleaseEngineBuffers(*engine);
            EXPECT_EQ(DspBytes(), expected);
            EXPECT_NE(engine->spectrumBuffers->curve1, nullptr);

            // Starts are not counted: one stop releases everything although start was called
            // twice.
            StopEngineBuffers(*engine);
            EXPECT_EQ(DspBytes(), 0);
            EXPECT_EQ(engine->spectrumBuffers->curve1, nullptr);
            EXPECT_EQ(engine->spectrumBuffers->ready, 0);
            EXPECT_EQ(engine->controlState->started, 0);
            EXPECT_EQ(SmoothingArraysPresent(*engine->smoothingBuffers), 0);

            // Destroying a started engine gives everything back.
            StartEngineBuffers(*engine);
            engine.reset();
            EXPECT_EQ(DspBytes(), 0);
        }
    }

    // While filterEditorOpen is set, a stop leaves every byte in place. The test clears the flag
    // and stops again to get the arrays released.
    TEST_F(EngineBuffersTest, AnOpenEditorKeepsTheStopFromReleasing)
    {
        MakeEngine(kEngineRealtime);
        StartEngineBuffers(*engine);
        int32_t const held = DspBytes();
        engine->controlState->filterEditorOpen = 1;
        StopEngineBuffers(*engine);
        EXPECT_EQ(DspBytes(), held);
        engine->controlState->filterEditorOpen = 0;
        StopEngineBuffers(*engine);
        EXPECT_EQ(DspBytes(), 0);
    }

    // The FFT size changes while the stream runs: every per-bin array is
    // made again for the new size, and frames of that size touch nothing
    // outside them (the sanitizer build checks every access).
    TEST_F(EngineBuffersTest, ChangingTheFftSizeRemakesTheArraysForIt)
    {
        MakeEngine(kEngineRealtime);
        denoiser->SetOn(true, false, false);
        dehisser->SetOn(true, false, false);
        filter->SetOn(true, false, false);
        StartEngineBuffers(*engine);
        int32_t const at2048 = DspBytes();
        // Island gate, time and frequency smoothing all run.
        SmoothingSettings& smoothing = *engine->smoothingSettings;
        smoothing.width = 4;
        smoothing.attack = 30;
        smoothing.release = 40;
        smoothing.islandLevel = 10;
        smoothing.resetTime = 1;

        // A step in curve1: 1 below bin 100, 0.25 from it on.
        float* curve1 = engine->spectrumBuffers->curve1;
        for (int k = 0; k < 2048; ++k)
            curve1[k] = k < 100 ? 1.0f : 0.25f;

        std::vector<float> print1(1025, 0.0f);
        std::copy_n(denoiser->Buffer(kNoisePrint1Id), 1025, print1.begin());
        // The sizes go up and down and end at 2048, so the final byte count can be compared with
        // the one taken at the start. The curve is not refilled between passes, so its step has to
        // survive the whole chain of changes.
        for (int n : { 16384, 4096, 32768, 2048 }) {
            SCOPED_TRACE(n);
            ASSERT_TRUE(SetEngineFftSize(*engine, n));
            EXPECT_EQ(engine->spectrumBuffers->bufferLength, n);
            EXPECT_GE(engine->smoothingBuffers->entryCount, n + 2);
            EXPECT_EQ(engine->spectrumBuffers->ready, 1);
            int32_t const entries = std::max(2050, n + 2);
            // For 16384 this is 5 x 16384 x 4 + 11 x 16386 x 4 = 1048664 bytes. An exact match
            // also shows that the arrays of the previous size are gone.
            EXPECT_EQ(DspBytes(), 5 * n * 4 + kSmoothingArrayCount * entries * 4);
            // The step keeps its frequency: bin 100 of 1024 bins is bin
            // 100 x (n / 2048) of n / 2.
            int const edge = 100 * n / 2048;
            // For 16384 the edge is 100 x 16384 / 2048 = 800, so entry 799 must be 1 and entry 800
            // must be 0.25, with no blended value between them.
            EXPECT_EQ(engine->spectrumBuffers->curve1[edge - 1], 1.0f);
            EXPECT_EQ(engine->spectrumBuffers->curve1[edge], 0.25f);

            std::vector<float> frame = SoxNoiseFrame(n);
            std::fill(denoiser->Buffer(kNoisePrint1Id), denoiser->Buffer(kNoisePrint1Id) + 1025, 300.0f);
            // The print keeps its 1025 entries whatever the frame size, so its length is passed
            // separately. The time state is fetched from the engine in each pass, because the size
            // change has remade that array and an older pointer would be stale.
            DenoiseFrame(*engine, frame.data(), n, denoiser->Buffer(kNoisePrint1Id), 1025,
                engine->smoothingBuffers->timeStateLeft);
            // The dehisser mode is on only around its own frame, so the next pass denoises with it
            // off again.
            engine->controlState->dehisserMode = 1;
            DehissFrame(*engine, frame.data(), n);
            engine->controlState->dehisserMode = 0;
            for (float v : frame)
                ASSERT_TRUE(std::isfinite(v));
        }
        EXPECT_EQ(DspBytes(), at2048);
        // 3000 is not a power of two, and 65536 is twice the largest size accepted above. A
        // refusal leaves the size at 2048.
        EXPECT_FALSE(SetEngineFftSize(*engine, 3000));
        EXPECT_FALSE(SetEngineFftSize(*engine, 65536));
        EXPECT_EQ(engine->spectrumSettings->fftSize, 2048);
    }

    TEST_F(EngineBuffersTest, FramesOfASizeTheArraysDoNotCoverPassUnchanged)
    {
        MakeEngine(kEngineRealtime);
        std::vector<float> const input = SoxNoiseFrame(2048);
        std::vector<float> frame = input;
        DenoiseFrame(*engine, frame.data(), 2048, denoiser->Buffer(kNoisePrint1Id), 1025,
            engine->smoothingBuffers->timeStateLeft);
        EXPECT_EQ(frame, input) << "not started: no arrays";

        StartEngineBuffers(*engine);
        std::vector<float> big = SoxNoiseFrame(8192);
        std::vector<float> const bigInput = big;
        // The setting now says 8192 while the arrays still have the lengths for 2048. The frame
        // can only be turned away by comparing it with the arrays themselves, not with the
        // setting.
        engine->spectrumSettings->fftSize = 8192; // written without SetEngineFftSize
        DenoiseFrame(*engine, big.data(), 8192, denoiser->Buffer(kNoisePrint1Id), 1025,
            engine->smoothingBuffers->timeStateLeft);
        EXPECT_EQ(big, bigInput);
    }

} // namespace
} // namespace vistrel
