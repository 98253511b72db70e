// Redrawing every slideshow after a change of the waveform display: only
// objects of WAVE files are marked, and each slideshow is redrawn.

#include "imaging/VideoProjects.h"

#include "engine/services/ShellService.h"
#include "engine/samples/Tracks.h"
#include "engine/testing/FakeSlideshow.h"
#include "engine/testing/SampleStoreFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace vistrel::testing {
namespace {

    class RecordingShell final : public ShellService {
    public:
        // Keeps the pointers in call order, repeats included, so a slideshow redrawn twice would
        // be noticed.
        void RedrawProjekt(ProjektInfo* project) override { redrawn.push_back(project); }
        std::vector<ProjektInfo*> redrawn;
    };

    class RedrawAllProjectsTest : public SampleStoreTest {
    protected:
        void SetUp() override
        {
            SampleStoreTest::SetUp();
            // Must come before RedrawAllProjects() runs, so that its redraw requests reach the
            // recorder.
            RegisterShellService(&shell);
        }
        void TearDown() override
        {
            // The registration is a pointer to a member of this fixture, so it is withdrawn before
            // the fixture is destroyed and the pointer would dangle.
            RegisterShellService(nullptr);
            SampleStoreTest::TearDown();
        }
        RecordingShell shell;
    };

    TEST_F(RedrawAllProjectsTest, MarksTheObjectsOfWaveFilesAndRedrawsEverySlideshow)
    {
        // The sources outlive the slideshows whose objects hold them.
        SampleInfo wave {};
        wave.sampleFlags = kSampleInFile | kSampleWaveHeader;
        SampleInfo raw {};
        // Lacks the wave header flag: being in a file is not enough for an object to be marked.
        raw.sampleFlags = kSampleInFile;
        SampleInfo picture {};
        picture.sampleFlags = kSamplePicture;
        FakeSlideshow first(2);
        FakeSlideshow second(1);
        PlayListEntry* sound = first.AddObject(1, 0, 100);
        sound->sourceTrack = &wave;
        LockSample(&wave); // as placing a source does
        PlayListEntry* headerless = first.AddObject(0, 0, 100);
        headerless->sourceTrack = &raw;
        LockSample(&raw);
        PlayListEntry* slide = second.AddObject(0, 0, 100);
        slide->sourceTrack = &picture;
        LockSample(&picture);
        // Gets no source, so the marking pass must also cope with an object that has none.
        PlayListEntry* empty = second.AddObject(0, 100, 200);

        RedrawAllProjects();
        EXPECT_TRUE(sound->flags & kEntryChanged);
        EXPECT_FALSE(headerless->flags & kEntryChanged);
        EXPECT_FALSE(slide->flags & kEntryChanged);
        EXPECT_FALSE(empty->flags & kEntryChanged);
        // The second slideshow has no marked object and is still expected, after the first and
        // exactly once.
        EXPECT_EQ(shell.redrawn, (std::vector<ProjektInfo*> { first.Project(), second.Project() }));
    }

} // namespace
} // namespace vistrel::testing
