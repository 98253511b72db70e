/*
 * Restores or measures a stretch of a track outside playback, writing processed samples back where
 * they came from. ProcessProjektRange puts the engine into its offline state, makes sure its
 * buffers exist and hands the tracks to RunOfflineRange, which measures a spectrum, runs the
 * streaming processor or runs the linear cross-fade of CrossFadeRange. The stream state is shared
 * with playback, so the realtime flag is saved and put back, and overlapState is left non-zero to
 * make the next stream run set itself up again. A processing run stopped through KeepProcessing
 * still counts as success, with the rest of the range untouched.
 */
#include "Dsp/restoration/OfflineRange.h"

#include <algorithm>
#include <vector>

#include "Dsp/SampleBlockIO.h"
#include "Dsp/restoration/EngineBuffers.h"
#include "Dsp/restoration/FFTRestorationEngine.h"
#include "Dsp/restoration/OverlapAddStream.h"
#include "Dsp/restoration/RangeAnalysis.h"
#include "Dsp/restoration/SpectralFrames.h"
#include "engine/core/KeepProcessing.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"

namespace vistrel {

namespace {

    constexpr int32_t kFilteringText = 1893;

    bool Running() { return KeepProcessing.load(std::memory_order_relaxed) != 0; }

    // An interleaved track's length counts the samples of both channels, so 2000 means 1000
    // frames; a mono length is already in frames.
    int64_t TrackFrames(const SampleInfo* track)
    {
        return track->channels == 2 ? track->length / 2 : track->length;
    }

    // The cross-fade overlap-add of window modes 0 to 2: frames of N
    // samples `hop` apart, each processed, shaped by the cross-fade window
    // and added to the tail of the previous one. Every channel has its own
    // frame and tail, so a stereo source comes out with both channels
    // processed alike.
    int CrossFadeRange(CFFTRestorationEngine& engine, int32_t overlapMode, SampleInfo* trackA, SampleInfo* trackB,
        int64_t start, int64_t length, int64_t sourceLength, int32_t procType)
    {
        int32_t const n = engine.spectrumSettings->fftSize;
        // With N = 2048 the fades are 256, 512 and 1024 samples and the hops 1792, 1536 and 1024.
        // As a fade is at most N/2, no more than two frames overlap at a position and one tail per
        // channel is enough.
        int32_t const fade = overlapMode == 0 ? n / 8 : overlapMode == 1 ? n / 4 : n / 2;
        int32_t const hop = n - fade;
        bool const interleaved = trackA->channels == 2;
        int const channels = interleaved || trackB ? 2 : 1;
        // Read wider than written, so that the first and last frames have
        // full cross-fades.
        int64_t const readStart = start - fade;
        // The two extra frames make up for the truncating division and bring out the last tail.
        // For 10000 samples with N = 2048 and fade 256 this is 10512 / 1792 + 2 = 7 frames; what
        // reaches past the range is clipped before writing.
        int64_t const frames = (length + 2 * int64_t(fade)) / hop + 2;
        std::vector<float> in(size_t(n) * 2), out(size_t(hop) * 2);
        std::vector<std::vector<float>> frame(size_t(channels), std::vector<float>(size_t(n) + 2));
        std::vector<std::vector<float>> tail(size_t(channels), std::vector<float>(size_t(n), 0.0f));
        std::vector<float> shape(static_cast<size_t>(n), 0.0f);
        // The slopes of neighbouring frames add up to one: at offset j of an overlap the old frame
        // has (fade - j) / fade and the new one j / fade. Unchanged frames therefore recombine
        // into the input without a ripple in level.
        for (int32_t k = 0; k < n; ++k) {
            float v = 1.0f;
            if (k < fade)
                v = float(k) / float(fade);
            else if (k >= n - fade)
                v = float(n - k) / float(fade);
            shape[size_t(k)] = v;
        }
        bool failed = false;
        StartProgress(0, frames, kFilteringText, 0, 0);
        for (int64_t l = 0; l < frames && Running(); ++l) {
            // A frame reads from `position` on, and writing stops at position + hop, where the
            // next read begins. This is what allows working in place: no frame reads samples that
            // were already processed.
            int64_t const position = readStart + l * hop;
            BlockIoArgs r;
            r.workBuffer = in.data();
            r.trackA = trackA;
            r.trackB = trackB;
            r.sourceLength = sourceLength;
            r.end = n;
            r.trackPosition = position;
            r.singleChannelOrSkipFloor = channels == 1 ? 1 : 0;
            r.floatScaleOrSingleChannel = 1;
            // A failed read or write ends the loop with result 0; blocks written before it stay in
            // the track.
            if (!ReadSampleBlockAsFloat(r)) {
                failed = true;
                break;
            }
            for (int c = 0; c < channels; ++c) {
                float* f = frame[size_t(c)].data();
                for (int32_t k = 0; k < n; ++k)
                    f[k] = in[size_t(channels * k + c)];
                f[n] = f[n + 1] = 0.0f;
                // No noise print and no time state are passed, because RunOfflineRange sends
                // denoiser runs to the streaming processor.
                ProcessFrame(engine, procType, f, n, nullptr, 0, nullptr);
                std::vector<float>& t = tail[size_t(c)];
                for (int32_t k = 0; k < n; ++k)
                    f[k] *= shape[size_t(k)];
                for (int32_t k = 0; k < hop; ++k)
                    out[size_t(channels * k + c)] = t[size_t(k)] + f[k];
                // The tail has to be added into `out` before this clears it. Only its first `fade`
                // entries are filled again, so the middle of the next frame gets nothing added.
                std::fill(t.begin(), t.end(), 0.0f);
                for (int32_t k = hop; k < n; ++k)
                    t[size_t(k - hop)] = f[k];
            }
            // The hop samples now finished belong at `position`.
            int64_t const first = std::max(position, start);
            int64_t const end = std::min(position + hop, start + length);
            if (first < end) {
                BlockIoArgs w;
                // The first frame starts `fade` samples before the range: with a fade of 256 its
                // first 256 output frames are skipped here.
                w.workBuffer = out.data() + (first - position) * channels;
                w.trackA = trackA;
                w.trackB = trackB;
                w.writeStart = first;
                w.writeEnd = end;
                w.end = int32_t(end - first);
                w.trackPosition = first;
                w.singleChannelOrSkipFloor = -1;
                // A write takes the single-channel flag in this field, while the read above takes
                // it in singleChannelOrSkipFloor.
                w.floatScaleOrSingleChannel = channels == 1 ? 1 : 0;
                w.floatScale = 1;
                w.divisor = 1.0f;
                if (WriteFloatBlockToSample(w) == 0) {
                    failed = true;
                    break;
                }
            }
            ShowProgress(l + 1);
        }
        EndProgress();
        return failed ? 0 : 1;
    }

} // namespace

int RunOfflineRange(CFFTRestorationEngine& engine, int32_t mode, SampleInfo* trackA, SampleInfo* trackB,
    int64_t start, int64_t length, int64_t checkLength, int64_t sourceLength)
{
    // These refusals come before `busy` is raised. Past them, both ways out clear it, and an added
    // return has to do the same.
    if (!trackA || length <= 0)
        return 0;
    if (sourceLength <= 0)
        sourceLength = TrackFrames(trackA);
    engine.controlState->busy = 1;
    engine.spectrumBuffers->frameCounter = 1.0f;
    int32_t const n = engine.spectrumSettings->fftSize;
    int result = 0;
    if (mode == 0) {
        int32_t const hopMode = engine.spectrumSettings->analysisHop;
        if (RangeLongEnoughForAnalysis(engine, hopMode, checkLength)) {
            // A spectrumTarget of 2 or 3 replaces the store's buffer, other values keep it. A null
            // target gives 0 without an analysis.
            float* target = engine.paramStore->GetDenoiserBuffer(kAnalysisBufferId, n / 2 + 1);
            if (engine.spectrumSettings->spectrumTarget == 2)
                target = engine.spectrumBuffers->analysis2;
            else if (engine.spectrumSettings->spectrumTarget == 3)
                target = engine.spectrumBuffers->analysis3;
            bool const firstPass = engine.spectrumBuffers->firstPass == 1;
            // With analysisChannels 3 only the first pass asks for a cleared target, so a later
            // pass can add to what the first one measured.
            bool const clear = firstPass || engine.spectrumSettings->analysisChannels != 3;
            result = target ? AnalyseRangeSpectrum(engine, trackA, start, length, trackA->channels == 2 ? 2 : 1, 0,
                                  hopMode, target, clear, firstPass)
                            : 0;
        }
        engine.controlState->busy = 0;
        return result;
    }
    // This changes a local copy: with N = 4096 the fade grows from 512 to 2048 samples. It affects
    // only the cross-fade, since RunStream reads windowMode from the settings itself.
    int32_t overlapMode = engine.spectrumSettings->windowMode;
    if (overlapMode == 0 && n > 2048 && EngineKind(engine) == kEngineRealtime)
        overlapMode = 2;
    int32_t const procType = engine.procPair->procType;
    if (overlapMode >= 3 || procType == kProcDenoise) {
        StreamRunArgs args;
        args.trackA = trackA;
        args.trackB = trackB;
        args.procType = procType;
        args.start = start;
        args.rangeLength = length;
        args.sourceLength = sourceLength;
        args.channels = trackA->channels == 2 || trackB ? 2 : 1;
        result = RunStream(engine, args);
    } else {
        result = CrossFadeRange(engine, overlapMode, trackA, trackB, start, length, sourceLength, procType);
    }
    engine.controlState->busy = 0;
    return result;
}

int ProcessProjektRange(CFFTRestorationEngine& engine, ProjektInfo* source, ProjektInfo* destination,
    int64_t first, int64_t last, int32_t procType)
{
    (void)destination; // the range is restored in place
    if (!source)
        return 0;
    SampleInfo* a = FirstTrack(source);
    if (!a)
        return 0;
    engine.streamState->trackIsFloat = a->memBytesPerSample == 4 ? 1 : 0;
    engine.procPair->procType = procType;
    int64_t start = first;
    int64_t end = last;
    if (EngineKind(engine) == kEngineRealtime) {
        start = source->markedRange.start;
        end = source->markedRange.end;
    }
    StreamState& s = *engine.streamState;
    // RunStream chooses its path by this flag: left set, it would serve the playback queue instead
    // of the tracks.
    int32_t const wasRealtime = s.realtime;
    s.realtime = 0;
    s.channelMode = 2;
    s.overlapState = 2;
    // Buffers that were already started survive this call; only those started here are stopped
    // again.
    bool const wasStarted = engine.controlState->started != 0;
    StartEngineBuffers(engine);
    AllocateSmoothingBuffers(engine);
    int result = 0;
    // The offline engine's arrays are its curves and the smoothing arrays.
    bool const ready = (engine.spectrumBuffers->ready || engine.spectrumBuffers->curve1)
        && SmoothingArraysFit(engine, engine.spectrumSettings->fftSize);
    if (ready && end > start) {
        // A second track is taken as the partner only of a mono first track; an interleaved one
        // already carries both channels.
        SampleInfo* b = a->channels != 2 && source->trackCount >= 2 ? TrackAt(source, 1) : nullptr;
        result = RunOfflineRange(engine, 1, a, b, start, end - start, end - start, 0);
    }
    DisplayBackup& d = *engine.displayBackup;
    d.fftSize = engine.spectrumSettings->fftSize;
    d.windowMode = engine.spectrumSettings->windowMode;
    d.spectrumTarget = engine.spectrumSettings->spectrumTarget;
    d.dynamicMode = engine.spectrumSettings->dynamicMode;
    d.filterApply = engine.spectrumSettings->filterApply;
    if (!wasStarted)
        StopEngineBuffers(engine);
    s.realtime = wasRealtime;
    // Non-zero makes the next realtime RunStream rebuild its windows and positions instead of
    // going on from this range's stream.
    s.overlapState = 1;
    return result;
}

} // namespace vistrel
