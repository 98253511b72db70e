#include "tempo/BeatTracker.h"

#include "engine/core/KeepProcessing.h"
#include "tempo/tests/TempoTestTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace vistrel {
namespace {

using testing::FeedOptions;
using testing::FeedSource;
using testing::MakeWithSox;
using testing::ReadFrames16;

constexpr int32_t kBeatFrames = 22050;  // 120 BPM
/// The onset group starts at most two groups before the click, and the
/// zero-crossing walk goes back at most 250 frames from there.
constexpr int32_t kMostBeforeClick = 2 * 100 + 250 - 1;

/// A 10 s click track at 120 BPM made by sox: a 441-frame 1 kHz click at
/// every multiple of 22050 frames.
std::vector<int16_t> ClickTrack()
{
    std::string const path = MakeWithSox("click120.wav", "-n", "synth 0.01 sine 1000 pad 0 0.49 repeat 19");
    return path.empty() ? std::vector<int16_t>() : ReadFrames16(path);
}

/// The tracker after the whole click track fed in 16-bit blocks: what the
/// other ways of feeding it must match.
std::unique_ptr<BeatTracker> ReferenceTracker(const std::vector<int16_t>& frames)
{
    auto reference = std::make_unique<BeatTracker>();
    FeedSource(*reference, frames, FeedOptions {}, nullptr);
    return reference;
}

/// A tracker set up for a feed of one's own, from the first frame.
std::unique_ptr<BeatTracker> FreshTracker()
{
    auto tracker = std::make_unique<BeatTracker>();
    InitBeatTracker(*tracker);
    ResetBeatTracker(*tracker, 1);
    return tracker;
}

/// The whole 10 s click track as the feed's source.
BeatSourceInfo ClickTrackSource()
{
    BeatSourceInfo source;
    source.srcLength = source.srcEnd = 441000;
    return source;
}

/// How far `beat` lies before the next multiple of 22050 frames.
int32_t FramesBeforeClick(int32_t beat) { return (kBeatFrames - beat % kBeatFrames) % kBeatFrames; }

TEST(BeatTracker, ClickTrackBeatsLieJustBeforeEachClick)
{
    auto const frames = ClickTrack();
    ASSERT_EQ(frames.size(), size_t(2 * 441000));
    auto tracker = std::make_unique<BeatTracker>();
    std::vector<int32_t> beats;
    FeedSource(*tracker, frames, FeedOptions {}, &beats);

    // The click at frame 0 comes before the first block can take a beat.
    ASSERT_EQ(beats.size(), 19u);
    for (size_t k = 0; k < beats.size(); ++k) {
        int32_t const click = int32_t(k + 1) * kBeatFrames;
        EXPECT_LE(beats[k], click) << k;
        EXPECT_GE(beats[k], click - kMostBeforeClick) << k;
        EXPECT_EQ(tracker->beatRing[k], beats[k]);
    }
    EXPECT_EQ(tracker->ringIndex, 19);
    EXPECT_EQ(tracker->firstBeat, beats[0]);
    EXPECT_TRUE(CheckBeatListPlausible(*tracker, tracker->externalList));
    // Loud, and each window after the onset holds part of a 1 kHz click.
    for (int32_t k = 0; k < 19; ++k) {
        EXPECT_GT(tracker->beatLoudness[k], 0) << k;
        EXPECT_GE(tracker->beatClass[k], 1) << k;
    }
}

TEST(BeatTracker, FirstBeatModePutsTheFirstBeatAt460)
{
    auto const frames = ClickTrack();
    ASSERT_FALSE(frames.empty());
    auto tracker = std::make_unique<BeatTracker>();
    FeedOptions options;
    options.firstBeatMode = 0;
    std::vector<int32_t> beats;
    FeedSource(*tracker, frames, options, &beats);
    ASSERT_EQ(beats.size(), 20u);
    EXPECT_EQ(beats[0], 460);
    EXPECT_EQ(tracker->firstBeat, 460);
    for (size_t k = 1; k < beats.size(); ++k)
        EXPECT_LE(FramesBeforeClick(beats[k]), kMostBeforeClick) << k;
}

TEST(BeatTracker, SilentFileGivesNoBeat)
{
    std::string const path = MakeWithSox("silence.wav", "-n", "trim 0 10");
    auto const frames = ReadFrames16(path);
    ASSERT_EQ(frames.size(), size_t(2 * 441000));
    auto tracker = std::make_unique<BeatTracker>();
    std::vector<int32_t> beats;
    FeedSource(*tracker, frames, FeedOptions {}, &beats);
    EXPECT_TRUE(beats.empty());
    EXPECT_EQ(tracker->ringIndex, 0);
    EXPECT_EQ(tracker->blocksDone, 441);
    EXPECT_FALSE(CheckBeatListPlausible(*tracker, tracker->externalList));
}

TEST(BeatTracker, FeedsEndingInsideABlockGiveTheSameBeats)
{
    auto const frames = ClickTrack();
    ASSERT_FALSE(frames.empty());
    auto whole = std::make_unique<BeatTracker>();
    std::vector<int32_t> wholeBeats;
    FeedSource(*whole, frames, FeedOptions {}, &wholeBeats);

    auto pieces = std::make_unique<BeatTracker>();
    FeedOptions options;
    options.blockFrames = 16001;  // every call but the first ends inside a block
    std::vector<int32_t> pieceBeats;
    FeedSource(*pieces, frames, options, &pieceBeats);
    EXPECT_EQ(pieceBeats, wholeBeats);
}

/// Float frames with the previous block beside them, as the BPM Finder
/// feeds them, give the beats of the 16-bit feed.
TEST(BeatTracker, FloatBlocksWithThePreviousBlockMatchShortFrames)
{
    auto const frames = ClickTrack();
    ASSERT_FALSE(frames.empty());
    auto const reference = ReferenceTracker(frames);

    auto tracker = FreshTracker();
    BeatSourceInfo const source = ClickTrackSource();
    constexpr int32_t kBlock = 16000;
    std::vector<float> current(2 * kBlock), previous(2 * kBlock);
    for (int32_t start = 0; start < 441000; start += kBlock) {
        int32_t const count = std::min(kBlock, 441000 - start);
        std::swap(current, previous);
        for (int32_t i = 0; i < 2 * count; ++i)
            current[size_t(i)] = frames[size_t(2 * start + i)];
        FeedBeatTracker(*tracker, current.data(), previous.data(), nullptr, nullptr, nullptr, tracker->beatRing,
            count, start, 0, source, 0, start == 0, 100);
    }
    EXPECT_EQ(tracker->ringIndex, reference->ringIndex);
    for (int32_t k = 0; k < kBeatRingSize; ++k) {
        EXPECT_EQ(tracker->beatRing[k], reference->beatRing[k]) << k;
        EXPECT_EQ(tracker->beatLoudness[k], reference->beatLoudness[k]) << k;
    }
}

/// A cleared KeepProcessing flag stops a feed at once; the same call again
/// once the flag is set continues where it stopped and finds the same beats.
TEST(BeatTracker, ClearedKeepProcessingStopsTheFeed)
{
    auto const frames = ClickTrack();
    ASSERT_FALSE(frames.empty());
    auto const reference = ReferenceTracker(frames);

    auto tracker = FreshTracker();
    BeatSourceInfo const source = ClickTrackSource();
    for (int32_t start = 0; start < 441000; start += 16000) {
        int32_t const count = std::min(16000, 441000 - start);
        if (start == 160000) {
            KeepProcessing = 0;
            FeedBeatTracker(*tracker, nullptr, nullptr, frames.data() + 2 * start, nullptr, nullptr, tracker->beatRing,
                count, start, 0, source, 0, 0, 100);
            KeepProcessing = 1;
            EXPECT_EQ(tracker->position, start);
        }
        FeedBeatTracker(*tracker, nullptr, nullptr, frames.data() + 2 * start, nullptr, nullptr, tracker->beatRing,
            count, start, 0, source, 0, start == 0, 100);
    }
    EXPECT_EQ(tracker->ringIndex, reference->ringIndex);
    for (int32_t k = 0; k < kBeatRingSize; ++k)
        EXPECT_EQ(tracker->beatRing[k], reference->beatRing[k]) << k;
}

/// Float calls of 21950 frames end inside a block; the tracker keeps each
/// call's frames as the previous ones, and the walks before the clicks at
/// 22050, 44100, 66150 and 88200 cross into them.
TEST(BeatTracker, FloatCallsEndingInsideABlockKeepTheirFramesForTheWalk)
{
    auto const frames = ClickTrack();
    ASSERT_FALSE(frames.empty());
    auto const reference = ReferenceTracker(frames);

    auto tracker = FreshTracker();
    BeatSourceInfo const source = ClickTrackSource();
    constexpr int32_t kCall = 21950;
    std::vector<float> current(2 * kCall), previous(2 * kCall);
    for (int32_t start = 0; start + kCall <= 441000; start += kCall) {
        for (int32_t i = 0; i < 2 * kCall; ++i)
            current[size_t(i)] = frames[size_t(2 * start + i)];
        FeedBeatTracker(*tracker, current.data(), previous.data(), nullptr, nullptr, nullptr, tracker->beatRing,
            kCall, start, 0, source, 0, start == 0, 100);
    }
    for (int32_t k = 0; k < 19; ++k)
        EXPECT_EQ(tracker->beatRing[k], reference->beatRing[k]) << k;
}

/// A fetch ring far shorter than the source wraps many times under the
/// tracker's cursor; the walk may go back 450 frames there.
TEST(BeatTracker, RingCursorWrapsAndFindsTheClicks)
{
    auto const frames = ClickTrack();
    ASSERT_FALSE(frames.empty());
    constexpr int32_t kCapacity = 5000;
    std::vector<float> storage(2 * kCapacity);
    FetchRingStorage ring;
    ring.storageFloat = storage.data();
    ring.capacity = kCapacity;
    float* writeCursor = storage.data();
    float* readCursor = storage.data();

    auto tracker = FreshTracker();
    BeatSourceInfo const source = ClickTrackSource();
    constexpr int32_t kBlock = 2048;
    for (int32_t start = 0; start < 441000; start += kBlock) {
        int32_t const count = std::min(kBlock, 441000 - start);
        for (int32_t i = 0; i < count; ++i) {
            writeCursor[0] = float(frames[size_t(2 * (start + i))]) / 32768.0f;
            writeCursor[1] = float(frames[size_t(2 * (start + i) + 1)]) / 32768.0f;
            writeCursor = WrapRingReadFloat(writeCursor + 2, ring);
        }
        FeedBeatTracker(*tracker, nullptr, nullptr, nullptr, nullptr, &readCursor, tracker->beatRing, count, start, 0,
            source, 0, start == 0, 100, &ring);
        ASSERT_EQ(readCursor, writeCursor) << start;
    }
    ASSERT_EQ(tracker->ringIndex, 19);
    for (int32_t k = 0; k < 19; ++k) {
        int32_t const click = (k + 1) * kBeatFrames;
        EXPECT_LE(tracker->beatRing[k], click) << k;
        EXPECT_GE(tracker->beatRing[k], click - (2 * 100 + 450 - 1)) << k;
        EXPECT_EQ(tracker->beatClass[k], 0) << "no block to measure in";
    }
}

TEST(BeatTracker, RingCursorsWrapAtBothEnds)
{
    std::vector<int16_t> storage16(20);
    std::vector<float> storageFloat(20);
    FetchRingStorage ring { storage16.data(), storageFloat.data(), 10 };
    EXPECT_EQ(WrapRingRead16(storage16.data() + 20, ring), storage16.data());
    EXPECT_EQ(WrapRingRead16(storage16.data() + 18, ring), storage16.data() + 18);
    EXPECT_EQ(WrapRingReadFloat(storageFloat.data() + 20, ring), storageFloat.data());
    EXPECT_EQ(WrapRingBack16(storage16.data() - 2, ring), storage16.data() + 18);
    EXPECT_EQ(WrapRingBackFloat(storageFloat.data() - 2, ring), storageFloat.data() + 18);
    EXPECT_EQ(WrapRingBackFloat(storageFloat.data(), ring), storageFloat.data());
}

struct PlausibilityCase {
    const char* name;
    std::vector<int32_t> gaps;
    bool plausible;
};

TEST(BeatTracker, BeatListPlausibility)
{
    auto repeat = [](int32_t gap, int count) { return std::vector<int32_t>(size_t(count), gap); };
    auto join = [](std::vector<int32_t> a, const std::vector<int32_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    PlausibilityCase const cases[] = {
        { "beats every 20000 frames", repeat(20000, 30), true },
        { "a gap of 40000", join(repeat(20000, 5), { 40000, 20000 }), false },
        { "a gap of exactly 39000", join(repeat(20000, 5), { 39000 }), true },
        { "51 gaps below 3000", join({ 20000 }, repeat(2999, 51)), false },
        { "50 gaps below 3000", join({ 20000 }, repeat(2999, 50)), true },
        { "gaps of exactly 3000 are not short", repeat(3000, 60), true },
        { "4 gaps above 30000", repeat(30001, 4), false },
        { "3 gaps above 30000", repeat(30001, 3), true },
        { "gaps of exactly 30000 are not long", repeat(30000, 10), true },
        { "a single beat", { 20000 }, false },
        { "no beat", {}, false },
    };
    auto tracker = std::make_unique<BeatTracker>();
    InitBeatTracker(*tracker);
    for (auto const& c : cases) {
        std::vector<int32_t> list;
        int32_t position = 0;
        for (int32_t gap : c.gaps)
            list.push_back(position += gap);
        list.push_back(0);
        EXPECT_EQ(CheckBeatListPlausible(*tracker, list.data()), c.plausible) << c.name;
    }
}

} // namespace
} // namespace vistrel
