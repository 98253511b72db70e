// The storyboard's transition icons show each transition's own picture: a
// plug-in transition what its plug-in makes of the skin's two dummy
// pictures halfway through, drawn into the default icon's tile; a built-in
// transition the skin picture of its name. Pictures, plug-ins and the
// dummies are the ones the build made.

#include "controls/SkinFiles.h"
#include "editing/PlaceSources.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/Lists.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/wave/MediaOpen.h"
#include "imaging/ImagingServices.h"
#include "media/registry/FileImportController.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "video/FrameRenderer.h"
#include "video/tests/TransitionSlideshowFixture.h"
#include "video/transitions/EffectObjectPicture.h"
#include "video/transitions/ShippedTransitions.h"
#include "video/transitions/TransitionIcons.h"
#include "video/transitions/TransitionInfo.h"
#include "video/tests/SampleTimes.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vistrel {
namespace {

    namespace fs = std::filesystem;

    using vistrel::testing::kSecond;

    // The fixture gives each test a row of one-colour pictures (Pictures), puts transitions on
    // them (Apply) and asks for the finished icons (Icon). Two members tell the tests where an
    // icon came from: `tile` is the background a plug-in's picture is drawn into, and `named`
    // collects the skin pictures asked for by name. An empty `named` therefore means that the icon
    // was made without the skin.
    class TransitionIcons : public TransitionSlideshowTest {
    protected:
        // Set in the constructor because the base SetUp runs before anything this class's own
        // SetUp could assign.
        TransitionIcons() { homeInDir = true; }

        void SetUp() override
        {
            TransitionSlideshowTest::SetUp();
            // Apply looks for a plug-in by file name in the Plugins folder under `dir`, so a
            // transition used by a test has to be listed here first.
            AddTransitions(ShippedTransitionsRoot(), { "Wipe from Left.vfx", "Wipe from Top.vfx" });
            // A cross-fade as a plug-in (the program's own is built in).
            AddTransitions(VISTREL_TEST_PLUGIN_DIR, { "CrossFade.vfx" });
            // A fatal failure inside a helper returns from the helper alone; the macro makes SetUp
            // stop as well.
            ASSERT_NO_FATAL_FAILURE(AddSkinBitmaps({ "Dummy_A.bmp", "Dummy_B.bmp" }));
            fs::path const skin = ShippedSkinRoot();
            // QImage reports an unreadable file by being null, not by an exception, hence the
            // check. The same image is later handed to TransitionIconPicture and TileInterior, so
            // both work from one geometry.
            tile = QImage(QString::fromStdString((skin / "Default" / "sb_transition_default.bmp").string()));
            ASSERT_FALSE(tile.isNull());
            dummyA = QImage(QString::fromStdString((skin / "Dummy_A.bmp").string()));
            dummyB = QImage(QString::fromStdString((skin / "Dummy_B.bmp").string()));
            show = NewShow(2);
        }

        // A row of `n` one-colour pictures, two seconds each.
        std::vector<PlayListEntry*> Pictures(int n)
        {
            // The checks in here are EXPECT, since the ASSERT macros return without a value and do
            // not compile in a function that returns one.
            std::vector<PlayListEntry*> out;
            for (int i = 0; i < n; ++i) {
                std::string const path = (dir / ("p" + std::to_string(i) + ".png")).string();
                EXPECT_EQ(testing::RunProgram({ "convert", "-size", "64x48", "xc:rgb(90,90,90)", "PNG24:" + path }), 0);
                ProjektInfo* source = LoadMediaFile(path, show, false, 0);
                EXPECT_NE(source, nullptr);
                PlayListEntry* object = InsertProjektAt(source, path.c_str(), 0, 2 * i * kSecond, show, 0, 0, 0);
                EXPECT_NE(object, nullptr);
                // Picture i runs from 2i to 2i + 2 seconds, so picture 1 covers 2 s to 4 s and
                // each one starts where the one before ends. The source range is set to the same
                // two seconds to agree with the object's length.
                object->end = object->displayEnd = 2 * (i + 1) * kSecond;
                object->sourceEnd = object->sourceStart + 2 * kSecond;
                out.push_back(object);
            }
            return out;
        }

        // Puts a half-second transition on the object. Built-in kinds come without a file and get
        // an empty path. A failed ASSERT leaves this helper but not the calling test, which then
        // goes on to its own checks.
        void Apply(PlayListEntry* object, int32_t kind, const char* file = nullptr)
        {
            CTransitionInfo info;
            ASSERT_TRUE(info.SetKind(kind, file ? (dir / "Plugins" / file).string() : std::string()));
            ASSERT_TRUE(info.ApplyToObject(object, kSecond / 2, false));
        }

        // The callback stands in for the skin: it notes the name and returns a 4 by 4 picture
        // whose pixels are never set. Tests of built-in kinds must therefore look at `named` and
        // not at the returned image.
        QImage Icon(PlayListEntry* object, bool first = false)
        {
            return TransitionIconPicture(object, first, tile, [this](const std::string& name) {
                named.push_back(name);
                return QImage(4, 4, QImage::Format_RGB32);
            }, false);
        }

        // The tile's inside as the icon shows it, scaled down for comparing
        // with the dummies.
        QImage Inside(const QImage& icon) const { return icon.copy(TileInterior(tile)); }

        QImage tile, dummyA, dummyB;
        // Names are appended in the order of the Icon calls and are not cleared between them, so a
        // test compares the whole list.
        std::vector<std::string> named;
    };

    // The mean colour of a picture's left or right half.
    QColor Mean(const QImage& image, int part)
    {
        // Part 0 is the left half, 1 the right half and 2 the whole picture. At a width of 64
        // these are columns 0 to 31, 32 to 63 and 0 to 63. The chosen part must hold at least one
        // pixel, because the sums are divided by n.
        int const from = part == 1 ? image.width() / 2 : 0;
        int const to = part == 0 ? image.width() / 2 : image.width();
        long r = 0, g = 0, b = 0, n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = from; x < to; ++x) {
                QColor const c = image.pixelColor(x, y);
                r += c.red(), g += c.green(), b += c.blue(), ++n;
            }
        return QColor(int(r / n), int(g / n), int(b / n));
    }

    // The sum of the three channel differences, from 0 for equal colours to 765 for black against
    // white. (10,20,30) and (14,18,30) are 4 + 2 + 0 = 6 apart.
    int Distance(const QColor& a, const QColor& b)
    {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    }

    TEST_F(TransitionIcons, APlugInIconShowsWhatThePlugInMakesOfTheDummiesHalfway)
    {
        // Three pictures give both transitions a following picture to lead to.
        std::vector<PlayListEntry*> s = Pictures(3);
        Apply(s[0], kTransitionPlugIn, "CrossFade.vfx");
        Apply(s[1], kTransitionPlugIn, "Wipe from Left.vfx");
        QImage const fade = Icon(s[0]), wipe = Icon(s[1]);
        ASSERT_EQ(fade.size(), tile.size());
        ASSERT_EQ(wipe.size(), tile.size());
        EXPECT_TRUE(named.empty()) << "a plug-in's icon is its own picture";
        // Outside the tile the icon stays keyed, so the row shows through.
        EXPECT_EQ(fade.pixel(0, 0) | 0xFF000000, 0xFFFF00FF);
        // The OR fills the alpha byte, so the comparison is of red, green and blue alone, whatever
        // alpha the image carries.
        EXPECT_EQ(wipe.pixel(0, 0) | 0xFF000000, 0xFFFF00FF);
        // The cross-fade halfway is the mean of the two dummies, all over.
        QColor const a = Mean(dummyA, 2), b = Mean(dummyB, 2);
        // The mean is taken channel by channel: red 200 and red 100 give 150.
        QColor const half((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
        // The limit covers the three channels together, about 8 for each, which leaves room for
        // scaling and rounding.
        EXPECT_LT(Distance(Mean(Inside(fade), 2), half), 24) << Mean(Inside(fade), 2).name().toStdString();
        // The wipe halfway shows one dummy on one side and the other on the
        // other side.
        QImage const inside = Inside(wipe);
        QColor const left = Mean(inside, 0), right = Mean(inside, 1);
        // Each half is compared with the same half of a dummy, since a wipe uncovers a picture in
        // place and does not shift it. Either direction passes; what matters is that the two sides
        // come from different dummies.
        bool const bLeft = Distance(left, Mean(dummyB, 0)) < 40 && Distance(right, Mean(dummyA, 1)) < 40;
        bool const aLeft = Distance(left, Mean(dummyA, 0)) < 40 && Distance(right, Mean(dummyB, 1)) < 40;
        EXPECT_TRUE(aLeft || bLeft) << left.name().toStdString() << " " << right.name().toStdString();
        // Without this, two plug-ins drawing one and the same picture could go unnoticed.
        EXPECT_NE(Inside(fade), Inside(wipe));
    }

    TEST_F(TransitionIcons, TheSamePlugInTwiceGivesTheSameIconAndADifferentOneAnother)
    {
        std::vector<PlayListEntry*> s = Pictures(4);
        Apply(s[0], kTransitionPlugIn, "Wipe from Left.vfx");
        Apply(s[1], kTransitionPlugIn, "Wipe from Top.vfx");
        Apply(s[2], kTransitionPlugIn, "Wipe from Left.vfx");
        // The first and third icons come from separate objects using the same file. They are
        // compared pixel for pixel, so drawing has to give the same result each time.
        QImage const first = Icon(s[0]), second = Icon(s[1]), third = Icon(s[2]);
        EXPECT_EQ(first, third);
        EXPECT_NE(first, second);
    }

    TEST_F(TransitionIcons, ThePictureIsMadeOncePerPlugInProjectAndAgainOnRefresh)
    {
        std::vector<PlayListEntry*> s = Pictures(2);
        Apply(s[0], kTransitionPlugIn, "CrossFade.vfx");
        // Applying a plug-in transition places an attached effect object directly behind the
        // picture in the play list. Its source project is the one that keeps the picture.
        PlayListEntry* attached = AsEntry(NextNode(&s[0]->node));
        ASSERT_TRUE(attached && (attached->flags2 & kEntryAttached));
        ProjektInfo* plugIn = attached->sourceProjekt;
        PackedDIB* made = EffectObjectPicture(plugIn, attached, false);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(plugIn->picture, made) << "kept as the plug-in project's picture";
        // Spoil the kept picture: it is drawn as it is until a refresh.
        PackedDIBPixels(made)[0] = 0x12;
        // The spoilt byte coming back shows that the kept picture was returned without being drawn
        // again.
        EXPECT_EQ(PackedDIBPixels(EffectObjectPicture(plugIn, attached, false))[0], 0x12);
        // With the last argument true the picture is redrawn and the mark disappears. This relies
        // on the dummies not giving 0x12 for that byte themselves.
        EXPECT_NE(PackedDIBPixels(EffectObjectPicture(plugIn, attached, true))[0], 0x12);
    }

    TEST_F(TransitionIcons, BuiltInKindsShowTheSkinPictureOfTheirName)
    {
        std::vector<PlayListEntry*> s = Pictures(3);
        Apply(s[0], kTransitionCrossfade);
        Apply(s[1], kTransitionThroughBlack);
        Icon(s[0]);
        Icon(s[1]);
        // With `first` set, the icon asks for "cut" although this object carries a crossfade,
        // which is why the third name differs from the first.
        Icon(s[0], true);
        EXPECT_EQ(named, (std::vector<std::string> { "crossfade", "thrublack", "cut" }));
    }

    TEST_F(TransitionIcons, WithoutTheDummyPicturesAPlugInShowsTheSkinPictureOfItsName)
    {
        // Taking away one of the two dummies is enough. The file goes after SetUp has put it there
        // and before an icon is asked for; `dummyB` was read from the shipped skin and is not
        // affected.
        fs::remove(ProgramFolder() / "Bitmaps" / "Dummy_B.bmp");
        std::vector<PlayListEntry*> s = Pictures(2);
        Apply(s[0], kTransitionPlugIn, "CrossFade.vfx");
        Icon(s[0]);
        // The name is the plug-in's file name without its extension, in the file's own spelling:
        // "CrossFade", where the built-in kind asks for "crossfade".
        EXPECT_EQ(named, std::vector<std::string> { "CrossFade" });
    }

} // namespace
} // namespace vistrel
