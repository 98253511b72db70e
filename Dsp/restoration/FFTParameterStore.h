#pragma once
// The named parameter store of the FFT restoration engine: processing,
// dialogs and displays read and write the settings of the denoiser, the
// dehisser and the FFT filter through it, by key text or parameter id,
// never at the effects themselves. Each request goes to the matching face
// of the engine (bound at the time of the call) and, where the face is
// missing or does not define the parameter, to the engine's fallback copy.
//
// Keys are compared whole and case-sensitive ("mix" and "Mix" are keys,
// "MIX" is not); a key or id the tables do not know gives 0 or null and a
// set does nothing. Values travel as floats; id -1 means no parameter.
//
// Thread: the user-interface thread and the realtime stream. The store
// takes no lock; a parameter write goes through the face's
// SetParameterValue. Allocates nothing.

#include <cstdint>

namespace vistrel {

class CAudioEffect;
class CFFTRestorationEngine;

/// Parameter ids of the FFT filter face (and, where they coincide, of the
/// dehisser face) that the real-time dialog and its preset files use.
enum : int32_t {
    kFilterLevelId = 7,
    kFilterPreviousLevelId = 9,
    kFilterCurveBufferId = 10,
    kFilterBypassId = 14,
    kFilterScrollXId = 16,
    kFilterScrollYId = 17,
    kFilterCurveScrollYId = 18,
    kFilterZoomXId = 19,
    kFilterDrawModeId = 20,
    kFilterNoteLabelsId = 21,
    kFilterFrequencyScaleId = 22,
    kFilterLevelScaleId = 23,
    kDehisserStrengthId = 0,
    kDehisserMixId = 1,
    kDehisserBypassId = 6,
    kDehisserInversionId = 11,
    kDehisserFilterModeId = 15,
};

/// Buffer ids of the denoiser face.
enum : int32_t {
    kNoisePrint1Id = 11,
    kNoisePrint2Id = 12,
    kAnalysisBufferId = 13,
    kNoisePrint1BackupId = 14,
    kNoisePrint2BackupId = 15,
    kAnalysisBufferBackupId = 16,
};

class CFFTParameterStore {
public:
    /// A store for `engine` (not owned); the engine owns the store.
    explicit CFFTParameterStore(CFFTRestorationEngine* engine);

    // Denoiser face, by key: "ampfaktor", "mix"/"Mix", "bypflag"/
    // "BypDenoiseFlag", "SubBassFilterFlag", "Length", "AutoLengthFlag",
    // "SpektrMinBackup", "SpektrMaxBackup", "SpektrMin", "SpektrMax",
    // "inversflag", "CamcorderNoiseFlag", "LanguageOptimizedFlag",
    // "HumNoiseRatio". Without a denoiser face: get 0, set nothing. A
    // parameter the face defines is read or written there (unclamped, no
    // recomputation), else the fallback field (integer fields truncate).
    // The bypass keys read 0 while the face is active, else 1; a set of
    // exactly 1.0 switches the bypass on, any other value off.
    float GetDenoiserValue(const char* key);
    void SetDenoiserValue(const char* key, float value);
    /// The noise print name: "NoisePrintName" is the face's own (through
    /// its Control commands), any other key the fallback name (at most 255
    /// bytes). `text` holds 256 bytes for a get. Nothing without a face.
    void GetDenoiserText(const char* key, char* text);
    void SetDenoiserText(const char* key, const char* text);
    /// "NBQKanal1" (11), "NBQKanal2" (12), "Analysebuffer" (13) and their
    /// "...Backup" keys (14, 15, 16) as GetDenoiserBuffer(id, 0); null for
    /// other keys.
    float* GetDenoiserBufferByName(const char* key);
    /// The denoiser face's (without one: the second effect's) buffer `id`
    /// holding at least `minimumEntries` floats; else, for ids 11, 12, 13,
    /// the fallback's noise print 1, 2 or analysis buffer (2500 floats);
    /// else null.
    float* GetDenoiserBuffer(int32_t id, int32_t minimumEntries);

    // Dehisser face, by key: "ampfaktor", "mix"/"Mix", "inversflag",
    // "bypflag"/"BypDehissFlag", "volume"; as the denoiser keys.
    float GetDehisserValueByName(const char* key);
    void SetDehisserValueByName(const char* key, float value);
    /// Dehisser by id (no fallback; without a face get 0, set nothing):
    /// id 6 is the bypass; other ids the face's parameter, a set clamped to
    /// its range, or its default with `useDefault`.
    float GetDehisserValue(int32_t id);
    void SetDehisserValue(int32_t id, float value, bool useDefault);

    /// FFT filter by id. Get: with a face, id 14 is 0 while the face is
    /// active, else 1, and a parameter it defines gives its value; in every
    /// other case the fallback field of the id (0 without one).
    float GetFilterValue(int32_t id);
    /// Set: with a face, id 14 sets the bypass (on for exactly 1.0) and a
    /// value of exactly 0.0 switches a face that is off on; other ids the
    /// face defines are set clamped (the default with `useDefault`). Then,
    /// with or without a face, the id's fallback field takes `value` (ids 7
    /// and 9 as floats, the others truncated).
    void SetFilterValue(int32_t id, float value, bool useDefault);
    /// The filter face's buffer `id` with at least `minimumEntries` floats;
    /// without it, id 10 gives the engine's curve1, other ids null.
    float* GetFilterBuffer(int32_t id, int32_t minimumEntries);

    /// Entries of the buffers GetDenoiserBuffer(id, 0) and
    /// GetFilterBuffer(id, 0) give; 0 when they give null. Frame processing
    /// uses them to read no bin past a buffer's end.
    int32_t GetDenoiserBufferEntries(int32_t id);
    int32_t GetFilterBufferEntries(int32_t id);

    /// The real-time dialog's face: filter mode on and dehisser mode off the
    /// FFT filter, the reverse the dehisser; any other combination gets 0
    /// and sets nothing.
    float GetValue(int32_t id);
    void SetValue(int32_t id, float value, bool useDefault);

    /// "SpektrMin" and "SpektrMax" of the shown level range.
    float GetLevelRange(const char* key);
    void SetLevelRange(const char* key, float value);

    CFFTRestorationEngine* engine; ///< the owning engine
    CAudioEffect* secondEffect = nullptr; ///< asked for the denoiser's buffers without a denoiser face
};

} // namespace vistrel
