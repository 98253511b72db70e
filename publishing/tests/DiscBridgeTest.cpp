// The bridge to the disc library: loading by name, the version check, the
// records it hands across, the progress object and the time conversions.

#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/testing/FakeSlideshow.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "publishing/disc/DVDBurnerUI.h"
#include "publishing/disc/DiscLibraryBridge.h"
#include "publishing/disc/DiscProject.h"
#include "publishing/disc/DiscTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    // Each test gets a running engine, a settings folder of its own and scripted answers in place
    // of message boxes; loading a library is left to the test.
    class DiscBridge : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_EQ(InitEngine(), 1);
            Settings().HDDirectory = dir.Path().string();
        }
        // The library goes before the engine, which was started first. This runs after the test
        // without a library too, so both calls must cope with nothing loaded.
        void TearDown() override
        {
            UnloadDiscLibrary();
            FreeDiscLibrary();
            ExitEngine();
        }

        testing::TempDir dir;
        ui::ScriptedRequesters requesters;
    };

    TEST_F(DiscBridge, WithoutTheLibraryTheProgramGoesOnAndTheDiscCommandsDoNothing)
    {
        std::string const missing = (dir.Path() / "libnot-there.so").string();
        // Missing and refused libraries differ in the result: 1 here, 0 for the wrong version in
        // the next test.
        EXPECT_EQ(LoadDiscLibrary(nullptr, missing.c_str()), 1) << "a missing library is no failure of start-up";
        EXPECT_FALSE(IsDiscLibraryLoaded());
        EXPECT_EQ(NewDiscProject(true, "New"), nullptr);
        EXPECT_EQ(OpenDiscProject(), nullptr);
        EXPECT_FALSE(SaveDiscProject(true));
        EXPECT_EQ(CreateDiscForProject(nullptr, "Holiday"), 0);
        EXPECT_TRUE(requesters.Shown().empty()) << "no message without the library";
    }

    TEST_F(DiscBridge, ALibraryOfVersion21IsRefusedAndUnloadedBeforeAnyDisc)
    {
        // The old library is told the mark's path through the environment, so it must be set
        // before loading. A file at that path would show that a disc was made.
        std::string const mark = (dir.Path() / "disc-made").string();
        ::setenv("VISTREL_OLD_DISC_MARK", mark.c_str(), 1);
        EXPECT_EQ(LoadDiscLibrary(nullptr, VISTREL_OLD_DISC_LIBRARY), 0);
        ::unsetenv("VISTREL_OLD_DISC_MARK");
        EXPECT_FALSE(IsDiscLibraryLoaded());
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown()[0].text, "Wrong version of Quarnel.dll");
        EXPECT_FALSE(std::filesystem::exists(mark)) << "CreateVideoDisc ran on a refused library";
    }

    TEST_F(DiscBridge, OurLibraryLoadsAndKeepsADiscWhoseNameIsCutTo63Bytes)
    {
        ASSERT_EQ(LoadDiscLibrary(nullptr, VISTREL_DISC_LIBRARY), 1);
        ASSERT_TRUE(IsDiscLibraryLoaded());
        int32_t const first = GetDiscHandle(GetDiscProject());
        EXPECT_NE(first, 0) << "start-up makes the first disc";
        EXPECT_EQ(GetDiscProjectName(GetDiscProject()), "New.dip");

        // With its ending the name is 74 bytes long; the record keeps the first 63, so the ending
        // is cut off as well.
        std::string const longName(70, 'x');
        int32_t const disc = CreateDiscForProject(nullptr, longName + ".dip");
        ASSERT_NE(disc, 0);
        DiscRecord record {};
        ASSERT_TRUE(GetVideoDiscProp(disc, record));
        EXPECT_EQ(std::string(record.name), std::string(63, 'x'));
        EXPECT_EQ(record.size, 76u);
        DeleteDisc(disc);
        EXPECT_FALSE(GetVideoDiscProp(disc, record)) << "the deleted disc is gone";
    }

    TEST_F(DiscBridge, ANewDiscProjectAsksBeforeDroppingChangesAndCancelKeepsAll)
    {
        ASSERT_EQ(LoadDiscLibrary(nullptr, VISTREL_DISC_LIBRARY), 1);
        int32_t const first = GetDiscHandle(GetDiscProject());
        EXPECT_NE(NewDiscProject(false, "Unchanged"), nullptr) << "an unchanged disc goes without a question";
        EXPECT_TRUE(requesters.Shown().empty());
        int32_t const second = GetDiscHandle(GetDiscProject());
        EXPECT_NE(second, first);
        DiscRecord record {};
        EXPECT_FALSE(GetVideoDiscProp(first, record)) << "the old disc was deleted";

        auto show = std::make_unique<testing::FakeSlideshow>(1);
        ASSERT_TRUE(AddProjectToDisc(show->Project()));
        // Adding a slideshow is the change that makes the next call ask; the disc before had none.
        EXPECT_EQ(GetDiscProject()->changeCounter, 1);
        // Answers are indexes into the button list checked below: 0 saves, 1 cancels, 2 goes on
        // without saving. They must be queued before the call that asks.
        requesters.QueueChoiceAnswer(1); // Cancel
        EXPECT_EQ(NewDiscProject(false, "Other"), nullptr);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_NE(requesters.Shown()[0].text.find("'Unchanged.dip'"), std::string::npos) << requesters.Shown()[0].text;
        EXPECT_EQ(requesters.Shown()[0].buttons,
            (std::vector<std::string> { "Save project", "Cancel", "Don't save slideshow" }));
        EXPECT_EQ(GetDiscHandle(GetDiscProject()), second) << "Cancel keeps the disc";
        EXPECT_EQ(GetDiscProjectName(GetDiscProject()), "Unchanged.dip");

        // The slideshow, which has no window to close it, goes first.
        ASSERT_TRUE(RemoveProjectFromDisc(show->Project()));
        // Freed only once the disc no longer lists it.
        show.reset();
        requesters.QueueChoiceAnswer(2); // go on without saving
        EXPECT_NE(NewDiscProject(false, "Other"), nullptr);
        EXPECT_NE(GetDiscHandle(GetDiscProject()), second);
        EXPECT_EQ(GetDiscProjectName(GetDiscProject()), "Other.dip");
        EXPECT_EQ(GetDiscProject()->changeCounter, 0);
        // A bare slideshow record that was never put on a disc gets the placeholder name.
        ProjektInfo slideshow {};
        slideshow.kind = kProjektSlideshow;
        EXPECT_EQ(GetDiscProjectName(&slideshow), "-- NO DISC PROJECT --");
    }

    // -1 is no percentage, so it shows that no report has come yet.
    int32_t s_percent = -1;
    // Stands in for the program's progress callback; the user value 7 makes it ask for a stop,
    // others let the work go on.
    int32_t RecordPercent(int32_t percent, uint32_t user)
    {
        s_percent = percent;
        return user == 7 ? 1 : 0;
    }

    TEST(DVDBurnerUI, ReportsPercentOfItsRangeAndAnEmptyRangeAsDone)
    {
        DVDBurnerUI& ui = DiscBurnerUI();
        ui.SetProgressCallback(&RecordPercent, 0);
        ui.BeginProgress("", 10, 60);
        // (35 - 10) / (60 - 10) is one half, so 50 percent is reported.
        ui.SetProgress(35);
        EXPECT_EQ(s_percent, 50);
        EXPECT_EQ(ui.IsCancelled(), 0);
        // An empty range would divide by zero: it is complete.
        ui.BeginProgress("", 20, 20);
        ui.SetProgress(20);
        EXPECT_EQ(s_percent, 100);
        ui.SetProgressCallback(&RecordPercent, 7);
        // The callback's answer is taken while SetProgress runs, so the stop shows only after this
        // call.
        ui.SetProgress(20);
        EXPECT_EQ(ui.IsCancelled(), 1) << "the callback asked to stop";
        ui.BeginProgress("", 0, 100);
        EXPECT_EQ(ui.IsCancelled(), 0) << "a new progress goes on";
        // Takes the test's callback off the object again, which DiscBurnerUI hands out by
        // reference.
        ui.SetProgressCallback(nullptr, 0);
    }

    TEST(DiscTimes, SlideshowSamplesCountIn48kHzUnits)
    {
        ProjektInfo slideshow {};
        slideshow.kind = kProjektSlideshow;
        slideshow.rate = 44100;
        // Three seconds and one sample: 132301 * 48000 / 44100 gives 144001, the fraction dropped.
        // The product passes the range of 32 bits, so the expected value is worked out in int64_t.
        DiscTime const time = ToDiscTime(44100 * 3 + 1, &slideshow);
        EXPECT_EQ(time.unit, 0);
        EXPECT_EQ(time.value, (int64_t(44100) * 3 + 1) * 48000 / 44100);
        // Back the other way, 96000 * 44100 / 48000 is 88200.
        EXPECT_EQ(FromDiscTime({ 0, 0, 48000 * 2 }, &slideshow), 88200);
        ProjektInfo wave {};
        wave.kind = kProjektWave;
        wave.rate = 44100;
        // A wave's samples are not rescaled, though its rate is 44100 too: 1234 stays 1234 both
        // ways.
        EXPECT_EQ(ToDiscTime(1234, &wave).value, 1234);
        EXPECT_EQ(FromDiscTime({ 0, 0, 1234 }, &wave), 1234);
        EXPECT_EQ(FromDiscTime({ 1, 0, 999 }, &slideshow), 999) << "unit 1 counts project samples";
    }

} // namespace
} // namespace vistrel
