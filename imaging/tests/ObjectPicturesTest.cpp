/*
 * Checks how an object's rotation flags and effect switches decide which picture is decoded for
 * it, how its thumbnail is drawn and which default length a picture gets. The fixture starts the
 * engine for each test and shuts it down again, while its helpers write a half red, half blue
 * image and place an object that plays a picture project. The tests then read sizes and pixels
 * from the packed bitmap, where the two colours show which way the picture was turned. The
 * engine's project list, the frame size and CurrentProjekt are shared state, so TearDown resets
 * them.
 */
#include "imaging/ObjectPictures.h"

#include "PictureTestSupport.h"
#include "editing/Rud4Doc.h"
#include "engine/core/EngineState.h"
#include "engine/core/Memory.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/VideoService.h"
#include "engine/testing/FakeSlideshow.h"
#include "imaging/ImagingServices.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureFitting.h"
#include "imaging/PictureProjects.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace vistrel;
using namespace vistrel::testing;

namespace {

class ObjectPicturesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT leaves SetUp at once, so the imaging services are registered only with a
        // running engine.
        ASSERT_EQ(InitEngine(), 1);
        RegisterImagingServices();
        SetPictureFrameSize(320, 240);
    }
    void TearDown() override
    {
        // The slideshow goes first because its entries point to projects and tracks that the loop
        // below deletes.
        slideshow.reset();
        // Each pass asks for the first node again, since the previous one has been deleted. The
        // loop ends when the engine's count reaches zero.
        while (Engine()->waveProjektCount)
            DeleteProjekt(reinterpret_cast<ProjektInfo*>(FirstNode(&Engine()->waveProjekts)));
        // The projects are gone by now, so a frame picture still counted here was never freed.
        // This makes each test a leak check as well.
        EXPECT_EQ(MemTypeCounter(kMemFramePicture), 0);
        ExitEngine();
        // UpdateAllReloadsTheObjectsThatAskForIt ends with a 10 x 20 frame, which would otherwise
        // carry over into the next test.
        SetPictureFrameSize(320, 240);
        CurrentProjekt = nullptr;
    }

    std::string PathOf(const std::string& name) const { return (dir / name).string(); }

    /// A picture whose left half is red and right half blue, as a BMP
    /// (lossless) or a JPEG.
    std::string MakeHalves(const std::string& name, int width, int height)
    {
        std::string const path = PathOf(name);
        // Each tile is half the width and +append sets them side by side: a width of 400 and
        // height of 300 gives two tiles of 200x300. Use an even width, or the result is one column
        // narrower than asked.
        std::string const half = std::to_string(width / 2) + "x" + std::to_string(height);
        // The last three characters of the name choose the format, and the BMP3: prefix fixes the
        // kind of bitmap header.
        EXPECT_TRUE(RunTool({ "convert", "-size", half, "xc:red", "-size", half, "xc:blue", "+append", "-type",
            "TrueColor", path.substr(path.size() - 3) == "bmp" ? "BMP3:" + path : path }));
        return path;
    }

    /// An object on track 0 of the slideshow playing `source`.
    PlayListEntry* Place(ProjektInfo* source)
    {
        // Made on the first call and kept, so several calls in one test put their objects into the
        // same slideshow.
        if (!slideshow)
            slideshow = std::make_unique<FakeSlideshow>(1);
        PlayListEntry* e = slideshow->AddObject(0, 0, 44100);
        e->sourceProjekt = source;
        e->sourceTrack = FirstTrack(source);
        // The object holds a lock on its track, counted in si_Users. Code that gives the object
        // another source has to move this lock too.
        LockSample(e->sourceTrack);
        return e;
    }

    /// Blue, green, red at column x of top-down row y.
    static std::array<int, 3> At(const PackedDIB* dib, int x, int y)
    {
        // Rows are stored bottom-up, so top-down row y lies at stored row height - 1 - y. In a
        // picture 40 rows high, y = 0 is stored row 39.
        const uint8_t* p = PackedDIBPixels(dib) + (DIBHeight(dib) - 1 - y) * DIBRowStride(DIBWidth(dib), 24) + 3 * x;
        return { p[0], p[1], p[2] };
    }

    ui::ScriptedRequesters requesters;
    TempDir dir;
    std::unique_ptr<FakeSlideshow> slideshow;
};

// Exact values hold only for pictures made from a BMP and not rescaled. The JPEG test compares
// against thresholds instead.
constexpr std::array<int, 3> kRed { 0, 0, 255 };
constexpr std::array<int, 3> kBlue { 255, 0, 0 };

} // namespace

// The low two bits of pictureFlags count quarter turns and appear in the options shifted up by
// four, while 0x10 becomes 0x800. Rotating adds one turn modulo four and keeps the other bits:
// 0x13 gives options 0x830 and then wraps to 0x10.
TEST_F(ObjectPicturesTest, DecodeOptionsAndRotationSteps)
{
    struct Case {
        uint8_t pictureFlags;
        uint32_t options;
        uint8_t afterRotation;
    };
    for (const Case& c : {
             Case { 0x00, 0x000, 0x01 },
             Case { 0x01, 0x010, 0x02 },
             Case { 0x02, 0x020, 0x03 },
             Case { 0x03, 0x030, 0x00 },
             Case { 0x10, 0x800, 0x11 },
             Case { 0x13, 0x830, 0x10 },
             Case { 0x0C, 0x000, 0x0D }, // bits that are neither rotation nor de-interlace stay out
         }) {
        SCOPED_TRACE(int(c.pictureFlags));
        PlayListEntry object {};
        object.pictureFlags = c.pictureFlags;
        EXPECT_EQ(DecodeOptionsFromObject(&object), c.options);
        RotateObjectClockwise(&object);
        EXPECT_EQ(object.pictureFlags, c.afterRotation);
    }
    EXPECT_EQ(DecodeOptionsFromObject(nullptr), 0u);
}

// Switches 6, 7, 9 and 10 count only when all four are set: dropping 10, or having 11 in place of
// 6, is not enough. For curves a single bit does it, either 8 or 10.
TEST_F(ObjectPicturesTest, WhichEffectsNeedTheWholePicture)
{
    struct Case {
        std::vector<int> switches, curves;
        bool full;
    };
    for (const Case& c : {
             Case { {}, {}, false },
             Case { { 6, 7, 9, 10 }, {}, true },
             Case { { 6, 7, 9 }, {}, false },
             Case { { 7, 9, 10, 11 }, {}, false },
             Case { {}, { 8 }, true },
             Case { {}, { 10 }, true },
             Case { {}, { 6, 7, 11 }, false },
         }) {
        PlayListEntry object {};
        for (int k : c.switches)
            object.effectSwitches.SetBit(k);
        for (int k : c.curves)
            object.curveSwitches.SetBit(k);
        EXPECT_EQ(ObjectNeedsFullPicture(&object), c.full);
    }
}

// The picture rendered for an object: fitted to the rectangle at the
// object's rotation, whole with kPictureUnfitted, and whole in a new source
// project when its effects need it (the lock moves to the new track).
TEST_F(ObjectPicturesTest, ObjectPictureFollowsTheObject)
{
    ASSERT_TRUE(HaveTools({ "convert", "cjpeg" })) << "ImageMagick missing: scripts/setup installs it";
    std::string const jpg = MakeHalves("h.jpg", 400, 300);
    ProjektInfo* source = CreatePictureProject(jpg, nullptr, kPictureQuick);
    ASSERT_NE(source, nullptr);
    PlayListEntry* object = Place(source);
    win::RECT const box { 0, 0, 100, 100 };

    // The 400 x 300 picture is limited by its width: 400 / 100 = 4 is more than 300 / 100 = 3, so
    // both sides are divided by 4, giving 100 x 75.
    PackedDIB* shown = GetObjectPicture(source, object, &box, 0);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(DIBWidth(shown), 100);
    EXPECT_EQ(DIBHeight(shown), 75);
    EXPECT_TRUE(source->pictureFlags & kPictureDisplayCopy);
    // Held already: given as it is.
    EXPECT_EQ(GetObjectPicture(source, object, &box, 0), shown);

    // A quarter turn clockwise: 75 x 100, the left (red) half on top.
    FreeProjectPicture(source);
    // The held picture had to be freed first. As the repeated call above shows, a picture already
    // held is returned without a new decode, so the rotation would go unnoticed.
    RotateObjectClockwise(object);
    shown = GetObjectPicture(source, object, &box, 0);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(DIBWidth(shown), 75);
    EXPECT_EQ(DIBHeight(shown), 100);
    // Column 37 is the middle, and rows 5 and 94 lie far from the colour border near row 50. JPEG
    // shifts colours slightly, hence the limits of 200 and 60 rather than exact values.
    auto const top = At(shown, 37, 5);
    auto const bottom = At(shown, 37, 94);
    EXPECT_GT(top[2], 200);
    EXPECT_LT(top[0], 60);
    EXPECT_GT(bottom[0], 200);
    EXPECT_LT(bottom[2], 60);

    // Unfitted: the whole picture.
    FreeProjectPicture(source);
    // The box is passed as before but does not limit the size. The object is still turned, so 400
    // x 300 comes out as 300 x 400.
    shown = GetObjectPicture(source, object, &box, kPictureUnfitted);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(DIBWidth(shown), 300);
    EXPECT_EQ(DIBHeight(shown), 400);

    // Effects that need the whole picture: a new source project.
    FreeProjectPicture(source);
    for (int k : { 6, 7, 9, 10 })
        object->effectSwitches.SetBit(k);
    // Taken before the call so that the lock can be followed: the old track must lose one user and
    // the new track must have exactly one.
    int32_t const usersBefore = FirstTrack(source)->si_Users;
    shown = GetObjectPicture(source, object, &box, 0);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(object->sourceProjekt, source);
    EXPECT_EQ(object->sourceTrack, FirstTrack(object->sourceProjekt));
    EXPECT_EQ(FirstTrack(source)->si_Users, usersBefore - 1);
    EXPECT_EQ(object->sourceTrack->si_Users, 1);
    // The returned pointer is the new project's own picture, so it is freed with that project and
    // not by the caller.
    EXPECT_EQ(shown, object->sourceProjekt->picture);
    EXPECT_EQ(DIBWidth(shown), 300);
    EXPECT_FALSE(object->sourceProjekt->pictureFlags & kPictureDisplayCopy);
    EXPECT_EQ(source->picture, nullptr);
}

// Reloading after the rotation changed: only objects whose state byte asks
// for it and whose source is a picture are decoded again, fitted to the
// frame at their new rotation.
TEST_F(ObjectPicturesTest, UpdateAllReloadsTheObjectsThatAskForIt)
{
    ASSERT_TRUE(HaveTools({ "convert" })) << "ImageMagick missing: scripts/setup installs it";
    // A 40 x 20 picture turned once fills this frame exactly. Nothing is rescaled, which lets the
    // test compare exact colours.
    SetPictureFrameSize(20, 40);
    std::string const bmp = MakeHalves("h.bmp", 40, 20);
    ProjektInfo* asked = CreatePictureProject(bmp, nullptr, 0);
    ProjektInfo* notAsked = CreatePictureProject(bmp, nullptr, 0);
    ProjektInfo* notPicture = CreatePictureProject(bmp, nullptr, 0);
    ASSERT_TRUE(asked && notAsked && notPicture);
    PlayListEntry* a = Place(asked);
    PlayListEntry* b = Place(notAsked);
    PlayListEntry* c = Place(notPicture);
    // Without this flag on its track the source no longer counts as a picture, although it still
    // holds one.
    FirstTrack(notPicture)->sampleFlags &= ~kPictureSampleFlag;
    // All three objects are rotated, so an unwanted reload would show as a changed width. What
    // differs is the state byte for b and the sample flag for c.
    for (PlayListEntry* e : { a, b, c }) {
        RotateObjectClockwise(e);
        e->stateByte = kEntryStateReloadPicture;
    }
    b->stateByte = 0;

    UpdateAllPictureObjects();
    for (ProjektInfo* p : { notAsked, notPicture }) {
        ASSERT_NE(p->picture, nullptr);
        EXPECT_EQ(DIBWidth(static_cast<PackedDIB*>(p->picture)), 40);
    }
    auto* shown = static_cast<PackedDIB*>(asked->picture);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(DIBWidth(shown), 20);
    EXPECT_EQ(DIBHeight(shown), 40);
    EXPECT_EQ(At(shown, 10, 0), kRed);
    EXPECT_EQ(At(shown, 10, 39), kBlue);
    EXPECT_EQ(asked->pictureOptions & kPictureRotationMask, 0x10u);

    // An object whose effects need the whole picture gets it, not a copy.
    for (int k : { 6, 7, 9, 10 })
        a->effectSwitches.SetBit(k);
    // Fitting to this smaller frame would give 10 x 20, so a result of 20 x 40 proves that the
    // whole picture was kept.
    SetPictureFrameSize(10, 20);
    ReloadObjectPicture(a);
    shown = static_cast<PackedDIB*>(asked->picture);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(DIBWidth(shown), 20);
    EXPECT_EQ(DIBHeight(shown), 40);
    EXPECT_FALSE(asked->pictureFlags & kPictureDisplayCopy);
}

namespace {

// Inverts the thumbnail copy it is given, as a visible picture effect.
class InvertingVideo : public VideoService {
public:
    // Flips every byte in place, row padding included. Red stored as 0, 0, 255 becomes 255, 255,
    // 0, which is cyan, and blue becomes yellow. The stride is worked out for 24 bits, so the copy
    // must have that depth.
    void ApplyThumbnailEffects(PlayListEntry&, uint8_t* picture) override
    {
        ++calls;
        auto* dib = reinterpret_cast<PackedDIB*>(picture);
        uint8_t* p = PackedDIBPixels(dib);
        for (int64_t i = 0; i < DIBRowStride(DIBWidth(dib), 24) * DIBHeight(dib); ++i)
            p[i] = uint8_t(~p[i]);
    }
    int calls = 0;
};

} // namespace

// The thumbnail is stretched into the rectangle; an object's effects work
// on a copy, never on the project's thumbnail.
TEST_F(ObjectPicturesTest, ThumbnailDrawnWithTheObjectsEffects)
{
    ASSERT_TRUE(HaveTools({ "convert" })) << "ImageMagick missing: scripts/setup installs it";
    std::string const bmp = MakeHalves("t.bmp", 40, 20);
    ProjektInfo* source = CreatePictureProject(bmp, nullptr, 0);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->thumbnail, nullptr);
    PlayListEntry* object = Place(source);
    InvertingVideo video;
    // The service is a local variable, so it has to be unregistered before this test returns. The
    // checks in between are EXPECTs, which do not leave early.
    RegisterVideoService(&video);

    struct Case {
        PlayListEntry* object;
        QRgb left, right;
    };
    for (const Case& c : { Case { nullptr, qRgb(255, 0, 0), qRgb(0, 0, 255) },
             Case { object, qRgb(0, 255, 255), qRgb(255, 255, 0) } }) {
        QImage image(100, 50, QImage::Format_RGB32);
        // Green occurs in neither half nor in their inverses, so drawing outside the rectangle
        // would show at the two corner points.
        image.fill(qRgb(0, 255, 0));
        win::HDC dc = win::CreateImageDC(&image);
        // The rectangle spans columns 10 to 90, with the colour border at 50. Columns 15 and 85
        // are well inside each half.
        DrawPictureObjectThumbnail(dc, source, win::RECT { 10, 10, 90, 40 }, c.object);
        win::DeleteDC(dc);
        EXPECT_EQ(image.pixel(15, 25), c.left);
        EXPECT_EQ(image.pixel(85, 25), c.right);
        EXPECT_EQ(image.pixel(5, 5), qRgb(0, 255, 0));
        EXPECT_EQ(image.pixel(95, 45), qRgb(0, 255, 0));
    }
    // One call for two drawings: without an object the service is not asked.
    EXPECT_EQ(video.calls, 1);
    RegisterVideoService(nullptr);
    // The thumbnail itself is untouched.
    EXPECT_EQ(At(static_cast<PackedDIB*>(source->thumbnail), 1, 1), kRed);
}

TEST_F(ObjectPicturesTest, DefaultLengthTakesTheActiveProject)
{
    ProjektInfo given {};
    given.rate = 48000;
    ProjektInfo active {};
    active.rate = 22050;
    struct Case {
        const ProjektInfo* project;
        ProjektInfo* current;
        int32_t samples;
    };
    // The length is ten seconds at the rate of the given project, else of the current one, else at
    // 44100: 48000 gives 480000 samples. A given project wins even when another is current.
    for (const Case& c : { Case { &given, nullptr, 480000 }, Case { &given, &active, 480000 },
             Case { nullptr, &active, 220500 }, Case { nullptr, nullptr, 441000 } }) {
        CurrentProjekt = c.current;
        EXPECT_EQ(DefaultPictureLength(c.project), c.samples);
    }
}
