#pragma once
// The four record pools of the engine state: block entries, play-list
// entries, curve points and peak-position events. Each pool hands out
// fixed-size records from chunks of 50 that are allocated on demand and kept
// until the engine ends. A free record is linked into its pool's free list
// through its first two words; the most recently freed record is handed out
// next.
//
// Every take and free is a constant-time list operation under the list lock
// and may be called from any thread; growing a pool allocates one chunk.
// Failures are reported as internal errors and give null. The source file
// and line that some takes receive name the caller in those reports.

#include <cstdint>

namespace vistrel {

struct BlockEntry;
struct ListHeader;
struct PeakPositionListEntry;
struct PlayListEntry;
struct PoolInfo;
struct RubberListEntry;

/// Records per chunk of every pool.
constexpr int32_t kPoolChunkRecords = 50;

/// Grow a pool by one chunk of 50 records, all appended to its free list in
/// address order. Give the new chunk's PoolInfo, or null after reporting
/// the failure. Need the engine state.
PoolInfo* CreateBEPool();
PoolInfo* CreatePLPool();
PoolInfo* CreateRLPool();
PoolInfo* CreatePPPool();

/// A block entry with undefined contents, or null.
BlockEntry* CreateBlockEntry();
/// Gives `entry` back to its pool; null reports "No BlockEntry in FreeBlockEntry".
void FreeBlockEntry(BlockEntry* entry);
/// Removes every block entry of `list` from its head and frees it. The
/// list's count is not maintained.
void FreeBlockList(ListHeader* list);

/// A record of the play-list entry pool with undefined contents, and its
/// return (null reports "No PlayListEntry in FreePlayListEntry"). Objects
/// are made and freed through CreatePlayListEntry and FreePlayListEntry
/// (engine/projects/ObjectRecords.h), which give them their defaults and
/// release what they own.
PlayListEntry* TakePlayListRecord(const char* sourceFile, long line);
void GivePlayListRecordBack(PlayListEntry* entry);

/// A curve point with value 30000, state 0 and relative position -1.0; the
/// rest undefined. Null after a reported failure.
RubberListEntry* CreateRubberListEntry(const char* sourceFile, long line);
/// Gives `entry` back; null reports "No RubberListEntry in FreeRubberListEntry".
void FreeRubberListEntry(RubberListEntry* entry);
/// Removes every point of a curve's point list from its head, keeping the
/// curve's point count, and frees each.
void FreeRubberList(ListHeader* points, int32_t* pointCount);

/// An event record with its value word (left peak) set to 30000, the rest
/// undefined. Growing the pool and taking the record happen under one hold
/// of the list lock, so two threads taking at once both get a record while
/// memory lasts. Null after a reported failure.
PeakPositionListEntry* CreatePeakPositionListEntry(const char* sourceFile, long line);
/// Gives `entry` back; null reports an internal error.
void FreePeakPositionListEntry(PeakPositionListEntry* entry);

} // namespace vistrel
