#pragma once
// Conversions between the records of the project file and the engine's
// projects, tracks and objects: what a writer puts into a chunk and how a
// reader applies a chunk it has read over its defaults.
//
// The track's mixer settings block (SampleInfo::mixSettings) is laid out
// here as the file needs it, until audio playback owns it: nine words
// (word 1 the switch bits, word 4 the pan factor), three 16-byte equaliser
// bands, the 116-byte compressor and the 28-byte echo record, then the input
// assignment, the output assignment and the two send levels.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// Byte offsets inside a track's mixer settings block.
constexpr int kMixWordsOffset = 0; ///< nine words
constexpr int kMixEqualiserOffset = 36; ///< three bands of 16 bytes
constexpr int kMixCompressorOffset = 84; ///< 116 bytes
constexpr int kMixEchoOffset = 200; ///< 28 bytes
constexpr int kMixInputOffset = 228;
constexpr int kMixOutputOffset = 232;
constexpr int kMixSendOffset = 236; ///< two words

/// The state bit that every track read from a project file gets.
constexpr int32_t kTrackStateRead = 0x1;

/// "trci": the track's settings into a zeroed 140-byte record; the state
/// word with kTrackStateRead and the pan factor derived from the pan, as a
/// reader will hold them.
void FillTrackSettings(const SampleInfo& track, uint8_t* record);
/// The reader's defaults: zeros, with the track's current pan at offset 100.
void DefaultTrackSettings(const SampleInfo& track, uint8_t* record);
/// Applies a record read over its defaults; `version` 1 resets the pan.
void ApplyTrackSettings(SampleInfo& track, const uint8_t* record, int32_t version);

/// "PROI": the project's information into a 728-byte record; `savedAt` is
/// the time of saving (seconds since 1970).
void FillProjektRecord(const ProjektInfo& project, int32_t savedAt, uint8_t* record);
/// The reader's defaults for `project`.
void DefaultProjektRecord(const ProjektInfo& project, uint8_t* record);
/// Applies a record read over its defaults (ApplyProjektInfo); `halved`
/// halves a rate above 22050. True when the record held the master mixer's
/// switch words (versions that did not keep them wrote zeros there).
bool ApplyProjektRecord(ProjektInfo& project, const uint8_t* record, bool halved);

/// "oefa" (336 bytes): the 84 effect values, and back with the rules of
/// the file's version; the object is marked changed.
void FillEffectValues(const PlayListEntry& entry, uint8_t* record);
void ApplyEffectValues(PlayListEntry& entry, const uint8_t* record, int32_t version);
/// "oefc" (16 bytes): the static effect switches, and back.
void FillEffectSwitches(const PlayListEntry& entry, uint8_t* record);
void ApplyEffectSwitches(PlayListEntry& entry, const uint8_t* record);
/// "oeff" (204 bytes): the older picture settings layout, and back.
void FillPictureSettings(const PlayListEntry& entry, uint8_t* record);
void ApplyPictureSettings(PlayListEntry& entry, const uint8_t* record);

/// The program-wide video frame size used by the older picture layout.
constexpr int32_t kPictureFrameWidth = 320;
constexpr int32_t kPictureFrameHeight = 240;

} // namespace vistrel
