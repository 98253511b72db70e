// The playback speed set by the speed fader shows in the tempo text and
// returns to normal when a new slideshow is made.

#include "audio/Varispeed.h"
#include "audio/tests/PlaybackFixture.h"
#include "engine/projects/Projects.h"
#include "editing/EditingServices.h"
#include "editing/Rud4Doc.h"
#include "engine/services/AudioService.h"
#include "engine/services/EditingService.h"

#include <gtest/gtest.h>

namespace vistrel::testing {

namespace {

    // Runs the speed tests with the playback and editing services registered, since the speed is
    // read both directly and through Audio().
    class VarispeedTest : public PlaybackTest {
    protected:
        void SetUp() override
        {
            PlaybackTest::SetUp();
            RegisterPlaybackService();
            RegisterEditingServices();
        }
        void TearDown() override
        {
            // The speed is kept for the whole program and not per slideshow, so it is put back
            // before the next test. The slideshows are then closed while both services are still
            // registered.
            ResetVarispeed();
            EXPECT_TRUE(CloseAllProjekts());
            RegisterAudioService(nullptr);
            RegisterEditingService(nullptr);
            PlaybackTest::TearDown();
        }
    };

    TEST_F(VarispeedTest, TempoTextShowsTheSpeedOnlyWhileVarispeedIsOn)
    {
        ProjektInfo* show = NewSlideshow(0);
        ASSERT_NE(show, nullptr);
        show->tempo = 120.0;
        EXPECT_EQ(TempoText(show), "120 BPM");
        SetVarispeed(1.5f);
        EXPECT_TRUE(Audio().VarispeedActive());
        EXPECT_FLOAT_EQ(Audio().PlaybackSpeedFactor(), 1.5f);
        // The playback unit has its own speed field, which must follow the fader too.
        EXPECT_FLOAT_EQ(PlaybackUnitAt(0)->speedFactor, 1.5f);
        // 120 x 1.5 = 180.
        EXPECT_EQ(TempoText(show), "180 BPM");
    }

    TEST_F(VarispeedTest, ANewSlideshowPlaysAtNormalSpeedAgain)
    {
        // Set before the slideshow is made, because making one is what resets the speed. Had the
        // 0.5 stayed, a tempo of 100 would show as "50 BPM".
        SetVarispeed(0.5f);
        ProjektInfo* show = NewSlideshow(0);
        ASSERT_NE(show, nullptr);
        EXPECT_FALSE(VarispeedActive());
        EXPECT_FLOAT_EQ(PlaybackSpeedFactor(), 1.0f);
        EXPECT_FLOAT_EQ(PlaybackUnitAt(0)->speedFactor, 1.0f);
        show->tempo = 100.0;
        EXPECT_EQ(TempoText(show), "100 BPM");
    }

    // Zero and negative factors read back as 1, so code that uses the factor does not get them
    // from the fader.
    TEST_F(VarispeedTest, AFactorOfZeroOrBelowIsNormalSpeed)
    {
        SetVarispeed(0.0f);
        EXPECT_FLOAT_EQ(PlaybackSpeedFactor(), 1.0f);
        SetVarispeed(-2.0f);
        EXPECT_FLOAT_EQ(PlaybackSpeedFactor(), 1.0f);
    }

} // namespace

} // namespace vistrel::testing
