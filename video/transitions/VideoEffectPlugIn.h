#pragma once
// Video-effect plug-in projects: a plug-in file (".vfx") of the transition
// folder loaded into a one-track project (sample flag 0x4000, no sample
// data) that holds the library and its `xEffect` entry; the call record of
// each object of such a project; configuring and releasing the plug-in of an
// object. The library is loaded only here, when an object's source is made,
// never to find out whether a file is a plug-in (that reads the file).
// Thread: the user-interface thread.

#include "video/transitions/VideoFxHost.h"

#include <string>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// Creates the plug-in project of the plug-in file `path` (its rate that of
/// `project`, else 44100 Hz; one second long, snapped to the time grid),
/// loads the library and looks up `xEffect`. Null when the file does not lie
/// in the transition folder ("SlideDirectory"), the project cannot be made,
/// or the library does not load or lacks the entry.
ProjektInfo* LoadVideoEffectPlugIn(const std::string& path, ProjektInfo* project);

/// The `xEffect` entry of a plug-in project, or null for any other project.
VideoFxEntry PlugInEntryOf(const ProjektInfo* project);

/// Unloads the library of a plug-in project (from DeleteProjekt); nothing
/// for any other project.
void ReleaseVideoEffectProjekt(ProjektInfo& project);

/// The call record of a plug-in object (the engine's picture block), made
/// on first use; null for an object whose source is no plug-in project or
/// when memory runs out.
VideoFxCall* ObjectVideoFxCall(PlayListEntry* object);

/// Opens the plug-in's settings dialog (command 1) for a plug-in object,
/// with the object's name in the name buffer. False for any other object.
bool RunObjectEffectPlugIn(PlayListEntry* object);

/// Sends the release command (3) to the plug-in of an object that is being
/// deleted; the caller frees the instance data and the call record after.
void ReleaseObjectEffectPlugIn(PlayListEntry& object);

} // namespace vistrel
