#pragma once
// The document's command table: which command ids of the menus, the
// accelerators, the skinned buttons and the context menus the document
// handles, with the handler of each and the update rule that enables,
// disables, checks or unchecks the item before it is shown.
//
// The table is data with one home: the document dispatches through it and
// the menus ask it for the state of their items. The first entry whose id
// (or id range) matches wins. A command whose update rule disables it is not
// carried out. A command whose operation this program does not offer yet is
// in the table without a handler: it is disabled and says why.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>

namespace vistrel {

class CRud4Doc;
struct ProjektInfo;

/// The state a menu item or button is shown in.
struct CommandState {
    bool enabled = true;
    int check = -1; ///< -1 left as it is, 0 unchecked, 1 checked
    std::string reason; ///< why a disabled item is disabled (empty when enabled)
};

using DocumentCommandHandler = void (*)(CRud4Doc& document, ProjektInfo* project, uint32_t id);
using DocumentUpdateRule = void (*)(CRud4Doc& document, ProjektInfo* project, uint32_t id, CommandState& state);

struct DocumentCommandEntry {
    uint32_t first;
    uint32_t last; ///< inclusive; equal to first for a single id
    DocumentCommandHandler handler; ///< null: not offered yet, see `unavailable`
    const char* unavailable; ///< what is missing, for a command without a handler
};

struct DocumentUpdateEntry {
    uint32_t first;
    uint32_t last;
    DocumentUpdateRule rule;
    bool switched; ///< acts only while bit 0x80 of the setting "Flags" is set
};

/// The entry that handles `id`, or null when the document does not.
const DocumentCommandEntry* FindDocumentCommand(uint32_t id);
/// The update entry of `id`, or null when the item keeps its state.
const DocumentUpdateEntry* FindDocumentUpdate(uint32_t id);
/// The update rule of `id` alone (nothing for an id without one, or for a
/// switched rule while the menu-state switch is off).
void ApplyDocumentUpdateRule(CRud4Doc& document, uint32_t id, CommandState& state);
/// The state of item `id` for `document`: its update rule, and disabled
/// with the reason when the command is not offered yet.
CommandState QueryDocumentCommand(CRud4Doc& document, uint32_t id);
/// Carries out command `id` on `document` unless its update rule disables
/// it. True when the document's table holds the id (the command is then
/// consumed, carried out or not).
bool DispatchDocumentCommand(CRud4Doc& document, uint32_t id);

/// Every command id of the table, in table order (ranges expanded).
void ForEachDocumentCommandId(void (*visit)(uint32_t id, void* context), void* context);

/// The menu-state switch: bit 0x80 of the setting "Flags".
bool MenuStateSwitchOn();

// Gates shared by the commands.
/// True for a slideshow; otherwise message 1835 and false.
bool RequireSlideshow(const ProjektInfo* project);
/// A wave project that is not read-only; message 1834 or the read-only
/// message otherwise.
bool RequireUnlockedWaveProjekt(const ProjektInfo* project);
/// A project that is not read-only; null: false without a message.
bool RequireUnlockedProjekt(const ProjektInfo* project);
bool HasMarkedRange(const ProjektInfo* project);
bool HasEditableRange(const ProjektInfo* project);
/// Does nothing; stands where a command has nothing to do.
void NoOperation();

/// The Delete key in the arranger view: in a slideshow the selected objects
/// are removed and the length is worked out again; another project gets
/// the slideshow-only message.
void DeleteKeyInView(ProjektInfo* project);

} // namespace vistrel
