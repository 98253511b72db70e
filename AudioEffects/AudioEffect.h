#pragma once
// The base of every audio effect: concrete effects, the chains that hold
// effects, the compound effect and its faces. It holds the state word and
// lock, the switch and flags words, the sample formats, the play states and
// fill source, the parameters, parameter buffers and presets, reference
// counting, cloning and edit copies.
//
// Thread: the user-interface thread and the refill thread of playback. The
// effect lock guards the switch word, the play flags, the fill source and
// the edit record; parameter setters take no lock, so callers that change
// parameters of a playing effect hold it. Lock order: the engine lock, the
// effect lock, the effect's own lists, then the locks of member effects.

#include "AudioEffects/AFXInterface.h"
#include "AudioEffects/AudioEffectState.h"
#include "AudioEffects/AudioParameter.h"
#include "AudioEffects/CQNList.h"
#include "AudioEffects/EffectFillSource.h"

#include <cstdint>
#include <vector>

namespace vistrel {

class CAudioEffChain;

/// Sample formats: bit 1 float, bit 2 stereo; 0 not set.
enum : uint8_t {
    kFormatNone = 0,
    kFormatInt16Mono = 4,
    kFormatFloatMono = 5,
    kFormatInt16Stereo = 6,
    kFormatFloatStereo = 7,
};

/// The switch word.
enum : uint16_t {
    FXSW_BYPASS = 0x01,
    FXSW_OFF = 0x02,
    FXSW_SAVED_BYPASS = 0x04,
    FXSW_SAVED_OFF = 0x08,
    FXSW_ON_SAVED = 0x10,
    FXSW_BYPASS_SAVED = 0x20,
};

/// The flags word.
enum : uint16_t {
    FXF_READ = 0x01,
    FXF_IN_PLACE = 0x02,
    FXF_EDITOR_OPENED = 0x04,
    FXF_STEREO = 0x08,
    FXF_FLOAT = 0x10,
    FXF_BLOCK_READ = 0x60,
    FXF_HIDDEN = 0x80,
    FXF_NEVER_BYPASS = 0x100,
    FXF_NEVER_OFF = 0x200,
    FXF_RESTART_ON_JUMP = 0x400,
    FXF_SAVE_BYPASS = 0x800,
    FXF_SAVE_ON = 0x1000,
};

/// Container kinds.
enum : int32_t {
    kContainerPlain = 0,
    kContainerFace = 1,
    kContainerChain = 2,
    kContainerCompound = 3,
};

/// Clone flags.
enum : uint32_t {
    kCloneCopy = 0x04,
    kCloneCopyIfEditCopy = 0x20,
};

/// Find flags.
constexpr uint32_t kFindSkipHidden = 0x08;

/// The effect an edit copy replaced, and where.
struct EffectEditRecord {
    CAudioEffect* source; ///< the replaced effect, with a reference held
    CAudioEffect* chain; ///< the chain it was replaced in (reference held) or null
    CAudioEffect** slot; ///< the slot it was replaced in, or null
};

class CAudioEffect : public CAudioEffectState, public CAFXGraphicContextInterface {
public:
    /// Starts in EFFECT_OPENED with EFFECT_DEFAULT, 44100 Hz, two channels;
    /// the flags word gets FXF_SAVE_BYPASS and FXF_SAVE_ON added.
    CAudioEffect(uint16_t switchWord, uint16_t flagsWord);

    // Formats
    virtual int32_t SetFormat(int32_t selector, int32_t value);
    virtual int32_t GetFormat(int32_t selector, int32_t* out);
    virtual int32_t GetParameterBufferSize(int32_t id);
    virtual bool IsParameterBufferSet(int32_t id);
    virtual void DefineParameters() { }
    ~CAudioEffect() override;
    virtual const char* GetName();
    /// Drops one reference; the last one stops play and deletes the effect
    /// (0). -1 and the effect kept when it is not in EFFECT_OPENED; 2 when
    /// interface queue entries are outstanding.
    virtual int32_t Release();
    virtual CAudioEffect* FindFirst(int32_t typeOrGroup, uint32_t flags);
    virtual CAudioEffect* FindNext(int32_t typeOrGroup, uint32_t flags);
    virtual void Lock();
    virtual void Unlock();
    virtual const int32_t* SetControlPosition(int32_t index, float position);
    virtual float GetControlPosition(int32_t index);
    /// Flag kCloneCopy (or kCloneCopyIfEditCopy on an edit copy): a copy with
    /// one reference; otherwise this effect with one more reference.
    virtual CAudioEffect* Clone(uint32_t flags);
    virtual const char* GetLocalizedName();
    // Switching
    virtual uint16_t SetStateWord(uint16_t word, bool notify);
    virtual uint16_t SetStateBits(uint16_t bits);
    virtual uint16_t ClearStateBits(uint16_t bits);
    virtual bool TestStateBits(uint16_t bits);
    virtual bool SetOn(bool on, bool self, bool save);
    virtual bool RestoreOn();
    virtual bool IsOn(bool deep);
    virtual bool SetBypass(bool bypass, bool self, bool save);
    virtual bool RestoreBypass();
    virtual bool IsBypassed(bool deep);
    virtual bool IsModified(bool clear, bool deep);
    virtual bool WasReset(bool clear);
    virtual bool IsActive();
    virtual int32_t GetTypeId() { return 0; }
    virtual int32_t GetContainerKind() { return kContainerPlain; }
    virtual int32_t GetObjectSize() { return int32_t(sizeof(CAudioEffect)); }
    virtual void Reset();
    virtual void OnReset() { }
    // Play states and processing
    virtual int32_t GlobalPlayStart();
    virtual int32_t OnGlobalPlayStart() { return 0; }
    virtual int32_t GlobalPlayStop();
    virtual int32_t OnGlobalPlayStop() { return 0; }
    virtual int32_t LocalPlayStart();
    virtual int32_t OnLocalPlayStart() { return 0; }
    virtual int32_t LocalPlayStop();
    virtual int32_t OnLocalPlayStop() { return 0; }
    virtual int32_t Control(int32_t command, intptr_t argument) { return -1; }
    virtual void ProcessInPlace(void* buffer, int32_t bytes);
    virtual int32_t ProcessBlock(void* buffer, int32_t bytes) { return 0; }
    virtual int32_t Read(void* buffer, int32_t bytes, const FillSourceDescription* source);
    virtual int32_t ReadAndProcess(void* buffer, int32_t bytes);
    virtual int32_t EngineCommand(intptr_t argument) { return -1; }
    virtual int32_t ReservedOperation1() { return -1; }
    virtual int32_t ReservedOperation2() { return -1; }
    // Parameters
    virtual int32_t GetParameterCount() { return parameterCount; }
    virtual const char* GetParameterName(int32_t id);
    virtual const char* GetParameterNameByIndex(int32_t index);
    virtual int32_t GetParameterInfo(int32_t id, float* minimum, float* maximum, float* defaultValue);
    virtual int32_t GetParameterInfoByIndex(int32_t index, float* minimum, float* maximum, float* defaultValue);
    virtual float GetParameterValue(int32_t id);
    virtual float GetParameterValueByIndex(int32_t index);
    /// The id of the parameter at `index`; -1 for an index not below the count.
    virtual int32_t GetParameterId(int32_t index);
    virtual void SetParameterValue(int32_t id, float value, bool notify = true, bool clamp = false);
    virtual void SetParameterValueByIndex(int32_t index, float value, bool notify = true, bool clamp = false);
    // Presets
    virtual int32_t AddPresetValues(const char* name, const float* values, int32_t count);
    virtual int32_t AddPreset(const char* name, const float* values);
    virtual int32_t InsertPresetValues(int32_t position, const char* name, const float* values, int32_t count);
    virtual int32_t InsertPreset(int32_t position, const char* name, const float* values);
    virtual int32_t GetPresetCount();
    virtual AudioEffectPreset* GetPreset(int32_t index);
    virtual const char* GetFirstPresetName();
    virtual const char* GetNextPresetName();
    virtual const char* GetPresetName(int32_t index);
    virtual const char* FormatPresetName(int32_t index, const char* storedName);
    virtual const char* GetFirstPresetDisplayName();
    virtual const char* GetNextPresetDisplayName();
    virtual const char* GetPresetDisplayNameAt(int32_t index);
    virtual AudioEffectPreset* FindMatchingPreset(int32_t count, int32_t* indexOut);
    virtual const char* GetMatchingPresetName(int32_t count, int32_t* indexOut);
    virtual const char* GetCurrentPresetName(int32_t* indexOut);
    virtual const char* GetMatchingPresetDisplayName(int32_t count, int32_t* indexOut);
    virtual const char* GetCurrentPresetDisplayName(int32_t* indexOut);
    virtual void ApplyPresetParameters(int32_t index, int32_t count);
    virtual void ApplyPreset(int32_t index);
    virtual void DeleteAllPresets();
    virtual int32_t GetControlRange(int32_t index, float* minimum, float* maximum, float* defaultValue);
    virtual int32_t ParametersChanged(int32_t id) { return 1; }
    // State blocks and user data
    /// The settings as 32-bit words, kept in the effect until the next call
    /// or its destruction; null when they cannot be built.
    virtual const uint32_t* GetStateBlock(int32_t* wordCountOut);
    /// Takes a block of GetStateBlock. `availableWords` is how many words the
    /// caller really holds: a block whose own word count claims more is cut
    /// and refused (-2) before anything is set.
    virtual int32_t SetStateBlock(const uint32_t* block, int32_t availableWords);
    virtual const void* GetUserData(int32_t* sizeOut, int32_t index);
    virtual int32_t SetUserData(const void* data, int32_t size, int32_t index);
    virtual int32_t GetProcessingWeight();
    // Edit copies
    virtual CAudioEffect* BeginEditInChain(CAudioEffect* chain);
    virtual CAudioEffect* BeginEditInSlot(CAudioEffect** slot);
    virtual int32_t AcceptEdit();
    virtual CAudioEffect* RevertEdit(CAudioEffect** slot);
    virtual bool IsEditCopy() { return editRecord != nullptr; }
    /// Takes the settings of the first member of this effect's type in `from`
    /// (a chain, or any effect that finds by type). Chains merge members.
    virtual int32_t CopySettingsFrom(CAudioEffect* from, uint32_t flags = 0);

    // Not virtual
    void EnterLock(int32_t reason) { lock.Enter(); }
    void LeaveLock(int32_t reason) { lock.Leave(); }
    int32_t AddParameter(int32_t id, const char* name, float minimum, float maximum, float defaultValue);
    /// -2 when a buffer with `id` exists (the new one is discarded) or memory runs out.
    int32_t AddParameterBuffer(int32_t id, const char* name, int32_t elementCount, const float* defaults);
    /// The buffer with its use count raised (the caller drops it), or null.
    CAudioParameterBuffer* FindParameterBuffer(int32_t id);
    void* GetParameterBufferData(int32_t id, int32_t minimumBytes);
    int32_t RestoreParameterBufferDefault(int32_t id);
    int32_t RunEditor(intptr_t argument);
    void SetFlagsWordBits(uint16_t bits);
    void ClearFlagsWordBits(uint16_t bits);
    bool TestFlagsWordBits(uint16_t bits) const { return (flagsWord & bits) != 0; }
    uint16_t GetSwitchWord() const { return switchWord; }
    uint16_t GetFlagsWord() const { return flagsWord; }
    int32_t GetRefCount() const { return refCount; }

    // Processing entries of the mixer
    int32_t RenderThroughEffect(void* buffer, int32_t bytes, const FillSourceDescription* description,
        int32_t kind, int32_t position, int32_t inputFormat, int32_t outputFormat, EffectFillCallback callback);
    int32_t SetFillSource(const FillSourceDescription* description, int32_t kind, int32_t position,
        EffectFillCallback callback);
    void DropFillSource();
    int32_t CallFillSource(void* buffer, int32_t bytes);
    /// A pointer to `wantedBytes` of input in the look-ahead buffer, fetched
    /// from the fill source beyond what was delivered; null on failure.
    void* ReadAhead(int32_t wantedBytes);
    int32_t GetRenderPosition() const;
    uint8_t ProcessingFormatFor(uint8_t input) const;
    uint8_t GetProcessingFormat() const { return processingFormat; }
    EffectFillRecord* GetFillRecord() const { return fillRecord; }

protected:
    // Play hooks: run only while the effect is switched on.
    int32_t RunGlobalStartHook();
    int32_t RunGlobalStopHook();
    int32_t RunLocalStartHook();
    void RunLocalStopHook();
    void DropLookAhead();
    /// The value of parameter `i` scaled to 0..2^31 for a state block.
    uint32_t ScaledParameter(int32_t index);
    /// Steps 4 to 7 of a copy: parameters, buffers, flags and switch words,
    /// default and modified state from `from` into `to`.
    static void CopyEffectSettings(CAudioEffect* from, CAudioEffect* to);
    /// Ends an edit: passes a nested record on, releases the references.
    void EndEdit();
    AudioEffectPreset* PresetAt(int32_t index);
    bool IsActiveChain();

public:
    int16_t refCount = 1;
    uint16_t switchWord;
    int32_t sampleRate = 44100;
    uint8_t channels = 2;
    uint16_t flagsWord;
    uint8_t processingFormat;
    uint8_t inputFormat = 0;
    uint8_t outputFormat = 0;
    int32_t bytesRead = 0;
    int32_t bytesDelivered = 0;
    int32_t startPosition = -1;
    int32_t requestBytes = 0;
    std::vector<uint32_t>* stateBlock = nullptr;
    EffectFillCallback fillCallback = nullptr;
    EffectFillRecord* fillRecord = nullptr;
    int32_t reserved = 0;
    uint8_t* lookAhead = nullptr;
    uint8_t* lookAheadRead = nullptr;
    uint8_t* lookAheadEnd = nullptr;
    uint8_t* lookAheadHigh = nullptr;
    int32_t lookAheadBytes = 0;
    int32_t lookAheadSaved = 0;
    int32_t lookAheadFillCount = 0;
    int16_t parameterCount = 0;
    CAudioParameter** parameters = nullptr;
    CQNList<CAudioParameterBuffer>* buffers = nullptr;
    EffectEditRecord* editRecord = nullptr;
    int32_t* controlIndexes = nullptr;
    float controlPosition0 = 0.0f;
    float controlPosition1 = 0.0f;
    int32_t presetWalkIndex = 0;
    CQNList<AudioEffectPreset>* presets = nullptr;
    char nameBuffer[32] = {};
};

/// Puts `newEffect` into `*slot` in place of the effect there: under the old
/// effect's lock it leaves local play, and when it was globally playing it
/// leaves global play and the new effect enters it; after the lock the old
/// one is released when asked. False when a slot or an effect is missing.
bool ReplaceEffectInSlot(CAudioEffect** slot, CAudioEffect* newEffect, bool releaseOld);

/// Source bytes of format `from` that yield `bytes` of format `to`; 0 for
/// pairs that are not supported.
int32_t SourceBytesFor(int32_t bytes, int32_t from, int32_t to);
/// Converts `bytes` (of the target format) in place from `from` to `to`,
/// working from the end of the buffer; 0, -1 for a pair that is not
/// supported, -8 for a target outside 4..7.
int32_t ConvertFormat(void* buffer, int32_t bytes, int32_t from, int32_t to);

} // namespace vistrel
