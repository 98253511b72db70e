/*
 * Checks the size computed for a wave project and the question that appears when a drive has too
 * little room for it. The tests set the free space themselves instead of measuring a drive, and
 * queue the requester's answer before the call that shows it. The set value holds until TearDown
 * withdraws it, so it cannot reach the next test.
 */
#include "editing/DiskSpace.h"

#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Projects.h"
#include "engine/samples/SampleInfo.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

    class DiskSpaceTest : public ::testing::Test {
    protected:
        void TearDown() override { SetDriveFreeBytesForTests(std::nullopt); }
        ui::ScriptedRequesters requesters;
    };

    TEST_F(DiskSpaceTest, TheExactNeedPassesAndOneByteLessAsks)
    {
        // A 16-bit stereo file-backed project of 2 tracks and 1000000
        // samples with a wave header.
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.kind = kProjektWave;
        info.bits = 16;
        info.tracks = 2;
        info.length = 1000000;
        info.sampleFlags = kSampleStereo | kSampleInFile | kSampleWaveHeader;
        info.folder = "/tmp/";
        ProjektInfo existing {};
        // The samples take 2 bytes x 2 channels x 1000000 x 2 tracks = 8000000 bytes; the other
        // terms bring the need to 8062616, the number looked for in the message.
        const int64_t need = 2 * 2 * 1000000 * 2 + 62500 + 36 + 80;
        EXPECT_EQ(WaveProjektByteSize(2, 2, 1000000, info.sampleFlags, true), need);

        // A reserve of 1000 bytes has to remain: 8063616 free bytes pass, 8063615 ask.
        SetDriveFreeBytesForTests(need + 1000);
        EXPECT_EQ(CheckDiskSpace(&existing, info), 1);
        EXPECT_TRUE(requesters.Shown().empty());

        SetDriveFreeBytesForTests(need + 999);
        requesters.QueueChoiceAnswer(1); // "Cancel"
        EXPECT_EQ(CheckDiskSpace(&existing, info), 0);
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_NE(requesters.Shown()[0].text.find("8.062.616"), std::string::npos) << requesters.Shown()[0].text;
        requesters.QueueChoiceAnswer(0); // "Continue"
        EXPECT_EQ(CheckDiskSpace(&existing, info), 1);
    }

    TEST_F(DiskSpaceTest, ProjectsAbove2GiBAreMeasuredWithoutOverflow)
    {
        // 3 GiB of 16-bit stereo samples in memory.
        const int64_t length = int64_t(3) << 28;
        // 805306368 samples of 4 bytes make 3221225472 bytes, more than 32 signed bits hold, so
        // the shifts start from int64_t.
        EXPECT_EQ(WaveProjektByteSize(2, 1, length, kSampleStereo, false), int64_t(3) << 30);
        SetDriveFreeBytesForTests(int64_t(2) << 30);
        requesters.QueueChoiceAnswer(1);
        EXPECT_FALSE(ConfirmDiskSpace("/tmp", int64_t(3) << 30));
        EXPECT_EQ(requesters.Shown().size(), 1u);
    }

    TEST_F(DiskSpaceTest, AnUnreadableDriveAlwaysAsks)
    {
        SetDriveFreeBytesForTests(-1);
        requesters.QueueChoiceAnswer(1);
        EXPECT_FALSE(ConfirmDiskSpace("/tmp", 0));
    }

} // namespace
} // namespace vistrel
