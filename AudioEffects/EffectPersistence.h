#pragma once
// Effects stored in RIFF chunks: one effect as a LIST "AFXE" (header
// "FXHD", then a LIST "AFXD" of parameters "AFXP" and parameter buffers and
// user data blocks "FXUL", or of a chain's members), and the effect pair of
// an object or project as a LIST "AUFX" holding one chain of the pair's
// entries. Readers report success or failure and never a message.
//
// Thread: the user-interface thread. Entries of a pair that playback may
// use are replaced under the engine lock.

#include "AudioEffects/EffectRiff.h"

#include <cstdint>
#include <span>

namespace vistrel {

class CAudioEffect;
struct PlayListEntry;
struct ProjektInfo;

/// The version written into every "FXHD" (persisted; never change it).
constexpr uint32_t EffectFileVersion = 0x05061200;
/// Files from this version on carry the flags word that a read applies.
constexpr uint32_t kEffectFlagsFileVersion = 0x07160501;

constexpr uint32_t kAudioFxList = EffectFourCC('A', 'U', 'F', 'X');
constexpr uint32_t kEffectList = EffectFourCC('A', 'F', 'X', 'E');
constexpr uint32_t kEffectHeader = EffectFourCC('F', 'X', 'H', 'D');
constexpr uint32_t kEffectData = EffectFourCC('A', 'F', 'X', 'D');
constexpr uint32_t kEffectParameter = EffectFourCC('A', 'F', 'X', 'P');
constexpr uint32_t kUserBlockList = EffectFourCC('F', 'X', 'U', 'L');
constexpr uint32_t kUserBlockHeader = EffectFourCC('F', 'X', 'U', 'H');
constexpr uint32_t kUserBlockData = EffectFourCC('F', 'X', 'U', 'D');
constexpr uint32_t kStateTable = EffectFourCC('F', 'X', 'S', 'T');

constexpr size_t kEffectHeaderBytes = 24;
constexpr size_t kEffectParameterBytes = 40;
constexpr size_t kUserBlockHeaderBytes = 12;

/// The words of an "FXHD".
struct EffectHeader {
    uint32_t version = EffectFileVersion;
    uint32_t reserved = 0;
    uint32_t count = 0;
    uint32_t typeId = 0;
    uint32_t switchWord = 0;
    uint32_t flagsWord = 0;
};

/// Writes `effect` as a LIST "AFXE"; false when a part could not be
/// written (a parameter index without a definition ends its list).
bool WriteRiff(EffectRiffWriter& file, CAudioEffect* effect);
/// One "AFXP" for the parameter at `index`; false when its id has no
/// definition.
bool WriteParameter(EffectRiffWriter& file, CAudioEffect* effect, int32_t index);
/// One LIST "FXUL" of a block of `size` bytes.
bool WriteUserBlock(EffectRiffWriter& file, const void* data, int32_t size, int32_t index, int32_t kind);

/// Reads what follows the "FXHD" `header` of a LIST "AFXE" (the walk
/// `rest` stands after it) into `effect`; false when a part fails.
bool ReadRiff(std::span<const uint8_t> file, EffectChunkWalk& rest, CAudioEffect* effect, const EffectHeader& header,
    int32_t depth = 0);
/// Reads one "AFXP" into `effect`: the parameter must be known; a value
/// that differs from the current one is set with notification and clamping.
bool ReadParameter(std::span<const uint8_t> file, const EffectChunk& chunk, CAudioEffect* effect);
/// Reads one LIST "FXUL" into `effect`.
bool ReadUserBlock(std::span<const uint8_t> file, const EffectChunk& list, CAudioEffect* effect);
/// Reads a LIST "AFXE": a new effect (one reference, the caller's), or with
/// `compound` given its member of the stored type (no reference added);
/// null when it cannot be read.
CAudioEffect* ReadEffect(std::span<const uint8_t> file, const EffectChunk& list, CAudioEffect* compound,
    int32_t depth = 0);

/// Writes a LIST "AUFX" of the `count` entries of `array` (a CNULLEffect for
/// each empty one); nothing, and success, when all are empty.
bool WriteEffectArrayChunk(EffectRiffWriter& file, CAudioEffect* const* array, int32_t count);
/// As WriteEffectArrayChunk, holding a reference to each entry meanwhile.
bool WriteEffectArray(EffectRiffWriter& file, CAudioEffect* const* array, int32_t count);
/// Reads the contents `list` of a LIST "AUFX" into the `count` entries of
/// `array`, whose effects are released first (under the engine lock). A
/// chunk other than "FXHD", "FXST" and LIST "AFXE", and a LIST "AFXE" that
/// cannot be read, fail the read; on failure every entry stays empty.
bool ReadEffectArrayChunk(std::span<const uint8_t> file, const EffectChunk& list, CAudioEffect** array,
    int32_t count);
/// As ReadEffectArrayChunk through a temporary array; each entry's previous
/// effect is released under the engine lock as the new one takes its place.
bool ReadEffectArray(std::span<const uint8_t> file, const EffectChunk& list, CAudioEffect** array, int32_t count);

/// The pair of the object or project as a LIST "AUFX"; nothing (and
/// success) without one.
bool WriteObjectAudioFx(EffectRiffWriter& file, const PlayListEntry& object);
bool WriteProjectAudioFx(EffectRiffWriter& file, ProjektInfo& project);
/// Replaces the object's pair by the one stored in `list` (the contents of
/// a LIST "AUFX"). An object that ends with no effect, or whose read
/// failed, has no pair. The read result.
bool ReadObjectAudioFx(std::span<const uint8_t> file, const EffectChunk& list, PlayListEntry* object);
/// Reads the master pair into the project's pair (which must exist); on
/// success keeps it at the project defaults.
bool ReadProjectAudioFx(std::span<const uint8_t> file, const EffectChunk& list, ProjektInfo* project);
/// Reads a master pair stored in `list`, making the pair when the project
/// has none and freeing it again when it ends up without effects.
bool ReadAudioFxList(std::span<const uint8_t> file, const EffectChunk& list, ProjektInfo* project);

/// The whole of `bytes` taken as the contents of a LIST "AUFX".
EffectChunk WholeList(std::span<const uint8_t> bytes);

} // namespace vistrel
