/*
 * Checks how an object's start, end, source range and loop range are worked out from its
 * unstretched positions, its speed and the frame grid. The fixture builds a one-track slideshow
 * and a loose object whose source is a plain record with no sound data behind it. A test sets the
 * unstretched positions and the speed, runs a fit, then compares whole sample numbers. Frame rate
 * and mouse mode are program-wide, so the fixture puts them back afterwards.
 */
#include "editing/ObjectFitting.h"

#include "editing/EditingServices.h"
#include "editing/ObjectDrag.h"
#include "engine/core/EngineState.h"
#include "engine/core/SmallHelpers.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/VideoService.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

    // 48 kHz at 25 frames per second: one frame of the time grid is 1920
    // samples.
    constexpr int32_t kFrame = 1920;

    // Holds a project at 48 kHz with time format 3, which puts positions on the frame grid, and an
    // object starting at sample 19200. The source is 1000000 samples long, so it only runs out in
    // tests that shorten it.
    class EntrySpeedTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_EQ(InitEngine(), 1);
            RegisterEditingServices();
            m_savedFrameRate = Video().ProgramFrameRate();
            m_savedMouseMode = MouseMode();
            Video().SetProgramFrameRate(25.0);
            NewProjektInfo info;
            InitNewProjektInfo(&info);
            info.name = "Speed.DSQ";
            info.tracks = 1;
            project = CreateProjekt(&info, 0);
            ASSERT_NE(project, nullptr);
            project->rate = 48000;
            project->timeFormat = 3;
            object = CreatePlayListEntry(__FILE__, __LINE__, false);
            ASSERT_NE(object, nullptr);
            source.channels = 1;
            source.length = 1000000;
            object->sourceTrack = &source;
            object->start = 10 * kFrame;
        }
        void TearDown() override
        {
            // The source is a member of this fixture, and one test points sourceProjekt at a local
            // that is gone by now. Both pointers are cleared before the object is released, and
            // the object goes before its project and the engine.
            if (object) {
                object->sourceTrack = nullptr;
                object->sourceProjekt = nullptr;
                FreePlayListEntry(object);
            }
            DeleteProjekt(project);
            ExitEngine();
            Video().SetProgramFrameRate(m_savedFrameRate);
            MouseMode() = m_savedMouseMode;
        }
        // Sets only the inputs of a fit. sourceStart, sourceEnd and the loop positions stay stale
        // until ApplyEntrySpeed derives them.
        void Unstretched(int32_t sourceStart, int32_t sourceEnd, int32_t loopStart = 0, int32_t loopEnd = 0)
        {
            object->unstretchedSourceStart = sourceStart;
            object->unstretchedSourceEnd = sourceEnd;
            object->unstretchedLoopStart = loopStart;
            object->unstretchedLoopEnd = loopEnd;
        }

        ProjektInfo* project = nullptr;
        PlayListEntry* object = nullptr;
        SampleInfo source {};

    private:
        double m_savedFrameRate = 0.0;
        int32_t m_savedMouseMode = 0;
    };

    TEST_F(EntrySpeedTest, OutsideTheFrameGridPositionsAreTheUnstretchedOnesOverTheSpeed)
    {
        // Time format 1 switches the frame grid off, so nothing here is rounded to 1920.
        project->timeFormat = 1;
        // The speed reading back as 1.5 is enough, because SetEntrySpeed can return false and
        // still be usable, as the 1.25 case further down shows.
        ASSERT_TRUE(SetEntrySpeed(object, 1.5) || GetEntrySpeed(object) == 1.5);
        Unstretched(3000, 9001, 3001, 6000);
        ApplyEntrySpeed(project, object, true);
        EXPECT_EQ(object->sourceStart, 2000);
        EXPECT_EQ(object->sourceEnd, 6000) << "9001 / 1.5 truncated";
        EXPECT_EQ(object->loopStart, 2000);
        EXPECT_EQ(object->loopEnd, 4000);
        // The end is start - source start + source end: 19200 - 2000 + 6000 = 23200.
        EXPECT_EQ(object->end, 10 * kFrame - 2000 + 6000);
    }

    TEST_F(EntrySpeedTest, AtSpeedOneOnTheGridTheEndAndSourceStartKeepToFrames)
    {
        // The end lands one sample past a frame and moves onto it; the source
        // start moves so that start - source start is whole frames.
        Unstretched(1000, 1000 + 5 * kFrame + 1, 7, 70);
        // The raw end is 19200 + 9601 = 28801 and snaps to 28800. The lead of 19200 - 1000 = 18200
        // samples is about 9.5 frames and becomes 9, so the source start is 19200 - 17280 = 1920.
        ApplyEntrySpeed(project, object, true);
        EXPECT_EQ(object->end, 15 * kFrame);
        EXPECT_EQ(object->sourceStart, kFrame) << "10 frames - 9 frames of lead";
        EXPECT_EQ(object->sourceEnd, kFrame + 5 * kFrame);
        EXPECT_EQ(object->loopStart, 7);
        EXPECT_EQ(object->loopEnd, 70);
        EXPECT_EQ(object->flags3 & kEntryEndAtSourceEnd, 0u);
    }

    TEST_F(EntrySpeedTest, AtSpeedOneAnObjectThatPlaysToTheSourcesEndStopsThere)
    {
        int32_t const sourceEnd = 1000 + 5 * kFrame + 1;
        // The source is made exactly as long as the range, which is what separates this case from
        // the one before it. The source end stays at 10601 and the object ends at 27881, off the
        // grid.
        source.length = sourceEnd;
        Unstretched(1000, sourceEnd);
        ApplyEntrySpeed(project, object, true);
        EXPECT_EQ(object->sourceStart, kFrame);
        EXPECT_EQ(object->sourceEnd, sourceEnd) << "kept at the source's end";
        EXPECT_EQ(object->end, 10 * kFrame + sourceEnd - kFrame);
        EXPECT_EQ(object->flags3 & kEntryEndAtSourceEnd, 0u) << "the mark lasts only for the fit";
    }

    TEST_F(EntrySpeedTest, TheEndSnapsOnlyWhereTheSpeedLimitsAllowIt)
    {
        // Speed 1.25 and 100,000,000 unstretched samples: the limits allow an
        // end between start + 79,999,936 and start + 80,000,064.
        ASSERT_FALSE(SetEntrySpeed(object, 1.25));
        Unstretched(0, 100000000);
        struct Case {
            int32_t start;
            int32_t expected;
        };
        // Both raw ends are start + 80000000, and the nearest frame is 80000640 for both. From 600
        // the limit is 80000664, so the end snaps. From 300 it is 80000364, so the end stays at
        // 80000300.
        for (Case c : { Case { 600, 80000640 }, Case { 300, 80000300 } }) {
            object->start = c.start;
            EXPECT_EQ(SnapEntryEnd(project, object, 0), c.expected) << c.start;
        }
        // -1 takes the object's own end; speed 1 never snaps.
        object->start = 600;
        object->end = 80000600;
        EXPECT_EQ(SnapEntryEnd(project, object, -1), 80000640);
        SetEntrySpeed(object, 1.0);
        EXPECT_EQ(SnapEntryEnd(project, object, -1), 80000600);
        EXPECT_EQ(SnapEntryEnd(nullptr, object, -1), 0);
    }

    TEST_F(EntrySpeedTest, ASourceThatRunsOutLowersTheSpeedOrStepsTheEndBack)
    {
        // A stretching object, by its own flag or in the stretch mouse mode
        // (Alt+4, command 485): the fit leaves the source end past the
        // source's end, and the speed is lowered instead.
        struct Case {
            const char* what;
            uint32_t flags;
            int32_t mouseMode;
        };
        for (Case c : { Case { "own stretch", kEntryOwnStretch, int32_t(MouseModeFromCommand(482)) },
                 Case { "stretch mouse mode", 0, int32_t(MouseModeFromCommand(485)) } }) {
            object->flags = c.flags;
            MouseMode() = c.mouseMode;
            // Set anew in each round, since the fit lowers it. 20000 / 1.999999 is 10000.005,
            // which truncates to the 10000 expected below.
            SetEntrySpeed(object, 2.0);
            source.length = 10000;
            Unstretched(0, 20000, 100, 200);
            ApplyEntrySpeed(project, object, true);
            // The float comparison allows 4 units in the last place, about 0.0000005 here, so an
            // unchanged speed of 2.0 would still fail.
            EXPECT_FLOAT_EQ(float(GetEntrySpeed(object)), float(2.0 - 0.000001)) << c.what;
            EXPECT_EQ(object->sourceEnd, 10000) << c.what;
            EXPECT_EQ(object->loopStart, int32_t(100 / GetEntrySpeed(object))) << c.what;
        }
        object->flags = kEntryOwnStretch;
        MouseMode() = int32_t(MouseModeFromCommand(482));

        // An audio source at the least speed: the end steps back instead.
        ProjektInfo audio {};
        audio.sampleFlags = kSampleInMemory;
        object->sourceProjekt = &audio;
        SetEntrySpeed(object, 0.5);
        source.length = 500;
        // 600 samples at speed 0.5 would need 1200. The source has 500, which last 1000 at that
        // speed, and both ends settle there while the speed stays.
        Unstretched(0, 600);
        ApplyEntrySpeed(project, object, true);
        EXPECT_EQ(GetEntrySpeed(object), 0.5);
        EXPECT_EQ(object->sourceEnd, 1000);
        EXPECT_EQ(object->end, 10 * kFrame + 1000);
    }

    TEST_F(EntrySpeedTest, FitMovesTheSourceStartOnlyForUnstretchedOrNonVideoSources)
    {
        struct Case {
            int32_t flags;
            double speed;
            int32_t sourceStart;
        };
        for (Case c : { Case { 0, 1.5, kFrame }, Case { kSampleVideo, 1.0, kFrame }, Case { kSampleVideo, 1.5, 1000 } }) {
            source.sampleFlags = c.flags;
            SetEntrySpeed(object, c.speed);
            object->flags |= kEntryLoop;
            object->sourceStart = 1000;
            // The length of 500 is less than a frame and must survive the fit: the source end
            // always follows the source start by 500, whether that start moved to 1920 or stayed
            // at 1000.
            object->end = object->start + 500;
            FitObjectToSource(project, object);
            EXPECT_EQ(object->sourceStart, c.sourceStart) << c.flags << " " << c.speed;
            EXPECT_EQ(object->sourceEnd, c.sourceStart + 500);
        }
    }

} // namespace
} // namespace vistrel
