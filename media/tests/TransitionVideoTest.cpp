// Transition videos: an AVI in the transitions folder shows one of its
// frames per frame of the slideshow, at the program's frame rate or at the
// highest rate of the videos in the active slideshow.

#include "editing/DropFiles.h"
#include "editing/EditingServices.h"
#include "editing/PlaceSources.h"
#include "editing/Rud4Doc.h"
#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/VideoService.h"
#include "imaging/ImagingServices.h"
#include "media/readers/AVIStream.h"
#include "media/registry/FileImportController.h"
#include "media/tests/MediaFixtures.h"
#include "platform/com/ComPtr.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vistrel {
namespace {

    using testing::RunTool;

    // Fixture that puts the same clip, under the same file name, inside and outside the
    // transitions folder, so a difference in playback between the two can come only from where the
    // file lies or from which project is active.
    class TransitionVideos : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // Taken before anything is changed and put back as the last step of TearDown, because
            // the tests redirect SlideDirectory in the process-wide settings.
            saved = Settings();
            ASSERT_EQ(InitEngine(), 1);
            RegisterEditingServices();
            RegisterImagingServices();
            CreateImportController();
            Video().SetProgramFrameRate(25.0);
            // Must name the temporary folder before a reader opens the inside clip; otherwise that
            // clip would count as an ordinary video and keep its own 15 frames per second.
            Settings().SlideDirectory = (dir / "Transitions").string() + "/";
            inside = MakeLevelClip(dir / "Transitions" / "wipe.avi");
            outside = MakeLevelClip(dir / "Other" / "wipe.avi");
        }
        void TearDown() override
        {
            // Cleared first, since a test may leave it pointing at a project that the loops below
            // delete.
            CurrentProjekt = nullptr;
            // Each pass takes the head of the list anew, so the loop relies on DeleteProjekt
            // unlinking the node. Slideshows go before wave projects, so an entry's sourceProjekt
            // still exists while its slideshow is deleted.
            while (ListNode* n = FirstNode(&Engine()->slideshows))
                DeleteProjekt(AsProjekt(n));
            while (ListNode* n = FirstNode(&Engine()->waveProjekts))
                DeleteProjekt(AsProjekt(n));
            DestroyImportController();
            ExitEngine();
            Video().SetProgramFrameRate(25.0);
            Settings() = saved;
        }

        /// One second at 15 frames per second, frame n flat at luma 16 + 8 n.
        std::string MakeLevelClip(const std::filesystem::path& path)
        {
            // ffmpeg does not create missing folders, so the parent has to exist before it runs.
            std::filesystem::create_directories(path.parent_path());
            // One second at 15 frames per second gives frames 0 to 14, so mod(N,25) never wraps
            // and each frame has its own luma, from 16 to 128. The step of 8 between neighbours
            // lets a test tell the frame number from the picture in spite of lossy compression.
            RunTool("ffmpeg", { "-v", "error", "-y", "-nostdin", "-f", "lavfi", "-i", "color=c=black:s=64x48:r=15:d=1",
                                "-vf", "geq=lum='16+8*mod(N,25)':cb=128:cr=128", "-c:v", "mpeg4", "-q:v", "2",
                                "-pix_fmt", "yuv420p", QString::fromStdString(path.string()) });
            EXPECT_TRUE(std::filesystem::exists(path)) << path;
            return path.string();
        }

        /// A fresh reader of the module the registry picks for `path`.
        win::ComPtr<IOVVideoStream> ReaderFor(const std::string& path)
        {
            win::ComPtr<IOVVideoStream> stream;
            win::GUID moduleId {};
            EXPECT_EQ(ImportController()->FindModuleForFile(path.c_str(), &moduleId, 0), kFileTypeVideo);
            EXPECT_EQ(moduleId, kAviImportModuleId);
            IOVVideoImportPlugIn* module = nullptr;
            // On failure the returned pointer is empty, which the callers catch with ASSERT_TRUE
            // before they use the reader.
            if (ImportController()->GetModuleByGuid(moduleId, &module, kNewInstance) != win::S_OK || !module)
                return stream;
            EXPECT_EQ(module->QueryInterface(IID_IOVVideoStream, stream.ReleaseAndGetVoidAddress()), win::S_OK);
            // Gives back the reference from GetModuleByGuid. The object lives on through the one
            // QueryInterface added for the stream pointer.
            module->Release();
            return stream;
        }

        double RateOf(IOVVideoStream* reader)
        {
            VideoStreamInfo info {};
            EXPECT_EQ(reader->GetInfo(&info), win::S_OK);
            return info.framesPerSecond;
        }

        ProgramSettings saved;
        ui::ScriptedRequesters requesters;
        testing::TempDir dir;
        std::string inside;
        std::string outside;
    };

    TEST_F(TransitionVideos, FifteenFramesASecondPlayAtTheProgramsTwentyFive)
    {
        win::ComPtr<IOVVideoStream> reader = ReaderFor(inside);
        ASSERT_TRUE(reader);
        ASSERT_EQ(reader->Open(inside.c_str(), MEDIASUBTYPE_RGB24, 0), win::S_OK);
        EXPECT_EQ(RateOf(reader.Get()), 25.0);
        int64_t const fileEnd = testing::ProbeDurationMs(inside, false);
        ASSERT_EQ(fileEnd, 1000);
        int64_t end = -1;
        ASSERT_EQ(reader->GetTimeRange(kRangeEnd, kTimeFormatMs, &end), win::S_OK);
        // The 15 frames are kept and only shown faster: 1000 * 15 / 25 = 600 ms, which is 15
        // frames of 40 ms.
        EXPECT_EQ(end, fileEnd * 15 / 25);
        ASSERT_EQ(reader->Start(0, 0, 0), win::S_OK);
        // Frame n from n x 40 ms to n x 40 + 39 ms, each 40 ms long.
        for (int64_t n = 0; n < 15; ++n)
            for (int64_t t : { n * 40, n * 40 + 39 }) {
                // GetFrame takes time and duration by address, so each call gets fresh variables.
                // The time must come back as asked: 79 ms stays 79 and is not moved to the start
                // of frame 1 at 40 ms.
                int64_t time = t, duration = 0;
                PackedDIB* frame = nullptr;
                ASSERT_EQ(reader->GetFrame(kTimeFormatMs, &time, &duration, &frame, 0, 0), win::S_OK) << t;
                EXPECT_EQ(testing::FrameOfLevel(frame), n) << t;
                EXPECT_EQ(time, t);
                EXPECT_EQ(duration, 40);
            }
    }

    TEST_F(TransitionVideos, TheSameFileElsewherePlaysAtItsOwnRate)
    {
        win::ComPtr<IOVVideoStream> reader = ReaderFor(outside);
        ASSERT_TRUE(reader);
        ASSERT_EQ(reader->Open(outside.c_str(), MEDIASUBTYPE_RGB24, 0), win::S_OK);
        EXPECT_EQ(RateOf(reader.Get()), 15.0);
        int64_t end = -1;
        ASSERT_EQ(reader->GetTimeRange(kRangeEnd, kTimeFormatMs, &end), win::S_OK);
        EXPECT_EQ(end, 1000);
        ASSERT_EQ(reader->Start(0, 0, 0), win::S_OK);
        // At the file's own rate 400 ms is frame 400 * 15 / 1000 = 6; at the program's 25 it would
        // be frame 10. A frame lasts 1000 / 15 = 66.67 ms, reported as 66.
        int64_t time = 400, duration = 0;
        PackedDIB* frame = nullptr;
        ASSERT_EQ(reader->GetFrame(kTimeFormatMs, &time, &duration, &frame, 0, 0), win::S_OK);
        EXPECT_EQ(testing::FrameOfLevel(frame), 6);
        EXPECT_EQ(duration, 66);
    }

    TEST_F(TransitionVideos, FollowTheFastestVideoOfTheActiveSlideshowCountingDvFields)
    {
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.name = "Show.DSQ";
        info.tracks = 2;
        ProjektInfo* show = CreateProjekt(&info, 0);
        ASSERT_NE(show, nullptr);
        FinishNewSlideshow(show, 0);
        std::string const dv = testing::Fixture("dv.avi");
        // Places the DV video in the slideshow. The entry's sourceProjekt is the video's own
        // project, which the last part of this test makes active.
        PlayListEntry* object = InsertFileAtPosition(dv, dv.c_str(), 0, kEndMark, show, kInsertAll, true, 0, 1);
        ASSERT_NE(object, nullptr);
        ASSERT_NE(object->sourceProjekt, nullptr);

        // The slideshow runs at 25 frames per second whatever its video;
        // the shell makes it active when its view takes the focus.
        Video().SetProgramFrameRate(25.0);
        // Set before Open, because the rate expected below is that of the project active when the
        // reader opens the file.
        CurrentProjekt = show;
        win::ComPtr<IOVVideoStream> reader = ReaderFor(inside);
        ASSERT_TRUE(reader);
        ASSERT_EQ(reader->Open(inside.c_str(), MEDIASUBTYPE_RGB24, 0), win::S_OK);
        // PAL DV at 25 frames counts as its 50 fields.
        EXPECT_EQ(RateOf(reader.Get()), 50.0);
        int64_t end = -1;
        ASSERT_EQ(reader->GetTimeRange(kRangeEnd, kTimeFormatMs, &end), win::S_OK);
        // The 15 frames now last 20 ms each, so the clip ends at 300 ms.
        EXPECT_EQ(end, 1000 * 15 / 50);

        // A wave project active (the DV video's own project): the program's rate.
        CurrentProjekt = object->sourceProjekt;
        // The same reader is opened again after the switch, and its rate has to drop from 50 to 25
        // rather than keep the value of the first Open.
        ASSERT_EQ(reader->Open(inside.c_str(), MEDIASUBTYPE_RGB24, 0), win::S_OK);
        EXPECT_EQ(RateOf(reader.Get()), 25.0);
    }

} // namespace
} // namespace vistrel
