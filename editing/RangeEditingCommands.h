#pragma once
// The document's handlers and update rules of the range editing commands:
// the range clipboard (Cut, Copy, Paste, Delete, Extract of the marked
// range), splitting objects at the range start, grouping, "Add track", the
// object clipboard of the arranger's buttons and the wave Overwrite.
//
// Thread: the user-interface thread.

#include "editing/DocumentCommands.h"

#include <cstdint>

namespace vistrel {

class CRud4Doc;
struct ProjektInfo;

/// 32942, 33809-33811: split the objects at the range start (33810 and
/// 33811 then delete the part before or after it).
void SplitAtRangeStartCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
/// 57635 Cut, 57634 Copy, 32804 Delete, 57637 Paste, 32806 Extract.
void RangeClipboardCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
/// 32812 Group, 32813 Ungroup.
void GroupCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
/// 33564 "Add track": one track at the bottom, with an undo copy.
void AddTrackCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
/// 32810 copy, 32811 cut and 32814 paste of the selected objects.
void ObjectClipboardCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
/// 32867: silence over the range of a wave project.
void SilenceCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
/// 32929: the wave clipboard over the range start.
void OverwriteCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);

/// 57637: a clipboard of the project's kind with material, and the project
/// neither read-only nor that clipboard.
void PasteRangeRule(CRud4Doc& document, ProjektInfo* project, uint32_t id, CommandState& state);
/// 33564: fewer tracks than the limit.
void AddTrackRule(CRud4Doc& document, ProjektInfo* project, uint32_t id, CommandState& state);

} // namespace vistrel
