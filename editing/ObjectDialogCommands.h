#pragma once
// Document commands that hand the current or selected object to a dialog
// or a subsystem: deleting the selected slide, the playback toggle, resync
// and stop at the cursor, the file information, the video performance
// windows, the object and transition length dialogs, the jukebox export and
// the properties of a video effect plug-in. Each is a row of the document's
// command table.
//
// Thread: the user-interface thread.

#include "editing/DocumentCommands.h"

#include <cstdint>

namespace vistrel {

class CRud4Doc;
struct PlayListEntry;
struct ProjektInfo;

/// 33076 "Delete objects": the selected slide leaves the storyboard.
void DeleteObjectsCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
/// 33014: starts or stops playback, holding the start marker.
void TogglePlaybackCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
/// 33037: playback takes the changed range up again.
void PlaybackResyncCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
/// 33640: while playing, stops where the cursor is.
void StopAtCursorCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
/// 33129: the information of the first selected object's file.
void FileInformationCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
/// 33504 the video performance window, 33565 the stage timing report.
void PerformanceCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
/// 33872: the length dialog on the current object.
void ObjectLengthCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
/// 33873: the transition length dialog on the current object.
void TransitionLengthCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
/// Update rule of 33873: enabled while the transition menu allows it.
void TransitionLengthRule(CRud4Doc& document, ProjektInfo* project, uint32_t id, CommandState& state);
/// 33584: the tracks exported for the jukebox.
void JukeboxExportCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);
/// 33694: the plug-in properties of the current object (on the storyboard,
/// of the transition object after it).
void PlugInPropertiesCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);

/// The object 33694 works on: the current object, on the storyboard the
/// object after it.
PlayListEntry* PlugInPropertiesObject(const ProjektInfo* project);

} // namespace vistrel
