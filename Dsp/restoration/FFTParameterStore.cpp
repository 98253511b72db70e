/*
 * Turns a key text or parameter id into a read or write on one of the engine's effect faces.
 * Access by key looks up a route, which pairs a parameter id with a pointer into the engine's
 * fallback settings, and then lets the face decide: if it defines the id it is used, otherwise the
 * fallback field is. Access by id skips the route tables, and the filter finds its fallback field
 * through a switch. Buffers follow the same idea, with separate methods that report how many
 * floats a returned pointer covers. The store holds no values itself, so everything it returns
 * lives in a face or in an engine block.
 */
#include "Dsp/restoration/FFTParameterStore.h"

#include <cstdint>
#include <cstring>

#include "AudioEffects/AudioEffect.h"
#include "Dsp/restoration/FFTRestorationEngine.h"

namespace vistrel {

namespace {

    // A fallback field: a float, a 32-bit or a 16-bit integer, or none.
    struct FallbackField {
        // The tables set at most one pointer, by position: { &x } is a float, { nullptr, &x } a
        // 32-bit and { nullptr, nullptr, &x } a 16-bit integer. Reordering these members would
        // break every row.
        float* f = nullptr;
        int32_t* i = nullptr;
        int16_t* s = nullptr;

        // An empty field reads as 0, which is how ids without a fallback give 0.
        float Get() const { return f ? *f : i ? float(*i) : s ? float(*s) : 0.0f; }
        void Set(float value) const
        {
            // Integer fields drop the fraction toward zero: 2.9 is stored as 2, -2.9 as -2. An
            // empty field discards the value.
            if (f)
                *f = value;
            else if (i)
                *i = int32_t(value);
            else if (s)
                *s = int16_t(value);
        }
    };

    // The ids in the route tables are all zero or above, so this negative value cannot collide
    // with one. GetByRoute and SetByRoute must test it before they ask the face.
    constexpr int32_t kBypassKey = -100; // routes to the face's bypass, not a parameter

    struct KeyRoute {
        int32_t id;
        FallbackField field;
    };

    // A null key matches nothing, which keeps it away from strcmp; `name` must not be null.
    bool Is(const char* key, const char* name) { return key && std::strcmp(key, name) == 0; }

    // Writes `route` only on a match, so callers may read it only after a true result.
    bool DenoiserRoute(const char* key, DenoiserFallbackSettings& f, KeyRoute& route)
    {
        struct Row {
            const char* key;
            int32_t id;
            FallbackField field;
        };
        // Built on each call because the rows point into the settings passed in; a static table
        // would stay tied to the first engine's copy. Both spellings of "mix" share one id and one
        // field.
        Row const rows[] = {
            { "ampfaktor", 0, { &f.strength } },
            { "mix", 1, { &f.mix } },
            { "Mix", 1, { &f.mix } },
            { "bypflag", kBypassKey, {} },
            { "BypDenoiseFlag", kBypassKey, {} },
            { "SubBassFilterFlag", 2, { nullptr, &f.subBassFilter } },
            { "Length", 3, { nullptr, &f.length } },
            { "AutoLengthFlag", 4, { nullptr, &f.autoLength } },
            { "SpektrMinBackup", 24, { &f.displayMinBackup } },
            { "SpektrMaxBackup", 25, { &f.displayMaxBackup } },
            { "SpektrMin", 50, { &f.displayMin } },
            { "SpektrMax", 51, { &f.displayMax } },
            { "inversflag", 12, { nullptr, &f.inversion } },
            { "CamcorderNoiseFlag", 26, { nullptr, &f.camcorderNoise } },
            { "LanguageOptimizedFlag", 27, { nullptr, &f.languageOptimized } },
            { "HumNoiseRatio", 28, { &f.humNoiseRatio } },
        };
        for (const Row& row : rows)
            if (Is(key, row.key)) {
                route = { row.id, row.field };
                return true;
            }
        return false;
    }

    // Same contract as DenoiserRoute, but ids belong to the dehisser face: "inversflag" is 11 and
    // 16 bits wide here, against 12 and 32 bits there.
    bool DehisserRoute(const char* key, DehisserFallbackSettings& f, KeyRoute& route)
    {
        struct Row {
            const char* key;
            int32_t id;
            FallbackField field;
        };
        Row const rows[] = {
            { "ampfaktor", 0, { &f.strength } },
            { "mix", 1, { &f.mix } },
            { "Mix", 1, { &f.mix } },
            { "inversflag", 11, { nullptr, nullptr, &f.inversion } },
            { "bypflag", kBypassKey, {} },
            { "BypDehissFlag", kBypassKey, {} },
            { "volume", 192, { &f.volume } },
        };
        for (const Row& row : rows)
            if (Is(key, row.key)) {
                route = { row.id, row.field };
                return true;
            }
        return false;
    }

    // Ids without a case, such as -1 or the curve buffer's 10, give an empty field, so a get reads
    // 0 and a set is lost.
    FallbackField FilterField(FilterFallbackSettings& f, int32_t id)
    {
        switch (id) {
        case kFilterLevelId:
            return { &f.level };
        case kFilterPreviousLevelId:
            return { &f.previousLevel };
        case kFilterBypassId:
            return { nullptr, &f.bypass };
        case kFilterScrollYId:
            return { nullptr, &f.scrollY };
        case kFilterCurveScrollYId:
            return { nullptr, &f.filterScrollY };
        case kFilterScrollXId:
            return { nullptr, &f.scrollX };
        case kFilterZoomXId:
            return { nullptr, &f.zoomX };
        case kFilterDrawModeId:
            return { nullptr, &f.drawMode };
        case kFilterNoteLabelsId:
            return { nullptr, &f.noteLabels };
        case kFilterFrequencyScaleId:
            return { nullptr, &f.frequencyScale };
        case kFilterLevelScaleId:
            return { nullptr, &f.levelScale };
        default:
            return {};
        }
    }

    // Only the result counts; the three range values are fetched because the call takes them.
    // `face` must not be null.
    bool Defines(CAudioEffect* face, int32_t id)
    {
        float low, high, standard;
        return face->GetParameterInfo(id, &low, &high, &standard) != 0;
    }

    // Inverted on purpose: an active face is one that is not bypassed.
    float BypassValue(CAudioEffect* face) { return face->IsActive() ? 0.0f : 1.0f; }

    // Only exactly 1.0 switches the bypass on; the previous value is not saved.
    void SetBypassValue(CAudioEffect* face, float value) { face->SetBypass(value == 1.0f, false, false); }

    // For "mix" the route holds id 1: a face that defines 1 supplies the value, otherwise the
    // fallback's mix does.
    float GetByRoute(CAudioEffect* face, const KeyRoute& route)
    {
        if (route.id == kBypassKey)
            return BypassValue(face);
        if (Defines(face, route.id))
            return face->GetParameterValue(route.id);
        return route.field.Get();
    }

    // Exactly one place is written. When the face takes the value, the fallback keeps its old one,
    // unlike in SetFilterValue.
    void SetByRoute(CAudioEffect* face, const KeyRoute& route, float value)
    {
        if (route.id == kBypassKey)
            SetBypassValue(face, value);
        else if (Defines(face, route.id))
            face->SetParameterValue(route.id, value, false, false);
        else
            route.field.Set(value);
    }

    // A set by id of the dehisser and filter: clamped to the range, or the
    // default, without recomputation.
    void SetClamped(CAudioEffect* face, int32_t id, float value, bool useDefault)
    {
        // Only `standard` is used. The range is applied by SetParameterValue, whose last argument
        // is true here and false in SetByRoute. An id the face does not define is dropped.
        float low, high, standard;
        if (!face->GetParameterInfo(id, &low, &high, &standard))
            return;
        face->SetParameterValue(id, useDefault ? standard : value, false, true);
    }

    // Callers count in floats, the face in bytes: 2500 entries become a request for 10000 bytes.
    float* FaceBuffer(CAudioEffect* face, int32_t id, int32_t minimumEntries)
    {
        if (!face)
            return nullptr;
        return static_cast<float*>(face->GetParameterBufferData(id, minimumEntries * int32_t(sizeof(float))));
    }

    // Has to match the length of the fallback's noise print and analysis arrays, since it is both
    // the limit for handing them out and the size reported for them.
    constexpr int32_t kFallbackBufferEntries = 2500;

} // namespace

CFFTParameterStore::CFFTParameterStore(CFFTRestorationEngine* owner)
    : engine(owner)
{
}

// Denoiser

float CFFTParameterStore::GetDenoiserValue(const char* key)
{
    CAudioEffect* const face = engine->denoiserFace;
    KeyRoute route;
    // The test order matters: `route` is uninitialised until DenoiserRoute succeeds, so an unknown
    // key must return here.
    if (!face || !DenoiserRoute(key, *engine->denoiserFallback, route))
        return 0.0f;
    return GetByRoute(face, route);
}

void CFFTParameterStore::SetDenoiserValue(const char* key, float value)
{
    CAudioEffect* const face = engine->denoiserFace;
    KeyRoute route;
    if (face && DenoiserRoute(key, *engine->denoiserFallback, route))
        SetByRoute(face, route, value);
}

void CFFTParameterStore::GetDenoiserText(const char* key, char* text)
{
    CAudioEffect* const face = engine->denoiserFace;
    if (!face || !text)
        return;
    // The face's own name travels through Control, with the pointer passed as an integer: command
    // 2 fetches the name, command 1 in SetDenoiserText stores it.
    if (Is(key, "NoisePrintName")) {
        face->Control(2, reinterpret_cast<intptr_t>(text));
        return;
    }
    char const* name = engine->denoiserFallback->noisePrintName;
    size_t const length = strnlen(name, sizeof engine->denoiserFallback->noisePrintName - 1);
    std::memcpy(text, name, length);
    text[length] = '\0';
}

void CFFTParameterStore::SetDenoiserText(const char* key, const char* text)
{
    CAudioEffect* const face = engine->denoiserFace;
    if (!face || !text)
        return;
    if (Is(key, "NoisePrintName")) {
        face->Control(1, reinterpret_cast<intptr_t>(text));
        return;
    }
    char* name = engine->denoiserFallback->noisePrintName;
    // The cap leaves one byte for the terminator written below. With a 256-byte field, a 300-byte
    // text keeps its first 255 bytes and the zero goes to index 255.
    size_t const length = strnlen(text, sizeof engine->denoiserFallback->noisePrintName - 1);
    std::memcpy(name, text, length);
    name[length] = '\0';
}

float* CFFTParameterStore::GetDenoiserBufferByName(const char* key)
{
    struct Row {
        const char* key;
        int32_t id;
    };
    // Can be static, unlike the route tables, because it holds ids only and nothing that belongs
    // to one engine.
    static constexpr Row kRows[] = {
        { "NBQKanal1", kNoisePrint1Id },
        { "NBQKanal2", kNoisePrint2Id },
        { "Analysebuffer", kAnalysisBufferId },
        { "NBQKanal1Backup", kNoisePrint1BackupId },
        { "NBQKanal2Backup", kNoisePrint2BackupId },
        { "AnalysebufferBackup", kAnalysisBufferBackupId },
    };
    for (const Row& row : kRows)
        if (Is(key, row.key))
            return GetDenoiserBuffer(row.id, 0);
    return nullptr;
}

float* CFFTParameterStore::GetDenoiserBuffer(int32_t id, int32_t minimumEntries)
{
    // The second effect stands in only when there is no denoiser face at all, not when that face
    // lacks the buffer.
    CAudioEffect* const face = engine->denoiserFace ? engine->denoiserFace : secondEffect;
    if (float* buffer = FaceBuffer(face, id, minimumEntries))
        return buffer;
    // The fallback arrays have a fixed size, so a request for 2501 floats gets null instead of an
    // array that is too short.
    if (minimumEntries > kFallbackBufferEntries)
        return nullptr;
    DenoiserFallbackSettings& f = *engine->denoiserFallback;
    switch (id) {
    case kNoisePrint1Id:
        return f.noisePrint1;
    case kNoisePrint2Id:
        return f.noisePrint2;
    case kAnalysisBufferId:
        return f.analysisBuffer;
    // The backup ids 14 to 16 have no fallback array.
    default:
        return nullptr;
    }
}

// Dehisser

float CFFTParameterStore::GetDehisserValueByName(const char* key)
{
    CAudioEffect* const face = engine->dehisserFace;
    KeyRoute route;
    if (!face || !DehisserRoute(key, *engine->dehisserFallback, route))
        return 0.0f;
    return GetByRoute(face, route);
}

void CFFTParameterStore::SetDehisserValueByName(const char* key, float value)
{
    CAudioEffect* const face = engine->dehisserFace;
    KeyRoute route;
    if (face && DehisserRoute(key, *engine->dehisserFallback, route))
        SetByRoute(face, route, value);
}

float CFFTParameterStore::GetDehisserValue(int32_t id)
{
    CAudioEffect* const face = engine->dehisserFace;
    if (!face || id == -1)
        return 0.0f;
    if (id == kDehisserBypassId)
        return BypassValue(face);
    // No fallback on this path: an undefined id reads 0 even where DehisserRoute knows a fallback
    // field for it, as with strength.
    return Defines(face, id) ? face->GetParameterValue(id) : 0.0f;
}

void CFFTParameterStore::SetDehisserValue(int32_t id, float value, bool useDefault)
{
    CAudioEffect* const face = engine->dehisserFace;
    if (!face || id == -1)
        return;
    // `useDefault` has no effect on the bypass, which takes `value` as given.
    if (id == kDehisserBypassId)
        SetBypassValue(face, value);
    else
        SetClamped(face, id, value, useDefault);
}

// FFT filter

float CFFTParameterStore::GetFilterValue(int32_t id)
{
    if (CAudioEffect* const face = engine->filterFace) {
        if (id == kFilterBypassId)
            return BypassValue(face);
        if (id == -1)
            return 0.0f;
        // An id the face does not define falls through to the fallback field below, which also
        // serves the case without a face.
        if (Defines(face, id))
            return face->GetParameterValue(id);
    }
    return FilterField(*engine->filterFallback, id).Get();
}

void CFFTParameterStore::SetFilterValue(int32_t id, float value, bool useDefault)
{
    if (CAudioEffect* const face = engine->filterFace) {
        if (id == kFilterBypassId) {
            SetBypassValue(face, value);
            // Clearing the bypass alone would leave a switched-off face off. Only exact 0 does
            // this: 0.5 clears the bypass but does not switch the face on.
            if (value == 0.0f && !face->IsOn(false))
                face->SetOn(true, false, false);
        } else if (id != -1) {
            SetClamped(face, id, value, useDefault);
        }
    }
    // Stores the caller's raw value, neither clamped nor replaced by the default, so it can differ
    // from what the face now holds.
    FilterField(*engine->filterFallback, id).Set(value);
}

float* CFFTParameterStore::GetFilterBuffer(int32_t id, int32_t minimumEntries)
{
    if (float* buffer = FaceBuffer(engine->filterFace, id, minimumEntries))
        return buffer;
    if (id == kFilterCurveBufferId && engine->spectrumBuffers)
        return engine->spectrumBuffers->curve1;
    return nullptr;
}

int32_t CFFTParameterStore::GetDenoiserBufferEntries(int32_t id)
{
    // Must pick the face exactly as GetDenoiserBuffer does, or the count would describe another
    // buffer.
    CAudioEffect* const face = engine->denoiserFace ? engine->denoiserFace : secondEffect;
    if (FaceBuffer(face, id, 0))
        return face->GetParameterBufferSize(id) / int32_t(sizeof(float));
    return GetDenoiserBuffer(id, 0) ? kFallbackBufferEntries : 0;
}

int32_t CFFTParameterStore::GetFilterBufferEntries(int32_t id)
{
    if (FaceBuffer(engine->filterFace, id, 0))
        return engine->filterFace->GetParameterBufferSize(id) / int32_t(sizeof(float));
    // The face gave nothing, so a pointer here is the engine's curve1, which also means
    // spectrumBuffers exists and can be dereferenced.
    if (GetFilterBuffer(id, 0))
        return engine->spectrumBuffers->bufferLength;
    return 0;
}

// The real-time dialog's face

float CFFTParameterStore::GetValue(int32_t id)
{
    EngineControlState const& c = *engine->controlState;
    // Exactly one of the two modes must be on; both on or both off selects no face.
    if (c.filterMode && !c.dehisserMode)
        return GetFilterValue(id);
    if (!c.filterMode && c.dehisserMode)
        return GetDehisserValue(id);
    return 0.0f;
}

void CFFTParameterStore::SetValue(int32_t id, float value, bool useDefault)
{
    EngineControlState const& c = *engine->controlState;
    if (c.filterMode && !c.dehisserMode)
        SetFilterValue(id, value, useDefault);
    else if (!c.filterMode && c.dehisserMode)
        SetDehisserValue(id, value, useDefault);
}

// Shown level range

float CFFTParameterStore::GetLevelRange(const char* key)
{
    // Works on the engine's shown range, not on the denoiser parameters that GetDenoiserValue
    // reaches under the same key texts.
    if (Is(key, "SpektrMin"))
        return engine->shownLevelRange->low;
    if (Is(key, "SpektrMax"))
        return engine->shownLevelRange->high;
    return 0.0f;
}

void CFFTParameterStore::SetLevelRange(const char* key, float value)
{
    if (Is(key, "SpektrMin"))
        engine->shownLevelRange->low = value;
    else if (Is(key, "SpektrMax"))
        engine->shownLevelRange->high = value;
}

} // namespace vistrel
