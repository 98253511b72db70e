/*
 * Runs ShiftBufferSamples on a playback unit whose input and send buffer are plain vectors, and
 * compares the output with a division rounded down. The unit holds pointers into the vectors, so
 * each case builds a fresh Unit and changes its fields before the call. The cases cover the shift
 * range, short or missing input and a ring index without a send buffer.
 */
#include "audio/BufferShift.h"

#include "audio/PlaybackUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vistrel {
namespace {

    // Arithmetic right shift as division rounded toward minus infinity.
    int16_t Expected(int16_t v, int bits) { return int16_t(std::floor(double(v) / double(1 << bits))); }

    struct Unit {
        std::vector<int16_t> in { -32768, -32767, -3, -1, 0, 1, 3, 255, 32767, -12345 };
        // Filled with 7, so that written silence and an untouched buffer can be told apart.
        std::vector<int16_t> out = std::vector<int16_t>(10, 7);
        PlaybackUnit unit;
        Unit()
        {
            unit.trackBuffers[0] = in.data();
            unit.trackBufferBytes = int32_t(in.size() * 2);
            unit.ringIndex = 3;
            unit.sendBuffers[3] = reinterpret_cast<uint8_t*>(out.data());
            unit.bufferBytes = int32_t(out.size() * 2);
        }
        // Runs before the members are destroyed, so the unit no longer points at the vector's
        // storage when its own turn comes.
        ~Unit() { unit.trackBuffers[0] = nullptr; }
    };

    TEST(ShiftBufferSamples, ShiftsEverySampleArithmetically)
    {
        struct Row {
            int32_t bits, effective;
        };
        // Counts outside 0 to 15 act as the nearer limit: -3 leaves the samples as they are, and
        // 20 works like 15, which turns -3 into -1 and 32767 into 0.
        const Row rows[] = { { 0, 0 }, { 1, 1 }, { 4, 4 }, { 15, 15 }, { -3, 0 }, { 20, 15 } };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.bits);
            Unit u;
            ShiftBufferSamples(&u.unit, 99, row.bits);
            for (size_t i = 0; i < u.in.size(); ++i)
                EXPECT_EQ(u.out[i], Expected(u.in[i], row.effective)) << "sample " << i;
        }
    }

    TEST(ShiftBufferSamples, MissingInputIsSilenceAndNoSendBufferIsLeftAlone)
    {
        {
            Unit u;
            u.unit.trackBuffers[0] = nullptr;
            ShiftBufferSamples(&u.unit, 0, 1);
            EXPECT_EQ(u.out, std::vector<int16_t>(10, 0));
        }
        {
            Unit u;
            // The buffer length is in bytes, so 8 covers four samples; the other six outputs
            // become 0, not 7.
            u.unit.trackBufferBytes = 8; // four samples
            ShiftBufferSamples(&u.unit, 0, 0);
            EXPECT_EQ(u.out, (std::vector<int16_t> { -32768, -32767, -3, -1, 0, 0, 0, 0, 0, 0 }));
        }
        {
            Unit u;
            u.unit.ringIndex = 100; // before the first fill
            ShiftBufferSamples(&u.unit, 0, 1);
            EXPECT_EQ(u.out, std::vector<int16_t>(10, 7));
        }
    }

} // namespace
} // namespace vistrel
