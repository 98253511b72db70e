// JPEG files as cameras, phones and print programs write them: CMYK and
// YCCK colour, harmless decoder warnings, EXIF orientation. Every picture is
// compared with djpeg's decode of the same file (turned by ImageMagick's
// -auto-orient where the file carries an orientation).

#include "PictureTestSupport.h"
#include "engine/core/EngineState.h"
#include "engine/core/Memory.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "imaging/CDIB.h"
#include "imaging/ImagingServices.h"
#include "imaging/JpegDecoder.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureFitting.h"
#include "imaging/PictureProjects.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>

using namespace vistrel;
using namespace vistrel::testing;

namespace {

class JpegPhotoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HaveTools({ "convert", "cjpeg", "djpeg", "exiftool" }))
            << "ImageMagick, libjpeg-turbo-progs or exiftool missing: scripts/setup installs it";
        ASSERT_EQ(InitEngine(), 1);
        RegisterImagingServices();
        SetPictureMemoryLimit(kDefaultPictureMemoryLimit);
    }
    void TearDown() override
    {
        while (Engine()->waveProjektCount)
            DeleteProjekt(reinterpret_cast<ProjektInfo*>(FirstNode(&Engine()->waveProjekts)));
        EXPECT_EQ(MemTypeCounter(kMemFramePicture), 0);
        EXPECT_EQ(MemTypeCounter(kMemVideoCache), 0);
        ExitEngine();
    }

    std::string PathOf(const std::string& name) const { return (dir / name).string(); }

    /// A colourful picture without symmetry (ImageMagick's plasma), written
    /// by cjpeg with the given options.
    std::string MakeJpeg(
        const std::string& name, int width, int height, std::vector<std::string> options = {})
    {
        std::string const ppm = PathOf(name + ".ppm");
        EXPECT_TRUE(RunTool({ "convert", "-size", std::to_string(width) + "x" + std::to_string(height),
            "-seed", "11", "plasma:", ppm }));
        std::string const jpg = PathOf(name + ".jpg");
        std::vector<std::string> args { "cjpeg", "-quality", "90" };
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), { "-outfile", jpg, ppm });
        EXPECT_TRUE(RunTool(args));
        return jpg;
    }

    /// djpeg's decode of `jpg` (at `scale` when given) as top-down blue,
    /// green, red bytes, turned as ImageMagick's -auto-orient turns a picture
    /// of the EXIF orientation `orient`. djpeg's exit status is `status`
    /// (2 when it met a warning).
    std::vector<uint8_t> DjpegBgr(const std::string& jpg, const std::string& scale = "",
        const std::string& orient = "TopLeft", int status = 0)
    {
        std::string const ppm = PathOf("reference.ppm");
        std::vector<std::string> args { "djpeg", "-pnm" };
        if (!scale.empty())
            args.insert(args.end(), { "-scale", scale });
        args.insert(args.end(), { "-outfile", ppm, jpg });
        EXPECT_EQ(RunProgram(args), status) << jpg;
        std::string const dump = PathOf("reference.bgr");
        if (!RunTool({ "convert", ppm, "-orient", orient, "-auto-orient", "-depth", "8", "bgr:" + dump }))
            return {};
        return ReadAllBytes(dump);
    }

    /// True when a message shown after the first `from` holds `part`.
    bool ReportedSince(size_t from, const std::string& part) const
    {
        return std::any_of(requesters.Shown().begin() + std::ptrdiff_t(from), requesters.Shown().end(),
            [&](const ui::ShownRequest& shown) { return shown.text.find(part) != std::string::npos; });
    }

    static std::vector<uint8_t> Bgr(const void* picture)
    {
        auto* dib = static_cast<const uint8_t*>(picture);
        return TopDownBgr(dib, PackedDIBPixels(dib));
    }

    /// The blue, green, red of the thumbnail's pixel at (x, y), counted from
    /// the top left.
    static std::array<int, 3> ThumbnailPixel(const ProjektInfo* p, int32_t x, int32_t y)
    {
        auto* dib = static_cast<const uint8_t*>(p->thumbnail);
        const uint8_t* px
            = PackedDIBPixels(dib) + (DIBHeight(dib) - 1 - y) * DIBRowStride(DIBWidth(dib), 24) + 3 * x;
        return { px[0], px[1], px[2] };
    }

    ui::ScriptedRequesters requesters;
    TempDir dir;
};

// The eight EXIF orientations and ImageMagick's names for them.
const char* const kOrientNames[9] = { "", "TopLeft", "TopRight", "BottomRight", "BottomLeft", "LeftTop",
    "RightTop", "RightBottom", "LeftBottom" };

bool Transposed(int orientation) { return orientation >= 5; }

void SetOrientation(const std::string& jpg, int orientation)
{
    ASSERT_TRUE(RunTool(
        { "exiftool", "-q", "-overwrite_original", "-Orientation#=" + std::to_string(orientation), jpg }));
}

std::vector<uint8_t> InsertBefore(std::vector<uint8_t> bytes, size_t at, std::vector<uint8_t> junk)
{
    bytes.insert(bytes.begin() + std::ptrdiff_t(at), junk.begin(), junk.end());
    return bytes;
}

// Where marker FF `marker` first (or, with `last`, last) stands.
size_t MarkerAt(const std::vector<uint8_t>& bytes, uint8_t marker, bool last = false)
{
    size_t found = bytes.size();
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == marker) {
            found = i;
            if (!last)
                break;
        }
    return found;
}

} // namespace

// CMYK JPEGs as print programs write them: ImageMagick's inverted CMYK with
// Adobe's YCCK transform, as Photoshop writes them, and the same stream
// marked as plain CMYK. Both decode, whole and reduced, to djpeg's RGB, and
// nothing is reported.
TEST_F(JpegPhotoTest, CmykJpegsDecodeAsDjpegDoes)
{
    std::string const rgb = MakeJpeg("rgb", 46, 26);
    std::string const ycck = PathOf("ycck.jpg");
    ASSERT_TRUE(RunTool({ "convert", rgb, "-colorspace", "CMYK", "-quality", "90", ycck }));
    std::vector<uint8_t> bytes = ReadAllBytes(ycck);
    size_t const adobe = MarkerAt(bytes, 0xEE);
    ASSERT_LT(adobe + 15, bytes.size());
    ASSERT_EQ(
        std::string(bytes.begin() + std::ptrdiff_t(adobe) + 4, bytes.begin() + std::ptrdiff_t(adobe) + 9),
        "Adobe");
    ASSERT_EQ(bytes[adobe + 15], 2) << "ImageMagick wrote no YCCK";
    bytes[adobe + 15] = 0; // the transform flag: plain CMYK
    std::string const plain = PathOf("plain.jpg");
    WriteAllBytes(plain, bytes);

    for (const std::string& jpg : { ycck, plain }) {
        SCOPED_TRACE(jpg);
        ProjektInfo* p = CreatePictureProject(jpg, nullptr, 0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Bgr(p->picture), DjpegBgr(jpg));
        ASSERT_NE(DecodeProjectPictureForSize(p, 0, 23, 13), nullptr);
        EXPECT_EQ(DIBWidth(static_cast<const uint8_t*>(p->picture)), 23);
        EXPECT_EQ(Bgr(p->picture), DjpegBgr(jpg, "1/2"));
        DeleteProjekt(p);

        CDIB dib;
        ASSERT_EQ(dib.ReadJPEG(jpg), 1);
        EXPECT_EQ(TopDownBgr(dib.Block(), dib.Pixels()), DjpegBgr(jpg));
    }
    EXPECT_TRUE(requesters.Shown().empty());
}

// Bytes a camera leaves before a marker make the decoder warn (djpeg ends
// with its warning status) but the picture is whole: it decodes as djpeg
// shows it, baseline and progressive.
TEST_F(JpegPhotoTest, WarningsDoNotRefuseThePicture)
{
    struct Case {
        const char* name;
        uint8_t marker; // the junk goes before this marker
        bool last;
        bool progressive;
    };
    for (const Case& c : { Case { "before a table", 0xC4, false, false },
             Case { "before the scan", 0xDA, false, false }, Case { "between scans", 0xDA, true, true } }) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> options;
        if (c.progressive)
            options.push_back("-progressive");
        std::vector<uint8_t> const whole = ReadAllBytes(MakeJpeg("w", 37, 21, options));
        size_t const at = MarkerAt(whole, c.marker, c.last);
        ASSERT_LT(at, whole.size());
        std::string const jpg = PathOf("warned.jpg");
        WriteAllBytes(jpg, InsertBefore(whole, at, { 0x12, 0x34, 0x56 }));

        ProjektInfo* p = CreatePictureProject(jpg, nullptr, 0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Bgr(p->picture), DjpegBgr(jpg, "", "TopLeft", 2));
        DeleteProjekt(p);
        CDIB dib;
        EXPECT_EQ(dib.ReadJPEG(jpg), 1);
    }
    EXPECT_TRUE(requesters.Shown().empty());
}

// A file cut short is refused with the reader's message, whether or not it
// also carries a harmless warning, and leaves no project behind.
TEST_F(JpegPhotoTest, CutFileFailsWithAMessage)
{
    std::vector<uint8_t> const baseline = ReadAllBytes(MakeJpeg("b", 64, 48));
    std::vector<uint8_t> const progressive = ReadAllBytes(MakeJpeg("p", 64, 48, { "-progressive" }));
    std::vector<uint8_t> const warned = InsertBefore(baseline, MarkerAt(baseline, 0xDA), { 0x12, 0x34 });
    for (const std::vector<uint8_t>* whole : { &baseline, &progressive, &warned })
        for (size_t const length : { whole->size() * 2 / 3, whole->size() - 40 }) {
            SCOPED_TRACE(length);
            std::string const jpg = PathOf("cut.jpg");
            WriteAllBytes(jpg, std::vector<uint8_t>(whole->begin(), whole->begin() + std::ptrdiff_t(length)));
            size_t const shown = requesters.Shown().size();
            EXPECT_EQ(CreatePictureProject(jpg, nullptr, 0), nullptr);
            EXPECT_TRUE(ReportedSince(shown, "Error Reading Input File"));
            EXPECT_EQ(Engine()->waveProjektCount, 0);
            CDIB dib;
            EXPECT_EQ(dib.ReadJPEG(jpg), 0);
        }
}

// Each of the eight EXIF orientations is applied: the whole picture, the
// decoder's reduced picture and the bitmap object's picture are djpeg's
// decode turned as ImageMagick turns it; sizes, aspect and the frame
// fitting follow the turned picture.
TEST_F(JpegPhotoTest, ExifOrientationIsApplied)
{
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(kOrientNames[orientation]);
        std::string const jpg = MakeJpeg("o" + std::to_string(orientation), 46, 26);
        SetOrientation(jpg, orientation);
        int32_t const width = Transposed(orientation) ? 26 : 46;
        int32_t const height = Transposed(orientation) ? 46 : 26;

        JpegSize size;
        ASSERT_TRUE(ReadJpegFileSize(jpg, size));
        EXPECT_EQ(size.width, width);
        EXPECT_EQ(size.height, height);

        ProjektInfo* p = CreatePictureProject(jpg, nullptr, 0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->frameWidth, width);
        EXPECT_EQ(p->frameHeight, height);
        EXPECT_DOUBLE_EQ(p->aspect, double(width) / height);
        EXPECT_EQ(Bgr(p->picture), DjpegBgr(jpg, "", kOrientNames[orientation]));
        auto* thumbnail = static_cast<const uint8_t*>(p->thumbnail);
        ASSERT_NE(thumbnail, nullptr);
        EXPECT_EQ(DIBHeight(thumbnail), 72);
        EXPECT_EQ(DIBWidth(thumbnail), int32_t(double(width) / height * 72 + 0.1));

        // Shown at half size: the decoder's 1/2.
        ASSERT_NE(DecodeProjectPictureForSize(p, 0, width / 2, height / 2), nullptr);
        EXPECT_TRUE(p->pictureFlags & kPictureDisplayCopy);
        EXPECT_EQ(Bgr(p->picture), DjpegBgr(jpg, "1/2", kOrientNames[orientation]));
        DeleteProjekt(p);

        CDIB dib;
        ASSERT_EQ(dib.ReadJPEG(jpg), 1);
        EXPECT_EQ(TopDownBgr(dib.Block(), dib.Pixels()), DjpegBgr(jpg, "", kOrientNames[orientation]));
    }
}

// A phone's portrait photo (stored on its side, orientation 6) with the
// small picture a camera embeds: the quick decode, its thumbnail and the
// full decode's thumbnail all stand upright. The picture is four coloured
// quarters, so every corner of a thumbnail tells where it came from.
TEST_F(JpegPhotoTest, QuickDecodeAndThumbnailsStandUpright)
{
    auto quarters = [&](const std::string& name, int w, int h) {
        std::string const ppm = PathOf(name + ".ppm");
        std::string const half = std::to_string(w / 2) + "x" + std::to_string(h / 2);
        EXPECT_TRUE(RunTool({ "convert", "(", "-size", half, "xc:red", "xc:lime", "+append", ")", "(",
            "-size", half, "xc:blue", "xc:yellow", "+append", ")", "-append", ppm }));
        std::string const jpg = PathOf(name + ".jpg");
        EXPECT_TRUE(RunTool({ "cjpeg", "-quality", "95", "-outfile", jpg, ppm }));
        return jpg;
    };
    std::string const full = quarters("full", 160, 96);
    std::string const small = quarters("small", 40, 24);
    ASSERT_TRUE(RunTool({ "exiftool", "-q", "-overwrite_original", "-ThumbnailImage<=" + small, full }));
    SetOrientation(full, 6);

    // Turned a quarter clockwise: blue top left, red top right, yellow
    // bottom left, green bottom right.
    auto expectUpright = [&](const ProjektInfo* p) {
        auto* thumbnail = static_cast<const uint8_t*>(p->thumbnail);
        ASSERT_NE(thumbnail, nullptr);
        int32_t const w = DIBWidth(thumbnail);
        int32_t const h = DIBHeight(thumbnail);
        EXPECT_LT(w, h);
        struct Corner {
            int32_t x, y;
            std::array<int, 3> bgr;
        };
        for (const Corner& c : { Corner { 2, 2, { 255, 0, 0 } }, Corner { w - 3, 2, { 0, 0, 255 } },
                 Corner { 2, h - 3, { 0, 255, 255 } }, Corner { w - 3, h - 3, { 0, 255, 0 } } }) {
            std::array<int, 3> const got = ThumbnailPixel(p, c.x, c.y);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(got[size_t(i)], c.bgr[size_t(i)], 40) << c.x << "," << c.y;
        }
    };

    ProjektInfo* p = CreatePictureProject(full, nullptr, kPictureQuick);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->frameWidth, 24);
    EXPECT_EQ(p->frameHeight, 40);
    expectUpright(p);
    PackedDIB* whole = DecodeProjectPicture(p, 0);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(DIBWidth(whole), 96);
    EXPECT_EQ(DIBHeight(whole), 160);
    expectUpright(p);
}
