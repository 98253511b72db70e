// The rotate command of picture objects and the preview of one object in
// the monitor, on pictures made by ImageMagick and decoded as the program
// decodes them, with the real monitor as the display target.

#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/Undo.h"
#include "engine/services/PicturesService.h"
#include "engine/services/VideoService.h"
#include "imaging/ImagingServices.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureProjects.h"
#include "video/FrameRenderer.h"
#include "video/monitor/VideoMonitor.h"
#include "video/tests/DockedMonitor.h"
#include "video/tests/RenderFixture.h"

#include "editing/EditingServices.h"
#include "editing/Rud4Doc.h"
#include "engine/services/EditingService.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace vistrel {
namespace {

    using testing::PixelAt;

    using testing::kBlue;
    using testing::kRed;
    constexpr std::array<int, 3> kGreen { 0, 128, 0 };

    class ObjectPreview : public testing::RenderFixture {
    protected:
        void SetUp() override
        {
            RenderFixture::SetUp();
            RegisterEditingServices();
            RegisterImagingServices();
            ASSERT_EQ(testing::RunProgram({ "convert", "-version" }), 0)
                << "ImageMagick's convert is missing: scripts/setup installs it";
            m_savedUndo = { Settings().UndoOptions, Settings().UndoDepth };
            Settings().UndoOptions |= 1;
            Settings().UndoDepth = 4;
            monitor = testing::ShowDockedMonitor();
        }
        void TearDown() override
        {
            CurrentProjekt = nullptr;
            monitor.reset();
            if (HasSlideshow()) {
                DeleteAllUndoCopies(Slideshow().Project());
                // The objects let go of their pictures, which go with them.
                for (ListNode* t = FirstNode(&Slideshow().Project()->tracks); t; t = NextNode(t))
                    for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n)) {
                        if (AsEntry(n)->sourceTrack)
                            --AsEntry(n)->sourceTrack->si_Users;
                        AsEntry(n)->sourceTrack = nullptr;
                        AsEntry(n)->sourceProjekt = nullptr;
                    }
                while (Engine()->waveProjektCount)
                    DeleteProjekt(AsProjekt(FirstNode(&Engine()->waveProjekts)));
            }
            Settings().UndoOptions = m_savedUndo.first;
            Settings().UndoDepth = m_savedUndo.second;
            RegisterEditingService(nullptr);
            RegisterPicturesService(nullptr);
            RenderFixture::TearDown();
        }
        bool HasSlideshow() { return m_made; }

        /// A picture project decoded from a PNG that ImageMagick writes from
        /// `spec` (arguments before the output file).
        ProjektInfo* DecodedPicture(const std::vector<std::string>& spec, const std::string& name)
        {
            std::vector<std::string> args { "convert" };
            args.insert(args.end(), spec.begin(), spec.end());
            std::string const path = (m_dir / name).string();
            args.push_back("PNG24:" + path);
            EXPECT_EQ(testing::RunProgram(args), 0);
            if (!m_made) {
                // The hand-made slideshow's undo list, as a new slideshow has one.
                NewList(&Slideshow().Project()->undoList, &Slideshow().Project()->undoCount);
                m_made = true;
            }
            return CreatePictureProject(path, Slideshow().Project(), 0);
        }

        PlayListEntry* Place(ProjektInfo* picture, int track, int32_t start, int32_t end)
        {
            PlayListEntry* object = Slideshow().AddObject(track, start, end);
            object->sourceProjekt = picture;
            object->sourceTrack = FirstTrack(picture);
            ++object->sourceTrack->si_Users;
            object->sourceEnd = end - start;
            object->volume = 0xFFFF;
            return object;
        }

        const PackedDIB* Frame() { return monitor->Buffers().frame; }

        std::unique_ptr<CGraphics> monitor;

    private:
        std::pair<int32_t, int32_t> m_savedUndo;
        bool m_made = false;
    };

    TEST_F(ObjectPreview, RotateTurnsThePictureAQuarterClockwiseAndCountsOneChange)
    {
        // Left half red, right half blue.
        ProjektInfo* picture = DecodedPicture({ "-size", "20x20", "xc:red", "xc:blue", "+append" }, "ab.png");
        ASSERT_NE(picture, nullptr);
        PlayListEntry* object = Place(picture, 0, 0, 44100);
        ProjektInfo* show = Slideshow().Project();
        ASSERT_NE(RenderVideoFrame(show, 0), nullptr);
        // 40 x 20 fitted into 360 x 288: 360 x 180, centred.
        EXPECT_EQ(PixelAt(Frame(), 90, 144), kRed);
        EXPECT_EQ(PixelAt(Frame(), 270, 144), kBlue);

        int32_t const changes = show->changeCounter;
        object->flags &= ~kEntryChanged;
        RotatePictureObject(object, show);
        EXPECT_EQ(object->pictureFlags & kEntryPictureRotationMask, 1);
        EXPECT_TRUE(object->flags & kEntryChanged);
        EXPECT_EQ(show->changeCounter, changes + 1);
        EXPECT_EQ(show->undoCount, 1);
        // Turned clockwise the left half comes on top: 20 x 40 fitted is
        // 144 x 288, centred; the monitor shows it without another render.
        EXPECT_EQ(PixelAt(Frame(), 180, 60), kRed);
        EXPECT_EQ(PixelAt(Frame(), 180, 230), kBlue);
        EXPECT_EQ(PixelAt(Frame(), 40, 144), (std::array<int, 3> { 0, 0, 0 }));

        // Two more quarters: upside down and then the right half on top.
        RotatePictureObject(object, show);
        EXPECT_EQ(PixelAt(Frame(), 90, 144), kBlue);
        EXPECT_EQ(PixelAt(Frame(), 270, 144), kRed);
        RotatePictureObject(object, show);
        EXPECT_EQ(PixelAt(Frame(), 180, 60), kBlue);
        RotatePictureObject(object, show);
        EXPECT_EQ(object->pictureFlags & kEntryPictureRotationMask, 0);
        EXPECT_EQ(PixelAt(Frame(), 90, 144), kRed);
        EXPECT_EQ(show->changeCounter, changes + 4);
        EXPECT_EQ(show->undoCount, 4);
    }

    TEST_F(ObjectPreview, RotateWithoutAMonitorLeavesThePictureToBeDecodedTurned)
    {
        ProjektInfo* picture = DecodedPicture({ "-size", "20x20", "xc:red", "xc:blue", "+append" }, "ab.png");
        ASSERT_NE(picture, nullptr);
        PlayListEntry* object = Place(picture, 0, 0, 44100);
        monitor.reset();
        ASSERT_NE(picture->picture, nullptr);
        RotatePictureObject(object, Slideshow().Project());
        EXPECT_EQ(picture->picture, nullptr);
        EXPECT_EQ(object->pictureFlags & kEntryPictureRotationMask, 1);
        EXPECT_EQ(Slideshow().Project()->undoCount, 1);
    }

    TEST_F(ObjectPreview, RotateLeavesObjectsOfOtherMediaAlone)
    {
        ProjektInfo* picture = DecodedPicture({ "-size", "20x20", "xc:red" }, "red.png");
        ASSERT_NE(picture, nullptr);
        PlayListEntry* object = Place(picture, 0, 0, 44100);
        FirstTrack(picture)->sampleFlags = kSampleTitle;
        int32_t const changes = Slideshow().Project()->changeCounter;
        RotatePictureObject(object, Slideshow().Project());
        EXPECT_EQ(object->pictureFlags & kEntryPictureRotationMask, 0);
        EXPECT_EQ(Slideshow().Project()->changeCounter, changes);
        EXPECT_EQ(Slideshow().Project()->undoCount, 0);
        FirstTrack(picture)->sampleFlags = kSamplePicture;
    }

    TEST_F(ObjectPreview, DraggingAnEdgeShowsTheObjectAloneInTheMonitor)
    {
        // A green picture on track 0 under a red one on track 1: the frame
        // shows both mixed; the preview of the green object shows it alone.
        PlayListEntry* green = Place(DecodedPicture({ "-size", "40x20", "xc:green" }, "g.png"), 0, 0, 44100);
        Place(DecodedPicture({ "-size", "40x20", "xc:red" }, "r.png"), 1, 0, 44100);
        ASSERT_NE(RenderVideoFrame(Slideshow().Project(), 0), nullptr);
        EXPECT_NE(PixelAt(Frame(), 180, 144), kGreen);

        RegisterVideoServices();
        Video().ShowObjectFrameInMonitor(green, green->sourceStart);
        EXPECT_EQ(PixelAt(Frame(), 180, 144), kGreen);
        RegisterVideoService(nullptr);

        // Without a monitor nothing is drawn and nothing fails.
        monitor.reset();
        DrawObjectPreview(green, 0, 0);
    }

    TEST_F(ObjectPreview, ResizingTheMonitorShowsTheSelectedObjectAlone)
    {
        PlayListEntry* green = Place(DecodedPicture({ "-size", "40x20", "xc:green" }, "g.png"), 0, 0, 44100);
        Place(DecodedPicture({ "-size", "40x20", "xc:red" }, "r.png"), 1, 0, 44100);
        CurrentProjekt = Slideshow().Project();
        // The first two size messages come while the window is made; the
        // next resize is the user's.
        while (monitor->SizeMessageCount() < 2) {
            monitor->resize(monitor->width() + 2, monitor->height());
            QApplication::processEvents();
        }
        monitor->resize(442, 378);
        QApplication::processEvents();
        ASSERT_EQ(DIBWidth(Frame()), 400);
        EXPECT_NE(PixelAt(Frame(), 200, 164), kGreen);
        EXPECT_NE(PixelAt(Frame(), 200, 164), (std::array<int, 3> { 0, 0, 0 }));

        green->flags |= kEntrySelected;
        monitor->resize(402, 338);
        QApplication::processEvents();
        ASSERT_EQ(DIBWidth(Frame()), 360);
        EXPECT_EQ(PixelAt(Frame(), 180, 144), kGreen);
    }

} // namespace
} // namespace vistrel
