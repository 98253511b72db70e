#pragma once
// The realtime holder of an FFT restoration engine: the compound
// denoiser / dehisser / FFT filter effect owns one, its three faces share the
// engine (kind 2), and the host feeds it playback blocks: each block is
// filled with processed audio pulled from the compound's input, a constant
// latency behind it once the stream is primed.
//
// Thread: ProcessPlaybackBlock runs where the mixer refills playback buffers,
// under the compound effect's lock; creation, start, stop, resets and the
// editors on the user-interface thread under the same lock. The stream
// allocates only at its set-up (after a reset or a change of FFT size or
// window mode), never per block.

#include <cstdint>
#include <memory>

#include "Dsp/restoration/FFTRestorationEngine.h"

namespace vistrel {

class CAudioEffect;

class CFFTRestorationHost {
public:
    /// Words cleared; an engine of kind 2.
    CFFTRestorationHost();
    /// Stops, then destroys the engine.
    ~CFFTRestorationHost();
    CFFTRestorationHost(const CFFTRestorationHost&) = delete;
    CFFTRestorationHost& operator=(const CFFTRestorationHost&) = delete;

    /// "Dehisser", "Denoiser" or "FFTFilter" (exactly) binds `effect` as that
    /// face of the engine; another name or a null effect changes nothing.
    void BindFace(const char* name, CAudioEffect* effect);
    /// The next ProcessPlaybackBlock resets the stream (several requests
    /// before one block reset it once).
    void RequestReset();
    /// The engine's settings and stream back to their start values (kept
    /// while the stream's keep-settings switch is set); realtime again.
    void ResetToDefaults();
    /// Allocates the engine's arrays (nothing when started).
    void Start();
    /// Releases them (nothing while an editor is open).
    void Stop();
    /// Start, and the stream's arrays made for the next reset, so that the
    /// refill thread allocates nothing. User-interface thread, under the
    /// compound's lock.
    void Prepare();
    /// Fills `buffer` (`bytes` of format 6, 16-bit stereo, or 7, float
    /// stereo) with processed audio pulled through the engine's pullInput;
    /// `source` becomes the engine's source effect; `spare` is ignored. Any
    /// other format leaves the block unchanged. Returns 1.
    int32_t ProcessPlaybackBlock(void* buffer, int32_t bytes, CAudioEffect* source, void* spare, int32_t format);
    /// The editors, run modally: the real-time FFT filter or dehisser dialog
    /// (CDSP9), the denoiser dialog (CDSP1). 1 when confirmed, 2 when
    /// cancelled.
    int32_t OpenDehisserEditor();
    int32_t OpenFilterEditor();
    int32_t OpenDenoiserEditor();
    /// The engine's denoiser dialog, null while there is none.
    CDSP1* GetDenoiserDialog() { return engine->denoiserDialog; }

    // The three faces' on switches and their previous values, kept by the
    // compound effect.
    int32_t dehisserOn = 0;
    int32_t denoiserOn = 0;
    int32_t filterOn = 0;
    int32_t dehisserWasOn = 0;
    int32_t denoiserWasOn = 0;
    int32_t filterWasOn = 0;
    /// Stream resets done by ProcessPlaybackBlock and reset requests made.
    int32_t resetsDone = 0;
    int32_t resetRequests = 0;

    std::unique_ptr<CFFTRestorationEngine> engine;
};

/// The process-wide template number of the real-time FFT dialog: 944 for
/// the dehisser editor, 945 for the FFT filter editor, 1564 after either.
extern int32_t RealtimeDialogTemplate;

} // namespace vistrel
