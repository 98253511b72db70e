#pragma once
// How the process keeps the large blocks that decoding pictures takes and
// gives back. A progressive JPEG is decoded through a buffer of its whole
// picture's coefficients (two bytes a sample: up to 90 MB at 15 megapixels),
// which the JPEG library zeroes; with the C library's defaults each such
// block is fresh memory from the system, given back when freed, so every
// decode faults in and clears every page of it again. Kept for reuse, the
// next decode on the same thread finds them mapped.
//
// What the heaps keep is kept per heap, and the C library gives a thread a
// heap of its own whenever another thread holds the one it would take, up
// to eight a core: a long run of the program (the exports' and the
// players' threads, the decoders', Qt's) had 35 of them, each keeping the
// blocks and the holes its threads left, and grew by more than a megabyte
// a round of drops, exports and playbacks. Two heaps are shared by all
// threads: the growth is gone and an export takes no more time (its
// threads keep their small blocks in the library's per-thread caches).

namespace vistrel {

/// Blocks up to 64 MB come from the C library's heaps instead of being
/// mapped one by one, and up to 128 MB freed at the top of a heap stay with
/// it; there are at most two heaps, which all threads share. The resident
/// peak is unchanged; what stays mapped after it is bounded by those 128 MB
/// per heap. Calling this again changes nothing.
/// Thread: any, at start-up.
void KeepDecodeBlocksForReuse();

/// Gives the system back the whole pages that lie free in the C library's
/// heaps: what a long job (an export) freed stays with the heaps otherwise,
/// up to 128 MB at the top of each (above) and any amount in the holes
/// below. Costs a walk over the free blocks; for the end of a long job, not
/// for a loop.
/// Thread: any.
void GiveBackFreedMemory();

} // namespace vistrel
