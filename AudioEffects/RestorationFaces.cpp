/*
 * Gives the compound effect three parameter-holding faces: each constructor registers its face's
 * parameters, and later changes and editor commands are passed on to the owner. Switching a face
 * on depends on the owner, whose EnsureRestorationHost must return 1 first. The denoiser also
 * carries a noise print, made of a name and three float buffers, which GetUserData hands out as
 * copies and SetUserData writes back. Without an owner the faces still hold their values, but they
 * cannot be switched on and forward nothing.
 */
#include "AudioEffects/RestorationFaces.h"

#include <cstring>
#include <new>
#include <vector>

#include "AudioEffects/AudioParameter.h"
#include "AudioEffects/CompoundDenoisDehiss.h"
#include "AudioEffects/EffectMemory.h"

namespace vistrel {

namespace {

    constexpr int32_t kPrintBytes = 4096; // the first 1024 floats of a print

} // namespace

CRestorationFace::CRestorationFace(CCompoundDenoisDehiss* owner)
    : CVirtualAudioEffect(owner, FXF_EDITOR_OPENED)
{
}

CCompoundDenoisDehiss* CRestorationFace::Compound() const
{
    // The cast relies on the constructor, which accepts only this owner type; an owner of another
    // class put into ownerEffect would break it. Null stays null, and callers test for it.
    return static_cast<CCompoundDenoisDehiss*>(ownerEffect);
}

uint16_t CRestorationFace::SetStateWord(uint16_t word, bool notify)
{
    bool const switchesOff = (word & FXSW_OFF) != 0;
    // The host is asked for only on a change from off to on. A word that switches off, or one for
    // a face already on, passes without touching the owner.
    if (!(switchWord & FXSW_OFF) || switchesOff || (Compound() && Compound()->EnsureRestorationHost() == 1))
        return CVirtualAudioEffect::SetStateWord(word, notify);
    // A refused switch-on returns the unchanged word, so the caller can tell that the face stayed
    // off.
    return switchWord;
}

int32_t CRestorationFace::ParametersChanged(int32_t)
{
    // The face's own id is dropped and the owner is told -1, because ids repeat between the faces:
    // 0 exists in both the denoiser and the dehisser.
    return Compound() ? Compound()->ParametersChanged(-1) : 0;
}

int32_t CRestorationFace::EngineCommand(intptr_t argument)
{
    CCompoundDenoisDehiss* c = Compound();
    if (!c)
        return -2;
    // The default branch serves the FFT filter, type 202, and would also catch a new face type
    // that has no case here.
    switch (GetTypeId()) {
    case 200: return c->EditDenoiser(argument);
    case 201: return c->EditDehisser(argument);
    default: return c->EditFFTFilter(argument);
    }
}

CVirtualDenoiser::CVirtualDenoiser(CCompoundDenoisDehiss* owner)
    : CRestorationFace(owner)
{
    // Parameter and buffer numbers are separate series: 12 is RemovedNoiseFlag here and NBQKanal2
    // among the buffers below.
    AddParameter(0, "strenghtdehiss", 0, 100, 50);
    AddParameter(1, "mix", 0, 40, 12);
    AddParameter(2, "SubBassFilterFlag", 0, 1, 0);
    AddParameter(3, "Length", 500, 25000, 2500);
    AddParameter(4, "AutoLengthFlag", 0, 1, 1);
    AddParameter(50, "SpektrMin", 1, 100000, 8);
    AddParameter(51, "SpektrMax", 1, 100000, 1600);
    AddParameter(12, "RemovedNoiseFlag", 0, 1, 0);
    AddParameter(26, "CamcorderNoiseFlag", 0, 1, 0);
    AddParameter(27, "LanguageOptimizedFlag", 0, 1, 0);
    AddParameter(28, "HumNoiseRatio", 0, 100, 0);
    AddParameter(24, "SpektrMinBackup", 1, 100000, 8);
    AddParameter(25, "SpektrMaxBackup", 1, 100000, 1600);
    // One float more than the 1024 that GetUserData and SetUserData move, so the last value of
    // each buffer never passes through them.
    std::vector<float> const zeros(1025, 0.0f);
    AddParameterBuffer(11, "NBQKanal1", 1025, zeros.data());
    AddParameterBuffer(12, "NBQKanal2", 1025, zeros.data());
    AddParameterBuffer(13, "Analysebuffer", 1025, zeros.data());
    AddParameterBuffer(14, "NBQKanal1Backup", 1025, nullptr);
    AddParameterBuffer(15, "NBQKanal2Backup", 1025, nullptr);
    AddParameterBuffer(16, "AnalysebufferBackup", 1025, nullptr);
    // At most 255 characters are copied into an array that starts zeroed, so the name stays
    // terminated.
    std::strncpy(noisePrintName, kDefaultNoisePrintName, sizeof noisePrintName - 1);
}

CVirtualDenoiser::~CVirtualDenoiser()
{
    if (handOut)
        FreeEffectMemory(handOut, handOutBytes);
}

uint16_t CVirtualDenoiser::SetStateWord(uint16_t word, bool notify)
{
    // Unlike the shared version, this asks for the host on every word without FXSW_OFF, even when
    // the denoiser is already on. It then calls CVirtualAudioEffect directly, which avoids a
    // second check in CRestorationFace.
    if ((word & FXSW_OFF) || (Compound() && Compound()->EnsureRestorationHost() == 1))
        return CVirtualAudioEffect::SetStateWord(word, notify);
    return switchWord;
}

int32_t CVirtualDenoiser::Control(int32_t command, intptr_t argument)
{
    auto* text = reinterpret_cast<char*>(argument);
    switch (command) {
    case 1:
        if (!text)
            return -3;
        // An empty text is refused before the copy, so the earlier name survives.
        if (!*text)
            return -1;
        // strncpy fills the rest of the field with zeros, so command 2 never copies out remains of
        // a longer earlier name.
        std::strncpy(noisePrintName, text, sizeof noisePrintName - 1);
        noisePrintName[sizeof noisePrintName - 1] = 0;
        if (Compound())
            Compound()->facesChanged = 1;
        return 0;
    case 2:
        if (!text)
            return -3;
        // The whole array is copied whatever the length of the name, so the receiver needs room
        // for 256 bytes.
        std::memcpy(text, noisePrintName, sizeof noisePrintName);
        return 0;
    case 3:
        // The pointer is only lent, since the compound keeps its host. The result is -1 whether or
        // not a pointer was written, so the caller has to look at the cell.
        if (argument)
            *reinterpret_cast<void**>(argument) = Compound() ? Compound()->host.get() : nullptr;
        return -1;
    case 4: listFilled = 1; return -1;
    case 5: listFilled = 0; return -1;
    default: return -1;
    }
}

const void* CVirtualDenoiser::GetUserData(int32_t* sizeOut, int32_t index)
{
    // Each call frees the previous copy first, even if it then returns null. A returned pointer is
    // therefore good only until the next call or the end of the denoiser.
    if (handOut) {
        FreeEffectMemory(handOut, handOutBytes);
        handOut = nullptr;
        handOutBytes = 0;
    }
    const void* source = nullptr;
    int32_t size = 0;
    if (index == 0) {
        source = noisePrintName;
        size = int32_t(std::strlen(noisePrintName)) + 1;
    } else if (index >= 1 && index <= 3) {
        if (HasFlags(EFFECT_DEFAULT) && !IsOn(false))
            return nullptr;
        // Kinds map to buffers by adding 10, so kind 2 reads buffer 12.
        source = GetParameterBufferData(10 + index, kPrintBytes);
        size = kPrintBytes;
    }
    if (!source)
        return nullptr;
    handOut = AllocEffectMemory(size);
    if (!handOut)
        return nullptr;
    // The size is recorded only once the block exists, because the later free must name the same
    // size.
    handOutBytes = size;
    std::memcpy(handOut, source, size_t(size));
    // The null returns above leave the caller's size untouched.
    if (sizeOut)
        *sizeOut = size;
    return handOut;
}

int32_t CVirtualDenoiser::SetUserData(const void* data, int32_t size, int32_t index)
{
    if (!data || size <= 0)
        return -2;
    if (index == 0) {
        // The incoming name needs no terminator: 300 bytes are cut to 255 and the zero goes into
        // the last place.
        int32_t const n = std::min<int32_t>(size, int32_t(sizeof noisePrintName) - 1);
        std::memcpy(noisePrintName, data, size_t(n));
        noisePrintName[n] = 0;
        return 0;
    }
    // A print of another length is refused whole, so a buffer is never partly overwritten.
    if (index < 1 || index > 3 || size != kPrintBytes)
        return -2;
    void* buffer = GetParameterBufferData(10 + index, kPrintBytes);
    if (!buffer)
        return -2;
    std::memcpy(buffer, data, kPrintBytes);
    // The owner is flagged only after the new values are in the buffer.
    if (Compound())
        Compound()->needsReset = 1;
    return 0;
}

// The noise prints are the denoiser's presets; without the denoiser dialog's
// list the default print is the only one.
const char* CVirtualDenoiser::GetFirstPresetName()
{
    presetWalkIndex = 1;
    return kDefaultNoisePrintName;
}

const char* CVirtualDenoiser::GetNextPresetName() { return ""; }

const char* CVirtualDenoiser::GetPresetName(int32_t index) { return index == 0 ? kDefaultNoisePrintName : ""; }

const char* CVirtualDenoiser::GetCurrentPresetName(int32_t* indexOut)
{
    // No list position is reported, even when the current name is the default that GetPresetName
    // gives for index 0.
    if (indexOut)
        *indexOut = -1;
    return noisePrintName[0] ? noisePrintName : kDefaultNoisePrintName;
}

void CVirtualDenoiser::ApplyPresetParameters(int32_t index, int32_t)
{
    // Only the two flags change here; neither parameters nor the noise print are written. Other
    // indexes are ignored.
    if (index == 0) {
        SetFlags(EFFECT_WAS_RESETED);
        ClearFlags(EFFECT_MODIFIED);
    }
}

CVirtualDehisser::CVirtualDehisser(CCompoundDenoisDehiss* owner)
    : CRestorationFace(owner)
{
    AddParameter(0, "strenghtdehiss", 0, 100, 35);
    AddParameter(1, "mix", 0, 30, 6);
    AddParameter(6, "bypdehissflag", 0, 1, 0);
    AddParameter(11, "removedhissflag", 0, 1, 0);
    AddParameter(15, "modefftfilter", 1, 2, 1);
    AddParameter(20, "histo", 1, 2, 1);
    AddParameter(21, "hznote", 1, 2, 1);
    AddParameter(22, "scalex", 1, 2, 2);
    AddParameter(23, "scaley", 1, 2, 2);
    AddParameter(17, "scrolly", 0, 1000, 500);
    // A preset covers just parameters 0 and 1, in that order: "Mittel -6 dB" carries strength 50
    // and mix 6. The view settings stay outside the presets.
    struct Preset {
        const char* name;
        float strength;
        float mix;
    };
    for (Preset p : { Preset { "None", 35, 0 }, Preset { "Schwach", 30, 12 }, Preset { "Mittel -6 dB", 50, 6 },
             Preset { "Mittel -12dB", 50, 12 }, Preset { "Stark", 70, 6 } }) {
        float const values[2] = { p.strength, p.mix };
        AddPresetValues(p.name, values, 2);
    }
}

CVirtualFFT_Filter::CVirtualFFT_Filter(CCompoundDenoisDehiss* owner)
    : CRestorationFace(owner)
{
    // Several ids repeat those of the dehisser with separate values: scrolly, id 17, starts at 0
    // here and at 500 there.
    AddParameter(7, "vol2", -40, 20, 0);
    AddParameter(9, "vol2old", -20, 20, 1);
    AddParameter(17, "scrolly", 0, 1000, 0);
    AddParameter(18, "scrollyfilter", 0, 1000, 714);
    AddParameter(16, "scrollx", 0, 10000, 0);
    AddParameter(19, "zoomx", 0, 1000, 0);
    AddParameter(20, "histo", 1, 2, 1);
    AddParameter(21, "hznote", 1, 2, 1);
    AddParameter(22, "scalex", 1, 2, 2);
    AddParameter(23, "scaley", 1, 2, 2);
    std::vector<float> const ones(2048, 1.0f);
    AddParameterBuffer(10, "bufferfilter", 2048, ones.data());
}

} // namespace vistrel
