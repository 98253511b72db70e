/*
 * Checks the integer and float sample conversions, the in-place block reversal, the fade ramps and
 * the walk along an object's curve, each called directly on small buffers. Conversions and
 * reversals are compared with literal values, fades with a double-precision formula worked out
 * beside them, and curve walks with a table of wanted parts. The dither switch is global state
 * shared by the conversion tests, so the one that turns it off puts it back. Only the curve walks
 * start the engine, since they create a real entry and curve.
 */
#include "audio/MixingState.h"
#include "audio/ObjectCurves.h"
#include "audio/ObjectShaping.h"
#include "audio/SampleReversal.h"
#include "audio/SampleWidths.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Pools.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/RubberCurves.h"
#include "engine/samples/SampleInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace vistrel {

namespace {

    // Sample widths into 16 bits (and float into 24) with dither off.
    TEST(SampleWidths, ConversionTable)
    {
        bool const dither = DitherEnabled();
        DitherEnabled() = false;
        std::vector<uint8_t> const u8 { 128, 255, 0 };
        std::vector<int16_t> out(3);
        // Unsigned input is centred on 128 before scaling: 255 gives (255 - 128) x 256 = 32512 and
        // 0 gives -32768. The signed call below skips the centring, so 0x80 is already -128.
        Expand8To16(out.data(), u8.data(), 3, 8, true);
        EXPECT_EQ(out, (std::vector<int16_t> { 0, 32512, -32768 }));
        uint8_t const s8[] = { 0x80, 0x7F };
        Expand8To16(out.data(), s8, 2, 8, false);
        EXPECT_EQ(out[0], -32768);
        EXPECT_EQ(out[1], 32512);
        float const f[] = { 1.0f, -1.0f, 0.5f, 0.0f };
        std::vector<int16_t> s16(4);
        FloatTo16(s16.data(), f, 4);
        EXPECT_EQ(s16, (std::vector<int16_t> { 32767, -32768, 16384, 0 }));
        uint8_t b24[12];
        FloatTo24(b24, f, 0, 0, 4);
        // Joins three little-endian bytes, then shifts up and back down by 8 so that bit 23
        // becomes the sign: FF FF FF reads as -1, not 16777215.
        auto at = [&](int i) { return int32_t(uint32_t(b24[3 * i]) | uint32_t(b24[3 * i + 1]) << 8 | uint32_t(b24[3 * i + 2]) << 16) << 8 >> 8; };
        EXPECT_EQ(at(0), 8388352);
        EXPECT_EQ(at(1), -8388607);
        EXPECT_EQ(at(2), 4194304); // nearest(0.5 x 8388607) = 4194303.5 -> even
        int16_t const src[] = { -32768, 16384 };
        float back[2];
        Int16ToFloat(back, src, 2);
        EXPECT_EQ(back[0], -1.0f);
        EXPECT_EQ(back[1], 0.5f);
        // The EXPECT checks above do not return on failure, so this line is reached even after a
        // mismatch. The next test reads the switch as it finds it and needs dither on.
        DitherEnabled() = dither;
    }

    // With dither on, a constant lands within one step of its undithered
    // value and the noise changes the values.
    TEST(SampleWidths, DitherStaysWithinOneStep)
    {
        std::vector<float> in(100000, 0.3f);
        std::vector<int16_t> out(in.size());
        FloatTo16(out.data(), in.data(), int32_t(in.size()));
        // 0.3 x 32767.996 is about 9830.4, so the undithered value is 9830 and the loop accepts
        // 9829 to 9831.
        int32_t const plain = int32_t(std::nearbyint(0.3 * 32767.99609375));
        bool varied = false;
        for (int16_t v : out) {
            ASSERT_LE(std::abs(v - plain), 1);
            varied |= v != plain;
        }
        EXPECT_TRUE(varied);
    }

    // The count passed is in single values, not frames or bytes: 10 for five stereo frames, 3 for
    // nine bytes of 24-bit mono. Frames swap places while the order of channels, and of bytes
    // within a value, stays.
    TEST(SampleReversal, FiveStereoFramesKeepTheMiddleAndTheChannels)
    {
        std::vector<int16_t> b { 1, -1, 2, -2, 3, -3, 4, -4, 5, -5 };
        ReverseSampleBlock(kSampleFormat16, b.data(), 10, 2);
        EXPECT_EQ(b, (std::vector<int16_t> { 5, -5, 4, -4, 3, -3, 2, -2, 1, -1 }));
        std::vector<uint8_t> p24 { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
        ReverseSampleBlock(kSampleFormat24, p24.data(), 3, 1);
        EXPECT_EQ(p24, (std::vector<uint8_t> { 7, 8, 9, 4, 5, 6, 1, 2, 3 }));
        // Ten values do not divide into frames of three channels; the first value must then stay
        // where it was.
        ReverseSampleBlock(kSampleFormat16, b.data(), 10, 3);
        EXPECT_EQ(b[0], 5);
    }

    // Fades against the formulas evaluated in double precision: within one
    // step, for the straight, the quadratic and the raised-cosine shapes,
    // over a fade split into pieces.
    struct FadeCase {
        // Becomes part of the generated test name, so it must be unique and hold only letters,
        // digits or underscores.
        const char* name;
        bool in;
        int8_t curvature;
        bool cosine;
    };
    const FadeCase kFadeCases[] = {
        { "LinearIn", true, 0, false },
        { "LinearOut", false, 0, false },
        { "QuadraticIn", true, 60, false },
        { "QuadraticOut", false, -40, false },
        { "CosineIn", true, 30, true },
        { "CosineOut", false, 100, true },
    };
    class Fades : public ::testing::TestWithParam<FadeCase> { };

    TEST_P(Fades, FollowTheDoubleReferenceWithinOneStep)
    {
        FadeCase const c = GetParam();
        PlayListEntry object {};
        object.volume = 65535;
        // The signed curvature is stored in an unsigned byte, so -40 is held as 216 and has to be
        // read back as signed.
        object.fadeInCurve = uint8_t(c.curvature);
        object.fadeOutCurve = uint8_t(c.curvature);
        object.flags = c.cosine ? (c.in ? kEntryCosineFadeIn : kEntryCosineFadeOut) : 0;
        SampleInfo track {};
        int32_t const L = 20000;
        std::vector<int16_t> buffer(size_t(L), 30000);
        for (int32_t i = 0; i < L; ++i)
            buffer[size_t(i)] = int16_t(i % 2 ? -30000 : 29000);
        std::vector<int16_t> const source = buffer;
        // The pieces are [0, 7000), [7000, 7002), [7002, 13000) and [13000, 20000). They meet
        // without overlapping because the fade works in place, and a frame covered twice would be
        // attenuated twice.
        for (int32_t at : { 0, 7000, 7002, 13000 }) {
            int32_t const end = at == 0 ? 7000 : at == 7000 ? 7002 : at == 7002 ? 13000 : L;
            if (c.in)
                ApplyFadeIn(buffer.data(), at, object, track, L, at, end - at);
            else
                ApplyFadeOut(buffer.data(), at, object, track, L, at, end - at);
        }
        double const k = c.curvature;
        for (int32_t f = 0; f < L; ++f) {
            double g;
            double const x = f, len = L;
            if (c.cosine) {
                // Curvature is the percentage of raised cosine mixed with a straight line: 30
                // gives 0.3 cosine and 0.7 line, 100 gives pure cosine.
                g = c.in ? 0.005 * k * (std::cos(M_PI * x / len + M_PI) + 1) + (1 - 0.01 * k) * x / len
                         : 0.005 * k * (std::cos(M_PI * x / len) + 1) + (1 - 0.01 * k) * (len - x) / len;
            } else {
                double const g0 = c.in ? 0 : 1, g1 = c.in ? 1 : 0;
                double const l = (g1 - g0) / len;
                // The sign flips for a falling fade so that positive curvature lifts both
                // directions above the straight line. With 60 the fade-in starts at 1.6 times the
                // linear slope and reaches 0.8 - 0.15 = 0.65 halfway; with -40 the fade-out is at
                // 0.4 there.
                double const m = l * ((g1 < g0 ? -k : k) + 100) * 0.01;
                double const a = 2 * (l - m) / len;
                g = m * x + a * x * x / 2 + g0;
            }
            // The ramps run in 16.16 with the volume 65535 over 65536; the
            // raised cosine divides by 65535.
            // Rounded as the kernels round: the 16.16 ramps towards minus
            // infinity, the quadratic ramp to nearest, the cosine towards zero.
            double const exact = source[size_t(f)] * g * (c.cosine ? 1.0 : 65535.0 / 65536.0);
            double const want = c.cosine ? std::trunc(exact) : k != 0 ? std::nearbyint(exact) : std::floor(exact);
            ASSERT_LE(std::abs(buffer[size_t(f)] - want), 1.0) << f;
        }
    }

    INSTANTIATE_TEST_SUITE_P(ObjectShaping, Fades, ::testing::ValuesIn(kFadeCases),
        [](const auto& info) { return std::string(info.param.name); });

    // Walking a curve over a piece: parts before, inside and after its
    // points, the implicit last point at the span, values at the bounds.
    struct WalkCase {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> points; // (time, value)
        // The piece walked is [c, d), with d an end and not a count: 100 and 300 give one part of
        // 200 frames. Values are clamped to low and high.
        int32_t c, d, span, low, high;
        std::vector<CurvePart> want;
    };
    const WalkCase kWalkCases[] = {
        { "InsideOneSegment", { { 0, 0 }, { 1000, 1000 } }, 100, 300, 2000, -32768, 32767,
            { { 100, 200, 100, 300 } } },
        { "AcrossAPoint", { { 0, 0 }, { 200, 2000 }, { 400, 0 } }, 100, 300, 1000, -32768, 32767,
            { { 100, 100, 1000, 2000 }, { 200, 100, 2000, 1000 } } },
        { "AfterTheLastPointHolds", { { 0, 500 }, { 50, 700 } }, 100, 200, 1000, -32768, 32767,
            { { 100, 100, 700, 700 } } },
        { "BeforeTheFirstPointFromTheStartValue", { { 400, 900 } }, 0, 100, 1000, -32768, 32767,
            { { 0, 100, 900, 900 } } },
        { "ClampedToTheTrackBounds", { { 0, -30000 }, { 100, 30000 } }, 0, 100, 100, -1000, 1000,
            { { 0, 100, -1000, 1000 } } },
    };
    class CurveWalks : public ::testing::TestWithParam<WalkCase> {
    protected:
        // A fatal failure here makes gtest skip the test body.
        void SetUp() override { ASSERT_EQ(InitEngine(), 1); }
        void TearDown() override { ExitEngine(); }
    };

    TEST_P(CurveWalks, GiveTheirParts)
    {
        WalkCase const& c = GetParam();
        PlayListEntry* object = CreatePlayListEntry(__FILE__, __LINE__, false);
        // A start other than zero shows that parts count from the object's start: a point at 200
        // is stored at 5200 but wanted at 200.
        object->sourceStart = 5000;
        RubberCurve* curve = NewRubberCurve(object, kCurveVolume);
        for (auto [t, v] : c.points)
            AppendRubberPoint(curve, object->sourceStart + t, v, 0, 0.0);
        SampleInfo track {};
        track.minValue = c.low;
        track.maxValue = c.high;
        std::vector<CurvePart> got;
        EXPECT_TRUE(WalkCurve(*object, track, kCurveVolume, c.c, c.d, c.span, [&](const CurvePart& p) { got.push_back(p); }));
        // Has to be fatal, because the loop indexes the wanted parts by the number received.
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.want[i].first) << i;
            EXPECT_EQ(got[i].frames, c.want[i].frames) << i;
            EXPECT_EQ(got[i].startValue, c.want[i].startValue) << i;
            EXPECT_EQ(got[i].endValue, c.want[i].endValue) << i;
        }
        // The curves are reached through the object, so they go before it is freed.
        DeleteAllRubberCurves(object);
        FreePlayListEntry(object);
    }

    INSTANTIATE_TEST_SUITE_P(ObjectCurves, CurveWalks, ::testing::ValuesIn(kWalkCases),
        [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace vistrel
