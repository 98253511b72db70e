#pragma once
// The services the picture subsystem offers to the engine.

namespace vistrel {

/// Registers the picture subsystem's pictures service with the engine, so that
/// the engine clears memory with FastMemZero, opens picture files as picture
/// projects and frees their pictures with them, and keeps the large blocks of
/// picture decoding for reuse (KeepDecodeBlocksForReuse). The service object lives until
/// the process ends; calling this again changes nothing.
/// Thread: user-interface thread, at start-up.
void RegisterImagingServices();

}  // namespace vistrel
