/*
 * Feeds one click track to two trackers, the second with a project in place of a beat ring, and
 * checks that the markers left in that project match the first tracker's ring beat by beat.
 */
#include "tempo/BeatTracker.h"
#include "tempo/tests/TempoTestTools.h"

#include "engine/testing/WaveFileFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace vistrel {
namespace {

using BeatMarkerMode = testing::WaveFileTest;

/// Without a beat ring every beat becomes a "Beat" marker of the source's
/// project; a sensitivity of 30 gives the ring's threshold of 3500, so the
/// markers sit where the ring's beats do.
TEST_F(BeatMarkerMode, ClickTrackBeatsBecomeBeatMarkers)
{
    // Each round is 0.01 s of tone and 0.49 s of silence; the first and 19 repeats make 10 s, or
    // 441000 stereo frames.
    std::string const path = testing::MakeWithSox("click120.wav", "-n", "synth 0.01 sine 1000 pad 0 0.49 repeat 19");
    auto const frames = testing::ReadFrames16(path);
    ASSERT_EQ(frames.size(), size_t(2 * 441000));
    auto reference = std::make_unique<BeatTracker>();
    testing::FeedSource(*reference, frames, testing::FeedOptions {}, nullptr);
    ASSERT_EQ(reference->ringIndex, 19);

    ProjektInfo* project = MemoryProjekt(441000, 16, true);
    ASSERT_NE(project, nullptr);
    auto tracker = std::make_unique<BeatTracker>();
    InitBeatTracker(*tracker);
    tracker->sensitivity = 30;
    ResetBeatTracker(*tracker, 0);
    BeatSourceInfo source;
    source.srcLength = source.srcEnd = 441000;
    source.project = project;
    for (int32_t start = 0; start < 441000; start += 16000) {
        int32_t const count = std::min(16000, 441000 - start);
        // The null just before count stands where a beat ring would be passed. The loop makes 28
        // calls, the last with the remaining 9000 frames, and only the first has the start == 0
        // argument set.
        FeedBeatTracker(*tracker, nullptr, nullptr, frames.data() + 2 * start, nullptr, nullptr, nullptr, count,
            start, 0, source, 0, start == 0, 100);
    }

    std::vector<int32_t> markers;
    for (ListNode* node = FirstNode(&project->markers); node; node = NextNode(node)) {
        auto const* marker = reinterpret_cast<const PlayListEntry*>(node);
        EXPECT_STREQ(marker->name, "Beat");
        markers.push_back(marker->start);
    }
    ASSERT_EQ(markers.size(), 19u);
    for (int32_t k = 0; k < 19; ++k)
        EXPECT_EQ(markers[size_t(k)], reference->beatRing[k]) << k;
    // The beats went to the markers, so the ring index must not have moved.
    EXPECT_EQ(tracker->ringIndex, 0);
}

} // namespace
} // namespace vistrel
