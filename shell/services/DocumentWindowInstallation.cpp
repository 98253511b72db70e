/*
 * Carries out what the document's commands want from the windows: redrawing, zooming, asking for
 * values, placing the file manager and the monitor, and activating project windows. Most methods
 * hand the call to a function of the arranger, the main window or a registered service. The work
 * done here itself lies mainly in switching the layout, opening web addresses and showing pictures
 * in the monitor. InstallDocumentWindows stores the main window in one static object, registers
 * it, and then installs the document commands and the menus with the same frame.
 */
#include "shell/services/DocumentWindowInstallation.h"
#include "shell/services/DocumentCommandInstallation.h"

#include "controls/SkinFiles.h"
#include "controls/dialogs/DialogControls.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/dialogs/FileDialogEx.h"
#include "controls/dialogs/SmallDialogs.h"
#include "controls/dialogs/SmallQuestionDialogs.h"
#include "audio/MixerWindow.h"
#include "controls/BeautyDialog.h"
#include "editing/DocumentWindowService.h"
#include "engine/projects/ProjektInfo.h"
#include "explorer/frame/InputFrameWnd.h"
#include "shell/app/Rud4App.h"
#include "shell/arranger/LoopTempo.h"
#include "shell/arranger/Redraw.h"
#include "shell/arranger/SlideshowOverview.h"
#include "shell/documents/DocTemplate.h"
#include "shell/arranger/TimelineScroll.h"
#include "shell/arranger/TrackViewPainting.h"
#include "shell/documents/NumberRequesters.h"
#include "shell/documents/OpenFiles.h"
#include "shell/mainframe/ButtonPopupMenus.h"
#include "shell/mainframe/InterfaceMode.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainMenus.h"
#include "shell/mainframe/ScreenMetrics.h"
#include "shell/services/SubsystemServices.h"
#include "video/monitor/VideoMonitor.h"

#include <QImage>
#include <QProcess>
#include <QUrl>

#include <algorithm>

namespace vistrel {

namespace {

    class MainFrameWindows final : public DocumentWindowService {
    public:
        bool LeaveHelpMode() override { return shell::LeaveHelpMode(); }
        // "BPM settings": a tempo outside what the grid can use is kept
        // within it.
        bool AskTempo(ProjektInfo*, double& tempo) override
        {
            CTakt dialog(nullptr);
            dialog.Tempo = float(tempo);
            CentreOnMainWindow(dialog);
            // When the dialog is cancelled, the caller's tempo keeps its value.
            if (RunDialog(dialog) != QDialog::Accepted)
                return false;
            tempo = std::clamp(double(dialog.Tempo), kMinTempo, kMaxTempo);
            return true;
        }
        // The vistrel:: prefix reaches the free function of the same name. Without it, this method
        // and those like it below would call themselves without end.
        void RedrawMainFrame() override { vistrel::RedrawMainFrame(); }
        void RedrawProjektWindow(ProjektInfo* project) override { RedrawProjekt(project); }
        void RedrawDirtyTrackViews(ProjektInfo* project) override { vistrel::RedrawDirtyTrackViews(project); }
        void OpenSlideshowCommand(int flags) override { shell::OpenSlideshowCommand(flags); }
        bool AskNumber(float& value, long titleId, const char* prompt, float minimum, float maximum) override
        {
            return vistrel::AskNumber(value, titleId, prompt, minimum, maximum);
        }
        bool AskTwoNumbers(
            float& from, float& to, long titleId, const char* prompt, float minimum, float maximum) override
        {
            return vistrel::AskTwoNumbers(from, to, titleId, prompt, minimum, maximum);
        }
        double EstimateSourceTempo(ProjektInfo* project, ProjektInfo* source) override
        {
            return EstimateLoopTempo(project, source);
        }
        void FocusProjektView(ProjektInfo* project) override
        {
            // A null project, or one that has no view at the moment, leaves the keyboard focus
            // where it is.
            if (auto* view = project ? static_cast<QWidget*>(project->view) : nullptr)
                view->setFocus();
        }
        void ZoomInView(ProjektInfo* project) override { vistrel::ZoomInView(project, true); }
        void ZoomOutView(ProjektInfo* project) override { vistrel::ZoomOutView(project, true); }
        void ScrollPageLeft(ProjektInfo* project) override { vistrel::ScrollPageLeft(project, 1); }
        void ScrollPageRight(ProjektInfo* project) override { vistrel::ScrollPageRight(project, 1); }
        void ZoomToWholeProjekt(ProjektInfo* project) override { vistrel::ZoomToWholeProjekt(project, true); }
        void ShowSelection(ProjektInfo* project) override { vistrel::ShowSelection(project, true); }
        void ScrollByPercent(ProjektInfo* project, int32_t percent, int32_t growth) override
        {
            ScrollCurrentViewByPercent(project, percent, growth, 1);
        }
        void ScrollToPrevObjectEdge(ProjektInfo* project) override { vistrel::ScrollToPrevObjectEdge(project); }
        void ScrollToNextObjectEdge(ProjektInfo* project) override { vistrel::ScrollToNextObjectEdge(project); }
        void ShowSpanAtCursor(ProjektInfo* project, int32_t span) override
        {
            // The view is taken from the first track, at the index of the project's current view.
            // A project without tracks has no such view, so nothing is scrolled.
            if (project && FirstTrack(project))
                vistrel::ShowSpanAtCursor(
                    project, FirstTrack(project)->views[CurrentViewIndex(project)], span, true);
        }
        bool CanCalcViewRegion(ProjektInfo* project) override { return CanCalcCurrentViewRegion(project); }
        double ScreenScale() override
        {
            // Only the horizontal factor is returned, though the call fills both; each starts at
            // the neutral 1.0.
            double x = 1.0, y = 1.0;
            GetScreenScale(x, y);
            return x;
        }

        bool HasMonitorWindow() override { return Monitor().MonitorWindow() != nullptr; }
        bool HasMediaPool() override { return FileManager().ActiveInputFrame() != nullptr; }
        void ShowMonitorWindow(bool show) override
        {
            // Shows or hides a monitor that exists; none is created for a caller who asks to show
            // it.
            if (QWidget* monitor = Monitor().MonitorWindow())
                monitor->setVisible(show);
        }
        void ShowMediaPool(bool show) override
        {
            if (QWidget* pool = FileManager().ActiveInputFrame())
                pool->setVisible(show);
        }
        void PlaceChildWindowsFor(bool standard) override
        {
            // The file manager takes the layout's style (a window of its own
            // with a caption in the free layout) and its place in it.
            UpdateInputFrameStyle(0);
            PlaceInputFrame(0);
            CGraphics* monitor = VideoMonitor();
            // The standard layout wants a docked monitor and the free layout a floating one. When
            // the monitor's state already matches, it keeps its place and size, so calling this
            // twice does not shift a floating monitor further.
            if (!monitor || monitor->IsDocked() == standard)
                return;
            if (standard) {
                monitor->setParent(frame);
                // The docked flag comes before the layout call, because the layout leaves an
                // undocked monitor alone.
                monitor->SetDocked(true);
                Monitor().LayoutDockedMonitor(*frame);
                return;
            }
            // The monitor floats over the arranger, a little below and right
            // of where it was docked, its picture area kept.
            QRect const old(monitor->mapToGlobal(QPoint(0, 0)), monitor->size());
            // The old rectangle was taken before this line and in screen coordinates, since a
            // docked monitor's own position counts from its parent.
            monitor->SetDocked(false);
            // Read after the switch, so that these are the margins of the floating window and not
            // those of the docked one.
            QMargins const frameMargins = monitor->NonClientMargins();
            // The margins are added so that the picture keeps its size inside the new frame. A
            // monitor of 320 by 240 docked at screen position (100, 80), with margins of 4 left,
            // right and below and 24 above, becomes a window of 328 by 268 at (150, 210).
            monitor->setGeometry(old.left() + 50, old.top() + 130,
                                 old.width() + frameMargins.left() + frameMargins.right(),
                                 old.height() + frameMargins.top() + frameMargins.bottom());
        }
        // The project plays no part: the whole main window is arranged anew, not one project's
        // window.
        void LayoutArrangementWindow(ProjektInfo*) override { ArrangeChildWindows(); }
        void ArrangeChildWindows() override
        {
            if (frame)
                frame->ArrangeChildWindows(true, true, true);
        }

        void ToggleStoryboard(ProjektInfo* project) override { shell::ToggleStoryboard(project); }
        void ToggleInterfaceMode() override { shell::ToggleInterfaceMode(); }
        void ApplyTooltips(bool on) override
        {
            if (frame)
                frame->SetToolTips(on);
        }
        ProjektInfo* ActiveProjekt() override { return GetActiveProjekt(); }
        bool SelectSoundOutput(bool direct) override { return Playback().SelectOutput(direct); }

        bool CanOpenWebAddresses() override { return true; }
        bool OpenWebAddress(const std::string& address) override
        {
            QUrl const url(QString::fromStdString(address), QUrl::StrictMode);
            if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
                return false;
            // The address goes over as an argument of its own and no shell reads it, so characters
            // such as "&" reach xdg-open unchanged. True means that xdg-open was started, not that
            // a page was opened.
            return QProcess::startDetached(QStringLiteral("xdg-open"), { url.toString() });
        }
        std::string SkinDescriptionFile() override { return (SkinFolder() / "Surface.ini").string(); }
        bool AskDescribedFileName(std::string& path, long titleId, std::string& folder, std::string& name,
            long filterId, std::string* description) override
        {
            return AskFileName(path, titleId, folder, name, filterId, kFileDialogDescription, description);
        }
        int AskDeleteSlideshow(const std::string& slideshow, const std::vector<std::string>& files,
            const std::vector<std::string>* others) override
        {
            return vistrel::AskDeleteSlideshow(slideshow, &files, others, frame);
        }

        bool ShowButtonPopupMenu(ProjektInfo* project, uint32_t id) override
        {
            // Without a main window there is nothing to open the menu on, and the answer is false.
            return frame && vistrel::ShowButtonPopupMenu(*frame, project, id);
        }
        bool ActivateProjektFrame(ProjektInfo* project) override
        {
            // The cast is not checked at run time, so frameWindow must hold a CRudMDIChildWnd or
            // null.
            auto* child = project ? static_cast<CRudMDIChildWnd*>(project->frameWindow) : nullptr;
            if (!child || !frame || !frame->MdiClient())
                return false;
            // The mixer's project is stored before the activation, so that code run by the
            // activation already finds the new one.
            StoreMixerProjekt(project);
            frame->MdiClient()->Activate(child);
            return true;
        }
        void MinimizeProjektWindow(ProjektInfo* project) override
        {
            // A project window has no minimised state of its own inside the
            // main window: it is hidden until it is activated again.
            if (auto* child = project ? static_cast<CRudMDIChildWnd*>(project->frameWindow) : nullptr) {
                // The mark is set before hiding, because hide() delivers its event at once and a
                // handler should already find the frame minimised.
                child->SetMinimizedFrame(true);
                child->hide();
            }
        }
        bool DrawSlideshowOverview(ProjektInfo* project) override { return ShowSlideshowOverviewInMonitor(project); }
        void ApplyBackgroundColour(uint32_t colour) override
        {
            // The assignment goes through a reference to the shared colour, so the colour is kept
            // even without a main window. The update() below only queues a repaint; it does not
            // draw at once.
            ViewBackgroundColor() = colour;
            if (frame)
                frame->update();
        }
        bool ShowFolderInMediaPool(int kind, const std::string& folder) override
        {
            // False tells the caller that no file manager is open; this method does not open one.
            if (!FileManager().ActiveInputFrame())
                return false;
            ShowFolderInFileManager(kind, folder);
            return true;
        }
        bool ShowJpegPicture(const std::vector<uint8_t>& data) override
        {
            QImage picture;
            // The result says whether the data could be read as a JPEG. Readable data gives true
            // even when there is no monitor to show it, or its picture area is empty.
            if (!picture.loadFromData(data.data(), int(data.size()), "JPEG"))
                return false;
            if (CGraphics* monitor = VideoMonitor()) {
                win::RECT const area = monitor->VideoArea();
                // The picture is fitted into this size with its proportions kept: 1600 by 1200 in
                // an area of 720 by 405 becomes 540 by 405.
                QSize const size(area.right - area.left, area.bottom - area.top);
                if (!size.isEmpty())
                    monitor->ShowMediaPicture(
                        picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation), false);
            }
            return true;
        }

        // Null until InstallDocumentWindows sets it, and null again after the removal.
        CMainFrame* frame = nullptr;
    };
    MainFrameWindows s_windows;

}  // namespace

// The frame is stored before the registration, so that a command arriving right after it finds the
// window. A null frame is handed on to the two installers at the end, which makes one call enough
// to take everything back.
void InstallDocumentWindows(CMainFrame* frame)
{
    s_windows.frame = frame;
    RegisterDocumentWindowService(frame ? &s_windows : nullptr);
    InstallDocumentCommands(frame);
    InstallMainMenus(frame);
}

}  // namespace vistrel
