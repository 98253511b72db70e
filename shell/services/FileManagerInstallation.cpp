/*
 * Connects the file manager with the rest of the program in both directions: the main window and
 * the editing reach the file list through it, and the explorer gets settings, folders, skin
 * pictures and previews from it. One object plays all these roles and is registered once for each.
 * It also watches the monitor window and moves the file manager's frame along with it in the
 * standard layout. InstallFileManager fills in the application and the main window before
 * registering, and on removal unregisters the object before deleting it. Video thumbnails are read
 * by a separate function that shares no state with the object.
 */
#include "shell/services/FileManagerInstallation.h"

#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "editing/DropFiles.h"
#include "editing/WindowCommands.h"
#include "editing/PlaceSources.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/ExplorerService.h"
#include "engine/services/MediaService.h"
#include "engine/services/ShellService.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureProjects.h"
#include "engine/wave/MediaOpen.h"
#include "engine/wave/SoundImport.h"
#include "explorer/Communication/LinkRegistry.h"
#include "explorer/ExportedFileOffer.h"
#include "explorer/PlacedObjectKeys.h"
#include "explorer/Thumbnails.h"
#include "explorer/FileListLocation.h"
#include "explorer/Framework/SmbLoginDialog.h"
#include "platform/desktop/SmbBrowser.h"
#include "explorer/frame/ExplorerHost.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/AppListView.h"
#include "media/cd/CdTrackFiles.h"
#include "media/decoding/MediaDecoder.h"
#include "media/preview/MediaFilePreview.h"
#include "video/FrameRenderer.h"
#include "video/VideoFields.h"
#include "explorer/frame/DirectoryView.h"
#include "explorer/frame/InputFrameWnd.h"
#include "video/monitor/VideoMonitor.h"
#include "shell/app/Rud4App.h"
#include "shell/documents/DocTemplate.h"
#include "shell/documents/FilePreview.h"
#include "shell/documents/OpenFiles.h"
#include "engine/services/AudioService.h"
#include "platform/ui/KeyTracker.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainFrameSkin.h"
#include "shell/services/PlacedObjects.h"
#include "shell/services/SubsystemServices.h"
#include "platform/ProgramFolder.h"
#include "platform/win/Profile.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace vistrel {

namespace {

    // The file list of the file manager; null while there is none.
    CAppListView* FileListPane()
    {
        // The list belongs to the current frame's pane host, and either of them can be absent.
        CInputFrameWnd* frame = GetCurrentInputFrame();
        return frame && frame->PaneHost() ? frame->PaneHost()->GetListPane() : nullptr;
    }

    // QObject is a base for two reasons: the monitor's events are filtered here, and the timer in
    // ShowFileManager uses the object as its context, so Qt drops the waiting call if the object
    // is deleted first.
    class FileManagerInstallation final : public QObject,
                                          public FileManagerService,
                                          public ExplorerHost,
                                          public ExplorerService {
    public:
        // The file manager service.
        bool ShowFileManager(QWidget&) override
        {
            // When the frame could not be shown, no timer is started and the monitor is not
            // followed.
            if (!vistrel::ShowFileManager())
                return false;
            // The monitor opens right after: follow it from then on.
            QTimer::singleShot(0, this, [this] { FollowMonitor(); });
            return true;
        }
        bool Exists() override { return GetInputFrame(0) != nullptr; }
        void LayoutFileManager(QWidget&) override
        {
            FollowMonitor();
        }
        bool GetFileManagerFolder(std::string& folder) override
        {
            xAppPath path;
            CInputFrameWnd* frame = GetCurrentInputFrame();
            // The caller's text is replaced only on success; on failure it keeps what it held.
            if (!frame || !frame->GetCurrentFolder(path))
                return false;
            folder = path.Path();
            return true;
        }
        QWidget* ActiveInputFrame() override { return GetCurrentInputFrame(); }
        // The main window's file-list commands (view modes, copy, paste,
        // rename, new folder, link) go to the open file list.
        bool SendListCommand(win::UINT command, bool) override
        {
            CAppListView* list = FileListPane();
            // False means either that there is no file list or that the list did not take the
            // command.
            return list && list->OnCommand(int(command));
        }

        // What the editing needs of the explorer.
        bool IsScreenPointOverFileList(int32_t x, int32_t y) override
        {
            CAppListView* list = FileListPane();
            if (!list || !list->isVisible())
                return false;
            // The point is in screen coordinates, so the list's corner is mapped to the screen
            // first. A list at (100, 50) of 200 by 300 covers x from 100 to 299 and y from 50 to
            // 349.
            return QRect(list->mapToGlobal(QPoint(0, 0)), list->size()).contains(x, y);
        }
        bool GetFileListFolder(std::string& folder) override { return GetFileManagerFolder(folder); }
        void RefreshFileList() override
        {
            if (CAppListView* list = FileListPane())
                list->Location().RefreshList();
        }
        void OfferExportedFile(const std::string& path) override { vistrel::OfferExportedFile(path); }

        // The explorer's host.
        int GetIniInt(const char* section, const char* key, int defaultValue) override
        {
            // The settings methods use app without testing it. This holds because
            // InstallFileManager sets it before the host is registered and clears the registration
            // before the object is deleted.
            return app->GetIniInt(section, key, defaultValue);
        }
        std::string GetIniString(const char* section, const char* key, const char* defaultText) override
        {
            // Room for 260 characters and the closing zero. The array starts zeroed, so the result
            // is an empty string if nothing is written to it.
            char buffer[261] = {};
            app->GetIniText(section, key, defaultText, buffer, sizeof buffer);
            return buffer;
        }
        void WriteIniInt(const char* section, const char* key, int value) override
        {
            app->WriteIniInt(section, key, value);
        }
        void WriteIniString(const char* section, const char* key, const char* text) override
        {
            app->WriteIniString(section, key, text);
        }
        void DeleteIniKey(const char* section, const char* key) override
        {
            // A null value makes this call remove the key altogether, so that later reads fall
            // back to their default; an empty text would leave the key in place.
            win::WritePrivateProfileString(section, key, nullptr, ProgramIniPath().string().c_str());
        }
        bool LoadSkinBitmap(const char* name, std::unique_ptr<SkinPicture>& picture) override
        {
            return frame && frame->LoadSkinBitmap(name, picture);
        }
        const SkinPicture* ListHeaderPicture(bool tone) override
        {
            const MainFrameSkin* skin = GetMainFrameSkin();
            // The picture stays the property of the main window's skin, so the caller must not
            // delete it. Without a skin the answer is null.
            return skin ? skin->explorer[tone ? 4 : 3].get() : nullptr;
        }
        QWidget* MainWindow() override { return frame; }
        win::RECT MainWindowArea() override
        {
            if (!frame || !frame->MdiClient())
                return {};
            // The far edges are added up from position and size because QRect::right() and
            // bottom() lie one less: left 0 and width 800 give 800 here, while right() would give
            // 799.
            QRect const client = frame->MdiClient()->geometry();
            return { client.left(), client.top(), client.left() + client.width(), client.top() + client.height() };
        }
        win::RECT DockedMonitorRect() override
        {
            // In the free layout the monitor floats; the frame keeps to the
            // place the docked one would take.
            win::RECT r = WindowLayout() == kStandardWindowLayout ? Monitor().CalcDockedMonitorRect()
                                                                   : Monitor().DockingRect();
            // An empty rectangle is not shifted, so that "no monitor" stays recognisable to the
            // caller.
            if (frame && frame->MdiClient() && r.right > r.left) {
                QPoint const origin = frame->MdiClient()->pos();
                // The service counts from the corner of the client area, and this shift turns that
                // into main window coordinates. With the client area at x 4, a monitor from 8 to
                // 328 comes out as 12 to 332.
                r = { r.left + origin.x(), r.top + origin.y(), r.right + origin.x(), r.bottom + origin.y() };
            }
            return r;
        }
        int WindowLayout() override { return vistrel::WindowLayout().layout; }
        void SetWindowLayout(int layout) override { vistrel::WindowLayout().layout = layout; }
        SpecialFolders Folders() override
        {
            const ProgramSettings& s = Settings();
            // Gives the folder a closing slash unless it already ends in a slash or backslash:
            // "/media/titles" becomes "/media/titles/". An empty setting stays empty, since a lone
            // slash would name the root folder.
            auto folder = [](std::string path) {
                if (!path.empty() && path.back() != '/' && path.back() != '\\')
                    path += '/';
                return path;
            };
            // The values fill SpecialFolders by position, so their order here must match the order
            // there. As they are all strings, the compiler would not notice two that were swapped.
            return { folder(s.AFXDirectory), folder(s.IFXDirectory), folder(s.TakeDirectory),
                folder(s.SlideDirectory), folder(s.TitleDirectory), folder(s.BorderDirectory),
                folder(s.VisualsDirectory) };
        }
        std::string ExportDirectory() override { return Settings().ExportDirectory; }
        std::string BorderDirectory() override { return Settings().BorderDirectory; }
        std::string SoundPoolDirectory() override { return Settings().SoundPoolHDDirectory; }
        std::string InternetDirectory() override { return Settings().InternetDirectory; }
        std::string CaptureDirectory() override { return Settings().CaptureDirectory; }
        void SetExportDirectory(const std::string& path) override { Settings().ExportDirectory = path; }
        void SetCaptureDirectory(const std::string& path) override { Settings().CaptureDirectory = path; }
        void SetRecordingsFolder(const std::string& folder) override { vistrel::SetRecordingsFolder(folder); }
        bool MonitorPictureArea(win::RECT& area) override
        {
            CGraphics* monitor = VideoMonitor();
            // Without a monitor the caller's rectangle is left as it was, and only the result
            // tells.
            if (!monitor)
                return false;
            area = monitor->VideoArea();
            return true;
        }
        // Recording counts as busy just as playback does.
        bool MonitorBusy() override { return Playback().PlaybackActive() || Playback().RecordingActive(); }
        void ShowMonitorPicture(const QImage& picture) override
        {
            if (CGraphics* monitor = VideoMonitor())
                monitor->ShowMediaPicture(picture, false);
        }
        void RemoveMonitorPicture() override
        {
            if (CGraphics* monitor = VideoMonitor())
                monitor->EndMediaPicture();
        }

        void SetStatusText(const std::string& text) override
        {
            if (frame)
                frame->SetStatusText(text);
        }
        bool PreviewFile(const std::string& path) override { return vistrel::PreviewFile(path); }
        bool TickPreview() override
        {
            // Escape in one of the program's windows ends every preview.
            if (ui::IsKeyDown(ui::VK_ESCAPE) && IsOwnWindowForeground()) {
                // The key's state is polled and not taken from an event, so the test above for the
                // program's own window in front keeps an Escape typed in another program from
                // ending the preview. False reports that no preview runs any more.
                StopAllPreviews();
                return false;
            }
            return TickMediaPreview();
        }
        void StopAllPreviews() override
        {
            Monitor().HideMediaPlayer();
            Media().StopCDAudio();
            StopMediaPreview();
            ReleasePreviewProjekt();
            // Only a preview's playback stops; a playing slideshow goes on.
            PlaybackUnit* unit = PlaybackUnitAt(0);
            // Playback unit 0 is looked at, and it may be null. Only the mode kPlayWaveFiles is
            // stopped, which is how a preview's sound is told from a slideshow.
            if (Playback().PlaybackActive() && unit && unit->playMode == kPlayWaveFiles)
                StopSourcePlayback();
            // Forgets the file, so that a preview that has been stopped is no longer recorded as
            // the last one.
            ThePreviewState().lastPreviewFile.clear();
        }
        std::vector<std::string> CdDrives() override { return CdDriveFolders(); }
        bool ListCdTracks(const std::string& drive, std::vector<std::pair<std::string, int64_t>>& tracks) override
        {
            std::vector<CdTrackFile> files;
            // The caller's list is emptied only after the drive has been read, so a failure leaves
            // its old entries in place.
            if (!ListCdTrackFiles(drive, &files))
                return false;
            tracks.clear();
            for (const CdTrackFile& f : files)
                tracks.emplace_back(f.name, f.lengthMs);
            return true;
        }
        void TogglePlayback() override
        {
            // Without an active project the command does nothing.
            if (ProjektInfo* project = GetActiveProjekt())
                Audio().TogglePlayback(project, 0);
        }
        bool InsertFileIntoArrangement(const std::string& path) override
        {
            // The type decides the way before a project is needed: type 100 is opened as a
            // slideshow and works with no project active, while type 104 is refused. Other types
            // are placed in the active project, which must have at least one track.
            int32_t const type = GetFileTypeId(path);
            if (type == 100)
                return shell::OpenSlideshow(path) != nullptr;
            if (type == 104)
                return false;
            ProjektInfo* project = GetActiveProjekt();
            if (!project || project->trackCount <= 0)
                return false;
            // Previews end only after the tests above, so a refused file does not interrupt a
            // preview that is running.
            StopAllPreviews();
            // If the file was applied to photos as a border, no new object is placed, but the
            // change still gets its undo step.
            if (ApplyBorderToPhotos(path, 0)) {
                CreateUndoProjekt(project);
                return true;
            }
            // Keeps the track inside the project: with 4 tracks a default of 6 becomes 3, and -1
            // becomes 0. The test for at least one track above is needed here, because std::clamp
            // requires an upper bound that is not below the lower one.
            int32_t const track = std::clamp(DefaultTrackForFile(path), 0, project->trackCount - 1);
            PlayListEntry* placed = InsertFileAtPosition(
                path, path.c_str(), track, kEndMark, project, kInsertAll, MayReuseOpenProjekt(type), 0, 0);
            if (!placed)
                return false;
            // The object is finished before the undo step is made. A failed insertion has already
            // returned, so it leaves no undo step behind.
            FinishPlacedObject(placed);
            CreateUndoProjekt(project);
            return true;
        }

        shell::CRud4App* app = nullptr;
        CMainFrame* frame = nullptr;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                // A floating monitor leaves the frame where the user put it.
                if (WindowLayout() == kStandardWindowLayout)
                    PlaceInputFrame(0);
                // The events above only trigger the placing; they are not used up and go on to the
                // monitor as usual.
                break;
            default:
                break;
            }
            return QObject::eventFilter(watched, event);
        }

    private:
        // Places the frame beside the monitor and keeps it there whenever
        // the monitor moves, changes size, shows or hides.
        void FollowMonitor()
        {
            QWidget* monitor = Monitor().MonitorWindow();
            // When the program has a new monitor, the filter moves from the old window to the new
            // one, so that a single window is watched at a time. A null monitor just ends the
            // watching.
            if (monitor != m_watched) {
                if (m_watched)
                    m_watched->removeEventFilter(this);
                m_watched = monitor;
                if (monitor)
                    monitor->installEventFilter(this);
            }
            // Runs on every call, even for an unchanged or missing monitor, so the frame also gets
            // its place when there is nothing to follow.
            PlaceInputFrame(0);
        }

        // A QPointer turns null by itself when the window is destroyed, so the filter is not
        // removed from a monitor that no longer exists.
        QPointer<QWidget> m_watched;
    };

    // Created by the first installation and deleted by the removal; null in between.
    FileManagerInstallation* s_installation = nullptr;

    // The frame of a video for its thumbnail in the file list, read by a
    // decoder of its own (the list asks on its thumbnail worker).
    int ReadVideoThumbnailFrame(const std::string& path, int64_t& lengthMs, QImage& frame)
    {
        MediaDecoder decoder;
        DecoderOptions options;
        options.asShown = true;
        if (!decoder.Open(path, options))
            return ThumbnailNoProject;
        // The length every reader reports: the container's.
        int64_t const duration = decoder.LengthUs();
        // A file without a usable length has no position to take a frame from, so it is reported
        // apart from one that could not be opened.
        if (duration <= 0)
            return ThumbnailNoLength;
        // The decoder counts in microseconds and the file list in milliseconds: 1500700 becomes
        // 1500. The length is set before the frame is read, so it reaches the caller even when the
        // picture fails.
        lengthMs = duration / 1000;
        // The thumbnail position is chosen in milliseconds and multiplied by 1000 for the decoder:
        // position 500 asks for the frame at 500000.
        frame = FrameToQImage(decoder.FrameAtTime(VideoThumbnailPosition(lengthMs) * 1000));
        return frame.isNull() ? ThumbnailNoPicture : ThumbnailMade;
    }

} // namespace

void InstallFileManager(shell::CRud4App* app, CMainFrame* frame)
{
    // One missing pointer is enough for the removal, as the object needs both.
    if (!app || !frame) {
        // The file manager goes first, while the host and the services it may call are still
        // registered. The object is deleted last, when none of the three registrations points to
        // it any more.
        DestroyFileManager();
        ShutDownExplorerLinks();
        RegisterVideoFrameSource({});
        RegisterFileManagerService(nullptr);
        RegisterExplorerService(nullptr);
        RegisterExplorerHost(nullptr);
        desktop::SetSmbCredentialAsker({});
        delete s_installation;
        s_installation = nullptr;
        return;
    }
    // A second installation keeps the existing object and only exchanges its two pointers, so the
    // monitor stays watched.
    if (!s_installation)
        s_installation = new FileManagerInstallation;
    // Both pointers are set before the registrations below, because a call may come in as soon as
    // the object is registered.
    s_installation->app = app;
    s_installation->frame = frame;
    RegisterExplorerHost(s_installation);
    RegisterFileManagerService(s_installation);
    RegisterExplorerService(s_installation);
    RegisterVideoFrameSource(ReadVideoThumbnailFrame);
    // A network share that refuses the guest asks the user for a login.
    InstallSmbLoginDialog();
}

} // namespace vistrel
