/*
 * Checks the JPEG frame coding by encoding a picture and decoding it again, with djpeg as an
 * independent judge of orientation and colour order. One JpegCodecState serves both directions
 * within a test and is freed at its end. `bytes` goes into the encoder as the room to reserve in
 * front of the stream and comes back as the length of the stream alone, which is why the tests
 * read from `out + 16`.
 */
#include "media/ovv/JpegFrameCoding.h"

#include "media/ovv/tests/OvvTestFiles.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace vistrel {
namespace {

    // The pixel at (column, row counted from the top) of a bottom-up picture.
    const uint8_t* PixelFromTop(const PackedDIB* picture, int32_t column, int32_t row)
    {
        // The bottom row comes first in memory, so in a picture 32 rows high, row 2 from the top
        // is stored row 29.
        int64_t const stride = DIBRowStride(DIBWidth(picture), 24);
        return PackedDIBPixels(picture) + (DIBHeight(picture) - 1 - row) * stride + 3 * column;
    }

    // Red above and blue below make two mistakes visible at once: a flipped picture and swapped
    // red and blue channels. The odd width adds a pad byte to each row, so a wrong stride would
    // shift the colours too.
    TEST(JpegFrameCoding, TopRowStaysOnTopAndColoursStayTrue)
    {
        // 321 pixels wide: rows of 963 bytes and one pad byte each.
        PackedDIB* frame = ovvtest::SolidFrame(321, 32, 255, 0, 0); // blue
        int64_t const stride = DIBRowStride(321, 24);
        ASSERT_EQ(stride, 964);
        for (int32_t row = 16; row < 32; ++row) // the upper half (stored last) red
            for (int32_t x = 0; x < 321; ++x) {
                uint8_t* p = PackedDIBPixels(frame) + row * stride + 3 * x;
                p[0] = 0, p[1] = 0, p[2] = 255;
            }
        JpegCodecState state;
        uint8_t* out = nullptr;
        int64_t bytes = 16;
        ASSERT_EQ(EncodeJpegFrame(state, &out, &bytes, frame, PackedDIBPixels(frame), 90, 0, 0), 1);
        ASSERT_GT(bytes, 0);
        EXPECT_EQ(out[16], 0xFF);
        EXPECT_EQ(out[17], 0xD8) << "the stream follows the 16 reserved bytes";

        // An outside decoder sees red on top.
        testing::TempDir dir;
        std::ofstream(dir / "f.jpg", std::ios::binary).write(reinterpret_cast<char*>(out + 16), bytes);
        std::string ppm;
        ASSERT_EQ(testing::RunProgram({ "djpeg", "-pnm", (dir / "f.jpg").string() }, &ppm), 0);
        ASSERT_GT(ppm.size(), 15u);
        EXPECT_EQ(ppm.substr(0, 2), "P6");
        // The PPM header ends with the maximum value 255 and a line break, four characters in all.
        // Pixels follow from the top row as red, green, blue, so `data + 2` is the blue of the
        // first pixel.
        size_t const data = ppm.find("255\n") + 4;
        EXPECT_GT(uint8_t(ppm[data]), 200) << "red first in the top row";
        EXPECT_LT(uint8_t(ppm[data + 2]), 60);

        PackedDIB* decoded = nullptr;
        ASSERT_EQ(DecodeJpegFrame(state, out + 16, bytes, &decoded), 1);
        ASSERT_EQ(DIBWidth(decoded), 321);
        ASSERT_EQ(DIBHeight(decoded), 32);
        // Rows 2 and 29 lie far from the colour change at row 16, and the limits 200 and 60 leave
        // room for JPEG loss. Index 2 is red and index 0 blue in the decoded picture.
        EXPECT_GT(PixelFromTop(decoded, 5, 2)[2], 200);
        EXPECT_LT(PixelFromTop(decoded, 5, 2)[0], 60);
        EXPECT_GT(PixelFromTop(decoded, 5, 29)[0], 200);
        EXPECT_LT(PixelFromTop(decoded, 5, 29)[2], 60);
        FreeJpegCodecState(state);
        FreeFrameDIB(frame);
    }

    TEST(JpegFrameCoding, StreamLargerThanThePictureGrowsTheDestination)
    {
        // A 2 x 2 frame has 12 bytes of pixels; its JPEG (tables, headers)
        // takes hundreds. A fixed destination of the picture's size would be
        // written past.
        PackedDIB* frame = ovvtest::SolidFrame(2, 2, 10, 200, 30);
        JpegCodecState state;
        uint8_t* out = nullptr;
        int64_t bytes = 16;
        ASSERT_EQ(EncodeJpegFrame(state, &out, &bytes, frame, PackedDIBPixels(frame), 100, 0, 0), 1);
        // Ten times the 12 pixel bytes shows that the stream really outgrew the picture.
        EXPECT_GT(bytes, 12 * 10);
        // The buffer has to hold the 16 reserved bytes as well as the stream.
        EXPECT_GE(state.destination->capacity, bytes + 16);
        PackedDIB* decoded = nullptr;
        ASSERT_EQ(DecodeJpegFrame(state, out + 16, bytes, &decoded), 1);
        EXPECT_EQ(DIBWidth(decoded), 2);
        EXPECT_NEAR(PixelFromTop(decoded, 0, 0)[1], 200, 6);
        FreeJpegCodecState(state);
        FreeFrameDIB(frame);
    }

    // The same state goes through all three refusals, so each failure has to leave it usable for
    // the next call and for the final free.
    TEST(JpegFrameCoding, BadInputFailsWithoutEndingTheProcess)
    {
        JpegCodecState state;
        PackedDIB* decoded = nullptr;
        const uint8_t garbage[] = { 0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x10, 0x00, 0x10, 0x00, 0x03, 1, 2, 3 };
        EXPECT_EQ(DecodeJpegFrame(state, garbage, sizeof garbage, &decoded), 0);
        EXPECT_EQ(decoded, nullptr);

        PackedDIB* grey = nullptr;
        AllocFrameDIB(grey, 8, 8, 8);
        uint8_t* out = nullptr;
        int64_t bytes = 16;
        EXPECT_EQ(EncodeJpegFrame(state, &out, &bytes, grey, PackedDIBPixels(grey), 75, 0, 0), 0) << "not 24-bit";
        FreePackedDIB(grey, kMemFramePicture);
        PackedDIB* wide = nullptr;
        // JPEG stores width and height in 16 bits, so 70000 cannot be expressed.
        AllocFrameDIB(wide, 70000, 1, 24);
        FillDIB24(wide, 1, 2, 3);
        EXPECT_EQ(EncodeJpegFrame(state, &out, &bytes, wide, PackedDIBPixels(wide), 75, 0, 0), 0)
            << "wider than JPEG allows: the library refuses it and the call returns";
        FreeFrameDIB(wide);
        FreeJpegCodecState(state);
    }

} // namespace
} // namespace vistrel
