// The photos of a full-screen playback decoded ahead: asked at the start of
// a slideshow of two JPEG photos, the one shown first and the one that
// comes in within the look-ahead are both decoded on the thread, and the
// frames composed from them are those composed without it, the cross-fade
// between them and a picture that is not planned included. When it ends
// the renderer has its own picture source back.

#include "video/fullscreen/PicturesAhead.h"

#include "engine/projects/Projects.h"
#include "imaging/ImagingServices.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureProjects.h"
#include "platform/testing/Deadline.h"
#include "video/FrameRenderer.h"
#include "video/monitor/MonitorGeometry.h"
#include "video/tests/DockedMonitor.h"
#include "video/tests/RenderFixture.h"

#include <chrono>
#include <thread>

namespace vistrel::testing {
namespace {

    constexpr int32_t kSecond = 44100;

    class PicturesAhead_ : public RenderFixture {
    protected:
        void SetUp() override
        {
            RenderFixture::SetUp();
            RegisterImagingServices();
            monitor = ShowDockedMonitor();
        }
        void TearDown() override
        {
            for (size_t i = 0; i < photos.size(); ++i) {
                shown[i]->sourceProjekt = nullptr;
                shown[i]->sourceTrack = nullptr;
                ReleaseProjektPictures(photos[i]);
                DeleteProjekt(photos[i]);
            }
            monitor.reset();
            RenderFixture::TearDown();
        }

        void Photo(const char* pattern, const char* name, int32_t start, int32_t end)
        {
            std::string const path = (m_dir / name).string();
            ASSERT_EQ(
                RunProgram({ "convert", "-size", "1200x900", "-seed", "3", pattern, "-quality", "90", path }),
                0);
            ProjektInfo* project = CreatePictureProject(path, Slideshow().Project(), kPictureQuick);
            ASSERT_NE(project, nullptr);
            photos.push_back(project);
            PlayListEntry* e = Slideshow().AddObject(1, start, end);
            e->sourceProjekt = project;
            e->sourceTrack = FirstTrack(project);
            e->sourceStart = 0;
            e->sourceEnd = end - start;
            shown.push_back(e);
        }

        std::vector<std::vector<uint8_t>> Frames(const std::vector<int32_t>& times)
        {
            std::vector<std::vector<uint8_t>> frames;
            for (int32_t time : times) {
                const PackedDIB* frame = RenderVideoFrame(Slideshow().Project(), time);
                EXPECT_NE(frame, nullptr);
                if (frame)
                    frames.emplace_back(PackedDIBPixels(frame),
                        PackedDIBPixels(frame) + DIBRowStride(DIBWidth(frame), 24) * DIBHeight(frame));
            }
            return frames;
        }

        std::unique_ptr<CGraphics> monitor;
        std::vector<ProjektInfo*> photos;
        std::vector<PlayListEntry*> shown;
    };

    TEST_F(PicturesAhead_, PhotosComingInAreDecodedOnItsThreadAndGiveTheSameFrames)
    {
        Photo("plasma:", "a.jpg", 0, kSecond + kSecond / 5);
        Photo("gradient:yellow-navy", "b.jpg", kSecond - kSecond / 5, 2 * kSecond);
        // A picture that is no photo project of the engine: not planned, had
        // from the renderer's own source.
        AddPicture(0, PictureProject("xc:red", 60, 40), kSecond / 2, 2 * kSecond);
        shown[0]->fadeOut = 2 * kSecond / 5;
        shown[1]->fadeIn = 2 * kSecond / 5;
        ProjektInfo* show = Slideshow().Project();
        std::vector<int32_t> const times { 0, kSecond / 2, kSecond, kSecond + kSecond / 2 };
        auto const forget = [&] {
            for (ProjektInfo* project : photos)
                FreeProjectPicture(project);
        };
        forget();
        std::vector<std::vector<uint8_t>> const alone = Frames(times);
        ASSERT_EQ(alone.size(), times.size());

        forget();
        PictureSource* const own = &PictureSources();
        {
            PicturesAhead ahead(show, { 0, 0, MonitorFrameWidth(), MonitorFrameHeight() });
            EXPECT_NE(&PictureSources(), own);
            ahead.Ahead(0);
            auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(testing::kStateDeadlineMs);
            while (ahead.Decoded() < 2 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_EQ(ahead.Decoded(), 2) << "the photos were not decoded on the thread";
            std::vector<std::vector<uint8_t>> withAhead;
            for (int32_t time : times) {
                ahead.Ahead(time);
                std::vector<std::vector<uint8_t>> const one = Frames({ time });
                withAhead.insert(withAhead.end(), one.begin(), one.end());
            }
            ASSERT_EQ(withAhead.size(), alone.size());
            for (size_t k = 0; k < alone.size(); ++k)
                EXPECT_TRUE(withAhead[k] == alone[k]) << "frame at " << times[k];
            EXPECT_EQ(ahead.Decoded(), 2);
        }
        EXPECT_EQ(&PictureSources(), own);
    }

} // namespace
} // namespace vistrel::testing
