#pragma once
// What the explorer's windows need of the program around them: the ini
// file, the skin pictures named relative to the program folder, the main
// window with its docked monitor and layout, the program's folders, and the
// arrangement that files are put on. The program registers one host at
// start-up; without one no explorer frame can be made.
//
// Thread: the user-interface thread.

#include "explorer/FileTypes.h"
#include "platform/win/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QImage;
class QWidget;

namespace vistrel {

class SkinPicture;

class ExplorerHost {
public:
    virtual ~ExplorerHost() = default;

    virtual int GetIniInt(const char* section, const char* key, int defaultValue) = 0;
    virtual std::string GetIniString(const char* section, const char* key, const char* defaultText) = 0;
    virtual void WriteIniInt(const char* section, const char* key, int value) = 0;
    virtual void WriteIniString(const char* section, const char* key, const char* text) = 0;
    /// Removes a key (written with no value).
    virtual void DeleteIniKey(const char*, const char*) { }

    /// A picture named relative to the program folder ("bitmaps\X.bmp");
    /// false (the missing file reported to the user) when it cannot be read.
    virtual bool LoadSkinBitmap(const char* name, std::unique_ptr<SkinPicture>& picture) = 0;

    /// The main window's header picture of the file list (its tone variant
    /// with `tone`); null when it has none.
    virtual const SkinPicture* ListHeaderPicture(bool) { return nullptr; }

    /// The main window the frames are placed in; null before it exists.
    virtual QWidget* MainWindow() = 0;
    /// The area of the main window the frame layout divides, and the docked
    /// monitor inside it, both in the main window's coordinates; the
    /// monitor is empty when none is docked.
    virtual win::RECT MainWindowArea() = 0;
    virtual win::RECT DockedMonitorRect() = 0;
    /// The main window's layout word (kStandardWindowLayout: standard).
    virtual int WindowLayout() = 0;
    virtual void SetWindowLayout(int) { }

    /// The program's folders: section "Paths" of the ini file.
    virtual SpecialFolders Folders() = 0;
    virtual std::string ExportDirectory() = 0;
    virtual std::string BorderDirectory() = 0;
    /// The folder of the sound pools on disk ("SoundPoolHDDirectory").
    virtual std::string SoundPoolDirectory() { return {}; }
    /// The folder remote files are copied into ("InternetDirectory").
    virtual std::string InternetDirectory() { return {}; }
    /// The recordings folder ("CaptureDirectory" of "VideoCapture").
    virtual std::string CaptureDirectory() { return {}; }
    /// Store a new project folder ("ExportDirectory") / recordings folder.
    virtual void SetExportDirectory(const std::string&) { }
    virtual void SetCaptureDirectory(const std::string&) { }

    /// The video monitor's picture area (in the monitor's coordinates);
    /// false while there is no monitor.
    virtual bool MonitorPictureArea(win::RECT&) { return false; }
    /// A project plays or records, or the monitor shows full screen: the
    /// monitor's picture is not to be painted over.
    virtual bool MonitorBusy() { return false; }
    /// Shows `picture` (the picture area's size) in the idle monitor, and
    /// takes it away again (the monitor repaints its own picture).
    virtual void ShowMonitorPicture(const QImage&) { }
    virtual void RemoveMonitorPicture() { }

    /// Plays or shows `path` (a click on a file row); a second call for
    /// the file that previews stops it. False when it cannot be previewed.
    virtual bool PreviewFile(const std::string&) { return false; }
    /// Puts `text` into the main window's status line.
    virtual void SetStatusText(const std::string&) { }
    /// Stops every preview a click started.
    virtual void StopAllPreviews() { }

    /// The audio-CD drives (device paths and ".cue" images) that the list
    /// shows beside the mounted drives; none without CD support.
    virtual std::vector<std::string> CdDrives() { return {}; }
    /// The audio tracks of the disc in the CD drive `drive`, as track files
    /// ("Track01.cda") with their lengths in milliseconds; false when
    /// `drive` is no CD drive.
    virtual bool ListCdTracks(const std::string&, std::vector<std::pair<std::string, int64_t>>&) { return false; }
    /// One tick of the file list's preview timer while a preview runs;
    /// false when nothing previews any more (the timer then stops).
    virtual bool TickPreview() { return false; }
    /// Puts one file into the active slideshow at the end of its track, or
    /// opens a slideshow file; false when nothing was placed or opened.
    virtual bool InsertFileIntoArrangement(const std::string&) { return false; }
    /// Space in the explorer: starts the active slideshow playing, or stops
    /// what plays.
    virtual void TogglePlayback() { }
};

/// The registered host (not owned; it must outlive its registration); null
/// takes it back.
void RegisterExplorerHost(ExplorerHost* host);
/// Null while none is registered.
ExplorerHost* GetExplorerHost();

} // namespace vistrel
