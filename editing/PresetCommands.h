#pragma once
// The commands that save an object's audio, video or title effects as a
// preset file, load such a file onto an object, save the selected objects
// as an insert clip, and reset an object's audio effects. Each asks for the
// file in the folder of its setting ("AFXDirectory", "IFXDirectory",
// "TitleDirectory"), asks before a file is written over, and takes an undo
// copy after a file was applied.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// "Save audio effects...": an object without effect slots and without a
/// stretch mode gets "Sorry, no audio effect to save!". 1 when written.
int SaveAudioEffectsCommand(ProjektInfo* project, PlayListEntry* object);
/// "Load audio effects...". 1 when applied.
int LoadAudioEffectsCommand(ProjektInfo* project, PlayListEntry* object);
/// "Save video effects..." of a video or picture object. 1 when written.
int SaveVideoEffectsCommand(ProjektInfo* project, PlayListEntry* object);
/// "Load video effects...". 1 when applied.
int LoadVideoEffectsCommand(ProjektInfo* project, PlayListEntry* object);
/// Saves a title object's effects as a ".tfx" with a description (the
/// dialog's description line, starting with `text`). 1 when written.
int SaveTitleEffectsCommand(ProjektInfo* project, PlayListEntry* object, const std::string& text);
/// Loads a ".tfx" title preset or insert clip onto a title object.
int LoadTitleEffectsCommand(ProjektInfo* project, PlayListEntry* object);
/// Saves the selected objects as an insert clip (".tfx") with a
/// description. 1 when written.
int SaveInsertClipCommand(ProjektInfo* project, const std::string& text);
/// "Reset audio effects": volume at unity, no effect chain, no curves of
/// the parameters 69 to 71; then an undo copy.
void ResetAudioEffectsCommand(ProjektInfo* project, PlayListEntry* object);

/// The document command `id` of these (33619 save audio effects, 33620
/// load, 33621 reset, 33622 save video effects, 33658 load, 33649 save
/// insert clip, 33651 save title effects, 33652 load) on the project's
/// current object.
void PresetFileCommand(ProjektInfo* project, uint32_t id);

} // namespace vistrel
