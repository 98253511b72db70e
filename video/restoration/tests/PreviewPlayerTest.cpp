// The restoration preview player on its own thread, driven by a fixed clock
// and ticks the test posts: stale ticks are dropped, playing follows the
// clock and loops to the start (and shows the start, not the project's
// position 0), a position while stopped draws without playing, the
// before-and-after picture, and the timer thread's ticks.

#include "video/restoration/Video.h"

#include "audio/ArrangementMixer.h"

#include "editing/EffectParameters.h"
#include "engine/projects/PlayListEntry.h"
#include "imaging/RestorationValues.h"
#include "platform/testing/Deadline.h"
#include "video/FrameRenderer.h"
#include "video/effects/ColourControl.h"
#include "video/effects/SpatialEffects.h"
#include "video/tests/RenderFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QSlider>

#include <chrono>
#include <memory>
#include <thread>

namespace vistrel {
namespace {

    constexpr int kDeadlineMs = vistrel::testing::kStateDeadlineMs;

    class PreviewPlayerTest : public testing::RenderFixture {
    protected:
        void SetUp() override
        {
            RenderFixture::SetUp();
            SetPreviewClockForTests(1000);
            // A photo from one second to two on the timeline: the slideshow's
            // position 0 lies outside it.
            photo = AddPicture(0, PictureProject("gradient:gray10-gray90", 320, 240), 44100, 88200);
            window = std::make_unique<CVideoPicture>();
            window->resize(360, 288);
            fader = std::make_unique<QSlider>(Qt::Horizontal);
            fader->setRange(photo->start, photo->end - 1);
            time = std::make_unique<QLabel>();
        }

        void TearDown() override
        {
            player.reset();
            window.reset();
            SetPreviewClockForTests(std::nullopt);
            RenderFixture::TearDown();
        }

        CVideo& Make(int32_t mode)
        {
            player = std::make_unique<CVideo>(
                window.get(), 0, 9, 360, 279, Slideshow().Project(), photo, photo->start, photo->end);
            player->SetPositionFader(fader.get());
            player->SetTimeDisplay(time.get());
            EXPECT_TRUE(player->SetMode(mode));
            return *player;
        }

        // Waits until the thread has handled what was posted and the
        // user-interface thread has taken its present requests.
        void Settle()
        {
            ASSERT_TRUE(player->WaitUntilIdle(kDeadlineMs)) << "the player's thread did not finish";
            QCoreApplication::processEvents();
        }

        static void Advance(uint32_t ms) { SetPreviewClockForTests(PreviewClockMs() + ms); }

        PlayListEntry* photo = nullptr;
        std::unique_ptr<CVideoPicture> window;
        std::unique_ptr<QSlider> fader;
        std::unique_ptr<QLabel> time;
        std::unique_ptr<CVideo> player;
    };

    TEST_F(PreviewPlayerTest, ATickOrPositionWithAnotherQueuedBehindItIsDropped)
    {
        CVideo& video = Make(kVideoModeBeforeAfter);
        video.Play();
        struct Case {
            const char* what;
            int messages;
        };
        int draws = 0;
        for (Case c : { Case { "two ticks", 2 }, Case { "tick and position", 2 }, Case { "five ticks", 5 } }) {
            {
                // Held by the hand of the test, the lock keeps the thread
                // from taking a message until all are queued.
                std::lock_guard hold(PreviewPlayerLock());
                for (int i = 0; i < c.messages; ++i)
                    if (std::string(c.what) == "tick and position" && i == 1)
                        video.PostScroll(photo->start + 100);
                    else
                        video.PostTick();
            }
            Settle();
            ++draws;
            EXPECT_EQ(video.DrawCount(), draws) << c.what << " draw once";
        }
        EXPECT_EQ(window->PresentCount(), draws);
    }

    TEST_F(PreviewPlayerTest, PlayingFollowsTheClockAndTheTickPastTheEndShowsTheStart)
    {
        CVideo& video = Make(kVideoModeBeforeAfter);
        video.Play();
        Advance(500);
        video.PostTick();
        Settle();
        EXPECT_EQ(video.Position(), photo->start + 22050);
        EXPECT_EQ(fader->value(), photo->start + 22050) << "the fader follows";
        EXPECT_EQ(time->text(), "00:00:00:12");

        // 1000 ms after the start the end (one second later) is passed.
        Advance(500);
        video.PostTick();
        Settle();
        EXPECT_TRUE(video.IsPlaying()) << "the preview loops";
        EXPECT_EQ(video.Position(), photo->start) << "the wrap shows the preview's start, not position 0";
        EXPECT_EQ(fader->value(), photo->start);
        EXPECT_EQ(time->text(), "00:00:00:00");
        int const presented = window->PresentCount();
        EXPECT_FALSE(window->Presented().isNull());

        // The next tick goes on from the start.
        Advance(40);
        video.PostTick();
        Settle();
        EXPECT_EQ(video.Position(), photo->start + 1764);
        EXPECT_EQ(window->PresentCount(), presented + 1);

        video.Pause();
        EXPECT_EQ(video.State(), kVideoPaused);
        video.Stop();
        EXPECT_EQ(video.State(), kVideoStopped);
        EXPECT_EQ(video.Position(), photo->start);
    }

    TEST_F(PreviewPlayerTest, APositionWhileStoppedDrawsWithoutPlaying)
    {
        CVideo& video = Make(kVideoModeBeforeAfter);
        int32_t const at = photo->start + 30000;
        video.PostScroll(at);
        Settle();
        EXPECT_FALSE(video.IsPlaying());
        EXPECT_EQ(video.DrawCount(), 1);
        EXPECT_EQ(video.Position(), at);
        EXPECT_EQ(fader->value(), at);
        EXPECT_EQ(window->PresentCount(), 1);
        EXPECT_EQ(window->Presented().size(), QSize(320, 240));
        // Ticks while stopped keep the position.
        Advance(400);
        video.PostTick();
        Settle();
        EXPECT_EQ(video.Position(), at);
    }

    TEST_F(PreviewPlayerTest, BeforeOnTheLeftAfterOnTheRight)
    {
        SetObjectEffectOn(photo, kRestoreBrightness);
        photo->effectParameters[kRestoreBrightness] = RestorationParameter(kRestoreBrightness, 85);
        CVideo& video = Make(kVideoModeBeforeAfter);
        video.PostScroll(photo->start);
        Settle();
        const QImage shown = window->Presented();
        ASSERT_EQ(shown.size(), QSize(320, 240));
        ASSERT_NE(video.GetBeforePicture(), nullptr);
        // The restored half is the frame through the object's colour control
        // and filters, as the test makes it itself.
        PackedDIB* expected = nullptr;
        ASSERT_GT(CloneFrameDIB(expected, video.GetBeforePicture()), 0);
        DoColorControl(expected, nullptr, photo, nullptr, photo->start);
        BlurAndSoften(expected, nullptr, photo, photo->start);
        const QImage before = FrameToQImage(video.GetBeforePicture());
        const QImage after = FrameToQImage(expected);
        FreeFrameDIB(expected);
        for (int y : { 0, 120, 239 }) {
            for (int x : { 0, 100, 159 })
                EXPECT_EQ(shown.pixel(x, y), before.pixel(x, y)) << x << "," << y;
            for (int x : { 160, 200, 319 }) {
                EXPECT_EQ(shown.pixel(x, y), after.pixel(x, y)) << x << "," << y;
                EXPECT_GT(qGray(shown.pixel(x, y)), qGray(before.pixel(x, y)) + 10) << "brighter at " << x;
            }
        }
    }

    TEST_F(PreviewPlayerTest, PlayingAlongWithTheMainWindowTakesTheRendererAndTheLoopStart)
    {
        CVideo& video = Make(kVideoModeAudioSync);
        video.PostScroll(photo->start + 4410);
        Settle();
        EXPECT_FALSE(video.HasRenderTarget());
        video.Play();
        EXPECT_TRUE(video.HasRenderTarget());
        EXPECT_EQ(MixerGlobals().pendingStartPosition, photo->start + 4410)
            << "the mixer's next looped playback starts at the player's position";
        // The main window's frames now go to the player's window.
        int const presented = window->PresentCount();
        ASSERT_NE(RenderVideoFrame(Slideshow().Project(), photo->start + 22050), nullptr);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->PresentCount(), presented + 1);
        EXPECT_EQ(window->Presented().size(), QSize(360, 270));
        video.Pause();
        EXPECT_FALSE(video.HasRenderTarget());
        player.reset();
        EXPECT_EQ(MixerGlobals().pendingStartPosition, -1);
    }

    TEST_F(PreviewPlayerTest, TheTimerThreadTicksWhilePlaying)
    {
        SetPreviewClockForTests(std::nullopt);
        CVideo& video = Make(kVideoModeBeforeAfter);
        video.Play();
        QDeadlineTimer deadline(kDeadlineMs);
        while (video.DrawCount() < 3 && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_GE(video.DrawCount(), 3) << "no ticks came";
        // Destroyed while it plays: the thread ends with it.
        player.reset();
        EXPECT_EQ(CurrentPreviewPlayer(), nullptr);
    }

} // namespace
} // namespace vistrel
