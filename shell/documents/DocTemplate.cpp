#include "shell/documents/DocTemplate.h"

#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/VideoService.h"
#include "shell/mainframe/MainFrameSkin.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/services/SubsystemServices.h"
#include "video/monitor/VideoMonitor.h"

#include <QMetaObject>
#include <QResizeEvent>

#include <algorithm>

namespace vistrel {

namespace {

    constexpr win::COLORREF kClientPanel = 0x2B2725;      // #25272B
    constexpr win::COLORREF kClientSeparator = 0x453F3B;  // #3B3F45

    ViewFactory& Factory()
    {
        static ViewFactory factory;
        return factory;
    }

}  // namespace

void SetArrangerViewFactory(ViewFactory factory) { Factory() = std::move(factory); }

CMDIClientWnd::CMDIClientWnd(QWidget* parent)
    : ui::MessageWindow<QWidget>(parent)
{
}

void CMDIClientWnd::AddChild(CRudMDIChildWnd* child) { m_children.push_back(child); }

void CMDIClientWnd::RemoveChild(CRudMDIChildWnd* child)
{
    m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
    if (m_active != child)
        return;
    // The next project window becomes the active one, and its project the
    // one the user works on; with none left there is no current project.
    // The closing window's document clears the current project as it goes,
    // after its window: the next window is activated once it has gone.
    m_active = nullptr;
    if (m_children.empty()) {
        CurrentProjekt = nullptr;
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_active && !m_children.empty())
                Activate(m_children.back());
        },
        Qt::QueuedConnection);
}

void CMDIClientWnd::Activate(CRudMDIChildWnd* child)
{
    if (!child)
        return;
    child->SetMinimizedFrame(false);
    child->show();
    child->raise();
    bool const changed = m_active != child;
    m_active = child;
    // The active project window's view has the keyboard, and its project
    // is the one the user works on: the view's focus says so too, but a
    // window that is not active (offscreen, or behind another program)
    // gets no focus event.
    ProjektInfo* const project = child->Document().Projekt();
    if (project)
        CurrentProjekt = project;
    if (QWidget* view = child->View())
        view->setFocus(Qt::OtherFocusReason);
    // Another slideshow in front (one brought forward, or the next one when
    // the front one was removed): the monitor and the transport show its
    // play cursor, not the last frame and time of the one before.
    // A slideshow with no picture there paints nothing: the monitor is
    // blanked first.
    if (changed && project && project->kind == kProjektSlideshow && !Playback().PlaybackActive()) {
        ShowCursorPosition(project, project->markedRange.start);
        if (CGraphics* monitor = VideoMonitor())
            monitor->BlankMonitor();
        Video().RenderVideoFrame(project, project->markedRange.start);
    }
    if (CMainFrame* frame = GetMainFrame())
        frame->ShowDiscProjektName();
    RedrawMainFrame();
}

ui::LRESULT CMDIClientWnd::WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    auto* dc = reinterpret_cast<gdi::DeviceContext*>(wParam);
    if (message == ui::WM_ERASEBKGND && dc) {
        // The skin's panel colour: what shows of the client area (the
        // file manager's place beside the docked monitor while there is no
        // file manager) is a plain panel, parted from the monitor by a line.
        dc->FillSolidRect(GetClientRect(), kClientPanel);
        win::RECT const monitor = Monitor().CalcDockedMonitorRect();
        if (monitor.right > monitor.left && monitor.right < width() && !FileManager().Exists())
            dc->FillSolidRect(monitor.right, monitor.top, 1, monitor.bottom - monitor.top, kClientSeparator);
        return 1;
    }
    if (message == ui::WM_PAINT && dc) {
        const MainFrameSkin* skin = GetMainFrameSkin();
        if (!skin || !skin->leftTopEdge || !skin->leftEdge || !skin->leftBottomEdge || !skin->bottomEdge
            || !skin->rightTopEdge || !skin->rightEdge || !skin->rightBottomEdge)
            return 0;
        int const W = width(), H = height();
        int const hM = Monitor().CalcDockedMonitorRect().bottom;
        int const prevMode = dc->SetStretchBltMode(4);  // HALFTONE
        auto w = [](const SkinPicturePtr& p) { return p->GetWidth(); };
        auto h = [](const SkinPicturePtr& p) { return p->GetHeight(); };
        // Source rows count from the picture's bottom, and the edges are
        // taken from their first (or last) two rows and columns.
        const SkinPicture& lt = *skin->leftTopEdge;
        const SkinPicture& le = *skin->leftEdge;
        const SkinPicture& lb = *skin->leftBottomEdge;
        const SkinPicture& be = *skin->bottomEdge;
        const SkinPicture& rt = *skin->rightTopEdge;
        const SkinPicture& re = *skin->rightEdge;
        const SkinPicture& rb = *skin->rightBottomEdge;
        lt.StretchDraw(*dc, 0, hM, 2, h(skin->leftTopEdge), 0, 0, 2, h(skin->leftTopEdge));
        int const y1 = hM + h(skin->leftTopEdge);
        le.StretchDraw(*dc, 0, y1, 2, H - y1 - h(skin->leftBottomEdge), 0, 0, 2, h(skin->leftEdge));
        lb.StretchDraw(*dc, 0, H - h(skin->leftBottomEdge), 2, h(skin->leftBottomEdge), 0, 0, 2,
                       h(skin->leftBottomEdge));
        lb.StretchDraw(*dc, 2, H - 2, w(skin->leftBottomEdge) - 2, 2, 2, 0, w(skin->leftBottomEdge) - 2, 2);
        be.StretchDraw(*dc, w(skin->leftBottomEdge), H - 2, W - w(skin->leftBottomEdge) - w(skin->rightBottomEdge), 2,
                       0, 0, w(skin->bottomEdge), 2);
        rb.StretchDraw(*dc, W - w(skin->rightBottomEdge), H - 2, w(skin->rightBottomEdge) - 2, 2, 0, 0,
                       w(skin->rightBottomEdge) - 2, 2);
        rt.StretchDraw(*dc, W - 2, hM, 2, h(skin->rightTopEdge), w(skin->rightTopEdge) - 2, 0, 2,
                       h(skin->rightTopEdge));
        int const y2 = hM + h(skin->rightTopEdge);
        re.StretchDraw(*dc, W - 2, y2, 2, H - y2 - h(skin->rightBottomEdge), w(skin->rightEdge) - 2, 0, 2,
                       h(skin->rightEdge));
        rb.StretchDraw(*dc, W - 2, H - h(skin->rightBottomEdge), 2, h(skin->rightBottomEdge),
                       w(skin->rightBottomEdge) - 2, 0, 2, h(skin->rightBottomEdge));
        dc->SetStretchBltMode(prevMode);
        return 0;
    }
    return MessageTarget::WindowProc(message, wParam, lParam);
}

CRudMDIChildWnd::CRudMDIChildWnd(CMDIClientWnd* client, CRud4Doc& document, int resourceId)
    : ui::MessageWindow<QWidget>(client)
    , m_client(client)
    , m_document(document)
    , m_resourceId(resourceId)
{
    // kMinTrackSize limits sizing by the user, and a project window has no
    // border to size it by: the main window places it, also where less room
    // is left (below the monitor and the transport of a small main window).
    if (m_client)
        m_client->AddChild(this);
}

CRudMDIChildWnd::~CRudMDIChildWnd()
{
    if (m_client)
        m_client->RemoveChild(this);
}

const char* CRudMDIChildWnd::DocumentTypeName() const
{
    return m_resourceId == 148 ? "Resonel Document" : "Cantrel Document";
}

void CRudMDIChildWnd::SetView(QWidget* view)
{
    m_view = view;
    if (m_view)
        m_view->setGeometry(rect());
}

void CRudMDIChildWnd::resizeEvent(QResizeEvent* event)
{
    ui::MessageWindow<QWidget>::resizeEvent(event);
    if (m_view)
        m_view->setGeometry(rect());
}

void CRudMDIChildWnd::mousePressEvent(QMouseEvent* event)
{
    if (m_client)
        m_client->Activate(this);
    ui::MessageWindow<QWidget>::mousePressEvent(event);
}

ui::LRESULT CRudMDIChildWnd::WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    if (message == ui::WM_NCPAINT)
        return 0;
    return MessageTarget::WindowProc(message, wParam, lParam);
}

CRudMultiDocTemplate::CRudMultiDocTemplate(CMDIClientWnd* client)
    : m_client(client)
{
}

CRudMultiDocTemplate::~CRudMultiDocTemplate() = default;

CRudMDIChildWnd* CRudMultiDocTemplate::CreateNewFrame(CRud4Doc& document)
{
    if (!m_client)
        return nullptr;
    bool minimized = GlobalNewProjekt && GlobalNewProjekt->windowFlag == 0;
    int const resource = GlobalNewProjekt && GlobalNewProjekt->kind == kProjektSlideshow ? 148 : 3;
    auto* frame = new CRudMDIChildWnd(m_client, document, resource);
    frame->SetMinimizedFrame(minimized);
    if (!minimized)
        frame->show();
    return frame;
}

void CRudMultiDocTemplate::InitialUpdateFrame(CRud4Doc& document)
{
    auto* frame = static_cast<CRudMDIChildWnd*>(document.Frame());
    if (!frame)
        return;
    ViewFactory& factory = Factory();
    QWidget* view = factory ? factory(*frame, document) : nullptr;
    frame->SetView(view);
    if (view)
        view->show();
    if (ProjektInfo* project = document.Projekt())
        project->view = view;
    if (!frame->IsMinimizedFrame())
        m_client->Activate(frame);
    if (CMainFrame* main = GetMainFrame())
        main->ArrangeChildWindows(true, true, true);
}

void CRudMultiDocTemplate::DestroyFrame(CRud4Doc& document)
{
    auto* frame = static_cast<CRudMDIChildWnd*>(document.Frame());
    if (document.Projekt())
        document.Projekt()->view = nullptr;
    delete frame;
    // Once the last slideshow is gone (its project goes after its window),
    // the monitor keeps no picture of it and the tool bar names none.
    if (CMainFrame* main = GetMainFrame())
        QMetaObject::invokeMethod(
            main,
            [main] {
                if (FirstNode(&Engine()->slideshows))
                    return;
                if (CGraphics* monitor = VideoMonitor())
                    monitor->BlankMonitor();
                main->ShowDiscProjektName();
            },
            Qt::QueuedConnection);
}

}  // namespace vistrel
