#pragma once
// The mix settings of a track (inside its SampleInfo) and of a project's
// master (held by the project): what the mixer window edits and the playback
// path reads, their defaults, and how a project's master block becomes the
// current one.
//
// Thread: the user-interface thread changes the blocks, each field as one
// 32-bit store; the mixing thread reads them without a lock, so a change
// takes effect at the next buffer.

#include "audio/EqBand.h"
#include "audio/Resonator.h"
#include "audio/Reverb.h"
#include "engine/samples/SampleInfo.h"

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// Track flags (TrackMixSettings::flags).
constexpr uint32_t kTrackMixLink = 0x1;
constexpr uint32_t kTrackMixMuted = 0x2;
constexpr uint32_t kTrackMixSoloed = 0x4;
constexpr uint32_t kTrackMixAudible = 0x40;
constexpr uint32_t kTrackMixAutomation = 0x100;
constexpr uint32_t kTrackMixGraphOn = 0x800;

/// Master flags (MasterMixSettings::flags).
constexpr uint32_t kMasterFadersLinked = 0x1;
constexpr uint32_t kMasterNoAuxSends = 0x10;
constexpr uint32_t kMasterEqBypass = 0x20; ///< master bands and the whole track chain skipped
constexpr uint32_t kMasterStereoFirstTrack = 0x80;
constexpr uint32_t kMasterAux1InUse = 0x200;
constexpr uint32_t kMasterAux2InUse = 0x400;
constexpr uint32_t kMasterGraphOn = 0x800;
constexpr uint32_t kMasterAux1Returned = 0x1000;
constexpr uint32_t kMasterAux2Returned = 0x2000;
constexpr uint32_t kMasterProcessingOff = 0x10000; ///< master stage skips its processing
constexpr uint32_t kMasterOneShot = 0x01000000;
constexpr uint32_t kMasterAux1Reverb = 0x02000000;
constexpr uint32_t kMasterAux2Reverb = 0x04000000;
constexpr uint32_t kMasterAux1ReverbOff = 0x08000000;
constexpr uint32_t kMasterAux2ReverbOff = 0x10000000;
constexpr uint32_t kMasterDefaultFlags = 0x0A001200;

/// Peak slots of a track and of the master: one per buffer of a playback
/// unit's ring. A slot holds the buffer's highest magnitude, or kPeakClipped.
constexpr int32_t kPeakSlotCount = 10;
constexpr int32_t kPeakClipped = 66000;

/// Bytes of each work buffer of the mix.
constexpr int32_t kMixWorkBufferBytes = 65536;

/// One equaliser band as the mixer window sets it; gain 0 is off.
struct MixEqBand {
    float gain;
    float frequency; ///< Hz
    float width;
    int32_t word;
};

/// The track's block, laid out word by word inside SampleInfo::mixSettings
/// (its first 244 bytes are also the layout the project file reads and
/// writes).
struct TrackMixSettings {
    uint32_t flags; ///< kTrackMix*; 0x40 after reset
    float gain; ///< the fader's gain, 10^(dB / 20)
    float faderPosition; ///< 60 after reset
    float panFactor; ///< 0.0, or 1.0 for a stereo track
    int32_t words[3];
    float floorDb[2]; ///< -96, -96
    MixEqBand eqBands[3]; ///< 100, 1000 and 10000 Hz, width 1
    float processor[5]; ///< 50, 150, -10, 1, -100
    int32_t processorWords[24];
    int32_t echoWords[7];
    int32_t inputAssignment;
    int32_t outputAssignment;
    int32_t auxSendLevel[2]; ///< Q15 send levels into aux bus 1 and 2
    int32_t spareWord;
    void* wideBuffer; ///< kMixWorkBufferBytes, or null
    int32_t bufferWords[6]; ///< 0, 0, 250, 0, 0, 1
    int32_t variableBufferBytes;
    int32_t variableWord;
    void* variableBuffer; ///< variableBufferBytes, or null
    struct BandRecords {
        EqBandState state;
        int32_t spare[15];
    } eqBandStates[3];
    void* graphRef; ///< the track's effect graph, or null
    // Runtime state of the arrangement mixer, never stored.
    int32_t peakLeft[kPeakSlotCount]; ///< per ring buffer: peak or kPeakClipped
    int32_t peakRight[kPeakSlotCount];
    int32_t silent; ///< the track's last block was all zero after its inserts
    /// Resonators of the filter curves: smooth left, smooth right, sharp
    /// left, sharp right; kept from block to block.
    ResonatorState sweep[4];
};
static_assert(sizeof(TrackMixSettings) <= kTrackMixSettingsBytes);
static_assert(offsetof(TrackMixSettings, eqBands) == 36);
static_assert(offsetof(TrackMixSettings, processor) == 84);
static_assert(offsetof(TrackMixSettings, echoWords) == 200);
static_assert(offsetof(TrackMixSettings, auxSendLevel) == 236);

/// The master block of a project, created by ResetMixSettings or on first
/// use and released by DeleteMasterMixSettings.
struct MasterMixSettings {
    uint32_t flags; ///< kMaster*
    float masterGainLeft; ///< applied when not 1.0
    float masterGainRight;
    float panelWords[2]; ///< 90, 90
    float auxReturnLevel[2]; ///< level of aux bus 1 and 2 into the mix
    float auxReturnDb[2]; ///< the same in dB (-100 for a level of 0)
    MixEqBand eqBands[5]; ///< 100, 1000, 10000, 10000, 10000 Hz
    uint32_t processorBlocks[6][29]; ///< floats and ints, see the defaults
    void* workBuffer; ///< the project's kMixWorkBufferBytes buffer, or null
    uint32_t furtherSettings[42];
    EqBandState eqBandStates[5];
    void* graphRefs[23]; ///< [20] master graph, [21] aux bus 1, [22] aux bus 2
    ReverbState reverb;
    int32_t peakLeft[kPeakSlotCount]; ///< per ring buffer: peak or kPeakClipped
    int32_t peakRight[kPeakSlotCount];
};

/// The track's block inside its record.
TrackMixSettings& TrackMix(SampleInfo& track) noexcept;

/// The project's master block; created with the defaults when the project
/// has none yet. Thread: user-interface thread (may allocate).
MasterMixSettings& MasterMix(ProjektInfo& project);

/// The static fallback block with the master defaults, current while no
/// project's block is.
MasterMixSettings& FallbackMasterMix() noexcept;

/// The defaults of a track's block (`stereo`: pan factor 1.0).
void DefaultTrackMixSettings(TrackMixSettings& settings, bool stereo) noexcept;
/// The defaults of a master block, room size 20 ms, reverb time 1500 ms, dry
/// fraction 0, damping 0.75; flags kMasterDefaultFlags, with 0x81 when
/// `firstTrackStereo`. Releases nothing: the caller keeps buffers and memory.
void DefaultMasterMixSettings(MasterMixSettings& settings, bool firstTrackStereo) noexcept;

/// Every track and the master of `project` to their defaults: each track's
/// block, flags 0x40, volume 32767, pan -32768 (0 for a stereo track). The
/// work buffers and the reverb memory are released first.
void ResetMixSettings(ProjektInfo& project);

/// The current master block := the project's; when reverb is selected on
/// either bus, InitReverb. Thread: user-interface thread, while playback is
/// prepared.
void SetPlaybackMixProjekt(ProjektInfo* project);

/// Frees the track's variable buffer (size := 0) and its wide buffer.
void FreeTrackMixBuffers(SampleInfo& track);

/// FreeTrackMixBuffers for every track, frees the project's work buffer and,
/// when its master block is current, the reverb memory, making the fallback
/// block current.
void FreeProjektMixBuffers(ProjektInfo& project);

/// Bytes of words 1 to 9 of a master block (its switch bits, then eight
/// floats: the two master gains, the two panel words, the two return levels
/// and the two return levels in dB), as the project file stores them.
constexpr size_t kMasterMixWordsBytes = 36;

/// Words 1 to 9 of `master`, little-endian, into `words`.
void StoreMasterMixWords(const MasterMixSettings& master, uint8_t* words) noexcept;
/// Words 1 to 9 from `words` into `master`; a float that is not a finite
/// number (a damaged file) leaves its word as it was.
void LoadMasterMixWords(MasterMixSettings& master, const uint8_t* words) noexcept;

/// FreeProjektMixBuffers, then releases the master block itself. For the
/// project's deletion.
void DeleteMasterMixSettings(ProjektInfo& project);

} // namespace vistrel
