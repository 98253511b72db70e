/*
 * Holds the do-nothing answers for four subsystem interfaces and the switch that picks who
 * answers. Each accessor looks at a pointer on every call: a registered implementation is returned
 * when there is one, otherwise a static default object of the base class. The Register functions
 * only replace that pointer, so a subsystem can come and go while the program runs, and a
 * reference kept from an accessor does not follow the change. The pointers have no lock, in
 * keeping with use from one thread.
 */
#include "shell/services/SubsystemServices.h"

#include "engine/core/ProgramSettings.h"

#include <QWidget>

namespace vistrel {

bool MonitorService::ToggleVideoMonitor(bool) { return false; }
QWidget* MonitorService::MonitorWindow() { return nullptr; }
void MonitorService::LayoutDockedMonitor(QWidget&) { }
win::RECT MonitorService::CalcDockedMonitorRect() { return {}; }
win::RECT MonitorService::DockingRect() { return {}; }
void MonitorService::LayoutArrangementWindow(ProjektInfo*, QWidget& frame, const win::RECT& client)
{
    // setGeometry wants a position and a size, so the edges are subtracted: a client with left 10,
    // top 20, right 650 and bottom 500 gives a frame at (10, 20) that is 640 by 480.
    frame.setGeometry(client.left, client.top, client.right - client.left, client.bottom - client.top);
}
void MonitorService::HideMediaPlayer() { }
void MonitorService::CloseMediaPlayer() { }
void MonitorService::PreviewTransitionInMonitor(ProjektInfo*, SampleInfo*, PlayListEntry*) { }

bool PlaybackService::PlaybackActive() { return false; }
bool PlaybackService::RecordingActive() { return false; }
void PlaybackService::OnMainTimer() { }
void PlaybackService::CloseIdlePlaybackUnits() { }
void PlaybackService::StopPlayback() { }
void PlaybackService::RememberMixerWindowPlacement() { }
bool PlaybackService::SelectOutput(bool) { return false; }
// The only yes-or-no default here that answers true, so a caller sees success although nothing was
// prepared.
bool PlaybackService::InitEntryPlayState() { return true; }
void PlaybackService::FreeEntryPlayState() { }
void PlaybackService::StopMidiFile() { }


bool DiscLibraryService::LoadDiscLibrary(ProjektInfo*) { return false; }
void DiscLibraryService::UnloadDiscLibrary() { }
bool DiscLibraryService::IsAvailable() { return false; }
void DiscLibraryService::ShowDiscEditTab(ProjektInfo*) { }
void DiscLibraryService::HideDiscEditTab(ProjektInfo*) { }
void DiscLibraryService::CloseDiscEditTab() { }
void DiscLibraryService::PlaceDiscEditHost(QWidget&, int, bool) { }
std::string DiscLibraryService::DiscProjectPath() { return {}; }
ProjektInfo* DiscLibraryService::DiscProject() { return nullptr; }
bool DiscLibraryService::GetReusableSingleProject() { return false; }
void DiscLibraryService::NewDiscProject(int, const char*) { }
void DiscLibraryService::LoadDiscProject() { }
void DiscLibraryService::SaveDiscProject(int) { }
void DiscLibraryService::DeleteDiscProject() { }

bool FileManagerService::ShowFileManager(QWidget&) { return false; }
bool FileManagerService::Exists() { return false; }
void FileManagerService::LayoutFileManager(QWidget&) { }
// Leaves the caller's string as it was, so only the result tells whether it holds a folder.
bool FileManagerService::GetFileManagerFolder(std::string&) { return false; }
QWidget* FileManagerService::ActiveInputFrame() { return nullptr; }
bool FileManagerService::SendListCommand(win::UINT, bool) { return false; }
// The default has no bookmark to set but still stores the folder, so the choice reaches the
// program settings without a file manager.
void FileManagerService::SetRecordingsFolder(const std::string& folder) { Settings().CaptureDirectory = folder; }

namespace {
MonitorService s_defaultMonitor;
PlaybackService s_defaultPlayback;
DiscLibraryService s_defaultDisc;
FileManagerService s_defaultFileManager;
MonitorService* s_monitor = nullptr;
PlaybackService* s_subsystemPlayback = nullptr;
DiscLibraryService* s_disc = nullptr;
FileManagerService* s_fileManager = nullptr;
}  // namespace

MonitorService& Monitor() { return s_monitor ? *s_monitor : s_defaultMonitor; }
PlaybackService& Playback() { return s_subsystemPlayback ? *s_subsystemPlayback : s_defaultPlayback; }
DiscLibraryService& DiscLibrary() { return s_disc ? *s_disc : s_defaultDisc; }
FileManagerService& FileManager() { return s_fileManager ? *s_fileManager : s_defaultFileManager; }

void RegisterMonitorService(MonitorService* service) { s_monitor = service; }
void RegisterPlaybackService(PlaybackService* service) { s_subsystemPlayback = service; }
void RegisterDiscLibraryService(DiscLibraryService* service) { s_disc = service; }
void RegisterFileManagerService(FileManagerService* service) { s_fileManager = service; }

}  // namespace vistrel
