#pragma once
// Audio objects: the effect face of one owner, the master of a slideshow or
// one arrangement object. An audio object builds a root chain of references
// to the owner's effect pair and binds twelve standard slots (equaliser,
// reverb, echo, dynamics, ...) to the first effect of their group in it;
// callers switch, bypass, set and preset those effects through the slots.
// Owner-level operations: the channel gains of an object (its level and
// pan), preview playback, effects files and, for arrangement objects, a
// list of backups with which an editor tries changes and then keeps them
// (AcceptBackup) or goes back (RestoreBackup, which also returns the
// slideshow to the undo copy marked when the first backup was taken).
//
// The audio object never owns the owner's pair: its root chain and its
// backups hold references.
//
// Thread: the user-interface thread. The object lock guards the backup list
// and the reading of an effects file (order: object lock, engine lock).
// Plug-in graph moves of the backups run under the engine lock.

#include "AudioEffects/CQNList.h"
#include "platform/win/Sync.h"

#include <cstdint>

namespace vistrel {

class CAudioEffChain;
class CAudioEffect;
struct EntryPlayState;
struct FilterGraph;
struct PlayListEntry;
struct ProjektInfo;

/// Kinds of CreateAudioObject and GetKind.
constexpr int32_t kAudioObjectMaster = 0;
constexpr int32_t kAudioObjectEntry = 4;

/// The twelve standard slots; index 14 names all of them, 13 the karaoke
/// pseudo slot (the stereo effect with its "karaoke" preset).
constexpr int32_t kStandardSlotCount = 12;
constexpr int32_t kKaraokeSlot = 13;
constexpr int32_t kAllStandardSlots = 14;

/// Standard slot indexes.
enum : int32_t {
    kSlotEqualiser = 0,
    kSlotReverb = 1,
    kSlotEcho = 2,
    kSlotDynamics = 3,
    kSlotReserved = 4,
    kSlotDistortion = 5,
    kSlotFilter = 6,
    kSlotAnalyzer = 7,
    kSlotVolume = 8,
    kSlotStereo = 9,
    kSlotDenoiser = 10,
    kSlotDehisser = 11,
};

/// What an empty slot answers.
constexpr uint32_t kEmptySlotStateWord = 0x80000000u;
constexpr float kEmptySlotValue = 3.4028235e38f;

/// The group (or type) id a standard slot binds to; 3 (no effect) for an
/// index outside 0..11.
int32_t SlotIndexToGroup(int32_t index);

/// Left and right gain (0..65535 scale) of a level and pan.
struct ChannelGains {
    double left = 0;
    double right = 0;
};
ChannelGains PanToGains(float pan, int32_t level);
/// Level (the larger gain, truncated) and pan of two gains; a pan within
/// 0.0001 of 0 becomes 0.
void GainsToPan(double left, double right, int32_t& level, float& pan);

/// The seven playback values of an object a backup keeps: how it is
/// stretched, its speed and pitch, its stretch word and the source range
/// and end its speed gave it.
struct ObjectPlayValues {
    int32_t stretchKind = 0;
    double speed = 1.0;
    float pitch = 0;
    int32_t stretchWord = 0;
    int32_t sourceStart = 0;
    int32_t sourceEnd = 0;
    int32_t end = 0;
};

/// One backup. A record taken while another is pending stays all zero.
struct TAudioFXBackup {
    CAudioEffChain* rootChain = nullptr; ///< the root chain before the backup, its members as they were
    ObjectPlayValues play;
    bool playSaved = false;
    float leftGain = 0;
    float rightGain = 0;
    void* plugInGraph = nullptr; ///< the owner's plug-in graph, detached from it
    ProjektInfo* markedUndoCopy = nullptr; ///< flagged kUndoCopyHeld
};

class CAudioObject {
public:
    virtual ~CAudioObject() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual void UpdateStandardSlots(int32_t index, bool rebuild) = 0;
    virtual void RebuildRootChain() = 0;
    virtual CAudioEffect* ReplaceSlotEffect(int32_t index, int32_t type, bool option) = 0;
    virtual CAudioEffect* GetSlotEffect(int32_t index) = 0;
    virtual int32_t GetSlotTypeId(int32_t index) = 0;
    virtual bool SetSlotType(int32_t index, int32_t type) = 0;
    virtual const char* GetSlotName(int32_t index) = 0;
    virtual uint32_t GetSlotStateWord(int32_t index) = 0;
    virtual uint32_t SetSlotStateWord(int32_t index, uint16_t word, int32_t notify) = 0;
    virtual bool IsSlotActive(int32_t index) = 0;
    virtual bool SetSlotOn(int32_t index, bool on) = 0;
    virtual bool SetSlotBypass(int32_t index, bool bypass) = 0;
    virtual int32_t GetSlotParameterCount(int32_t index) = 0;
    virtual int32_t GetSlotParameterInfo(int32_t index, int32_t id, float* minimum, float* maximum,
        float* defaultValue)
        = 0;
    virtual float GetSlotParameterValue(int32_t index, int32_t id) = 0;
    virtual void SetSlotParameterValue(int32_t index, int32_t id, float value, int32_t clamp) = 0;
    virtual float GetSlotControlValue(int32_t index, int32_t control) = 0;
    virtual int32_t SetSlotControlValue(int32_t index, int32_t control, float value) = 0;
    virtual int32_t GetSlotPresetCount(int32_t index) = 0;
    virtual void ApplySlotPreset(int32_t index, int32_t preset) = 0;
    virtual void ApplySlotPresetParameters(int32_t index, int32_t preset, int32_t count) = 0;
    virtual const char* GetSlotFirstPresetName(int32_t index) = 0;
    virtual const char* GetSlotNextPresetName(int32_t index) = 0;
    virtual const char* GetSlotPresetName(int32_t index, int32_t preset) = 0;
    virtual const char* GetSlotCurrentPresetName(int32_t index, int32_t* found) = 0;
    virtual const char* GetSlotCurrentPresetText(int32_t index, int32_t preset) = 0;
    virtual int32_t GetKind() = 0;
    virtual int32_t TakeBackup() = 0;
    virtual int32_t AcceptBackup() = 0;
    virtual int32_t RestoreBackup() = 0;
    virtual int32_t GetBackupCount() = 0;
    virtual float GetOwnerValue(int32_t what) = 0;
    virtual void OnSlotChanged(int32_t index, bool mark) = 0;
    virtual int32_t BakeEffectsIntoSource(bool keepPlugIns) = 0;
    virtual float GetChannelGain(int32_t channel) = 0;
    virtual void SetChannelGain(int32_t channel, float gain) = 0;
    virtual int32_t PreviewOwner() = 0;
    virtual ProjektInfo* GetOwnerProjekt() = 0;
    virtual void** GetPlugInGraphSlot() = 0;
    virtual int32_t SaveEffectsFile(const char* path) = 0;
    virtual int32_t LoadEffectsFile(const char* path) = 0;
    virtual void OnSlotParameterChanged(int32_t index, int32_t id) = 0;
};

/// The root chain, the standard slots and the backups, over any owner.
class CMultipleEffectChainAudioObject : public CAudioObject {
public:
    CMultipleEffectChainAudioObject() = default;
    ~CMultipleEffectChainAudioObject() override;
    CMultipleEffectChainAudioObject(const CMultipleEffectChainAudioObject&) = delete;
    CMultipleEffectChainAudioObject& operator=(const CMultipleEffectChainAudioObject&) = delete;

    void Lock() override { lock.Enter(); }
    void Unlock() override { lock.Leave(); }
    void UpdateStandardSlots(int32_t index, bool rebuild) override;
    CAudioEffect* ReplaceSlotEffect(int32_t index, int32_t type, bool option) override;
    CAudioEffect* GetSlotEffect(int32_t index) override;
    int32_t GetSlotTypeId(int32_t index) override;
    bool SetSlotType(int32_t, int32_t) override { return false; }
    const char* GetSlotName(int32_t index) override;
    uint32_t GetSlotStateWord(int32_t index) override;
    uint32_t SetSlotStateWord(int32_t index, uint16_t word, int32_t notify) override;
    bool IsSlotActive(int32_t index) override;
    bool SetSlotOn(int32_t index, bool on) override;
    bool SetSlotBypass(int32_t index, bool bypass) override;
    int32_t GetSlotParameterCount(int32_t index) override;
    int32_t GetSlotParameterInfo(int32_t index, int32_t id, float* minimum, float* maximum,
        float* defaultValue) override;
    float GetSlotParameterValue(int32_t index, int32_t id) override;
    void SetSlotParameterValue(int32_t index, int32_t id, float value, int32_t clamp) override;
    float GetSlotControlValue(int32_t index, int32_t control) override;
    int32_t SetSlotControlValue(int32_t index, int32_t control, float value) override;
    int32_t GetSlotPresetCount(int32_t index) override;
    void ApplySlotPreset(int32_t index, int32_t preset) override;
    void ApplySlotPresetParameters(int32_t index, int32_t preset, int32_t count) override;
    const char* GetSlotFirstPresetName(int32_t index) override;
    const char* GetSlotNextPresetName(int32_t index) override;
    const char* GetSlotPresetName(int32_t index, int32_t preset) override;
    const char* GetSlotCurrentPresetName(int32_t index, int32_t* found) override;
    const char* GetSlotCurrentPresetText(int32_t index, int32_t preset) override;
    int32_t GetBackupCount() override { return backups.count; }

    CAudioEffChain* GetRootChain() const { return rootChain; }

protected:
    /// Empties the root chain (or makes it) and appends a reference to each
    /// of the `count` pair members, a no-effect for an empty one.
    void RebuildRootChainFrom(CAudioEffect* const* pair, int32_t count, EntryPlayState* state);
    /// Frees the backups still listed (their chains and graphs).
    void FreeBackups();

    win::CriticalSection lock;
    CAudioEffChain* rootChain = nullptr;
    EntryPlayState* ownerState = nullptr;
    CAudioEffect* standardSlots[kStandardSlotCount] = {};
    CQNList<TAudioFXBackup> backups;
};

/// Calls the change hooks after the changes a caller makes through a slot.
class CMultipleEffectChainAudioObjectWithStandardParamChangedHandling : public CMultipleEffectChainAudioObject {
public:
    bool SetSlotType(int32_t index, int32_t type) override;
    uint32_t SetSlotStateWord(int32_t index, uint16_t word, int32_t notify) override;
    void SetSlotParameterValue(int32_t index, int32_t id, float value, int32_t clamp) override;
    void ApplySlotPreset(int32_t index, int32_t preset) override;
    void ApplySlotPresetParameters(int32_t index, int32_t preset, int32_t count) override;

protected:
    void SlotChanged(int32_t index);
};

class CMasterAudioObject final : public CMultipleEffectChainAudioObjectWithStandardParamChangedHandling {
public:
    explicit CMasterAudioObject(ProjektInfo* project);
    ~CMasterAudioObject() override;

    void RebuildRootChain() override;
    int32_t GetKind() override { return kAudioObjectMaster; }
    int32_t TakeBackup() override { return 0; }
    int32_t AcceptBackup() override { return 0; }
    int32_t RestoreBackup() override { return 0; }
    float GetOwnerValue(int32_t what) override;
    void OnSlotChanged(int32_t, bool) override { }
    int32_t BakeEffectsIntoSource(bool) override { return 0; }
    float GetChannelGain(int32_t) override { return -1.0f; }
    void SetChannelGain(int32_t, float) override { }
    int32_t PreviewOwner() override;
    ProjektInfo* GetOwnerProjekt() override { return owner; }
    void** GetPlugInGraphSlot() override { return nullptr; }
    int32_t SaveEffectsFile(const char* path) override;
    int32_t LoadEffectsFile(const char* path) override;
    void OnSlotParameterChanged(int32_t, int32_t) override { }

    ProjektInfo* owner = nullptr;
};

class CPlayListEntryAudioObject final : public CMultipleEffectChainAudioObjectWithStandardParamChangedHandling {
public:
    explicit CPlayListEntryAudioObject(PlayListEntry* object);
    ~CPlayListEntryAudioObject() override;

    void RebuildRootChain() override;
    int32_t GetKind() override { return kAudioObjectEntry; }
    int32_t TakeBackup() override;
    int32_t AcceptBackup() override;
    int32_t RestoreBackup() override;
    float GetOwnerValue(int32_t what) override;
    void OnSlotChanged(int32_t index, bool mark) override;
    int32_t BakeEffectsIntoSource(bool keepPlugIns) override;
    float GetChannelGain(int32_t channel) override;
    void SetChannelGain(int32_t channel, float gain) override;
    int32_t PreviewOwner() override;
    ProjektInfo* GetOwnerProjekt() override;
    void** GetPlugInGraphSlot() override;
    int32_t SaveEffectsFile(const char* path) override;
    int32_t LoadEffectsFile(const char* path) override;
    void OnSlotParameterChanged(int32_t, int32_t) override { }

    PlayListEntry* owner = nullptr;

private:
    /// Points member i of the owner's pair at the i-th visible member of `chain`.
    void PointPairAt(CAudioEffChain* chain);
};

/// Kind 0: the master of the ProjektInfo `owner`; kind 4: the PlayListEntry
/// `owner`; null for any other kind or a null owner.
CAudioObject* CreateAudioObject(int32_t kind, void* owner);

/// The seven playback values of an object, and putting them back.
ObjectPlayValues ReadObjectPlayValues(const PlayListEntry& object);
void WriteObjectPlayValues(PlayListEntry& object, const ObjectPlayValues& values);

} // namespace vistrel
