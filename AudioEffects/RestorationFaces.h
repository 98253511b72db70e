#pragma once
// The three faces of the compound restoration effect (type 203): the
// denoiser (200), the dehisser (201) and the FFT filter (202). Each is an
// effect of its own to the rest of the program (parameters, presets, on and
// bypass, state blocks, editors) but processes no audio: the compound's FFT
// restoration engine reads the faces' settings through its parameter store.
//
// Thread: as every effect; switching a face on creates the compound's
// engine host under the compound's lock.

#include "AudioEffects/VirtualAudioEffect.h"

namespace vistrel {

class CCompoundDenoisDehiss;

/// The noise print the denoiser uses when nothing else was chosen.
inline constexpr const char* kDefaultNoisePrintName = "Buzz_50Hz_Bright_1";

/// What the three faces share: switching on needs the compound's host;
/// parameter changes and editors go to the compound.
class CRestorationFace : public CVirtualAudioEffect {
public:
    CRestorationFace(CCompoundDenoisDehiss* owner);
    uint16_t SetStateWord(uint16_t word, bool notify) override;
    bool IsActive() override { return IsOn(false) && !IsBypassed(false); }
    void OnReset() override { }
    int32_t ParametersChanged(int32_t id) override;
    int32_t EngineCommand(intptr_t argument) override;

    CCompoundDenoisDehiss* Compound() const;
};

class CVirtualDenoiser : public CRestorationFace {
public:
    explicit CVirtualDenoiser(CCompoundDenoisDehiss* owner);
    ~CVirtualDenoiser() override;
    int32_t GetTypeId() override { return 200; }
    const char* GetName() override { return "Denoiser"; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CVirtualDenoiser)); }
    /// Switched on only when switching off, or when the compound's host
    /// can be made.
    uint16_t SetStateWord(uint16_t word, bool notify) override;
    /// 1 sets the noise print name (-1 for an empty text, -3 for null), 2
    /// copies it out (256 bytes), 3 gives the compound's host, 4 / 5 set /
    /// clear the list-filled flag.
    int32_t Control(int32_t command, intptr_t argument) override;
    /// Kind 0 the noise print name with its zero; 1, 2, 3 the first 1024
    /// floats of buffer 11, 12, 13 (null while default and off).
    const void* GetUserData(int32_t* sizeOut, int32_t index) override;
    /// Kind 0 the name; 1, 2, 3 exactly 4096 bytes into buffer 11, 12, 13.
    /// 0; -2 for another length or kind.
    int32_t SetUserData(const void* data, int32_t size, int32_t index) override;
    const char* GetFirstPresetName() override;
    const char* GetNextPresetName() override;
    const char* GetPresetName(int32_t index) override;
    const char* GetCurrentPresetName(int32_t* indexOut) override;
    void ApplyPresetParameters(int32_t index, int32_t count) override;

    char noisePrintName[256] = {};
    uint8_t listFilled = 0;

private:
    void* handOut = nullptr;
    int32_t handOutBytes = 0;
};

class CVirtualDehisser : public CRestorationFace {
public:
    explicit CVirtualDehisser(CCompoundDenoisDehiss* owner);
    int32_t GetTypeId() override { return 201; }
    const char* GetName() override { return "Dehisser"; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CVirtualDehisser)); }
};

class CVirtualFFT_Filter : public CRestorationFace {
public:
    explicit CVirtualFFT_Filter(CCompoundDenoisDehiss* owner);
    int32_t GetTypeId() override { return 202; }
    const char* GetName() override { return "FFT Filter"; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CVirtualFFT_Filter)); }
};

} // namespace vistrel
