#include "imaging/PictureProjects.h"

#include "PictureTestSupport.h"
#include "engine/core/EngineState.h"
#include "engine/core/FileIO.h"
#include "engine/core/Memory.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "imaging/BmpFile.h"
#include "imaging/ImagingServices.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureFitting.h"
#include "imaging/Scaling.h"
#include "imaging/ShrinkFilter.h"
#include "platform/Clock.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

using namespace vistrel;
using namespace vistrel::testing;

namespace {

class PictureProjectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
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
        SetClockForTests(std::nullopt);
        SetPictureMemoryLimit(kDefaultPictureMemoryLimit);
    }

    std::string PathOf(const std::string& name) const { return (dir / name).string(); }

    /// A natural-looking picture of ImageMagick's written as a JPEG by cjpeg.
    std::string MakeJpeg(const std::string& name, int width, int height, const std::string& extra = "")
    {
        std::string const ppm = PathOf(name + ".ppm");
        EXPECT_TRUE(RunTool({ "convert", "-size", std::to_string(width) + "x" + std::to_string(height),
            "-seed", "7", "plasma:", ppm }));
        std::string const jpg = PathOf(name + ".jpg");
        std::vector<std::string> args { "cjpeg", "-quality", "90" };
        if (!extra.empty())
            args.push_back(extra);
        args.insert(args.end(), { "-outfile", jpg, ppm });
        EXPECT_TRUE(RunTool(args));
        return jpg;
    }

    bool Reported(const std::string& part) const
    {
        for (const auto& shown : requesters.Shown())
            if (shown.text.find(part) != std::string::npos)
                return true;
        return false;
    }

    static std::vector<uint8_t> Pixels(ProjektInfo* p)
    {
        auto* dib = static_cast<const uint8_t*>(p->picture);
        return TopDownBgr(dib, PackedDIBPixels(dib));
    }

    ui::ScriptedRequesters requesters;
    TempDir dir;
};

bool HaveJpegTools() { return HaveTools({ "convert", "cjpeg", "djpeg" }); }

} // namespace

// A file cjpeg wrote decodes to the very bytes djpeg writes into a BMP, in
// baseline and progressive form and at odd sizes (row padding).
TEST_F(PictureProjectsTest, JpegDecodesAsDjpegDoes)
{
    ASSERT_TRUE(HaveJpegTools()) << "ImageMagick or libjpeg-turbo-progs missing: scripts/setup installs it";
    struct Case {
        int width, height;
        const char* option;
    };
    for (const Case& c : { Case { 67, 45, "" }, Case { 64, 33, "-progressive" }, Case { 13, 101, "" } }) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + c.option);
        std::string const jpg = MakeJpeg("p", c.width, c.height, c.option);
        std::string const bmp = PathOf("p.bmp");
        ASSERT_TRUE(RunTool({ "djpeg", "-bmp", "-outfile", bmp, jpg }));
        BmpPicture reference;
        ASSERT_EQ(ReadBmpFile(bmp, reference), BmpStatus::Ok);

        ProjektInfo* p = CreatePictureProject(jpg, nullptr, 0);
        ASSERT_NE(p, nullptr);
        auto* dib = static_cast<const uint8_t*>(p->picture);
        EXPECT_EQ(DIBWidth(dib), c.width);
        EXPECT_EQ(DIBHeight(dib), c.height);
        EXPECT_EQ(p->pictureSize, 40 + int32_t(reference.pixels.size()));
        EXPECT_EQ(0, std::memcmp(PackedDIBPixels(dib), reference.pixels.data(), reference.pixels.size()));
        EXPECT_EQ(p->frameWidth, c.width);
        EXPECT_DOUBLE_EQ(p->aspect, double(c.width) / c.height);
        EXPECT_NE(p->thumbnail, nullptr);
        EXPECT_EQ(DIBHeight(static_cast<const uint8_t*>(p->thumbnail)), 72);
        EXPECT_EQ(Engine()->waveProjektCount, 1);
        DeleteProjekt(p);
    }
}

// The quick option takes the small picture exiftool embedded; asked without
// it the full picture is decoded, asked again with it the stored one stays.
// An embedded picture cut before its end marker gives the full picture.
TEST_F(PictureProjectsTest, QuickOptionTakesTheEmbeddedPicture)
{
    ASSERT_TRUE(HaveJpegTools() && HaveProgram("exiftool")) << "ImageMagick, libjpeg-turbo-progs or exiftool missing: scripts/setup installs it";
    std::string const full = MakeJpeg("full", 320, 200);
    std::string const small = MakeJpeg("small", 40, 25);
    ASSERT_TRUE(RunTool({ "exiftool", "-q", "-overwrite_original", "-ThumbnailImage<=" + small, full }));

    ProjektInfo* p = CreatePictureProject(full, nullptr, kPictureQuick);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->picture, nullptr); // only the thumbnail is kept
    EXPECT_EQ(p->frameWidth, 40);
    EXPECT_EQ(p->frameHeight, 25);
    PackedDIB* quick = DecodeProjectPicture(p, kPictureQuick);
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(DIBWidth(quick), 40);
    EXPECT_EQ(DecodeProjectPicture(p, kPictureQuick), quick);
    PackedDIB* whole = DecodeProjectPicture(p, 0);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(DIBWidth(whole), 320);
    EXPECT_EQ(DIBHeight(whole), 200);
    DeleteProjekt(p);

    // The small picture without its end marker.
    std::vector<uint8_t> cut = ReadAllBytes(small);
    ASSERT_GT(cut.size(), 2u);
    cut.resize(cut.size() - 2);
    WriteAllBytes(PathOf("cut.jpg"), cut);
    std::string const other = MakeJpeg("other", 320, 200);
    ASSERT_TRUE(RunTool({ "exiftool", "-q", "-overwrite_original", "-ThumbnailImage<=" + PathOf("cut.jpg"), other }));
    p = CreatePictureProject(other, nullptr, 0);
    ASSERT_NE(p, nullptr);
    PackedDIB* picture = DecodeProjectPicture(p, kPictureQuick);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(DIBWidth(picture), 320);
}

// BMP files ImageMagick writes at every depth, with an OS/2 core header, and
// a top-down one load through ReadBmpPicture to ImageMagick's own reading.
TEST_F(PictureProjectsTest, BmpFilesLoadAsImageMagickReadsThem)
{
    ASSERT_TRUE(HaveTools({ "convert" })) << "ImageMagick missing: scripts/setup installs it";
    std::string const source = PathOf("source.png");
    ASSERT_TRUE(RunTool({ "convert", "-size", "13x7", "-seed", "3", "plasma:", source }));
    struct Case {
        const char* name;
        std::vector<std::string> options;
    };
    std::vector<Case> const cases {
        { "BMP2:os2.bmp", { "-type", "Palette", "-colors", "200" } },
        { "BMP3:bits1.bmp", { "-type", "Bilevel" } },
        { "BMP3:bits4.bmp", { "-type", "Palette", "-colors", "12" } },
        { "BMP3:bits8.bmp", { "-type", "Palette", "-colors", "180" } },
        { "BMP3:bits24.bmp", { "-type", "TrueColor" } },
        { "BMP:bits32.bmp", { "-alpha", "on", "-define", "bmp:subtype=ARGB8888" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const name = std::string(c.name).substr(std::string(c.name).find(':') + 1);
        std::vector<std::string> args { "convert", source, "-compress", "None" };
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(std::string(c.name).substr(0, std::string(c.name).find(':') + 1) + PathOf(name));
        ASSERT_TRUE(RunTool(args));
        std::vector<uint8_t> const expected = MagickBgr(PathOf(name), PathOf("dump.bgr"));
        ASSERT_EQ(expected.size(), 13u * 7 * 3);
        ProjektInfo* p = CreatePictureProject(PathOf(name), nullptr, 0);
        ASSERT_NE(p, nullptr) << (requesters.Shown().empty() ? "" : requesters.Shown().back().text);
        EXPECT_EQ(Pixels(p), expected);
        DeleteProjekt(p);
    }

    // 16 bits: ImageMagick's BMP3 file announces bit fields without masks
    // (its own reader then sees black), so its reading of the same pixels in
    // a file with a full header is the reference. Five-bit fields become
    // value x 8 here, where ImageMagick stretches them to 0..255.
    ASSERT_TRUE(RunTool({ "convert", source, "-compress", "None", "-define", "bmp:subtype=RGB555", "BMP3:" + PathOf("bits16.bmp") }));
    ASSERT_TRUE(RunTool({ "convert", source, "-compress", "None", "-define", "bmp:subtype=RGB555", "BMP:" + PathOf("bits16v5.bmp") }));
    std::vector<uint8_t> fiveBit = MagickBgr(PathOf("bits16v5.bmp"), PathOf("dump.bgr"));
    ASSERT_EQ(fiveBit.size(), 13u * 7 * 3);
    for (uint8_t& byte : fiveBit)
        byte = uint8_t(((byte * 31 + 127) / 255) << 3);
    {
        ProjektInfo* p = CreatePictureProject(PathOf("bits16.bmp"), nullptr, 0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Pixels(p), fiveBit);
        DeleteProjekt(p);
    }

    // Top-down: the 24-bit file with its rows reversed and its height negated.
    std::vector<uint8_t> file = ReadAllBytes(PathOf("bits24.bmp"));
    uint32_t const offset = file[10] | file[11] << 8 | file[12] << 16 | uint32_t(file[13]) << 24;
    size_t const stride = 40;
    std::vector<uint8_t> flipped(file.begin(), file.begin() + offset);
    for (int row = 6; row >= 0; --row)
        flipped.insert(flipped.end(), file.begin() + offset + row * stride, file.begin() + offset + (row + 1) * stride);
    int32_t const negative = -7;
    std::memcpy(flipped.data() + 22, &negative, 4);
    WriteAllBytes(PathOf("topdown.bmp"), flipped);
    ProjektInfo* p = CreatePictureProject(PathOf("topdown.bmp"), nullptr, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Pixels(p), MagickBgr(PathOf("bits24.bmp"), PathOf("dump.bgr")));
}

// With room for three and a half pictures, each decode that goes over the
// limit drops the least recently used unpinned picture: never the pinned one,
// never the one just decoded.
TEST_F(PictureProjectsTest, MemoryLimitDropsTheLeastRecentlyUsed)
{
    ASSERT_TRUE(HaveJpegTools()) << "ImageMagick or libjpeg-turbo-progs missing: scripts/setup installs it";
    std::string const jpg = MakeJpeg("m", 256, 256);
    int32_t const pictureBytes = 40 + 256 * 256 * 3;
    SetPictureMemoryLimit(pictureBytes * 7 / 2);
    std::vector<ProjektInfo*> p;
    int64_t t = 1'700'000'000;
    auto decode = [&](uint32_t options) {
        SetClockForTests(++t);
        p.push_back(CreatePictureProject(jpg, nullptr, options));
        ASSERT_NE(p.back(), nullptr);
    };
    auto held = [&] {
        std::string s;
        for (ProjektInfo* q : p)
            s += q->picture ? '1' : '0';
        return s;
    };
    decode(kPicturePinned);
    decode(0);
    decode(0);
    EXPECT_EQ(held(), "111");
    decode(0); // over the limit: the oldest unpinned, the second, goes
    EXPECT_EQ(held(), "1011");
    SetClockForTests(++t);
    GetProjectPicture(p[2]); // the third is used again
    decode(0); // now the fourth is the least recently used
    EXPECT_EQ(held(), "10101");
    EXPECT_LE(MemTypeCounter(kMemFramePicture), GetPictureMemoryLimit());

    // Two unpinned pictures left: nothing more is dropped, even far over the limit.
    SetPictureMemoryLimit(1);
    SetClockForTests(++t);
    EnforcePictureMemoryLimit(p[4]);
    EXPECT_EQ(held(), "10101");
    FreeDecodedPictures();
    EXPECT_EQ(held(), "10000");
}

// Rotations as ImageMagick turns the picture, de-interlacing as the rows'
// average, each after decoding.
TEST_F(PictureProjectsTest, RotationAndDeinterlaceOptions)
{
    ASSERT_TRUE(HaveTools({ "convert" })) << "ImageMagick missing: scripts/setup installs it";
    std::string const bmp = PathOf("r.bmp");
    ASSERT_TRUE(RunTool({ "convert", "-size", "5x3", "-seed", "5", "plasma:", "-type", "TrueColor", "BMP3:" + bmp }));
    struct Case {
        uint32_t options;
        const char* rotate;
        int width, height;
    };
    for (const Case& c : { Case { 0x10, "90", 3, 5 }, Case { 0x20, "180", 5, 3 }, Case { 0x30, "270", 3, 5 } }) {
        SCOPED_TRACE(c.rotate);
        std::string const turned = PathOf("turned.bmp");
        ASSERT_TRUE(RunTool({ "convert", bmp, "-rotate", c.rotate, "BMP3:" + turned }));
        ProjektInfo* p = CreatePictureProject(bmp, nullptr, c.options);
        ASSERT_NE(p, nullptr);
        auto* dib = static_cast<const uint8_t*>(p->picture);
        EXPECT_EQ(DIBWidth(dib), c.width);
        EXPECT_EQ(DIBHeight(dib), c.height);
        EXPECT_EQ(p->frameWidth, c.width);
        EXPECT_EQ(p->pictureSize, 40 + int32_t(DIBRowStride(c.width, 24)) * c.height);
        EXPECT_EQ(Pixels(p), MagickBgr(turned, PathOf("dump.bgr")));
        DeleteProjekt(p);
    }

    // Rotation 1 of A, B (left to right): A on top, B below.
    std::vector<uint8_t> twoByOne { 'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0,
        1, 0, 24, 0 };
    twoByOne.resize(54, 0);
    twoByOne.insert(twoByOne.end(), { 1, 2, 3, 4, 5, 6, 0, 0 });
    WriteAllBytes(PathOf("ab.bmp"), twoByOne);
    ProjektInfo* p = CreatePictureProject(PathOf("ab.bmp"), nullptr, 0x10);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Pixels(p), (std::vector<uint8_t> { 1, 2, 3, 4, 5, 6 }));
    DeleteProjekt(p);

    // De-interlacing: odd rows from the bottom become the average of their
    // neighbours; the top row of an even height has none above and stays.
    std::vector<uint8_t> const before = MagickBgr(bmp, PathOf("dump.bgr"));
    p = CreatePictureProject(bmp, nullptr, kPictureDeinterlace);
    ASSERT_NE(p, nullptr);
    std::vector<uint8_t> expected = before; // top-down: row 0 is the top, bottom row is 2
    for (size_t i = 0; i < 15; ++i)
        expected[15 + i] = uint8_t((before[i] + before[30 + i]) >> 1);
    EXPECT_EQ(Pixels(p), expected);
}

// Cut and lying files give the readers' errors, never a crash: a JPEG cut at
// every 101st byte, a JPEG whose frame header claims 30000 x 30000 pixels, a
// BMP header with huge sides.
TEST_F(PictureProjectsTest, CutAndLyingFilesFail)
{
    ASSERT_TRUE(HaveJpegTools()) << "ImageMagick or libjpeg-turbo-progs missing: scripts/setup installs it";
    std::string const jpg = MakeJpeg("c", 120, 90, "-progressive");
    std::vector<uint8_t> const whole = ReadAllBytes(jpg);
    for (size_t length = 0; length < whole.size() - 2; length += 101) {
        SCOPED_TRACE(length);
        WriteAllBytes(PathOf("cut.jpg"), std::vector<uint8_t>(whole.begin(), whole.begin() + length));
        EXPECT_EQ(CreatePictureProject(PathOf("cut.jpg"), nullptr, 0), nullptr);
        EXPECT_EQ(Engine()->waveProjektCount, 0);
    }

    std::vector<uint8_t> lying = whole;
    for (size_t i = 2; i + 9 < lying.size(); ++i)
        if (lying[i] == 0xFF && lying[i + 1] == 0xC2) {
            lying[i + 5] = 0x75, lying[i + 6] = 0x30; // height 30000
            lying[i + 7] = 0x75, lying[i + 8] = 0x30; // width 30000
            break;
        }
    WriteAllBytes(PathOf("lying.jpg"), lying);
    EXPECT_EQ(CreatePictureProject(PathOf("lying.jpg"), nullptr, 0), nullptr);

    struct BmpCase {
        int32_t width, height;
        int code;
    };
    for (const BmpCase& c : { BmpCase { 20000, 20000, 19 }, BmpCase { 30000, 30000, 18 }, BmpCase { 0x7FFFFFFF, 2, 18 }, BmpCase { 4, -0x7FFFFFFF, 18 } }) {
        std::vector<uint8_t> bmp { 'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0 };
        bmp.resize(54, 0);
        std::memcpy(bmp.data() + 18, &c.width, 4);
        std::memcpy(bmp.data() + 22, &c.height, 4);
        bmp[26] = 1;
        bmp[28] = 24;
        bmp.resize(200, 0x55);
        WriteAllBytes(PathOf("huge.bmp"), bmp);
        EXPECT_EQ(CreatePictureProject(PathOf("huge.bmp"), nullptr, 0), nullptr);
        EXPECT_TRUE(Reported("Graphic Error # " + std::to_string(c.code) + " !")) << c.width << "x" << c.height;
    }
    EXPECT_EQ(Engine()->waveProjektCount, 0);
}

// A jpeg file with the four-letter extension is refused without asking any
// decoder; a BMP is known by its header whatever its name.
TEST_F(PictureProjectsTest, ProbeGoesByHeaderThenExtension)
{
    ASSERT_TRUE(HaveJpegTools()) << "ImageMagick or libjpeg-turbo-progs missing: scripts/setup installs it";
    std::string const jpg = MakeJpeg("e", 16, 16);
    std::filesystem::copy_file(jpg, PathOf("e.jpeg"));
    std::filesystem::copy_file(jpg, PathOf("e.JPG"));
    ASSERT_TRUE(RunTool({ "convert", "-size", "4x4", "xc:red", "BMP3:" + PathOf("b.dat") }));
    ASSERT_TRUE(RunTool({ "convert", "-size", "4x4", "xc:red", PathOf("t.png") }));
    struct Case {
        std::string name;
        PictureKind kind;
    };
    for (const Case& c : { Case { "e.jpeg", PictureKind::None }, Case { "e.JPG", PictureKind::Jpeg },
             Case { "b.dat", PictureKind::Bmp }, Case { "t.png", PictureKind::Toolkit } }) {
        std::string path = PathOf(c.name);
        win::HMMIO file = MioOpen(path, win::MMIO_READ, false);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(ProbePictureFile(file, path), c.kind) << c.name;
        MioClose(file);
    }
}

// Fitting: width- or height-limited and centred; a display copy of a JPEG
// shown small is decoded reduced by the decoder and scaled the rest.
TEST_F(PictureProjectsTest, FittingAndDisplayCopies)
{
    ASSERT_TRUE(HaveJpegTools()) << "ImageMagick or libjpeg-turbo-progs missing: scripts/setup installs it";
    std::string const jpg = MakeJpeg("f", 400, 300);
    ProjektInfo* p = CreatePictureProject(jpg, nullptr, 0);
    ASSERT_NE(p, nullptr);
    win::RECT const wide { 10, 20, 210, 70 };
    // Height-limited: 50 high, 400 / 300 x 50 + 0.5 = 67 wide, left 10 + trunc((200 + 67) / 2 - 67) = 76.
    EXPECT_EQ(FitRectToPicture(p, &wide), (win::RECT { 76, 20, 143, 70 }));
    win::RECT const tall { 0, 0, 100, 300 };
    EXPECT_EQ(FitRectToPicture(p, &tall), (win::RECT { 0, 112, 100, 187 }));
    EXPECT_EQ(FitRectToPicture(nullptr, nullptr), (win::RECT { -1, -1, -1, -1 }));
    EXPECT_EQ(FitRectToPicture(nullptr, &tall), tall);
    SetPictureAspectFactors(2.0, 1.0);
    // Width-limited: 100 / (400 x 2) x 300 + 0.5 = 38 high, top trunc((300 + 38) / 2 - 38) = 131.
    EXPECT_EQ(FitPictureRect(p, &tall), (win::RECT { 0, 131, 100, 169 }));
    SetPictureAspectFactors(1.0, 1.0);

    // Decoded whole already: scaled down from it.
    win::RECT const shown { 0, 0, 90, 90 };
    PackedDIB* copy = FitProjectPictureToRect(p, 0, &shown, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(DIBWidth(copy), 90);
    EXPECT_EQ(DIBHeight(copy), 68);
    EXPECT_TRUE(p->pictureFlags & kPictureDisplayCopy);
    // Asked for the whole picture again, it is decoded again.
    PackedDIB* whole = DecodeProjectPicture(p, 0);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(DIBWidth(whole), 400);
    EXPECT_FALSE(p->pictureFlags & kPictureDisplayCopy);
    DeleteProjekt(p);

    // Not decoded yet: the decoder's 1/4 gives 100 x 75, which is scaled to 90 x 68.
    p = CreatePictureProject(jpg, nullptr, kPictureQuick);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->picture, nullptr);
    int32_t const before = MemTypeCounter(kMemFramePicture);
    copy = FitProjectPictureToRect(p, 0, &shown, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(DIBWidth(copy), 90);
    EXPECT_EQ(DIBHeight(copy), 68);
    EXPECT_EQ(MemTypeCounter(kMemFramePicture) - before, 40 + int32_t(DIBRowStride(90, 24)) * 68);
    EXPECT_EQ(FitProjectPictureToRect(p, 0, &shown, false), copy);

    // That copy holds djpeg's 1/4 decode smoothed for the shrink and scaled
    // by the bilinear scaler, and its row padding (270 bytes of pixels in
    // rows of 272) is zero.
    std::string const reduced = PathOf("f-quarter.bmp");
    ASSERT_TRUE(RunTool({ "djpeg", "-scale", "1/4", "-bmp", "-outfile", reduced, jpg }));
    std::vector<uint8_t> const quarter = MagickBgr(reduced, PathOf("f-quarter.bgr"));
    ASSERT_EQ(quarter.size(), size_t(100 * 75 * 3));
    PackedDIB* decoded = AllocClearedFrameDIB(100, 75, 24);
    PackedDIB* expected = AllocClearedFrameDIB(90, 68, 24);
    ASSERT_NE(decoded, nullptr);
    ASSERT_NE(expected, nullptr);
    for (int32_t y = 0; y < 75; ++y)
        std::memcpy(PackedDIBPixels(decoded) + (74 - y) * DIBRowStride(100, 24), quarter.data() + y * 300, 300);
    PackedDIB* smoothed = ShrinkSmoothed(decoded, ShrinkFilterFor(100 / 90.0, 75 / 68.0));
    ASSERT_NE(smoothed, nullptr);
    ASSERT_TRUE(ScaleDIB24(smoothed, PackedDIBPixels(smoothed), expected, PackedDIBPixels(expected), 0, 0, 90, 68));
    size_t const imageBytes = size_t(DIBRowStride(90, 24)) * 68;
    EXPECT_EQ(std::memcmp(PackedDIBPixels(copy), PackedDIBPixels(expected), imageBytes), 0);
    FreeFrameDIB(smoothed);
    FreeFrameDIB(decoded);
    FreeFrameDIB(expected);
}

// The decode planned on one thread and run on another, touching no project,
// gives what FitProjectPictureToRect gives, byte for byte: baseline,
// progressive and Exif-turned files, turned and de-interlaced by the
// options, reduced by the decoder with and without scaling the rest, fast
// and smooth, and decoded to cover the rectangle (reduced no further than
// that allows, not scaled). Nothing is planned where the project holds the
// picture.
TEST_F(PictureProjectsTest, AFittedDecodeOffTheProjectEqualsTheProjectsFit)
{
    ASSERT_TRUE(HaveJpegTools()) << "ImageMagick or libjpeg-turbo-progs missing: scripts/setup installs it";
    std::string const baseline = MakeJpeg("b", 400, 300);
    std::string const progressive = MakeJpeg("p", 640, 480, "-progressive");
    std::string const turned = MakeJpeg("t", 480, 320);
    ASSERT_TRUE(RunTool({ "exiftool", "-q", "-overwrite_original", "-Orientation#=6", turned }));
    struct Case {
        const std::string& file;
        uint32_t options;
        win::RECT rect;
        bool fast;
        int32_t coveringWidth = 0, coveringHeight = 0; ///< the covering decode's size
    };
    Case const cases[] = {
        { baseline, 0, { 0, 0, 90, 90 }, false }, // 1/4 then scaled
        { baseline, 0, { 0, 0, 100, 75 }, false }, // 1/4 exactly
        { baseline, 0, { 0, 0, 720, 576 }, false }, // whole, scaled up
        { progressive, 0, { 0, 0, 320, 240 }, false },
        { progressive, 0, { 0, 0, 200, 150 }, true },
        { progressive, 0x10 | kPictureDeinterlace, { 0, 0, 320, 240 }, false },
        { turned, 0, { 0, 0, 160, 160 }, false },
        { turned, 0x30, { 0, 0, 352, 288 }, false },
        { baseline, kPictureCovering, { 0, 0, 90, 90 }, false, 200, 150 }, // 1/2: 1/4 is 75 high
        { baseline, kPictureCovering, { 0, 0, 720, 576 }, false, 400, 300 }, // whole, not scaled up
        { progressive, 0x10 | kPictureCovering, { 0, 0, 100, 150 }, false, 120, 160 }, // 1/4, turned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " options " + std::to_string(c.options) + " " + std::to_string(c.rect.right) + "x"
            + std::to_string(c.rect.bottom) + (c.fast ? " fast" : ""));
        ProjektInfo* p = CreatePictureProject(c.file, nullptr, kPictureQuick);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->picture, nullptr);
        FittedPictureOrder order;
        ASSERT_TRUE(PlanFittedPictureDecode(p, c.options, &c.rect, c.fast, order));
        PackedDIB* off = DecodeFittedPicture(order);
        ASSERT_NE(off, nullptr);
        EXPECT_EQ(p->picture, nullptr) << "the project is left as it was";
        PackedDIB* fitted = FitProjectPictureToRect(p, c.options, &c.rect, c.fast);
        ASSERT_NE(fitted, nullptr);
        ASSERT_EQ(DIBWidth(off), DIBWidth(fitted));
        ASSERT_EQ(DIBHeight(off), DIBHeight(fitted));
        EXPECT_EQ(std::memcmp(PackedDIBPixels(off), PackedDIBPixels(fitted), DIBSizeImage(off)), 0);
        if (c.options & kPictureCovering) {
            EXPECT_EQ(DIBWidth(fitted), c.coveringWidth);
            EXPECT_EQ(DIBHeight(fitted), c.coveringHeight);
        }
        EXPECT_FALSE(PlanFittedPictureDecode(p, c.options, &c.rect, c.fast, order)) << "a display copy is held";
        FreeFrameDIB(off);
        DeleteProjekt(p);
    }
    ProjektInfo* whole = CreatePictureProject(baseline, nullptr, 0);
    ASSERT_NE(whole, nullptr);
    FittedPictureOrder order;
    win::RECT const shown { 0, 0, 90, 90 };
    EXPECT_FALSE(PlanFittedPictureDecode(whole, 0, &shown, false, order)) << "scaled from the whole picture held";
    DeleteProjekt(whole);
}

// A picture made for an object from its header holds what the whole decode
// leaves (sizes, aspect, options, length, a thumbnail of the same size and
// look) without the decoder putting out more than a reduced picture; a
// display copy keeps that frame size; its pixels, asked for later, are those
// of the whole decode. Other files, the
// quick option and damaged JPEGs take or report as the whole decode does.
TEST_F(PictureProjectsTest, APictureFromItsHeaderHoldsWhatTheWholeDecodeLeaves)
{
    ASSERT_TRUE(HaveJpegTools() && HaveProgram("exiftool"))
        << "ImageMagick, libjpeg-turbo-progs or exiftool missing: scripts/setup installs it";
    std::string const baseline = MakeJpeg("b", 1203, 803);
    std::string const progressive = MakeJpeg("p", 960, 1280, "-progressive");
    std::string const turned = MakeJpeg("t", 1000, 700);
    ASSERT_TRUE(RunTool({ "exiftool", "-q", "-overwrite_original", "-Orientation#=6", turned }));
    struct Case {
        const std::string& file;
        uint32_t options;
    };
    Case const cases[] = {
        { baseline, 0 },
        { progressive, 0 },
        { turned, 0 },
        { turned, 0x30 },
        { baseline, 0x10 | kPictureDeinterlace },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " options " + std::to_string(c.options));
        ProjektInfo* whole = CreatePictureProject(c.file, nullptr, c.options);
        ASSERT_NE(whole, nullptr);
        int64_t const before = JpegPixelsDecoded();
        ProjektInfo* p = CreatePictureProjectFromHeader(c.file, nullptr, c.options);
        int64_t const decoded = JpegPixelsDecoded() - before;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->picture, nullptr);
        int64_t const pixels = int64_t(whole->frameWidth) * whole->frameHeight;
        EXPECT_GT(decoded, 0);
        EXPECT_LE(decoded, pixels / 16) << "no more than a reduced picture is decoded";
        EXPECT_EQ(p->frameWidth, whole->frameWidth);
        EXPECT_EQ(p->frameHeight, whole->frameHeight);
        EXPECT_DOUBLE_EQ(p->aspect, whole->aspect);
        EXPECT_EQ(p->pictureOptions, whole->pictureOptions);
        EXPECT_EQ(p->length, whole->length);
        EXPECT_EQ(p->rate, whole->rate);
        EXPECT_STREQ(p->mediaFile, whole->mediaFile);
        auto* a = static_cast<const PackedDIB*>(p->thumbnail);
        auto* b = static_cast<const PackedDIB*>(whole->thumbnail);
        ASSERT_TRUE(a && b);
        ASSERT_EQ(DIBWidth(a), DIBWidth(b));
        ASSERT_EQ(DIBHeight(a), DIBHeight(b));
        // The same picture at the same size: apart from the scalers' own
        // rounding and the smoothing of the reduced decode, the same look.
        std::vector<uint8_t> const ta = TopDownBgr(a, PackedDIBPixels(a));
        std::vector<uint8_t> const tb = TopDownBgr(b, PackedDIBPixels(b));
        ASSERT_EQ(ta.size(), tb.size());
        double difference = 0;
        for (size_t i = 0; i < ta.size(); ++i)
            difference += std::abs(int(ta[i]) - int(tb[i]));
        EXPECT_LT(difference / double(ta.size()), 6.0);
        // Shown small, it holds a display copy, and keeps its frame size.
        win::RECT const shown { 0, 0, 160, 120 };
        ASSERT_NE(FitProjectPictureToRect(p, c.options, &shown, false), nullptr);
        EXPECT_TRUE(p->pictureFlags & kPictureDisplayCopy);
        EXPECT_EQ(p->frameWidth, whole->frameWidth);
        EXPECT_EQ(p->frameHeight, whole->frameHeight);
        EXPECT_DOUBLE_EQ(p->aspect, whole->aspect);
        PackedDIB* later = DecodeProjectPicture(p, p->pictureOptions);
        ASSERT_NE(later, nullptr);
        std::vector<uint8_t> const expected = Pixels(whole);
        EXPECT_EQ(Pixels(p), expected) << "decoded whole when its pixels are asked for";
        DeleteProjekt(p);
        DeleteProjekt(whole);
    }

    // A BMP is read whole, as before; so is a JPEG asked for quickly.
    ASSERT_TRUE(RunTool({ "convert", "-size", "40x30", "-seed", "3", "plasma:", "-type", "TrueColor",
        "BMP3:" + PathOf("p.bmp") }));
    ProjektInfo* bmp = CreatePictureProjectFromHeader(PathOf("p.bmp"), nullptr, 0);
    ASSERT_NE(bmp, nullptr);
    EXPECT_NE(bmp->picture, nullptr);
    DeleteProjekt(bmp);
    ProjektInfo* quick = CreatePictureProjectFromHeader(baseline, nullptr, kPictureQuick);
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(quick->frameWidth, 1203);

    // A damaged JPEG whose header reads is reported and makes nothing.
    std::vector<uint8_t> const bytes = ReadAllBytes(progressive);
    WriteAllBytes(PathOf("cut.jpg"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 3));
    size_t const shown = requesters.Shown().size();
    EXPECT_EQ(CreatePictureProjectFromHeader(PathOf("cut.jpg"), nullptr, 0), nullptr);
    EXPECT_EQ(requesters.Shown().size(), shown + 1);
    EXPECT_TRUE(Reported("cut.jpg"));
    DeleteProjekt(quick);
    EXPECT_EQ(Engine()->waveProjektCount, 0);
}

// Placing a picture on every frame reads its file's header once: a JPEG
// and a PNG held as display copies are fitted again and again without the
// file being opened (the kernel's own open events, through inotify), and a
// photo replaced on disk is read again and shown at its new shape.
TEST_F(PictureProjectsTest, FittingOpensTheFileOnceUntilItChanges)
{
    ASSERT_TRUE(HaveJpegTools()) << "ImageMagick or libjpeg-turbo-progs missing: scripts/setup installs it";
    std::string const jpg = MakeJpeg("kept", 400, 300);
    std::string const png = PathOf("kept.png");
    ASSERT_TRUE(RunTool({ "convert", "-size", "400x300", "gradient:blue-yellow", png }));
    int const watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The open events since the last call.
    auto opens = [watch] {
        int count = 0;
        alignas(inotify_event) char events[4096];
        for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < got;) {
                auto const* e = reinterpret_cast<const inotify_event*>(events + at);
                count += (e->mask & IN_OPEN) != 0;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        return count;
    };
    ASSERT_GE(inotify_add_watch(watch, jpg.c_str(), IN_OPEN), 0);
    ASSERT_GE(inotify_add_watch(watch, png.c_str(), IN_OPEN), 0);
    win::RECT const shown { 0, 0, 90, 90 };
    for (const std::string& file : { jpg, png }) {
        SCOPED_TRACE(file);
        ProjektInfo* p = CreatePictureProject(file, nullptr, kPictureQuick);
        ASSERT_NE(p, nullptr);
        ASSERT_NE(FitProjectPictureToRect(p, 0, &shown, false), nullptr);
        opens();
        for (int frame = 0; frame < 3; ++frame) {
            PackedDIB* copy = FitProjectPictureToRect(p, 0, &shown, false);
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(DIBWidth(copy), 90);
            EXPECT_EQ(DIBHeight(copy), 68);
        }
        EXPECT_EQ(opens(), 0) << "a frame opened the file";
        DeleteProjekt(p);
    }

    // The user replaces the photo with a wider one of the same name.
    ProjektInfo* p = CreatePictureProject(jpg, nullptr, kPictureQuick);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(FitProjectPictureToRect(p, 0, &shown, false), nullptr);
    MakeJpeg("kept", 600, 300);
    opens();
    PackedDIB* copy = FitProjectPictureToRect(p, 0, &shown, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_GT(opens(), 0);
    EXPECT_EQ(DIBWidth(copy), 90);
    EXPECT_EQ(DIBHeight(copy), 45);
    EXPECT_EQ(FitProjectPictureToRect(p, 0, &shown, false), copy);
    EXPECT_EQ(opens(), 0);
    close(watch);
}
