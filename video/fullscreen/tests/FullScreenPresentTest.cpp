/*
 * Checks frame conversion, frame-clock arithmetic and device text against fixed results, without a
 * window or a running playback. Conversion is tested from two sides: a tiny frame against
 * handwritten bytes for each surface format, and wider frames against Qt. Both fill the surface
 * with a marker byte first, so a write to a byte that should be left alone shows up in the
 * comparison.
 */
#include "video/fullscreen/FullScreenPresent.h"

#include "video/fullscreen/FullScreenClock.h"
#include "video/fullscreen/FullScreenSettings.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>

#include <vector>

namespace vistrel {
namespace {

    // A 2 x 2 frame: bottom row (stored first) blue then white, top row red
    // then a grey of (b, g, r) = (0x18, 0x44, 0x9C).
    PackedDIB* KnownFrame()
    {
        PackedDIB* frame = AllocClearedFrameDIB(2, 2, 24);
        uint8_t* p = PackedDIBPixels(frame);
        // Two 24-bit pixels take 6 bytes, but DIB rows are padded to a multiple of four, so the
        // top row starts at byte 8.
        int64_t const stride = DIBRowStride(2, 24);
        uint8_t const bottom[] = { 0xFF, 0, 0, 0xFF, 0xFF, 0xFF };
        uint8_t const top[] = { 0, 0, 0xFF, 0x18, 0x44, 0x9C };
        std::copy(std::begin(bottom), std::end(bottom), p);
        std::copy(std::begin(top), std::end(top), p + stride);
        return frame;
    }

    // The expected rows cover the whole surface, including the bytes that must still hold the 0xAA
    // marker.
    struct PresentCase {
        const char* name;
        SurfaceFormat format;
        bool written;
        std::vector<uint8_t> rows; ///< top-down, 8 bytes of pitch per row
    };

    // Truncates each channel to five bits: the grey (0x18, 0x44, 0x9C) becomes 3, 8 and 19, packed
    // as 0x4D03.
    uint16_t P555(int b, int g, int r) { return uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)); }
    // Green keeps six bits here, so the same grey has green 17 and packs to 0x9A23.
    uint16_t P565(int b, int g, int r) { return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); }
    std::vector<uint8_t> Rows16(uint16_t (*f)(int, int, int))
    {
        // Listed top-down, the reverse of the frame's stored rows, since the surface starts with
        // the top row.
        std::vector<uint16_t> const px { f(0, 0, 0xFF), f(0x18, 0x44, 0x9C), f(0xFF, 0, 0),
            f(0xFF, 0xFF, 0xFF) };
        std::vector<uint8_t> rows(16, 0xAA);
        for (int i = 0; i < 4; ++i) {
            // Pixel 3 lands at 1 * 8 + 1 * 2 = 10; bytes 4 to 7 and 12 to 15 are padding and keep
            // the marker.
            int const at = (i / 2) * 8 + (i % 2) * 2;
            rows[at] = uint8_t(px[i]);
            rows[at + 1] = uint8_t(px[i] >> 8);
        }
        return rows;
    }

    std::vector<PresentCase> Cases()
    {
        // A 16-bit mask that is neither known value is expected to convert as 5-6-5. At 32 bits
        // the fourth byte of each pixel keeps its marker. The last two cases are refused for
        // different reasons, one for its depth and one for its rgb flag, and must leave the
        // surface untouched.
        return {
            { "Bits16Mask555", { 16, kGreenMask555, true }, true, Rows16(P555) },
            { "Bits16Mask565", { 16, kGreenMask565, true }, true, Rows16(P565) },
            { "Bits16OtherMask", { 16, 0x0F0, true }, true, Rows16(P565) },
            { "Bits24", { 24, 0, true }, true,
                { 0, 0, 0xFF, 0x18, 0x44, 0x9C, 0xAA, 0xAA, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xAA, 0xAA } },
            { "Bits32", { 32, 0, true }, true,
                { 0, 0, 0xFF, 0xAA, 0x18, 0x44, 0x9C, 0xAA, 0xFF, 0, 0, 0xAA, 0xFF, 0xFF, 0xFF, 0xAA } },
            { "Bits8", { 8, 0, true }, false, std::vector<uint8_t>(16, 0xAA) },
            { "NotRgb", { 32, 0, false }, false, std::vector<uint8_t>(16, 0xAA) },
        };
    }

    class PresentTable : public ::testing::TestWithParam<PresentCase> { };

    TEST_P(PresentTable, ConvertsTheKnownFrameByTheSurfaceFormat)
    {
        const PresentCase& c = GetParam();
        PackedDIB* frame = KnownFrame();
        std::vector<uint8_t> surface(16, 0xAA);
        // The pitch of 8 is an exact fit for two 32-bit pixels and leaves 2 spare bytes per row at
        // 24 bits, 4 at 16.
        EXPECT_EQ(ConvertFrameToSurface(frame, surface.data(), 8, 2, 2, c.format), c.written);
        EXPECT_EQ(surface, c.rows);
        FreeFrameDIB(frame);
    }
    INSTANTIATE_TEST_SUITE_P(FullScreen, PresentTable, ::testing::ValuesIn(Cases()),
        [](const auto& info) { return std::string(info.param.name); });

    // Frames as wide as a screen's rows go four pixels at a time: every
    // width from one below a turn of four to some turns past it, each row
    // against Qt's own conversion of the same pixels, the high bytes left.
    TEST(FullScreenPresent, WideFramesMatchQtsConversionAndKeepTheHighByte)
    {
        for (int32_t width : { 1, 5, 6, 7, 9, 10, 37, 64, 1921 }) {
            int32_t const height = 3;
            PackedDIB* frame = AllocClearedFrameDIB(width, height, 24);
            int64_t const stride = DIBRowStride(width, 24);
            uint8_t* p = PackedDIBPixels(frame);
            QImage source(width, height, QImage::Format_BGR888);
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x) {
                    // Here y counts from the top while the frame is stored bottom-up: with height
                    // 3, y = 0 writes the last stored row.
                    uint8_t* px = p + stride * (height - 1 - y) + 3 * x;
                    // Each channel has its own step and offset, so swapped channels or shifted
                    // pixels give different values; the cast wraps at 256.
                    px[0] = uint8_t(x * 7 + y);
                    px[1] = uint8_t(x * 13 + 5 * y + 1);
                    px[2] = uint8_t(x * 29 + 3 * y + 2);
                    source.setPixel(x, y, qRgb(px[2], px[1], px[0]));
                }
            QImage const expected = source.convertToFormat(QImage::Format_RGB32);
            // Eight bytes beyond the pixels of each row, to catch a conversion that writes too
            // far.
            int32_t const pitch = 4 * width + 8;
            std::vector<uint8_t> surface(size_t(pitch) * height, 0x5A);
            ASSERT_TRUE(ConvertFrameToSurface(frame, surface.data(), pitch, width, height, { 32, 0, true }));
            for (int32_t y = 0; y < height; ++y) {
                const auto* want = reinterpret_cast<const uint32_t*>(expected.constScanLine(y));
                for (int32_t x = 0; x < width; ++x) {
                    uint32_t got = 0;
                    std::memcpy(&got, surface.data() + int64_t(pitch) * y + 4 * x, 4);
                    // Qt sets the high byte of RGB32 to 0xFF, so it is masked off and the 0x5A
                    // marker expected in its place.
                    ASSERT_EQ(got, (want[x] & 0x00FFFFFFu) | 0x5A000000u)
                        << width << " wide, at " << x << "," << y;
                }
                for (int32_t b = 4 * width; b < pitch; ++b)
                    ASSERT_EQ(surface[size_t(pitch) * y + b], 0x5A) << "past the row, " << width << " wide";
            }
            FreeFrameDIB(frame);
        }
    }

    TEST(FullScreenClock, FrameLengthAt25FramesAnd44100Hz)
    {
        // 44100 samples a second over 25 frames gives 1764 samples a frame; a rate of zero gives
        // length zero.
        EXPECT_DOUBLE_EQ(FullScreenFrameLength(44100, 25.0), 1764.0);
        EXPECT_DOUBLE_EQ(FullScreenFrameLength(0, 25.0), 0.0);
    }

    TEST(FullScreenClock, APositionFiveThousandAheadSkipsTwoFrames)
    {
        double next = 10000.0;
        bool const stop = false;
        // The successors at 11764 and 13528 lie before 15000, so two frames are skipped; the next
        // one, at 15292, is not yet due.
        EXPECT_EQ(SkipLateFrames(next, 1764.0, 15000, stop), 2);
        EXPECT_DOUBLE_EQ(next, 10000.0 + 2 * 1764.0);
        // The shown frame's successor is not yet due.
        EXPECT_GE(next + 1764.0, 15000.0);
        double again = 10000.0;
        // A successor due exactly at the position, 10000 + 1764, does not count as late.
        EXPECT_EQ(SkipLateFrames(again, 1764.0, 11764, stop), 0);
        bool const stopped = true;
        // With the stop flag set, the position that cost two frames above skips none.
        EXPECT_EQ(SkipLateFrames(again, 1764.0, 15000, stopped), 0);
    }

    TEST(FullScreenSettings, GuidTextRoundTrip)
    {
        win::GUID guid;
        guid.Data1 = 0x0A1B2C3D;
        guid.Data2 = 0x00E5;
        guid.Data3 = 0xF607;
        uint8_t const tail[8] = { 0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0xAB, 0x0C };
        std::copy(std::begin(tail), std::end(tail), guid.Data4);
        std::string const text = GuidToDeviceText(guid);
        // Fields are written in hexadecimal without leading zeros, so 0x00E5 becomes e5. The eight
        // tail bytes are read as two little-endian 32-bit numbers: 01 02 03 04 gives 4030201 and
        // 00 00 AB 0C gives cab0000.
        EXPECT_EQ(text, "a1b2c3d-e5-f607-4030201-cab0000");
        std::optional<win::GUID> const back = DeviceTextToGuid(text);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, guid);
        EXPECT_FALSE(DeviceTextToGuid("").has_value());
        EXPECT_FALSE(DeviceTextToGuid("zz").has_value());
    }

} // namespace
} // namespace vistrel
