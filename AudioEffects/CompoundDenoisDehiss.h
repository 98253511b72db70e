#pragma once
// The restoration effect of every arrangement object's default effect pair
// (type 203): a compound of three faces, the denoiser, the dehisser and the
// FFT filter, that feed one FFT restoration engine. The engine's host is
// made when a face is first switched on (or an editor or the noise print
// list is first asked for) and processes the compound's stream in pull
// mode: each block asked for is filled with restored audio that the engine
// pulls hop by hop from the compound's input. With all faces off the
// compound is inactive and its chain passes the sound by untouched.
//
// Thread: processing runs on the playback refill thread under the
// compound's effect lock; the host is made, reset and stopped on the
// user-interface thread under the same lock (lock order: effect lock, then
// the chain's member lock).

#include <memory>

#include "AudioEffects/AudioEffChain.h"

namespace vistrel {

class CFFTRestorationHost;
class CVirtualDenoiser;

class CCompoundDenoisDehiss : public CCompoundEffChain {
public:
    /// The three faces, switched off; the dehisser with the values of its
    /// preset "Schwach".
    CCompoundDenoisDehiss();
    ~CCompoundDenoisDehiss() override;

    int32_t GetTypeId() override { return 203; }
    const char* GetName() override { return "Denoiser/Dehisser/FFT Filter"; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CCompoundDenoisDehiss)); }
    /// True when a face is switched on (bypass does not count).
    bool IsActive() override;
    int32_t OnGlobalPlayStart() override;
    int32_t OnLocalPlayStart() override;
    int32_t OnGlobalPlayStop() override;
    int32_t OnLocalPlayStop() override;
    /// The host's face switches follow the faces; the first face switched
    /// on resets the stream. 0 without a host, else 1.
    int32_t ParametersChanged(int32_t id) override;
    int32_t ReadAndProcess(void* buffer, int32_t bytes) override;
    int32_t EngineCommand(intptr_t) override { return -2; }
    CAudioEffect* Clone(uint32_t flags) override;
    const uint32_t* GetStateBlock(int32_t* wordCountOut) override;
    int32_t SetStateBlock(const uint32_t* block, int32_t availableWords) override;

    /// Makes the host when the compound is open; 1 when it is ready.
    int32_t EnsureRestorationHost();
    /// The editors of the faces: 2 confirmed, 3 cancelled, -2 without the
    /// face or the host.
    int32_t EditDenoiser(intptr_t argument);
    int32_t EditDehisser(intptr_t argument);
    int32_t EditFFTFilter(intptr_t argument);
    /// Fills `bytes` of the processing format from the compound's input; 0
    /// when delivered.
    int32_t PullInput(void* buffer, int32_t bytes);

    /// The face of `typeId` (200, 201, 202), under the chain lock.
    CAudioEffect* Face(int32_t typeId);

    std::unique_ptr<CFFTRestorationHost> host;
    uint8_t facesChanged = 0;
    uint8_t needsReset = 1;

private:
    int32_t Edit(int32_t typeId, int32_t (CFFTRestorationHost::*open)());
    std::vector<uint32_t> compoundBlock;
};

} // namespace vistrel
