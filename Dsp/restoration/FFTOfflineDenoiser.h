#pragma once
// The offline holder of an FFT restoration engine (kind 3): the denoiser
// analyses a noise print project with it, and offline passes restore
// project ranges with it. Its denoiser face is the compound effect's, so
// what it estimates lands in that face's noise prints.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <memory>

#include "Dsp/restoration/FFTRestorationEngine.h"

namespace vistrel {

class CAudioEffect;
struct ProjektInfo;

class CFFTOfflineDenoiser {
public:
    /// An engine of kind 3 reading `denoiserFace` (not owned).
    explicit CFFTOfflineDenoiser(CAudioEffect* denoiserFace);
    ~CFFTOfflineDenoiser();
    CFFTOfflineDenoiser(const CFFTOfflineDenoiser&) = delete;
    CFFTOfflineDenoiser& operator=(const CFFTOfflineDenoiser&) = delete;

    /// Analyses `project` as its own noise print over [first, last) (the
    /// whole project for first -1): type 2 at FFT size 16384 over 20 s, type
    /// 1 over 120 s without estimating (it only prepares the buffers),
    /// others at 2048 over 2 s.
    void RunDenoiserAnalysis(ProjektInfo* project, int32_t type, int64_t first, int64_t last);
    void Start();
    void Stop();

    std::unique_ptr<CFFTRestorationEngine> engine;
};

} // namespace vistrel
