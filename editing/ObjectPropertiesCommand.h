#pragma once
// The object properties command (32973, Ctrl+E) on the current selected
// object: for a video object whose source has a stream, the video's
// properties dialog of the media subsystem.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

class CRud4Doc;
struct ProjektInfo;

/// 32973: the properties of the current selected object. Objects of other
/// sources have no dialog yet; the command says so.
void ObjectPropertiesCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);

} // namespace vistrel
