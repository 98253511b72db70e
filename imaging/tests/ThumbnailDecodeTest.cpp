// A thumbnail's source decoded from the first scans of a progressive file
// (JpegScans::FirstMeans) looks as the decode of every scan does: at least
// 40 dB PSNR, for photos of each kind a camera or a program writes, turned
// by the file and by the options; a file cut short after those scans is
// still refused.

#include "PictureTestSupport.h"
#include "engine/core/EngineState.h"
#include "imaging/ImagingServices.h"
#include "imaging/JpegDecoder.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureProjects.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vistrel;
using namespace vistrel::testing;

namespace {

class ThumbnailDecodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HaveTools({ "convert", "cjpeg", "exiftool" }))
            << "ImageMagick, libjpeg-turbo-progs or exiftool missing: scripts/setup installs it";
        ASSERT_EQ(InitEngine(), 1);
        RegisterImagingServices();
    }
    void TearDown() override { ExitEngine(); }

    std::string PathOf(const std::string& name) const { return (dir / name).string(); }

    TempDir dir;
};

// PSNR of two pictures of one size, over all their bytes.
double ThumbnailPsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 0.0;
    double squares = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        squares += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    if (squares == 0.0)
        return INFINITY;
    return 10.0 * std::log10(255.0 * 255.0 * double(a.size()) / squares);
}

// The thumbnail source of `path` with `options` for a thumbnail 72 high,
// read as `scans`; empty when the decode fails.
std::vector<uint8_t> ThumbnailSourceBytes(const std::string& path, uint32_t options, JpegScans scans, JpegSize& size)
{
    JpegSize whole;
    if (!ReadJpegFileSize(path, whole))
        return {};
    if ((options & kPictureRotationMask) == 0x10 || (options & kPictureRotationMask) == 0x30)
        std::swap(whole.width, whole.height);
    JpegSize const thumbnail = ThumbnailDecodeSize(whole);
    PackedDIB* picture = DecodeJpegFileForSize(path, options, thumbnail.width, thumbnail.height, scans);
    if (!picture)
        return {};
    size = { DIBWidth(picture), DIBHeight(picture) };
    std::vector<uint8_t> pixels = TopDownBgr(picture);
    FreeFrameDIB(picture);
    return pixels;
}

} // namespace

TEST_F(ThumbnailDecodeTest, FirstScansLookAsEveryScan)
{
    struct Case {
        const char* name;
        std::vector<std::string> make; // the arguments after the source picture
        int orientation;               // Exif, 0 for none
        uint32_t options;
    };
    std::string const ppm = PathOf("photo.ppm");
    ASSERT_TRUE(RunTool({ "convert", "-size", "150x110", "-seed", "5", "plasma:", "-resize", "1200x880!", "-attenuate",
        "0.4", "+noise", "Gaussian", ppm }));
    const Case cases[] = {
        { "baseline", { "cjpeg", "-quality", "90" }, 0, 0 },
        { "progressive", { "cjpeg", "-quality", "90", "-progressive" }, 0, 0 },
        { "progressive 4:4:4", { "cjpeg", "-quality", "95", "-sample", "1x1", "-progressive" }, 0, 0 },
        { "progressive grey", { "cjpeg", "-quality", "85", "-grayscale", "-progressive" }, 0, 0 },
        { "progressive, turned by the file", { "cjpeg", "-quality", "90", "-progressive" }, 6, 0 },
        { "progressive, turned and de-interlaced", { "cjpeg", "-quality", "90", "-progressive" }, 0,
            0x10u | kPictureDeinterlace },
        { "ImageMagick's progressive CMYK", { "convert", "-colorspace", "CMYK", "-quality", "90", "-interlace", "JPEG" },
            0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const jpg = PathOf("photo.jpg");
        std::vector<std::string> args = c.make;
        if (args[0] == "cjpeg") {
            args.insert(args.end(), { "-outfile", jpg, ppm });
        } else {
            args.insert(args.begin() + 1, ppm);
            args.push_back(jpg);
        }
        ASSERT_TRUE(RunTool(args));
        if (c.orientation) {
            ASSERT_TRUE(RunTool({ "exiftool", "-q", "-overwrite_original",
                "-Orientation#=" + std::to_string(c.orientation), jpg }));
        }
        JpegSize first, every;
        std::vector<uint8_t> const fromFirst = ThumbnailSourceBytes(jpg, c.options, JpegScans::FirstMeans, first);
        std::vector<uint8_t> const fromEvery = ThumbnailSourceBytes(jpg, c.options, JpegScans::All, every);
        ASSERT_FALSE(fromEvery.empty());
        ASSERT_FALSE(fromFirst.empty());
        EXPECT_EQ(first.width, every.width);
        EXPECT_EQ(first.height, every.height);
        EXPECT_EQ(every.height, c.orientation == 6 || c.options ? 150 : 110) << "decoded at 1/8";
        EXPECT_GE(ThumbnailPsnr(fromFirst, fromEvery), 40.0);
    }
}

// A progressive file cut after its first scans, or before its end marker,
// is refused as a decode of every scan refuses it.
TEST_F(ThumbnailDecodeTest, AFileCutAfterTheFirstScansIsRefused)
{
    std::string const whole = PathOf("whole.jpg");
    ASSERT_TRUE(RunTool({ "convert", "-size", "800x600", "-seed", "2", "plasma:", "-quality", "90", "-interlace", "JPEG",
        whole }));
    std::vector<uint8_t> const bytes = ReadAllBytes(whole);
    // The third start of scan: the first scans (the block means) lie
    // before it.
    size_t third = 0;
    for (size_t i = 0, found = 0; i + 1 < bytes.size() && found < 3; ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA && ++found == 3)
            third = i;
    ASSERT_GT(third, 0u);
    JpegSize size;
    EXPECT_FALSE(ThumbnailSourceBytes(whole, 0, JpegScans::FirstMeans, size).empty());
    for (size_t const length : { third, third + 100, bytes.size() * 2 / 3, bytes.size() - 2 }) {
        SCOPED_TRACE(length);
        std::string const cut = PathOf("cut.jpg");
        WriteAllBytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(length)));
        EXPECT_TRUE(ThumbnailSourceBytes(cut, 0, JpegScans::All, size).empty());
        EXPECT_TRUE(ThumbnailSourceBytes(cut, 0, JpegScans::FirstMeans, size).empty());
    }
}
