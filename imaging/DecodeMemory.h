#pragma once
// How the process keeps the large blocks that decoding pictures takes and
// gives back. A progressive JPEG is decoded through a buffer of its whole
// picture's coefficients (two bytes a sample: up to 90 MB at 15 megapixels),
// which the JPEG library zeroes; with the C library's defaults each such
// block is fresh memory from the system, given back when freed, so every
// decode faults in and clears every page of it again. Kept for reuse, the
// next decode on the same thread finds them mapped.

namespace vistrel {

/// Blocks up to 64 MB come from the C library's heaps instead of being
/// mapped one by one, and up to 128 MB freed at the top of a heap stay with
/// it. The resident peak is unchanged; what stays mapped after it is bounded
/// by those 128 MB per heap. Calling this again changes nothing.
/// Thread: any, at start-up.
void KeepDecodeBlocksForReuse();

} // namespace vistrel
