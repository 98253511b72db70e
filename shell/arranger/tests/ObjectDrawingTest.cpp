// Objects drawn into track views: a timeline and a storyboard of a picture,
// a sound and a title, from real files (ImageMagick, sox) and the default
// skin; the image cache; the keyed storyboard slots.

#include "engine/samples/Tracks.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Objects.h"
#include "engine/projects/Projects.h"
#include "engine/wave/SoundImport.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureProjects.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/testing/TestPaths.h"
#include "shell/arranger/ArrangerFlags.h"
#include "shell/arranger/DrawingHelpers.h"
#include "shell/arranger/ObjectDrawing.h"
#include "shell/arranger/ObjectFrame.h"
#include "shell/arranger/ObjectHotSpots.h"
#include "shell/arranger/OverviewScroll.h"
#include "shell/arranger/TrackViewPainting.h"
#include "shell/arranger/tests/ArrangerTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <string>

namespace vistrel::testing {
namespace {

    class ObjectDrawingTest : public ArrangerTest {
    protected:
        void SetUp() override
        {
            ArrangerTest::SetUp();
            RegisterArrangerDrawSkin(nullptr);
            ASSERT_TRUE(LoadArrangerDrawSkin(realSkin, false));
            RegisterArrangerDrawSkin(&realSkin);
            Project()->rate = kRate;
            Project()->length = 12 * kRate;
            Project()->firstVisibleTrack[0] = 0;
            Project()->trackSpan[0] = 2;
            std::strcpy(Project()->name, "Holiday.dsq");
            title.sampleFlags = kSampleTitle;
        }
        void TearDown() override
        {
            for (int n = 0; n < 2; ++n)
                for (ListNode* node = FirstNode(&Track(n)->playList); node; node = NextNode(node))
                    FreeObjectImageCache(*AsEntry(node));
            slideshow.reset();
            for (ProjektInfo* p : sources) {
                ReleaseProjektPictures(p); // the imaging service is not registered here
                DeleteProjekt(p);
            }
            ArrangerTest::TearDown();
        }

        ProjektInfo* Picture(const std::string& name, const std::string& gradient)
        {
            const std::string path = PathOf(name);
            EXPECT_EQ(RunProgram({ "convert", "-size", "320x240", "gradient:" + gradient, "-quality", "90", path }), 0);
            ProjektInfo* p = CreatePictureProject(path, Project(), kPictureQuick);
            EXPECT_NE(p, nullptr);
            if (p)
                sources.push_back(p);
            return p;
        }

        ProjektInfo* Sound()
        {
            const std::string path = PathOf("voice.wav");
            EXPECT_EQ(RunProgram({ "sox", "-r", "44100", "-c", "1", "-n", "-b", "16", path, "synth", "5",
                          "sine", "110", "tremolo", "1.5", "90", "vol", "0.9" }),
                0);
            ProjektInfo* p = OpenProjektFile(path, 1, kOpenWaveFile, win::MMIO_READ);
            EXPECT_NE(p, nullptr);
            if (p) {
                sources.push_back(p);
                if (p->length <= 0)
                    p->length = int32_t(FirstTrack(p)->length);
            }
            return p;
        }

        PlayListEntry* Place(int n, ProjektInfo* source, SampleInfo* sourceTrack, int32_t start, int32_t end,
            win::COLORREF colour, const char* name)
        {
            PlayListEntry* o = Add(n, start, end);
            o->sourceProjekt = source;
            o->sourceTrack = sourceTrack;
            LockSample(o->sourceTrack); // as placing a source does
            o->sourceStart = 0;
            o->sourceEnd = end - start;
            o->firstColour = colour;
            o->secondColour = 0xFFB87F; // the skin's waveform blue
            std::strncpy(o->name, name, sizeof o->name - 1);
            return o;
        }

        // Two pictures with a title laid over the first, and a sound below.
        void BuildShow()
        {
            ProjektInfo* beach = Picture("beach.jpg", "#2a6fb0-#f0d890");
            ProjektInfo* dusk = Picture("dusk.jpg", "#f08040-#301848");
            ProjektInfo* voice = Sound();
            ASSERT_TRUE(beach && dusk && voice);
            first = Place(0, beach, FirstTrack(beach), 0, 5 * kRate, 0x8A6A3C, "Beach");
            PlayListEntry* caption = Place(0, nullptr, &title, kRate, 3 * kRate, 0x3C8A6A, "Caption");
            caption->flags2 = kEntryAttached;
            second = Place(0, dusk, FirstTrack(dusk), 5 * kRate, 9 * kRate, 0x6A3C8A, "Dusk");
            second->fadeIn = kRate / 2;
            sound = Place(1, voice, FirstTrack(voice), kRate / 2, 5 * kRate + kRate / 2, 0x705030, "Voice");
            sound->fadeIn = kRate;
            sound->fadeOut = kRate;
            Track(1)->trackFlags |= kTrackShowsFades;
        }

        // Paints both tracks into `image`, track 0 in `top0`..`top0 + h0`.
        void Paint(QImage& image, int h0, int h1, int32_t first, int32_t last)
        {
            gdi::DeviceContext dc(image);
            const int heights[2] = { h0, h1 };
            int top = 0;
            for (int n = 0; n < 2; ++n) {
                ViewRegion v = View(0, top, image.width(), heights[n], first, last);
                // A storyboard at its start shows the first slide's incoming
                // transition whole.
                if (IsStoryboardDisplay(Project()) && first == 0)
                    v.scrollOffset = StoryboardLeadIn();
                views[n] = v;
                const win::RECT clip { 0, top, image.width(), top + heights[n] };
                DrawTrackBackground(dc, Project(), Track(n), v, 0);
                DrawTrackObjects(nullptr, v, dc, clip, Project(), Track(n), 0, 0);
                if (IsStoryboardTrack(Track(n), Project()))
                    DrawTrackTransitions(v, dc, clip, Project(), Track(n));
                top += heights[n];
            }
        }

        ArrangerDrawSkin realSkin;
        SampleInfo title {};
        std::vector<ProjektInfo*> sources;
        PlayListEntry* first = nullptr;
        PlayListEntry* second = nullptr;
        PlayListEntry* sound = nullptr;
        ViewRegion views[2];
    };

    // A label that starts with the source's name shows the object's own
    // file first, and the file of its source only when it has none.
    TEST_F(ObjectDrawingTest, LabelShowsTheObjectsOwnFileBeforeItsSources)
    {
        ProjektInfo* voice = Sound();
        ASSERT_NE(voice, nullptr);
        PlayListEntry* o = Place(1, voice, FirstTrack(voice), 0, kRate, 0x705030, "Voice");
        const int32_t kept = Settings().DisplayFlagTable[Project()->displayType];
        Settings().DisplayFlagTable[Project()->displayType] = kDisplaySourceNames;
        EXPECT_EQ(ObjectLabelText(Project(), o), "voice.HDP ");
        SetEntryText(o, "/shows/Alpha");
        EXPECT_EQ(ObjectLabelText(Project(), o), "Alpha ");
        Settings().DisplayFlagTable[Project()->displayType] = kDisplaySourceNames | kDisplayObjectNames;
        EXPECT_EQ(ObjectLabelText(Project(), o), "Alpha Voice ");
        Settings().DisplayFlagTable[Project()->displayType] = kept;
    }

    TEST_F(ObjectDrawingTest, TimelineOfPictureSoundAndTitle)
    {
        BuildShow();
        second->flags |= kEntrySelected;
        QImage image(1000, 180, QImage::Format_RGB32);
        image.fill(Qt::black);
        Paint(image, 90, 90, 0, 10 * kRate);
        image.save(QString::fromStdString(std::string(VISTREL_SCREENSHOT_DIR) + "/arranger-timeline.png"));

        // The label strip of the unselected picture is its dark colour; the
        // menu button sits at its hot spot, inside the strip.
        const win::COLORREF dark = MixColors(0x8A6A3C, 0, 50);
        EXPECT_EQ(gdi::ToColorRef(image.pixelColor(250, 84)), dark);
        ObjectHotSpots hs;
        CalcObjectHotSpots(hs, first, views[0], views[0], Track(0), Project());
        const win::RECT& menu = hs.rect[kHotMenuButton];
        ASSERT_TRUE(IsRectSet(menu));
        EXPECT_GE(menu.top, 90 - 12);
        EXPECT_EQ(gdi::ToColorRef(image.pixelColor(menu.left + 3, menu.top + 2)), kMenuButtonFill);
        // The selected picture's handles are in the selection colour.
        CalcObjectHotSpots(hs, second, views[0], views[0], Track(0), Project());
        ASSERT_TRUE(IsRectSet(hs.rect[kHotStartEdge]));
        EXPECT_EQ(gdi::ToColorRef(image.pixelColor(hs.rect[kHotStartEdge].left + 4, 40)), kSelectionColour);
        // The sound shows its waveform in the waveform colour.
        int wave = 0;
        for (int x = 100; x < 500; ++x)
            wave += gdi::ToColorRef(image.pixelColor(x, 90 + 39)) == 0xFFB87F ? 1 : 0;
        EXPECT_GT(wave, 300);
    }

    TEST_F(ObjectDrawingTest, SecondPaintDrawsFromTheMemoryCopyAndEditsRenderAgain)
    {
        BuildShow();
        QImage image(1000, 180, QImage::Format_RGB32);
        Paint(image, 90, 90, 0, 10 * kRate);
        ASSERT_NE(GetObjectImageCache(first), nullptr);
        EXPECT_EQ(GetObjectImageCache(first)->renders, 1);
        QImage again(1000, 180, QImage::Format_RGB32);
        Paint(again, 90, 90, 0, 10 * kRate);
        EXPECT_EQ(GetObjectImageCache(first)->renders, 1);
        EXPECT_EQ(GetObjectImageCache(sound)->renders, 1);
        EXPECT_EQ(again, image);
        // An edit marks the object; a fade change is seen by itself.
        first->flags |= kEntryNeedsRedraw;
        sound->fadeIn = 2 * kRate;
        Paint(again, 90, 90, 0, 10 * kRate);
        EXPECT_EQ(GetObjectImageCache(first)->renders, 2);
        EXPECT_EQ(GetObjectImageCache(second)->renders, 1);
        EXPECT_EQ(GetObjectImageCache(sound)->renders, 2);
        EXPECT_EQ(first->flags & kEntryNeedsRedraw, 0u);
        // Zooming renders again.
        Paint(again, 90, 90, 0, 8 * kRate);
        EXPECT_EQ(GetObjectImageCache(second)->renders, 2);
    }

    // Scrolling by the same width: an object that starts left of the view
    // shows another part of itself and renders again, though its start and
    // its visible width stay; one that starts inside the view keeps its
    // image. Either way the window shows what a paint from nothing shows.
    TEST_F(ObjectDrawingTest, ScrollingRendersObjectsThatStartLeftOfTheView)
    {
        BuildShow();
        QImage image(800, 180, QImage::Format_RGB32);
        // The first picture (0 to 5 s) and the sound (0.5 to 5.5 s) cover
        // the whole view both times.
        Paint(image, 90, 90, kRate, 4 * kRate);
        ASSERT_NE(GetObjectImageCache(first), nullptr);
        EXPECT_EQ(GetObjectImageCache(first)->renders, 1);
        EXPECT_EQ(GetObjectImageCache(sound)->renders, 1);
        Paint(image, 90, 90, kRate + kRate / 2, 4 * kRate + kRate / 2);
        EXPECT_EQ(GetObjectImageCache(first)->renders, 2);
        EXPECT_EQ(GetObjectImageCache(sound)->renders, 2);
        for (PlayListEntry* o : { first, sound })
            FreeObjectImageCache(*o);
        QImage fresh(800, 180, QImage::Format_RGB32);
        fresh.fill(Qt::black);
        Paint(fresh, 90, 90, kRate + kRate / 2, 4 * kRate + kRate / 2);
        EXPECT_EQ(image, fresh);

        // The second picture (5 to 9 s) lies wholly inside both views, 100
        // pixels apart, so that it keeps its width.
        Paint(image, 90, 90, 4 * kRate, 10 * kRate);
        ASSERT_NE(GetObjectImageCache(second), nullptr);
        EXPECT_EQ(GetObjectImageCache(second)->renders, 1);
        Paint(image, 90, 90, 4 * kRate + kRate * 3 / 4, 10 * kRate + kRate * 3 / 4);
        EXPECT_EQ(GetObjectImageCache(second)->renders, 1);
    }

    TEST_F(ObjectDrawingTest, StoryboardSlotsAreCopiedWithMagentaAsTransparentColour)
    {
        BuildShow();
        Project()->displayType = 1;
        first->flags |= kEntrySelected;
        QImage image(600, 220, QImage::Format_RGB32);
        image.fill(Qt::black);
        Paint(image, 140, 80, 0, 10 * kRate);
        image.save(QString::fromStdString(std::string(VISTREL_SCREENSHOT_DIR) + "/arranger-storyboard.png"));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_NE(image.pixel(x, y) & 0xFFFFFF, 0xFF00FFu) << x << "," << y;
        // The slot's corner shows the row background, the frame the picture.
        const int lead = realSkin.transition.width() / 2;
        const int slideLeft = lead + realSkin.slideSpacing / 2;
        const int slideTop = (140 - realSkin.slide.height()) / 2;
        EXPECT_EQ(image.pixel(slideLeft, slideTop), realSkin.storyboardRowEven.pixel(0, 0));
        const QColor inFrame = image.pixelColor(slideLeft + (realSkin.slideFrame.left + realSkin.slideFrame.right) / 2,
            slideTop + realSkin.slideFrame.top + 4);
        EXPECT_GT(inFrame.blue(), inFrame.red()); // the blue top of the beach gradient
        // Each slot is a slide wide plus the skin's spacing: the second
        // starts one slot in.
        EXPECT_EQ(SampleToViewX(5 * kRate, views[0], Project()), lead + realSkin.slide.width() + realSkin.slideSpacing);
        // The transition icons stand in the gaps: the first slide's incoming
        // one at the view's left edge, then one behind each slide.
        const int iconY = slideTop + realSkin.transitionOffsetY + realSkin.transition.height() / 2;
        for (int slot = 0; slot < 3; ++slot) {
            const int centre = lead + slot * (realSkin.slide.width() + realSkin.slideSpacing);
            EXPECT_EQ(image.pixel(centre, iconY), realSkin.transition.pixel(lead, realSkin.transition.height() / 2))
                << slot;
        }
        ASSERT_NE(GetObjectImageCache(second), nullptr);
    }

} // namespace
} // namespace vistrel::testing
