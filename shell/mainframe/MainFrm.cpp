/*
 * Runs the main window: it loads the skin, builds the tool bar and the project area, switches
 * between the slideshow and disc workspaces and shows status text and progress. Messages arrive in
 * WindowProc and commands in OnCmdMsg, which pass much of the work on to the subsystem services
 * and the open projects. In the other direction, a static service object lets the engine reach the
 * window for drawing and status once it is registered with a frame. Closing goes through
 * closeEvent, which waits for a running export.
 */
#include "shell/mainframe/MainFrm.h"

#include "editing/DeleteSlideshow.h"

#include "video/monitor/MediaPreview.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "shell/mainframe/MainFrameTransport.h"

#include "controls/BeautyDialog.h"
#include "controls/SkinFiles.h"
#include "controls/dialogs/ArrangementProperties.h"
#include "controls/dialogs/DialogRun.h"
#include "editing/ObjectDrag.h"
#include "editing/Rud4Doc.h"
#include "engine/core/EngineState.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"
#include "engine/core/Lists.h"
#include "engine/core/SmallHelpers.h"
#include "engine/projects/Projects.h"
#include "engine/samples/BlockEntry.h"
#include "engine/samples/VPointer.h"
#include "engine/services/AudioService.h"
#include "engine/services/ShellService.h"
#include "engine/services/TempoService.h"
#include "media/export/ExportRun.h"
#include "publishing/disc/DiscHostCallbacks.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/documents/DocTemplate.h"
#include "shell/documents/FilePreview.h"
#include "shell/documents/OpenFiles.h"
#include "shell/services/SubsystemServices.h"
#include "shell/mainframe/MainMenus.h"
#include "shell/mainframe/PositionSync.h"
#include "shell/mainframe/ProcessEventGate.h"
#include "engine/core/EscapeStopsProcessing.h"
#include "shell/mainframe/MainToolBar.h"
#include "controls/TU_Menu.h"
#include "video/transitions/TransitionMenus.h"
#include "resources/MainMenus.h"
#include "shell/mainframe/StatusProgressColumns.h"
#include "shell/mainframe/TitleRichEdit.h"
#include "shell/arranger/TransportWnd.h"
#include "editing/TimeFormats.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "shell/arranger/TrackViewPainting.h"
#include "shell/app/Rud4App.h"
#include "shell/mainframe/ScreenMetrics.h"
#include "shell/mainframe/SplashWnd.h"
#include "shell/arranger/ObjectDrawing.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/Redraw.h"
#include "shell/arranger/TimelineScroll.h"
#include "engine/samples/Tracks.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <strings.h>

namespace vistrel {

namespace {

    // Set through SetMainFrame, not by the constructor; the destructor clears it if it still
    // points to that window.
    CMainFrame* s_mainFrame = nullptr;
    // True while OnObjectChanged marks and redraws; others read it through ObjectChangeInProgress.
    bool s_objectChangeInProgress = false;

    struct ToolButtonRow {
        win::UINT command;
        long caption;  // 0: none
        bool toggle;
    };
    // The row number is the button's index and also forms its skin key. Other code counts on it:
    // rows 2 and 3 are the workspace buttons (2 + workspace), rows 6 to 8 the disc project
    // buttons, so a row cannot be moved on its own.
    const ToolButtonRow kToolButtons[9] = {
        { cmd::FileMenu, 2103, false },        { cmd::HelpMenu, 2104, false },
        { cmd::SlideshowWorkspace, 0, true },  { cmd::DiscWorkspace, 0, true },
        { cmd::Minimize, 0, false },           { cmd::Close, 0, false },
        { cmd::NewDiscProject, 2105, false },  { cmd::LoadDiscProject, 2106, false },
        { cmd::SaveDiscProject, 2107, false },
    };

    int RoundToInt(double v) { return int(std::lround(v)); }

    // Wave projects come first, then slideshows, both in list order; GetActiveProjekt depends on
    // that order when it falls back to the first one. The result is a copy of the pointers, so a
    // caller can close projects while it goes through them.
    std::vector<ProjektInfo*> OpenProjekts()
    {
        std::vector<ProjektInfo*> projects;
        const EngineInfo* engine = Engine();
        if (!engine)
            return projects;
        for (const ListHeader* list : { &engine->waveProjekts, &engine->slideshows })
            for (ListNode* node = FirstNode(list); node; node = NextNode(node))
                projects.push_back(reinterpret_cast<ProjektInfo*>(node));
        return projects;
    }

    // The clipboard is an entry of the project lists like any other and is told apart by its name
    // alone, in upper or lower case.
    bool IsClipboardProjekt(const ProjektInfo* project) { return strcasecmp(project->name, "VirtClip") == 0; }

}  // namespace

CMainFrame::CMainFrame()
    : ui::MessageWindow<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("Vistrel"));
    // Closing must not delete the object; its owner does that.
    setAttribute(Qt::WA_DeleteOnClose, false);
    GetScreenScale(m_scaleX, m_scaleY);
    SetPlugInMessageTarget(this);
    m_timer.setTimerType(Qt::PreciseTimer);
    // 20 milliseconds make 50 ticks a second. The timer is only set up here; StartTimer starts it.
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { OnTimer(); });
    m_closeAfterExport.setInterval(50);
    // closeEvent starts this timer when an export is still running. Each tick looks whether the
    // export has returned and then closes the window again.
    QObject::connect(&m_closeAfterExport, &QTimer::timeout, [this] {
        if (ExportRunning())
            return;
        // Stopped before close(), so that a close that is refused is not tried again every 50
        // milliseconds.
        m_closeAfterExport.stop();
        close();
    });
}

CMainFrame::~CMainFrame()
{
    m_timer.stop();
    if (s_mainFrame == this)
        s_mainFrame = nullptr;
    // The lent skins are members of this window, so the shared pointers must not outlive it. Each
    // is cleared only if it is still this window's, which leaves another window's skin in place.
    if (GetDialogFrameSkin() == &m_skin.dialog)
        SetDialogFrameSkin(nullptr);
    if (GetMainFrameSkin() == &m_skin)
        SetMainFrameSkin(nullptr);
}

bool CMainFrame::LoadSkinBitmap(const char* name, SkinPicturePtr& picture)
{
    // Holds the result of the latest load, not a sum of them. The callers stop at the first
    // failure, so a false stays there.
    m_skinComplete = LoadBitmapFile(name, picture, true);
    return m_skinComplete;
}

void CMainFrame::SetMinTrackSize(QSize size)
{
    m_minTrackSize = size;
    setMinimumSize(size);
}

bool CMainFrame::LoadExplorerPictures()
{
    // The order is that of the explorer array in the skin: the index in this list is the slot that
    // is filled.
    const char* const names[5] = { "bitmaps\\DirViewBkg.bmp", "bitmaps\\ListViewBkgStd.bmp",
                                   "bitmaps\\ListViewBkgSP.bmp", "bitmaps\\ListViewHeaderStd.bmp",
                                   "bitmaps\\ListViewHeaderSP.bmp" };
    for (int i = 0; i < 5; ++i)
        if (!LoadSkinBitmap(names[i], m_skin.explorer[size_t(i)]))
            return false;
    return true;
}

// A result of 0 does not prove a complete skin: a missing dialog or small picture also ends the
// set-up with 0, and m_skinComplete is then false. Missing backgrounds, failed cuts, the
// storyboard skin and the title edit give -1.
int CMainFrame::OnCreate()
{
    // The program folder's skin is filled from the shipped one when missing.
    SkinFolder();
    CSplashWnd::ShowSplash(this);
    m_mdiClient = new CMDIClientWnd(this);
    m_bitsPerPixel = CurrentScreenInfo().bitsPerPixel;

    DialogFrameSkin& dialog = m_skin.dialog;
    for (auto [name, picture] : { std::pair { "bitmaps\\DefaultDlgTitle.bmp", &dialog.title },
                                  std::pair { "bitmaps\\DefaultDlgClose.bmp", &dialog.close },
                                  std::pair { "bitmaps\\DefaultDlgCloseDn.bmp", &dialog.closePressed },
                                  std::pair { "bitmaps\\DefaultDlgL.bmp", &dialog.left },
                                  std::pair { "bitmaps\\DefaultDlgR.bmp", &dialog.right },
                                  std::pair { "bitmaps\\DefaultDlgB.bmp", &dialog.bottom } })
        if (!LoadSkinBitmap(name, *picture))
            return 0;
    // Lent out after the six pictures are loaded, so that a dialog does not meet a half-filled
    // frame.
    SetDialogFrameSkin(&dialog);

    for (int i = 0; i < 4; ++i) {
        // The index is the BackgroundState value, so the file list has to keep the order B, U, S,
        // H. The member holds a share of each picture, which keeps it loaded beyond the cutting.
        m_backgrounds[size_t(i)] = LoadSharedBitmapFile(kBackgroundFiles[i], true);
        m_skinComplete = m_backgrounds[size_t(i)] != nullptr;
        if (!m_skinComplete)
            return -1;
    }
    if (!LoadExplorerPictures() || !CutBackgroundPieces(m_skin, m_backgrounds)
        || !CutArrangerPieces(m_skin, m_backgrounds))
        return -1;

    // object.bmp is loaded twice because each slot owns its picture alone.
    for (auto [name, picture] : { std::pair { "bitmaps\\FL_SELECTED_VFX_UP.bmp", &m_skin.effectFlags[0] },
                                  std::pair { "bitmaps\\FL_UNSELECTED_VFX_UP.bmp", &m_skin.effectFlags[1] },
                                  std::pair { "bitmaps\\FL_SELECTED_VFX_DOWN.bmp", &m_skin.effectFlags[2] },
                                  std::pair { "bitmaps\\FL_UNSELECTED_VFX_DOWN.bmp", &m_skin.effectFlags[3] },
                                  std::pair { "bitmaps\\object.bmp", &m_skin.object[0] },
                                  std::pair { "bitmaps\\object.bmp", &m_skin.object[1] },
                                  std::pair { "bitmaps\\DragObject.bmp", &m_skin.dragObject },
                                  std::pair { "bitmaps\\DragCursor.bmp", &m_skin.dragCursor },
                                  std::pair { "bitmaps\\EndCursor.bmp", &m_skin.endCursor },
                                  std::pair { "bitmaps\\StartCursor.bmp", &m_skin.startCursor } })
        if (!LoadSkinBitmap(name, *picture))
            return 0;
    // Until this call GetMainFrameSkin does not give this window's skin, so whatever needs the
    // pieces has to come later.
    SetMainFrameSkin(&m_skin);

    if (!LoadStoryboardSkin(m_storyboard, m_scaleX < 1.0))
        return -1;
    if (!CreateTitleRichEdit(this))
        return -1;

    // An incomplete tool bar does not make the creation fail. CreateToolBar stores the bar before
    // its first possible failure, so the layout can still place it.
    if (!CreateToolBar()) {
        LayoutParts();
        return 0;
    }
    LayoutParts();
    if (Settings().Flags2 & 0x08)
        m_toolTips = true;
    if (CSplashWnd::SplashWindow())
        CSplashWnd::HideSplash();
    return 0;
}

bool CMainFrame::CreateToolBar()
{
    auto* bar = new MainToolBar(this, float(m_scaleX), float(m_scaleY));
    // Stored before the skin keys are read, so that LayoutParts finds the bar even when a later
    // step returns false.
    m_toolBar = bar;
    bar->SetCommandHandler([this](win::UINT command) { ui::RouteCommand(this, command, 0); });
    win::RECT rect;
    if (!GetSkinRect("MAINFRAME", "TOOLBAR_BKG", rect, 1, 0))
        return false;
    // The height is the skin rectangle's at the screen's y scale: 80 skin pixels at 0.8 give 64.
    bar->SetSkin(m_skin.toolBar[kBkgB].get(), RoundToInt((rect.bottom - rect.top) * m_scaleY), 4, 4);
    bool const small = m_scaleX < 1.0;
    for (int i = 0; i < 9; ++i) {
        char key[32];
        // Two digits: button 3 reads the key TOOLBUTTON_03. A missing key ends the set-up, and the
        // buttons made before it stay.
        std::snprintf(key, sizeof key, "TOOLBUTTON_%02d", i);
        if (!GetSkinRect("MAINFRAME", key, rect, 1, 0))
            return false;
        const ToolButtonRow& row = kToolButtons[i];
        ToolButtonSetup setup;
        setup.command = row.command;
        setup.caption = row.caption ? TableText(row.caption) : std::string();
        setup.toggle = row.toggle;
        setup.skinRect = rect;
        // The button gets plain pointers to pictures that the skin owns, so these must not be
        // replaced while the bar is in use.
        setup.up = m_skin.toolBar[kBkgU].get();
        setup.pressed = m_skin.toolBar[kBkgS].get();
        setup.hover = m_skin.toolBar[kBkgH].get();
        if (row.command == cmd::NewDiscProject || row.command == cmd::LoadDiscProject
            || row.command == cmd::SaveDiscProject) {
            setup.textColor = 0xFFFFFF;
            setup.captionOffsetX = 1;
        }
        if (small)
            setup.fontHeight = 12;
        if (!bar->AddButton(i, setup, bar->MapSkinRect(rect, m_scaleX, m_scaleY)))
            return false;
    }
    // Below a scale of 1.0 the name uses the heavy Arial Black at 12 pixels, without the bold
    // flag; otherwise it is Arial at 14 pixels, made bold.
    m_projectFont = QFont(small ? QStringLiteral("Arial Black") : QStringLiteral("Arial"));
    m_projectFont.setPixelSize(small ? 12 : 14);
    if (!small)
        m_projectFont.setBold(true);
    if (!GetSkinRect("MAINFRAME", "PROJECT_NAME", rect, 1, 0))
        return false;
    bar->AddProjectName(bar->MapSkinRect(rect, m_scaleX, m_scaleY), rect, m_projectFont, 0x00C0FF,
                        m_skin.toolBar[kBkgU].get());
    ShowDiscProjektName();
    ShowDiscProjectButtons();
    return true;
}

void CMainFrame::ShowDiscProjectButtons()
{
    // New, Load and Save work on the disc project: they belong to the disc
    // workspace, where a user reads them as its commands.
    if (m_toolBar)
        for (int i = 6; i <= 8; ++i)
            m_toolBar->ShowButton(i, m_workspace == 1);
}

void CMainFrame::LayoutParts()
{
    int top = 0;
    if (m_toolBar) {
        m_toolBar->Window()->setGeometry(0, 0, width(), m_toolBar->Window()->height());
        top = m_toolBar->Window()->height();
    }
    // The project area takes what the bar leaves. In a window lower than the bar the height would
    // be negative, so it is held at 0.
    if (m_mdiClient)
        m_mdiClient->setGeometry(0, top, width(), std::max(0, height() - top));
}

// With runCommand the whole switch runs: windows, monitor, edit tab and buttons. Without it only
// the number changes and nothing on the screen follows. A workspace other than 0 or 1 is refused.
bool CMainFrame::SetWorkspace(int workspace, bool runCommand)
{
    if (workspace < 0 || workspace > 1)
        return false;
    if (runCommand) {
        OnWorkspaceButton(win::UINT(cmd::SlideshowWorkspace + workspace));
        // In a real switch OnWorkspaceButton only unchecks the button it leaves, so the new one is
        // checked here.
        if (m_toolBar)
            m_toolBar->SetButtonCheck(2 + workspace, true);
    } else {
        m_workspace = workspace;
    }
    return true;
}

void CMainFrame::OnWorkspaceButton(win::UINT command)
{
    int const w = int(command) - int(cmd::SlideshowWorkspace);
    // The workspace buttons are toggles, so a click on the active one has to be answered by
    // checking it again; nothing else changes.
    if (w == m_workspace) {
        if (m_toolBar)
            m_toolBar->SetButtonCheck(2 + w, true);
        return;
    }
    // Fetched before any window is shown or hidden, so that both edit tab calls below get the
    // project that was active before the switch.
    ProjektInfo* project = GetActiveProjekt();
    if ((m_workspace == 0 || m_workspace == 1) && m_toolBar)
        m_toolBar->SetButtonCheck(2 + m_workspace, false);
    if (m_workspace == 1)
        DiscLibrary().HideDiscEditTab(project);
    // OnCmdMsg passes a range of ten ids to this method, but only 0 and 1 may become the
    // workspace.
    if (w == 0 || w == 1)
        m_workspace = w;
    // Reads m_workspace, so it has to follow the assignment.
    ShowDiscProjectButtons();
    if (w == 0) {
        // The monitor comes back before the project windows are placed: they
        // go below it, as they were before the disc workspace hid it.
        if (QWidget* monitor = Monitor().MonitorWindow())
            monitor->show();
        ShowSlideshowWorkspaceWindows(true);
        ArrangeChildWindows(true, true, true);
    } else if (w == 1) {
        // Playback ends before its monitor is hidden.
        if (Playback().PlaybackActive())
            Playback().StopPlayback();
        if (QWidget* monitor = Monitor().MonitorWindow())
            monitor->hide();
        // The disc workspace lays out no project window (one made here has
        // no place yet) and has no transport: with the monitor they go, so
        // that where the edit tab makes room for a dialog the window is
        // plain.
        ShowSlideshowWorkspaceWindows(false);
        if (project)
            DiscLibrary().ShowDiscEditTab(project);
    }
}

void CMainFrame::ShowSlideshowWorkspaceWindows(bool show)
{
    if (m_mdiClient)
        m_mdiClient->setVisible(show);
    if (QWidget* transport = shell::TransportWindow())
        transport->setVisible(show);
}

void CMainFrame::OnMenuButton(win::UINT command)
{
    struct MenuButton {
        win::UINT command;
        uint32_t menu;
        int button;
    };
    static constexpr MenuButton kMenus[] = {
        { cmd::FileMenu, res::kFileMenu, 0 }, { 368, res::kEditMenu, 1 }, { 369, res::kEffectsMenu, 2 },
        { 370, res::kViewMenu, 3 },           { cmd::HelpMenu, res::kHelpMenu, 1 },
    };
    const MenuButton* row = nullptr;
    for (const MenuButton& m : kMenus)
        if (m.command == command)
            row = &m;
    // The button index is checked as well, because a bar whose set-up stopped early has fewer
    // buttons than the table expects.
    if (!row || !m_toolBar || row->button >= m_toolBar->ButtonCount())
        return;
    // The button looks pressed while the menu is open, since ShowToolMenu returns only after the
    // menu has closed and the chosen command has run.
    m_toolBar->PressButton(row->button);
    ShowToolMenu(row->menu, m_toolBar->ButtonScreenRect(row->button), false);
    m_toolBar->ReleaseButton(row->button);
}

namespace {

    // The program's skin: raised-control items, the accent for the selected
    // one, the text colour on both. False when the menu does not load.
    bool LoadSkinnedMenu(TU_Menu& menu, uint32_t menuId)
    {
        menu.SetBackColors(win::RGB(0x30, 0x33, 0x38), win::RGB(0x4A, 0x9E, 0xFF));
        menu.SetTextColors(win::RGB(0xE8, 0xE9, 0xEB), win::RGB(0xFF, 0xFF, 0xFF));
        // The colours are set before this call and the font after it; a menu that does not load is
        // given up by both callers.
        if (!menu.LoadMenuFiltered(menuId, "bitmaps\\menu.bmp", 2))
            return false;
        gdi::LogFont font;
        font.height = -11;
        font.weight = gdi::FW_NORMAL;
        font.faceName = "Arial";
        menu.SetFont(font);
        menu.SetFontHeights(11, 11);
        return true;
    }

} // namespace

// Gives the chosen command, which has already been routed by then, so the caller must not run it
// again. 0 stands both for a menu that did not load and for one closed without a choice.
uint32_t CMainFrame::ShowObjectMenu(uint32_t menuId, PlayListEntry* object, const QPoint& screenPoint)
{
    TU_Menu menu;
    if (!LoadSkinnedMenu(menu, menuId))
        return 0;
    // Comes before the command states, so that items added here are present when the states are
    // set.
    BuildTransitionMenu(menu, menuId, object, false);
    ApplyCommandStates(menu);
    uint32_t const chosen = menu.TrackPopupMenu(TPM_RIGHTBUTTON, screenPoint.x(), screenPoint.y(), nullptr);
    if (chosen)
        RouteMainCommand(*this, chosen, 0);
    return chosen;
}

uint32_t CMainFrame::ShowToolMenu(uint32_t menuId, const QRect& rect, bool rightAligned)
{
    TU_Menu menu;
    if (!LoadSkinnedMenu(menu, menuId))
        return 0;
    ApplyCommandStates(menu);
    win::UINT flags = TPM_RIGHTBUTTON;
    int x = rect.left();
    if (rightAligned) {
        flags |= 0x8;  // TPM_RIGHTALIGN
        x = rect.right() + 1;
    }
    // QRect::bottom() is the last row of the button, so one more puts the menu directly below it.
    uint32_t const chosen = menu.TrackPopupMenu(flags, x, rect.bottom() + 1, nullptr);
    if (chosen)
        RouteMainCommand(*this, chosen, 0);
    return chosen;
}

void CMainFrame::SetToolTips(bool on)
{
    m_toolTips = on;
}

void CMainFrame::OnMinimize()
{
    bool const disc = m_workspace == 1;
    // Only the number changes, so no window is switched. Code that asks for the workspace during
    // the minimise gets 0: a size message arriving then makes ArrangeChildWindows take its
    // slideshow branches.
    if (disc)
        SetWorkspace(0, false);
    showMinimized();
    if (disc)
        SetWorkspace(1, false);
}

void CMainFrame::OnNewSlideshow()
{
    // The loop runs over a copied list, so closing a project does not disturb it. Projects without
    // a frame window stay open.
    if (DiscLibrary().GetReusableSingleProject())
        for (ProjektInfo* project : OpenProjekts())
            if (project->frameWindow)
                CloseProjekt(project);
    // In the disc workspace the new slideshow becomes a movie of the disc.
    NewSlideshow(GetWorkspace() == 1 ? kFinishAddToDisc : 0);
    RedrawMainFrame();
}

void CMainFrame::OnLoadSlideshow()
{
    // When this reports true, the click has served to end the help mode and no file is opened.
    if (shell::LeaveHelpMode())
        return;
    shell::OpenSlideshowCommand(0);
    RedrawMainFrame();
}

void CMainFrame::OnDeleteSlideshow()
{
    std::string path;
    // The dialog gets pointers to copies, so what it writes there does not change the settings.
    std::string folder = Settings().ProjectPath;
    std::string name = Settings().ProjectName;
    if (FileDialogById(path, 251, &folder, &name, 1844, 0x1800))
        DeleteSlideshowFile(path);
    RedrawMainFrame();
}

bool CMainFrame::OnClose()
{
    Playback().RememberMixerWindowPlacement();
    Audio().CloseRecorderForProjekt(nullptr);
    // Runs the full switch, which brings back the monitor, the project windows and the transport.
    // If the user then refuses to close a project, the window is left in a usable slideshow
    // workspace.
    if (m_workspace == 1)
        SetWorkspace(0, true);
    DiscLibrary().CloseDiscEditTab();
    ReleasePreviewProjekt();
    bool const closed = CloseAllProjekts();
    // When a project stays open the program goes on running, so the plug-in host has to stay up as
    // well.
    if (closed)
        ExitPlugInHost();
    return closed;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // An export renders the slideshow while it lets events through: it is
    // asked to stop, and the window closes once it has returned.
    if (!m_closing && ExportRunning()) {
        // This event is refused. The timer started next calls close() again after the export has
        // returned, and that new event takes the path below.
        RequestExportStop();
        m_closeAfterExport.start();
        event->ignore();
        return;
    }
    // m_closing is tested first, so that a further close event after an accepted one does not run
    // OnClose again.
    if (m_closing || OnClose()) {
        m_closing = true;
        m_timer.stop();
        event->accept();
        // The main window's end is the program's end, whatever other
        // windows are still up.
        if (GetMainFrame() == this)
            QCoreApplication::quit();
    } else {
        event->ignore();
    }
}

void CMainFrame::StartTimer()
{
    // Once the close has been accepted, a late call can no longer start the timer.
    if (!m_closing && !m_timer.isActive())
        m_timer.start();
}

void CMainFrame::OnTimer()
{
    // The state is asked twice, because OnMainTimer itself may end the playback; the timer then
    // stops in the same tick.
    if (Playback().PlaybackActive())
        Playback().OnMainTimer();
    // The tick that ended playback has drawn its last cursor and frame and
    // sent the stop notification: at rest nothing needs the timer.
    if (!Playback().PlaybackActive())
        m_timer.stop();
}

void CMainFrame::ArrangeChildWindows(bool arrangeProjects, bool, bool layoutMonitor)
{
    LayoutParts();
    // The monitor is laid out before the projects, because their upper edge is worked out from its
    // rectangle below.
    if (m_workspace != 1) {
        if (layoutMonitor)
            Monitor().LayoutDockedMonitor(*this);
    }
    if (FileManager().Exists())
        FileManager().LayoutFileManager(*this);
    if (arrangeProjects && m_workspace != 1 && m_mdiClient) {
        win::RECT const monitor = Monitor().CalcDockedMonitorRect();
        // Below the docked monitor lies the transport: the project windows
        // start below both.
        bool const docked = monitor.bottom > monitor.top;
        // A docked monitor ending at 400 with a transport 60 high puts the project windows at 460.
        // Without a docked monitor the rectangle has no height and they start at 0.
        int const top = docked ? monitor.bottom + MainTransportHeight(this) : 0;
        win::RECT client { 0, top, m_mdiClient->width(), m_mdiClient->height() };
        for (ProjektInfo* project : OpenProjekts())
            if (auto* frame = static_cast<CRudMDIChildWnd*>(project->frameWindow))
                Monitor().LayoutArrangementWindow(project, *frame, client);
    }
    DiscLibrary().PlaceDiscEditHost(*this, m_toolBar ? m_toolBar->Window()->height() : 0, m_workspace == 1);
    ShowDiscProjektName();
}

void CMainFrame::ShowDiscProjektName()
{
    if (!m_toolBar)
        return;
    std::string const path = DiscLibrary().DiscProjectPath();
    // stem() drops the folder and the last extension, so Summer.v2.abc shows as Summer.v2. An
    // empty path gives an empty name and leads to the fallback below.
    std::string name = std::filesystem::path(path).stem().string();
    // Without a disc project the area names the active slideshow; the wave
    // projects the program keeps open for itself (the transition marks'
    // pictures, the clipboards) are no slideshow of the user's.
    if (name.empty())
        if (ProjektInfo* project = GetActiveProjekt();
            project && project->kind == kProjektSlideshow && !IsClipboardProjekt(project))
            name = std::filesystem::path(std::string(project->name)).stem().string();
    m_toolBar->SetProjectName(TableText(2108) + " " + name);
}

ProjektInfo* CMainFrame::GetActiveChildProjekt() const
{
    std::vector<ProjektInfo*> const projects = OpenProjekts();
    if (projects.empty() || !m_mdiClient || !m_mdiClient->ActiveChild())
        return nullptr;
    // The view is matched against the projects that are open now, so a view whose project has left
    // the lists gives null and not a stale pointer. The clipboard is left out even when its view
    // is the active one.
    QWidget* view = m_mdiClient->ActiveChild()->View();
    for (ProjektInfo* project : projects)
        if (!IsClipboardProjekt(project) && view && project->view == view)
            return project;
    return nullptr;
}

void CMainFrame::SetStatusText(const std::string& text)
{
    // The stored text is cut to 1023 characters, so a longer text differs from it each time and is
    // drawn again.
    if (text == m_statusText)
        return;
    m_statusText = text.substr(0, 1023);
    if (m_toolBar) {
        m_toolBar->DrawStatusBackground();
        // The background has just covered any progress marks, so the next run has to begin at the
        // left edge.
        m_lastProgressColumn = m_toolBar->StatusRect().left();
        m_toolBar->ShowStatusText(m_statusText);
    }
}

void CMainFrame::SetStatusTextId(long id)
{
    // Wipes the area even when the text is the same as before. StartStatusProgress comes through
    // here, and its marks need a clean line.
    RepaintStatusArea();
    m_statusText = TableText(id).substr(0, 1023);
    if (m_toolBar)
        m_toolBar->ShowStatusText(m_statusText);
}

void CMainFrame::RepaintStatusArea()
{
    if (!m_toolBar)
        return;
    m_toolBar->DrawStatusBackground();
    // Goes together with the wipe: with the old value the next mark would continue from a column
    // that is no longer on the screen.
    m_lastProgressColumn = m_toolBar->StatusRect().left();
}

void CMainFrame::DrawProgressMark(int64_t position)
{
    const EngineInfo* engine = Engine();
    if (!engine || !engine->progressOn || !m_toolBar)
        return;
    QRect const r = m_toolBar->StatusRect();
    if (!r.isValid())
        return;
    // The last argument is one past the right pixel, as QRect::right() still lies inside the area.
    // No value means there is nothing to mark.
    std::optional<int> const x
        = ProgressColumn(position, engine->progressStart, engine->progressEnd, r.left(), r.right() + 1);
    if (!x)
        return;
    // Inverting the same column twice would bring the background back. The last column is
    // therefore remembered after the loop, and the next call goes on from there.
    for (int c : ColumnsToInvert(*x, m_lastProgressColumn))
        m_toolBar->InvertColumn(c, r.top() + 1, r.bottom());
    m_lastProgressColumn = *x;
}

// Works like DrawProgressMark, but takes the range from the caller and not from the engine. Both
// share the last column, so their marks continue one bar.
void CMainFrame::DrawPointerProgressMark(int64_t position, int64_t start, int64_t end)
{
    const EngineInfo* engine = Engine();
    if (!engine || !engine->progressOn || !m_toolBar)
        return;
    QRect const r = m_toolBar->StatusRect();
    if (!r.isValid())
        return;
    std::optional<int> const x = PointerProgressColumn(position, start, end, r.left(), r.right() + 1);
    if (!x)
        return;
    for (int c : ColumnsToInvert(*x, m_lastProgressColumn))
        m_toolBar->InvertColumn(c, r.top() + 1, r.bottom());
    m_lastProgressColumn = *x;
}

void CMainFrame::DoIdleWork()
{
    Playback().CloseIdlePlaybackUnits();
    // Pictures saved again by the outside editor are read anew.
    Tempo().PollExternallyEditedPictures();
}

void CMainFrame::OnObjectChanged(int32_t objectId)
{
    // Covers the redraws inside the loop too. There is no early return before the flag is cleared,
    // and a change here has to keep it so.
    s_objectChangeInProgress = true;
    for (ProjektInfo* project : OpenProjekts()) {
        // trackSpan is used as an end index, not as a count: a first visible track of 2 and a span
        // of 6 mark tracks 2 to 5. Both ends are held within the existing tracks.
        int32_t const end = std::min(project->trackSpan[0], project->trackCount);
        for (int32_t t = std::max(project->firstVisibleTrack[0], 0); t < end; ++t)
            if (SampleInfo* track = TrackAt(project, t))
                for (ListNode* node = FirstNode(&track->playList); node; node = NextNode(node))
                    if (AsEntry(node)->objectId == objectId)
                        AsEntry(node)->flags |= kEntryChanged;
        RedrawDirtyTrackViews(project);
    }
    s_objectChangeInProgress = false;
}

void CMainFrame::OnShowObject(int32_t objectId)
{
    for (ProjektInfo* project : OpenProjekts())
        for (int32_t t = 0; t < project->trackCount; ++t)
            if (SampleInfo* track = TrackAt(project, t))
                for (ListNode* node = FirstNode(&track->playList); node; node = NextNode(node)) {
                    PlayListEntry* object = AsEntry(node);
                    // An object may have no source track, so the pointer is tested before its
                    // flags. Objects that are not visual effects are passed over.
                    if (object->objectId == objectId && object->sourceTrack
                        && (object->sourceTrack->sampleFlags & kSampleVisualEffect)) {
                        // Set before the preview is asked for. If several entries carry the id,
                        // each is previewed in turn and the last one stays here.
                        PreviewObject() = object;
                        Monitor().PreviewTransitionInMonitor(project, track, object);
                    }
                }
}

void CMainFrame::EndStatusProgress()
{
    // What the progress said is done now; the line stays empty until the
    // next text.
    m_statusText.clear();
    if (m_toolBar)
        m_toolBar->ShowStatusText(m_statusText);
    RepaintStatusArea();
}

ui::LRESULT CMainFrame::WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    switch (message) {
    case ui::WM_SIZE:
        ArrangeChildWindows(true, true, true);
        return 0;
    case ui::WM_NCACTIVATE:
        // The window is frameless, so no system caption has to change; the tool bar is painted
        // again, and 1 lets the activation go on.
        RedrawMainFrame();
        return 1;
    case ui::WM_USER:
        return 0;
    case kMsgProgressColumn:
        // The whole position travels in wParam; lParam is not looked at.
        DrawProgressMark(int64_t(wParam));
        return 0;
    case ui::WM_ERASEBKGND:
        // The disc workspace hides the project windows' area: what shows
        // where the edit tab makes room for a dialog is that area's panel
        // colour (#25272B).
        if (auto* dc = reinterpret_cast<gdi::DeviceContext*>(wParam))
            dc->FillSolidRect(
                GetClientRect(), m_workspace == 1 ? win::COLORREF(0x2B2725) : ViewBackgroundColor());
        // 1 reports the background as erased, which keeps the default handling from painting over
        // it.
        return 1;
    default:
        break;
    }
    return MessageTarget::WindowProc(message, wParam, lParam);
}

bool CMainFrame::OnCmdMsg(win::UINT id, int)
{
    // True ends the command's route. For an id that is not handled here false lets it go on to
    // NextCommandTarget, the application object.
    switch (id) {
    case cmd::FileMenu:
    case 368:
    case 369:
    case 370:
    case cmd::HelpMenu:
        OnMenuButton(id);
        return true;
    case cmd::Minimize:
        OnMinimize();
        return true;
    case cmd::Close:
        close();
        return true;
    case cmd::NewDiscProject:
        DiscLibrary().NewDiscProject(1, "New");
        RedrawMainFrame();
        return true;
    case cmd::LoadDiscProject:
        DiscLibrary().LoadDiscProject();
        ShowDiscProjektName();
        RedrawMainFrame();
        return true;
    case cmd::SaveDiscProject:
    case cmd::SaveDiscProjectAs:
        // Both save commands share this branch; the argument is 1 for "save as" and 0 for a plain
        // save.
        DiscLibrary().SaveDiscProject(id == cmd::SaveDiscProjectAs ? 1 : 0);
        ShowDiscProjektName();
        RedrawMainFrame();
        return true;
    case cmd::DeleteDiscProject:
        DiscLibrary().DeleteDiscProject();
        RedrawMainFrame();
        return true;
    case cmd::NewSlideshow:
        OnNewSlideshow();
        return true;
    case cmd::LoadSlideshow:
        OnLoadSlideshow();
        return true;
    case cmd::DeleteSlideshow:
        OnDeleteSlideshow();
        return true;
    case 33534: case 33532: case 33531: case 33540: case 34018: case 33712: case 33722:
        FileManager().SendListCommand(id, false);
        return true;
    case 33700:
        FileManager().SendListCommand(id, true);
        return true;
    // Taken without any action, so that these ids do not travel further along the route.
    case 33662: case 34017: case 33914:
        return true;
    default:
        break;
    }
    if (id >= 1063 && id <= 1072) {
        OnWorkspaceButton(id);
        return true;
    }
    if (id >= 482 && id <= 489) {
        // The arranger's mouse modes: the mode word changes, the views
        // show the new cursors.
        if (!shell::LeaveHelpMode()) {
            // MouseMode() returns a reference, so this changes the mode for all who read it. If
            // the click ended the help mode, the mode word stays as it was.
            MouseMode() = int32_t(MouseModeFromCommand(int(id)));
            RedrawMainFrame();
        }
        return true;
    }
    return false;
}

ui::CommandTarget* CMainFrame::NextCommandTarget() const { return shell::GetRud4App(); }

namespace {

    // The engine's status-line calls, answered by the main window, and its
    // drawing calls, answered by the arrangement drawing.
    class MainFrameStatusService final : public ShellService {
    public:
        // The frame is used without a test here, because RegisterMainFrameStatusService registers
        // this object only together with a frame.
        void SetStatusText(const std::string& text) override { frame->SetStatusText(text); }
        void FocusMainWindow() override { frame->setFocus(); }
        void StartStatusProgress(int32_t textId, int32_t, int32_t) override { frame->SetStatusTextId(textId); }
        void DrawPointerProgress(const VPointer& pointer, const BlockEntry& block) override
        {
            // The block's first sample is the position, measured within the progress range that
            // the pointer carries.
            frame->DrawPointerProgressMark(block.firstSample, pointer.progressStart, pointer.progressEnd);
        }
        void DrawProgressMark(int64_t position) override { frame->DrawProgressMark(position); }
        // Does more than its name says: the status text is cleared along with the marks.
        void RepaintStatusBar() override { frame->EndStatusProgress(); }
        void RedrawProjekt(ProjektInfo* project) override { vistrel::RedrawProjekt(project); }
        void RedrawSelectionChanges(ProjektInfo* project) override { vistrel::RedrawSelectionChanges(project); }
        bool AskNewSlideshowProperties(NewSlideshowChoices& choices) override
        {
            CArrangementProperties dialog(nullptr, choices.name, choices.folder);
            dialog.TrackChoice = choices.trackChoice;
            dialog.VolumeChoice = choices.volumeChoice;
            dialog.RateChoice = choices.rateChoice;
            dialog.ChannelChoice = choices.channelChoice;
            dialog.UseForNew = false;
            // A new slideshow has no window yet: the settings of a slideshow
            // window are not offered.
            dialog.Project = nullptr;
            // A cancelled dialog leaves the caller's choices untouched.
            if (RunDialog(dialog) != QDialog::Accepted)
                return false;
            choices.name = dialog.SlideshowName;
            choices.folder = dialog.SlideshowPath;
            // A negative value means that nothing was chosen in the dialog; the caller's earlier
            // choice then stays.
            if (dialog.TrackChoice >= 0)
                choices.trackChoice = dialog.TrackChoice;
            if (dialog.VolumeChoice >= 0)
                choices.volumeChoice = dialog.VolumeChoice;
            choices.useForNew = dialog.UseForNew;
            return true;
        }
        void RedrawDirtyTrackViews(ProjektInfo* project) override { vistrel::RedrawDirtyTrackViews(project); }
        void RedrawTrackViews(ProjektInfo* project, int32_t, int32_t level) override
        {
            if (!project)
                return;
            // Held between 1 and the size of the view arrays, whatever the project's own count
            // says, since j indexes them below.
            const int32_t views = std::clamp(project->viewCount, 1, kProjektViewCount);
            for (int32_t t = 0; t < project->trackCount; ++t) {
                SampleInfo* track = TrackAt(project, t);
                // A track with both counters at zero has not changed and is passed over in all
                // views.
                if (!track || (track->redrawCounter == 0 && track->contentsChangedCounter == 0))
                    continue;
                // A track scrolled out of a view keeps its old rectangle
                // there: it is drawn when it comes into view again.
                bool hidden = false;
                for (int32_t j = 0; j < views; ++j) {
                    if (t >= project->firstVisibleTrack[j] && t < project->trackSpan[j])
                        vistrel::DrawTrackView(project, track, j, t == project->firstVisibleTrack[j], 0, 1);
                    else
                        hidden = true;
                }
                // One view without the track is enough to keep it marked, even if another view has
                // just drawn it.
                if (hidden)
                    SetTrackRedrawFlag(track, true);
            }
            // The markers come after the tracks, as drawing a track would cover them. A level of 2
            // or more leaves them out.
            if (level < 2)
                vistrel::RedrawMarkers(project);
        }
        void RedrawTrackRange(ProjektInfo* project, int32_t firstTrack, int32_t lastTrack) override
        {
            if (!project)
                return;
            // lastTrack is included. Both ends are held within the project, so a range such as -1
            // to 500 draws just the tracks that exist.
            for (int32_t t = std::max(firstTrack, 0); t <= lastTrack && t < project->trackCount; ++t)
                RedrawTrack(project, TrackAt(project, t));
        }
        void RedrawMarkers(ProjektInfo* project) override { vistrel::RedrawMarkers(project); }
        void ScrollViewToPos(
            ProjektInfo* project, int32_t view, int32_t position, int32_t edge, int32_t growth, bool redraw) override
        {
            if (!project || view < 0 || view >= kTrackViewCount)
                return;
            // The first visible track's view fields stand for the whole view. A negative position
            // becomes 0, and the wish not to redraw travels as a bit in the growth value.
            if (SampleInfo* track = TrackAt(project, project->firstVisibleTrack[view]))
                vistrel::ScrollViewToPos(project, track->views[view], std::max(position, 0), edge,
                    redraw ? growth : growth | kScrollNoRedraw, 1);
        }
        void DrawTrackView(ProjektInfo* project, SampleInfo* track, int32_t view, bool firstTrack, bool) override
        {
            vistrel::DrawTrackView(project, track, view, firstTrack, 0, 1);
        }
        void RedrawViewScrollBar(ProjektInfo* project, SampleInfo* track, int32_t view, bool vertical) override
        {
            // The arranger's views have an overview bar, no vertical bar.
            if (!vertical && project && view >= 0 && view < kTrackViewCount)
                RedrawOverviewBar(project, track, view, DrawStateOf(project).overviewBar[view], false);
        }
        void FreeObjectDrawing(PlayListEntry& entry) override { FreeObjectImageCache(entry); }
        void ShowProjektCaption(ProjektInfo* project, const std::string& caption) override
        {
            if (auto* view = project ? dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view)) : nullptr)
                view->TitleStatic().SetText(caption);
            // The tool bar's project name follows a slideshow's new name (a
            // save as, a reload).
            if (frame)
                frame->ShowDiscProjektName();
        }
        void FreeTrackDrawing(SampleInfo& track) override { FreeTrackDrawState(track); }
        void UpdateTransportDisplay(ProjektInfo* project, int32_t position) override
        {
            // Widgets may be touched only on the application's thread, so any other thread has to
            // take the queued way below.
            if (QThread::currentThread() == qApp->thread()) {
                ShowCursorPosition(project, position);
                return;
            }
            // A frame rendered on another thread (the sound timer's) is shown
            // once the window's thread runs again, if its project is still
            // open then.
            QMetaObject::invokeMethod(
                qApp,
                [project, position] {
                    // The project may have been closed since the call was queued, so its pointer
                    // is only compared with the open ones and not followed until it is found among
                    // them.
                    const std::vector<ProjektInfo*> open = OpenProjekts();
                    if (std::find(open.begin(), open.end(), project) != open.end())
                        ShowCursorPosition(project, position);
                },
                Qt::QueuedConnection);
        }
        void SyncSendPosition(ProjektInfo* project) override { shell::SyncSendPosition(project); }
        void CheckTransportPlay() override
        {
            // The transport is brought up to date before the disc library's preview is told.
            shell::CheckTransportPlay();
            DiscPreviewNotify(5);
        }
        void CheckTransportStop() override
        {
            shell::CheckTransportStop();
            // The disc library's preview hears that it ended.
            DiscPreviewNotify(6);
        }
        // A command sent "to the main window" (the capture choice's) goes
        // the way of the main window's menu commands.
        void SendViewCommand(ProjektInfo*, int32_t command) override
        {
            if (frame)
                RouteMainCommand(*frame, uint32_t(command), 0);
        }
        bool PreviewFile(const std::string& path) override { return vistrel::PreviewFile(path); }
        CMainFrame* frame = nullptr;
    };
    MainFrameStatusService s_statusService;

}  // namespace

void RegisterMainFrameStatusService(CMainFrame* frame)
{
    // The frame is set before the service is registered, so that the first call already finds it.
    // A null frame takes back both the service and the process hooks.
    s_statusService.frame = frame;
    RegisterShellService(frame ? &s_statusService : nullptr);
    // A long process lets the events through the windows, Escape to stop it.
    SetProcessEventHooks(frame ? ProcessEventHooks { BeginProcessEventGate, LetEventsThroughGate, EndProcessEventGate }
                               : ProcessEventHooks {});
}

CMainFrame* GetMainFrame() { return s_mainFrame; }
void SetMainFrame(CMainFrame* frame) { s_mainFrame = frame; }
QWidget* GetMainWindowHandle() { return s_mainFrame; }

QWidget* GetActiveArrangerView()
{
    CMainFrame* frame = GetMainFrame();
    if (!frame || !frame->MdiClient() || !frame->MdiClient()->ActiveChild())
        return nullptr;
    return frame->MdiClient()->ActiveChild()->View();
}

void RedrawMainFrame()
{
    CMainFrame* frame = GetMainFrame();
    // Despite the name, only the tool bar is painted, and at once; the project windows are not
    // touched.
    if (frame && frame->ToolBar())
        frame->ToolBar()->Window()->repaint();
}

int GetMainWorkspace()
{
    CMainFrame* frame = GetMainFrame();
    // Without a main window the answer is 0, the same as for the slideshow workspace.
    return frame ? frame->GetWorkspace() : 0;
}

bool SetMainWorkspace(int workspace, bool runCommand)
{
    CMainFrame* frame = GetMainFrame();
    if ((workspace != 0 && workspace != 1) || !frame)
        return false;
    return frame->SetWorkspace(workspace, runCommand);
}

ProjektInfo* GetActiveProjekt()
{
    // The answer is sought in steps: the active child's project, then the only open one, then the
    // first with a view that is not the clipboard, and at last the first in the list. It can
    // therefore be a wave project or the clipboard itself, which ShowDiscProjektName, for one,
    // checks for.
    if (CMainFrame* frame = GetMainFrame())
        if (ProjektInfo* project = frame->GetActiveChildProjekt())
            return project;
    std::vector<ProjektInfo*> const projects = OpenProjekts();
    if (projects.empty())
        return nullptr;
    if (projects.size() == 1)
        return projects.front();
    for (ProjektInfo* project : projects)
        if (project->view && !IsClipboardProjekt(project))
            return project;
    return projects.front();
}

void ShowCursorPosition(ProjektInfo* project, int32_t position)
{
    if (!project)
        return;
    std::string const text = FormatPosition(*project, position, project->timeFormat == 6 ? 0 : 4, false);
    shell::ShowTransportPosition(project, position);
    shell::SetTransportPositionText(text);
}

bool ObjectChangeInProgress() { return s_objectChangeInProgress; }

bool GetExplorerFolder(std::string& folder) { return FileManager().GetFileManagerFolder(folder); }

int NextTextPart(const char* text, std::string& part, int position)
{
    // Begin with a negative position and pass the result back in: for "ab\ncd", -1 gives "ab" and
    // 2, then 2 gives "cd" and 5. The caller has to stop when the result points to the closing
    // zero, since a further call would start reading behind it.
    int i = position < 0 ? 0 : position + 1;
    part.clear();
    while (text[i] != '\0' && text[i] != '\n') {
        part += text[i];
        ++i;
    }
    return i;
}

}  // namespace vistrel
