/*
 * Builds and tears down the engine's blocks and keeps its state consistent when settings or the
 * FFT size change. Construction makes the blocks, then the parameter store, then runs the reset
 * functions over the complete record; destruction frees the arrays while the blocks that point to
 * them still exist. A pair of snapshot functions tells the display whether its settings have moved
 * since they were last recorded. A new FFT size is checked, stored and then handed to the buffer
 * code, and the rescale functions map per-bin curves from one length to another.
 */
#include "Dsp/restoration/FFTRestorationEngine.h"

#include <algorithm>
#include <cstring>

#include "Dsp/restoration/EngineBuffers.h"
#include "engine/core/Memory.h"

namespace vistrel {

namespace {

    // Fills only an empty pointer, so a repeated call would keep the existing block and its
    // contents.
    template <typename T> void Make(std::unique_ptr<T>& block)
    {
        if (!block)
            block = std::make_unique<T>(); // value-initialised: zeroed
    }

    // Frees every array that still exists, whatever the switches say (a
    // half-finished allocation leaves arrays the switches do not count).
    void FreeRemainingArrays(CFFTRestorationEngine& engine)
    {
        if (SmoothingBuffers* s = engine.smoothingBuffers.get()) {
            // Holds the addresses of the pointers, not their values, so the loop can null each one
            // inside the block and a second pass skips it.
            float** const arrays[] = { &s->gains, &s->gainCopy, &s->residual, &s->spectrumCopy, &s->magnitudeCopy,
                &s->timeStateLeft, &s->timeStateRight, &s->magnitudes, &s->power, &s->printWork, &s->scratch };
            for (float** a : arrays)
                if (*a) {
                    // The size is passed to the free call, so entryCount must still be the count
                    // the arrays were allocated with, at 4 bytes an entry.
                    MyGlobalFreeMem(*a, s->entryCount * 4, kMemDsp);
                    *a = nullptr;
                }
            engine.smoothingBufferState->allocated = 0;
        }
        ReleaseStreamRings(engine);
        engine.streamState->buffersState = -2;
        engine.spectrumBuffers->firstAllocationPending = 0;
        ReleaseEngineBuffers(engine);
    }

} // namespace

CFFTRestorationEngine::CFFTRestorationEngine(int32_t kind)
{
    // Always.
    Make(controlState);
    Make(procPair);
    // Set before the reset functions run, so EngineKind already gives the right answer to code
    // they call.
    procPair->engineKind = kind;
    Make(shownLevelRange);
    // Core.
    Make(spectrumSettings);
    Make(spectrumBuffers);
    Make(displayBackup);
    Make(settingsSnapshot);
    Make(streamRings);
    Make(filterFallback);
    Make(spectrumGeometry);
    Make(graphRect);
    Make(displayPens);
    Make(meterLeft);
    Make(meterRight);
    Make(spectrumTick);
    Make(meterTick);
    Make(publishTick);
    // Denoiser.
    Make(denoiserFallback);
    Make(dehisserFallback);
    Make(denoiserSettings);
    Make(denoiserRunState);
    Make(noiseProfile);
    Make(smoothingSettings);
    Make(smoothingBufferState);
    Make(smoothingBuffers);
    // Stream.
    Make(streamState);
    // Meters: the realtime engine's denoiser display.
    if (kind == kEngineRealtime)
        Make(meterGeometry);

    paramStore = std::make_unique<CFFTParameterStore>(this);

    // These come last because each receives the whole engine, and by now its blocks and store
    // exist.
    ResetControlState(*this);
    ResetSpectrumSettings(*this);
    ResetSmoothingState(*this);
    ResetStreamState(*this);
}

CFFTRestorationEngine::~CFFTRestorationEngine()
{
    if (displayPens)
        *displayPens = DisplayPens {};
    // Has to run in the destructor body: the block pointers are members, destroyed only after it,
    // and this call reads the arrays through them.
    FreeRemainingArrays(*this);
    // The dialog class is only declared in the engine's header, so the function registered with it
    // does the deleting. Without a registered deleter the dialog is left alone.
    if (denoiserDialog && denoiserDialogDeleter)
        denoiserDialogDeleter(denoiserDialog);
    if (filterDialog && filterDialogDeleter)
        filterDialogDeleter(filterDialog);
}

// Must list the same fields as SettingsChanged; a setting added to only one of them would not be
// tracked correctly.
void TakeSettingsSnapshot(CFFTRestorationEngine& engine)
{
    SpectrumSettings const& s = *engine.spectrumSettings;
    SpectrumSettingsSnapshot& t = *engine.settingsSnapshot;
    t.fftSize = s.fftSize;
    t.analysisHop = s.analysisHop;
    t.dynamicMode = s.dynamicMode;
    t.drawMode = s.drawMode;
    t.frequencyScale = s.frequencyScale;
    t.levelScale = s.levelScale;
    t.scrollX = int32_t(s.scrollX);
    t.scrollY = int32_t(s.scrollY);
    t.zoomY = s.zoomY;
    t.zoomX = s.zoomX;
    t.offsetY = s.offsetY;
    t.dehisserStrength = s.dehisserStrength;
    t.filterLevel = s.filterLevel;
    t.labelMode = s.labelMode;
    t.filterApply = s.filterApply;
    t.gainTop = s.gainTop;
    t.gainBottom = s.gainBottom;
    t.analysisChannels = s.analysisChannels;
    t.grid = s.grid;
    t.curveDisplay = s.curveDisplay;
    t.windowMode = s.windowMode;
    t.analysisWindowShape = s.analysisWindowShape;
    t.spectrumTarget = s.spectrumTarget;
    t.displayExtraA = s.displayExtraA;
    t.displayExtraB = s.displayExtraB;
}

// One difference is enough, and floats are compared exactly, without tolerance.
bool SettingsChanged(const CFFTRestorationEngine& engine)
{
    SpectrumSettings const& s = *engine.spectrumSettings;
    SpectrumSettingsSnapshot const& t = *engine.settingsSnapshot;
    return t.fftSize != s.fftSize || t.analysisHop != s.analysisHop || t.dynamicMode != s.dynamicMode
        || t.drawMode != s.drawMode || t.frequencyScale != s.frequencyScale || t.levelScale != s.levelScale
        || float(t.scrollX) != s.scrollX || float(t.scrollY) != s.scrollY || t.zoomY != s.zoomY
        || t.zoomX != s.zoomX || t.offsetY != s.offsetY || t.dehisserStrength != s.dehisserStrength
        || t.filterLevel != s.filterLevel || t.labelMode != s.labelMode || t.filterApply != s.filterApply
        || t.gainTop != s.gainTop || t.gainBottom != s.gainBottom || t.analysisChannels != s.analysisChannels
        || t.grid != s.grid || t.curveDisplay != s.curveDisplay || t.windowMode != s.windowMode
        || t.analysisWindowShape != s.analysisWindowShape || t.spectrumTarget != s.spectrumTarget
        || t.displayExtraA != s.displayExtraA || t.displayExtraB != s.displayExtraB;
}

void RescaleCurve(const float* source, int sourceBins, float* out, int outBins)
{
    // Also keeps the two ratios below from dividing by zero.
    if (sourceBins <= 0 || outBins <= 0)
        return;
    if (outBins == sourceBins) {
        std::memcpy(out, source, sizeof(float) * size_t(outBins));
    } else if (outBins > sourceBins) {
        // From 3 bins to 8 the repeat is 2, giving source bins 0 0 1 1 2 2 and then index 3 twice,
        // which the min holds at bin 2.
        int const repeat = outBins / sourceBins;
        for (int k = 0; k < outBins; ++k)
            out[k] = source[std::min(k / repeat, sourceBins - 1)];
    } else {
        // At least 1, as outBins is smaller here. From 8 bins to 4 the group is 2 and out[0] is
        // the mean of bins 0 and 1; from 7 to 3, bin 6 is not used.
        int const group = sourceBins / outBins;
        for (int k = 0; k < outBins; ++k) {
            float sum = 0.0f;
            for (int j = 0; j < group; ++j)
                sum += source[k * group + j];
            out[k] = sum / float(group);
        }
    }
}

// Mind the order: the outputs are listed B before A, the sources A before B.
void RescaleCurvePair(const CFFTRestorationEngine& engine, const float* sourceA, const float* sourceB,
    float* outB, float* outA)
{
    // Useful only while bufferLength still describes the old arrays and fftSize is already the new
    // size: 4096 to 8192 maps 2048 bins onto 4096.
    int const from = engine.spectrumBuffers->bufferLength / 2;
    int const to = engine.spectrumSettings->fftSize / 2;
    if (sourceA && outA)
        RescaleCurve(sourceA, from, outA, to);
    if (sourceB && outB)
        RescaleCurve(sourceB, from, outB, to);
}

bool SetEngineFftSize(CFFTRestorationEngine& engine, int32_t n)
{
    // A power of two has a single bit set, so 1024 & 1023 is 0, while 1000 & 999 is 992 and is
    // refused. A refusal leaves the current size untouched.
    if (n < 256 || n > kMaxEngineFftSize || (n & (n - 1)) != 0)
        return false;
    // Stored first because the fitting call receives only the engine and no size argument.
    engine.spectrumSettings->fftSize = n;
    return FitEngineBuffersToFftSize(engine);
}

} // namespace vistrel
