// Frame helpers, the colour conversion part, the media helpers and the
// "vdpr" chunk.

#include "media/VideoImportProperties.h"
#include "media/helpers/MediaHelpers.h"
#include "media/readers/FrameHelpers.h"
#include "media/readers/VideoConversion.h"
#include "media/tests/MediaFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace vistrel {
namespace {

    // The loop walks three whole periods of 40 ms (25 frames a second), so the period boundaries
    // at 40 and 80 are crossed too. For t = 65, 65 % 40 is 25, which lies in the second half:
    // kFieldSecond with the flag set, kFieldFirst without it.
    TEST(FieldForTime, FirstHalfOfPeriodFollowsTheOrderFlag)
    {
        for (int64_t t = 0; t < 120; ++t) {
            int32_t const early = t % 40 < 20 ? kFieldFirst : kFieldSecond;
            EXPECT_EQ(FieldForTime(2, t, 25.0, true), early) << t;
            EXPECT_EQ(FieldForTime(2, t, 25.0, false), early == kFieldFirst ? kFieldSecond : kFieldFirst);
        }
        // Failure comes back through the same return value as the field, so a caller has to tell
        // win::E_FAIL from the two field constants. A rate of 0.5 and a first argument of 1 are
        // both refused.
        EXPECT_EQ(FieldForTime(2, 0, 0.5, true), win::E_FAIL);
        EXPECT_EQ(FieldForTime(1, 0, 25.0, true), win::E_FAIL);
    }

    // Builds a packed picture: a 40-byte header with the pixel bytes straight after it. The vector
    // zeroes its elements, so a 24-bit picture starts out black. For 720 x 576 at 24 bits the
    // stride is 2160 and the whole buffer 40 + 1,244,160 bytes.
    std::vector<uint8_t> Picture(int32_t width, int32_t height, int bits, uint32_t compression)
    {
        win::BITMAPINFOHEADER h;
        h.biWidth = width;
        h.biHeight = height;
        h.biBitCount = win::WORD(bits);
        h.biCompression = compression;
        h.biSizeImage = win::DWORD(DIBRowStride(width, bits) * height);
        std::vector<uint8_t> p(40 + h.biSizeImage);
        win::StoreBitmapInfoHeader(h, p.data());
        return p;
    }

    TEST(VideoConversion, Yuy2RowZeroBecomesTheLastRowInMemory)
    {
        std::vector<uint8_t> in = Picture(720, 576, 16, kCompressionYuy2);
        // Each step covers one YUY2 group of four bytes, Y0 U Y1 V, which holds two pixels. Row
        // zero is therefore the first 720 * 2 = 1440 bytes after the header.
        for (size_t i = 40; i < in.size(); i += 4) {
            bool const firstRow = (i - 40) < 720 * 2;
            in[i] = in[i + 2] = firstRow ? 235 : 16; // white top row, black below
            in[i + 1] = in[i + 3] = 128;
        }
        // The header is copied into `out` within this statement, before the temporary picture is
        // destroyed.
        win::BITMAPINFOHEADER out = HeaderOf(Picture(720, 576, 24, 0).data());
        CVideoConversion conversion;
        PackedDIB* frame = nullptr;
        ASSERT_EQ(conversion.Convert(in.data(), &out, &frame, 0), win::S_OK);
        int64_t const stride = DIBRowStride(720, 24);
        // YUY2 rows run from the top down, while the RGB rows are stored from the bottom up, so
        // the white row has to land in memory row 575. Only the first byte of the pixel is read,
        // which is enough because the neutral chroma makes all three channels equal: 1.164 * (235
        // - 16) is about 255.
        EXPECT_NEAR(frame[40 + stride * 575], 255, 1);
        EXPECT_NEAR(frame[40 + stride * 574], 0, 1);
        // Another size than the output: refused, and reset.
        std::vector<uint8_t> small = Picture(64, 48, 24, 0);
        EXPECT_EQ(conversion.Convert(small.data(), &out, &frame, 0), win::E_FAIL);
        EXPECT_TRUE(conversion.PassThrough());
    }

    TEST(Yuy2ToRgb24, PlainAndSse2AgreeWithTheFormula)
    {
        // The steps include both 0 and 255 for each component, so results that need clamping at
        // either end occur. The second luma of a pair is 255 - y, which makes a mix-up of the two
        // pixels visible.
        std::vector<uint8_t> source;
        for (int y = 0; y < 256; y += 5)
            for (int u = 0; u < 256; u += 17)
                for (int v = 0; v < 256; v += 15)
                    source.insert(source.end(), { uint8_t(y), uint8_t(u), uint8_t(255 - y), uint8_t(v) });
        int32_t const pairs = int32_t(source.size() / 4);
        std::vector<uint8_t> plain(size_t(pairs) * 6), sse2(size_t(pairs) * 6);
        Yuy2ToRgb24Plain(plain.data(), source.data(), pairs, 1, 0, 0);
        Yuy2ToRgb24Sse2(sse2.data(), source.data(), pairs, 1, 0, 0);
        for (int32_t p = 0; p < pairs * 2; ++p) {
            // Two neighbouring pixels share one group and its chroma. Pixel 5, for example, reads
            // group 2 (bytes 8 to 11) and takes its luma from offset 2 there.
            const uint8_t* s = &source[size_t(p / 2) * 4];
            double const y = s[(p % 2) * 2] - 16.0, u = s[1] - 128.0, v = s[3] - 128.0;
            // The order is blue, green, red, as the bytes lie in a 24-bit DIB.
            double const want[3] = { 1.164 * y + 2.018 * u, 1.164 * y - 0.391 * u - 0.813 * v, 1.164 * y + 1.596 * v };
            for (int c = 0; c < 3; ++c) {
                double const expected = std::clamp(want[c], 0.0, 255.0);
                ASSERT_NEAR(plain[size_t(p) * 3 + c], expected, 1.0) << p << " " << c;
                // The SSE2 path is allowed 4 levels of error where the plain one gets 1, so the
                // two need not match byte for byte.
                ASSERT_NEAR(sse2[size_t(p) * 3 + c], expected, 4.0) << p << " " << c;
            }
        }
    }

    TEST(KeepField, PicturesUnder400LinesStayAsTheyAre)
    {
        // 399 is the largest height below the limit. The counting pattern moves on by 24 with each
        // 24-byte row, so a neighbouring row copied over another would change the buffer.
        std::vector<uint8_t> p = Picture(8, 399, 24, 0);
        for (size_t i = 40; i < p.size(); ++i)
            p[i] = uint8_t(i);
        std::vector<uint8_t> const before = p;
        KeepField(p.data(), false);
        EXPECT_EQ(p, before);
    }

    TEST(MediaHelpers, LetterSuffixes)
    {
        struct Case { int32_t n; const char* want; };
        // Each full 26 in the number puts a Z in front, and the remainder picks the last letter:
        // 52 is two times 26 with remainder 0, hence ZZA.
        for (Case c : { Case { 0, "/v/clipA.ovv" }, { 25, "/v/clipZ.ovv" }, { 26, "/v/clipZA.ovv" },
                        { 27, "/v/clipZB.ovv" }, { 52, "/v/clipZZA.ovv" } }) {
            char path[64] = "/v/clip.ovv";
            ASSERT_TRUE(AppendLetterSuffix(path, sizeof path, c.n));
            EXPECT_STREQ(path, c.want);
        }
        // The path's 11 characters and its terminator fill the 12 bytes exactly, so one more
        // letter cannot fit. The refusal must leave the text untouched.
        char tight[12] = "/v/clip.ovv";
        EXPECT_FALSE(AppendLetterSuffix(tight, sizeof tight, 0));
        EXPECT_STREQ(tight, "/v/clip.ovv");
    }

    TEST(MediaHelpers, ExtensionTestsAndWaveFrames)
    {
        EXPECT_TRUE(IsVideoContainerFile("/a/MOVIE.WMV"));
        EXPECT_TRUE(IsMp3File("song.Mp3"));
        EXPECT_FALSE(IsMp3File(nullptr));
        EXPECT_TRUE(IsDirectShowImportable(testing::Fixture("clip.mpg").c_str()));
        EXPECT_FALSE(IsDirectShowImportable("/nowhere/x.mpg"));
        std::string const frames = testing::RunTool("soxi", { "-s", QString::fromStdString(testing::Fixture("tone.wav")) });
        ASSERT_FALSE(frames.empty());
        // std::stoll stops at the first character that is no digit, so the line end and the space
        // RunTool appends do no harm.
        EXPECT_EQ(GetWaveDataFrames(testing::Fixture("tone.wav").c_str()), std::stoll(frames));
        EXPECT_EQ(GetWaveDataFrames(testing::Fixture("float.wav").c_str()), 0);
        EXPECT_EQ(GetFreeDiskBytes(""), 0u);
        EXPECT_GT(GetFreeDiskBytes(testing::MediaFixtureFolder().c_str()), 0u);
        EXPECT_FALSE(RegisterServerModule("rzvrend2", "ax"));
    }

    TEST(VideoImportProperties, ChunkWritesNoAddressAndReadsBack)
    {
        VideoImportProperties record;
        record.sourceClass = kSourceClassLarge;
        record.handlingFlags = 8;
        std::vector<uint8_t> settings = { 1, 2, 3, 4, 5 };
        record.settings = settings.data();
        record.settingsSize = settings.size();
        std::vector<uint8_t> chunk = VideoImportPropertiesChunk(record);
        ASSERT_EQ(chunk.size(), 1472u + 5);
        // The size is stored low byte first: 1472 is 0x05C0, so byte 4 holds 0xC0 and byte 5 holds
        // 0x05. It counts the fixed part only, without the 5 settings bytes.
        EXPECT_EQ(chunk[4] | chunk[5] << 8, 1472);
        EXPECT_EQ(chunk[324], 2);
        EXPECT_EQ(chunk[328], 8);
        EXPECT_EQ(chunk[1456], 5);
        // record.settings is not null here, yet these bytes must be zero: a pointer value would
        // mean nothing to whoever reads the chunk later.
        EXPECT_EQ(std::memcmp(&chunk[1464], "\0\0\0\0", 4), 0);
        VideoImportProperties* read = ReadVideoImportPropertiesChunk(chunk);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->sourceClass, 2);
        ASSERT_EQ(read->settingsSize, 5u);
        EXPECT_EQ(read->settings[4], 5);
        DeleteVideoImportProperties(&read);
        // Exactly 1472 bytes: no settings bytes, whatever the size field says.
        chunk.resize(1472);
        read = ReadVideoImportPropertiesChunk(chunk);
        EXPECT_EQ(read->settings, nullptr);
        EXPECT_EQ(read->settingsSize, 0u);
        DeleteVideoImportProperties(&read);
        // The delete function takes the pointer's address and must also null it.
        EXPECT_EQ(read, nullptr);
    }

} // namespace
} // namespace vistrel
