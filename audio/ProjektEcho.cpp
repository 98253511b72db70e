// The feedback echo and the five-tap reverb of a wave project, in place:
// the track itself is the delay line, so a write ahead of the read position
// is read again later and the echoes repeat.

#include "audio/DestructiveProcessing.h"
#include "audio/TrackPasses.h"

#include "engine/core/KeepProcessing.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Overview.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"
#include "engine/wave/SoundImport.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vistrel {

namespace {

    // One room size of the reverb. The base delay is in milliseconds; spacing and gainScale are
    // percentages that ComputeReverbTaps and ReverbTrack apply to the shared tap tables below.
    struct ReverbSize {
        int32_t baseDelayMs;
        int32_t spacing; ///< percent
        int32_t gainScale; ///< percent
    };
    constexpr ReverbSize kReverbSizes[3] = { { 50, 50, 60 }, { 100, 150, 70 }, { 150, 200, 80 } };
    // Tap gains in 65536ths, before gainScale. For size 0 the first tap is 30000 * 60 / 100 =
    // 18000, so a sample of 10000 adds 10000 * 18000 >> 16 = 2746. The products stay within 32
    // bits.
    constexpr int32_t kReverbGains[5] = { 30000, -25000, 16000, -9000, 7000 };
    // Multiples of the base delay, scaled by the spacing percentage. The first entry is not used,
    // because tap 0 takes the base delay as it is.
    constexpr double kReverbSpacings[5] = { 0.0, 1.5, 1.9, 2.4, 3.3 };
    constexpr int64_t kReverbUnwritten = 10; // samples at the range's end that are never written

    // Adds `add(x, i)` of every source sample [from, from + count) to the
    // sample `delay` further on, clipped, in blocks no longer than the
    // delay, so that every block reads what the earlier blocks wrote.
    template <typename Add>
    bool DelayPass(VPointer* in, VPointer* out, int64_t from, int64_t count, int64_t delay, const SampleInfo& track,
        std::vector<int16_t>& x, std::vector<int16_t>& y, Add add)
    {
        // With a delay of 3, samples 0 to 2 are added to 3 to 5 first, and only then are 3 to 5,
        // echo included, added to 6 to 8. A longer block would read samples before their echo had
        // arrived. A delay of 0 would give an empty block and an endless loop, so it falls back to
        // kPassBlock.
        int64_t const block = delay > 0 ? std::min(kPassBlock, delay) : kPassBlock;
        for (int64_t done = 0; done < count;) {
            if (!KeepGoing())
                return false;
            int64_t const n = std::min(block, count - done);
            int64_t const at = from + done;
            if (!MovePointer(in, at) || ReadShortSamples(in, x.data(), n) != n)
                return false;
            // Reading moves the pointer on by n samples, so it is put back before the sums are
            // written over the same place.
            if (!MovePointer(out, at + delay) || ReadShortSamples(out, y.data(), n) != n
                || !MovePointer(out, at + delay))
                return false;
            // The sum is formed in 32 bits and clipped to the track's own range before it is
            // narrowed, so loud passages flatten instead of wrapping round.
            for (int64_t i = 0; i < n; ++i)
                y[size_t(i)] = int16_t(std::clamp(int32_t(y[size_t(i)]) + add(int32_t(x[size_t(i)])),
                    track.minValue, track.maxValue));
            if (WriteShortSamples(out, y.data(), n) != n)
                return false;
            done += n;
        }
        return true;
    }

    // Adds level percent of the track to itself delayFrames later. With a delay of a quarter of
    // the length and a level of 50, a click at the start returns at 50, 25 and 12.5 percent, since
    // each echo feeds the next.
    void EchoTrack(SampleInfo* track, int64_t frames, int64_t delayFrames, int32_t level, int32_t index, int32_t total)
    {
        int const channels = TrackChannels(*track);
        int64_t const delay = delayFrames * channels;
        // Source samples stop one delay before the end, so the last target stays inside both the
        // project and the track. For 100000 stereo frames and a delay of 25000 frames this is
        // 150000 samples.
        int64_t const count = std::min((frames - delayFrames) * channels, track->length - delay);
        if (count <= 0)
            return;
        VPointer* in = CreateSamplePointer(track, 0, kPointerRead, __FILE__, __LINE__);
        // This pointer needs read access as well, because the echo is added to what is already
        // there.
        VPointer* out = in ? CreateSamplePointer(track, delay, kPointerRead | kPointerWrite, __FILE__, __LINE__) : nullptr;
        if (in && out) {
            StartPointerProgress(in, 0, count, kTextCalculatingEcho, index, total);
            std::vector<int16_t> x(size_t(std::min(count, kPassBlock)));
            std::vector<int16_t> y(x.size());
            DelayPass(in, out, 0, count, delay, *track, x, y, [=](int32_t v) { return level * v / 100; });
        }
        DeleteVPointer(out, __FILE__, __LINE__);
        DeleteVPointer(in, __FILE__, __LINE__);
    }

    // Applies the five taps to one 16-bit track; other widths are left alone. Delays and count are
    // in samples, with the channels already multiplied in.
    void ReverbTrack(SampleInfo* track, int64_t count, const ReverbTaps& taps, int32_t gainScale, int32_t index,
        int32_t total)
    {
        if (track->memBytesPerSample != 2)
            return;
        // One tap longer than the track is enough to leave the whole track unchanged, with a
        // message.
        for (int64_t delay : taps.delay)
            if (delay > track->length) {
                MessageBoxId(kMessageRangeShorterThanDelay, 0);
                return;
            }
        int64_t const last = count - kReverbUnwritten; // N: reads and writes stay below it
        if (last <= 0)
            return;
        VPointer* in = CreateSamplePointer(track, 0, kPointerRead, __FILE__, __LINE__);
        VPointer* out = in ? CreateSamplePointer(track, 0, kPointerRead | kPointerWrite, __FILE__, __LINE__) : nullptr;
        if (in && out) {
            StartPointerProgress(in, 0, last, kTextCalculatingReverb, index, total);
            // The block is the shortest positive delay, at most kPassBlock. No tap with a positive
            // delay then writes into the block being read, so those taps work from the same input.
            // Zero delays are left out because a block of 0 would never advance the loop.
            int64_t shortest = kPassBlock;
            for (int64_t delay : taps.delay)
                if (delay > 0)
                    shortest = std::min(shortest, delay);
            std::vector<int16_t> x(static_cast<size_t>(shortest));
            std::vector<int16_t> y(x.size());
            // Block by block of the read position, each tap adds its share
            // of the block to the samples its delay further on, so a block
            // reads what the taps of the earlier blocks wrote into it.
            bool going = true;
            for (int64_t done = 0; going && done < last; done += shortest) {
                int64_t const n = std::min(shortest, last - done);
                for (int j = 0; going && j < 5; ++j) {
                    // Cuts the block where its target would pass the end. With last 10000, a delay
                    // of 3000 and done at 6500, only 500 samples remain; longer taps run out
                    // earlier and are skipped while shorter ones go on.
                    int64_t const writable = std::min(n, last - taps.delay[j] - done);
                    if (writable <= 0)
                        continue;
                    int32_t const gain = taps.gain[j] * gainScale / 100;
                    // A false result, from a cancel or a failed read or write, ends both loops;
                    // what is written by then stays in the track.
                    going = DelayPass(in, out, done, writable, taps.delay[j], *track, x, y,
                        [=](int32_t v) { return (v * gain) >> 16; });
                }
            }
        }
        DeleteVPointer(out, __FILE__, __LINE__);
        DeleteVPointer(in, __FILE__, __LINE__);
    }

} // namespace

// Echoes every 8-bit and 16-bit track, with a delay of one divisor-th of the project length.
void EchoProjekt(ProjektInfo* project, int32_t divisor, int32_t level)
{
    if (!project || divisor <= 0)
        return;
    int64_t const length = project->length;
    int64_t const delay = length / divisor;
    // A divisor of 1 makes the delay as long as the project, and an empty project gives 0 for
    // both; either ends here with the message.
    if (delay >= length) {
        MessageBoxId(kMessageRangeShorterThanDelay, 0);
        return;
    }
    KeepProcessing = 1;
    int32_t index = 0;
    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node), ++index) {
        SampleInfo* track = AsTrack(node);
        if (track->memBytesPerSample == 1 || track->memBytesPerSample == 2)
            EchoTrack(track, length, delay, level, index, project->trackCount);
    }
    // The first delay frames are never written, so their peaks still hold and only the rest is
    // rebuilt.
    BuildProjektPeaks(project, delay, length - delay);
    FinishProcess(project, kAfterSave);
}

// Turns a room size into five delays in samples with their gains. At 44100 Hz, 50 ms and spacing
// 50, the base is 2205 frames and tap 1 is 2205 * 0.5 * 1.5, cut to 1653. Tap 1 is thus shorter
// than tap 0, so the delays must not be taken as sorted.
ReverbTaps ComputeReverbTaps(int32_t baseDelayMs, int32_t rate, int32_t spacing, int32_t channels)
{
    ReverbTaps taps {};
    auto const base = int64_t(int64_t(rate) * baseDelayMs / 1000);
    for (int j = 0; j < 5; ++j) {
        int64_t const frames = j == 0 ? base : int64_t(std::trunc(double(base) * spacing * kReverbSpacings[j] / 100.0));
        taps.delay[j] = frames * std::max(channels, 1);
        taps.gain[j] = kReverbGains[j];
    }
    return taps;
}

// Size is an index into kReverbSizes, from 0 to 2; other values do nothing.
void ReverbProjekt(ProjektInfo* project, int32_t size)
{
    if (!project || project->length <= 0 || size < 0 || size > 2)
        return;
    ReverbSize const& s = kReverbSizes[size];
    KeepProcessing = 1;
    int32_t index = 0;
    for (ListNode* node = FirstNode(&project->tracks); node; node = NextNode(node), ++index) {
        SampleInfo* track = AsTrack(node);
        // Computed for each track, because the delays in samples depend on its channel count.
        ReverbTaps const taps = ComputeReverbTaps(s.baseDelayMs, project->rate, s.spacing, TrackChannels(*track));
        ReverbTrack(track, ProjektSamples(*project, *track), taps, s.gainScale, index, project->trackCount);
    }
    BuildProjektPeaks(project, 0, project->length);
    FinishProcess(project, 0);
}

} // namespace vistrel
