/*
 * Connects the transport window to the main window through one static host object, which owns the
 * transport's skin pieces and answers the transport's questions by asking the frame.
 * ShowMainTransportWindow sets the frame, cuts the pieces and then makes the window, in that
 * order. The frame pointer is borrowed and stays set until another frame replaces it.
 */
#include "shell/mainframe/MainFrameTransport.h"

#include "controls/QV_UniButton.h"
#include "shell/arranger/TransportWnd.h"
#include "shell/mainframe/MainFrm.h"
#include "video/monitor/VideoMonitor.h"

namespace vistrel {

namespace {

    class MainFrameTransportHost final : public shell::TransportHost {
    public:
        ui::MessageTarget* MainWindow() override { return frame; }
        const shell::TransportSkin* Skin() override { return &skin; }
        ProjektInfo* GetActiveChildProjekt() override { return frame ? frame->GetActiveChildProjekt() : nullptr; }
        bool DockedMonitorRect(win::RECT& rect) override
        {
            CGraphics* monitor = VideoMonitor();
            // A monitor that is docked but hidden, or that has another parent, takes no room in
            // this frame.
            if (!monitor || !monitor->IsDocked() || monitor->isHidden() || monitor->parentWidget() != frame)
                return false;
            const QRect r = monitor->geometry();
            // Right and bottom lie one past the last pixel: a monitor at 10 and 100 wide gives
            // 110, where QRect::right() would give 109.
            rect = { r.left(), r.top(), r.left() + r.width(), r.top() + r.height() };
            return true;
        }
        double ScaleX() override { return frame ? frame->ScreenScaleX() : 1.0; }
        double ScaleY() override { return frame ? frame->ScreenScaleY() : 1.0; }
        bool TooltipsEnabled() override { return frame && frame->ToolTipsEnabled(); }
        void SetStatusText(const std::string& text) override
        {
            if (frame)
                frame->SetStatusText(text);
        }
        bool RouteCommand(win::UINT id) override
        {
            // The main window gets the command only when the active view's route has not taken it.
            if (auto* view = dynamic_cast<ui::CommandTarget*>(GetActiveArrangerView()))
                if (ui::RouteCommand(view, id, QVN_CLICKED))
                    return true;
            return frame && ui::RouteCommand(frame, id, QVN_CLICKED);
        }

        CMainFrame* frame = nullptr;
        shell::TransportSkin skin;
    };
    MainFrameTransportHost s_host;

}  // namespace

shell::CTransport* ShowMainTransportWindow(CMainFrame* frame)
{
    if (!frame || shell::TransportWindow())
        return nullptr;
    // The pieces are cut afresh for each main window: the window before
    // this one took its transport with it.
    s_host.frame = frame;
    s_host.skin = shell::TransportSkin();
    shell::CutTransportSkin(s_host.skin);
    return shell::ShowTransportWindow(s_host);
}

int MainTransportHeight(const CMainFrame* frame)
{
    if (!frame || s_host.frame != frame || s_host.skin.background.IsEmpty())
        return 0;
    // Adding 0.5 before the cast rounds to the nearest pixel: a height of 50 at a scale of 0.75 is
    // 37.5 and gives 38.
    return int(s_host.skin.background.GetHeight() * s_host.ScaleY() + 0.5);
}

}  // namespace vistrel
