#pragma once
// The picture subsystem's video readers made from the import module
// registry: each reader is a fresh instance of the module that takes the
// file, used through its IOVVideoStream face.

namespace vistrel {

/// Registers the factory with the picture subsystem (done by
/// CreateImportController).
void RegisterVideoReaderBridge();
/// Removes it again (done by DestroyImportController).
void UnregisterVideoReaderBridge();

} // namespace vistrel
