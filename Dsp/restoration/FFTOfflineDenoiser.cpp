/*
 * Owns an offline restoration engine and uses it to capture a noise print from a stretch of a
 * project. Start and Stop make and release the engine's arrays, and the analysis fills in the
 * settings before handing the engine to CaptureNoisePrint.
 */
#include "Dsp/restoration/FFTOfflineDenoiser.h"

#include "Dsp/restoration/EngineBuffers.h"
#include "Dsp/restoration/NoisePrintAnalysis.h"
#include "engine/projects/ProjektInfo.h"

namespace vistrel {

CFFTOfflineDenoiser::CFFTOfflineDenoiser(CAudioEffect* denoiserFace)
    : engine(std::make_unique<CFFTRestorationEngine>(kEngineOffline))
{
    engine->denoiserFace = denoiserFace;
    engine->dehisserFace = nullptr;
}

CFFTOfflineDenoiser::~CFFTOfflineDenoiser()
{
    // Has to run while the engine exists, since it works through the pointer that the next line
    // clears.
    Stop();
    engine.reset();
}

void CFFTOfflineDenoiser::Start()
{
    StartEngineBuffers(*engine);
    // StartEngineBuffers does nothing on a started engine, so this call makes smoothing arrays
    // that are missing then; if they are already allocated it returns at once.
    AllocateSmoothingBuffers(*engine);
}

void CFFTOfflineDenoiser::Stop() { StopEngineBuffers(*engine); }

void CFFTOfflineDenoiser::RunDenoiserAnalysis(ProjektInfo* project, int32_t type, int64_t first, int64_t last)
{
    if (!project)
        return;
    CFFTRestorationEngine& e = *engine;
    // The size is written to all the blocks below so that they agree.
    int32_t const n = type == 2 ? 16384 : 2048;
    e.spectrumSettings->fftSize = n;
    DenoiserSettings& d = *e.denoiserSettings;
    d.fftSize = n;
    e.denoiserRunState->fftSize = n;
    e.denoiserRunState->displayFftSize = n;
    d.windowMode = 3;
    d.analysisHop = 0;
    d.analysisChannels = 3;
    d.analysisWindowShape = 1;
    d.spectrumTarget = 1;
    d.dynamicMode = 2;
    d.filterApply = 3;
    d.drawMode = 1;
    d.frequencyScale = 1;
    d.levelScale = 2;
    d.scrollX = 1.0f;
    d.scrollY = 50.0f;
    d.zoomX = 0;
    d.offsetY = 50;
    d.labelMode = 1;
    d.gainTop = 6.0f;
    d.gainBottom = -152.0f;
    d.gainBottomAlt = -120.0f;
    d.grid = 2;
    d.curveDisplay = 2;
    e.spectrumBuffers->frameSwitch = 0;
    e.spectrumGeometry->sampleRate = project->rate;
    // This holder exists to analyse: its estimations always run.
    e.noiseProfile->analysisEnabled = 1;
    // Type 1 gets 120 seconds, type 2 gets 20 and other types 2.
    float const seconds = type == 1 ? 120.0f : type == 2 ? 20.0f : 2.0f;
    CaptureNoisePrint(e, project, project, seconds, type, first, last);
    e.denoiserRunState->busy = 0;
}

} // namespace vistrel
