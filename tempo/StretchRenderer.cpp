/*
 * Builds a stretched block by placing slices of source audio on an output time line and summing
 * them. RenderStretchBlock lets one of two schedulers add the slices that start inside the block,
 * cut from beat to beat or as overlapping grains, then mixes and moves outPos on. Both schedulers
 * keep their place in nextOut and nextSrc between blocks, and firstBlock sets these anew after a
 * restart. A slice is read, faded and, if needed, resampled once when made, then waits in the slot
 * table until the mixer has passed its end.
 */
#include "tempo/StretchRenderer.h"

#include "Dsp/FftPrimitives.h"
#include "engine/core/Memory.h"
#include "tempo/FetchRing.h"
#include "tempo/StretchCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vistrel {

namespace {

    constexpr int32_t kMaxSliceRequest = 1000000;
    constexpr int32_t kMaxSliceFrames = 300000;
    constexpr int32_t kMaxGrainsPerBlock = 200;
    constexpr int32_t kMaxMisses = 10;
    constexpr int32_t kPlainPieceStride = 1000;
    constexpr int32_t kGrainReach = 6000;
    constexpr int32_t kUnitPiece = 2000;
    constexpr int32_t kUnitStride = 1100;
    constexpr int32_t kSliceFadeIn = 25;
    constexpr int32_t kSliceFadeOut = 600;
    constexpr int32_t kMaxFftFrames = 65536;
    constexpr int32_t kMaxPeaks = 100;

    int32_t FreeSlot(const StretchCore* core)
    {
        for (int32_t i = 0; i < kStretchSlots; ++i)
            if (!core->slices[i].samplesFloat)
                return i;
        return -1;
    }

    // Where a fade-out and the next slice's fade-in have the same length and overlap, as with
    // grains, the gains add up to one: frame 225 of 900 gets 0.75 from one and 0.25 from the
    // other. Where both fades meet within a short slice, the gains multiply.
    void ApplyFades(StretchSlice& s)
    {
        float* v = s.samplesFloat;
        for (int32_t k = 0; k < s.fadeInLength; ++k) {
            float const g = float(k) / float(s.fadeInLength);
            v[2 * k] *= g;
            v[2 * k + 1] *= g;
        }
        for (int32_t k = 0; k < s.fadeOutLength; ++k) {
            int32_t const i = s.length - s.fadeOutLength + k;
            float const g = float(s.fadeOutLength - k) / float(s.fadeOutLength);
            v[2 * i] *= g;
            v[2 * i + 1] *= g;
        }
    }

    // Resamples the slice by linear interpolation at 1 / pitchRatio source
    // frames per frame into a buffer of trunc(length x pitchRatio) frames.
    bool ResampleSlice(StretchSlice& s)
    {
        // Length 1000 at ratio 1.5 gives 1500 frames, the last read at source position 999.33. Its
        // right neighbour would be frame 1000, so that index is held at 999.
        int32_t const frames = int32_t(double(s.length) * s.pitchRatio);
        if (frames <= 0)
            return true;
        int32_t const capacity = frames * 4 + 100;
        auto* out = static_cast<float*>(MyGlobalAllocMemPtr(capacity * 4, kMemBeatAnalysis2));
        if (!out)
            return false;
        float* in = s.samplesFloat;
        for (int32_t i = 0; i < 2 * s.length; ++i)
            if (in[i] == 0.0f)
                in[i] = 1e-13f;
        double const step = 1.0 / s.pitchRatio;
        for (int32_t j = 0; j < frames; ++j) {
            double const x = j * step;
            int32_t const i = int32_t(x);
            double const f = x - i;
            int32_t const n = std::min(i + 1, s.length - 1);
            for (int c = 0; c < 2; ++c)
                out[2 * j + c] = float((1.0 - f) * in[2 * i + c] + f * in[2 * n + c]);
        }
        s.resampledFloat = out;
        s.resampledCapacity = capacity;
        // The resampled frames replace the read ones.
        MyGlobalFreeMem(s.samplesFloat, s.capacity * 4, s.memType);
        // FreeSlice gives the buffer back by its stored size and memory type, so both must change
        // with the pointer. Clearing resampledFloat keeps the same buffer from being freed twice,
        // and outEnd must follow the new length because the mixer goes by it.
        s.samplesFloat = out;
        s.capacity = capacity;
        s.memType = kMemBeatAnalysis2;
        s.resampledFloat = nullptr;
        s.length = frames;
        s.outEnd = s.outStart + frames;
        return true;
    }

    // Entry i of the source beat list, 0 past its end.
    int32_t BeatAt(const StretchCore* core, int32_t i)
    {
        return core->beatList && i >= 0 && i < kBeatListCapacity ? core->beatList[i] : 0;
    }

    // Beat slices: the source is cut at its beats, each slice placed at its
    // beat's position scaled by the time factor.
    int32_t ScheduleBeatSlices(StretchCore* core, int32_t p, int32_t m, int32_t firstBlock)
    {
        core->fadeOut = kSliceFadeOut;
        core->fadeIn = kSliceFadeIn;
        int32_t& cursor = core->tracker.beatCursor;
        if (firstBlock) {
            core->nextOut = core->nextSrc = core->source.srcStart;
            int32_t i = 0;
            while (BeatAt(core, i) != 0 && BeatAt(core, i) <= p)
                ++i;
            int32_t const beat = BeatAt(core, i);
            if (beat == 0)
                return 1;
            cursor = i;
            if (!CreateSlice(core, p, p, beat - p, 0))
                return 0;
            core->nextOut = p + int32_t((beat - p) * core->rateFactor);
            core->nextSrc = beat;
        }
        while (core->nextOut >= p && core->nextOut < p + m) {
            // After the last beat BeatAt gives 0, so the length turns negative and the loop ends
            // without a slice. A gap of 20000 frames at rateFactor 1.5 moves the source by 20000
            // and the output by 30000.
            int32_t const length = BeatAt(core, cursor + 1) - BeatAt(core, cursor);
            if (length >= 0 && !CreateSlice(core, core->nextSrc, core->nextOut, length, 0))
                return 0;
            if (length < 1)
                break;
            core->nextSrc = BeatAt(core, cursor + 1);
            core->nextOut += int32_t(length * core->rateFactor);
            cursor += 1;
        }
        return 1;
    }

    // The shift that ends a grain before a transient in [low, high].
    int32_t TransientShift(StretchCore* core, int32_t low, int32_t high)
    {
        int32_t first = -1;
        // The ring is searched whole for its smallest fitting beat, while the list below must be
        // ascending, as its first beat from low on decides. With high 10000, a beat at 9500 gives
        // -750 from the ring or -600 from the list.
        for (int32_t beat : core->tracker.beatRing)
            if (beat > 0 && beat >= low && (first < 0 || beat < first))
                first = beat;
        if (first >= 0 && first <= high) {
            core->transientHits += 1;
            return std::max(first - high - 250, -3000);
        }
        for (int32_t i = 0; BeatAt(core, i) != 0; ++i)
            if (BeatAt(core, i) >= low) {
                if (BeatAt(core, i) <= high)
                    return BeatAt(core, i) - high - 100;
                break;
            }
        return 0;
    }

    // The source frame a grain that follows the last alignment starts at.
    int32_t AlignedStart(const StretchCore* core, int32_t at)
    {
        double const t = core->timeFactor;
        // The previous grain's shift carries over: nextSrc 5000, a grain cut 750 frames early and
        // a lag of 40 give 4290.
        int32_t const lag = t != 1.0 ? core->source.lastLag : 0;
        return std::max(at + core->source.grainOffset + lag, 0);
    }

} // namespace

void FreeSlice(StretchCore* core, int32_t slot)
{
    StretchSlice& s = core->slices[slot];
    if (s.samplesFloat) {
        MyGlobalFreeMem(s.samplesFloat, s.capacity * 4, s.memType);
        core->activeSlices -= 1;
    }
    if (s.resampledFloat)
        MyGlobalFreeMem(s.resampledFloat, s.resampledCapacity * 4, kMemBeatAnalysis2);
    // Null samples mark the slot as free. The slot number is lost too, so ResetSliceTable numbers
    // the slots after freeing.
    std::memset(&s, 0, sizeof s);
}

void FreeAllSlices(StretchCore* core)
{
    for (int32_t i = 0; i < kStretchSlots; ++i)
        FreeSlice(core, i);
    core->activeSlices = 0;
}

void ResetSliceTable(StretchCore* core)
{
    FreeAllSlices(core);
    for (int32_t i = 0; i < kStretchSlots; ++i)
        core->slices[i].slotNumber = i;
}

// Gives 0 for a negative or too long request or when memory runs out. It gives 1 even if nothing
// was placed because the table is full, the start lies past the source end or the length is zero,
// so callers advance without knowing that a slice exists.
int32_t CreateSlice(StretchCore* core, int32_t srcStart, int32_t outStart, int32_t length, int32_t skipRead)
{
    if (length < 0 || length > kMaxSliceRequest)
        return 0;
    int32_t const slot = FreeSlot(core);
    if (slot < 0 || srcStart > core->source.srcLength || srcStart >= core->source.srcEnd)
        return 1;
    if (length > kMaxSliceFrames)
        return 0;
    if (length == 0)
        return 1;
    StretchSlice& s = core->slices[slot];
    s.outStart = outStart;
    s.srcStart = srcStart;
    s.length = length;
    s.readLength = length;
    s.srcEnd = srcStart + length;
    s.outEnd = outStart + length;
    s.pitchRatio = float(core->slicePitchFactor);
    s.timeRatio = float(core->timeFactor);
    s.slotNumber = slot;
    s.fadeInLength = std::min(core->fadeIn, length);
    s.fadeOutLength = std::min(core->fadeOut, length);
    s.capacity = 2 * length + 100;
    s.memType = s.srcEnd >= core->source.srcEnd ? kMemBeatAnalysisCleared : kMemBeatAnalysis2;
    s.samplesFloat = static_cast<float*>(MyGlobalAllocMemPtr(s.capacity * 4, s.memType));
    if (!s.samplesFloat) {
        std::memset(&s, 0, sizeof s);
        return 0;
    }
    core->activeSlices += 1;
    std::memset(s.samplesFloat, 0, size_t(s.capacity) * 4);
    if (!skipRead && core->source.fetchRing)
        ReadRingAsFloat(core->source.fetchRing, s.samplesFloat, srcStart, length, core->source.playState);
    // Fades come before resampling because their lengths count frames as read, and ResampleSlice
    // changes only the slice length.
    ApplyFades(s);
    if (s.pitchRatio != 0.0f && s.pitchRatio != 1.0f && !ResampleSlice(s)) {
        FreeSlice(core, slot);
        return 0;
    }
    return 1;
}

void MixSlicesFloat(StretchCore* core, float* out, int32_t from, int32_t frames)
{
    std::memset(out, 0, size_t(frames) * 2 * sizeof(float));
    int32_t const to = from + frames;
    int32_t misses = 0;
    for (int32_t i = 0; i < kStretchSlots && core->activeSlices > 0; ++i) {
        StretchSlice& s = core->slices[i];
        if (!s.samplesFloat)
            continue;
        if (s.outEnd <= from || s.outStart >= to) {
            // A slice wholly behind the output can never sound again.
            if (s.outEnd <= from)
                FreeSlice(core, i);
            else if (++misses > kMaxMisses)
                break;
            continue;
        }
        // A block of 512 frames from 1000 and a slice from 1200 to 3000 share 312 frames, written
        // from value 400 of the block on. The next block reads the slice from frame 312, so it
        // continues without a break.
        int32_t const a = std::max(from, s.outStart), b = std::min(to, s.outEnd);
        const float* src = s.samplesFloat + 2 * int64_t(a - s.outStart);
        float* dst = out + 2 * int64_t(a - from);
        for (int32_t k = 0; k < 2 * (b - a); ++k)
            dst[k] += src[k];
        if (s.outEnd <= to)
            FreeSlice(core, i);
    }
}

bool LoadAnalysisWindow(StretchCore* core, int32_t w, int32_t start, int32_t length)
{
    AnalysisWindow& window = core->windows[w];
    if (length <= 0 || !core->source.fetchRing)
        return false;
    auto* frames = static_cast<float*>(MyGlobalAllocMemPtr(length * 8, kMemBeatAnalysis2));
    if (!frames)
        return false;
    std::memset(frames, 0, size_t(length) * 8);
    ReadRingAsFloat(core->source.fetchRing, frames, std::max(start, 0), length, core->source.playState);
    // Mono mix-down in the 16-bit scale, in place.
    for (int32_t i = 0; i < length; ++i)
        frames[i] = (frames[2 * i] + frames[2 * i + 1]) * 0.5f * 32768.0f;
    // The mix-down has to run forwards: value i is written once 2i and 2i + 1 are read, so nothing
    // still needed is overwritten. The buffer keeps its stereo size of length x 8 bytes, which
    // FreeAnalysisWindows relies on.
    window.start = start;
    window.length = length;
    window.end = start + length;
    window.samples = frames;
    window.windowFactor = 1.0f;
    return true;
}

void FreeAnalysisWindows(StretchCore* core)
{
    for (AnalysisWindow& w : core->windows) {
        if (w.samples)
            MyGlobalFreeMem(w.samples, w.length * 8, kMemBeatAnalysis2);
        w = AnalysisWindow {};
    }
}

// Gives the best offset of the short window in the long one, relative to the middle. Windows of
// 900 and 1800 frames allow offsets 0 to 900 with middle 450, so a match at 480 gives 30. A result
// of 0 also stands for missing windows, failed memory or no positive match.
int32_t FindBestOverlap(StretchCore* core)
{
    AnalysisWindow& a = core->windows[0];
    AnalysisWindow& b = core->windows[1];
    if (!a.samples || !b.samples || a.length <= 0 || b.length < a.length)
        return 0;
    // c[k] = sum over i of A[i] B[i + k] for every k at which A lies
    // wholly inside B; the transform is long enough that no product wraps.
    int32_t const lags = b.length - a.length;
    int32_t n = 1;
    while (n < 2 * b.length && n < kMaxFftFrames)
        n *= 2;
    if (n < 2 * b.length)
        return 0;
    auto* fa = static_cast<float*>(MyGlobalAllocMemPtr((n + 2) * 4, kMemDsp));
    auto* fb = static_cast<float*>(MyGlobalAllocMemPtr((n + 2) * 4, kMemDsp));
    int32_t lag = 0;
    if (fa && fb) {
        std::fill_n(fa, n + 2, 0.0f);
        std::fill_n(fb, n + 2, 0.0f);
        std::copy_n(a.samples, a.length, fa);
        std::copy_n(b.samples, b.length, fb);
        ForwardRealFft(fa, n);
        ForwardRealFft(fb, n);
        // Multiplying by the conjugate of A's spectrum gives a correlation instead of a
        // convolution. The n / 2 + 1 complex pairs are why the buffers hold n + 2 values.
        for (int32_t k = 0; k <= n / 2; ++k) {
            float const ar = fa[2 * k], ai = fa[2 * k + 1], br = fb[2 * k], bi = fb[2 * k + 1];
            fb[2 * k] = br * ar + bi * ai;
            fb[2 * k + 1] = bi * ar - br * ai;
        }
        InverseCcsFft(fb, n);
        float best = 0.0f;
        for (int32_t k = 0; k <= lags; ++k)
            best = std::max(best, fb[k]);
        // Of the peaks nearly as strong as the best, the one nearest the
        // middle: a steady sound repeats every period, and the nearest
        // repetition moves the source least.
        int32_t const middle = lags / 2;
        int32_t chosen = -1;
        for (int32_t k = 0; best > 0.0f && k <= lags; ++k) {
            // With middle 450 and best 100, a peak of 100 at offset 100 and one of 96 at 430 both
            // pass the limit of 95, and 430 wins with lag -20. Of two equally near peaks the lower
            // offset stays.
            bool const peak = (k == 0 || fb[k] >= fb[k - 1]) && (k == lags || fb[k] >= fb[k + 1]);
            if (peak && fb[k] >= 0.95f * best && (chosen < 0 || std::abs(k - middle) < std::abs(chosen - middle)))
                chosen = k;
        }
        lag = chosen < 0 ? 0 : chosen - middle;
    }
    if (fa)
        MyGlobalFreeMem(fa, (n + 2) * 4, kMemDsp);
    if (fb)
        MyGlobalFreeMem(fb, (n + 2) * 4, kMemDsp);
    return lag;
}

// Places one grain of natural length a that overlaps its successor by c frames and moves the
// source on by d; b is the full step before any skipped pieces. Gives 1 when done, 0 when
// CreateSlice failed and 2 when no length was left.
int32_t PlaceGrain(StretchCore* core, int32_t a, int32_t b, int32_t c, int32_t d, int32_t firstBlock)
{
    SourceCursor& src = core->source;
    double const t = core->timeFactor;
    bool const first = firstBlock && core->nextSrc == src.srcStart && core->nextOut == src.srcStart;
    int32_t const start = first ? core->nextSrc : AlignedStart(core, core->nextSrc);
    // Transient avoidance around the grain's natural end.
    int32_t const q = start + a;
    int32_t const low = t > 1.0 ? q - 2 * c : q - c;
    int32_t const high = t > 1.0 ? q : q + c;
    int32_t f = TransientShift(core, low, high);
    // Limits how early a transient may end the grain: with a and b both 3600 and c 900, the shift
    // stops at -2600 and leaves 1000 frames, enough for the crossfade.
    f = std::max(f, -(b - c - 100));
    int32_t const length = a + f;
    if (length < 1)
        return 2;
    int32_t const savedFadeIn = core->fadeIn;
    if (first)
        core->fadeIn = 0;
    int32_t const made = CreateSlice(core, start, core->nextOut, length, 0);
    core->fadeIn = savedFadeIn;
    if (!made)
        return 0;
    core->nextOut += length - c;
    core->nextSrc += d;
    // The next grain fades in while this one plays its last c frames: it
    // starts within half a crossfade of its own place where the source
    // best repeats those frames, so that the splice keeps the phase.
    int32_t const end = start + length;
    // AlignedStart will add f to nextSrc for the next grain, so the search is centred there. Near
    // the source start the reach shrinks so that window 1 does not begin before frame 0, and its
    // middle still means no extra shift.
    int32_t const nominal = core->nextSrc + f;
    int32_t const reach = std::clamp(nominal, 0, c / 2);
    int32_t lag = 0;
    if (c > 0 && LoadAnalysisWindow(core, 0, end - c, c) && LoadAnalysisWindow(core, 1, nominal - reach, c + 2 * reach))
        lag = FindBestOverlap(core);
    FreeAnalysisWindows(core);
    core->tracker.beatCursor += 1;
    src.lastLag = lag;
    src.lastLength = length;
    src.grainOffset = f;
    return 1;
}

int32_t ScheduleGrains(StretchCore* core, int32_t from, int32_t to, int32_t firstBlock)
{
    SourceCursor& src = core->source;
    int32_t g = core->grainLength;
    if (g == 0)
        g = core->defaultGrain;
    double const t = core->timeFactor;
    core->fadeOut = core->fadeIn = g;
    int32_t e = from;
    if (firstBlock) {
        core->nextOut = core->nextSrc = src.srcStart;
        e = src.srcStart;
        core->endHandled = 0;
        src.grainOffset = src.lastLag = src.skip = 0;
    }
    int32_t step, hop;
    if (t == 1.0) {
        hop = src.valuesNeeded / 2;
        step = hop + g;
    } else if (t < 1.0) {
        // The output advance, step - g, is t times the source advance, hop. With g 900, t 0.75
        // gives 3600 for both, so 2700 out per 3600 in; t 1.5 gives hop 1800 and step 3600, so
        // 2700 out per 1800 in.
        step = hop = int32_t(g / (1.0 - t));
    } else {
        hop = int32_t(g / (t - 1.0));
        step = 2 * g + hop;
    }
    for (int32_t count = 0; count < kMaxGrainsPerBlock && e <= core->nextOut && core->nextOut < to; ++count) {
        if (t == 1.0) {
            bool const first = firstBlock && core->nextSrc == src.srcStart;
            int32_t const savedFadeIn = core->fadeIn;
            if (first)
                core->fadeIn = 0;
            int32_t const made = CreateSlice(core, core->nextSrc, core->nextOut, kUnitPiece, 0);
            core->fadeIn = savedFadeIn;
            if (!made)
                return 0;
            // With a grain length of 900 both positions advance by 1100, so overlapping pieces
            // hold the same source frames and their fades sum back to the source.
            core->nextOut += kUnitPiece - g;
            core->nextSrc += kUnitStride;
            src.grainOffset = src.lastLag = 0;
            if (int64_t(core->nextOut) > int64_t(double(src.srcEnd) * t) + src.srcStart)
                break;
            continue;
        }
        // Adds back what the last grain lost at its end. Long grains start as plain pieces: g 900
        // and t 1.125 give step 9000 and hop 7200, hence three pieces of stride 1000, then a grain
        // of 6000 with source advance 4200.
        int32_t const a = step - src.skip - src.grainOffset;
        if (a <= kGrainReach) {
            int32_t const r = PlaceGrain(core, a, step, g, hop - src.skip, firstBlock);
            src.skip = 0;
            if (r != 1)
                return r == 0 ? 0 : 1;
        } else {
            bool const first = firstBlock && core->nextSrc == src.srcStart && core->nextOut == src.srcStart;
            int32_t const at = first ? core->nextSrc : AlignedStart(core, core->nextSrc);
            int32_t const savedFadeIn = core->fadeIn;
            if (first)
                core->fadeIn = 0;
            int32_t const made = CreateSlice(core, at, core->nextOut, g + kPlainPieceStride, 0);
            core->fadeIn = savedFadeIn;
            if (!made)
                return 0;
            core->nextOut += kPlainPieceStride;
            core->nextSrc += kPlainPieceStride;
            src.skip += kPlainPieceStride;
        }
    }
    return 1;
}

int32_t RenderStretchBlock(StretchCore* core, float* floatOut, int32_t frames, int32_t firstBlock)
{
    int32_t const p = core->outPos;
    int32_t result = 1;
    if (core->stretchMode == kStretchGrains) {
        core->slicePitchFactor = 1.0;
        result = ScheduleGrains(core, p, p + frames, firstBlock);
    } else {
        result = ScheduleBeatSlices(core, p, frames, firstBlock);
    }
    // Mixing follows the scheduling because slices may start inside this very block. It runs even
    // when scheduling failed, so earlier slices still play on.
    MixSlicesFloat(core, floatOut, p, frames);
    core->outPos += frames;
    return result;
}

} // namespace vistrel
