// Effective crossfades, object hot spots and the volume line.

#include "shell/arranger/ObjectHotSpots.h"
#include "shell/arranger/VolumeLine.h"
#include "shell/arranger/tests/ArrangerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vistrel::testing {
namespace {

    struct ObjectSpec {
        int32_t start, end, fadeIn, fadeOut;
        uint32_t flags;
        bool attached;
    };
    struct Extent {
        int32_t displayEnd, fadeIn, fadeOut;
    };
    struct CrossfadeCase {
        const char* name;
        std::vector<ObjectSpec> objects;
        std::vector<Extent> want;
    };
    const CrossfadeCase kCrossfadeCases[] = {
        // The overlapped object ends where the next starts; its fade-out
        // loses the overlap (300 - 200).
        { "PlainOverlap", { { 0, 1000, 0, 300, 0, false }, { 800, 2000, 100, 0, 0, false } },
            { { 800, 0, 100 }, { 2000, 100, 0 } } },
        // With the crossfade flag the overlap is the fade of both.
        { "CrossfadeFlag",
            { { 0, 1000, 0, 50, 0, false }, { 800, 2000, 0, 0, kEntryAutoCrossfade, false } },
            { { 1000, 0, 200 }, { 2000, 200, 0 } } },
        // A title laid between them: no extent of its own, and the crossfade
        // across it ends at the smaller end.
        { "AttachedTitleBetween",
            { { 0, 1000, 0, 100, 0, false }, { 800, 1000, 50, 50, 0, true },
                { 800, 2000, 0, 0, kEntryAutoCrossfade, false } },
            { { 1000, 0, 100 }, { 800, 0, 0 }, { 2000, 0, 0 } } },
        // A fade-in longer than what the fade-out leaves is cut.
        { "ClippedFadeIn", { { 0, 1000, 800, 400, 0, false } }, { { 1000, 600, 400 } } },
        // Three in a row: each object sees its successor's results.
        { "ChainOfCrossfades",
            { { 0, 1000, 0, 0, 0, false }, { 900, 2000, 0, 0, kEntryAutoCrossfade, false },
                { 1500, 3000, 0, 0, kEntryAutoCrossfade, false } },
            { { 1000, 0, 100 }, { 2000, 100, 500 }, { 3000, 500, 0 } } },
    };
    class Crossfades : public ArrangerTest, public ::testing::WithParamInterface<CrossfadeCase> {};

    TEST_P(Crossfades, EffectiveEndsAndFades)
    {
        const CrossfadeCase& c = GetParam();
        std::vector<PlayListEntry*> objects;
        for (const ObjectSpec& spec : c.objects) {
            PlayListEntry* o = Add(0, spec.start, spec.end, spec.flags);
            o->fadeIn = spec.fadeIn;
            o->fadeOut = spec.fadeOut;
            o->displayEnd = 0;
            if (spec.attached)
                o->flags2 = kEntryAttached;
            objects.push_back(o);
        }
        CalcTrackCrossfades(Project(), Track(0));
        for (size_t i = 0; i < objects.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(objects[i]->displayEnd, c.want[i].displayEnd);
            EXPECT_EQ(objects[i]->drawnFadeIn, c.want[i].fadeIn);
            EXPECT_EQ(objects[i]->drawnFadeOut, c.want[i].fadeOut);
        }
    }
    INSTANTIATE_TEST_SUITE_P(Arranger, Crossfades, ::testing::ValuesIn(kCrossfadeCases),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(ArrangerTest, EffectiveFadesStopAtAnAttachedNeighbour)
    {
        PlayListEntry* a = Add(0, 0, 1000);
        a->fadeOut = 500;
        PlayListEntry* title = Add(0, 900, 1200);
        title->flags2 = kEntryAttached;
        PlayListEntry* b = Add(0, 1100, 2000);
        b->fadeIn = 400;
        CalcTrackCrossfades(Project(), Track(0));
        EXPECT_EQ(GetEffectiveFadeOut(a), 100); // the overlap with the title
        EXPECT_EQ(GetEffectiveFadeIn(b), 100);
    }

    using R = win::RECT;
    constexpr R kNone { -1, -1, -1, -1 };
    struct HotSpotCase {
        const char* name;
        int32_t start, end, fadeIn, fadeOut;
        R startEdge, endEdge, volume, fadeInHandle, fadeOutHandle, menu;
    };
    // A view of 1000 pixels over 10000 samples (10 samples a pixel), 100
    // pixels high; rectangles in view coordinates.
    const HotSpotCase kHotSpotCases[] = {
        { "NarrowerThan25PixelsHasNone", 0, 240, 0, 0, kNone, kNone, kNone, kNone, kNone, kNone },
        // Up to 36 pixels the edge handles keep to the bottom strip; the
        // volume handle fills the gap between the fade handles.
        { "NarrowEdgesInTheBottomStrip", 1000, 1300, 0, 0, { 100, 88, 112, 100 }, { 118, 88, 130, 100 },
            { 112, 0, 118, 8 }, { 100, 0, 112, 8 }, { 118, 0, 130, 8 }, kNone },
        // The boundaries: 25 pixels is the narrowest with hot spots, 36 the
        // widest with its edge handles in the bottom strip, 37 the first
        // with full-height ones.
        { "Exactly25Pixels", 1000, 1250, 0, 0, { 100, 88, 112, 100 }, { 113, 88, 125, 100 }, { 112, 0, 113, 8 },
            { 100, 0, 112, 8 }, { 113, 0, 125, 8 }, kNone },
        { "Exactly36Pixels", 1000, 1360, 0, 0, { 100, 88, 112, 100 }, { 124, 88, 136, 100 }, { 112, 0, 124, 8 },
            { 100, 0, 112, 8 }, { 124, 0, 136, 8 }, kNone },
        { "Exactly37PixelsFullHeightEdges", 1000, 1370, 0, 0, { 100, 0, 112, 100 }, { 125, 0, 137, 100 },
            { 113, 0, 125, 8 }, { 100, 0, 112, 8 }, { 125, 0, 137, 8 }, kNone },
        { "WideWithFades", 2000, 6000, 1000, 1000, { 200, 0, 212, 100 }, { 588, 0, 600, 100 },
            { 394, 0, 406, 8 }, { 300, 0, 312, 8 }, { 488, 0, 500, 8 }, { 568, 88, 588, 100 } },
        // Crossing fade handles: no volume handle, and the handle of the
        // shorter fade (the fade-in on equal lengths) is trimmed back.
        { "CrossingEqualFades", 2000, 3000, 400, 400, { 200, 0, 212, 100 }, { 288, 0, 300, 100 }, kNone,
            { 240, 0, 248, 8 }, { 248, 0, 260, 8 }, { 268, 88, 288, 100 } },
        { "CrossingShorterFadeOut", 2000, 3000, 400, 380, { 200, 0, 212, 100 }, { 288, 0, 300, 100 }, kNone,
            { 240, 0, 252, 8 }, { 252, 0, 262, 8 }, { 268, 88, 288, 100 } },
        // Cut by the view's left edge: no start handle and no menu button.
        { "StartBeforeTheView", -3000, 3000, 0, 0, kNone, { 288, 0, 300, 100 }, { 144, 0, 156, 8 }, kNone,
            { 288, 0, 300, 8 }, kNone },
    };
    class HotSpots : public ArrangerTest, public ::testing::WithParamInterface<HotSpotCase> {};

    void ExpectRect(const R& got, const R& want, const char* what)
    {
        EXPECT_TRUE(got.left == want.left && got.top == want.top && got.right == want.right
            && got.bottom == want.bottom)
            << what << ": " << got.left << "," << got.top << "," << got.right << "," << got.bottom << " want "
            << want.left << "," << want.top << "," << want.right << "," << want.bottom;
    }

    TEST_P(HotSpots, HandlesOfATimelineObject)
    {
        const HotSpotCase& c = GetParam();
        PlayListEntry* o = Add(0, c.start, c.end);
        o->fadeIn = c.fadeIn;
        o->fadeOut = c.fadeOut;
        CalcTrackCrossfades(Project(), Track(0));
        const ViewRegion view = View(0, 0, 1000, 100, 0, 10000);
        ViewRegion region = view;
        region.reference = kRegionAbsolute;
        ObjectHotSpots hs;
        CalcObjectHotSpots(hs, o, region, view, Track(0), Project());
        ExpectRect(hs.rect[kHotStartEdge], c.startEdge, "start edge");
        ExpectRect(hs.rect[kHotEndEdge], c.endEdge, "end edge");
        ExpectRect(hs.rect[kHotVolume], c.volume, "volume");
        ExpectRect(hs.rect[kHotFadeIn], c.fadeInHandle, "fade-in");
        ExpectRect(hs.rect[kHotFadeOut], c.fadeOutHandle, "fade-out");
        ExpectRect(hs.rect[kHotMenuButton], c.menu, "menu button");
        ExpectRect(hs.rect[kHotEffectIcon], kNone, "effect icon");
    }
    INSTANTIATE_TEST_SUITE_P(Arranger, HotSpots, ::testing::ValuesIn(kHotSpotCases),
        [](const auto& info) { return std::string(info.param.name); });

    TEST_F(ArrangerTest, HotSpotsRelativeToTheObjectAndInSimpleMode)
    {
        PlayListEntry* o = Add(0, 2000, 6000);
        CalcTrackCrossfades(Project(), Track(0));
        const ViewRegion view = View(30, 40, 1000, 100, 0, 10000);
        ViewRegion own;
        ASSERT_TRUE(CalcViewRegion(own, view, o, Track(0), Project(), kRegionObject, kRegionRelativeToObject, 0));
        ObjectHotSpots hs;
        CalcObjectHotSpots(hs, o, own, view, Track(0), Project());
        ExpectRect(hs.rect[kHotStartEdge], { 0, 0, 12, 100 }, "start edge");
        ExpectRect(hs.rect[kHotMenuButton], { 368, 88, 388, 100 }, "menu button");
        ExpectRect(hs.rect[kHotVolume], { 194, 0, 206, 8 }, "volume");
        Settings().Flags2 |= kFlags2SimpleMode;
        CalcObjectHotSpots(hs, o, own, view, Track(0), Project());
        ExpectRect(hs.rect[kHotVolume], kNone, "volume");
        ExpectRect(hs.rect[kHotFadeIn], kNone, "fade-in");
        ExpectRect(hs.rect[kHotEndEdge], { 388, 0, 400, 100 }, "end edge");
    }

    // With the pan line on, the volume handle of a sound stands at the
    // height of its pan (scaled by 10922.667 onto the view's values, 32767
    // at the top and -32768 at the bottom of 100 rows); other sources keep
    // it at the top.
    TEST_F(ArrangerTest, PanHandleFollowsTheObjectsPan)
    {
        Settings().ArrangerModeFlags |= kArrangerPanLine;
        PlayListEntry* o = Add(0, 2000, 6000);
        CalcTrackCrossfades(Project(), Track(0));
        const ViewRegion view = View(0, 0, 1000, 100, 0, 10000);
        ViewRegion region = view;
        region.reference = kRegionAbsolute;
        const struct {
            float pan;
            int32_t y;
        } rows[] = {
            { 0.0f, 49 }, // (32767 - 0) x 100 / 65535
            { 1.0f, 33 }, // (32767 - 10922) x 100 / 65535
            { 0.5f, 41 }, // (32767 - 5461) x 100 / 65535
            { -1.0f, 66 }, // (32767 + 10922) x 100 / 65535
        };
        ObjectHotSpots hs;
        for (const auto& row : rows) {
            o->balance = row.pan;
            CalcObjectHotSpots(hs, o, region, view, Track(0), Project());
            ExpectRect(hs.rect[kHotVolume], { 394, row.y - 4, 406, row.y + 4 }, "volume");
        }
        // A picture has no pan line.
        SampleInfo picture {};
        picture.sampleFlags = kSamplePicture;
        o->sourceTrack = &picture;
        CalcObjectHotSpots(hs, o, region, view, Track(0), Project());
        ExpectRect(hs.rect[kHotVolume], { 394, 0, 406, 8 }, "volume of a picture");
        o->sourceTrack = &audio;
    }

    TEST_F(ArrangerTest, StoryboardSlotsCarryTheSkinButtonsAndTheTransitionBetweenSlides)
    {
        Project()->displayType = 1;
        Add(0, 0, 1000);
        PlayListEntry* b = Add(0, 1000, 2000);
        CalcTrackCrossfades(Project(), Track(0));
        const ViewRegion view = View(0, 0, 600, 120, 0, 6000);
        ViewRegion region = view;
        ObjectHotSpots hs;
        CalcObjectHotSpots(hs, b, region, view, Track(0), Project());
        // Slot 1 starts at 120, its slide at 130, 20 pixels down.
        ExpectRect(hs.rect[kHotMenuButton], { 200, 82, 210, 92 }, "effect button");
        ExpectRect(hs.rect[kHotAudioButton], { 140, 82, 150, 92 }, "audio button");
        ExpectRect(hs.rect[kHotTime], { 212, 82, 225, 92 }, "time");
        // Centred in the gap after the slide: 120 + 20 + 100 - 8.
        ExpectRect(hs.rect[kHotTransition], { 232, 45, 248, 75 }, "transition");
        ExpectRect(hs.rect[kHotStartEdge], kNone, "start edge");
    }

    TEST_F(ArrangerTest, LinearVolumeLineRoundTrip)
    {
        PlayListEntry* o = Add(0, 0, 5000);
        CalcTrackCrossfades(Project(), Track(0));
        const ViewRegion view = View(0, 0, 1000, 100, 0, 10000);
        // The line runs from 88 (silence, above the label strip) to 0 (unity).
        const struct {
            int32_t volume;
            int32_t y;
        } rows[] = { { 0, 88 }, { 0x4000, 66 }, { 0x8000, 44 }, { 0xFFFF, 0 } };
        for (const auto& row : rows) {
            o->volume = row.volume;
            EXPECT_EQ(VolumeToLineY(o, Track(0), view, Project()), row.y) << row.volume;
            EXPECT_NEAR(LineYToVolume(o, Track(0), view, Project(), row.y), row.volume, 65535 / 88 / 2 + 1);
        }
        EXPECT_EQ(LineYToVolume(o, Track(0), view, Project(), 500), 0); // below the bottom: silence
        // A track showing volumes starts an audio object below the view's top
        // by (1 - v) times the line's height.
        Track(0)->trackFlags |= kTrackShowsVolumes;
        o->volume = 0x8000;
        ViewRegion r;
        ASSERT_TRUE(CalcViewRegion(r, view, o, Track(0), Project(), kRegionObject, kRegionAbsolute, 0));
        EXPECT_EQ(r.top, 22); // 0.49999 x 44
        EXPECT_EQ(r.topValue, 0);
    }

    TEST_F(ArrangerTest, LogVolumeLineTopIsTenDecibelsAndItsMiddleUnity)
    {
        Settings().Flags2 |= kFlags2LogVolumeLine;
        PlayListEntry* o = Add(0, 0, 5000);
        CalcTrackCrossfades(Project(), Track(0));
        const ViewRegion view = View(0, 0, 1000, 100, 0, 10000);
        ASSERT_TRUE(UsesLogVolumeLine(o));
        VolumeLineBounds b;
        ASSERT_TRUE(GetVolumeLineBounds(b, o, Track(0), view, Project()));
        EXPECT_EQ(b.top, 0);
        EXPECT_EQ(b.bottom, 88);
        EXPECT_EQ(b.mid, 43); // value 0 in 32767..-32768 over 88 rows
        o->volume = 0xFFFF;
        EXPECT_EQ(VolumeToLineY(o, Track(0), view, Project()), 43);
        o->volume = 207240; // +10 dB: 65535 x 10^(10 / 20)
        EXPECT_EQ(VolumeToLineY(o, Track(0), view, Project()), 0);
        EXPECT_EQ(LineYToVolume(o, Track(0), view, Project(), 0), 207240);
        EXPECT_GT(LineYToVolume(o, Track(0), view, Project(), 30), 0xFFFF);
        EXPECT_EQ(LineYToVolume(o, Track(0), view, Project(), 43), 0xFFFF);
        // The volume handle sits on the line, at least 4 pixels below the top.
        ObjectHotSpots hs;
        ViewRegion region = view;
        o->volume = 207240;
        CalcObjectHotSpots(hs, o, region, view, Track(0), Project());
        EXPECT_EQ(hs.rect[kHotVolume].top, 0);
        EXPECT_EQ(hs.rect[kHotVolume].bottom, 8);
        o->volume = 0x8000;
        CalcObjectHotSpots(hs, o, region, view, Track(0), Project());
        EXPECT_EQ(hs.rect[kHotVolume].top, 65 - 4); // 88 + nearest(0.5 x (43 - 88))
        EXPECT_EQ(hs.rect[kHotFadeIn].top, 61); // the fade handles follow the line
        // With the pan line on only MIDI sources keep the logarithmic line.
        Settings().ArrangerModeFlags |= kArrangerPanLine;
        EXPECT_FALSE(UsesLogVolumeLine(o));
    }

} // namespace
} // namespace vistrel::testing
