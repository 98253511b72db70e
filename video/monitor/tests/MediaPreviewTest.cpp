/*
 * Checks how many frames a transition preview draws, at which positions, and what the preview
 * command does when no suitable object is selected. The first tests pass the result of
 * TransitionPreviewSteps, or a fixed count, to RunTransitionPreview, with a lambda in place of the
 * drawing that records its arguments or ends the loop. The last test goes through the video
 * service on a slideshow from the title fixture.
 */
#include "video/monitor/MediaPreview.h"

#include "engine/projects/ObjectRecords.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/services/VideoService.h"
#include "platform/ui/ScriptedRequesters.h"
#include "video/tests/TitleFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace vistrel::testing {
namespace {

struct StepsCase {
    const char* name;
    const char* file;
    int32_t frames;
};

// The expected count is one more than the steps, as both ends are drawn: 15 steps give frames 0 to
// 15, so 16. The file name is matched without regard to case or folder, but as a whole, so
// "mywave.vfx" gets the 26 of other plug-ins.
const StepsCase kStepsCases[] = {
    { "WaveUpperCase", "WAVE.VFX", 16 },
    { "WaveLowerCase", "wave.vfx", 16 },
    { "WaveInAFolder", "/home/user/Slides/Wave.Vfx", 16 },
    { "OtherPlugIn", "Swirl.vfx", 26 },
    { "WaveIsTheWholeName", "mywave.vfx", 26 },
};

class TransitionPreviewFrames : public ::testing::TestWithParam<StepsCase> {};

TEST_P(TransitionPreviewFrames, DummyModeDrawsPositionsZeroToN)
{
    int32_t const steps = TransitionPreviewSteps(GetParam().file, nullptr, 44100);
    std::vector<int32_t> frames;
    int32_t const drawn = RunTransitionPreview(steps, nullptr, [&](int32_t m, int32_t position) {
        frames.push_back(m);
        EXPECT_EQ(position, 0);
        return true;
    });
    EXPECT_EQ(drawn, GetParam().frames);
    // Stops the test on a wrong count, since front() and back() need a filled list.
    ASSERT_EQ(int32_t(frames.size()), GetParam().frames);
    EXPECT_EQ(frames.front(), 0);
    EXPECT_EQ(frames.back(), GetParam().frames - 1);
}

INSTANTIATE_TEST_SUITE_P(MediaPreview, TransitionPreviewFrames, ::testing::ValuesIn(kStepsCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TransitionPreview, ATwoSecondTransitionObjectDrawsFiftyOneFrames)
{
    PlayListEntry object {};
    // A start other than 0 shows that positions count from the object's start: 441000 + 50 * 1764
    // = 529200, its end.
    object.start = 441000;
    object.end = object.start + 2 * 44100;
    int32_t const steps = TransitionPreviewSteps("WAVE.VFX", &object, 44100);
    EXPECT_EQ(steps, 50);
    std::vector<int32_t> positions;
    int32_t const drawn = RunTransitionPreview(steps, &object, [&](int32_t, int32_t position) {
        positions.push_back(position);
        return true;
    });
    EXPECT_EQ(drawn, 51);
    // 88200 / 50 = 1764 samples a step.
    EXPECT_EQ(positions[1] - positions[0], 1764);
    EXPECT_EQ(positions.back(), object.end);
}

TEST(TransitionPreview, EscapeEndsTheLoopAfterTheCurrentFrame)
{
    // The frame whose callback returns false still counts: m = 0, 1 and 2 go on, m = 3 ends the
    // loop, so 4 are drawn.
    int32_t const drawn = RunTransitionPreview(25, nullptr, [](int32_t m, int32_t) { return m < 3; });
    EXPECT_EQ(drawn, 4);
}

class PreviewCommandTest : public TitleFixture {};

TEST_F(PreviewCommandTest, NothingSelectedShowsMessage2063)
{
    ui::ScriptedRequesters requesters;
    AddTitle(); // a title is not a picture, video or effect object
    Video().PreviewSelectedObject(m_show);
    // Must stop the test when nothing was shown, because the next lines read element 0.
    ASSERT_EQ(requesters.Shown().size(), 1u);
    EXPECT_EQ(requesters.Shown()[0].text, "There is no video or VFX object selected.");
    EXPECT_EQ(requesters.Shown()[0].helpId, 2063);
    EXPECT_EQ(PreviewObject(), nullptr);
}

} // namespace
} // namespace vistrel::testing
