/*
 * Runs one restoration engine for three effect faces and turns playback blocks into processed
 * audio. A reset is only flagged by RequestReset; the next ProcessPlaybackBlock carries it out by
 * restoring defaults, starting the engine if needed and running the stream once to prime it, and
 * then fills the block. Prepare makes the arrays ahead of that, so it belongs before the first
 * block. The editor calls run modally on the same engine and mark it with a mode flag for as long
 * as the dialog is up.
 */
#include "Dsp/restoration/FFTRestorationHost.h"

#include <cstring>

#include "Dsp/restoration/EngineBuffers.h"
#include "Dsp/restoration/OverlapAddStream.h"
#include "Dsp/ui/CDSP9.h"
#include "engine/services/DspService.h"

namespace vistrel {

int32_t RealtimeDialogTemplate = 1564;

namespace {

    /// The real-time dialog on the face of `templateId`: the template number
    /// and the edited face's mode are set while it runs. 1 confirmed, 2
    /// cancelled.
    int32_t RunRealtimeEditor(CFFTRestorationEngine& engine, int templateId)
    {
        // Template 945 gives filterMode 1 and dehisserMode 0, and 944 the reverse. Both flags and
        // the template number are put back only after the modal call returns, so code running
        // inside the dialog can rely on them.
        RealtimeDialogTemplate = templateId;
        EngineControlState& c = *engine.controlState;
        bool const filter = templateId == kFilterDialogTemplate;
        c.filterMode = filter ? 1 : 0;
        c.dehisserMode = filter ? 0 : 1;
        int32_t const answer = Dsp().RunRealtimeFilterDialog(engine, templateId);
        c.filterMode = 0;
        c.dehisserMode = 0;
        RealtimeDialogTemplate = 1564;
        return answer;
    }

} // namespace

CFFTRestorationHost::CFFTRestorationHost()
    : engine(std::make_unique<CFFTRestorationEngine>(kEngineRealtime))
{
}

CFFTRestorationHost::~CFFTRestorationHost()
{
    // The buffers are released through the engine, so this has to come before the engine is
    // destroyed.
    Stop();
    engine.reset();
}

void CFFTRestorationHost::BindFace(const char* name, CAudioEffect* effect)
{
    if (!name || !effect)
        return;
    // The comparison is case-sensitive. Only the raw pointer is stored, so the engine does not own
    // the effect.
    if (std::strcmp(name, "Dehisser") == 0)
        engine->dehisserFace = effect;
    else if (std::strcmp(name, "Denoiser") == 0)
        engine->denoiserFace = effect;
    else if (std::strcmp(name, "FFTFilter") == 0)
        engine->filterFace = effect;
}

void CFFTRestorationHost::RequestReset()
{
    // A flag rather than a count: three requests before one block add 3 to resetRequests but only
    // 1 to resetsDone.
    engine->controlState->resetRequest = 1;
    ++resetRequests;
}

void CFFTRestorationHost::ResetToDefaults()
{
    CFFTRestorationEngine& e = *engine;
    StreamState& s = *e.streamState;
    // The switch protects the settings for a single reset, because it is cleared at the end of
    // this method.
    if (!s.keepSettings) {
        e.spectrumSettings->fftSize = 2048;
        e.spectrumBuffers->bufferLength = 2048;
        e.spectrumBuffers->displaySwitchA = 1;
        e.spectrumBuffers->displaySwitchB = 1;
        e.spectrumSettings->changeWord = 0;
        e.controlState->levelMark = -1000.0f;
        s.overlapState = 1;
        s.counter = 0;
        s.realtime = 1;
        s.channelMode = 2;
        s.offlineStart = 0;
        e.spectrumBuffers->counter = 0;
        EngineControlState const& c = *e.controlState;
        // A started engine or an open editor may still be using the arrays, so their state flags
        // are cleared only when neither is the case.
        if (!c.started && !c.denoiserEditorOpen && !c.dehisserEditorOpen && !c.filterEditorOpen) {
            e.spectrumBuffers->ready = 0;
            e.spectrumBuffers->firstAllocationPending = 0;
            e.spectrumBuffers->sizeChanged = 0;
        }
        ResetStreamCounters(e);
        for (LevelMeterState* m : { e.meterLeft.get(), e.meterRight.get() }) {
            // Assigning a fresh state would wipe the threshold set by ProcessPlaybackBlock, so it
            // is carried across.
            float const threshold = m->tick.threshold;
            *m = LevelMeterState {};
            m->tick.threshold = threshold;
        }
        for (RefreshTick* t : { e.spectrumTick.get(), e.meterTick.get(), e.publishTick.get() }) {
            *t = RefreshTick {};
            t->factor = 1.0f;
        }
        e.denoiserRunState->levelFactor = 1.0f;
    }
    s.realtime = 1;
    s.keepSettings = 0;
}

void CFFTRestorationHost::Start()
{
    CFFTRestorationEngine& e = *engine;
    // Repeated calls are harmless, and a running engine keeps its stream counters and levels.
    if (e.controlState->started)
        return;
    e.streamState->counter = 0;
    e.streamState->buffersState = 0;
    e.streamState->overlapState = 1;
    StartEngineBuffers(e);
    AllocateSmoothingBuffers(e);
    e.spectrumSettings->runSwitch = 1;
    e.smoothingSettings->levels[0] = -100.0f;
    e.smoothingSettings->levels[1] = -100.0f;
    e.smoothingSettings->levels[2] = -110.0f;
    e.noiseProfile->levelMarks[0] = -100.0f;
    e.noiseProfile->levelMarks[1] = -100.0f;
    e.noiseProfile->markSwitch = 1;
    e.noiseProfile->markCount = 0;
}

void CFFTRestorationHost::Stop() { StopEngineBuffers(*engine); }

void CFFTRestorationHost::Prepare()
{
    Start();
    // Start returns early on a started engine, so the realtime flag is set here as well, before
    // the stream is prepared for the same process type that ProcessPlaybackBlock uses.
    engine->streamState->realtime = 1;
    PrepareStream(*engine, kProcDenoise);
}

int32_t CFFTRestorationHost::ProcessPlaybackBlock(
    void* buffer, int32_t bytes, CAudioEffect* source, void* /*spare*/, int32_t format)
{
    CFFTRestorationEngine& e = *engine;
    e.meterLeft->tick.threshold = 32768;
    e.meterRight->tick.threshold = 32768;
    if (source)
        e.sourceEffect = source;
    int32_t frames;
    // A 4096-byte block holds 1024 frames in format 6 and 512 in format 7.
    if (format == 6)
        frames = bytes / 4;
    else if (format == 7)
        frames = bytes / 8;
    else
        return 1;
    // The priming length follows the window mode. With an FFT size of 2048, mode 3 gives 4096,
    // mode 8 gives 8192 and modes 4, 6 and 9 give 4092.
    int32_t const n = e.spectrumSettings->fftSize;
    int32_t c;
    switch (e.spectrumSettings->windowMode) {
    case 3: c = n / 2 * 4; break;
    case 8: c = n / 2 * 8; break;
    case 4:
    case 6:
    case 9: c = n / 2 * 4 - 4; break;
    default: c = bytes; break;
    }
    StreamState& s = *e.streamState;
    s.floatStream = format == 7 ? 1 : 0;
    StreamRunArgs args;
    args.procType = kProcDenoise;
    args.realtimeFlag = 1;
    args.channels = 1;
    args.layout = 2;
    if (e.controlState->resetRequest) {
        // With both output pointers null, the priming run is not handed the caller's block.
        s.outShort = nullptr;
        s.outFloat = nullptr;
        // A prepared engine keeps its arrays: the reset re-primes them in
        // place. Only an engine nobody prepared is started here.
        ResetToDefaults();
        Start();
        s.floatStream = format == 7 ? 1 : 0;
        s.blockLength = 2 * c;
        args.primeFrames = c;
        RunStream(e, args);
        e.controlState->resetRequest = 0;
        ++resetsDone;
    }
    s.outShort = format == 6 ? static_cast<int16_t*>(buffer) : nullptr;
    s.outFloat = format == 7 ? static_cast<float*>(buffer) : nullptr;
    // Counted in samples over both channels, so 1024 frames give 2048.
    s.blockLength = 2 * frames;
    args.primeFrames = 0;
    RunStream(e, args);
    s.frameCount = frames;
    // The buffer belongs to the caller, so the stream must not keep a pointer to it after the
    // call.
    s.outShort = nullptr;
    s.outFloat = nullptr;
    return 1;
}

int32_t CFFTRestorationHost::OpenDehisserEditor()
{
    return RunRealtimeEditor(*engine, kDehisserDialogTemplate);
}

int32_t CFFTRestorationHost::OpenFilterEditor()
{
    return RunRealtimeEditor(*engine, kFilterDialogTemplate);
}

int32_t CFFTRestorationHost::OpenDenoiserEditor() { return Dsp().RunDenoiserDialog(*engine); }

} // namespace vistrel
