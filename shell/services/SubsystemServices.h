#pragma once
// What the main window and the application object use of the subsystems
// outside the shell: the video monitor and media player, the playback units
// and sound output, the disc library and the file manager. Each is one
// interface; the program registers each subsystem's implementation at
// start-up (the disc library's when its library loads).
//
// The defaults below serve the shell's own tests and the time before a
// registration: they do the least their callers need. Start-up and layout
// calls do nothing and report through their results that there is nothing
// to show; a command does nothing.
//
// Thread: the user-interface thread.

#include "platform/win/WinTypes.h"

#include <string>

class QWidget;

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

/// The video monitor docked into the main window and the media player.
class MonitorService {
public:
    virtual ~MonitorService() = default;
    /// Creates or toggles the monitor; false: there is no monitor.
    virtual bool ToggleVideoMonitor(bool toggle);
    /// The monitor window, or null (none by default).
    virtual QWidget* MonitorWindow();
    /// Lays out the docked monitor in `mainFrame`.
    virtual void LayoutDockedMonitor(QWidget& mainFrame);
    /// The docked monitor's rectangle in the MDI client; empty without one.
    virtual win::RECT CalcDockedMonitorRect();
    /// Where the monitor sits when docked, in the MDI client, whether it is
    /// docked now or floats; empty without a monitor.
    virtual win::RECT DockingRect();
    /// Places the project's window (`frame`) in the client area `client`
    /// (client coordinates). The default has no monitor to leave room for:
    /// the project window takes the whole area.
    virtual void LayoutArrangementWindow(ProjektInfo* project, QWidget& frame, const win::RECT& client);
    virtual void HideMediaPlayer();
    virtual void CloseMediaPlayer();
    /// Plays the effect of the visual-effect object `object` of `track` in
    /// the monitor (the default has no effect player and does nothing).
    virtual void PreviewTransitionInMonitor(ProjektInfo* project, SampleInfo* track, PlayListEntry* object);
};

/// Playback units, recording and the sound output.
class PlaybackService {
public:
    virtual ~PlaybackService() = default;
    /// Whether a playback or a recording runs (never by default).
    virtual bool PlaybackActive();
    virtual bool RecordingActive();
    /// The timer's bookkeeping: copies the play state to unit 1 and drains
    /// the playback queues. Nothing plays by default, so nothing is drained.
    virtual void OnMainTimer();
    virtual void CloseIdlePlaybackUnits();
    virtual void StopPlayback();
    virtual void RememberMixerWindowPlacement();
    /// Chooses the output; false: there is no sound output.
    virtual bool SelectOutput(bool directSound);
    virtual bool InitEntryPlayState();
    virtual void FreeEntryPlayState();
    /// Stops the MIDI file playback and forgets the file's name. The default
    /// has no MIDI player, so nothing plays and nothing is stopped.
    virtual void StopMidiFile();
};


/// The disc-authoring library and its edit page.
class DiscLibraryService {
public:
    virtual ~DiscLibraryService() = default;
    /// False: the library is not available.
    virtual bool LoadDiscLibrary(ProjektInfo* project);
    virtual void UnloadDiscLibrary();
    virtual bool IsAvailable();
    virtual void ShowDiscEditTab(ProjektInfo* project);
    virtual void HideDiscEditTab(ProjektInfo* project);
    virtual void CloseDiscEditTab();
    virtual void PlaceDiscEditHost(QWidget& mainFrame, int toolBarHeight, bool show);
    /// The disc project's path; empty without one.
    virtual std::string DiscProjectPath();
    /// The disc project (kind 4) bound to the library; null without one
    /// (the default: there is no library to bind one).
    virtual ProjektInfo* DiscProject();
    /// Whether a single project may be reused for a new slideshow.
    virtual bool GetReusableSingleProject();
    virtual void NewDiscProject(int flag, const char* name);
    virtual void LoadDiscProject();
    virtual void SaveDiscProject(int saveAs);
    virtual void DeleteDiscProject();
};

/// The built-in file manager.
class FileManagerService {
public:
    virtual ~FileManagerService() = default;
    /// False: there is no file manager.
    virtual bool ShowFileManager(QWidget& mainFrame);
    virtual bool Exists();
    virtual void LayoutFileManager(QWidget& mainFrame);
    /// The current folder; false without a file manager.
    virtual bool GetFileManagerFolder(std::string& folder);
    /// The file manager's frame window; null while it is not open (the
    /// default: there is no file manager).
    virtual QWidget* ActiveInputFrame();
    /// Sends a list command (0x40C with the command id) to the file list or
    /// the frame; false when there is no file manager to take it.
    virtual bool SendListCommand(win::UINT command, bool toFrame);
    /// Sets the recordings bookmark and stores `folder` as CaptureDirectory.
    virtual void SetRecordingsFolder(const std::string& folder);
};

MonitorService& Monitor();
PlaybackService& Playback();
DiscLibraryService& DiscLibrary();
FileManagerService& FileManager();

/// Registration (not owned; each must outlive its registration); null
/// restores the default.
void RegisterMonitorService(MonitorService* service);
void RegisterPlaybackService(PlaybackService* service);
void RegisterDiscLibraryService(DiscLibraryService* service);
void RegisterFileManagerService(FileManagerService* service);

}  // namespace vistrel
