#pragma once
// Registers what the engine needs of the editing library: markers, ranges,
// views, arrangement queries, saving and the new-document request.

namespace vistrel {

/// Registers the editing library's EditingService. Call once at start-up
/// (tests call it in their set-up); the registration lasts for the process.
void RegisterEditingServices();

} // namespace vistrel
