/*
 * Runs audio through a windowed overlap-add: input goes into a ring, a window of it is folded into
 * a frame of N points, the frame is processed and unfolded into an accumulator ring, and finished
 * positions are normalised and taken out. Offline, input and output are tracks; in realtime they
 * are the pull callback and a queue that RunRealtime empties block by block. Positions are 64-bit
 * counts from the stream's start and are wrapped only to index a ring. SetUp has to come before
 * the first frame, and an engine's rings hold one stream at a time, so a changed geometry restarts
 * it.
 */
#include "Dsp/restoration/OverlapAddStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Dsp/HammingHalfWindow.h"
#include "Dsp/SampleBlockIO.h"
#include "Dsp/restoration/EngineBuffers.h"
#include "Dsp/restoration/FFTRestorationEngine.h"
#include "Dsp/restoration/SpectralFrames.h"
#include "engine/core/KeepProcessing.h"
#include "engine/core/Memory.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"

namespace vistrel {

namespace {

    constexpr double kPi = 3.14159265358979323846;
    constexpr int32_t kStreamFilteringText = 1893;
    /// The realtime output queue is kept at least this many samples (of one
    /// channel) ahead of the reader.
    constexpr int64_t kQueueLow = 1000;

    bool StreamRunning() { return KeepProcessing.load(std::memory_order_relaxed) != 0; }

    // Keeps an array that already exists without looking at its size, so SetUp has to release the
    // rings first when the size changes. The byte count is cast to 32 bits and must fit.
    template <typename T> bool Allocate(T*& array, int64_t entries)
    {
        if (array)
            return true;
        array = static_cast<T*>(MyGlobalAllocMemPtr(int32_t(entries * int64_t(sizeof(T))), kMemDsp));
        return array != nullptr;
    }

    // Non-negative remainder of a stream position in a ring.
    inline int32_t Wrap(int64_t position, int32_t length)
    {
        // The C++ remainder takes the sign of the position: -3 in a ring of 8 gives -3, which
        // becomes 5. Streams start at negative positions, so this case does occur.
        int64_t const r = position % length;
        return int32_t(r < 0 ? r + length : r);
    }

    int64_t StreamTrackFrames(const SampleInfo* track)
    {
        return track->channels == 2 ? track->length / 2 : track->length;
    }

    // What one call needs besides the engine.
    struct StreamCall {
        CFFTRestorationEngine& engine;
        StreamRings& r;
        StreamState& s;
        // Refers to the caller's arguments, which must outlive this object.
        const StreamRunArgs& args;
        bool realtime;
        bool single = false; // one channel is processed (left ring only)
        int64_t base = 0; // offline: track position of stream position 0
        int64_t rangeFirst = 0; // offline: stream positions [rangeFirst, rangeEnd) are written
        int64_t rangeEnd = 0;
        // Set by the helpers that read and write tracks. The run carries on, and RunOffline
        // returns 0 at its end.
        bool failed = false;
    };

    void ClearRings(StreamRings& r)
    {
        // Clears the whole allocation, as the ring length in use can be shorter: 4092 of 4096
        // entries for N = 1024 in window mode 4.
        int64_t const ring = int64_t(r.allocatedUnits) * r.allocatedFftSize;
        for (float* a : { r.inLeft, r.inRight, r.accLeft, r.accRight })
            if (a)
                std::memset(a, 0, size_t(ring) * sizeof(float));
    }

    void BuildWindows(StreamRings& r, bool plain)
    {
        int32_t const n = r.fftSize;
        // Index 0 is the window's centre. The widest half window is 2N - 1 (window modes 5 and 7),
        // so indices from -h to h stay within the 4N entries.
        float* const wa = r.analysisWindow + 2 * n;
        float* const ws = r.synthWindow + 2 * n;
        std::memset(r.analysisWindow, 0, sizeof(float) * 4 * size_t(n));
        std::memset(r.synthWindow, 0, sizeof(float) * 4 * size_t(n));
        int32_t const h = r.halfWindow;
        int32_t const h2 = r.synthHalfWindow;
        double sum = 0.0;
        for (int32_t i = -h; i <= h; ++i) {
            double w;
            if (plain) {
                w = 1.0 - double(std::abs(i)) / double(h);
            } else {
                // This sinc is zero at multiples of N from the centre, which are the taps that
                // fold onto the same frame point as the centre tap.
                double const x = double(i) / double(n);
                double const sinc = i == 0 ? 1.0 : std::sin(kPi * x) / (kPi * x);
                w = HammingHalfWindowValue(i, h) * sinc;
            }
            wa[i] = float(w);
            sum += w;
        }
        // Keeps the scaling below from dividing by zero.
        if (sum == 0.0)
            sum = 1.0;
        // The analysis window is scaled to a sum of 2 and the synthesis window by the inverse
        // factor, so the two factors cancel over a round trip. A triangle with h = 512 sums to
        // 512, which gives the factors 1/256 and 256.
        for (int32_t i = -h; i <= h; ++i)
            wa[i] = float(wa[i] * 2.0 / sum);
        for (int32_t i = -h2; i <= h2; ++i) {
            double w;
            if (plain) {
                w = 1.0 - double(std::abs(i)) / double(h2);
            } else {
                // Here the zeros lie at multiples of the hop, so at a frame's centre the windows
                // of its neighbours add nothing.
                double const x = double(i) / double(r.synthHop);
                double const sinc = i == 0 ? 1.0 : std::sin(kPi * x) / (kPi * x);
                w = HammingHalfWindowValue(i, h2) * sinc;
            }
            ws[i] = float(w * sum / 2.0);
        }
    }

    // The taps of a window walk the ring and the frame together; both wrap.
    // The walk is cut where either wraps, so each piece is a straight loop
    // over three arrays that the compiler turns into vector code. The
    // pieces go in tap order, so every point of the frame (or entry of the
    // accumulator) receives its terms in the same order as tap by tap.
    template <typename Piece>
    void WalkTaps(int64_t first, int32_t taps, int32_t ringLength, int32_t n, Piece piece)
    {
        // Both indices come from the stream position, so position p uses frame point p mod N on
        // the way in and on the way out, and no rotation is needed. With a ring of 32, N = 8,
        // first = -5 and 9 taps, the walk starts at ring entry 27 and point 3 and makes pieces of
        // 5 and 4.
        int32_t at = Wrap(first, ringLength);
        int32_t slot = Wrap(first, n);
        for (int32_t done = 0; done < taps;) {
            int32_t const len = std::min({ taps - done, ringLength - at, n - slot });
            piece(at, slot, done, len);
            done += len;
            at += len;
            if (at == ringLength)
                at = 0;
            slot += len;
            if (slot == n)
                slot = 0;
        }
    }

    // Folds the window around the centre into `frame` (N + 2 floats).
    void Fold(const StreamRings& r, const float* in, float* frame)
    {
        int32_t const n = r.fftSize;
        int32_t const h = r.halfWindow;
        const float* const w = r.analysisWindow + 2 * n - h;
        // Taps N apart add up in the same point, so the frame has to start from zero. The ring
        // must already hold the input up to frameCentre + h.
        std::memset(frame, 0, sizeof(float) * (size_t(n) + 2));
        WalkTaps(r.frameCentre - h, 2 * h + 1, r.inRingLength, n,
            [&](int32_t at, int32_t slot, int32_t j, int32_t len) {
                float* __restrict const f = frame + slot;
                const float* __restrict const x = in + at;
                const float* __restrict const wj = w + j;
                for (int32_t k = 0; k < len; ++k)
                    f[k] += x[k] * wj[k];
            });
    }

    // Adds the frame times the synthesis window into the accumulator.
    void Unfold(const StreamRings& r, const float* frame, float* acc)
    {
        int32_t const n = r.fftSize;
        int32_t const h2 = r.synthHalfWindow;
        const float* const w = r.synthWindow + 2 * n - h2;
        // Adds to what earlier frames left in the accumulator, which is why PullOutput zeroes the
        // entries it takes.
        WalkTaps(r.synthCentre - h2, 2 * h2 + 1, r.outRingLength, n,
            [&](int32_t at, int32_t slot, int32_t j, int32_t len) {
                float* __restrict const a = acc + at;
                const float* __restrict const f = frame + slot;
                const float* __restrict const wj = w + j;
                for (int32_t k = 0; k < len; ++k)
                    a[k] += f[k] * wj[k];
            });
    }

    // The response of the windows to a constant, one value per phase of the
    // hop grid (phase (p + h) mod hop of stream position p): a constant is
    // folded and unfolded frame after frame until every frame that touches
    // the measured positions has been added.
    void PrimeStream(StreamRings& r)
    {
        int64_t const ring = int64_t(r.allocatedUnits) * r.allocatedFftSize;
        std::fill(r.inLeft, r.inLeft + ring, 1.0f);
        std::memset(r.accLeft, 0, size_t(ring) * sizeof(float));
        // k hops lead clear of the stream's start, and 2k + 2 frames also include the later ones
        // that reach back. With both half windows 511 and hop 256, k is 766 / 256 + 1 = 3, so 8
        // frames are added and positions 257 to 512 are measured.
        int32_t const k = (r.synthHalfWindow + r.hop - 1) / r.hop + 1;
        int32_t const frames = 2 * k + 2;
        r.frameCentre = r.synthCentre = -r.halfWindow;
        for (int32_t m = 0; m < frames; ++m) {
            Fold(r, r.inLeft, r.frameLeft);
            Unfold(r, r.frameLeft, r.accLeft);
            r.frameCentre += r.hop;
            r.synthCentre += r.synthHop;
        }
        // first + h is a multiple of the hop, so q is itself the phase by which PullOutput looks
        // up its gain.
        int64_t const first = -int64_t(r.halfWindow) + int64_t(k) * r.hop;
        for (int32_t q = 0; q < r.hop; ++q) {
            float const v = r.accLeft[Wrap(first + q, r.outRingLength)];
            // A phase without any response gets gain 0, which gives silence instead of a division
            // by zero.
            r.normRing[q] = v != 0.0f ? 1.0f / v : 0.0f;
        }
        // The constant and its response must not stay in the rings, or they would be mixed into
        // the start of the stream.
        ClearRings(r);
    }

    void ResetPositions(StreamRings& r)
    {
        r.stagedFrames = 0;
        r.stageStart = 0;
        // Centred h before the stream, the first frame needs just the sample at position 0.
        // Earlier positions read as zero only because the rings were cleared beforehand; this
        // function does not clear them.
        r.frameCentre = r.synthCentre = -r.halfWindow;
        r.sourcePosition = 0;
        // The first frames also unfold into the positions before the
        // stream's start, the first one from its centre -h down to -h - h2.
        // Those entries are not zero (a folded window carries the first
        // samples there, a processed frame spreads over all its points):
        // they are taken out of the accumulators (and passed over) like any
        // other, or they would come back when the positions one ring later
        // are added.
        r.writePosition = -int64_t(r.halfWindow) - int64_t(r.synthHalfWindow);
        r.samplesOut = 0;
        r.pulledTotal = 0;
        r.firstFrame = 1;
        r.newSamples = 1;
        r.readySamples = 0;
    }

    // Set-up: geometry, arrays, windows, normalisation. False when the
    // arrays cannot be made.
    bool SetUp(CFFTRestorationEngine& engine, StreamRings& r, StreamState& s, bool plain, bool realtime)
    {
        int32_t const n = r.fftSize;
        StreamModeGeometry const g = StreamGeometryOf(r.windowMode, n, plain);
        // Allocate would keep arrays of the old size. Window modes can need different rings at the
        // same N: 4 units in mode 4, 16 in mode 5.
        if (r.allocatedFftSize && (r.allocatedFftSize != n || r.allocatedUnits != g.ringUnits)) {
            ReleaseStreamRings(engine);
            s.buffersState = -2;
        }
        r.overlap = g.overlap;
        r.frameLength = r.synthLength = g.frameLength;
        r.hop = r.synthHop = g.hop;
        // For N = 1024 in window mode 4, not plain: frame length 1023, hop 256, half windows 511
        // (1023 taps) and rings of 4092 entries. Such a ring is no multiple of N, so ring and
        // frame wrap at different places.
        r.halfWindow = r.synthHalfWindow = plain ? g.frameLength / 2 : (g.frameLength - 1) / 2;
        r.inRingLength = r.outRingLength = std::min(4 * g.frameLength, g.ringUnits * n);
        r.ringUnits = g.ringUnits;
        r.plainWindows = plain ? 1 : 0;
        int64_t const ring = int64_t(g.ringUnits) * n;
        bool ok = Allocate(r.inLeft, ring) && Allocate(r.inRight, ring) && Allocate(r.accLeft, ring)
            && Allocate(r.accRight, ring) && Allocate(r.normRing, 2 * ring) && Allocate(r.analysisWindow, 4 * n)
            && Allocate(r.synthWindow, 4 * n) && Allocate(r.frameLeft, n + 2) && Allocate(r.frameRight, n + 2)
            && Allocate(r.spectrumWork, n + 2) && Allocate(r.magnitudeWork, n + 2)
            && (realtime || Allocate(r.outStage, kStreamOutStageFloats));
        if (ok && realtime && s.ringSize > 0)
            ok = Allocate(s.outputQueue, s.ringSize);
        // Recorded even when an allocation failed, so that a later set-up of another size releases
        // the arrays that were made.
        r.allocatedFftSize = n;
        r.allocatedUnits = g.ringUnits;
        if (!ok)
            return false;
        s.buffersState = 2;
        // The order matters: PrimeStream measures the windows just built and moves the centres,
        // which ResetPositions then puts back.
        BuildWindows(r, plain);
        PrimeStream(r);
        ResetPositions(r);
        return true;
    }

    // Offline: `count` samples of input from stream position `from` into
    // the rings, read from the tracks in blocks that fit the work array.
    void PushFromTracks(StreamCall& c, int64_t from, int32_t count)
    {
        StreamRings& r = c.r;
        // The work array holds N + 2 floats: for N = 1024 that is 1026 mono samples or 513 stereo
        // pairs.
        int32_t const perBlock = c.single ? r.fftSize + 2 : (r.fftSize + 2) / 2;
        for (int32_t done = 0; done < count;) {
            int32_t const take = std::min(perBlock, count - done);
            BlockIoArgs a;
            a.workBuffer = r.spectrumWork;
            a.trackA = c.args.trackA;
            a.trackB = c.single ? nullptr : c.args.trackB;
            a.sourceLength = c.args.sourceLength > 0 ? c.args.sourceLength : StreamTrackFrames(c.args.trackA);
            a.end = take;
            a.trackPosition = c.base + from + done;
            a.singleChannelOrSkipFloor = c.single ? 1 : 0;
            a.floatScaleOrSingleChannel = 1;
            if (!ReadSampleBlockAsFloat(a)) {
                // A failed read is replaced by silence, so that rings and positions stay in step.
                c.failed = true;
                std::memset(r.spectrumWork, 0, sizeof(float) * size_t(r.fftSize + 2));
            }
            int32_t at = Wrap(from + done, r.inRingLength);
            for (int32_t j = 0; j < take; ++j) {
                if (c.single) {
                    r.inLeft[at] = r.spectrumWork[j];
                } else {
                    r.inLeft[at] = r.spectrumWork[2 * j];
                    r.inRight[at] = r.spectrumWork[2 * j + 1];
                }
                if (++at == r.inRingLength)
                    at = 0;
            }
            done += take;
        }
    }

    // Realtime: `count` frames pulled from the input (16-bit or float
    // stereo) through the work array.
    void PushFromInput(StreamCall& c, int64_t from, int32_t count)
    {
        StreamRings& r = c.r;
        bool const isFloat = c.s.floatStream != 0;
        int32_t const frameBytes = isFloat ? 8 : 4;
        // For N = 1024 the work array takes 513 float pairs or 1026 pairs of 16 bits.
        int32_t const perBlock = (r.fftSize + 2) * 4 / frameBytes;
        for (int32_t done = 0; done < count;) {
            int32_t const take = std::min(perBlock, count - done);
            void* const buffer = r.spectrumWork;
            // Without a callback, or when it returns non-zero, the block becomes silence. The
            // positions advance all the same, so the stream keeps its timing.
            if (!c.engine.pullInput || c.engine.pullInput(c.engine.pullContext, buffer, take * frameBytes) != 0)
                std::memset(buffer, 0, size_t(take) * size_t(frameBytes));
            int32_t at = Wrap(from + done, r.inRingLength);
            for (int32_t j = 0; j < take; ++j) {
                float left, right;
                if (isFloat) {
                    // Float input is brought to the 16-bit scale here and divided by the same
                    // 32768 on output, so the processing sees one level for both formats.
                    left = r.spectrumWork[2 * j] * 32768.0f;
                    right = r.spectrumWork[2 * j + 1] * 32768.0f;
                } else {
                    int16_t pair[2];
                    std::memcpy(pair, reinterpret_cast<const char*>(buffer) + 4 * size_t(j), sizeof pair);
                    left = pair[0];
                    right = pair[1];
                }
                r.inLeft[at] = left;
                r.inRight[at] = right;
                if (++at == r.inRingLength)
                    at = 0;
            }
            done += take;
        }
        // Counts silence as well, so priming can reach its target even when no input arrives.
        r.pulledTotal += count;
    }

    void ProcessFrames(StreamCall& c)
    {
        StreamRings& r = c.r;
        CFFTRestorationEngine& engine = c.engine;
        int32_t const n = r.fftSize;
        int32_t const procType = c.args.procType;
        if (procType == kProcSpectralFilter) {
            // The spectral filter counts frames once for both channels.
            Fold(r, r.inLeft, r.frameLeft);
            SpectralFilterFrame(engine, r.frameLeft, n);
            Unfold(r, r.frameLeft, r.accLeft);
            if (!c.single) {
                Fold(r, r.inRight, r.frameRight);
                CurveFilterFrame(engine, r.frameRight, n);
                Unfold(r, r.frameRight, r.accRight);
            }
            return;
        }
        CFFTParameterStore& store = *engine.paramStore;
        SmoothingBuffers* sb = engine.smoothingBuffers.get();
        for (int ch = 0; ch < (c.single ? 1 : 2); ++ch) {
            float* const frame = ch == 0 ? r.frameLeft : r.frameRight;
            Fold(r, ch == 0 ? r.inLeft : r.inRight, frame);
            // A plain run only folds and unfolds. Its triangles have at most N + 1 taps with zero
            // ends, so no two samples mix in a frame point and the normalised output equals the
            // input apart from rounding.
            if (procType != kProcPlain) {
                int32_t printId = ch == 0 ? kNoisePrint1Id : kNoisePrint2Id;
                const float* print = nullptr;
                int32_t entries = 0;
                if (procType == kProcDenoise) {
                    // A one-channel run chooses its print by printSelect: 4 takes the built-in
                    // print if a profile exists, 1 the second channel's print, and other values
                    // the first channel's. In a two-channel run each channel uses its own.
                    if (c.single && c.s.printSelect == 4 && engine.noiseProfile) {
                        print = engine.noiseProfile->builtInPrint;
                        entries = kNoisePrintBins;
                    } else {
                        if (c.single)
                            printId = c.s.printSelect == 1 ? kNoisePrint2Id : kNoisePrint1Id;
                        print = store.GetDenoiserBuffer(printId, 0);
                        entries = store.GetDenoiserBufferEntries(printId);
                    }
                }
                // Frames of the two channels alternate, so each needs its own time state. It is
                // null without smoothing buffers.
                float* timeState = sb ? (ch == 0 ? sb->timeStateLeft : sb->timeStateRight) : nullptr;
                ProcessFrame(engine, procType, frame, n, print, entries, timeState);
            }
            Unfold(r, frame, ch == 0 ? r.accLeft : r.accRight);
        }
    }

    // Offline: the staged output into the tracks.
    void FlushOutput(StreamCall& c)
    {
        StreamRings& r = c.r;
        if (r.stagedFrames <= 0)
            return;
        BlockIoArgs a;
        a.workBuffer = r.outStage;
        a.trackA = c.args.trackA;
        a.trackB = c.single ? nullptr : c.args.trackB;
        a.writeStart = c.base + r.stageStart;
        a.writeEnd = a.writeStart + r.stagedFrames;
        a.end = r.stagedFrames;
        a.trackPosition = a.writeStart;
        a.singleChannelOrSkipFloor = -1;
        a.floatScaleOrSingleChannel = c.single ? 1 : 0;
        a.floatScale = 1;
        a.divisor = 1.0f;
        if (WriteFloatBlockToSample(a) == 0)
            c.failed = true;
        // The stage is emptied after a failed write too: that block is dropped, and the failure
        // shows only in the result.
        r.stagedFrames = 0;
    }

    // Offline: stream positions [first, end) of the finished chunk that
    // starts at `p` (in the work array) onto the output stage.
    void StageOutput(StreamCall& c, int64_t p, int64_t first, int64_t end)
    {
        StreamRings& r = c.r;
        int32_t const channels = c.single ? 1 : 2;
        int32_t const capacity = kStreamOutStageFloats / channels;
        for (int64_t at = first; at < end;) {
            // One write covers one unbroken stretch, so the stage is flushed first when it is full
            // or when the new output does not continue it.
            if (r.stagedFrames > 0 && (r.stageStart + r.stagedFrames != at || r.stagedFrames == capacity))
                FlushOutput(c);
            if (r.stagedFrames == 0)
                r.stageStart = at;
            int32_t const take = int32_t(std::min<int64_t>(end - at, capacity - r.stagedFrames));
            std::memcpy(r.outStage + size_t(r.stagedFrames) * size_t(channels),
                r.spectrumWork + (at - p) * channels, sizeof(float) * size_t(take) * size_t(channels));
            r.stagedFrames += take;
            at += take;
        }
        r.samplesOut += end - first;
    }

    // Takes the finished positions [writePosition, upTo) out of the
    // accumulators, normalised, into the queue or the tracks.
    void PullOutput(StreamCall& c, int64_t upTo)
    {
        StreamRings& r = c.r;
        StreamState& s = c.s;
        while (r.writePosition < upTo) {
            int64_t const p = r.writePosition;
            int32_t const chunkLimit = c.single ? r.fftSize + 2 : (r.fftSize + 2) / 2;
            int32_t const count = int32_t(std::min<int64_t>(upTo - p, chunkLimit));
            int32_t at = Wrap(p, r.outRingLength);
            // The gain depends only on where a position lies on the hop grid, which starts at the
            // first frame's centre, -h.
            int32_t phase = Wrap(p + r.halfWindow, r.hop);
            // In pieces that neither the ring nor the hop's phase wraps.
            for (int32_t j = 0; j < count;) {
                int32_t const len = std::min({ count - j, r.outRingLength - at, r.hop - phase });
                float* __restrict const left = r.accLeft + at;
                float* __restrict const right = r.accRight + at;
                const float* __restrict const g = r.normRing + phase;
                float* __restrict const out = r.spectrumWork + (c.single ? j : 2 * j);
                if (c.single) {
                    // Entries are zeroed as they are taken, because the ring comes round to them
                    // again and Unfold only adds.
                    for (int32_t k = 0; k < len; ++k) {
                        out[k] = left[k] * g[k];
                        left[k] = 0.0f;
                        right[k] = 0.0f;
                    }
                } else {
                    for (int32_t k = 0; k < len; ++k) {
                        out[2 * k] = left[k] * g[k];
                        out[2 * k + 1] = right[k] * g[k];
                        left[k] = 0.0f;
                        right[k] = 0.0f;
                    }
                }
                j += len;
                at += len;
                if (at == r.outRingLength)
                    at = 0;
                phase += len;
                if (phase == r.hop)
                    phase = 0;
            }
            if (c.realtime) {
                // ringSize counts floats, so the queue holds half as many stereo pairs.
                int32_t const capacity = s.ringSize / 2;
                for (int32_t j = 0; j < count; ++j) {
                    // Output from before the stream's start is dropped, so the queue begins with
                    // position 0.
                    if (p + j < 0 || !s.outputQueue || capacity <= 0)
                        continue;
                    // Room is not checked here: RunRealtime makes a frame only while another hop
                    // fits, and a frame finishes one hop of output.
                    int32_t const q = Wrap(r.writtenTotal, capacity);
                    s.outputQueue[2 * q] = r.spectrumWork[c.single ? j : 2 * j];
                    s.outputQueue[2 * q + 1] = c.single ? r.spectrumWork[j] : r.spectrumWork[2 * j + 1];
                    ++r.writtenTotal;
                }
            } else {
                // Clips off the pre-roll and whatever the last frames produce past the range.
                int64_t const first = std::max(p, c.rangeFirst);
                int64_t const end = std::min(p + count, c.rangeEnd);
                if (first < end)
                    StageOutput(c, p, first, end);
            }
            r.writePosition += count;
        }
    }

    // One frame: input up to the window's end, fold, process, unfold, the
    // finished output out, then the centres move on.
    void StreamOneFrame(StreamCall& c)
    {
        StreamRings& r = c.r;
        // The first frame needs -h + h + 1 - 0 = 1 sample, later ones a hop each.
        int64_t const need = r.frameCentre + r.halfWindow + 1 - r.sourcePosition;
        if (need > 0) {
            if (c.realtime)
                PushFromInput(c, r.sourcePosition, int32_t(need));
            else
                PushFromTracks(c, r.sourcePosition, int32_t(need));
            r.sourcePosition += need;
        }
        r.newSamples = int32_t(std::max<int64_t>(need, 0));
        r.firstFrame = 0;
        ProcessFrames(c);
        // The next frame's window begins here, so nothing before this position can change any
        // more. With half windows 511 and hop 256 the first frame finishes the positions from
        // -1022 up to -766, one hop.
        int64_t const ready = r.synthCentre + r.synthHop - r.synthHalfWindow;
        r.readySamples = int32_t(std::max<int64_t>(ready - r.writePosition, 0));
        PullOutput(c, ready);
        r.frameCentre += r.hop;
        r.synthCentre += r.synthHop;
    }

    int RunOffline(StreamCall& c)
    {
        StreamRings& r = c.r;
        int64_t const total = c.rangeEnd;
        // This count serves the progress display. The loop goes by writePosition instead, since
        // output lags behind input and takes some further frames to reach the end.
        r.framesTotal = int32_t(std::max<int64_t>(total / r.hop + 1, 1));
        StartProgress(0, r.framesTotal, kStreamFilteringText, 0, 0);
        int64_t frame = 0;
        while (StreamRunning() && r.writePosition < total) {
            // writePosition stays behind sourcePosition, so a track sample has been read before
            // output replaces it. The run can therefore write into its own input.
            StreamOneFrame(c);
            ShowProgress(++frame);
        }
        // Done after a stop as well, so that output already finished still reaches the tracks.
        FlushOutput(c);
        EndProgress();
        return c.failed ? 0 : 1;
    }

    int RunRealtime(StreamCall& c)
    {
        StreamRings& r = c.r;
        StreamState& s = c.s;
        int32_t const capacity = s.ringSize / 2;
        if (capacity <= 0 || !s.outputQueue)
            return 1;
        // blockLength counts the samples of both channels.
        int64_t const blockFrames = s.blockLength / 2;
        bool const output = s.outShort || s.outFloat;
        if (!output) {
            // Priming: consume the asked input; the output stays queued.
            int64_t const until = r.pulledTotal + c.args.primeFrames;
            // Ends early when another hop would not fit into the queue, so priming may consume
            // less than was asked.
            while (StreamRunning() && r.pulledTotal < until && r.writtenTotal - r.readTotal + r.hop < capacity)
                StreamOneFrame(c);
            return 1;
        }
        r.framesPerCall = int32_t(s.blockLength / std::max(r.hop, 1) + 4);
        if ((r.windowMode == 5 || r.windowMode == 10) && r.fftSize >= 8193)
            r.framesPerCall = int32_t(s.blockLength / std::max(r.hop, 1) + 2);
        // Drift control: frames are made until the queue holds the block and
        // 1000 samples beyond it, so that after this block is taken it stays
        // between 1000 and 1000 + hop samples ahead of the reader. A queue
        // that is further ahead makes fewer frames, a shorter one more; the
        // frames taken off the nominal budget are kept as the correction.
        int64_t const wanted = blockFrames + kQueueLow;
        r.framesThisCall = 0;
        // With a block of 1024 frames, hop 256 and 1000 frames queued, `wanted` is 2024: four
        // stream frames reach it, and 1000 remain once the block is taken. The second condition
        // keeps a small queue from being overrun.
        while (StreamRunning() && r.writtenTotal - r.readTotal < wanted
            && r.writtenTotal - r.readTotal + r.hop < capacity) {
            ++r.framesThisCall;
            StreamOneFrame(c);
        }
        // In the same example this is 1024 / 256 - 4 = 0; a positive value means that fewer frames
        // than nominal were made.
        r.driftCorrection = int32_t(blockFrames / std::max(r.hop, 1)) - r.framesThisCall;
        for (int64_t j = 0; j < blockFrames; ++j) {
            float left = 0.0f, right = 0.0f;
            // When the queue runs dry, the rest of the block is silence and readTotal stays put,
            // so no later output is skipped.
            if (r.readTotal < r.writtenTotal) {
                int32_t const q = Wrap(r.readTotal, capacity);
                left = s.outputQueue[2 * q];
                right = s.outputQueue[2 * q + 1];
                ++r.readTotal;
            }
            if (s.outShort) {
                // Clamping has to come before the cast, which is undefined for values outside
                // int16_t. The cast then cuts the fraction off toward zero.
                s.outShort[2 * j] = int16_t(std::clamp(left, -32767.0f, 32767.0f));
                s.outShort[2 * j + 1] = int16_t(std::clamp(right, -32767.0f, 32767.0f));
            } else {
                s.outFloat[2 * j] = left * (1.0f / 32768.0f);
                s.outFloat[2 * j + 1] = right * (1.0f / 32768.0f);
            }
        }
        r.writtenSnapshot = int32_t(r.writtenTotal % capacity);
        r.readSnapshot = int32_t(r.readTotal % capacity);
        return 1;
    }

} // namespace

StreamModeGeometry StreamGeometryOf(int32_t windowMode, int32_t n, bool plain)
{
    // The initialisers below give the overlap, the frame length, a hop of 0 that is filled in
    // afterwards, and the ring size in units of N.
    StreamModeGeometry g {};
    switch (windowMode) {
    case 2:
    case 8: g = { 4.0f, 2 * n, 0, 8 }; break;
    case 4: g = { 4.0f, n - 1, 0, 4 }; break;
    case 5: g = { 7.0f, 4 * n - 1, 0, 16 }; break;
    case 6: g = { 6.0f, n - 1, 0, 4 }; break;
    case 7: g = { 8.0f, 4 * n, 0, 16 }; break;
    case 9: g = { 8.0f, n - 1, 0, 4 }; break;
    case 10: g = { 2.0f, n + n / 2 - 1, 0, 6 }; break;
    default: g = { 3.0f, n, 0, 8 }; break;
    }
    // The triangles of the plain overlap-add fill one frame at most.
    if (plain)
        g.frameLength = std::min(g.frameLength, n);
    // For N = 1024 window mode 4 gives 1024 / 4 = 256, and mode 5 gives 4096 / 7 = 585, the
    // fraction cut off.
    g.hop = int32_t(float(g.frameLength + 1) / g.overlap);
    if (windowMode == 10 && !plain)
        g.hop = 3 * n / 4;
    // Positions are divided and wrapped by the hop, so it must not be 0.
    g.hop = std::max(g.hop, 1);
    return g;
}

void ResetStreamCounters(CFFTRestorationEngine& engine)
{
    StreamRings& r = *engine.streamRings;
    r.framesThisCall = 0;
    r.driftCorrection = 0;
    std::fill(std::begin(r.driftCounters), std::end(r.driftCounters), 0);
    // Equal totals mean an empty queue, so output not yet read is dropped.
    r.writtenTotal = r.readTotal = 0;
    r.writtenSnapshot = r.readSnapshot = 0;
    r.framesPerCall = 0;
    ResetPositions(r);
}

int PrepareStream(CFFTRestorationEngine& engine, int32_t procType)
{
    if (!engine.streamRings || !engine.streamState || !engine.spectrumSettings)
        return 0;
    StreamRings& r = *engine.streamRings;
    // SetUp takes the size and the window mode from the rings, so they are copied there first.
    r.fftSize = engine.spectrumSettings->fftSize;
    r.windowMode = engine.spectrumSettings->windowMode;
    if (!SetUp(engine, r, *engine.streamState, procType == kProcPlain, engine.streamState->realtime != 0))
        return 0;
    ResetStreamCounters(engine);
    // Being non-zero, this makes the next RunStream set up once more. With the same N and ring
    // units it finds the arrays made here and only rebuilds their contents.
    engine.streamState->overlapState = 1;
    return 1;
}

int64_t StreamQueuedFrames(const CFFTRestorationEngine& engine)
{
    // Counted in stereo pairs. The engine must have its rings, as there is no null check.
    return engine.streamRings->writtenTotal - engine.streamRings->readTotal;
}

int RunStream(CFFTRestorationEngine& engine, const StreamRunArgs& args)
{
    if (!engine.streamRings || !engine.streamState || !engine.spectrumSettings)
        return 0;
    StreamRings& r = *engine.streamRings;
    StreamState& s = *engine.streamState;
    bool const realtime = s.realtime != 0;
    bool const plain = args.procType == kProcPlain;
    int32_t const n = engine.spectrumSettings->fftSize;
    int32_t const mode = engine.spectrumSettings->windowMode;

    // A realtime stream continues from the last call only if none of these terms holds. An offline
    // run starts afresh each time.
    bool setUp = s.overlapState != 0 || !realtime || r.allocatedFftSize == 0 || r.fftSize != n
        || r.windowMode != mode || r.plainWindows != (plain ? 1 : 0) || !r.normRing || r.hop <= 0;
    r.fftSize = n;
    r.windowMode = mode;
    if (setUp) {
        if (!SetUp(engine, r, s, plain, realtime))
            return 0;
        ResetStreamCounters(engine);
        // Later realtime calls now continue this stream, until a non-zero value or a changed
        // setting forces a restart.
        if (realtime)
            s.overlapState = 0;
    } else if (!realtime) {
        ClearRings(r);
        ResetStreamCounters(engine);
    }

    StreamCall c { engine, r, s, args, realtime };
    if (realtime) {
        c.single = s.monoOutput != 0;
        return RunRealtime(c);
    }
    if (!args.trackA || args.rangeLength <= 0)
        return 0;
    // Two mono tracks count as stereo only when both are given; otherwise the left ring alone is
    // used.
    c.single = args.channels == 1 || s.monoOutput != 0 || (args.trackA->channels != 2 && !args.trackB);
    s.trackIsFloat = args.trackA->memBytesPerSample == 4 ? 1 : 0;
    // The stream starts ahead of the range so that windows and time state have run in by its first
    // sample. With frame length 1023, a start of 10000 is below 16368 and the run begins at the
    // track's start; a start of 100000 gets a pre-roll of 4092, so `base` is 95908.
    r.preroll = int32_t(args.start < 16 * int64_t(r.frameLength) ? args.start : 4 * int64_t(r.frameLength));
    c.base = args.start - r.preroll;
    c.rangeFirst = r.preroll;
    c.rangeEnd = r.preroll + args.rangeLength;
    return RunOffline(c);
}

} // namespace vistrel
