/*
 * Drives effects through reading, play start and stop, and rendering from a byte source, then
 * checks the format conversions beneath them. RenderThroughEffect starts play by itself when
 * needed, pulls bytes through the fill function and moves the render position on; the tests
 * compare its output with slices of the source. Formats appear as codes: 4 and 5 are mono in 16
 * bits and float, 6 and 7 the same in stereo. Global play encloses local play, so a test that has
 * rendered ends with GlobalPlayStop.
 */
#include "AudioEffects/AudioEffect.h"
#include "ByteSource.h"
#include "TestEffects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace vistrel;
using namespace vistrel::testing;

namespace {

// An effect that looks ahead: it takes eight bytes more from its source than
// it delivers, as an effect with latency does.
class LookAheadEffect : public ProbeEffect {
public:
    // Only the requested bytes are copied out, so the surplus stays in the effect's look-ahead
    // memory for a later call. For 64 bytes it asks for 72 and leaves 8 behind.
    int32_t ReadAndProcess(void* buffer, int32_t bytes) override
    {
        void* input = ReadAhead(bytes + 8);
        if (!input)
            return AFX_ERR_FAILED;
        std::memcpy(buffer, input, size_t(bytes));
        return 0;
    }
};

std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, size_t from, size_t n)
{
    // There is no bounds check: from + n must not exceed the vector's size.
    return std::vector<uint8_t>(v.begin() + long(from), v.begin() + long(from + n));
}

} // namespace

TEST(EffectProcessing, ReadOutsideLocalPlayLeavesTheBufferButAFillZeroes)
{
    ProbeEffect e;
    std::vector<uint8_t> buffer(64, 0x55);
    EXPECT_EQ(e.Read(buffer.data(), 64, nullptr), AFX_ERR_NOT_PLAYING);
    EXPECT_EQ(buffer, std::vector<uint8_t>(64, 0x55));
    // A fill must not leave old bytes to be heard, so it writes silence even when it fails; Read
    // above reports the same error but leaves the 0x55 pattern alone.
    EXPECT_EQ(e.CallFillSource(buffer.data(), 64), AFX_ERR_NOT_PLAYING);
    EXPECT_EQ(buffer, std::vector<uint8_t>(64, 0));
    // The effect is still not playing, yet bad arguments get their own error, so they are checked
    // before the play state.
    EXPECT_EQ(e.Read(nullptr, 64, nullptr), AFX_ERR_NULL);
    EXPECT_EQ(e.Read(buffer.data(), 3, nullptr), AFX_ERR_NULL);
    EXPECT_EQ(e.ReadAndProcess(nullptr, 4), AFX_ERR_NULL);
    ProbeEffect inPlaceOnly(150, 0, FXF_IN_PLACE);
    EXPECT_EQ(inPlaceOnly.Read(buffer.data(), 64, nullptr), AFX_ERR_UNSUPPORTED);
}

TEST(EffectProcessing, LocalPlayStartChecksTheFormats)
{
    struct Row {
        int32_t input;
        int32_t output;
        uint16_t flags;
        int32_t result;
    };
    // Going from float to 16 bits is unsupported, and code 0 is no format at all. FXF_FLOAT and
    // FXF_STEREO make demands on the formats: 6 to 6 fails for a float effect and 4 to 4 for a
    // stereo one. Widening from 6 to 7 needs no flag.
    for (Row r : { Row { 7, 6, 0, AFX_ERR_UNSUPPORTED }, { 5, 4, 0, AFX_ERR_UNSUPPORTED }, { 0, 6, 0, AFX_ERR_FORMAT },
             { 6, 0, 0, AFX_ERR_FORMAT }, { 6, 6, FXF_FLOAT, AFX_ERR_FAILED }, { 4, 4, FXF_STEREO, AFX_ERR_FAILED },
             { 7, 7, FXF_FLOAT | FXF_STEREO, 0 }, { 6, 7, 0, 0 } }) {
        ProbeEffect e(150, 0, uint16_t(FXF_READ | FXF_IN_PLACE | r.flags));
        // The first argument selects the field, 4 for the input and 5 for the output; it is not a
        // format code here.
        e.SetFormat(4, r.input);
        e.SetFormat(5, r.output);
        EXPECT_EQ(e.LocalPlayStart(), r.result) << r.input << "->" << r.output;
        EXPECT_EQ(e.HasFlags(EFFECT_LOCAL_PLAYING), r.result == 0);
        EXPECT_TRUE(e.HasFlags(EFFECT_GLOBAL_PLAYING)) << "local play starts global play first";
        // Needed in the failing rows too, because global play stays on when local play refuses the
        // formats.
        e.GlobalPlayStop();
        EXPECT_FALSE(e.HasFlags(EFFECT_GLOBAL_PLAYING | EFFECT_LOCAL_PLAYING));
    }
}

TEST(EffectProcessing, RenderPositionCountsDeliveredFrames)
{
    ByteSource source { Ramp(16384) };
    ProbeEffect e;
    std::vector<uint8_t> out(4096);
    ASSERT_EQ(e.RenderThroughEffect(out.data(), 4096, &source.description, kFillSourceObject, 1000, 6, 6,
                  &FillFromByteSource),
        0);
    // 4096 bytes of 16-bit stereo are 1024 frames, and 1000 + 1024 = 2024. The position only
    // labels the block: the source still delivers from its first byte.
    EXPECT_EQ(e.GetRenderPosition(), 2024);
    EXPECT_EQ(out, Slice(source.bytes, 0, 4096));
    EXPECT_EQ(e.blocks, 1);
    e.LocalPlayStop();
    EXPECT_EQ(e.GetRenderPosition(), -1);
    e.GlobalPlayStop();
}

TEST(EffectProcessing, JumpsRestartLocalPlayOnlyWhenTheEffectAsks)
{
    struct Row {
        uint16_t flags;
        int32_t startsAfterJump;
    };
    // Each render delivers 1024 bytes, or 256 frames, so position 256 continues the first block
    // and 9000 is a jump. Without the flag the effect keeps counting what it delivered, 3 * 256 =
    // 768; with it, local play restarts at 9000 and ends at 9256.
    for (Row r : { Row { 0, 1 }, { FXF_RESTART_ON_JUMP, 2 } }) {
        ByteSource source { Ramp(16384) };
        ProbeEffect e(150, 0, uint16_t(FXF_READ | FXF_IN_PLACE | r.flags));
        std::vector<uint8_t> out(1024);
        auto render = [&](int32_t position) {
            return e.RenderThroughEffect(out.data(), 1024, &source.description, kFillSourceObject, position, 6, 6,
                &FillFromByteSource);
        };
        ASSERT_EQ(render(0), 0);
        ASSERT_EQ(render(256), 0) << "consecutive";
        EXPECT_EQ(e.localStarts, 1);
        EXPECT_EQ(out, Slice(source.bytes, 1024, 1024));
        ASSERT_EQ(render(9000), 0);
        EXPECT_EQ(e.localStarts, r.startsAfterJump) << r.flags;
        EXPECT_EQ(e.GetRenderPosition(), r.flags ? 9256 : 768);
        e.GlobalPlayStop();
    }
}

TEST(EffectProcessing, EffectSwitchedOffDeliversWhatItReadAheadThenTheSource)
{
    ByteSource source { Ramp(4096) };
    LookAheadEffect e;
    std::vector<uint8_t> out(64);
    auto render = [&](int32_t position) {
        return e.RenderThroughEffect(out.data(), 64, &source.description, kFillSourceObject, position, 6, 6,
            &FillFromByteSource);
    };
    ASSERT_EQ(render(0), 0);
    EXPECT_EQ(out, Slice(source.bytes, 0, 64));
    EXPECT_EQ(e.bytesRead - e.bytesDelivered, 8);
    // The source has already given 72 bytes. If the switched-off effect went straight to it, the
    // output would skip source bytes 64 to 71; instead the next block is those 8 bytes plus 56 new
    // ones.
    e.SetOn(false, false, false);
    ASSERT_EQ(render(16), 0);
    EXPECT_EQ(out, Slice(source.bytes, 64, 64)) << "the eight bytes read ahead come first";
    ASSERT_EQ(render(32), 0);
    EXPECT_EQ(out, Slice(source.bytes, 128, 64));
    EXPECT_EQ(e.bytesRead, e.bytesDelivered);
    EXPECT_EQ(e.lookAhead, nullptr);
    e.GlobalPlayStop();
}

TEST(EffectProcessing, FillSourcesRefuseWhatTheyCannotKeep)
{
    ProbeEffect e;
    ByteSource source;
    EXPECT_EQ(e.SetFillSource(nullptr, kFillSourceObject, 0, &FillFromByteSource), AFX_ERR_FAILED);
    EXPECT_EQ(e.SetFillSource(&source.description, kFillSourceObject, -1, &FillFromByteSource), AFX_ERR_FAILED);
    EXPECT_EQ(e.SetFillSource(&source.description, 3, 0, &FillFromByteSource), AFX_ERR_FAILED);
    // The three refused calls, for a missing description, a negative position and an unknown
    // source kind, must leave no trace in the flags.
    EXPECT_FALSE(e.HasFlags(EFFECT_HAS_ASYNCH_FILL_FUNC));
    EXPECT_EQ(e.SetFillSource(&source.description, kFillSourceMaster, 5, &FillFromByteSource), 0);
    EXPECT_TRUE(e.HasFlags(EFFECT_HAS_ASYNCH_FILL_FUNC));
    EXPECT_EQ(e.GetFillRecord()->position, 5);
    e.DropFillSource();
    EXPECT_EQ(e.GetFillRecord(), nullptr);
}

TEST(EffectFormats, ConversionsInPlace)
{
    int16_t const mono[2] = { 16384, -32768 };
    // 16-bit mono to float stereo: each sample / 32768, doubled.
    std::vector<uint8_t> b(16);
    std::memcpy(b.data(), mono, 4);
    // The byte count is that of the result: two mono samples become four floats, 16 bytes. Since
    // the result grows over its own input, converting from the front would overwrite the second
    // sample before it is read.
    ASSERT_EQ(ConvertFormat(b.data(), 16, 4, 7), 0);
    float f[4];
    std::memcpy(f, b.data(), 16);
    EXPECT_EQ(f[0], 0.5f);
    EXPECT_EQ(f[1], 0.5f);
    EXPECT_EQ(f[2], -1.0f);
    EXPECT_EQ(f[3], -1.0f);
    // 16-bit mono to 16-bit stereo.
    std::memcpy(b.data(), mono, 4);
    ASSERT_EQ(ConvertFormat(b.data(), 8, 4, 6), 0);
    int16_t s[4];
    std::memcpy(s, b.data(), 8);
    EXPECT_EQ(s[0], 16384);
    EXPECT_EQ(s[1], 16384);
    EXPECT_EQ(s[3], -32768);
    // 16-bit stereo to float stereo.
    std::memcpy(b.data(), mono, 4);
    // The same four bytes now count as one stereo frame, so each sample appears once and the
    // result takes 8 bytes.
    ASSERT_EQ(ConvertFormat(b.data(), 8, 6, 7), 0);
    std::memcpy(f, b.data(), 8);
    EXPECT_EQ(f[0], 0.5f);
    EXPECT_EQ(f[1], -1.0f);
    EXPECT_EQ(ConvertFormat(b.data(), 8, 7, 6), AFX_ERR_UNSUPPORTED);
    EXPECT_EQ(ConvertFormat(b.data(), 8, 5, 4), AFX_ERR_UNSUPPORTED);
    EXPECT_EQ(ConvertFormat(b.data(), 8, 6, 9), AFX_ERR_FORMAT);
    EXPECT_EQ(ConvertFormat(b.data(), 8, 6, 6), 0);

    struct Row {
        int32_t from, to, bytes;
    };
    // Gives the source bytes needed for 100 result bytes: doubling the channels or the sample size
    // halves them, and both together leave 25. Conversions that cannot be done give 0.
    for (Row r : { Row { 6, 6, 100 }, { 4, 5, 50 }, { 4, 6, 50 }, { 5, 7, 50 }, { 6, 7, 50 }, { 4, 7, 25 }, { 7, 6, 0 },
             { 0, 6, 0 }, { 6, 4, 0 } })
        EXPECT_EQ(SourceBytesFor(100, r.from, r.to), r.bytes) << r.from << "->" << r.to;
}

TEST(EffectFormats, ProcessingFormatFollowsTheFlags)
{
    struct Row {
        uint16_t flags;
        uint8_t in4, in5, in6, in7;
    };
    // The results equal the code with 1 added for float and 2 for stereo where not yet present: 4
    // becomes 5, 6 or, with both flags, 7. A code below 4 gives 0.
    for (Row r : { Row { 0, 4, 5, 6, 7 }, { FXF_STEREO, 6, 7, 6, 7 }, { FXF_FLOAT, 5, 5, 7, 7 },
             { FXF_STEREO | FXF_FLOAT, 7, 7, 7, 7 } }) {
        ProbeEffect e(150, 0, r.flags);
        EXPECT_EQ(e.ProcessingFormatFor(4), r.in4);
        EXPECT_EQ(e.ProcessingFormatFor(5), r.in5);
        EXPECT_EQ(e.ProcessingFormatFor(6), r.in6);
        EXPECT_EQ(e.ProcessingFormatFor(7), r.in7);
        EXPECT_EQ(e.ProcessingFormatFor(3), 0);
    }
}
