// A slideshow saved with equaliser bands on a track and loaded again: the
// reader hands the track to the equaliser set-up, whose blocks then hold the
// shared band design for the slideshow's own sample rate.

#include "Dsp/EqualiserBand.h"
#include "audio/MixSettings.h"
#include "audio/PlaybackControl.h"
#include "audio/TrackEqualiser.h"
#include "editing/PlaceSources.h"
#include "editing/Rud4Doc.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/samples/Tracks.h"
#include "engine/services/AudioService.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

class TrackEqualiserLoadTest : public testing::SlideshowPlacingTest {
protected:
    void SetUp() override
    {
        SlideshowPlacingTest::SetUp();
        RegisterPlaybackService();
    }
    void TearDown() override
    {
        // The loaded slideshow belongs to its document.
        CurrentProjekt = nullptr;
        for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
            AsProjekt(n)->changeCounter = 0;
        // The slideshow the test made has no document: the fixture deletes it.
        CloseAllProjekts();
        RegisterAudioService(nullptr);
        SlideshowPlacingTest::TearDown();
    }
    ui::ScriptedRequesters requesters;
    ProjektInfo* loaded = nullptr;
};

TEST_F(TrackEqualiserLoadTest, LoadedTrackGetsItsBandsDesignedForTheSlideshowRate)
{
    ProjektInfo* show = NewShow(2, 48000);
    ASSERT_NE(show, nullptr);
    TrackMixSettings& mix = TrackMix(*TrackAt(show, 1));
    mix.eqBands[0] = MixEqBand { 6.0f, 120.0f, 1.0f, 0 };
    mix.eqBands[1] = MixEqBand { -8.0f, 2500.0f, 2.0f, 0 };
    std::filesystem::path const path = dir / "bands.dsq";
    ASSERT_EQ(SaveProjektFile(show, path.string(), 0, 0), 1);
    loaded = LoadProjekt(path.string(), 0, false);
    ASSERT_NE(loaded, nullptr);
    for (const auto& shown : requesters.Shown())
        ADD_FAILURE() << "asked: " << shown.text;
    ASSERT_EQ(loaded->rate, 48000);

    // The track record carries the gains; the frequencies and widths come
    // from the track's own band chunks, which the slideshow writer does not
    // write yet, so the loaded bands have none and get the neutral design.
    TrackMixSettings& read = TrackMix(*TrackAt(loaded, 1));
    for (int b = 0; b < 3; ++b) {
        const MixEqBand& band = read.eqBands[b];
        EXPECT_EQ(band.gain, b == 0 ? 6.0f : b == 1 ? -8.0f : 0.0f) << b;
        float const bandwidth = EqualiserBandwidth(band.gain, band.frequency, band.width);
        EqualiserBandDesign const d = DesignEqualiserBand(band.gain, band.frequency, bandwidth, 48000);
        const EqBandState& s = read.eqBandStates[b].state;
        EXPECT_EQ(s.inputGain, d.inputGain) << b;
        EXPECT_EQ(s.c1, d.radius) << b;
        EXPECT_EQ(s.c2, (d.radius + 1.0f) * d.cosine) << b;
        EXPECT_EQ(s.k1, d.mix) << b;
        EXPECT_EQ(s.k2, 1.0f - d.mix) << b;
        // Designed at all: a track that kept zero blocks would be silenced
        // by every band with a gain.
        EXPECT_NE(s.inputGain, 0.0f) << b;
    }
}

// A slideshow saved with one track soloed plays only that track once it is
// loaded again: the mix flags are brought up to date from what was read.
TEST_F(TrackEqualiserLoadTest, ALoadedSlideshowHearsOnlyItsSoloedTrack)
{
    ProjektInfo* show = NewShow(3, 44100);
    ASSERT_NE(show, nullptr);
    TrackMix(*TrackAt(show, 1)).flags |= kTrackMixSoloed;
    std::filesystem::path const path = dir / "solo.dsq";
    ASSERT_EQ(SaveProjektFile(show, path.string(), 0, 0), 1);
    loaded = LoadProjekt(path.string(), 0, false);
    ASSERT_NE(loaded, nullptr);
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ((TrackMix(*TrackAt(loaded, t)).flags & kTrackMixAudible) != 0, t == 1) << "track " << t;
}

} // namespace
} // namespace vistrel
