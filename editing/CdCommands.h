#pragma once
// The document command of audio CDs.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

class CRud4Doc;
struct ProjektInfo;

/// 33480 "CD-ROM configuration...": the CD drive list of the media side,
/// copies going into `project`; playback is stopped first.
void CdDriveConfigurationCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);

} // namespace vistrel
