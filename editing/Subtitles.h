#pragma once
// "Create subtitle...": a title from the subtitle preset laid over the
// selected picture object, as long as the picture (a scrolling title as
// long as its text needs, the picture lengthened to it), the two selected
// and grouped.
//
// Thread: the user-interface thread.

#include "editing/DocumentCommands.h"

#include <cstdint>

namespace vistrel {

class CRud4Doc;
struct ProjektInfo;

/// 33747: the subtitle of the current object, which must be a selected
/// picture (else message 40).
void CreateSubtitle(ProjektInfo* project);
void CreateSubtitleCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);

} // namespace vistrel
