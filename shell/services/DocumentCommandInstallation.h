#pragma once
// The subsystems the document's object, playback and dialog commands reach:
// playback, the file information box, the video performance windows, the
// length dialog, the jukebox export and the video effect plug-ins.
//
// Thread: the user-interface thread.

namespace vistrel {

class CMainFrame;

/// Registers them for the document's commands, with `frame` as the parent
/// of the performance windows; null takes them back.
void InstallDocumentCommands(CMainFrame* frame);

}  // namespace vistrel
