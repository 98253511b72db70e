/*
 * Makes the video monitor inside the main window and answers where it lies. The first
 * ToggleVideoMonitor loads the skin, creates the monitor and lays it out; the rectangles given
 * later are worked out from that same skin. A single static object holds the frame and the skin,
 * and InstallDockedMonitor sets the frame before it registers the object.
 */
#include "shell/services/DockedMonitorInstallation.h"

#include "shell/documents/DocTemplate.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/services/SubsystemServices.h"
#include "engine/projects/PlayListEntry.h"
#include "video/monitor/MediaPreview.h"
#include "video/monitor/VideoMonitor.h"
#include "video/transitions/TransitionPreview.h"

namespace vistrel {

namespace {

    class DockedMonitor final : public MonitorService {
    public:
        bool ToggleVideoMonitor(bool toggle) override
        {
            // A monitor that exists is reused: with toggle it flips between shown and hidden,
            // without toggle it stays as it is.
            if (CGraphics* monitor = VideoMonitor()) {
                if (toggle)
                    monitor->setVisible(!monitor->isVisible());
                return true;
            }
            if (!frame)
                return false;
            skin = LoadMonitorSkin(frame->ScreenScaleX());
            auto* monitor = new CGraphics(frame, skin);
            // LayoutDockedMonitor passes over a monitor that is not docked, so the flag has to be
            // set before it runs.
            monitor->SetDocked(true);
            LayoutDockedMonitor(*frame);
            monitor->show();
            return true;
        }
        QWidget* MonitorWindow() override { return VideoMonitor(); }
        void LayoutDockedMonitor(QWidget&) override
        {
            CGraphics* monitor = VideoMonitor();
            if (!monitor || !monitor->IsDocked() || !frame || !frame->MdiClient())
                return;
            win::RECT const r = vistrel::CalcDockedMonitorRect(skin, frame->MdiClient()->pos(), 0);
            monitor->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
            monitor->raise();
        }
        win::RECT CalcDockedMonitorRect() override
        {
            CGraphics* monitor = VideoMonitor();
            // A hidden or floating monitor takes no room in the main window, hence the empty
            // rectangle.
            if (!monitor || !monitor->IsDocked() || monitor->isHidden())
                return {};
            return vistrel::CalcDockedMonitorRect(skin, QPoint(0, 0), 0);
        }
        win::RECT DockingRect() override
        {
            // Visibility and docking are not asked here: a floating monitor still gets the place
            // the docked one would take.
            if (!VideoMonitor())
                return {};
            return vistrel::CalcDockedMonitorRect(skin, QPoint(0, 0), 0);
        }

        void HideMediaPlayer() override { vistrel::HideMediaPlayer(); }
        void PreviewTransitionInMonitor(ProjektInfo*, SampleInfo* track, PlayListEntry* object) override
        {
            if (object)
                vistrel::PreviewTransitionInMonitor(object->sourceProjekt, track);
        }

        CMainFrame* frame = nullptr;
        MonitorSkin skin;
    };
    DockedMonitor s_dockedMonitor;

}  // namespace

void InstallDockedMonitor(CMainFrame* frame)
{
    s_dockedMonitor.frame = frame;
    RegisterMonitorService(frame ? &s_dockedMonitor : nullptr);
}

}  // namespace vistrel
