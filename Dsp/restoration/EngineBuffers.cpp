/*
 * Allocates, frees and resizes the engine's work arrays, sets the starting values of its state
 * blocks, and runs four per-frame steps on gain curves. The spectrum arrays share one recorded
 * length and the smoothing arrays another; each free passes that record back, so a length may
 * change only while no array made under the old one remains. Start and stop wrap the allocate and
 * release functions and set the switch that holds a release back, while the fit function handles a
 * size change in between. The per-frame steps share one scratch array, so they must run one after
 * another.
 */
#include "Dsp/restoration/EngineBuffers.h"

#include <algorithm>
#include <cstring>

#include "Dsp/SpectralHelpers.h"
#include "Dsp/restoration/FFTRestorationEngine.h"
#include "engine/core/Memory.h"
#include "engine/projects/ObjectPlayState.h"

namespace vistrel {

namespace {

    template <typename T> bool AllocateArray(T*& array, int32_t entries)
    {
        // An existing array counts as success whatever its length, so callers must free it first
        // when they need another size.
        if (array)
            return true;
        if (entries <= 0)
            return false;
        array = static_cast<T*>(MyGlobalAllocMemPtr(entries * int32_t(sizeof(T)), kMemDsp));
        return array != nullptr;
    }

    template <typename T> void FreeArray(T*& array, int32_t entries)
    {
        if (!array)
            return;
        // The byte count is worked out again from `entries`, so the caller must pass the count
        // used at allocation. Clearing the pointer afterwards makes a second free do nothing and
        // lets AllocateArray make the array anew.
        MyGlobalFreeMem(array, entries * int32_t(sizeof(T)), kMemDsp);
        array = nullptr;
    }

    bool AllocateCurve(float*& curve, int32_t entries)
    {
        // Leaves before the fill, so a repeated call does not flatten a curve that already has a
        // shape.
        if (curve)
            return true;
        if (!AllocateArray(curve, entries))
            return false;
        std::fill(curve, curve + entries, 1.0f);
        return true;
    }

    // The eleven smoothing arrays in their order.
    float** SmoothingArray(SmoothingBuffers& b, int i)
    {
        // The table holds the addresses of the pointers, so allocating or freeing through the
        // result changes the field in `b` itself. `i` must stay within 0 to kSmoothingArrayCount -
        // 1.
        float** const arrays[kSmoothingArrayCount] = { &b.gains, &b.gainCopy, &b.residual, &b.spectrumCopy,
            &b.magnitudeCopy, &b.timeStateLeft, &b.timeStateRight, &b.magnitudes, &b.power, &b.printWork,
            &b.scratch };
        return arrays[i];
    }

    // The arrays of the spectrum buffers that hold curves (flat at 1.0),
    // levels (kept through a size change) and work values.
    struct SpectrumArrays {
        float** curves[3];
        float** levels[5];
        float** work[6];
    };
    SpectrumArrays ArraysOf(SpectrumBuffers& b)
    {
        // The order matters to FitEngineBuffersToFftSize: curves 0 to 2 are rescaled together with
        // levels 0 to 2, and levels 3 and 4 form a pair of their own. An array left out here would
        // be neither freed nor resized.
        return { { &b.curve1, &b.curve2, &b.curve3 },
            { &b.spectrum1, &b.spectrum2, &b.spectrum3, &b.analysis2, &b.analysis3 },
            { &b.scratchA, &b.scratchB, &b.work1, &b.work2, &b.work3, &b.work4 } };
    }

    bool AnySpectrumArray(SpectrumBuffers& b)
    {
        SpectrumArrays const a = ArraysOf(b);
        for (float** p : a.curves)
            if (*p)
                return true;
        for (float** p : a.levels)
            if (*p)
                return true;
        for (float** p : a.work)
            if (*p)
                return true;
        return false;
    }

    // The length new spectrum arrays get: the one the existing arrays were
    // made for, else the FFT size (which then becomes the buffer length).
    int32_t SpectrumArrayLength(CFFTRestorationEngine& engine)
    {
        SpectrumBuffers& b = *engine.spectrumBuffers;
        // One length stands for all spectrum arrays when they are freed, so a new array has to
        // follow the existing ones even if fftSize has changed since. With arrays made for 2048
        // and fftSize now 4096, the result is still 2048.
        if (!AnySpectrumArray(b) || b.bufferLength <= 0)
            b.bufferLength = engine.spectrumSettings->fftSize;
        return b.bufferLength;
    }

    int32_t SmoothingEntriesFor(int32_t kind, int32_t fftSize)
    {
        int32_t const base = kind == kEngineRealtime ? kRealtimeSmoothingEntries : kOfflineSmoothingEntries;
        // The base count is a floor that larger transforms exceed: an offline engine gets 9192
        // entries at size 2048 but 16386 at 16384, and a realtime engine gets 2050 at 2048 and
        // 4098 at 4096.
        return std::max(base, fftSize + 2);
    }

    void FreeSmoothingArrays(SmoothingBuffers& b)
    {
        for (int i = 0; i < kSmoothingArrayCount; ++i)
            FreeArray(*SmoothingArray(b, i), b.entryCount);
    }

    void FreeSpectrumArrays(SpectrumBuffers& b)
    {
        SpectrumArrays const a = ArraysOf(b);
        for (float** p : a.curves)
            FreeArray(*p, b.bufferLength);
        for (float** p : a.levels)
            FreeArray(*p, b.bufferLength);
        for (float** p : a.work)
            FreeArray(*p, b.bufferLength);
    }

    void AllocateFilterBuffers(CFFTRestorationEngine& engine)
    {
        SpectrumBuffers& b = *engine.spectrumBuffers;
        int32_t const length = SpectrumArrayLength(engine);
        // The chain stops at the first failure and keeps what was made. A later call passes over
        // those arrays, since existing ones count as success, and goes on with the missing ones.
        bool ok = AllocateCurve(b.curve1, length);
        ok = ok && AllocateArray(b.spectrum1, length);
        ok = ok && AllocateArray(b.scratchA, length);
        ok = ok && AllocateArray(b.scratchB, length);
        ok = ok && AllocateCurve(b.curve2, length);
        b.ready = ok ? 1 : 0;
    }

    void AllocateAnalysisBuffers(CFFTRestorationEngine& engine)
    {
        SpectrumBuffers& b = *engine.spectrumBuffers;
        int32_t const length = SpectrumArrayLength(engine);
        // Four bytes per float, so size 2048 gives 8192. Unlike the filter path, this one leaves
        // `ready` alone.
        b.arrayBytes = engine.spectrumSettings->fftSize * 4;
        bool const ok = AllocateCurve(b.curve1, length) && AllocateArray(b.spectrum1, length);
        if (ok)
            AllocateCurve(b.curve2, length);
    }

} // namespace

void AllocateSmoothingBuffers(CFFTRestorationEngine& engine)
{
    if (!engine.smoothingBuffers || !engine.smoothingBufferState)
        return;
    SmoothingBuffers& b = *engine.smoothingBuffers;
    SmoothingBufferState& state = *engine.smoothingBufferState;
    int32_t const kind = EngineKind(engine);
    int32_t const wanted = SmoothingEntriesFor(kind, engine.spectrumSettings->fftSize);
    bool all = true;
    if (kind == kEngineOffline) {
        if (state.allocated)
            return;
        // Must come before entryCount is overwritten, because the free uses the old count. When
        // the count already matches, arrays kept from a partly failed attempt are used again.
        if (b.entryCount != wanted)
            FreeSmoothingArrays(b);
        b.entryCount = wanted;
        for (int i = 0; i < kSmoothingArrayCount && all; ++i)
            all = AllocateArray(*SmoothingArray(b, i), b.entryCount);
    } else {
        bool any = false;
        for (int i = 0; i < kSmoothingArrayCount; ++i)
            any = any || *SmoothingArray(b, i);
        // Any array that exists pins the count, since all eleven are freed with the same one; only
        // an empty set may take the wanted size.
        if (!any)
            b.entryCount = wanted;
        // The allocation stands left of `&& all`, so the remaining arrays are still tried after a
        // failure. The offline loop instead tests `all` in its condition and stops.
        for (int i = 0; i < kSmoothingArrayCount; ++i)
            all = AllocateArray(*SmoothingArray(b, i), b.entryCount) && all;
    }
    if (all) {
        if (engine.denoiserRunState) {
            engine.denoiserRunState->allocSwitchA = 1;
            engine.denoiserRunState->allocSwitchB = 1;
        }
        state.allocated = 1;
    }
    state.allocationPending = 0;
}

void ReleaseSmoothingBuffers(CFFTRestorationEngine& engine)
{
    if (!engine.smoothingBuffers || !engine.smoothingBufferState)
        return;
    SmoothingBufferState& state = *engine.smoothingBufferState;
    if (!state.allocated || state.allocationPending)
        return;
    FreeSmoothingArrays(*engine.smoothingBuffers);
    // Without this the next offline allocation would return early and leave the pointers null.
    state.allocated = 0;
}

void AllocateEngineBuffers(CFFTRestorationEngine& engine)
{
    if (!engine.spectrumBuffers || !engine.spectrumSettings)
        return;
    if (EngineKind(engine) == kEngineRealtime) {
        // Set ahead of the arrays; a playback buffer of 1024 samples gives 2 * 1024 + 24384 =
        // 26432.
        if (engine.streamState)
            engine.streamState->ringSize = 2 * GetPlayBufferSamples() + kStreamRingExtra;
        AllocateFilterBuffers(engine);
    } else {
        AllocateAnalysisBuffers(engine);
    }
    AllocateSmoothingBuffers(engine);
}

void ReleaseStreamRings(CFFTRestorationEngine& engine)
{
    if (StreamRings* r = engine.streamRings.get()) {
        // Sizes come from what the stream recorded when it allocated, not from the current
        // fftSize, which may have moved on. With n = 2048 and 4 units, each sample ring has 8192
        // entries, normRing 16384, each window table 8192 and each frame 2050. The records are
        // zeroed only after the last free that needs them.
        int32_t const n = r->allocatedFftSize;
        int32_t const ring = r->allocatedUnits * n;
        FreeArray(r->inLeft, ring);
        FreeArray(r->inRight, ring);
        FreeArray(r->accLeft, ring);
        FreeArray(r->accRight, ring);
        FreeArray(r->normRing, 2 * ring);
        FreeArray(r->analysisWindow, 4 * n);
        FreeArray(r->synthWindow, 4 * n);
        FreeArray(r->frameLeft, n + 2);
        FreeArray(r->frameRight, n + 2);
        FreeArray(r->spectrumWork, n + 2);
        FreeArray(r->magnitudeWork, n + 2);
        FreeArray(r->outStage, kStreamOutStageFloats);
        r->stagedFrames = 0;
        r->allocatedFftSize = 0;
        r->allocatedUnits = 0;
    }
    // Stands outside the rings' block, so the queue is freed even when the engine has no ring
    // block.
    if (StreamState* s = engine.streamState.get())
        FreeArray(s->outputQueue, s->ringSize);
}

void ReleaseEngineBuffers(CFFTRestorationEngine& engine)
{
    if (!engine.spectrumBuffers)
        return;
    SpectrumBuffers& b = *engine.spectrumBuffers;
    // StartEngineBuffers sets this switch and StopEngineBuffers clears it just before calling
    // here, so a release from elsewhere leaves a started engine's arrays in place.
    if (b.firstAllocationPending)
        return;
    FreeSpectrumArrays(b);
    if (StreamState* s = engine.streamState.get()) {
        FreeArray(s->intArrayA, s->ringSize);
        FreeArray(s->intArrayB, s->ringSize);
        if (!s->keepBuffers) {
            // Only state 2 leads to freeing the rings; the negative values record that a release
            // took place, and a second call then skips both branches.
            if (s->buffersState == 2) {
                ReleaseStreamRings(engine);
                s->buffersState = -2;
            }
            if (s->overlapState == 1)
                s->overlapState = -1;
        }
    }
    b.ready = 0;
    if (engine.controlState)
        engine.controlState->started = 0;
}

void AllocateSpectrumCopyBuffer(CFFTRestorationEngine& engine)
{
    if (engine.spectrumBuffers && !engine.spectrumBuffers->spectrum1)
        AllocateArray(engine.spectrumBuffers->spectrum1, SpectrumArrayLength(engine));
}

void ReleaseSpectrumCopyBuffer(CFFTRestorationEngine& engine)
{
    if (engine.spectrumBuffers)
        FreeArray(engine.spectrumBuffers->spectrum1, engine.spectrumBuffers->bufferLength);
}

void StartEngineBuffers(CFFTRestorationEngine& engine)
{
    EngineControlState& control = *engine.controlState;
    if (control.started)
        return;
    SpectrumBuffers& b = *engine.spectrumBuffers;
    // Arrays left from an earlier size (a capture's spectrum copy) are made
    // again at the size the start sets.
    if (b.bufferLength != engine.spectrumSettings->fftSize)
        FreeSpectrumArrays(b);
    // Follows the free above, which still needs the old length. From here the recorded length and
    // fftSize agree, so SpectrumArrayLength gives the same value on either of its paths.
    b.bufferLength = engine.spectrumSettings->fftSize;
    b.firstAllocationPending = 1;
    AllocateEngineBuffers(engine);
    control.started = 1;
}

void StopEngineBuffers(CFFTRestorationEngine& engine)
{
    EngineControlState& control = *engine.controlState;
    if (control.denoiserEditorOpen || control.dehisserEditorOpen || control.filterEditorOpen)
        return;
    // Comes before the `started` test, so smoothing arrays allocated without a start are released
    // as well.
    ReleaseSmoothingBuffers(engine);
    if (!control.started)
        return;
    // ReleaseEngineBuffers returns at once while this is set, so it has to be cleared first.
    engine.spectrumBuffers->firstAllocationPending = 0;
    ReleaseEngineBuffers(engine);
    control.started = 0;
}

bool FitEngineBuffersToFftSize(CFFTRestorationEngine& engine)
{
    if (!engine.controlState->started)
        return true;
    int32_t const n = engine.spectrumSettings->fftSize;
    SpectrumBuffers& b = *engine.spectrumBuffers;
    bool ok = true;
    if (b.bufferLength != n) {
        // New arrays for every existing one; the old ones go only when all
        // new ones exist, so a failure leaves the engine as it was.
        SpectrumArrays const old = ArraysOf(b);
        SpectrumBuffers fresh {};
        SpectrumArrays const made = ArraysOf(fresh);
        auto remake = [&](float** from, float** to, bool curve) {
            // Only arrays that exist are made again, so the engine keeps the same set after the
            // change. Once one allocation fails, `ok` keeps the rest from being tried.
            if (!*from)
                return;
            ok = ok && (curve ? AllocateCurve(*to, n) : AllocateArray(*to, n));
        };
        for (int i = 0; i < 3; ++i)
            remake(old.curves[i], made.curves[i], true);
        for (int i = 0; i < 5; ++i)
            remake(old.levels[i], made.levels[i], false);
        for (int i = 0; i < 6; ++i)
            remake(old.work[i], made.work[i], false);
        if (!ok) {
            // FreeSpectrumArrays reads the length from the struct it is given, so `fresh` needs
            // its own before the partial set can go. The engine's bufferLength stays at the old
            // size, so the next call tries the change again.
            fresh.bufferLength = n;
            FreeSpectrumArrays(fresh);
            b.ready = 0;
            return false;
        }
        // Reads the old arrays, so it must run before they are freed. The work arrays are not
        // carried over, as they hold no lasting values.
        for (int i = 0; i < 3; ++i)
            RescaleCurvePair(engine, *old.curves[i], *old.levels[i], *made.levels[i], *made.curves[i]);
        RescaleCurvePair(engine, *old.levels[3], *old.levels[4], *made.levels[4], *made.levels[3]);
        FreeSpectrumArrays(b);
        // `old` holds addresses of the fields in `b`, so these assignments hand the new arrays to
        // the engine, which owns them from here on.
        for (int i = 0; i < 3; ++i)
            *old.curves[i] = *made.curves[i];
        for (int i = 0; i < 5; ++i)
            *old.levels[i] = *made.levels[i];
        for (int i = 0; i < 6; ++i)
            *old.work[i] = *made.work[i];
        b.bufferLength = n;
        b.arrayBytes = n * 4;
        b.sizeChanged = 1;
    }
    if (engine.smoothingBuffers && engine.smoothingBufferState) {
        SmoothingBuffers& s = *engine.smoothingBuffers;
        int32_t const wanted = SmoothingEntriesFor(EngineKind(engine), n);
        // Compares entry counts rather than FFT sizes: an offline engine going from 2048 to 4096
        // needs 9192 both times and keeps its arrays, while 16384 needs 16386 and has them made
        // again.
        if (s.entryCount != wanted) {
            FreeSmoothingArrays(s);
            // AllocateSmoothingBuffers returns early for an offline engine still marked as
            // allocated, so the mark has to go first.
            engine.smoothingBufferState->allocated = 0;
            engine.smoothingBufferState->allocationPending = 1;
            AllocateSmoothingBuffers(engine);
            // The previous gains were for other bins.
            if (engine.smoothingSettings)
                engine.smoothingSettings->resetTime = 1;
            ok = ok && engine.smoothingBufferState->allocated;
        }
    }
    if (EngineKind(engine) == kEngineRealtime)
        b.ready = ok && b.curve1 && b.spectrum1 && b.scratchA && b.scratchB && b.curve2 ? 1 : 0;
    return ok;
}

bool SmoothingArraysFit(const CFFTRestorationEngine& engine, int n)
{
    return engine.smoothingBuffers && engine.smoothingBufferState && engine.smoothingBufferState->allocated
        && engine.smoothingBuffers->entryCount >= n + 2;
}

bool SpectrumArraysFit(const CFFTRestorationEngine& engine, int n)
{
    // Looks at the recorded length alone, which outlasts a free, so true does not show that a
    // given array exists.
    return engine.spectrumBuffers && engine.spectrumBuffers->bufferLength >= n;
}

// Initial values

void ResetControlState(CFFTRestorationEngine& engine)
{
    if (!engine.controlState)
        return;
    EngineControlState& c = *engine.controlState;
    // Assigning a new value puts every field back to its default, including `started`; the two
    // lines below then set the exceptions.
    c = EngineControlState {};
    c.resetRequest = 1;
    c.levelMark = -1000.0f;
}

void ResetSpectrumSettings(CFFTRestorationEngine& engine)
{
    if (SpectrumSettings* s = engine.spectrumSettings.get()) {
        s->fftSize = 2048;
        s->windowMode = 3;
        s->changeWord = 0;
        s->spectrumTarget = 1;
    }
    if (SpectrumBuffers* b = engine.spectrumBuffers.get()) {
        b->displayFftSize = 2048;
        b->displaySwitchA = 1;
        b->displaySwitchB = 1;
        b->counter = 0;
        b->previousFilterVolume = 1.0f;
        // These three fields describe live arrays. Clearing firstAllocationPending on a started
        // engine would let ReleaseEngineBuffers free arrays still in use, so they are left alone
        // then.
        bool const busy = engine.controlState && (engine.controlState->started || engine.controlState->busy);
        if (!busy) {
            b->ready = 0;
            b->sizeChanged = 0;
            b->firstAllocationPending = 0;
        }
    }
    if (DenoiserRunState* r = engine.denoiserRunState.get()) {
        r->levelFactor = 1.0f;
        r->displaySwitch = 1;
        r->firstPass = 0;
    }
}

void ResetSmoothingState(CFFTRestorationEngine& engine)
{
    if (SmoothingBufferState* s = engine.smoothingBufferState.get()) {
        s->allocated = 0;
        // While this is set ReleaseSmoothingBuffers does nothing; the next
        // AllocateSmoothingBuffers that gets past its early returns clears it.
        s->allocationPending = 1;
    }
    if (NoiseProfile* p = engine.noiseProfile.get()) {
        p->settings[0] = 4;
        p->settings[1] = 2;
        p->settings[2] = 2;
        p->markSwitch = 0;
    }
    if (engine.controlState)
        engine.controlState->levelMark = -1000.0f;
}

void ResetStreamState(CFFTRestorationEngine& engine)
{
    if (StreamState* s = engine.streamState.get()) {
        s->counter = 0;
        s->offlineStart = 0;
        s->realtime = 1;
        // The value that ReleaseEngineBuffers turns into -1 when the stream does not keep its
        // buffers.
        s->overlapState = 1;
        s->channelMode = 2;
    }
}

// Per-frame steps

void GateSpectrumFrame(CFFTRestorationEngine& engine, float* gains, const float* magnitudes, int n)
{
    float* const scratch = engine.smoothingBuffers->scratch;
    SmoothingSettings const& s = *engine.smoothingSettings;
    // The helper reads the copy while writing over `gains`, so bins already changed do not feed
    // into later ones. At n = 2048 this copies 1024 floats.
    std::memcpy(scratch, gains, sizeof(float) * size_t(n / 2));
    RemoveGainIslands(scratch, gains, magnitudes, n, GainIslandLevelOffset(n, s.islandLevel, s.width));
}

void SmoothSpectrumFrameWide(CFFTRestorationEngine& engine, float* gains, int n)
{
    float* const scratch = engine.smoothingBuffers->scratch;
    int const width = engine.smoothingSettings->width;
    // The wide smoothing reads one bin past the half: bin n/2.
    std::memcpy(scratch, gains, sizeof(float) * size_t(n / 2 + 1));
    SmoothGainsWide(scratch, gains, n, width > 1 ? width - 1 : 0);
}

void SmoothSpectrumFrame(CFFTRestorationEngine& engine, float* gains, int n)
{
    float* const scratch = engine.smoothingBuffers->scratch;
    // Copies n/2 + 1 values like the wide step, so the same length is required of `gains`.
    std::memcpy(scratch, gains, sizeof(float) * size_t(n / 2 + 1));
    SmoothGainsNarrow(scratch, gains, n, engine.smoothingSettings->width);
}

void SmoothSpectrumOverTime(CFFTRestorationEngine& engine, float* gains, float* state, int n)
{
    float* const scratch = engine.smoothingBuffers->scratch;
    SmoothingSettings const& s = *engine.smoothingSettings;
    std::memcpy(scratch, gains, sizeof(float) * size_t(n / 2));
    // `state` carries the result from one frame to the next, so a curve needs the same array each
    // time, and separate curves need separate ones.
    SmoothGainsOverTime(scratch, gains, state, n, s.attack, s.release);
}

} // namespace vistrel
