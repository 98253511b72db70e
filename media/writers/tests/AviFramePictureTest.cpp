// The picture of an AVI file as ffmpeg decodes it is the picture handed to
// the writer, whichever of its two frame formats the file was opened with
// and the frame arrives in: the render loop opens for YUY2 and hands over
// its composed 24-bit frames, a copied DV frame arrives as YUY2. The frame
// is coloured and lopsided, so that a wrong row stride (slanted stripes),
// swapped colour planes, or a flipped or mirrored picture all show.

#include "media/tests/MediaFixtures.h"
#include "media/writers/AVIExport.h"
#include "media/writers/VideoExportSettings.h"
#include "media/writers/tests/WriterTestSupport.h"
#include "media/readers/VideoConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace vistrel {
namespace {

using namespace vistrel::testing;

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;

struct Rgb {
    uint8_t r, g, b;
};

// Top-down: red top left, blue top right, yellow bottom left, and bottom
// right dark grey with a white square near its right edge.
Rgb ColourAt(int32_t x, int32_t y)
{
    if (y < kHeight / 2)
        return x < kWidth / 2 ? Rgb { 220, 30, 30 } : Rgb { 30, 40, 210 };
    if (x < kWidth / 2)
        return Rgb { 230, 220, 40 };
    if (x >= kWidth - 64 && x < kWidth - 16 && y >= kHeight - 80 && y < kHeight - 32)
        return Rgb { 235, 235, 235 };
    return Rgb { 60, 60, 60 };
}

struct FrameFree {
    void operator()(PackedDIB* dib) const { FreeFrameDIB(dib); }
};
using FramePtr = std::unique_ptr<PackedDIB, FrameFree>;

// The picture as a 24-bit bottom-up frame.
FramePtr RgbPicture()
{
    FramePtr dib(AllocClearedFrameDIB(kWidth, kHeight, 24));
    if (!dib)
        return nullptr;
    uint8_t* bits = PackedDIBPixels(dib.get());
    int64_t const stride = DIBRowStride(kWidth, 24);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            Rgb const c = ColourAt(x, y);
            uint8_t* p = bits + (kHeight - 1 - y) * stride + 3 * x;
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    return dib;
}

uint8_t Clamp(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// The picture as a YUY2 frame (rows top-down, BT.601 video levels).
FramePtr Yuy2Picture()
{
    FramePtr dib(AllocClearedFrameDIB(kWidth, kHeight, 16));
    if (!dib)
        return nullptr;
    uint32_t const compression = kCompressionYuy2;
    std::memcpy(dib.get() + 16, &compression, 4);
    uint8_t* bits = PackedDIBPixels(dib.get());
    int64_t const stride = DIBRowStride(kWidth, 16);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; x += 2) {
            uint8_t* p = bits + y * stride + 2 * x;
            double u = 0.0, v = 0.0;
            for (int i = 0; i < 2; ++i) {
                Rgb const c = ColourAt(x + i, y);
                p[2 * i] = Clamp(16.0 + 0.257 * c.r + 0.504 * c.g + 0.098 * c.b);
                u += 128.0 - 0.148 * c.r - 0.291 * c.g + 0.439 * c.b;
                v += 128.0 + 0.439 * c.r - 0.368 * c.g - 0.071 * c.b;
            }
            p[1] = Clamp(u / 2);
            p[3] = Clamp(v / 2);
        }
    return dib;
}

win::BITMAPINFOHEADER Yuy2FrameFormat()
{
    win::BITMAPINFOHEADER h = RgbFrameFormat(kWidth, kHeight);
    h.biBitCount = 16;
    h.biCompression = kCompressionYuy2;
    h.biSizeImage = win::DWORD(kWidth * kHeight * 2);
    return h;
}

struct FormatCase {
    const char* name;
    bool openYuy2;
    bool framesYuy2;
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class AviFramePicture : public ::testing::TestWithParam<FormatCase> { };

TEST_P(AviFramePicture, FfmpegShowsThePictureHandedOver)
{
    FormatCase const c = GetParam();
    std::string const path = (ScratchFolder(std::string("picture-") + c.name) / "out.avi").string();
    VideoExportSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.framesPerSecond = 25.0;
    settings.keyFrameInterval = 15;
    settings.quality = 90;
    uint8_t bytes[kVideoExportSettingsBytes];
    EncodeVideoExportSettings(settings, bytes);
    ExportSettingsBlob blob { bytes, kVideoExportSettingsBytes };
    IOVVideoExport* writer = CreateAviExporter();
    ASSERT_EQ(writer->Configure(nullptr, 0, 1, 0, &blob), win::S_OK);

    win::BITMAPINFOHEADER const format = c.openYuy2 ? Yuy2FrameFormat() : RgbFrameFormat(kWidth, kHeight);
    ASSERT_EQ(writer->Open(path.c_str(), &format, 1764, nullptr, 0), win::S_OK);
    FramePtr const frame = c.framesYuy2 ? Yuy2Picture() : RgbPicture();
    ASSERT_NE(frame, nullptr);
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(writer->WriteVideoFrame(4, k, frame.get(), nullptr), win::S_OK) << k;
    EXPECT_EQ(writer->Close(), win::S_OK);
    writer->Release();

    FramePtr const reference = RgbPicture();
    for (int64_t k : { 0, 2 }) {
        std::vector<uint8_t> const decoded = FfmpegFrameBgr(path, k, kWidth, kHeight);
        ASSERT_EQ(decoded.size(), size_t(3 * kWidth * kHeight)) << "frame " << k;
        PictureDifference const d = CompareWithReference(reference.get(), decoded);
        EXPECT_LT(d.mean, 3.0) << "frame " << k;
        EXPECT_LT(d.worstBlock, 20.0) << "frame " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, AviFramePicture,
    ::testing::Values(FormatCase { "RgbFileRgbFrames", false, false },
        FormatCase { "Yuy2FileRgbFrames", true, false }, FormatCase { "Yuy2FileYuy2Frames", true, true },
        FormatCase { "RgbFileYuy2Frames", false, true }),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vistrel
