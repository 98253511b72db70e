#pragma once
// Creating, resizing and deleting tracks, their block lists, user counts and
// the walks over a track's objects.
//
// Thread: the user-interface thread for everything that creates, resizes or
// deletes (playback is stopped first). Block list changes go through the list
// primitives. Internal errors are reported with InternalError; the messages
// quoted below are its texts.

#include <cstdint>
#include <string>

namespace vistrel {

struct BlockEntry;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

/// Flags that do not choose the creation variant of a track.
constexpr int32_t kSampleVariantMask = int32_t(0xDFFFE51F);

/// A new track of `frameCount` frames (a stereo track gets twice as many
/// samples) with `bits` bits per sample and the sample flags `sampleFlags`,
/// which choose the variant: memory track, new file, existing file (the file
/// at `path`; `report` shows a message when it cannot be opened) or a
/// placeholder for a non-audio source (100 samples of memory, the length the
/// description's). Volume 32767, pan 0, empty lists, state 0x3000, effect id
/// -1 and mode 4. Gives the record or null; a failed creation leaves nothing
/// behind. The caller links it into its project and sets rate and label.
/// `project` is the owner; it is not used yet.
/// Allocates; may create and size a file.
SampleInfo* CreateSample(ProjektInfo* project, int64_t frameCount, int32_t bits, int32_t sampleFlags,
    const std::string& path, bool report);

/// Memory blocks for `length` samples of `bits` bits into a cleared track;
/// the flags go in without kSampleOpenExisting. 1, or 0 after freeing every
/// block taken ("No BE in AllocSampleMem").
int AllocSampleMem(ProjektInfo* project, SampleInfo* track, int64_t length, int32_t bits,
    const std::string& path, int32_t sampleFlags);

/// Block entries without memory for `length` samples of `memBytesPerSample`
/// bytes, appended to the track; a length of 0 or less gives none. 1, or 0
/// ("No BlockEntry in AllocSampleMem").
int AllocFileSampleBlocks(SampleInfo* track, int32_t memBytesPerSample, int64_t length);

/// Sets bits, bytes per sample in memory and in the file, and the smallest
/// and largest sample value of the track.
void SetSampleFormat(SampleInfo* track, int32_t bits, int32_t memBytesPerSample);

/// Bytes per sample for `bits`: 1 up to 8, 2 up to 16, then 4 in memory and
/// in the file 3 up to 24 and 4 above. Outside 0..32: "Bad bit resolution", 0.
int32_t BitsToMemBytes(int32_t bits);
int32_t BitsToFileBytes(int32_t bits);

/// Resizes the track to `newLength` samples, and its overview levels to the
/// new length divided by 128. 1, or 0 with the track at its old length.
/// Every pointer on the track must be freed first. May write pages and
/// resize the file.
int SetSampleSize(ProjektInfo* project, SampleInfo* track, int64_t newLength);
/// Shrinks: drops the blocks behind `newLength` (their unwritten samples are
/// lost) and cuts the file. 1 or 0.
int SetSampleSizeSub(SampleInfo* track, int64_t newLength);
/// Grows: fills the last block up to a page, appends blocks, extends the
/// file. 1, or 0 with the track shrunk back to its old length.
int SetSampleSizeAdd(ProjektInfo* project, SampleInfo* track, int64_t newLength);

/// The block that holds sample `index` (the first whose end lies above it),
/// or null past the end. No lock, O(blocks).
BlockEntry* FindBlockEntry(const SampleInfo* track, int64_t index);
/// The last block, or null for a track without blocks.
BlockEntry* FindLastBlockEntry(const SampleInfo* track);

/// Sets the overwrite flag on every block lying entirely inside [start, end].
void MarkBlockRange(SampleInfo* track, int64_t start, int64_t end);
/// MarkBlockRange on every track of `project`, with the frame positions
/// `start` and `end` times the track's channel count. Nothing for null.
void MarkProjektRange(ProjektInfo* project, int64_t start, int64_t end);

/// Frees every block (and the memory of a memory track); a file track's
/// header is completed and its file closed. Length and block count become 0.
void FreeSampleBlocks(ProjektInfo* project, SampleInfo* track);

/// Writes a file track's pages back, frees them, frees the play list, the
/// blocks and file, and the record. Null reports "No SampleInfo in DeleteSample".
void DeleteSample(ProjektInfo* project, SampleInfo* track);
/// DeleteSample on the second overview level, the first, then the track.
void DeleteOneSample(ProjektInfo* project, SampleInfo* track);

/// User count plus 1 (null: nothing) and minus 1 (below 0: "Negative
/// SI->si_Users in UnLockSample", the count stays negative).
void LockSample(SampleInfo* track);
void UnLockSample(SampleInfo* track);
/// True when a track of the project has a user count above 0: objects of
/// other projects play from it, so it must not be closed. False for null.
bool ProjektIsInUse(const ProjektInfo* project);

/// Walks over a track's objects that step over attached transitions: the
/// first object (null for a null track or an empty play list), the next and
/// the previous one. No lock.
PlayListEntry* FirstTrackEntry(const SampleInfo* track);
PlayListEntry* NextEntry(const PlayListEntry* entry);
PlayListEntry* PrevEntry(const PlayListEntry* entry);

/// Removes every object whose start equals its end from the tracks of a
/// slideshow (RemoveObjectFromTrack); nothing for other projects or null.
void RemoveEmptyEntries(ProjektInfo* project);

} // namespace vistrel
